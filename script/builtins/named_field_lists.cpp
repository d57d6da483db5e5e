/*
 * Keeps one program-wide map from list names to field entries, and converts between attribute
 * letters and flag bits. Finding, deleting and listing names share that map, so callers who find
 * the same name work on the same entries. A pointer found stays good until its name is deleted.
 * The letter conversions use only a constant table.
 */
#include "script/builtins/named_field_lists.h"

#include <algorithm>
#include <map>
#include <memory>

namespace {

// Sorted by name; empty once the last list goes.
std::map<std::string, TFieldListEntries, std::less<>>& Registry()
{
    static std::map<std::string, TFieldListEntries, std::less<>> lists;
    return lists;
}

}  // namespace

TFieldListEntries* FindFieldList(std::string_view name, bool create)
{
    auto& lists = Registry();
    const auto found = lists.find(name);
    if (found != lists.end())
        return &found->second;
    if (!create)
        return nullptr;
    // Only creation copies the name into a string. Map nodes do not move, so pointers to other
    // lists survive the insertion.
    return &lists.emplace(std::string(name), TFieldListEntries{}).first->second;
}

bool DeleteFieldList(std::string_view name)
{
    auto& lists = Registry();
    const auto found = lists.find(name);
    if (found == lists.end())
        return false;
    lists.erase(found);
    return true;
}

namespace {

// Code page 1251 capitals and the bits they stand for, in reading order.
struct TFlagLetter {
    char Letter;
    char Other;
    std::uint16_t Bit;
};
constexpr TFlagLetter FlagLetters[] = {
    {'\xCD', '*', FieldListKey},      {'\xC8', 0, FieldListHidden},    {'\xD7', '%', FieldListReadOnly},
    {'\xCF', 0, FieldListEditOne},    {'\xC7', 0, FieldListEditTwo},   {'\xCE', 0, FieldListNoHandler},
};

}  // namespace

std::uint16_t FieldListFlagsOfLetters(std::string_view text)
{
    std::uint16_t flags = 0;
    // Byte 0xED less 0x20 is 0xCD and sets FieldListKey. Repeated letters change nothing and
    // unknown characters are skipped.
    for (const char c : text) {
        // Small Cyrillic letters lie 0x20 above their capitals.
        const char upper = (static_cast<unsigned char>(c) >= 0xE0) ? char(c - 0x20) : c;
        for (const TFlagLetter& letter : FlagLetters)
            if (upper == letter.Letter || (letter.Other != 0 && c == letter.Other))
                flags |= letter.Bit;
    }
    return flags;
}

std::string FieldListLettersOfFlags(std::uint16_t flags)
{
    std::string letters;
    // Table order decides the text, and bits without a letter are dropped.
    for (const TFlagLetter& letter : FlagLetters)
        if ((flags & letter.Bit) != 0)
            letters += letter.Letter;
    return letters;
}

std::vector<std::string> FieldListNames()
{
    std::vector<std::string> names;
    for (const auto& [name, entries] : Registry())
        names.push_back(name);
    return names;
}
