// Root of the program's own object types, the one disposal routine, the
// pointer check used before calling into objects that may be gone, and the
// allocation helpers that report shortage by nil/false instead of throwing.
#pragma once

#include <cstddef>
#include <cstdint>

// Every object type of the program descends from TRootObject. The virtual
// destructor is the type's slot 0; derived types append their own virtual
// operations. Objects are made with `new (std::nothrow)` or by a static
// factory that yields nullptr when a step of construction fails, and they end
// through DisposeObject, which clears the holder.
class TRootObject {
public:
    TRootObject() = default;
    TRootObject(const TRootObject&) = delete;
    TRootObject& operator=(const TRootObject&) = delete;

    // Declared potentially-throwing so that DisposeObject can catch what a
    // destructor raises instead of the program being terminated.
    virtual ~TRootObject() noexcept(false) {}

    // Runs the destructor and frees the object; no holder is cleared and no
    // exception is caught.
    void DisposeSelf() { delete this; }
};

// Runs the object's destructor, frees it and sets the holder to nullptr.
// Nothing escapes: an exception from the destructor is dropped.
void DisposeObjectRaw(TRootObject* object) noexcept;

template <class T>
void DisposeObject(T*& holder) noexcept
{
    T* object = holder;
    holder = nullptr;
    if (object != nullptr)
        DisposeObjectRaw(object);
}

// False for nullptr and for memory that can be neither read, written nor
// executed. Used before calling into objects other code may have disposed.
bool IsValidPointer(const void* p) noexcept;

// A virtual operation a base declares without implementing it was called:
// reports the programming error and stops the program.
[[noreturn]] void AbstractCall(const char* operation) noexcept;

// The silent abort: unwinds to the nearest handler (the message loop or a
// local one) and is never shown to the user.
struct ESilentAbort {};
// Raises ESilentAbort when the flag is false.
void AbortIfFalse(bool flag);

// Allocation helpers: none of them throws; blocks are freed with FreeSized
// (the size there is informational only).
bool AllocBlock(void*& p, std::size_t size, bool zeroFill) noexcept;
bool AllocZeroed(void*& p, std::size_t size) noexcept;
void* GetMemOrNil(std::size_t size) noexcept;
void FreeSized(void*& p, std::size_t size = 0) noexcept;

// 256-byte text buffers (room for one ShortStr).
constexpr std::size_t StrBufSize = 256;
bool AllocStrBuf(void*& p) noexcept;
void FreeStrBuf(void*& p) noexcept;
bool AllocStrBufRaw(void*& p) noexcept;
void FreeStrBufRaw(void*& p) noexcept;

// Buffer sizes of work streams never exceed 32 KB.
constexpr std::uint32_t WorkBufferLimit = 32768;
std::uint32_t ClampTo32K(std::uint32_t value) noexcept;

// Exchanges two ranges byte by byte; the number of bytes exchanged.
std::uint16_t SwapBytes(void* a, void* b, std::uint16_t length) noexcept;
void SwapByte(std::uint8_t& a, std::uint8_t& b) noexcept;
// Unsigned comparison: 1 when a is greater at the first difference, -1 when
// smaller, 0 when equal (also for length 0).
int CompareBytes(const void* a, const void* b, std::uint16_t length) noexcept;
// q minus p in bytes, as a signed 16-bit value.
std::int16_t PtrDifference(const void* p, const void* q) noexcept;

// A record of three 32-bit fields (periods, counters) and its reset.
struct TTriple {
    std::int32_t First = 0;
    std::int32_t Second = 0;
    std::int32_t Third = 0;
};
void ClearTriple(TTriple& record) noexcept;
