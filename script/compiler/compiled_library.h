// Compiled library files (".LVC"): a script library handed out without its
// readable source. The file holds the library's lines with comments removed,
// each line scrambled, behind an 18-byte header with a checksum of the body:
//
//   0  "LVC"   3  u32 magic   7  u8 version (written 2, read 0..2)
//   8  u32 body size   12 u32 checksum (byte sum of the body)   16 u16 lines
//   body: per line the complemented length byte, then the scrambled bytes.
//
// Also the source readers through which the compiler reads a library or a
// program: compiled libraries through their reader, other files as text.
#pragma once

#include <cstdint>
#include <memory>

#include "core/short_str.h"

class TBaseStream;
class TNameList;
class TTextFileStream;

constexpr std::uint32_t CompiledLibraryMagic = 0xA5179ED1;
constexpr std::uint8_t CompiledLibraryVersion = 2;
constexpr int CompiledLibraryHeaderSize = 18;

// Removes "//" and "/* */" comments from one line in place; inComment
// carries an open "/*" from line to line. Comment characters become blanks,
// a "//" cuts the line.
void StripComments(ShortStr& line, bool& inComment);

// ".LVC" is added when the path has no extension. True when header and body
// were written; a file that cannot be created or lines that do not fit the
// format (over 65535 of them) give false.
bool WriteCompiledLibrary(const ShortStr& path, TNameList* lines);
bool WriteCompiledLibraryStream(TBaseStream& stream, TNameList* lines);
// Appends the file's lines to lines; true only for a sound header, a body
// that holds exactly the line records and a matching checksum.
bool ReadCompiledLibrary(TBaseStream& stream, TNameList* lines);

// One line of a library or program source, in order.
class TSourceReader {
public:
    virtual ~TSourceReader() = default;
    virtual bool AtEnd() = 0;
    // The next line; false at the end or when reading fails.
    virtual bool ReadLine(ShortStr& line) = 0;
};

class TTextSourceReader : public TSourceReader {
public:
    explicit TTextSourceReader(TTextFileStream* stream) : stream_(stream) {}
    ~TTextSourceReader() override;
    bool AtEnd() override;
    bool ReadLine(ShortStr& line) override;

private:
    TTextFileStream* stream_;  // owned
};

class TCompiledLibraryReader : public TSourceReader {
public:
    // nullptr when the file cannot be opened or is not a sound compiled
    // library.
    static std::unique_ptr<TCompiledLibraryReader> Open(const ShortStr& path, std::uint16_t mode);
    ~TCompiledLibraryReader() override;
    bool AtEnd() override;
    bool ReadLine(ShortStr& line) override;

private:
    TCompiledLibraryReader() = default;
    TNameList* lines_ = nullptr;  // owned
    std::int32_t next_ = 0;
};

// A compiled library (extension "LVC") through its reader, any other file
// as text, read as code page 866 when cp866 is set. nullptr when the file
// cannot be opened or read.
std::unique_ptr<TSourceReader> OpenSourceReader(const ShortStr& path, std::uint16_t mode, bool cp866);
