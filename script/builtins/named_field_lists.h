// The program-wide named field lists that record list built-ins take their
// columns from: each name holds the fields with their captions, widths,
// flags and the name of the field handler they use.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

enum FieldListFlag : std::uint16_t {
    FieldListKey = 0x01,
    FieldListReadOnly = 0x02,
    FieldListHidden = 0x04,
    FieldListEditOne = 0x08,
    FieldListEditTwo = 0x10,
    FieldListNoHandler = 0x20,
};

struct TFieldListEntry {
    std::string Field;
    std::string Caption;  // empty: the field name
    std::uint8_t Width = 0;
    std::uint16_t Flags = 0;
    std::string Hint;
    std::string HandlerName;
};
using TFieldListEntries = std::vector<TFieldListEntry>;

// The entries of the named list (names compared exactly); nullptr when
// there is none and create is false.
TFieldListEntries* FindFieldList(std::string_view name, bool create);
// False when there was no such list.
bool DeleteFieldList(std::string_view name);
// The attribute bits of letters written anywhere in a text (either case):
// "*" or Н, И, "%" or Ч, П, З, О; and the letters of the bits, in that order.
std::uint16_t FieldListFlagsOfLetters(std::string_view text);
std::string FieldListLettersOfFlags(std::uint16_t flags);
// The names held, in their sorted order.
std::vector<std::string> FieldListNames();
