// Column letters, date and time patterns, option lists, splitting and the
// strict integer parse.
#include <gtest/gtest.h>

#include "sheet/tasks/text_routines.h"

// The letters have no zero digit, so each new length starts again at A: 26 one-letter names cover
// 0 to 25, 676 two-letter names cover 26 to 701, and 702 is AAA.
TEST(ColumnLetters, BothDirections) {
  struct Case {
    int number;
    const wchar_t* letters;
  } cases[] = {{0, L"A"}, {25, L"Z"}, {26, L"AA"}, {27, L"AB"}, {51, L"AZ"}, {52, L"BA"}, {701, L"ZZ"}, {702, L"AAA"}};
  for (const Case& c : cases) {
    // The old content shows that the result replaces the string and is not appended to it.
    std::wstring letters = L"old";
    EXPECT_TRUE(ColumnNumberToLetters(c.number, letters));
    EXPECT_EQ(letters, c.letters);
    EXPECT_EQ(ColumnLettersToNumber(c.letters), c.number);
  }
  std::wstring untouched = L"keep";
  EXPECT_FALSE(ColumnNumberToLetters(-1, untouched));
  EXPECT_EQ(untouched, L"keep");
  // Only capital letters are accepted; empty text, lower case, digits and blanks give -1, which no
  // column uses.
  for (const wchar_t* bad : {L"", L"a", L"A1", L" "}) EXPECT_EQ(ColumnLettersToNumber(bad), -1) << bad;
}

// The pattern checks the form and not the calendar, so 31 February, month 13 and day 0 are
// accepted and callers must check the ranges themselves. Two-digit years get a century, 49
// becoming 2049 and 50 becoming 1950, while the four digits 0023 stay 23. One leading blank is
// allowed, but a trailing blank or a third day digit is not.
TEST(DateTimeTexts, DatesReadByTheFixedPattern) {
  struct Case {
    const wchar_t* text;
    bool ok;
    int year, month, day;
  } cases[] = {
      {L"01.02.2023", true, 2023, 2, 1}, {L"1.2.23", true, 2023, 2, 1},  {L"1.2.99", true, 99, 2, 1},
      {L"1.2.0023", true, 23, 2, 1},     {L"1.2.50", true, 1950, 2, 1},  {L"1.2.49", true, 2049, 2, 1},
      {L"31.02.2023", true, 2023, 2, 31}, {L"00.13.2023", true, 2023, 13, 0}, {L" 1.2.2023", true, 2023, 2, 1},
      {L"001.02.2023", false}, {L"01.02.2023 ", false}, {L"01.02", false}, {L"", false}, {L"aa.bb.cccc", false},
  };
  for (const Case& c : cases) {
    SsDate date{-1, -1, -1};
    EXPECT_EQ(ParseDateText(c.text, date), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(date.year, c.year) << c.text;
      EXPECT_EQ(date.month, c.month) << c.text;
      EXPECT_EQ(date.day, c.day) << c.text;
    } else {
      EXPECT_EQ(date.year, -1) << "a failed reading leaves the record untouched";
    }
  }
}

// All four time fields are needed, and nothing may follow the last one.
TEST(DateTimeTexts, TimesAndTimestamps) {
  SsTime time{};
  EXPECT_TRUE(ParseTimeText(L"12:30:45:50", time));
  EXPECT_EQ(time.hour, 12);
  EXPECT_EQ(time.minute, 30);
  EXPECT_EQ(time.second, 45);
  EXPECT_EQ(time.millisecond, 50);
  for (const wchar_t* bad : {L"12:30", L"12:30:45", L"12:30:45:", L"12:30:45:50x"})
    EXPECT_FALSE(ParseTimeText(bad, time)) << bad;

  SsTimestamp stamp{};
  EXPECT_TRUE(ParseTimestampText(L"01.02.2023 12:30:45:50", stamp));
  EXPECT_EQ(stamp.year, 2023);
  EXPECT_EQ(stamp.day, 1);
  EXPECT_EQ(stamp.millisecond, 50);
  // The short date shows that the time is not looked for at a fixed position in the text.
  EXPECT_TRUE(ParseTimestampText(L"1.2.2023 12:30:45:50", stamp));
  EXPECT_EQ(stamp.month, 2);
  EXPECT_EQ(stamp.hour, 12);
  // Exactly one blank separates date and time: two blanks fail, and so does none.
  EXPECT_FALSE(ParseTimestampText(L"01.02.2023  12:30:45:50", stamp));
  EXPECT_FALSE(ParseTimestampText(L"01.02.202312:30:45:50", stamp));
}

