// Reporting periods and their captions as tables of cases, the closed-period
// date, the password transform and the edition values.
#include <gtest/gtest.h>

#include "app/edition_values.h"
#include "app/reporting_periods.h"
#include "app/shell_options.h"
#include "core/code_page.h"
#include "core/date_text.h"
#include "core/res_text.h"

namespace {

DayNumber D(int day, int month, int year) { return EncodeDayNumber(day, month, year); }

// The settings are one global object; resetting them on both sides keeps a date or option set in
// one test out of the next.
class Periods : public ::testing::Test {
 protected:
  void SetUp() override { ShellSettings = TShellSettings{}; }
  void TearDown() override { ShellSettings = TShellSettings{}; }
};

}  // namespace

TEST_F(Periods, NextPeriodStartByKind) {
  struct Case {
    DayNumber date;
    int kind;
    DayNumber expected;
    // Rows that leave the limit out get 0 here, which the loop replaces by farLimit.
    DayNumber limit;
  };
  const DayNumber farLimit = D(1, 1, 2030);
  // Five-day parts start on the 1st, 6th, 11th and so on. The sixth takes the rest of the month,
  // so 26 March leads to 1 April, not to the 31st.
  const Case cases[] = {
      {D(28, 2, 2023), 4, D(1, 3, 2023)},   // ten-day parts of a common year
      {D(26, 3, 2024), 2, D(1, 4, 2024)},   // five-day parts
      {D(2, 3, 2024), 2, D(6, 3, 2024)},
      {D(13, 3, 2024), 3, D(18, 3, 2024)},  // Monday
      {D(15, 5, 2024), 5, D(1, 6, 2024)},
      {D(15, 5, 2024), 6, D(1, 7, 2024)},
      {D(15, 5, 2024), 7, D(1, 1, 2025)},
      {D(15, 5, 2024), 1, D(16, 5, 2024)},
      {D(15, 5, 2024), 0, farLimit},
      {D(15, 5, 2024), 7, D(1, 7, 2024), D(1, 7, 2024)},  // none before the limit: the limit
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NextPeriodStart(c.date, c.kind, c.limit ? c.limit : farLimit), c.expected) << c.kind;
  }
  // The second date is the last day inside the period, not the day after it. The third ten-day
  // part ends with the month, on 29 February in 2024.
  EXPECT_TRUE(IsWholePeriod(D(1, 4, 2024), D(30, 6, 2024), 6));
  EXPECT_FALSE(IsWholePeriod(D(1, 4, 2024), D(31, 5, 2024), 6));
  EXPECT_TRUE(IsWholePeriod(D(11, 2, 2024), D(20, 2, 2024), 4));
  EXPECT_TRUE(IsWholePeriod(D(21, 2, 2024), D(29, 2, 2024), 4));
}

TEST_F(Periods, CaptionsAsTheUserReadsThem) {
  ShortStr quarter = LoadResString(kTextQuarterWord);
  ShortStr year = LoadResString(kTextYearWord);
  ShortStr half = LoadResString(kTextHalfYearWord);
  ShortStr months = LoadResString(kTextMonthsWord);
  ShortStr first, last;
  DayNumberToShortText(D(3, 1, 2024), first);
  DayNumberToShortText(D(31, 1, 2024), last);
  struct Case {
    DayNumber first, after;
    std::string expected;
  };
  // The second date is the day after the period: 1 January to 1 April is quarter I. The last row
  // fits no named period and is written as dates, ending on 31 January for an `after` of 1
  // February.
  const Case cases[] = {
      {D(1, 1, 2024), D(1, 4, 2024), "I " + quarter.Str() + " 2024"},
      {D(1, 10, 2024), D(1, 1, 2025), "IV " + quarter.Str() + " 2024"},
      {D(1, 1, 2024), D(1, 1, 2025), year.Str() + " 2024"},
      {D(1, 1, 2024), D(1, 7, 2024), half.Str() + " 2024"},
      {D(1, 1, 2024), D(1, 10, 2024), "9 " + months.Str() + " 2024"},
      {D(1, 2, 2024), D(1, 3, 2024), "02.2024"},
      {D(3, 1, 2024), D(1, 2, 2024), first.Str() + "-" + last.Str()},
  };
  for (const Case& c : cases) {
    ShortStr out;
    PeriodCaption(c.first, c.after, out);
    EXPECT_EQ(out.Str(), c.expected);
  }
  ShortStr out;
  PeriodTitle(D(15, 3, 2024), 4, out);
  EXPECT_EQ(out, "II.03.2024");
  PeriodTitle(D(25, 3, 2024), 4, out);
  EXPECT_EQ(out, "III.03.2024");
  PeriodTitle(D(25, 3, 2024), 7, out);
  EXPECT_EQ(out, "2024");
  PeriodCaptionByKind(D(1, 3, 2024), D(10, 3, 2024), 4, out);
  EXPECT_EQ(out, "I.03.2024");
}

