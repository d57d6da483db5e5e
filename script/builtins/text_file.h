// The stream side of the script's text file object (value type 13): line
// reading and writing of text files in code page 866, 1251 or UTF-8 with or
// without its mark, the encoding names and the options of the read and
// write methods. The object variable around it joins with the run time's
// object classes and calls these operations.
#pragma once

#include <cstdint>

#include "core/short_str.h"
#include "core/text_file_stream.h"
#include "script/runtime/value_types.h"

class TScriptContext;
class TTypedValue;

enum : std::uint8_t {
    EncodingUnknown = 0,
    EncodingDos = 1,
    EncodingWindows = 2,
    EncodingUtf8 = 3,
    EncodingUtf8NoMark = 4,
};

// The open modes of Open.
enum : int {
    TextFileRead = 0,
    TextFileCreate = 1,
    TextFileAppend = 2,
};

constexpr std::uint16_t TextFileCannotCopy = 14809;
constexpr std::uint16_t TextUnknownEncoding = 15314;
constexpr std::uint16_t TextFileOpenFailed = 22159;
constexpr std::uint16_t TextFileReadFailed = 22160;
constexpr std::uint16_t TextFileNotOpen = 22224;
constexpr std::uint16_t TextFileWriteFailed = 22225;

// The name upper-cased and compared with the known names; 0 when unknown.
std::uint8_t EncodingCodeFromName(const ShortStr& name);
// A string by its name, a logical 1 (true) or 2 (false); other types are the
// type-mismatch error for {string, logical} and false.
bool EncodingFromArgument(TScriptContext* run, const ValueBuffer& value, ValueType type, std::uint8_t& code);

// Items separated by ";": EOL, PART, ALL, WRAP, NOEOL and DELIM:separator.
struct TTextFileOptions {
    bool Eol = false;
    bool Part = false;
    bool All = false;
    bool Wrap = false;
    bool NoEol = false;
    ShortStr Delimiter;
};
TTextFileOptions ParseTextFileOptions(const ShortStr& options);

class TTextFile {
public:
    TTextFile() = default;
    ~TTextFile() { Close(); }
    TTextFile(const TTextFile&) = delete;
    TTextFile& operator=(const TTextFile&) = delete;

    bool IsOpen() const { return stream_ != nullptr; }
    // Closes any open file first; false after the run-time error.
    bool Open(TScriptContext* run, const ShortStr& name, std::uint8_t encoding, int mode);
    // Letters of access, share, creation and attributes; true when the file
    // was opened (a Windows error code becomes the run's last error text).
    bool OpenEx(TScriptContext* run, const ShortStr& name, const ShortStr& access, const ShortStr& share,
                const ShortStr& creation, const ShortStr& attributes, std::uint8_t encoding);
    void Close();
    // The full path of the open file; empty when closed.
    void FileName(ShortStr& out);
    bool AtEnd(TScriptContext* run, bool& atEnd);
    bool ReadLine(TScriptContext* run, ShortStr& line);
    bool WriteLine(TScriptContext* run, const ShortStr& text);
    // Into a string or text-lines variable by the options.
    bool Read(TScriptContext* run, const ShortStr& options, TTypedValue* variable);
    // Writes and frees the text.
    bool Write(TScriptContext* run, const ShortStr& options, char* text);
    // The other's stream becomes this one's.
    void TakeOver(TTextFile& other);
    // Both open on the same full path (upper-cased).
    bool SameFile(TTextFile& other);
    // The open stream (nullptr when closed), for whole-content reads of the
    // text-lines object.
    TTextFileStream* Stream() const { return stream_; }

private:
    bool RequireOpen(TScriptContext* run);
    TTextFileStream* stream_ = nullptr;
};