TEST(TextRoutines, OptionListsSplittingTrimming) {
  // Entries are trimmed and compared without regard to case, so " ReadOnly " matches "readonly".
  EXPECT_TRUE(IsInOptionList(L" ReadOnly ;Hidden", L"readonly"));
  EXPECT_FALSE(IsInOptionList(L"hidden;;", L"readonly"));
  EXPECT_TRUE(IsInOptionList(L"\u0410\u0411;readonly", L"readonly"));

  std::vector<std::wstring> kept, dropped, empty, trailing;
  SplitText(L"a;;b", L';', true, kept);
  SplitText(L"a;;b", L';', false, dropped);
  // When empty parts are kept, an empty text yields one empty part and not an empty list. In the
  // same way "a;" yields two parts, because the separator at the end opens another one.
  SplitText(L"", L';', true, empty);
  SplitText(L"a;", L';', true, trailing);
  EXPECT_EQ(kept, (std::vector<std::wstring>{L"a", L"", L"b"}));
  EXPECT_EQ(dropped, (std::vector<std::wstring>{L"a", L"b"}));
  EXPECT_EQ(empty, (std::vector<std::wstring>{L""}));
  EXPECT_EQ(trailing, (std::vector<std::wstring>{L"a", L""}));

  // Blanks and tabs go from both ends, but the blank between x and y stays. Text made only of
  // blanks becomes empty.
  std::wstring text = L" \t x y\t ";
  TrimBlanks(text);
  EXPECT_EQ(text, L"x y");
  text = L" \t ";
  TrimBlanks(text);
  EXPECT_EQ(text, L"");
}

// Leading blanks and a sign are accepted, but characters after the number are not. 2147483648 is
// one above the largest 32-bit value and must fail instead of wrapping around. On failure the
// output keeps its 99, so callers can preset a default.
TEST(TextRoutines, StrictIntegers) {
  struct Case {
    const wchar_t* text;
    bool ok;
    int value;
  } cases[] = {{L"12", true, 12},  {L" 12", true, 12},  {L"+7", true, 7},    {L"-2147483648", true, INT32_MIN},
               {L"12 ", false, 0}, {L"0x10", false, 0}, {L"2147483648", false, 0}, {L"", false, 0}, {L"-", false, 0}};
  for (const Case& c : cases) {
    int value = 99;
    EXPECT_EQ(ParseIntStrict(c.text, value), c.ok) << c.text;
    EXPECT_EQ(value, c.ok ? c.value : 99) << c.text;
  }
}

// The single-character cases reach beyond Latin and Cyrillic to the full-width letters. Characters
// without a lower-case entry, such as digits, come back unchanged, and ToLowerText converts its
// string in place.
TEST(TextRoutines, LowerCaseCoversTheBasicMultilingualPlane) {
  EXPECT_EQ(ToLowerChar(L'Q'), L'q');
  EXPECT_EQ(ToLowerChar(L'\u0416'), L'\u0436');  // Cyrillic Zhe
  EXPECT_EQ(ToLowerChar(L'\u0401'), L'\u0451');  // Io
  EXPECT_EQ(ToLowerChar(L'\u0130'), L'i');
  EXPECT_EQ(ToLowerChar(L'\uFF3A'), L'\uFF5A');  // the last pair
  EXPECT_EQ(ToLowerChar(L'\u01C5'), L'\u01C5');  // title case is not in the table
  EXPECT_EQ(ToLowerChar(L'1'), L'1');
  std::wstring text = L"\u041F\u0420\u0418\u0412\u0415\u0422 World";
  ToLowerText(text);
  EXPECT_EQ(text, L"\u043F\u0440\u0438\u0432\u0435\u0442 world");
}
