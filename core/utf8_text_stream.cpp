// TUtf8TextStream: the raw line reading of the text stream with conversion
// between UTF-8 and the Windows ANSI code page around it.
#include "core/utf8_text_stream.h"

#include <new>
#include <string>

namespace {

// Reads and writes UTF-8 text files for callers that hold ANSI strings. The two static openers
// create the stream, open it and then settle the byte-order mark through Finish, which hands back
// either a ready stream or nullptr. The reading methods take raw bytes first and convert them
// afterwards; the writing methods convert first and then send the bytes. Both directions pass
// through UTF-16 by way of Widen and Narrow.
const char kBom[3] = {'\xEF', '\xBB', '\xBF'};

// Calls the API twice: without an output buffer it returns the length needed, then it fills a
// string of that length. The input length is passed explicitly, so no terminator is counted or
// written. A failed first call gives an empty string.
std::wstring Widen(std::string_view text, UINT codePage)
{
    // The API treats a length of 0 as an error, so empty text does not reach it.
    if (text.empty())
        return {};
    int n = MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(n > 0 ? n : 0), L'\0');
    if (n > 0)
        MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), wide.data(), n);
    return wide;
}

std::string Narrow(const std::wstring &wide, UINT codePage)
{
    if (wide.empty())
        return {};
    // The last two arguments have to be null for CP_UTF8, or the call fails; for the ANSI page the
    // null picks the system's default character.
    int n = WideCharToMultiByte(codePage, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<size_t>(n > 0 ? n : 0), '\0');
    if (n > 0)
        WideCharToMultiByte(codePage, 0, wide.data(), static_cast<int>(wide.size()), text.data(), n, nullptr, nullptr);
    return text;
}

// The stream must not be null. markStep runs only after a successful open, since it may read or
// write the file.
template <class OpenStep> TUtf8TextStream *Finish(TUtf8TextStream *stream, bool opened, OpenStep markStep)
{
    if (!opened) {
        DisposeObject(stream);
        return nullptr;
    }
    if (!markStep()) {
        // The file stays as it was found; only the stream goes.
        CloseStream(stream);
        return nullptr;
    }
    return stream;
}

} // namespace

// Where the ANSI page is 1251, the byte C0 becomes the wide character 0410 and then the bytes D0
// 90.
std::string AnsiToUtf8(std::string_view text) { return Narrow(Widen(text, CP_ACP), CP_UTF8); }

std::string Utf8ToAnsi(std::string_view text) { return Narrow(Widen(text, CP_UTF8), CP_ACP); }

// Null text is not a failure: the result is true with out null, so false means that the allocation
// failed.
bool Utf8ToAnsiCStr(const char *text, char *&out)
{
    out = nullptr;
    if (!text)
        return true;
    std::string ansi = Utf8ToAnsi(text);
    out = CStrAlloc(ansi.size() + 1);
    if (!out)
        return false;
    std::memcpy(out, ansi.data(), ansi.size());
    return true;
}

TUtf8TextStream *TUtf8TextStream::Init(const ShortStr &name, std::uint16_t mode, bool noMark)
{
    TUtf8TextStream *stream = new (std::nothrow) TUtf8TextStream;
    if (!stream)
        return nullptr;
    bool opened = stream->Open(name, mode, kDefaultFileBuffer);
    return Finish(stream, opened, [&] {
        if (noMark)
            return true;
        // Bits 4 to 7 are masked off so that a mode with some of them set still matches its case.
        switch (mode & ~0xF0) {
        case FileModeCreate:
            return stream->WriteBom();
        case FileModeRead:
            return stream->SkipBom();
        case FileModeReadWrite:
            if ((mode & FileFlagAppend) && stream->Size() == 0)
                return stream->WriteBom();
            return true;
        default:
            return true;
        }
    });
}

TUtf8TextStream *TUtf8TextStream::InitEx(const ShortStr &name, DWORD access, DWORD sharing, DWORD creation,
                                         DWORD attributes, bool append, DWORD &errorCode, bool noMark)
{
    TUtf8TextStream *stream = new (std::nothrow) TUtf8TextStream;
    if (!stream)
        return nullptr;
    stream->FlushAfterLine = (attributes & FILE_FLAG_WRITE_THROUGH) != 0;
    bool opened = stream->OpenEx(name, access, sharing, creation, attributes, append, errorCode, kDefaultFileBuffer);
    return Finish(stream, opened, [&] {
        if (noMark)
            return true;
        const bool reads = access & GENERIC_READ, writes = access & GENERIC_WRITE;
        // Tested first, so a read-write stream on a file created anew returns here and does not
        // get a second mark from the empty-file test below.
        if (writes && creation == CREATE_ALWAYS)
            return stream->WriteBom();
        if (reads && !writes)
            return stream->SkipBom();
        if (reads && writes && !append && stream->Size() == 0)
            return stream->WriteBom();
        return true;
    });
}

