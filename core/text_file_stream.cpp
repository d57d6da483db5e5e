// TTextFileStream. Lines are read byte by byte from the stream's buffer.
#include "core/text_file_stream.h"

#include <algorithm>
#include <new>
#include <string>

#include "core/code_page.h"

char *NewCStrOf(const std::string &bytes)
{
    if (bytes.empty())
        return nullptr;
    char *text = CStrAlloc(bytes.size() + 1);
    if (text)
        std::memcpy(text, bytes.data(), bytes.size());
    return text;
}

bool TakeCStrOf(const std::string &bytes, char *&text)
{
    text = NewCStrOf(bytes);
    // NewCStrOf gives nullptr both for empty bytes and for lack of memory. This separates them:
    // the first is a success, the second is not.
    return bytes.empty() || text != nullptr;
}

TTextFileStream *TTextFileStream::Init(const ShortStr &name, std::uint16_t mode, bool cp866)
{
    TTextFileStream *stream = new (std::nothrow) TTextFileStream;
    if (!stream)
        return nullptr;
    stream->Cp866 = cp866;
    // DisposeObject clears the pointer, so a file that does not open makes the result nullptr.
    if (!stream->Open(name, mode, kDefaultFileBuffer))
        DisposeObject(stream);
    return stream;
}

TTextFileStream *TTextFileStream::InitEx(const ShortStr &name, DWORD access, DWORD sharing, DWORD creation,
                                         DWORD attributes, bool append, DWORD &errorCode, bool cp866)
{
    TTextFileStream *stream = new (std::nothrow) TTextFileStream;
    if (!stream)
        return nullptr;
    stream->Cp866 = cp866;
    // Write-through alone would not cover bytes still waiting in the stream's own buffer, so such
    // a file is also flushed after each line end.
    stream->FlushAfterLine = (attributes & FILE_FLAG_WRITE_THROUGH) != 0;
    if (!stream->OpenEx(name, access, sharing, creation, attributes, append, errorCode, kDefaultFileBuffer))
        DisposeObject(stream);
    return stream;
}

// Looks ahead to count the characters before the next line end or end mark, at most max, then goes
// back to the start. ReadRawLine uses the count to reserve its memory in one step. After an error
// the position is not restored.
std::int32_t TTextFileStream::ScanLine(std::int32_t max)
{
    const std::int32_t start = Position();
    std::int32_t count = 0;
    while (Status == StreamOk && !AtEnd() && count < max) {
        const char c = static_cast<char>(ReadByte());
        if (Status != StreamOk || c == '\n' || c == '\r' || c == kDosEndOfFile)
            break;
        ++count;
    }
    if (Status == StreamOk)
        Seek(start);
    return count;
}

// max ends the line, while keep only limits what is stored. For a line of 200 characters, max 80
// returns 80 and leaves the rest for the next read; keep 80 with a huge max returns the same 80
// but passes over the whole line with its end.
bool TTextFileStream::ReadRawLine(std::string &line, std::string &lineEnd, std::int32_t max, std::int32_t keep)
{
    line.clear();
    lineEnd.clear();
    const std::int32_t length = ScanLine(max);
    if (Status != StreamOk)
        return false;
    try {
        line.reserve(static_cast<std::size_t>(std::min(length, keep)));
    } catch (const std::bad_alloc &) {
        // ScanLine has gone back to the start of the line, so nothing is consumed when memory is
        // short. Status stays StreamOk here, and only the result shows the failure.
        return false;
    }
    std::int32_t taken = 0;
    while (Status == StreamOk && !AtEnd()) {
        char c = static_cast<char>(ReadByte());
        if (Status != StreamOk)
            break;
        if (c == '\n') {
            lineEnd = "\n";
            break;
        }
        // The end mark is consumed and closes the line, but lineEnd stays empty.
        if (c == kDosEndOfFile)
            break;
        if (c == '\r') {
            lineEnd = "\r";
            // CR LF counts as one line end and a lone CR as another. In "ab\rcd" the c is read to
            // find this out and then put back, so the next line begins with it.
            if (!AtEnd()) {
                char next = static_cast<char>(ReadByte());
                if (next == '\n')
                    lineEnd += '\n';
                else if (next != kDosEndOfFile)
                    Seek(Position() - 1);
            }
            break;
        }
        // This test stands after those for line ends, so a line of exactly max characters still
        // has its end consumed. With max 3, "abc" and its CR LF are taken together, while "abcd"
        // stops before the d.
        if (taken >= max) {
            // A longer line goes on at this character with the next read.
            Seek(Position() - 1);
            break;
        }
        if (taken < keep)
            line += c;
        ++taken;
    }
    // At the end of the data the result is true with an empty line, so a reading loop must test
    // AtEnd.
    return Status == StreamOk;
}

