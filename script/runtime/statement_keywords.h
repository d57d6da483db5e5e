// Keywords of the statements by their number in the string table, as the
// compiler and the direct execution of statements both read them.
#pragma once

#include <cstdint>

constexpr std::uint16_t KeywordSectionEnd = 17073;
constexpr std::uint16_t KeywordIf = 17075;
constexpr std::uint16_t KeywordEndIf = 17076;
constexpr std::uint16_t KeywordElse = 17077;
constexpr std::uint16_t KeywordThen = 17078;
constexpr std::uint16_t KeywordLoop = 17083;
constexpr std::uint16_t KeywordWhile = 17084;
constexpr std::uint16_t KeywordAccounts = 17086;
constexpr std::uint16_t KeywordEndLoop = 17087;
constexpr std::uint16_t KeywordEndRoutine = 17126;
constexpr std::uint16_t KeywordSelect = 17309;
constexpr std::uint16_t KeywordArrayLoop = 17321;
