/*
 * Keeps a list of text lines for scripts and offers it in two ways, as script methods and as free
 * functions. A script call has its common number turned into an own index by MapMethodNumber;
 * CallMethod then takes the arguments from a raw byte block, works on Lines and hands any answer
 * to the SetResult helpers. The free functions work on the same vector, and several methods are
 * built on them. InstallTextLinesObject has to run first, since it fills the method table and the
 * TextLinesOps hooks.
 */
#include "script/runtime/text_lines.h"

#include <algorithm>
#include <cstring>

#include "accounting/money.h"
#include "core/res_text.h"
#include "core/text_file_stream.h"
#include "core/text_ops.h"
#include "script/builtins/argument_forms.h"
#include "script/builtins/builtin_errors.h"
#include "script/builtins/object_classes.h"
#include "script/builtins/text_file.h"
#include "script/builtins/text_lines_access.h"
#include "script/runtime/compiled_program.h"
#include "script/runtime/run_context.h"
#include "script/runtime/system_variables.h"

namespace {

// Lines pass through ShortStr when they are sorted, saved or handed out, so none may be longer
// than one can hold.
constexpr std::size_t LineLimit = ShortStr::MaxLength;

// Drops what exceeds the limit; TextObjectFromPChar instead carries the excess on into further
// lines.
std::string Cut(std::string_view text) { return std::string(text.substr(0, LineLimit)); }

// Common method number -> own index.
constexpr std::pair<std::uint16_t, std::uint16_t> MethodMap[] = {
    {1, TextLinesLoad},        {2, TextLinesSave},           {9, TextLinesAdd},     {18, TextLinesReplace},
    {20, TextLinesSort},       {21, TextLinesCount},         {26, TextLinesDelete}, {43, TextLinesClearAll},
    {44, TextLinesGet},        {49, TextLinesContains},      {54, TextLinesFind},   {55, TextLinesFromCollection},
    {56, TextLinesToCollection},
};

// Slot i holds the method with own index i + 1. A new method needs a larger array, the new count
// in MethodTable, an enumerator and a MethodMap entry together.
TObjectMethod Methods[13];
TObjectMethodTable MethodTable{Methods, 13};

// The reference points into the argument block itself, so it is good only as long as the block is;
// callers copy the text with Str() to keep it.
const ShortStr& TextAt(void* block, std::size_t offset)
{
    return *reinterpret_cast<const ShortStr*>(static_cast<std::uint8_t*>(block) + offset);
}

long double NumberAt(void* block, std::size_t offset)
{
    // The copy fills only NumberStorageSize bytes, so x starts at zero to give the remaining bytes
    // a value. Copying also avoids reading a long double from an offset that may not be aligned.
    long double x = 0;
    std::memcpy(&x, static_cast<std::uint8_t*>(block) + offset, NumberStorageSize);
    return x;
}

// A null result is accepted: the method has still done its work and the answer is dropped.
void SetResult(TTypedValue* result, const ValueBuffer& value, ValueType type)
{
    if (result != nullptr)
        result->SetValue(value, type);
}

void ResultNumber(TTypedValue* result, long double x)
{
    ValueBuffer v;
    v.SetNumber(x);
    SetResult(result, v, TypeNumber);
}

void ResultLogical(TTypedValue* result, bool b)
{
    ValueBuffer v;
    v.SetLogical(b);
    SetResult(result, v, TypeLogical);
}

// The 1-based line number of the argument as a 0-based index; 22202 when
// it names no line.
bool LineIndex(TTextVariable* object, TScriptContext* run, long double number, std::size_t& index)
{
    // Values below 1 are rejected before the unsigned conversion, where a negative number would
    // turn into a huge one. With 3 lines, 3 gives index 2, while 0 and 4 are reported; index is
    // left alone on failure.
    const std::int32_t n = SafeFloatToInt(number);
    if (n < 1 || std::size_t(n) > object->Lines.size()) {
        ReportBuiltinError(run, TextBadLineNumber);
        return false;
    }
    index = std::size_t(n - 1);
    return true;
}

// The text file object of a form-60 block with its open stream; 22224 when
// there is none.
TTextFileStream* FileStreamOf(TScriptContext* run, void* block, TTextFile*& file)
{
    void* address = nullptr;
    // The block starts with the object's address. It is checked before the dynamic_cast, because
    // the cast reads the type information of the object it points to.
    std::memcpy(&address, block, sizeof address);
    auto* object = IsValidPointer(address) ? dynamic_cast<TTextFileVariable*>(static_cast<TObjectVariable*>(address))
                                           : nullptr;
    // file is set even when the object has no open stream, so callers go by the returned stream
    // and not by file.
    file = object != nullptr ? &object->File : nullptr;
    TTextFileStream* stream = file != nullptr ? file->Stream() : nullptr;
    if (stream == nullptr)
        ReportBuiltinError(run, TextFileNotOpen);
    return stream;
}

bool LoadFromFile(TTextVariable* object, TScriptContext* run, void* block)
{
    // The old lines go before the file is looked at, so a failed load leaves the object empty or
    // with just the lines read up to the failure.
    object->Lines.clear();
    TTextFile* file = nullptr;
    TTextFileStream* stream = FileStreamOf(run, block, file);
    if (stream == nullptr)
        return false;
    // The flag follows the object address at byte 4, which counts on addresses of four bytes;
    // SaveToFile reads the same layout.
    const bool whole = static_cast<std::uint8_t*>(block)[4] != 0;
    if (whole) {
        char* text = nullptr;
        if (!stream->ReadRest(text)) {
            ReportBuiltinError(run, TextFileReadFailed);
            return false;
        }
        // The text is cut into pieces without regard to line breaks: 600 bytes become lines of
        // 255, 255 and 90. They are copied into the object, so the buffer can be released right
        // after. A null text gives no lines.
        TextObjectFromPChar(object, text ? std::string_view(text) : std::string_view());
        CStrFree(text);
        return true;
    }
    // Reading starts at the current stream position, so lines already consumed by the script are
    // not loaded again.
    while (stream->Position() < stream->Size()) {
        ShortStr line;
        if (!file->ReadLine(run, line))
            return false;
        object->Lines.push_back(line.Str());
    }
    return true;
}

bool SaveToFile(TTextVariable* object, TScriptContext* run, void* block)
{
    TTextFile* file = nullptr;
    // The stream serves only as proof that the file is open; writing goes through the file object.
    if (FileStreamOf(run, block, file) == nullptr)
        return false;
    const bool whole = static_cast<std::uint8_t*>(block)[4] != 0;
    if (whole) {
        // Joining without a separator and writing with NOEOL adds no bytes between lines, so a
        // text loaded as a whole comes back in its former sequence: pieces of 255, 255 and 90 give
        // 600 bytes again.
        const std::string joined = TextObjectToPCharAll(object, "");
        return file->Write(run, "NOEOL", NewCStrOf(joined));
    }
    // Stops at the first line that fails; the lines before it have already been handed to the
    // file.
    for (const std::string& line : object->Lines)
        if (!file->WriteLine(run, ShortStr(line)))
            return false;
    return true;
}

}  // namespace

