// Typed values as the script language and the data model keep them: the
// one-byte type codes, the sets of types built-ins accept, the 256-byte
// buffer in which every value travels and the exact reading of a stored
// number. The script language, the requisites and the fields of blanks
// all share this form.
//
// Storage of each type at the start of a ValueBuffer:
//   code  type                        storage
//   0     none / any                  nothing
//   1     number                      10 bytes, 80-bit extended real
//   2     string                      ShortStr (length byte + 255)
//   3     date                        2 bytes DayNumber (0xFFFF no date)
//   4     logical                     1 byte, 0 or 1
//   5     definition (string kind)    ShortStr with the definition's text
//   6     requisite (string kind)     ShortStr with the requisite's text
//   7     time                        4 bytes DaySeconds (-1 no time)
//   8-20  object references           4 bytes, the object variable
#pragma once

#include <cstdint>
#include <cstring>

#include "core/day_number.h"
#include "core/day_seconds.h"
#include "core/short_str.h"

using ValueType = std::uint8_t;
using TypeSet = std::uint32_t;

enum : ValueType {
    TypeNone = 0,
    TypeNumber = 1,
    TypeString = 2,
    TypeDate = 3,
    TypeLogical = 4,
    TypeDefinition = 5,
    TypeRequisite = 6,
    TypeTime = 7,
    TypeFirstObject = 8,
    TypeTransaction = 8,
    TypeAccount = 9,
    TypePosting = 10,
    TypeWorkTable = 11,
    TypePostingFilter = 12,
    TypeTextFile = 13,
    TypeChart = 14,
    TypeNoDeclaration = 15,
    TypeScriptTable = 16,
    TypeTextLines = 17,
    TypeFont = 18,
    TypeAccountFilter = 19,
    TypeAutomation = 20,
    TypeLastObject = 20,
};

// Bits 0 to 22 are the ones ever named; the rest are ignored.
constexpr TypeSet TypeBit(ValueType type) { return type < 32 ? TypeSet(1) << type : 0; }
constexpr int LastNamedTypeCode = 22;

constexpr bool IsObjectType(ValueType type) { return type >= TypeFirstObject && type <= TypeLastObject; }
constexpr bool IsStringKind(ValueType type) { return type == TypeString || type == TypeDefinition || type == TypeRequisite; }

// Size of the storage of a number (the 80-bit real without its padding).
constexpr int NumberStorageSize = 10;

// Copies the 10 bytes of a number's storage as an 8- and a 2-byte move: a
// plain 10-byte memcpy becomes a byte-wise string move on this target.
inline void CopyNumberStorage(void* to, const void* from) noexcept
{
    std::memcpy(to, from, 8);
    std::memcpy(static_cast<std::uint8_t*>(to) + 8, static_cast<const std::uint8_t*>(from) + 8, 2);
}

// The storage of n * 2^scale as the 80-bit real it equals exactly (the
// 64-bit mantissa holds every n; the caller keeps the exponent in the
// normal range), built with integer operations: a conversion or an
// operation through the FPU costs far more on some machines that emulate
// it.
inline void ScaledNumberStorage(void* to, std::int64_t n, int scale) noexcept
{
    std::uint8_t bytes[NumberStorageSize] = {};
    if (n != 0) {
        const bool negative = n < 0;
        std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(n) : static_cast<std::uint64_t>(n);
        const int top = 63 - __builtin_clzll(magnitude);
        magnitude <<= 63 - top;
        std::memcpy(bytes, &magnitude, 8);
        const std::uint16_t exponent = std::uint16_t((16383 + top + scale) | (negative ? 0x8000 : 0));
        std::memcpy(bytes + 8, &exponent, 2);
    }
    std::memcpy(to, bytes, NumberStorageSize);
}

// The storage of a whole number as the 80-bit real it converts to exactly.
inline void WholeNumberStorage(void* to, std::int64_t n) noexcept { ScaledNumberStorage(to, n, 0); }

