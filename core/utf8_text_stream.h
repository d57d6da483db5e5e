// TUtf8TextStream: text files stored as UTF-8 (with the byte-order mark EF BB
// BF unless asked not to) while the program works in code page 1251.
// Characters without a 1251 counterpart read as the system's default
// character.
#pragma once

#include "core/text_file_stream.h"

class TUtf8TextStream : public TTextFileStream {
public:
    // The mark by the open mode: written on create, skipped on read, written
    // on an empty file opened read-write for appending.
    static TUtf8TextStream *Init(const ShortStr &name, std::uint16_t mode, bool noMark);
    static TUtf8TextStream *InitEx(const ShortStr &name, DWORD access, DWORD sharing, DWORD creation, DWORD attributes,
                                   bool append, DWORD &errorCode, bool noMark);

    bool ReadLine(ShortStr &out, int max = ShortStr::MaxLength) override;
    bool ReadRest(char *&text) override;
    bool WriteLineCr(const ShortStr &text) override;
    bool WriteLine(const ShortStr &text, bool withLineEnd) override;
    bool ReadLineCStr(char *&text) override;
    // max counts UTF-16 characters here.
    bool ReadLineCStrOpt(char *&text, bool withLineEnds, std::int32_t max) override;
    bool WriteTextCr(char *text) override;
    bool WriteText(char *text, bool withLineEnd) override;

    // A file shorter than the mark stays at 0; else the position is after a
    // mark, or back at 0 when there is none.
    bool SkipBom();
    bool WriteBom();

private:
    TUtf8TextStream() = default;
    bool WriteAnsiAsUtf8(const char *text, std::size_t length, bool withLineEnd);
};

// A UTF-8 CStr as a new code-page-1251 heap CStr; nullptr gives nullptr.
// False when memory is short.
bool Utf8ToAnsiCStr(const char *text, char *&out);
// Code page 1251 bytes as UTF-8 (through UTF-16), and back.
std::string AnsiToUtf8(std::string_view text);
std::string Utf8ToAnsi(std::string_view text);