bool TTextFileStream::ReadRawRest(std::string &text)
{
    text.clear();
    try {
        // The reserve covers all remaining bytes, although an end mark may stop the text earlier;
        // a position beyond the size counts as nothing left.
        text.reserve(static_cast<std::size_t>(std::max<std::int32_t>(0, Size() - Position())));
        while (Status == StreamOk && !AtEnd()) {
            char c = static_cast<char>(ReadByte());
            if (Status != StreamOk || c == kDosEndOfFile)
                break;
            text += c;
        }
    } catch (const std::bad_alloc &) {
        text.clear();
        return false;
    }
    return Status == StreamOk;
}

// A negative max acts as 0: the text is empty, yet the stream still moves to the next line.
bool TTextFileStream::ReadLine(ShortStr &out, int max)
{
    out.Assign("");
    std::string line, lineEnd;
    // The rest of a long line is passed over, not kept.
    if (!ReadRawLine(line, lineEnd, std::numeric_limits<std::int32_t>::max(), max < 0 ? 0 : max))
        return false;
    out.Assign(line, max < 0 ? 0 : max);
    if (Cp866)
        OemToAnsiShort(out);
    return true;
}

bool TTextFileStream::ReadRest(char *&text)
{
    text = nullptr;
    std::string rest;
    if (!ReadRawRest(rest))
        return false;
    // The conversion works in place on the bytes and must come before the copy to the heap, which
    // is what the caller receives.
    if (Cp866)
        OemToAnsiBytes(rest.data(), rest.size());
    return TakeCStrOf(rest, text);
}

bool TTextFileStream::ReadLineCStr(char *&text)
{
    text = nullptr;
    std::string line, lineEnd;
    if (!ReadRawLine(line, lineEnd, std::numeric_limits<std::int32_t>::max()))
        return false;
    if (Cp866)
        OemToAnsiBytes(line.data(), line.size());
    return TakeCStrOf(line, text);
}

bool TTextFileStream::ReadLineCStrOpt(char *&text, bool withLineEnds, std::int32_t max)
{
    if (!withLineEnds && max == std::numeric_limits<std::int32_t>::max())
        return ReadLineCStr(text);
    text = nullptr;
    std::string line, lineEnd;
    if (!ReadRawLine(line, lineEnd, max < 0 ? 0 : max))
        return false;
    // With line ends kept, a text without one was cut at max or stopped at the end of the data or
    // at an end mark. An empty line then gives its CR LF, where otherwise it gives nullptr and
    // true.
    if (withLineEnds)
        line += lineEnd;
    if (Cp866)
        OemToAnsiBytes(line.data(), line.size());
    return TakeCStrOf(line, text);
}

bool TTextFileStream::WriteBytes(const char *text, std::size_t length)
{
    while (length > 0 && Status == StreamOk) {
        // Write takes a 16-bit count, so a longer text goes out in pieces. kTextWriteChunk must
        // not exceed 65535, or the cast below would shorten the count.
        std::size_t chunk = length < kTextWriteChunk ? length : kTextWriteChunk;
        Write(text, static_cast<std::uint16_t>(chunk));
        text += chunk;
        length -= chunk;
    }
    return Status == StreamOk;
}

bool TTextFileStream::WriteLineEnd()
{
    Write(LineEnd, 2);
    // Only a line end triggers the flush; text written without one waits for the next line end.
    if (FlushAfterLine && Status == StreamOk)
        Flush();
    return Status == StreamOk;
}

bool TTextFileStream::WriteLine(const ShortStr &text, bool withLineEnd)
{
    ShortStr copy = text;
    if (Cp866)
        AnsiToOemShort(copy);
    // The result need not be tested here, since writes do nothing after the first error and Status
    // is returned at the end.
    WriteBytes(copy.Text(), static_cast<std::size_t>(copy.Length()));
    if (withLineEnd)
        WriteLineEnd();
    return Status == StreamOk;
}

bool TTextFileStream::WriteLineCr(const ShortStr &text) { return WriteLine(text, true); }

bool TTextFileStream::WriteText(char *text, bool withLineEnd)
{
    if (text) {
        // This converts the caller's own buffer, which must be writable and holds 866 text
        // afterwards. Writing the same buffer a second time would convert it twice.
        if (Cp866)
            AnsiToOemCStr(text);
        WriteBytes(text, CStrLength(text));
    }
    // A null text is allowed and writes just the line end.
    if (withLineEnd)
        WriteLineEnd();
    return Status == StreamOk;
}

bool TTextFileStream::WriteTextCr(char *text) { return WriteText(text, true); }
