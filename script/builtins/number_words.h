// Numbers in English words and the normalised number list, as the
// built-ins use them.
#pragma once

#include <cstdint>
#include <string>

#include "core/short_str.h"

class TScriptContext;

constexpr std::uint16_t TextNumberListTooLong = 14668;
constexpr std::uint16_t TextNumberListInvalid = 14669;
constexpr std::uint16_t TextNumberListDot = 14670;
constexpr std::uint16_t TextNumberListSeparator = 14671;
constexpr std::uint16_t TextNumberListAdjacent = 14672;
constexpr std::uint16_t TextNumberListEmpty = 14673;

// "One thousand, two hundred and thirty-four " (a blank at the end).
std::string NumberInEnglish(long double number);
// "1,3-5" gives "1,3,4,5$"; false after the run-time errors.
bool NormalizeNumberList(TScriptContext* run, const ShortStr& text, ShortStr& out);
