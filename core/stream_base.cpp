// The stream base: status handling and the typed and string operations that
// every stream shares.
#include "core/stream_base.h"

#include <algorithm>
#include <vector>

// A later call replaces the earlier code, which is why ReadShort tests Status before it sets its
// own error after a report.
void TBaseStream::SetError(std::int32_t code, std::int32_t info)
{
    Status = code;
    ErrorInfo = info;
}

void TBaseStream::Flush() { AbstractCall("TBaseStream::Flush"); }

void TBaseStream::ReportBadData() {}

bool TBaseStream::ReadShort(ShortStr& buffer, int max)
{
    buffer = ShortStr();
    const int length = ReadByte();
    if (Status != StreamOk)
        return false;
    // The limit is forced into 0..255: a max of 300 acts as 255, and a negative one accepts only
    // the empty text.
    if (length > std::clamp(max, 0, ShortStr::MaxLength)) {
        ReportBadData();
        // The text was not consumed, so nothing after it can be trusted:
        // every stream stops here, also those whose report stays silent.
        if (Status == StreamOk)
            SetError(StreamReadError, 0);
        return false;
    }
    Read(buffer.Text(), static_cast<std::uint16_t>(length));
    if (Status != StreamOk)
        return false;
    // The length is set only after the bytes have arrived, so a failed read leaves the buffer with
    // length 0.
    buffer.SetLength(length);
    return true;
}

bool TBaseStream::WriteShort(const ShortStr& text)
{
    // Raw begins at the length byte, hence the one extra: "abc" goes out as 4 bytes, 3 followed by
    // the letters.
    Write(text.Raw(), static_cast<std::uint16_t>(text.Length() + 1));
    return Status == StreamOk;
}

HeapStr TBaseStream::ReadHeapStr()
{
    ShortStr text;
    // An empty stored text and a failed read both give nullptr; only Status tells them apart.
    if (!ReadShort(text) || text.Empty())
        return nullptr;
    return NewHeapStr(text.View());
}

bool TBaseStream::WriteHeapStr(HeapStr h)
{
    if (h == nullptr) {
        WriteByte(0);
        return Status == StreamOk;
    }
    Write(h, static_cast<std::uint16_t>(h[0] + 1));
    return Status == StreamOk;
}

bool TBaseStream::ReadIntoHeapStr(HeapStr& h)
{
    ShortStr text;
    const bool ok = ReadShort(text, ShortStr::MaxLength);
    // This runs after a failed read as well, so the old text of h is given up in either case and
    // replaced by the empty one.
    AssignHeapStr(h, text.View());
    return ok;
}

char* TBaseStream::ReadCStr()
{
    const std::uint16_t length = ReadWord();
    if (Status != StreamOk || length == 0)
        return nullptr;
    char* text = CStrAlloc(std::size_t(length) + 1);
    if (text == nullptr) {
        // Keep the stream in step with its data even when the text is lost.
        SetError(StreamWriteError, 0);
        return nullptr;
    }
    Read(text, length);
    if (Status != StreamOk) {
        CStrFree(text);
        return nullptr;
    }
    text[length] = 0;
    return text;
}

bool TBaseStream::WriteCStr(const char* text)
{
    const std::size_t length = std::min<std::size_t>(CStrLength(text), 0xFFFF);
    WriteWord(static_cast<std::uint16_t>(length));
    if (length)
        Write(text, static_cast<std::uint16_t>(length));
    return Status == StreamOk;
}

bool TBaseStream::ReadSizedRecord(void* buffer, std::uint16_t size)
{
    auto* target = static_cast<std::uint8_t*>(buffer);
    const std::uint16_t stored = ReadWord();
    if (Status != StreamOk) {
        std::memset(target, 0, size);
        return false;
    }
    // With size 10 and 6 stored bytes the target is cleared, its first two bytes become 6 and 4
    // more bytes are read. With 14 stored bytes they become 10, 8 bytes are read and the last 4
    // are skipped.
    if (stored < size)
        std::memset(target, 0, size);
    const std::uint16_t n = std::min(stored, size);
    if (size >= 2)
        std::memcpy(target, &n, 2);
    // n includes the two size bytes already taken from the stream, so only n - 2 are left to read,
    // and a record of 2 bytes or less has no body.
    if (n >= 3)
        Read(target + 2, static_cast<std::uint16_t>(n - 2));
    if (n < stored)
        Seek(Position() + (stored - n));
    // A body that fails to read still answers true, so the caller has to test Status as well.
    return true;
}

void TBaseStream::CopyFromStream(TBaseStream& source, std::int32_t count)
{
    std::uint8_t chunk[1024];
    while (count > 0) {
        // A count of 2500 goes in pieces of 1024, 1024 and 452. The loop tests neither status;
        // that is left to the caller.
        const auto n = static_cast<std::uint16_t>(std::min<std::int32_t>(count, sizeof chunk));
        source.Read(chunk, n);
        Write(chunk, n);
        count -= n;
    }
}

void TBaseStream::CopyToStream(TBaseStream& target, std::int32_t count)
{
    std::vector<std::uint8_t> buffer(4096);
    while (count > 0) {
        const auto n = static_cast<std::uint16_t>(std::min<std::int32_t>(count, 4096));
        // A piece is written only after it was read whole, so the zero filling of a failed read
        // does not reach the target. Pieces written before the failure stay there.
        if (!ReadOk(buffer.data(), n))
            break;
        target.Write(buffer.data(), n);
        if (target.Status != StreamOk)
            break;
        count -= n;
    }
}
