// Text files of the script's text file object.
#include "script/builtins/text_file.h"

#include <cstring>
#include <limits>
#include <string>

#include "core/path_names.h"
#include "core/res_text.h"
#include "core/text_ops.h"
#include "core/utf8_text_stream.h"
#include "script/builtins/builtin_errors.h"
#include "script/builtins/text_lines_access.h"
#include "script/runtime/run_context.h"
#include "script/runtime/script_messages.h"
#include "accounting/typed_value.h"

namespace {

// Wraps one text stream for the script's text file object: opening picks a stream class by
// encoding, and the reading and writing methods then work on that stream without knowing which it
// is. Without an open stream they report an error and return false. Opening closes the previous
// file first, so a failed opening leaves no earlier file in use. Reads and writes with options
// pass the option text through one parser, and a read is also shaped by the type its variable
// holds at that moment.
constexpr std::uint16_t ModeRead = 0x3D00;
constexpr std::uint16_t ModeCreate = 0x3C00;
constexpr std::uint16_t ModeAppend = 0x3D92;

bool HasLetter(const ShortStr& letters, char letter)
{
    return CountChar(UpperShort(letters), letter) > 0;
}

void ReportOpenFailed(TScriptContext* run, const ShortStr& name)
{
    ShortStr more("\"");
    more += name.View();
    more += "\"";
    ReportBuiltinError(run, TextFileOpenFailed, more);
}

}  // namespace

// The whole name must match, in any case: "cp1251" is Windows, but a name with a blank around it
// is unknown.
std::uint8_t EncodingCodeFromName(const ShortStr& name)
{
    const std::string upper = UpperShort(name).Str();
    for (const char* n : {"UTF-8", "UTF8", "CP65001", "65001"})
        if (upper == n)
            return EncodingUtf8;
    for (const char* n : {"UTF-8.NOBOM", "UTF8.NOBOM", "CP65001.NOBOM", "65001.NOBOM"})
        if (upper == n)
            return EncodingUtf8NoMark;
    for (const char* n : {"WIN", "ANSI", "CP1251", "1251"})
        if (upper == n)
            return EncodingWindows;
    for (const char* n : {"DOS", "OEM", "CP866", "866"})
        if (upper == n)
            return EncodingDos;
    return EncodingUnknown;
}

// An unknown encoding name is not refused here: the result is true with EncodingUnknown, and the
// opening methods report it. A logical value selects DOS for true and Windows for false.
bool EncodingFromArgument(TScriptContext* run, const ValueBuffer& value, ValueType type, std::uint8_t& code)
{
    if (IsStringKind(type)) {
        code = EncodingCodeFromName(value.Text);
        return true;
    }
    if (type == TypeLogical) {
        code = value.Logical() ? EncodingDos : EncodingWindows;
        return true;
    }
    ReportTypeSetMismatch(run, TypeBit(TypeString) | TypeBit(TypeLogical));
    return false;
}

// Items are separated by semicolons: "delim:,;eol" sets the delimiter to a comma and turns Eol on.
// Unknown items are ignored.
TTextFileOptions ParseTextFileOptions(const ShortStr& options)
{
    TTextFileOptions result;
    std::string_view rest = options.View();
    while (true) {
        const std::size_t end = rest.find(';');
        const ShortStr item(rest.substr(0, end));
        const std::size_t colon = item.View().find(':');
        if (colon != std::string_view::npos &&
            UpperShort(ShortStr(item.View().substr(0, colon))) == std::string_view("DELIM"))
            result.Delimiter = ShortStr(item.View().substr(colon + 1));
        const ShortStr word = UpperShort(TrimShort(item));
        // Each flag is combined with its earlier value, so a later item cannot switch it off
        // again.
        result.Eol = result.Eol || word == "EOL";
        result.Part = result.Part || word == "PART";
        result.All = result.All || word == "ALL";
        result.Wrap = result.Wrap || word == "WRAP";
        result.NoEol = result.NoEol || word == "NOEOL";
        // Must come before the step below: npos + 1 wraps to 0, which would remove nothing and
        // repeat the last item forever.
        if (end == std::string_view::npos)
            break;
        rest.remove_prefix(end + 1);
    }
    return result;
}