bool TTextVariable::Clear()
{
    Lines.clear();
    return TObjectVariable::Clear();
}

// Common number 18 gives TextLinesReplace, own index 3. An unknown number gives 0, which
// CallMethod refuses in its default branch.
std::uint16_t TTextVariable::MapMethodNumber(std::uint16_t number)
{
    for (const auto& [common, own] : MethodMap)
        if (common == number)
            return own;
    return 0;
}

// Arguments lie packed in block in call order, each at a fixed offset. False means that the call
// failed or the index is unknown; a search without a match is still a successful call.
bool TTextVariable::CallMethod(TScriptContext* run, void* block, TTypedValue* result, std::uint16_t index)
{
    std::size_t line = 0;
    switch (index) {
    case TextLinesAdd:
        Lines.push_back(TextAt(block, 0).Str());
        return true;
    case TextLinesDelete:
        if (!LineIndex(this, run, NumberAt(block, 0), line))
            return false;
        Lines.erase(Lines.begin() + std::ptrdiff_t(line));
        return true;
    case TextLinesReplace:
        if (!LineIndex(this, run, NumberAt(block, 0), line))
            return false;
        // The new text follows the line number, so its offset is the storage size of a number.
        Lines[line] = TextAt(block, NumberStorageSize).Str();
        return true;
    case TextLinesClearAll:
        Lines.clear();
        return true;
    case TextLinesGet: {
        if (!LineIndex(this, run, NumberAt(block, 0), line))
            return false;
        ValueBuffer v;
        v.SetText(Lines[line]);
        SetResult(result, v, TypeString);
        return true;
    }
    case TextLinesCount:
        ResultNumber(result, static_cast<long double>(Lines.size()));
        return true;
    case TextLinesLoad:
        return LoadFromFile(this, run, block);
    case TextLinesSave:
        return SaveToFile(this, run, block);
    case TextLinesFromCollection: {
        // The items are read into a list of their own, so a failed read leaves the present lines
        // untouched; the script learns of it from the logical result, not from a failed call.
        std::vector<std::string> items;
        const bool read = GetSystemList(run, TextAt(block, 0), items);
        if (read) {
            Lines.clear();
            for (const std::string& item : items)
                Lines.push_back(Cut(item));
        }
        ResultLogical(result, read);
        return true;
    }
    case TextLinesToCollection: {
        // A copy is handed over, so whatever the call does with the list cannot change this
        // object's lines.
        std::vector<std::string> items = Lines;
        ResultLogical(result, SetSystemList(run, TextAt(block, 0), items));
        return true;
    }
    case TextLinesSort:
        TextObjectSort(this, TextAt(block, 0));
        return true;
    case TextLinesContains:
        ResultLogical(result, TextObjectFindLine(this, TextAt(block, 0).View()) >= 0);
        return true;
    case TextLinesFind:
        // The search gives a 0-based index or -1; adding 1 makes it the line number scripts use,
        // with 0 for no match.
        ResultNumber(result, TextObjectFindLine(this, TextAt(block, 0).View()) + 1);
        return true;
    default:
        return false;
    }
}

