// ShortStr members, heap strings and the C-string operations.
#include "core/short_str.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

// Implements counted strings, their heap copies and nul-terminated strings, with each write path
// cutting or measuring the text before it moves bytes. ShortStr and HeapStr share one layout, a
// length byte followed by the text, so HeapStrView can expose a heap block in place and the
// conversions and comparison build on that view. The C-string appends are built from the copies,
// and both case-blind comparisons run through one loop. Heap results belong to the caller and go
// back through DisposeHeapStr or CStrFree.
void ShortStr::SetLength(int length) noexcept
{
    // Only the length byte changes: 300 is stored as 255 and -1 as 0.
    data_[0] = static_cast<std::uint8_t>(std::clamp(length, 0, MaxLength));
}

void ShortStr::Assign(std::string_view text, int max) noexcept
{
    const size_t n = std::min<size_t>(text.size(), static_cast<size_t>(std::clamp(max, 0, MaxLength)));
    // memmove: the text may be a view into this very string.
    std::memmove(data_ + 1, text.data(), n);
    data_[0] = static_cast<std::uint8_t>(n);
}

void ShortStr::Append(std::string_view text, int max) noexcept
{
    const int limit = std::clamp(max, 0, MaxLength);
    const int len = Length();
    // A text already at or over the limit stays as it is; Append does not shorten it.
    if (len >= limit)
        return;
    // Only the free room is filled: with length 250, limit 255 and 10 new bytes, 5 are copied and
    // the length becomes 255.
    const size_t n = std::min<size_t>(text.size(), static_cast<size_t>(limit - len));
    std::memmove(data_ + 1 + len, text.data(), n);
    data_[0] = static_cast<std::uint8_t>(len + n);
}

void ShortStr::Append(char ch, int max) noexcept { Append(std::string_view(&ch, 1), max); }

// ---- heap strings ----------------------------------------------------------

HeapStr NewHeapStr(std::string_view text) noexcept
{
    // Cutting at 255 keeps the length within its single byte; "abc" then takes a block of 4 bytes,
    // the first holding 3.
    const size_t n = std::min<size_t>(text.size(), ShortStr::MaxLength);
    auto* h = static_cast<std::uint8_t*>(std::malloc(n + 1));
    if (h == nullptr)
        return nullptr;
    h[0] = static_cast<std::uint8_t>(n);
    std::memcpy(h + 1, text.data(), n);
    return h;
}

void DisposeHeapStr(HeapStr& h) noexcept
{
    std::free(h);
    h = nullptr;
}

void AssignHeapStr(HeapStr& h, std::string_view text) noexcept
{
    // Copy first: the text may live in the block being replaced.
    HeapStr fresh = NewHeapStr(text);
    // When memory was short, fresh is nullptr, so the old text is gone and h reads as empty.
    DisposeHeapStr(h);
    h = fresh;
}

std::string_view HeapStrView(HeapStr h) noexcept
{
    if (h == nullptr)
        return {};
    return {reinterpret_cast<const char*>(h + 1), h[0]};
}

void HeapStrToShort(HeapStr h, ShortStr& out) noexcept { out.Assign(HeapStrView(h)); }

int CompareCountedTexts(const void* a, const void* b)
{
    // Read in place: sorted lists compare on every look-up.
    const std::string_view x = HeapStrView(static_cast<HeapStr>(const_cast<void*>(a)));
    const std::string_view y = HeapStrView(static_cast<HeapStr>(const_cast<void*>(b)));
    const std::size_t common = std::min(x.size(), y.size());
    // An empty text may have a null data pointer, so memcmp is skipped when there is nothing in
    // common to compare.
    const int order = common == 0 ? 0 : std::memcmp(x.data(), y.data(), common);
    if (order != 0)
        return order > 0 ? 1 : -1;
    // With an equal common part the length decides: "ab" comes before "abc".
    return x.size() > y.size() ? 1 : (x.size() < y.size() ? -1 : 0);
}

void HeapStrToShortAlt(HeapStr h, ShortStr& out) noexcept { out.Assign(HeapStrView(h)); }

// ---- C strings -------------------------------------------------------------

