// Work streams and the spill stream.
#include "core/work_streams.h"

#include <new>
#include <string>

#include "core/buf_file_stream.h"
#include "core/global_memory_stream.h"
#include "core/message_box.h"
#include "core/number_text.h"
#include "core/path_names.h"
#include "core/res_text.h"
#include "core/temp_objects.h"

namespace {

// Gives out scratch streams and keeps them usable when memory runs out. CreateWorkStream tries
// memory and a temporary file in the order the program-wide mode sets. TSpillStream forwards its
// calls to one such stream, Inner, and takes over Inner's error into its own Status. When a write
// or a seek fails with StreamWriteError, Spill moves the data into a fresh work stream and the
// call is repeated once.
std::uint8_t g_workStreamMode = 1;

TBaseStream *TryTemporaryFile(std::int32_t size, std::uint16_t flags)
{
    // An unknown amount of free space counts as enough.
    std::int64_t free = DriveFreeSpace(TempDriveLetter() - 'A' + 1);
    // An exact fit is refused too: 1000 bytes free for a size of 1000 gives nullptr.
    if (free >= 0 && free <= size)
        return nullptr;
    ShortStr name;
    if (!MakeTempFileName(0, name))
        return nullptr;
    const std::uint16_t buffer = (flags & WorkStreamLargeBuffer) ? 32768 : kDefaultFileBuffer;
    TBufFileStream *stream = TBufFileStream::Init(name, FileModeCreate | FileFlagTemporary, buffer);
    // CreateWorkStream takes a non-null result as a usable stream, so one that opened with an
    // error must not be returned.
    if (stream && stream->Status != StreamOk)
        DisposeObject(stream);
    return stream;
}

TBaseStream *TryMemory(std::int32_t size)
{
    TBaseStream *stream = MakeWorkMemoryStream(size);
    if (stream && stream->Status != StreamOk)
        DisposeObject(stream);
    return stream;
}

} // namespace

WorkMemoryStreamMaker MakeWorkMemoryStream = DefaultWorkMemoryStream;

TBaseStream *DefaultWorkMemoryStream(std::int32_t size) { return TGlobalMemoryStream::Init(size, kWorkMemoryStep); }

std::uint8_t WorkStreamMode() { return g_workStreamMode; }

// Only the low two bits are kept, so 5 is stored as 1 and CreateWorkStream sees 0 to 3.
void SetWorkStreamMode(std::uint8_t mode) { g_workStreamMode = mode & 3; }

TBaseStream *CreateWorkStream(std::int32_t size, std::uint16_t flags)
{
    TBaseStream *stream = nullptr;
    switch (g_workStreamMode) {
    case 0:
        stream = TryMemory(size);
        break;
    case 2:
        stream = TryTemporaryFile(size, flags);
        if (!stream)
            stream = TryMemory(size);
        break;
    default:
        stream = TryMemory(size);
        if (!stream)
            stream = TryTemporaryFile(size, flags);
        break;
    }
    // Spill comes through here as well, so the box can appear in the middle of a write or a seek.
    if (!stream) {
        std::string text = LoadResString(kTextNoWorkStream).Str() + ' ';
        ShortStr amount;
        IntToTextGrouped(size, amount);
        text += amount.Str() + "\r\n" + LoadResString(kTextNoWorkStreamHint).Str();
        ShowErrorBox(nullptr, text);
    }
    return stream;
}

// Inner is set before the stream is handed out, so the other methods use it without a null test.
// If the wrapper cannot be allocated, Inner is disposed here, as nothing else owns it yet.
TSpillStream *TSpillStream::Init(std::int32_t size, std::uint16_t flags)
{
    TBaseStream *inner = CreateWorkStream(size, flags);
    if (!inner)
        return nullptr;
    TSpillStream *stream = new (std::nothrow) TSpillStream;
    if (!stream) {
        DisposeObject(inner);
        return nullptr;
    }
    stream->Inner = inner;
    stream->Flags = flags;
    TempObjectRegistryAdd(stream);
    stream->TakeInnerStatus();
    return stream;
}

