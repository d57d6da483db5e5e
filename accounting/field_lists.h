// The named field lists from which the record list windows that scripts
// declare take their columns: program-wide, sorted by name (compared byte
// for byte), each list a name and its fields in order.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct TFieldListItem {
    std::string Name;
    std::string Caption;
    std::uint8_t Width = 0;
    std::uint16_t Attributes = 0;
    std::string Hint;
};

struct TFieldList {
    std::string Name;
    std::vector<TFieldListItem> Fields;
};

// The list of the name (names compared exactly); with create an empty one
// is made when there is none. Nil when there is none and none was made.
TFieldList* FindOrCreateFieldList(const std::string& name, bool create);
void DeleteFieldList(const std::string& name);
// The index of the first field of the name (compared without regard to
// case, code page 1251); -1 when there is none.
int FindFieldInList(const TFieldList& list, const std::string& field);
// How many lists there are (the registry goes with its last list).
std::size_t FieldListCount();

// Attribute bits of a field from the letters of a text (looked for anywhere
// after upper-casing it): "*" or Н, И, "%" or Ч, П, З, О.
std::uint16_t FieldAttributesFromLetters(const std::string& letters);
// The letters of the set bits, in the order Н И Ч П З О.
std::string FieldAttributeLetters(std::uint16_t attributes);
