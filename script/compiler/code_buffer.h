// The growable byte buffer in which compiled byte code is built: the
// compiler keeps one per module and builds every expression, statement and
// argument list in buffers of its own that it appends to the enclosing one;
// the compile halves of built-ins do the same. Append-only; grown in steps
// of at least 256 bytes. Not a reader: the interpreter reads code in place.
//
// Invariants: 0 <= Length <= Capacity <= 0x7FFFFFFF; storage is allocated
// zero-filled.
#pragma once

#include <cstdint>
#include <memory>

#include "core/root_object.h"

class TScriptContext;
class TRunModule;

// Fatal texts of the buffer.
constexpr std::uint16_t TextCodeOutOfMemory = 22030;
constexpr std::uint16_t TextCodeNoTarget = 22032;
// Smallest growth step and smallest capacity: appends are small and many.
constexpr std::int32_t CodeBufferMinimumStep = 256;
// Initial capacity when the compiler settings give none.
constexpr std::uint16_t DefaultCodeBufferCapacity = 1024;

class TCodeBuffer : public TRootObject {
public:
    std::uint8_t* Data = nullptr;
    std::int32_t Length = 0;
    std::int32_t Capacity = 0;

    // nullptr when the storage cannot be allocated.
    static TCodeBuffer* Create(std::int32_t capacity);
    ~TCodeBuffer() noexcept(false) override;
};

// The initial capacity NewCodeBuffer uses (the compiler settings' value).
extern std::uint16_t CodeBufferInitialCapacity;

// Capacity max(256, the setting); fatal 22030 for the module on failure.
bool NewCodeBuffer(TScriptContext* module, TCodeBuffer*& buffer);
// Grows to length + max(count, 256) when full; on failure fatal 22030
// (program-wide) and the buffer unchanged.
bool CodeAppend(TCodeBuffer* buffer, const void* bytes, std::int32_t count);
// Appends all of source; fatal 22032 when target is missing.
bool CodeAppendBuffer(const TCodeBuffer* source, TCodeBuffer* target);
void ClearCodeBuffer(TCodeBuffer* buffer);
std::int32_t CodeLength(const TCodeBuffer* buffer);
std::uint8_t* CodeData(TCodeBuffer* buffer);
std::uint8_t* CodeEnd(TCodeBuffer* buffer);
// Appends the content at the run module's code offset; an empty buffer
// succeeds without touching the module.
bool CodeBufferToRunModule(TCodeBuffer* buffer, TRunModule* run);

// A code buffer owned by its scope: the side buffers in which compile
// halves collect arguments whose place in the code is decided later.
struct TCodeBufferDelete {
    void operator()(TCodeBuffer* buffer) const;
};
using TOwnedCodeBuffer = std::unique_ptr<TCodeBuffer, TCodeBufferDelete>;
// Of the default capacity; empty when memory is short.
TOwnedCodeBuffer NewSideCodeBuffer();