bool TTextFile::Open(TScriptContext* run, const ShortStr& name, std::uint8_t encoding, int mode)
{
    Close();
    // Encodings outside the known range stop here, with two reports: the reason and then the
    // file's name.
    if (encoding == EncodingUnknown || encoding > EncodingUtf8NoMark) {
        ReportBuiltinError(run, TextUnknownEncoding);
        ReportOpenFailed(run, name);
        return false;
    }
    // Any mode other than create or append opens for reading.
    const std::uint16_t word = mode == TextFileCreate ? ModeCreate : mode == TextFileAppend ? ModeAppend : ModeRead;
    if (encoding == EncodingUtf8 || encoding == EncodingUtf8NoMark)
        stream_ = TUtf8TextStream::Init(name, word, encoding == EncodingUtf8NoMark);
    else
        stream_ = TTextFileStream::Init(name, word, encoding == EncodingDos);
    if (stream_ == nullptr) {
        ReportOpenFailed(run, name);
        return false;
    }
    return true;
}

// Unlike Open, a file that cannot be opened is not reported: the caller gets false, and a system
// error number, if there is one, is kept as the last error. Only an unknown encoding is reported.
bool TTextFile::OpenEx(TScriptContext* run, const ShortStr& name, const ShortStr& access, const ShortStr& share,
                       const ShortStr& creation, const ShortStr& attributes, std::uint8_t encoding)
{
    Close();
    ShortStr full;
    ExpandPath(name, full);
    DWORD accessBits = 0, shareBits = 0, creationValue = 0, attributeBits = FILE_ATTRIBUTE_ARCHIVE;
    if (HasLetter(access, 'R'))
        accessBits |= GENERIC_READ;
    if (HasLetter(access, 'W'))
        accessBits |= GENERIC_WRITE;
    const bool append = HasLetter(access, 'A');
    // The upper-cased copies are kept in locals: a view of a temporary in a
    // range-for would outlive the copy.
    const ShortStr shareUpper = UpperShort(share);
    const ShortStr creationUpper = UpperShort(creation);
    // Letters work from left to right and add up, except that "E" clears what came before it:
    // "RWE" shares nothing, "ER" shares reading.
    for (char c : shareUpper.View()) {
        if (c == 'D')
            shareBits |= FILE_SHARE_DELETE;
        else if (c == 'R')
            shareBits |= FILE_SHARE_READ;
        else if (c == 'W')
            shareBits |= FILE_SHARE_WRITE;
        else if (c == 'E')
            shareBits = 0;
    }
    // Here the letters replace one another, so the last known one wins: "NC" means CREATE_ALWAYS.
    for (char c : creationUpper.View()) {
        if (c == 'N')
            creationValue = CREATE_NEW;
        else if (c == 'C')
            creationValue = CREATE_ALWAYS;
        else if (c == 'E')
            creationValue = OPEN_EXISTING;
        else if (c == 'A')
            creationValue = OPEN_ALWAYS;
        else if (c == 'T')
            creationValue = TRUNCATE_EXISTING;
    }
    // These letters add to the archive attribute, which is set from the start, and their order
    // does not matter.
    if (HasLetter(attributes, 'D'))
        attributeBits |= FILE_FLAG_DELETE_ON_CLOSE;
    if (HasLetter(attributes, 'H'))
        attributeBits |= FILE_ATTRIBUTE_HIDDEN;
    if (HasLetter(attributes, 'R'))
        attributeBits |= FILE_ATTRIBUTE_READONLY;
    if (HasLetter(attributes, 'W'))
        attributeBits |= FILE_FLAG_WRITE_THROUGH | FILE_FLAG_NO_BUFFERING;
    if (encoding == EncodingUnknown || encoding > EncodingUtf8NoMark) {
        ReportBuiltinError(run, TextUnknownEncoding);
        return false;
    }
    DWORD error = 0;
    if (encoding == EncodingUtf8 || encoding == EncodingUtf8NoMark)
        stream_ = TUtf8TextStream::InitEx(full, accessBits, shareBits, creationValue, attributeBits, append, error,
                                          encoding == EncodingUtf8NoMark);
    else
        stream_ = TTextFileStream::InitEx(full, accessBits, shareBits, creationValue, attributeBits, append, error,
                                          encoding == EncodingDos);
    // The number is stored as decimal text, and a failure without a number leaves the last error
    // alone.
    if (stream_ == nullptr && error != 0)
        SetLastError(run, std::to_string(error));
    return stream_ != nullptr;
}

void TTextFile::Close() { CloseStream(stream_); }

// Gives the expanded full name, or an empty text when no file is open.
void TTextFile::FileName(ShortStr& out)
{
    out = ShortStr();
    if (stream_ == nullptr)
        return;
    ShortStr name;
    stream_->FullName(name);
    ExpandPath(name, out);
}

bool TTextFile::RequireOpen(TScriptContext* run)
{
    if (stream_ != nullptr)
        return true;
    ReportBuiltinError(run, TextFileNotOpen);
    return false;
}

