// The text-lines object (value type 17): a list of text lines that scripts
// fill, edit, sort, search, load from and save to text files, and exchange
// with named value collections. Its thirteen methods are reached through
// the common method numbers; other parts use its line operations directly.
// Every line is at most 255 characters of code page 1251.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/short_str.h"
#include "script/runtime/object_variable.h"

constexpr std::uint16_t TextBadLineNumber = 22202;
constexpr std::uint16_t TextLinesCountLabel = 17200;

class TTextVariable : public TObjectVariable {
public:
    std::vector<std::string> Lines;

    bool RegisterProperties() override { return true; }
    bool Clear() override;
    // Common method number to own method index (0: none).
    std::uint16_t MapMethodNumber(std::uint16_t number) override;
    bool CallMethod(TScriptContext* run, void* block, TTypedValue* result, std::uint16_t index) override;
    bool Assign(TObjectVariable* other) override;
    bool Equals(TObjectVariable* other) override;
    // Text 17200 ": " count "\r", then every line with a line feed.
    std::string ToText(int mode) override { return ToTextMode(mode); }
    // Mode 0 as ToText; any other mode joins the lines without separator.
    std::string ToTextMode(int mode);
};

// Own method indexes.
enum : std::uint16_t {
    TextLinesAdd = 1,
    TextLinesDelete,
    TextLinesReplace,
    TextLinesClearAll,
    TextLinesGet,
    TextLinesCount,
    TextLinesLoad,
    TextLinesSave,
    TextLinesFromCollection,
    TextLinesToCollection,
    TextLinesSort,
    TextLinesContains,
    TextLinesFind,
};

// Registers the object type (maker, method table) and the built-ins' line
// access; run at start-up after the method forms are registered.
bool InstallTextLinesObject();
TTextVariable* CreateTextVariable(std::string_view name);

// Line operations; the object may be nullptr (nothing happens, counts 0).
std::int32_t TextObjectLineCount(TTextVariable* object);
// 0-based; empty for a bad index.
void TextObjectLine(TTextVariable* object, std::int32_t index, ShortStr& out);
// The line itself (0-based); nullptr for a bad index.
const std::string* TextObjectLineRef(TTextVariable* object, std::int32_t index);
void TextObjectAddLine(TTextVariable* object, std::string_view line);
// At most 255 bytes; with strip, CR and LF at the end are removed first.
void TextObjectAddBytes(TTextVariable* object, const char* bytes, std::int32_t length, bool strip);
void TextObjectClearLines(TTextVariable* object);
// 0-based index of the first byte-equal line, -1 when none.
std::int32_t TextObjectFindLine(TTextVariable* object, std::string_view line);
// The non-empty lines with the separator after each but the list's last
// line; empty when the result is.
std::string TextObjectToPChar(TTextVariable* object, std::string_view separator);
// Every line, the separator between lines.
std::string TextObjectToPCharAll(TTextVariable* object, std::string_view separator);
void TextObjectFromPCharMode(TTextVariable* object, std::string_view text, bool splitAtLineFeeds, bool keepLineEnds);
// Pieces of 255 bytes; line breaks are ordinary bytes.
void TextObjectFromPChar(TTextVariable* object, std::string_view text);
// Cut after every line feed (pieces over 255 bytes cut again), line ends
// stripped unless kept; the rest after the last line feed is the last line.
void TextObjectFromPCharLines(TTextVariable* object, std::string_view text, bool keepLineEnds);
// Pieces between separators (each cut to 255); a separator at the end adds
// no empty line; an empty separator leaves the object empty.
void TextObjectSplit(TTextVariable* object, std::string_view text, std::string_view separator);
// The plug-in's string lists (by handle): every line appended to one, or
// the lines replaced by its items (each cut to 255). Without the plug-in's
// string-list entries a list counts as empty and takes nothing.
void TextObjectToStringList(TTextVariable* object, std::uintptr_t list);
void TextObjectFromStringList(TTextVariable* object, std::uintptr_t list);
// Sort options: "U" unique, "I" without regard to case, "D" descending.
void TextObjectSort(TTextVariable* object, const ShortStr& options);
