// Disposal, the pointer check and the allocation helpers of the root object.
#include "core/root_object.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

// Supports the object types with disposal, a page-level pointer check, fatal and silent aborts,
// and memory and byte helpers that signal shortage through nil or false. The helpers share no
// state, so the only order to keep is pairing an allocation with its release. AllocZeroed passes
// through AllocBlock, and both text buffer releases end in FreeSized, which also clears the
// caller's pointer.
void DisposeObjectRaw(TRootObject* object) noexcept
{
    try {
        delete object;
    } catch (...) {
        // A failing destructor must not take its caller down; the memory is
        // released by the delete-expression all the same.
    }
}

bool IsValidPointer(const void* p) noexcept
{
    if (p == nullptr)
        return false;
    MEMORY_BASIC_INFORMATION info;
    // Protect describes access only for committed pages, so the state has to be checked before the
    // protection bits are read.
    if (VirtualQuery(p, &info, sizeof info) == 0 || info.State != MEM_COMMIT)
        return false;
    // Touching a guard page raises an exception even when its other bits allow access.
    if (info.Protect & (PAGE_GUARD | PAGE_NOACCESS))
        return false;
    constexpr DWORD usable = PAGE_READONLY | PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE
                           | PAGE_EXECUTE_READ | PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
    return (info.Protect & usable) != 0;
}

void AbstractCall(const char* operation) noexcept
{
    // A fixed stack buffer keeps the report independent of the heap; a long operation name is cut
    // to fit.
    char text[160];
    std::snprintf(text, sizeof text, "Abstract operation called: %s", operation ? operation : "?");
    std::fputs(text, stderr);
    std::fputc('\n', stderr);
    OutputDebugStringA(text);
    std::abort();
}

void AbortIfFalse(bool flag)
{
    if (!flag)
        throw ESilentAbort{};
}

bool AllocBlock(void*& p, std::size_t size, bool zeroFill) noexcept
{
    p = nullptr;
    // A zero size leaves p null and returns false, just as a shortage does.
    if (size == 0)
        return false;
    p = zeroFill ? std::calloc(1, size) : std::malloc(size);
    return p != nullptr;
}

bool AllocZeroed(void*& p, std::size_t size) noexcept { return AllocBlock(p, size, true); }

void* GetMemOrNil(std::size_t size) noexcept { return size ? std::malloc(size) : nullptr; }

void FreeSized(void*& p, std::size_t) noexcept
{
    std::free(p);
    p = nullptr;
}

bool AllocStrBuf(void*& p) noexcept
{
    p = std::malloc(StrBufSize);
    return p != nullptr;
}

void FreeStrBuf(void*& p) noexcept { FreeSized(p); }

bool AllocStrBufRaw(void*& p) noexcept { return AllocBlock(p, StrBufSize, false); }

void FreeStrBufRaw(void*& p) noexcept { FreeSized(p, StrBufSize); }

std::uint32_t ClampTo32K(std::uint32_t value) noexcept { return value < WorkBufferLimit ? value : WorkBufferLimit; }

std::uint16_t SwapBytes(void* a, void* b, std::uint16_t length) noexcept
{
    auto* x = static_cast<std::uint8_t*>(a);
    auto* y = static_cast<std::uint8_t*>(b);
    for (std::uint16_t i = 0; i < length; ++i)
        SwapByte(x[i], y[i]);
    return length;
}

void SwapByte(std::uint8_t& a, std::uint8_t& b) noexcept
{
    const std::uint8_t t = a;
    a = b;
    b = t;
}

int CompareBytes(const void* a, const void* b, std::uint16_t length) noexcept
{
    if (length == 0)
        return 0;
    // memcmp promises only the sign of its result, so it is reduced to -1, 0 or 1.
    const int r = std::memcmp(a, b, length);
    return r > 0 ? 1 : (r < 0 ? -1 : 0);
}

std::int16_t PtrDifference(const void* p, const void* q) noexcept
{
    // Only the low 16 bits are kept, so distances from -32768 to 32767 come back unchanged.
    return static_cast<std::int16_t>(static_cast<const char*>(q) - static_cast<const char*>(p));
}

void ClearTriple(TTriple& record) noexcept { record = TTriple{}; }
