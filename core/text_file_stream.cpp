// TTextFileStream. Lines are read byte by byte from the stream's buffer.
#include "core/text_file_stream.h"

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

TTextFileStream *TTextFileStream::Init(const ShortStr &name, std::uint16_t mode, bool cp866)
{
    TTextFileStream *stream = new (std::nothrow) TTextFileStream;
    if (!stream)
        return nullptr;
    stream->Cp866 = cp866;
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
    stream->FlushAfterLine = (attributes & FILE_FLAG_WRITE_THROUGH) != 0;
    if (!stream->OpenEx(name, access, sharing, creation, attributes, append, errorCode, kDefaultFileBuffer))
        DisposeObject(stream);
    return stream;
}

bool TTextFileStream::ReadRawLine(std::string &line, std::string &lineEnd, std::int32_t max)
{
    line.clear();
    lineEnd.clear();
    while (Status == StreamOk && !AtEnd()) {
        char c = static_cast<char>(ReadByte());
        if (Status != StreamOk)
            break;
        if (c == '\n') {
            lineEnd = "\n";
            break;
        }
        if (c == kDosEndOfFile)
            break;
        if (c == '\r') {
            lineEnd = "\r";
            if (!AtEnd()) {
                char next = static_cast<char>(ReadByte());
                if (next == '\n')
                    lineEnd += '\n';
                else if (next != kDosEndOfFile)
                    Seek(Position() - 1);
            }
            break;
        }
        if (static_cast<std::int32_t>(line.size()) >= max) {
            // A longer line goes on at this character with the next read.
            Seek(Position() - 1);
            break;
        }
        line += c;
    }
    return Status == StreamOk;
}

bool TTextFileStream::ReadRawRest(std::string &text)
{
    text.clear();
    while (Status == StreamOk && !AtEnd()) {
        char c = static_cast<char>(ReadByte());
        if (Status != StreamOk || c == kDosEndOfFile)
            break;
        text += c;
    }
    return Status == StreamOk;
}

bool TTextFileStream::ReadLine(ShortStr &out, int max)
{
    out.Assign("");
    std::string line, lineEnd;
    if (!ReadRawLine(line, lineEnd, std::numeric_limits<std::int32_t>::max()))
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
    if (Cp866)
        OemToAnsiBytes(rest.data(), rest.size());
    text = NewCStrOf(rest);
    return true;
}

bool TTextFileStream::ReadLineCStr(char *&text)
{
    text = nullptr;
    std::string line, lineEnd;
    if (!ReadRawLine(line, lineEnd, std::numeric_limits<std::int32_t>::max()))
        return false;
    if (Cp866)
        OemToAnsiBytes(line.data(), line.size());
    text = NewCStrOf(line);
    return true;
}

bool TTextFileStream::ReadLineCStrOpt(char *&text, bool withLineEnds, std::int32_t max)
{
    if (!withLineEnds && max == std::numeric_limits<std::int32_t>::max())
        return ReadLineCStr(text);
    text = nullptr;
    std::string line, lineEnd;
    if (!ReadRawLine(line, lineEnd, max < 0 ? 0 : max))
        return false;
    if (withLineEnds)
        line += lineEnd;
    if (Cp866)
        OemToAnsiBytes(line.data(), line.size());
    text = NewCStrOf(line);
    return true;
}

bool TTextFileStream::WriteBytes(const char *text, std::size_t length)
{
    while (length > 0 && Status == StreamOk) {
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
    if (FlushAfterLine && Status == StreamOk)
        Flush();
    return Status == StreamOk;
}

bool TTextFileStream::WriteLine(const ShortStr &text, bool withLineEnd)
{
    ShortStr copy = text;
    if (Cp866)
        AnsiToOemShort(copy);
    WriteBytes(copy.Text(), static_cast<std::size_t>(copy.Length()));
    if (withLineEnd)
        WriteLineEnd();
    return Status == StreamOk;
}

bool TTextFileStream::WriteLineCr(const ShortStr &text) { return WriteLine(text, true); }

bool TTextFileStream::WriteText(char *text, bool withLineEnd)
{
    if (text) {
        if (Cp866)
            AnsiToOemCStr(text);
        WriteBytes(text, CStrLength(text));
    }
    if (withLineEnd)
        WriteLineEnd();
    return Status == StreamOk;
}

bool TTextFileStream::WriteTextCr(char *text) { return WriteText(text, true); }
