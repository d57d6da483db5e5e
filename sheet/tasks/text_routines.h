// Small routines over wide texts shared by the whole library: spreadsheet
// column letters, the fixed date and time patterns, option lists, splitting
// and trimming, the strict integer parse and a lower-case mapping that does
// not depend on the system's locale tables. All are pure functions.
#pragma once

#include <string>
#include <vector>

// Records filled by the date and time readers; no calendar or clock ranges
// are checked.
struct SsDate {
  int year, month, day;
};
struct SsTime {
  int hour, minute, second, millisecond;
};
struct SsTimestamp {
  int year, month, day, hour, minute, second, millisecond;
};

// 0-based column number to letters (0 A, 25 Z, 26 AA); false for a negative
// number, the text then left as it was.
bool ColumnNumberToLetters(int column, std::wstring& letters);
// Upper-case letters to a 0-based column number; -1 for an empty text or any
// character outside A..Z.
int ColumnLettersToNumber(const std::wstring& letters);

bool ParseDateText(const std::wstring& text, SsDate& date);            // "dd.mm.yyyy"
bool ParseTimeText(const std::wstring& text, SsTime& time);            // "hh:mm:ss:ii"
bool ParseTimestampText(const std::wstring& text, SsTimestamp& stamp);  // date, blank, time

// True when one ';'-separated entry, trimmed and lower-cased, equals word.
bool IsInOptionList(const std::wstring& list, const std::wstring& word);

void SplitText(const std::wstring& text, wchar_t separator, bool keepEmpty,
               std::vector<std::wstring>& parts);
void TrimBlanks(std::wstring& text);  // blanks and tabs at both ends

// Base-10 32-bit integer; leading white space and a sign allowed, nothing
// may follow, empty text and overflow fail. value is untouched on failure.
bool ParseIntStrict(const std::wstring& text, int& value);

wchar_t ToLowerChar(wchar_t c);
void ToLowerText(std::wstring& text);