// An object of another type is refused. A null source is accepted and leaves the lines as they
// are, and assigning an object to itself copies nothing.
bool TTextVariable::Assign(TObjectVariable* other)
{
    auto* lines = dynamic_cast<TTextVariable*>(other);
    if (other != nullptr && lines == nullptr)
        return false;
    if (lines != nullptr && lines != this)
        Lines = lines->Lines;
    return true;
}

// Equal means the same lines in the same order, byte for byte; a null or foreign object is
// unequal, without an error.
bool TTextVariable::Equals(TObjectVariable* other)
{
    auto* lines = IsValidPointer(other) ? dynamic_cast<TTextVariable*>(other) : nullptr;
    return lines != nullptr && lines->Lines == Lines;
}

// The modes differ in empty lines too. For the lines "a", "" and "b", mode 0 puts "a\n\nb\n" after
// the heading, another mode "ab", because TextObjectToPChar skips empty lines.
std::string TTextVariable::ToTextMode(int mode)
{
    std::string text = LoadResString(TextLinesCountLabel).Str() + ": " + std::to_string(Lines.size()) + "\r";
    if (mode == 0) {
        for (const std::string& line : Lines)
            text += line + "\n";
    } else {
        text += TextObjectToPChar(this, "");
    }
    return text;
}

// The result is nullptr when the general maker yields nothing or an object of another type.
TTextVariable* CreateTextVariable(std::string_view name)
{
    return dynamic_cast<TTextVariable*>(CreateVariableForType(name, TypeTextLines));
}

bool InstallTextLinesObject()
{
    for (const auto& [common, own] : MethodMap)
        Methods[own - 1] = TObjectMethod{common, MethodForm(TypeTextLines, own), nullptr};
    ObjectTypeServices.Methods[TypeTextLines] = &MethodTable;
    ObjectTypeServices.Make[TypeTextLines] = [](std::string_view name) -> TObjectVariable* {
        auto* object = new (std::nothrow) TTextVariable;
        if (object == nullptr)
            return nullptr;
        if (!ConstructObjectVariable(object, name, TypeTextLines))
            DisposeObject(object);
        return object;
    };
    // The other hooks cast their untyped pointer without a check, so a caller has to ask Valid
    // first.
    TextLinesOps.Valid = [](void* object) {
        return IsValidPointer(object) && dynamic_cast<TTextVariable*>(static_cast<TObjectVariable*>(object)) != nullptr;
    };
    TextLinesOps.Clear = [](void* object) { static_cast<TTextVariable*>(object)->Lines.clear(); };
    TextLinesOps.AddLine = [](void* object, std::string_view line) {
        TextObjectAddLine(static_cast<TTextVariable*>(object), line);
        return true;
    };
    TextLinesOps.Count = [](void* object) { return int(static_cast<TTextVariable*>(object)->Lines.size()); };
    // Callers of this hook count lines from 1; a number out of range ends as an empty text.
    TextLinesOps.Line = [](void* object, int n, ShortStr& out) {
        TextObjectLine(static_cast<TTextVariable*>(object), n - 1, out);
    };
    return true;
}