bool TTextFile::AtEnd(TScriptContext* run, bool& atEnd)
{
    if (!RequireOpen(run))
        return false;
    // The answer is set only when a file is open; otherwise the caller's variable stays as it was.
    atEnd = stream_->Position() >= stream_->Size();
    return true;
}

bool TTextFile::ReadLine(TScriptContext* run, ShortStr& line)
{
    if (!RequireOpen(run))
        return false;
    // Reading at the end of the file is an error and not an empty line, so a reading loop has to
    // ask AtEnd first.
    if (stream_->Position() >= stream_->Size() || !stream_->ReadLine(line)) {
        ReportBuiltinError(run, TextFileReadFailed);
        return false;
    }
    return true;
}

bool TTextFile::WriteLine(TScriptContext* run, const ShortStr& text)
{
    if (!RequireOpen(run))
        return false;
    if (!stream_->WriteLine(text, true)) {
        ReportBuiltinError(run, TextFileWriteFailed);
        return false;
    }
    return true;
}

bool TTextFile::Read(TScriptContext* run, const ShortStr& options, TTypedValue* variable)
{
    if (!RequireOpen(run))
        return false;
    ValueBuffer current;
    ValueType type = TypeNone;
    // The current value is fetched for its type, which decides how to read, and for the text lines
    // object it may hold.
    if (variable != nullptr)
        variable->GetValue(current, type);
    // The null test comes first and also covers the case in which no type was fetched.
    if (variable == nullptr || (!IsStringKind(type) && type != TypeTextLines)) {
        ReportTypeSetMismatch(run, TypeBit(TypeString) | TypeBit(TypeTextLines));
        return false;
    }
    const TTextFileOptions o = ParseTextFileOptions(options);
    auto fail = [&] {
        ReportBuiltinError(run, TextFileReadFailed);
        return false;
    };
    if (stream_->Position() >= stream_->Size())
        return fail();
    char* text = nullptr;
    bool ok = false;
    if (IsStringKind(type)) {
        ValueBuffer value;
        if (o.Part || o.Eol) {
            // With Part the read is limited to what a short string can hold; with Eol alone no
            // practical limit is given.
            ok = stream_->ReadLineCStrOpt(text, o.Eol, o.Part ? ShortStr::MaxLength
                                                                : std::numeric_limits<std::int32_t>::max());
            value.Text = ShortStr(text ? std::string_view(text) : std::string_view());
        } else
            ok = stream_->ReadLine(value.Text);
        CStrFree(text);
        // The buffer is already freed, which is fine because value.Text holds its own characters.
        // A variable that refuses the value counts as a failed read.
        return ok && variable->SetValue(value, type) ? true : fail();
    }
    // The lines object in the variable is filled in place, so the variable itself is not assigned.
    void* lines = current.Object();
    if (o.All)
        ok = stream_->ReadRest(text);
    else
        ok = stream_->ReadLineCStrOpt(text, o.Eol, std::numeric_limits<std::int32_t>::max());
    if (ok) {
        const std::string_view all(text ? text : "");
        // With All the rest of the file is split into lines as Eol and Wrap ask; otherwise the
        // single piece read is handed over.
        ok = o.All ? TextLinesFromSplit(lines, all, o.Eol, o.Wrap) : TextLinesFromCStr(lines, all);
    }
    CStrFree(text);
    return ok ? true : fail();
}

bool TTextFile::Write(TScriptContext* run, const ShortStr& options, char* text)
{
    // The method owns the text it is given, and this guard frees it on each way out, including
    // when no file is open.
    struct TFree {
        char* Text;
        ~TFree() { CStrFree(Text); }
    } owner{text};
    if (!RequireOpen(run))
        return false;
    const TTextFileOptions o = ParseTextFileOptions(options);
    // The stream converts the text in place for code page 866.
    char empty[1] = {0};
    if (!stream_->WriteText(text ? text : empty, !o.NoEol)) {
        ReportBuiltinError(run, TextFileWriteFailed);
        return false;
    }
    return true;
}

// Moves the stream: the file open here is closed first, and the other object ends up without one,
// so the stream keeps a single owner.
void TTextFile::TakeOver(TTextFile& other)
{
    Close();
    stream_ = other.stream_;
    other.stream_ = nullptr;
}

// Compares the expanded names without regard to case. An object without an open file matches
// nothing, not even another closed one.
bool TTextFile::SameFile(TTextFile& other)
{
    if (!IsOpen() || !other.IsOpen())
        return false;
    ShortStr a, b;
    FileName(a);
    other.FileName(b);
    return UpperShort(a) == UpperShort(b);
}
