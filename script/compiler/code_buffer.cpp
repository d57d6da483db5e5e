// The code buffer.
#include "script/compiler/code_buffer.h"

#include <algorithm>
#include <cstring>

#include "core/res_text.h"
#include "script/compiler/compiler.h"
#include "script/runtime/run_module.h"
#include "script/runtime/script_messages.h"

// Keeps compiled bytes in a block that is replaced by a larger one when an append does not fit.
// Buffers are made by Create, and NewCodeBuffer and NewSideCodeBuffer add the error report to it.
// Content enters through CodeAppend, which alone moves the storage, so a pointer from CodeData or
// CodeEnd is good only until the next append. Finished code is passed on to another buffer or to a
// run module by copying.
std::uint16_t CodeBufferInitialCapacity = DefaultCodeBufferCapacity;

TCodeBuffer* TCodeBuffer::Create(std::int32_t capacity)
{
    auto* buffer = new (std::nothrow) TCodeBuffer;
    if (buffer == nullptr)
        return nullptr;
    void* data = nullptr;
    // The sign is tested first, because a negative capacity cast to size_t would ask for a huge
    // block.
    if (capacity < 0 || !AllocZeroed(data, std::size_t(capacity > 0 ? capacity : 1))) {
        DisposeObject(buffer);
        return nullptr;
    }
    buffer->Data = static_cast<std::uint8_t*>(data);
    buffer->Capacity = capacity;
    return buffer;
}

TCodeBuffer::~TCodeBuffer() noexcept(false)
{
    void* data = Data;
    FreeSized(data, std::size_t(Capacity));
    Data = nullptr;
}

bool NewCodeBuffer(TScriptContext* module, TCodeBuffer*& buffer)
{
    // The compiling module's own setting; others take the program's.
    std::uint16_t initial = CodeBufferInitialCapacity;
    // The cast gives null for a null module as well, so the program's setting then applies.
    if (const auto* compiler = dynamic_cast<const TCompiler*>(module))
        initial = compiler->Settings.CodeBufferCapacity;
    // A setting of 100 gives 256 bytes, one of 1024 gives 1024.
    buffer = TCodeBuffer::Create(std::max<std::int32_t>(CodeBufferMinimumStep, initial));
    if (buffer != nullptr)
        return true;
    ReportFatalError(module, LoadResString(TextCodeOutOfMemory));
    return false;
}

bool CodeAppend(TCodeBuffer* buffer, const void* bytes, std::int32_t count)
{
    if (buffer == nullptr || count < 0)
        return false;
    // Added in 64 bits, since the sum of two 32-bit lengths could overflow. With 1000 bytes used
    // of 1024, 30 more do not fit and the new capacity is 1256; 500 more would make it 1500.
    if (std::int64_t(buffer->Length) + count > buffer->Capacity) {
        const std::int64_t wanted = std::int64_t(buffer->Length) + std::max<std::int32_t>(count, CodeBufferMinimumStep);
        const std::int64_t capacity = std::min<std::int64_t>(0x7FFFFFFF, wanted);
        void* storage = nullptr;
        // Once the size is capped at 0x7FFFFFFF it may be too small for the new bytes, and the
        // append then fails before anything is changed.
        if (capacity < std::int64_t(buffer->Length) + count || !AllocZeroed(storage, std::size_t(capacity))) {
            ReportFatalNoModule(LoadResString(TextCodeOutOfMemory));
            return false;
        }
        if (buffer->Length > 0)
            std::memcpy(storage, buffer->Data, std::size_t(buffer->Length));
        // The old block is freed before the new bytes are copied in, so bytes must not point into
        // this buffer.
        void* old = buffer->Data;
        FreeSized(old, std::size_t(buffer->Capacity));
        buffer->Data = static_cast<std::uint8_t*>(storage);
        buffer->Capacity = std::int32_t(capacity);
    }
    if (count > 0)
        std::memcpy(buffer->Data + buffer->Length, bytes, std::size_t(count));
    buffer->Length += count;
    return true;
}

bool CodeAppendBuffer(const TCodeBuffer* source, TCodeBuffer* target)
{
    if (target == nullptr) {
        ReportFatalNoModule(LoadResString(TextCodeNoTarget));
        return false;
    }
    // The target is checked first, so a missing one is fatal even when there is nothing to append.
    if (source == nullptr || source->Length == 0)
        return true;
    return CodeAppend(target, source->Data, source->Length);
}

void ClearCodeBuffer(TCodeBuffer* buffer)
{
    // The storage is kept for reuse and not zeroed again; old bytes remain beyond Length.
    if (buffer != nullptr)
        buffer->Length = 0;
}

std::int32_t CodeLength(const TCodeBuffer* buffer) { return buffer ? buffer->Length : 0; }
std::uint8_t* CodeData(TCodeBuffer* buffer) { return buffer ? buffer->Data : nullptr; }
std::uint8_t* CodeEnd(TCodeBuffer* buffer) { return buffer ? buffer->Data + buffer->Length : nullptr; }

bool CodeBufferToRunModule(TCodeBuffer* buffer, TRunModule* run)
{
    if (run == nullptr)
        return false;
    // An empty buffer succeeds only with a run module present, as a null one has already failed
    // above.
    if (buffer == nullptr || buffer->Length == 0)
        return true;
    return run->AppendRunCode(buffer->Data, std::uint32_t(buffer->Length));
}

void TCodeBufferDelete::operator()(TCodeBuffer* buffer) const { DisposeObject(buffer); }

TOwnedCodeBuffer NewSideCodeBuffer()
{
    TOwnedCodeBuffer buffer(TCodeBuffer::Create(DefaultCodeBufferCapacity));
    // With no module to report for, the error is program-wide. Callers must still test the result
    // for empty.
    if (buffer == nullptr)
        ReportFatalNoModule(LoadResString(TextCodeOutOfMemory));
    return buffer;
}
