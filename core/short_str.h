// The program's three text shapes: ShortStr (length byte + up to 255 bytes,
// held by value), HeapStr (a heap copy of a ShortStr, nullptr = empty) and
// CStr (nul-terminated, for the Windows boundary and texts over 255 bytes).
// All 8-bit text in memory is code page 1251. The text-operation library is
// in core/text_ops.h; the stream forms are in core/stream_base.h.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

// One length byte followed by the text; always 256 bytes, so it can be
// embedded in records and copied by value. Assignments longer than the
// maximum are cut, never refused.
class ShortStr {
public:
    static constexpr int MaxLength = 255;

    ShortStr() noexcept { data_[0] = 0; }
    // Implicit on purpose: literals and views pass where a ShortStr is asked.
    ShortStr(std::string_view text) noexcept { Assign(text); }
    ShortStr(const char* text) noexcept { Assign(text ? std::string_view(text) : std::string_view()); }
    ShortStr(const std::string& text) noexcept { Assign(std::string_view(text)); }

    int Length() const noexcept { return data_[0]; }
    bool Empty() const noexcept { return data_[0] == 0; }
    // Shortens (or, up to 255, lengthens over whatever bytes are there).
    void SetLength(int length) noexcept;

    // 0-based access to the text bytes; positions of the text operations are
    // 1-based (0 = not found).
    char& operator[](int index) noexcept { return reinterpret_cast<char&>(data_[1 + index]); }
    char operator[](int index) const noexcept { return static_cast<char>(data_[1 + index]); }
    // The character at a 1-based position.
    char At(int position) const noexcept { return static_cast<char>(data_[position]); }

    char* Text() noexcept { return reinterpret_cast<char*>(data_ + 1); }
    const char* Text() const noexcept { return reinterpret_cast<const char*>(data_ + 1); }
    std::string_view View() const noexcept { return {Text(), static_cast<size_t>(data_[0])}; }
    std::string Str() const { return std::string(View()); }
    operator std::string_view() const noexcept { return View(); }

    // The stored layout: length byte, then the text.
    std::uint8_t* Raw() noexcept { return data_; }
    const std::uint8_t* Raw() const noexcept { return data_; }

    void Assign(std::string_view text, int max = MaxLength) noexcept;
    void Append(std::string_view text, int max = MaxLength) noexcept;
    void Append(char ch, int max = MaxLength) noexcept;
    ShortStr& operator+=(std::string_view text) noexcept { Append(text); return *this; }
    ShortStr& operator+=(char ch) noexcept { Append(ch); return *this; }
    // Keeps the first max characters.
    void CutAt(int max) noexcept { if (Length() > max) SetLength(max < 0 ? 0 : max); }

    friend bool operator==(const ShortStr& a, const ShortStr& b) noexcept { return a.View() == b.View(); }
    friend bool operator==(const ShortStr& a, std::string_view b) noexcept { return a.View() == b; }
    friend bool operator==(const ShortStr& a, const char* b) noexcept { return a.View() == std::string_view(b); }
    friend bool operator==(const ShortStr& a, const std::string& b) noexcept { return a.View() == std::string_view(b); }

private:
    std::uint8_t data_[256];
};
static_assert(sizeof(ShortStr) == 256, "ShortStr is stored as 256 bytes");

inline ShortStr operator+(ShortStr a, std::string_view b) noexcept { a.Append(b); return a; }

// A set of 8-bit characters as a 256-bit mask (32 bytes).
class CharSet {
public:
    constexpr CharSet() noexcept = default;
    // The characters of the text.
    CharSet(std::string_view chars) noexcept { for (char c : chars) Add(c); }
    void Add(char ch) noexcept { const auto c = static_cast<std::uint8_t>(ch); bits_[c >> 3] |= std::uint8_t(1u << (c & 7)); }
    bool Contains(char ch) const noexcept { const auto c = static_cast<std::uint8_t>(ch); return (bits_[c >> 3] >> (c & 7)) & 1; }
private:
    std::uint8_t bits_[32] = {};
};

// ---- heap strings ----------------------------------------------------------

// Points at a block of exactly length + 1 bytes holding a ShortStr;
// nullptr reads as the empty text.
using HeapStr = std::uint8_t*;

// A new copy (a one-byte block for the empty text); nullptr only when memory
// is short.
HeapStr NewHeapStr(std::string_view text) noexcept;
void DisposeHeapStr(HeapStr& h) noexcept;
// Disposes h, then h := NewHeapStr(text).
void AssignHeapStr(HeapStr& h, std::string_view text) noexcept;
void HeapStrToShort(HeapStr h, ShortStr& out) noexcept;
void HeapStrToShortAlt(HeapStr h, ShortStr& out) noexcept;
std::string_view HeapStrView(HeapStr h) noexcept;
// Byte-wise comparison of two counted texts (a HeapStr's layout, also
// ShortStr::Raw()): bytes unsigned, then the shorter first; case counts.
int CompareCountedTexts(const void* a, const void* b);

// ---- C strings (nullptr allowed where read; means the empty text) ---------

std::size_t CStrLength(const char* text) noexcept;
char* CStrEnd(char* text) noexcept;
// Copies count bytes; overlapping ranges are handled.
char* CStrMove(char* dest, const char* source, std::size_t count) noexcept;
char* CStrCopy(char* dest, const char* source) noexcept;
// At most max characters, always terminated (dest holds max + 1 bytes).
char* CStrCopyMax(char* dest, const char* source, std::size_t max) noexcept;
char* CStrAppend(char* dest, const char* source) noexcept;
// The whole result stays within max characters.
char* CStrAppendMax(char* dest, const char* source, std::size_t max) noexcept;
int CStrCompare(const char* a, const char* b) noexcept;
// The no-case forms fold only the Latin letters a-z.
int CStrCompareNoCase(const char* a, const char* b) noexcept;
int CStrCompareNoCaseMax(const char* a, const char* b, std::size_t max) noexcept;
// First occurrence of ch, nullptr when absent.
char* CStrScan(char* text, char ch) noexcept;
const char* CStrScan(const char* text, char ch) noexcept;
// Upper-cases a-z in place.
char* CStrUpper(char* text) noexcept;
// out must hold text.Length() + 1 bytes.
char* ShortToCStr(char* out, const ShortStr& text) noexcept;
// Cut at 255.
ShortStr CStrToShort(const char* text) noexcept;
// Heap CStr buffers: CStrAlloc gives size bytes (zero-filled), CStrDuplicate
// a copy (nullptr for nullptr); both nullptr when memory is short.
char* CStrAlloc(std::size_t size) noexcept;
char* CStrDuplicate(const char* text) noexcept;
void CStrFree(char* text) noexcept;
// The first max characters of text as a CStr in out (max + 1 bytes).
char* CopyShortMax(char* out, std::size_t max, const ShortStr& text) noexcept;