std::int32_t TextObjectLineCount(TTextVariable* object)
{
    return object ? std::int32_t(object->Lines.size()) : 0;
}

void TextObjectLine(TTextVariable* object, std::int32_t index, ShortStr& out)
{
    out = ShortStr();
    if (object != nullptr && index >= 0 && std::size_t(index) < object->Lines.size())
        out.Assign(object->Lines[std::size_t(index)]);
}

// The pointer leads into the vector, so adding, deleting, sorting or reloading lines can
// invalidate it.
const std::string* TextObjectLineRef(TTextVariable* object, std::int32_t index)
{
    if (object == nullptr || index < 0 || std::size_t(index) >= object->Lines.size())
        return nullptr;
    return &object->Lines[std::size_t(index)];
}

void TextObjectToStringList(TTextVariable* object, std::uintptr_t list)
{
    using AppendProc = std::int32_t(__stdcall*)(std::uintptr_t list, const char* text);
    // The entry is looked up by name on every call; if it is missing, the loop condition fails at
    // once and nothing is appended.
    auto append = reinterpret_cast<AppendProc>(ScriptPluginEntry("envSLAppendItem"));
    for (std::size_t i = 0; append != nullptr && object != nullptr && i < object->Lines.size(); ++i)
        append(list, object->Lines[i].c_str());
}

void TextObjectFromStringList(TTextVariable* object, std::uintptr_t list)
{
    using SizeProc = std::int32_t(__stdcall*)(std::uintptr_t list);
    using ItemProc = const char*(__stdcall*)(std::uintptr_t list, std::int32_t index);
    if (object == nullptr)
        return;
    // The lines are cleared before the plug-in entries are looked up, so without them the object
    // ends up empty.
    object->Lines.clear();
    auto size = reinterpret_cast<SizeProc>(ScriptPluginEntry("envSLGetSize"));
    auto item = reinterpret_cast<ItemProc>(ScriptPluginEntry("envSLGetItem"));
    const std::int32_t count = size != nullptr && item != nullptr ? size(list) : 0;
    for (std::int32_t i = 0; i < count; ++i) {
        const char* text = item(list, i);
        // A null item still adds an empty line, which keeps line positions in step with item
        // positions.
        object->Lines.push_back(Cut(text != nullptr ? std::string_view(text) : std::string_view()));
    }
}

void TextObjectAddLine(TTextVariable* object, std::string_view line)
{
    if (object != nullptr)
        object->Lines.push_back(Cut(line));
}

void TextObjectAddBytes(TTextVariable* object, const char* bytes, std::int32_t length, bool strip)
{
    if (object == nullptr)
        return;
    std::string_view line(bytes ? bytes : "", bytes && length > 0 ? std::size_t(length) : 0);
    // The cut comes before the stripping. 254 characters with CR and LF are cut to 255 bytes,
    // ending in CR, and stripping then leaves the 254 characters.
    line = line.substr(0, LineLimit);
    while (strip && !line.empty() && (line.back() == '\r' || line.back() == '\n'))
        line.remove_suffix(1);
    object->Lines.emplace_back(line);
}

void TextObjectClearLines(TTextVariable* object)
{
    if (object != nullptr)
        object->Lines.clear();
}

// Searches from the front and respects case. Since lines are kept within the limit, a longer
// search text finds nothing.
std::int32_t TextObjectFindLine(TTextVariable* object, std::string_view line)
{
    if (object == nullptr)
        return -1;
    const auto found = std::find(object->Lines.begin(), object->Lines.end(), line);
    return found == object->Lines.end() ? -1 : std::int32_t(found - object->Lines.begin());
}

std::string TextObjectToPChar(TTextVariable* object, std::string_view separator)
{
    std::string text;
    if (object == nullptr)
        return text;
    const std::size_t count = object->Lines.size();
    for (std::size_t i = 0; i < count; ++i) {
        if (object->Lines[i].empty())
            continue;
        text += object->Lines[i];
        // The test looks at the position in the list, not at whether more text follows: "a", "",
        // "b", "" with "," gives "a,b,".
        if (i + 1 < count)
            text += separator;
    }
    return text;
}

