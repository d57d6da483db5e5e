// TTextFileStream: text files line by line over the buffered file stream,
// in code page 1251 or, with the 866 flag, converted to code page 866 on
// disk. Reading accepts LF, CR, CR LF, CR + code 26 and code 26 alone (the
// DOS end-of-file mark, consumed without ending the reading); writing ends
// lines with CR LF.
#pragma once

#include <cstdint>
#include <limits>

#include "core/buf_file_stream.h"

constexpr char kDosEndOfFile = 26;
// Texts are written in chunks of at most this many bytes (the count of a
// stream write is 16-bit).
constexpr std::size_t kTextWriteChunk = 32767;

class TTextFileStream : public TBufFileStream {
public:
    char LineEnd[2] = {'\r', '\n'};
    bool Cp866 = false;
    bool FlushAfterLine = false;

    static TTextFileStream *Init(const ShortStr &name, std::uint16_t mode, bool cp866);
    // Flush-after-line is on when the attributes ask for write-through.
    static TTextFileStream *InitEx(const ShortStr &name, DWORD access, DWORD sharing, DWORD creation, DWORD attributes,
                                   bool append, DWORD &errorCode, bool cp866);

    // Virtual operations added by the text streams, in order.
    // One line, characters beyond max dropped (the whole line consumed). At
    // the end of the data an empty line and true; false only when reading
    // fails.
    virtual bool ReadLine(ShortStr &out, int max = ShortStr::MaxLength);
    // From here to the end or to the first code 26 (consumed); a new heap
    // CStr, nullptr when there is nothing.
    virtual bool ReadRest(char *&text);
    virtual bool WriteLineCr(const ShortStr &text);
    virtual bool WriteLine(const ShortStr &text, bool withLineEnd);
    // One line of any length as a new heap CStr; nullptr for an empty line.
    virtual bool ReadLineCStr(char *&text);
    // With line ends the CR and LF characters stay in the text; a line longer
    // than max gives its first max characters and the next call goes on with
    // the rest.
    virtual bool ReadLineCStrOpt(char *&text, bool withLineEnds, std::int32_t max);
    virtual bool WriteTextCr(char *text);
    // With the 866 flag the caller's text is converted in place.
    virtual bool WriteText(char *text, bool withLineEnd);

    bool WriteLineEnd();

protected:
    TTextFileStream() = default;
    // Raw bytes of one line (no conversion); lineEnd receives the line-end
    // characters that were consumed (code 26 never). At most max content
    // bytes are taken; a longer line leaves the position after them. Of the
    // bytes taken only the first keep are stored. The line is measured
    // first and stored in one piece; false also when memory is short.
    bool ReadRawLine(std::string &line, std::string &lineEnd, std::int32_t max,
                     std::int32_t keep = std::numeric_limits<std::int32_t>::max());
    // The content bytes of the line from the current position: up to its
    // line end, code 26 or max; the position is left where it was.
    std::int32_t ScanLine(std::int32_t max);
    bool ReadRawRest(std::string &text);
    bool WriteBytes(const char *text, std::size_t length);
};

// A heap CStr (CStrFree) holding the bytes; nullptr for none or when memory
// is short.
char *NewCStrOf(const std::string &bytes);
// The same as a read's answer: false (text nil) when memory was short.
bool TakeCStrOf(const std::string &bytes, char *&text);
