// Guard arithmetic of binary blanks. Writer and reader share every constant
// here; blanks written with other constants fail to load.
#include "blanks/model/blank_guards.h"

namespace {

constexpr int kTableSize = 128;            // format version indexes 0 to 127
constexpr std::uint32_t kSealOffsetHigh = 0x1D3;
constexpr std::uint32_t kSealOffsetLow = 0x2A7;
// Stand in for a missing header multiplier.
constexpr std::uint32_t kSealDefaultFirst = 0x3B5D;
constexpr std::uint32_t kSealDefaultSecond = 0x6E2B;

// The tables of the two editions, one odd pair per format version index.
constexpr std::uint32_t TableValue(int edition, int index, int which)
{
    std::uint32_t v = 0x9E3779B1u * static_cast<std::uint32_t>(index + 1 + 131 * edition) + 0x7F4A7C15u * (which + 1);
    v ^= v >> 15;
    v *= 0x2C1B3C6Du;
    v ^= v >> 12;
    return v | 1u;
}

std::uint16_t Inverse16(std::uint16_t odd)
{
    // Newton's iteration doubles the correct low bits each step.
    std::uint32_t x = odd;
    for (int i = 0; i < 5; ++i)
        x *= 2u - odd * x;
    return static_cast<std::uint16_t>(x);
}

std::uint16_t Half(std::uint32_t m) { return static_cast<std::uint16_t>(m | 1u); }

}  // namespace

TGuardPair GuardMultipliers(int edition, int versionIndex)
{
    if (edition < 0 || edition > 1 || versionIndex < 0 || versionIndex >= kTableSize)
        return {};
    if (versionIndex == 1)
        versionIndex = 0;
    return {TableValue(edition, versionIndex, 0), TableValue(edition, versionIndex, 1)};
}

std::uint32_t SealBlockNumber(std::uint8_t block, int titleLength, int versionIndex)
{
    TGuardPair pair = GuardMultipliers(0, versionIndex);
    const std::uint16_t m1 = Half(pair.First ? pair.First : kSealDefaultFirst);
    const std::uint16_t m2 = Half(pair.Second ? pair.Second : kSealDefaultSecond);
    const auto base = static_cast<std::uint32_t>(block) + static_cast<std::uint32_t>(titleLength);
    const auto high = static_cast<std::uint16_t>((base + kSealOffsetHigh) * m1);
    // The lower half counts the title length twice: a changed length then
    // moves the two halves apart and always breaks the seal.
    const auto low = static_cast<std::uint16_t>((base + static_cast<std::uint32_t>(titleLength) + kSealOffsetLow) * m2);
    return (static_cast<std::uint32_t>(high) << 16) | low;
}

bool UnsealBlockNumber(std::uint32_t sealed, int titleLength, int versionIndex, std::uint8_t& block)
{
    TGuardPair pair = GuardMultipliers(0, versionIndex);
    const std::uint16_t m1 = Half(pair.First ? pair.First : kSealDefaultFirst);
    const std::uint16_t m2 = Half(pair.Second ? pair.Second : kSealDefaultSecond);
    const auto high = static_cast<std::uint16_t>(static_cast<std::uint16_t>(sealed >> 16) * Inverse16(m1));
    const auto low = static_cast<std::uint16_t>(static_cast<std::uint16_t>(sealed) * Inverse16(m2));
    const auto len = static_cast<std::uint32_t>(titleLength);
    const auto a = static_cast<std::uint16_t>(high - len - kSealOffsetHigh);
    const auto b = static_cast<std::uint16_t>(low - 2 * len - kSealOffsetLow);
    if (a != b || a > 8)
        return false;
    block = static_cast<std::uint8_t>(a);
    return true;
}

TElementGuard ComputeElementGuard(int edition, int versionIndex, std::int16_t x, std::int16_t y, std::int16_t width,
                                  std::int16_t height)
{
    const TGuardPair pair = GuardMultipliers(edition, versionIndex);
    std::uint32_t h = static_cast<std::uint16_t>(y) * 0x85EBCA6Bu + static_cast<std::uint16_t>(width) * 0xC2B2AE35u +
                      static_cast<std::uint16_t>(height) * 0x27D4EB2Fu + pair.First;
    h ^= h >> 13;
    h *= 0x165667B1u;
    h ^= h >> 16;
    h += pair.Second;
    TElementGuard guard;
    guard.Width = static_cast<int>(h >> 30);   // 0 to 3
    static constexpr std::uint8_t kMarkers[4] = {0x00, 0xC0, 0x80, 0x40};
    guard.Marker = kMarkers[guard.Width];
    // x enters with an odd factor: any change of x below 256 changes the low byte.
    const std::uint32_t value = h * 0x9E3779B1u + static_cast<std::uint16_t>(x) * 0x01000193u;
    guard.Code = guard.Width == 0 ? 0 : value & (0xFFFFFFFFu >> (32 - 8 * guard.Width));
    return guard;
}
