// Keywords and messages of script library texts, shared by the compiler's
// library import and the declaration scan of direct execution.
#pragma once

#include <cstdint>

// Keywords of a library text.
constexpr std::uint16_t KeywordRoutine = 17125;
constexpr std::uint16_t KeywordRoutineEnd = 17126;
constexpr std::uint16_t KeywordKeepBody = 17219;
constexpr std::uint16_t KeywordVariable = 17129;
constexpr std::uint16_t KeywordImportList = 17520;
constexpr std::uint16_t KeywordBlockStart = 17074;
constexpr std::uint16_t KeywordBlockStart2 = 17426;
constexpr std::uint16_t KeywordBlockEnd = 17073;
constexpr std::uint16_t KeywordNotAtTopLevel = 17320;

// Messages about libraries.
constexpr std::uint16_t TextLibraryNotOpened = 14738;
constexpr std::uint16_t TextLibraryLabel = 22318;
constexpr std::uint16_t TextLibraryNotImportable = 22319;
constexpr std::uint16_t TextLibraryRefused = 22320;
constexpr std::uint16_t TextNestedImportNote = 22321;
constexpr std::uint16_t TextBlocksRefused = 22322;