// Empty lines keep their place: "a", "", "b" with "," gives "a,,b".
std::string TextObjectToPCharAll(TTextVariable* object, std::string_view separator)
{
    std::string text;
    for (std::size_t i = 0; object != nullptr && i < object->Lines.size(); ++i) {
        if (i > 0)
            text += separator;
        text += object->Lines[i];
    }
    return text;
}

// keepLineEnds matters only when splitting at line feeds; the other way keeps every byte.
void TextObjectFromPCharMode(TTextVariable* object, std::string_view text, bool splitAtLineFeeds, bool keepLineEnds)
{
    if (splitAtLineFeeds)
        TextObjectFromPCharLines(object, text, keepLineEnds);
    else
        TextObjectFromPChar(object, text);
}

void TextObjectFromPChar(TTextVariable* object, std::string_view text)
{
    if (object == nullptr)
        return;
    object->Lines.clear();
    for (std::size_t at = 0; at < text.size(); at += LineLimit)
        object->Lines.emplace_back(text.substr(at, LineLimit));
}

void TextObjectFromPCharLines(TTextVariable* object, std::string_view text, bool keepLineEnds)
{
    if (object == nullptr)
        return;
    object->Lines.clear();
    for (;;) {
        const std::size_t lf = text.find('\n');
        if (lf == std::string_view::npos)
            break;
        // The piece includes its line feed, so that keepLineEnds can preserve it; otherwise
        // TextObjectAddBytes strips it. "a\r\nb" gives "a" and "b", and "a\n" gives "a" and an
        // empty line.
        std::string_view part = text.substr(0, lf + 1);
        text.remove_prefix(lf + 1);
        for (std::size_t at = 0; at < part.size(); at += LineLimit) {
            const std::string_view piece = part.substr(at, LineLimit);
            TextObjectAddBytes(object, piece.data(), std::int32_t(piece.size()), !keepLineEnds);
        }
    }
    // The rest after the last line feed, possibly empty, is the last line.
    TextObjectAddBytes(object, text.data(), std::int32_t(text.size()), !keepLineEnds);
}

void TextObjectSplit(TTextVariable* object, std::string_view text, std::string_view separator)
{
    if (object == nullptr)
        return;
    object->Lines.clear();
    if (text.empty() || separator.empty())
        return;
    // Separators at the front or side by side do give empty lines: ";a;;b;" with ";" becomes "",
    // "a", "" and "b".
    while (!text.empty()) {
        const std::size_t at = text.find(separator);
        if (at == std::string_view::npos) {
            object->Lines.push_back(Cut(text));
            break;
        }
        object->Lines.push_back(Cut(text.substr(0, at)));
        text.remove_prefix(at + separator.size());
    }
}

// Sorts by binary insertion into a second list. Options work in either case and other letters are
// ignored; without options the order is ascending and respects case.
void TextObjectSort(TTextVariable* object, const ShortStr& options)
{
    if (object == nullptr || object->Lines.empty())
        return;
    const std::string upper = UpperShort(options).Str();
    const bool unique = upper.find('U') != std::string::npos;
    const bool noCase = upper.find('I') != std::string::npos;
    const bool descending = upper.find('D') != std::string::npos;
    auto compare = [&](const std::string& a, const std::string& b) {
        int c = noCase ? CompareShortNoCase(ShortStr(a), ShortStr(b)) : CompareShort(ShortStr(a), ShortStr(b));
        // Turning the sign around keeps 0 as 0, so the test for duplicates works in descending
        // order too.
        return descending ? -c : c;
    };
    std::vector<std::string> sorted;
    sorted.reserve(object->Lines.size());
    for (std::string& line : object->Lines) {
        // The first place whose line does not sort before this one: before
        // the equal lines already there.
        std::size_t low = 0, high = sorted.size();
        while (low < high) {
            const std::size_t mid = (low + high) / 2;
            if (compare(sorted[mid], line) < 0)
                low = mid + 1;
            else
                high = mid;
        }
        // The search stops at the first equal line if there is one, so looking at this single
        // place is enough. The line met first stays: with "UI", "b", "B", "a" gives "a", "b".
        if (unique && low < sorted.size() && compare(sorted[low], line) == 0)
            continue;
        // Equal lines go in front of each other, so without "U" they end in reverse order: "a",
        // "A" sorted with "I" gives "A", "a". The line is moved out, which is fine because Lines
        // is replaced at the end.
        sorted.insert(sorted.begin() + std::ptrdiff_t(low), std::move(line));
    }
    object->Lines = std::move(sorted);
}