TSpillStream::~TSpillStream() noexcept(false)
{
    TempObjectRegistryRemove(this);
    DisposeObject(Inner);
}

void TSpillStream::TakeInnerStatus()
{
    // The first error is kept; later ones do not replace it until ResetStatus.
    if (Status == StreamOk && Inner->Status != StreamOk)
        SetError(Inner->Status, Inner->ErrorInfo);
}

void TSpillStream::ResetStatus()
{
    TBaseStream::ResetStatus();
    // Inner has to be cleared as well, or the next TakeInnerStatus would bring the old error back.
    Inner->ResetStatus();
}

std::int32_t TSpillStream::Position()
{
    std::int32_t p = Inner->Position();
    TakeInnerStatus();
    return p;
}

std::int32_t TSpillStream::Size()
{
    std::int32_t s = Inner->Size();
    TakeInnerStatus();
    return s;
}

void TSpillStream::Read(void *buffer, std::uint16_t count)
{
    if (Status != StreamOk) {
        // After an error the caller gets zeros, not whatever the buffer held before.
        std::memset(buffer, 0, count);
        return;
    }
    Inner->Read(buffer, count);
    TakeInnerStatus();
}

void TSpillStream::Truncate()
{
    if (Status != StreamOk)
        return;
    Inner->Truncate();
    TakeInnerStatus();
}

bool TSpillStream::Spill(std::int32_t wanted)
{
    // The error that led here is cleared first, so that Inner can be measured, sought and copied.
    Inner->ResetStatus();
    const std::int32_t size = Inner->Size();
    // A write of 1000 bytes at 65000 wants 66000; if the stream already holds 90000, the new one
    // is asked for 90000. The mode decides here too, so the target may be memory again.
    TBaseStream *target = CreateWorkStream(size > wanted ? size : wanted, Flags);
    if (!target) {
        SetError(StreamWriteError, 0);
        return false;
    }
    // The whole data moves, also what lies behind the position: a write in
    // the middle must not lose the tail.
    Inner->Seek(0);
    Inner->CopyToStream(*target, size);
    if (Inner->Status != StreamOk || target->Status != StreamOk) {
        // The new stream's error is preferred as the detail. Inner stays in place, still owned by
        // this object.
        SetError(StreamWriteError, target->Status != StreamOk ? target->Status : Inner->Status);
        DisposeObject(target);
        return false;
    }
    // The old stream goes only after the copy has succeeded, so both exist side by side until
    // then.
    DisposeObject(Inner);
    Inner = target;
    return true;
}

void TSpillStream::Write(const void *buffer, std::uint16_t count)
{
    if (Status != StreamOk)
        return;
    // Noted before the attempt, so that the repeat starts at the same place and covers anything
    // partly written.
    const std::int32_t p = Inner->Position();
    Inner->Write(buffer, count);
    if (Inner->Status == StreamWriteError) {
        if (!Spill(p + count))
            return;
        Inner->Seek(p);
        Inner->Write(buffer, count);
    }
    // Other errors, and one from the repeated write, reach Status here; there is no second spill.
    TakeInnerStatus();
}

void TSpillStream::Seek(std::int32_t position)
{
    if (Status != StreamOk)
        return;
    const std::int32_t p = Inner->Position();
    Inner->Seek(position);
    if (Inner->Status == StreamWriteError) {
        // The room asked for is the larger of the two positions. Going back to p is not needed,
        // since the new position is absolute.
        if (!Spill(position > p ? position : p))
            return;
        Inner->Seek(position);
    }
    TakeInnerStatus();
}

TStreamBackedStore *TStreamBackedStore::Create(TBaseStream *stream)
{
    // Lets a caller pass in the result of CreateWorkStream untested.
    if (!stream)
        return nullptr;
    return new (std::nothrow) TStreamBackedStore(stream);
}