bool TUtf8TextStream::SkipBom()
{
    // Size can fail too, hence the Status test instead of a plain true.
    if (Size() < 3)
        return Status == StreamOk;
    char mark[3];
    Read(mark, 3);
    if (Status == StreamOk && std::memcmp(mark, kBom, 3) != 0)
        Seek(0);
    return Status == StreamOk;
}

bool TUtf8TextStream::WriteBom() { return WriteOk(kBom, 3); }

bool TUtf8TextStream::ReadLine(ShortStr &out, int max)
{
    // Emptied first, so a failed read does not leave the old text in out.
    out.Assign("");
    if (max < 0)
        max = 0;
    // Four bytes of UTF-8 are the most one character takes; the rest of a
    // long line is passed over, not kept.
    std::string line, lineEnd;
    // With max 10 at most 44 bytes of the line are kept; Assign then limits the converted text to
    // 10.
    if (!ReadRawLine(line, lineEnd, std::numeric_limits<std::int32_t>::max(), 4 * max + 4))
        return false;
    out.Assign(Utf8ToAnsi(line), max);
    return true;
}

bool TUtf8TextStream::ReadRest(char *&text)
{
    text = nullptr;
    std::string rest;
    if (!ReadRawRest(rest))
        return false;
    return TakeCStrOf(Utf8ToAnsi(rest), text);
}

bool TUtf8TextStream::ReadLineCStr(char *&text)
{
    text = nullptr;
    std::string line, lineEnd;
    if (!ReadRawLine(line, lineEnd, std::numeric_limits<std::int32_t>::max()))
        return false;
    return TakeCStrOf(Utf8ToAnsi(line), text);
}

bool TUtf8TextStream::ReadLineCStrOpt(char *&text, bool withLineEnds, std::int32_t max)
{
    if (!withLineEnds && max == std::numeric_limits<std::int32_t>::max())
        return ReadLineCStr(text);
    text = nullptr;
    // Taken before the read, because the way back after a cut is counted from here.
    const std::int32_t start = Position();
    // A negative max counts as 0. For max 10 the limit is 44 bytes; above 536870910 the product
    // would overflow 32 bits, so max itself becomes the byte limit.
    if (max < 0)
        max = 0;
    // No more bytes than max characters can take are read (four each).
    const std::int32_t bytes = max > (std::numeric_limits<std::int32_t>::max() - 4) / 4 ? max : 4 * max + 4;
    std::string line, lineEnd;
    if (!ReadRawLine(line, lineEnd, bytes))
        return false;
    if (withLineEnds)
        line += lineEnd;
    // Drops one byte at a time and measures again in UTF-16 units. With max 3 the line "abcde"
    // shrinks from 5 bytes to 3, and the next read begins at "d".
    if (static_cast<std::int32_t>(Widen(line, CP_UTF8).size()) > max) {
        while (!line.empty() && static_cast<std::int32_t>(Widen(line, CP_UTF8).size()) > max)
            line.pop_back();
        // line holds the file's own bytes, with the line end if it was asked for, so its size is
        // the distance from start.
        Seek(start + static_cast<std::int32_t>(line.size()));
    }
    // Status is tested as well, because the Seek above may have failed after a good read.
    return TakeCStrOf(Utf8ToAnsi(line), text) && Status == StreamOk;
}

bool TUtf8TextStream::WriteAnsiAsUtf8(const char *text, std::size_t length, bool withLineEnd)
{
    // Length 0 also covers the null pointer that WriteText passes on; then at most a line end is
    // written.
    if (length > 0) {
        std::string utf8 = AnsiToUtf8(std::string_view(text, length));
        WriteBytes(utf8.data(), utf8.size());
    }
    if (withLineEnd)
        WriteLineEnd();
    return Status == StreamOk;
}

bool TUtf8TextStream::WriteLine(const ShortStr &text, bool withLineEnd)
{
    return WriteAnsiAsUtf8(text.Text(), static_cast<std::size_t>(text.Length()), withLineEnd);
}

bool TUtf8TextStream::WriteLineCr(const ShortStr &text) { return WriteLine(text, true); }

bool TUtf8TextStream::WriteText(char *text, bool withLineEnd)
{
    return WriteAnsiAsUtf8(text, text ? CStrLength(text) : 0, withLineEnd);
}

bool TUtf8TextStream::WriteTextCr(char *text) { return WriteText(text, true); }