// Trailing zero bits of a non-zero 64-bit value from its 32-bit halves:
// the 64-bit builtin is a library call on this target.
inline int TrailingZeros64(std::uint64_t x) noexcept
{
    const std::uint32_t low = static_cast<std::uint32_t>(x);
    return low != 0 ? __builtin_ctz(low) : 32 + __builtin_ctz(static_cast<std::uint32_t>(x >> 32));
}

// Scales a stored number may have to be read as an exact number below:
// sums, products and quotients of two such numbers stay far inside the
// normal range of the 80-bit real.
constexpr int ExactScaleLimit = 8000;

// A stored number as n * 2^scale exactly, n odd (or n and scale 0 for +0),
// |n| below 2^62, |scale| at most ExactScaleLimit; false for -0, denormals,
// unnormals, infinities, NaNs and numbers outside these bounds. Read from
// the bits with integer operations.
inline bool ExactNumberOfStorage(const void* storage, std::int64_t& n, int& scale) noexcept
{
    std::uint64_t mantissa;
    std::uint16_t head;
    std::memcpy(&mantissa, storage, 8);
    std::memcpy(&head, static_cast<const std::uint8_t*>(storage) + 8, 2);
    if (head == 0 && mantissa == 0) {
        n = 0;
        scale = 0;
        return true;
    }
    if ((mantissa >> 63) == 0)
        return false;  // -0, a denormal or an unnormal
    const int zeros = TrailingZeros64(mantissa);
    if (zeros < 2)
        return false;  // the odd part needs more than 62 bits
    const int exponent = (head & 0x7FFF) - 16383 - 63 + zeros;
    if (exponent < -ExactScaleLimit || exponent > ExactScaleLimit)
        return false;  // also infinities and NaNs (exponent 0x7FFF)
    const std::int64_t odd = static_cast<std::int64_t>(mantissa >> zeros);
    n = (head & 0x8000) != 0 ? -odd : odd;
    scale = exponent;
    return true;
}

// True for the storage of a finite number (not an infinity, not a NaN).
inline bool FiniteNumberStorage(const void* storage) noexcept
{
    std::uint16_t exponent;
    std::memcpy(&exponent, static_cast<const std::uint8_t*>(storage) + 8, 2);
    return (exponent & 0x7FFF) != 0x7FFF;
}

// 256 bytes, large enough for every storage form; a value is always written
// at its start. Zero-filled at construction.
union ValueBuffer {
    std::uint8_t Raw[256];
    ShortStr Text;

    ValueBuffer() noexcept { Clear(); }
    void Clear() noexcept { std::memset(Raw, 0, sizeof Raw); }

    // A working buffer of the interpreter, whose value is only ever read
    // through its type: the head (every fixed-size storage with its padding)
    // is zeroed, the rest is left unset, which spares the full clear on
    // every operation. A text is read by its length byte.
    struct WorkingTag {};
    static constexpr int HeadSize = 16;
    explicit ValueBuffer(WorkingTag) noexcept { ClearHead(); }
    void ClearHead() noexcept { std::memset(Raw, 0, HeadSize); }

    long double Number() const noexcept
    {
        long double x = 0;
        CopyNumberStorage(&x, Raw);
        return x;
    }
    void SetNumber(long double x) noexcept { CopyNumberStorage(Raw, &x); }
    DayNumber Date() const noexcept { DayNumber d; std::memcpy(&d, Raw, sizeof d); return d; }
    void SetDate(DayNumber d) noexcept { std::memcpy(Raw, &d, sizeof d); }
    bool Logical() const noexcept { return Raw[0] != 0; }
    void SetLogical(bool b) noexcept { Raw[0] = b ? 1 : 0; }
    DaySeconds Time() const noexcept { DaySeconds t; std::memcpy(&t, Raw, sizeof t); return t; }
    void SetTime(DaySeconds t) noexcept { std::memcpy(Raw, &t, sizeof t); }
    void* Object() const noexcept { void* p; std::memcpy(&p, Raw, sizeof p); return p; }
    void SetObject(void* p) noexcept { std::memcpy(Raw, &p, sizeof p); }
    void SetText(std::string_view text) noexcept { Text.Assign(text); }
};
static_assert(sizeof(ValueBuffer) == 256, "a value buffer is 256 bytes");
