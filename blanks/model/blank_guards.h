// The two integrity guards of binary blank files.
//
// Header seal: a 32-bit value behind the minor version (minor >= 34) that
// carries the block number. Its two 16-bit halves are
//   high = (block + title length + kSealOffsetHigh) * m1   (mod 2^16)
//   low  = (block + 2 * title length + kSealOffsetLow) * m2   (mod 2^16)
// with (m1, m2) the edition-0 pair of the format version index. The
// multipliers are odd, so the reader divides exactly (multiplies by the
// inverse modulo 2^16) and the seal holds for titles of any length; the
// title length counting twice in the lower half makes any change of the
// length break the seal.
//
// Element guard: a code of 0 to 3 bytes behind the flag byte of an element
// record, announced by the flag byte's top bits (0x40 three bytes, 0x80 two,
// 0xC0 one, none of them: no code). Its width follows from y, width, height
// and the pair, its value adds x times an odd factor, so that changing x
// alone always changes a code that has a width.
#pragma once

#include <cstdint>

struct TGuardPair {
    std::uint32_t First = 0;
    std::uint32_t Second = 0;
};

// The pair of an edition (0 or 1) and a format version index; both 0 when the
// tables do not cover them. Index 1 uses the pair of index 0.
TGuardPair GuardMultipliers(int edition, int versionIndex);

// ---- header seal ----
std::uint32_t SealBlockNumber(std::uint8_t block, int titleLength, int versionIndex);
// True and the block when the seal holds (both halves give the same number
// from 0 to 8).
bool UnsealBlockNumber(std::uint32_t sealed, int titleLength, int versionIndex, std::uint8_t& block);

// ---- element guard ----
struct TElementGuard {
    std::uint8_t Marker = 0;   // 0, 0x40, 0x80 or 0xC0
    int Width = 0;             // code bytes, 0 to 3
    std::uint32_t Code = 0;    // only the low Width bytes count
};
TElementGuard ComputeElementGuard(int edition, int versionIndex, std::int16_t x, std::int16_t y, std::int16_t width,
                                  std::int16_t height);
