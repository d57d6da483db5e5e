// Names of blank elements that carry a number: field and check box
// variables (Графа12, Итог!3, Сумма[2]) and field identifiers and button
// names (НОМЕР1). Parsing and building them serves the field renaming and
// the paste adjuster, which gives pasted elements names not yet used.
#pragma once

#include <cstdint>
#include <set>
#include <string>

#include "blanks/editor/selection_buffer.h"

class TDocumentModel;

struct TIndexedName {
    std::string Base;
    char OpenMark = 0;   // '!' or '[' when the number follows it
    char CloseMark = 0;  // ']' for the bracket form
    std::int32_t Number = 0;  // 0: no number
    std::uint8_t Width = 0;   // digits the number was written with
};

// A Latin letter, '_' or a code-page-1251 letter (192..255) first, then
// also digits; the empty text is not a name.
bool IsIdentifierName(const std::string& text);
// False when the name is malformed or its base is not an identifier.
bool ParseIndexedName(const std::string& name, TIndexedName& parts);
std::string BuildIndexedName(const TIndexedName& parts);
// The number raised by one, then built.
std::string NextIndexedName(TIndexedName& parts);
// Trailing digits only; a number written as 0 fails.
bool ParseNumberedName(const std::string& name, TIndexedName& parts);
std::string NextNumberedName(TIndexedName& parts);

// Renames pasted elements to names the blank does not use yet. The names
// are collected once; new names are not added, so two pasted elements of
// one name get the same new one.
class TPasteNameAdjuster : public TPasteAdjuster {
public:
    explicit TPasteNameAdjuster(const TDocumentModel& document);
    void Adjust(TBlankElement& element) override;

    std::set<std::string> Variables, Identifiers, Buttons;

    // A variable changes only when it has a number; identifiers and button
    // names always become unique.
    std::string UniqueVariable(const std::string& name) const;
    static std::string UniqueNumbered(const std::string& name, const std::set<std::string>& used);
};
