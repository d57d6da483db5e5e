// The entry rules of the cells of a filled blank, on the text alone: what a
// typed character does to a number, how a date or time cell deletes while
// keeping its separators in their columns, which texts are acceptable and
// how numbers, dates and times are read from and written to a cell.
// Carets here are 0-based indexes into the text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/day_number.h"

// A number cell's text and caret while a character is typed.
struct TNumberEntry {
    std::string Text;
    int Caret = 0;
};

enum class TEntryResult { Refused, Typed, CaretMoved };

// One typed character of a number cell: decimals -1 are free; overwrite
// replaces the character at the caret; pointJumps is the number setting
// that sends "," and "." behind an existing point.
TEntryResult NumberTypedChar(TNumberEntry& entry, char ch, int decimals, bool overwrite, bool pointJumps);
// Whether the character takes a column of the cell's width.
bool NumberCharTakesRoom(const TNumberEntry& entry, char ch, int decimals);
// Leading zeros before a digit go, one per call after the first (the
// caret follows the text).
void CutLeadingZeros(TNumberEntry& entry);

// Blanks at both ends go; an empty text or one ending in its first point
// gets a "0" ("12." reads as 12.0, "" as 0).
std::string NumberTextNormalize(std::string_view text);

// The text without the blanks at its end.
std::string TrimmedRight(std::string text);
// The normalised text as an 80-bit number: an optional sign, digits and at
// most one point with at least one digit.
bool ReadNumberText(std::string_view text, long double& value);
// A text a number cell may hold while typing: a number, "-", "+" or ".".
bool IsNumberEntryText(std::string_view text);
// The number with exactly that many decimals (-1: free, up to 6, trailing
// zeros dropped), no grouping; never an exponent.
std::string NumberCellText(long double value, int decimals);

// Separator columns of date and time cells come from the date picture:
// every character other than d, m and y (either case) is one.
bool IsEntrySeparator(std::string_view picture, int index);
// Delete in a date or time cell: the character at the caret goes, and in
// the first two parts a blank takes its place so separators keep their
// columns.
void DateTimeDelete(std::string& text, int caret, std::string_view picture);

// The date picture of a field W columns wide: the current picture, or the
// two-digit-year one when the field is narrower than it.
std::string FieldDatePicture(int width, bool forReading);
std::string DayNumberToFieldText(int width, DayNumber day);
// kNoDate when the text does not read as a date.
DayNumber FieldTextToDayNumber(int width, std::string_view text);

// "hh:mm:ss" to seconds of the day; false otherwise.
bool ReadTimeText(std::string_view text, std::int32_t& seconds);
std::string TimeText(std::int32_t seconds);