namespace {
// Subtracting 32 maps 'a' (97) to 'A' (65). Other bytes, including the Cyrillic letters of code
// page 1251, stay unchanged.
char FoldLatin(char c) { return (c >= 'a' && c <= 'z') ? char(c - 32) : c; }
}

std::size_t CStrLength(const char* text) noexcept { return text ? std::strlen(text) : 0; }

char* CStrEnd(char* text) noexcept { return text + std::strlen(text); }

char* CStrMove(char* dest, const char* source, std::size_t count) noexcept
{
    std::memmove(dest, source, count);
    return dest;
}

char* CStrCopy(char* dest, const char* source) noexcept
{
    // The length is taken before any byte moves, and the terminator is written from it, so
    // overlapping source and destination still give the full text.
    const size_t n = CStrLength(source);
    std::memmove(dest, source ? source : "", n);
    dest[n] = 0;
    return dest;
}

char* CStrCopyMax(char* dest, const char* source, std::size_t max) noexcept
{
    const size_t n = std::min(CStrLength(source), max);
    if (n)
        std::memmove(dest, source, n);
    dest[n] = 0;
    return dest;
}

char* CStrAppend(char* dest, const char* source) noexcept
{
    CStrCopy(CStrEnd(dest), source);
    return dest;
}

char* CStrAppendMax(char* dest, const char* source, std::size_t max) noexcept
{
    const size_t len = std::strlen(dest);
    // max counts the text already in dest: with 7 characters there and a max of 10, at most 3 are
    // added. A text already at max is left alone.
    if (len < max)
        CStrCopyMax(dest + len, source, max - len);
    return dest;
}

int CStrCompare(const char* a, const char* b) noexcept
{
    const int r = std::strcmp(a ? a : "", b ? b : "");
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

int CStrCompareNoCaseMax(const char* a, const char* b, std::size_t max) noexcept
{
    a = a ? a : "";
    b = b ? b : "";
    for (size_t i = 0; i < max; ++i) {
        // Folding comes before the unsigned comparison, so '_' (95) sorts after 'a', which counts
        // as 65.
        const auto x = static_cast<unsigned char>(FoldLatin(a[i]));
        const auto y = static_cast<unsigned char>(FoldLatin(b[i]));
        if (x != y)
            return x < y ? -1 : 1;
        // Both texts end here, since x equals y. This stop keeps the loop inside the strings when
        // CStrCompareNoCase passes SIZE_MAX.
        if (x == 0)
            break;
    }
    return 0;
}

int CStrCompareNoCase(const char* a, const char* b) noexcept { return CStrCompareNoCaseMax(a, b, SIZE_MAX); }

char* CStrScan(char* text, char ch) noexcept
{
    if (text == nullptr)
        return nullptr;
    // The terminator is part of the searched range, so looking for character 0 yields the end of
    // the text.
    return static_cast<char*>(std::memchr(text, ch, std::strlen(text) + 1));
}

const char* CStrScan(const char* text, char ch) noexcept { return CStrScan(const_cast<char*>(text), ch); }

char* CStrUpper(char* text) noexcept
{
    for (char* p = text; p && *p; ++p)
        *p = FoldLatin(*p);
    return text;
}

char* ShortToCStr(char* out, const ShortStr& text) noexcept
{
    std::memmove(out, text.Text(), text.Length());
    out[text.Length()] = 0;
    return out;
}

ShortStr CStrToShort(const char* text) noexcept { return ShortStr(text); }

// A size of 0 still gets one zero byte, so the result is a valid empty text and nullptr keeps
// meaning shortage.
char* CStrAlloc(std::size_t size) noexcept { return static_cast<char*>(std::calloc(1, size ? size : 1)); }

char* CStrDuplicate(const char* text) noexcept
{
    if (text == nullptr)
        return nullptr;
    const size_t n = std::strlen(text);
    char* copy = static_cast<char*>(std::malloc(n + 1));
    if (copy)
        std::memcpy(copy, text, n + 1);
    return copy;
}

void CStrFree(char* text) noexcept { std::free(text); }

char* CopyShortMax(char* out, std::size_t max, const ShortStr& text) noexcept
{
    // text carries its own length, so the terminator has to be added after the n copied bytes.
    const size_t n = std::min<size_t>(text.Length(), max);
    std::memmove(out, text.Text(), n);
    out[n] = 0;
    return out;
}
