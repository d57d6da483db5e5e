// The program-wide named field lists.
#include "accounting/field_lists.h"

#include <map>
#include <memory>

#include "core/text_ops.h"

namespace {

// Made at the first list, freed with the last one.
std::unique_ptr<std::map<std::string, TFieldList>> Lists;

// The letters in the order they are read back, with the bit of each and
// the other character that sets it; code page 1251 capitals.
struct TAttributeLetter {
    char Letter;
    char Other;
    std::uint16_t Bit;
};
constexpr TAttributeLetter kLetters[] = {
    {'\xCD', '*', 0x01}, {'\xC8', 0, 0x04}, {'\xD7', '%', 0x02},
    {'\xCF', 0, 0x08},   {'\xC7', 0, 0x10}, {'\xCE', 0, 0x20},
};

std::string Upper(const std::string& text) { return UpperShort(ShortStr(text)).Str(); }

}  // namespace

TFieldList* FindOrCreateFieldList(const std::string& name, bool create)
{
    if (Lists) {
        const auto found = Lists->find(name);
        if (found != Lists->end())
            return &found->second;
    }
    if (!create)
        return nullptr;
    if (!Lists)
        Lists = std::make_unique<std::map<std::string, TFieldList>>();
    TFieldList& list = (*Lists)[name];
    list.Name = name;
    return &list;
}

void DeleteFieldList(const std::string& name)
{
    if (!Lists)
        return;
    Lists->erase(name);
    if (Lists->empty())
        Lists.reset();
}

int FindFieldInList(const TFieldList& list, const std::string& field)
{
    const std::string wanted = Upper(field);
    for (std::size_t i = 0; i < list.Fields.size(); ++i)
        if (Upper(list.Fields[i].Name) == wanted)
            return int(i);
    return -1;
}

std::size_t FieldListCount() { return Lists ? Lists->size() : 0; }

std::uint16_t FieldAttributesFromLetters(const std::string& letters)
{
    std::uint16_t bits = 0;
    for (char c : Upper(letters))
        for (const TAttributeLetter& letter : kLetters)
            if (c == letter.Letter || (letter.Other != 0 && c == letter.Other))
                bits |= letter.Bit;
    return bits;
}

std::string FieldAttributeLetters(std::uint16_t attributes)
{
    std::string letters;
    for (const TAttributeLetter& letter : kLetters)
        if ((attributes & letter.Bit) != 0)
            letters += letter.Letter;
    return letters;
}