TEST_F(Periods, PeriodOfKindFollowsTheWorkingDate) {
  ShellSettings.WorkingDate = D(15, 11, 2024);
  DayNumber first = 0, after = 0;
  // Kinds are numbered differently from those of NextPeriodStart: 2 is the quarter here, the
  // five-day part there.
  ASSERT_TRUE(GetPeriodOfKind(2, first, after));
  EXPECT_EQ(first, D(1, 10, 2024));
  EXPECT_EQ(after, D(1, 1, 2025));
  ASSERT_TRUE(GetPeriodOfKind(3, first, after));
  EXPECT_EQ(first, D(1, 11, 2024));
  EXPECT_EQ(after, D(1, 12, 2024));
  ASSERT_TRUE(GetPeriodOfKind(1, first, after));
  EXPECT_EQ(first, D(1, 1, 2023));
  ASSERT_TRUE(GetPeriodOfKind(4, first, after));
  EXPECT_EQ(after, D(1, 1, 2016));
  // A refused kind also overwrites the date left by the call before.
  EXPECT_FALSE(GetPeriodOfKind(0, first, after));
  EXPECT_EQ(first, kNoDate);
  ShortStr caption;
  CurrentPeriodCaption(caption);  // kind 0: no period
  EXPECT_TRUE(caption.Empty());
}

TEST_F(Periods, ClosedPeriodDateOnlyWithItsOption) {
  ShellSettings.ClosedPeriodDate = D(1, 4, 2024);
  // A start value other than 0 shows that the refused call clears the date itself.
  DayNumber date = 1;
  EXPECT_FALSE(GetClosedPeriodDate(date));
  EXPECT_EQ(date, 0);
  ShellSettings.ProgramOptions.OptionFlags |= kOptionClosedPeriod;
  EXPECT_TRUE(GetClosedPeriodDate(date));
  EXPECT_EQ(date, D(1, 4, 2024));
}

TEST(PasswordTransform, RunningXorWithZeroAndBlankRules) {
  // The conversion switch is global: the test runs with it off and puts the old state back at its
  // end.
  bool conversion = CodePageConversionOn();
  SetCodePageConversion(false);
  // Worked by hand: length 3, sum 3 + 'a' + 'b' + 'c' = 0x29.
  ShortStr text("abc");
  PasswordTransform(text, 15);
  EXPECT_EQ(text.Length(), 3);
  // The full sum is 297, of which the low byte 0x29 is kept. Each result is the running value for
  // the next character: 0x48, 0x2A, 0x49.
  EXPECT_EQ(uint8_t(text[0]), 0x29 ^ 'a');
  EXPECT_EQ(uint8_t(text[1]), (0x29 ^ 'a') ^ 'b');
  EXPECT_EQ(uint8_t(text[2]), ((0x29 ^ 'a') ^ 'b') ^ 'c');
  // Beyond the limit nothing is summed or changed but trailing blanks.
  ShortStr limited("ab  ");
  PasswordTransform(limited, 2);
  EXPECT_EQ(limited[2], 'I');
  EXPECT_EQ(limited[3], 'I');
  // A running value of 0 becomes "0".
  bool sawZero = false;
  // Looks for two characters whose second running value is 0 while the first is not. The first
  // such pair is 127 and 127: 2 + 127 + 127 = 256 is 0 in a byte, 0 ^ 127 = 127, and 127 ^ 127 =
  // 0.
  for (int a = 1; a < 256 && !sawZero; ++a)
    for (int b = 1; b < 256 && !sawZero; ++b) {
      uint8_t sum = uint8_t(2 + a + b);
      uint8_t first = uint8_t(sum ^ a);
      if (first == 0 || uint8_t(first ^ b) != 0) continue;
      char raw[3] = {char(a), char(b), 0};
      ShortStr candidate(std::string_view(raw, 2));
      PasswordTransform(candidate, 20);
      EXPECT_EQ(candidate[1], '0');
      sawZero = true;
    }
  EXPECT_TRUE(sawZero);
  SetCodePageConversion(conversion);
}

TEST(EditionValues, TypeAndFamily) {
  ShortStr type;
  EditionType(type);
  EXPECT_EQ(type.Length(), 12);
  ShortStr family;
  EditionFamily(family);
  EXPECT_EQ(family.Str(), IsCustomAccountTerm() ? "OEM" : "\xC7\xC0\xD0\xC5\xC2\xC8\xCA");
}
