// Strict, lenient and guarded number parsing, value-text clean-ups, the
// separators of the user locale and the library's string table.
#include <gtest/gtest.h>

#include "sheet/tasks/number_text.h"

// Spaces, no-break spaces, commas and apostrophes are dropped as grouping marks. A text that has
// nothing else, like " , ", is refused and not read as 0.
TEST(NumberParsing, LenientIntegers) {
  struct Case {
    const wchar_t* text;
    bool ok;
    int value;
  } cases[] = {{L"1 234", true, 1234}, {L"1,234", true, 1234}, {L"1\u00A0234", true, 1234},
               {L"1'234", true, 1234}, {L"12a", false, 0},     {L"", false, 0}, {L" , ", false, 0}};
  for (const Case& c : cases) {
    // No case expects -5, so finding it afterwards shows that a failed parse left the output
    // alone.
    int value = -5;
    EXPECT_EQ(ParseIntLenient(c.text, value), c.ok) << c.text;
    EXPECT_EQ(value, c.ok ? c.value : -5) << c.text;
  }
}

// A lone comma is the decimal mark ("1,5" is 1.5). With a point present, or when repeated, commas
// are grouping: "12,3,4.5" is 1234.5. Two points are refused.
TEST(NumberParsing, LenientDoubles) {
  struct Case {
    const wchar_t* text;
    bool ok;
    double value;
  } cases[] = {{L"1,5", true, 1.5},         {L"1,234.5", true, 1234.5}, {L"1,234,567", true, 1234567},
               {L"1.2.3", false, 0},        {L"1 234,5", true, 1234.5}, {L"12,3,4.5", true, 1234.5},
               {L"-0.25", true, -0.25},     {L"abc", false, 0},         {L"", false, 0}};
  for (const Case& c : cases) {
    double value = -5;
    EXPECT_EQ(ParseDoubleLenient(c.text, value), c.ok) << c.text;
    EXPECT_DOUBLE_EQ(value, c.ok ? c.value : -5) << c.text;
  }
}

// A leading blank, one sign and an exponent pass. A decimal comma, a trailing blank, overflow, a
// second sign and non-ASCII digits do not.
TEST(NumberParsing, StrictDoublesIgnoreTheProcessLocale) {
  double value = 0;
  EXPECT_TRUE(tblx::ParseDoubleStrict(L" -1.5e3", value));
  EXPECT_DOUBLE_EQ(value, -1500);
  EXPECT_TRUE(tblx::ParseDoubleStrict(L"+0.1", value));
  EXPECT_DOUBLE_EQ(value, 0.1);
  for (const wchar_t* bad : {L"", L"1,5", L"1.5 ", L"1e999", L"+-1", L"\u0661"})
    EXPECT_FALSE(tblx::ParseDoubleStrict(bad, value)) << bad;
}

// Leading zeros or too many digits mark a code that would lose its form as a number. 1234567890
// would fit an int and is still refused, while "-0123" passes because of its sign. For doubles the
// limit lies between 15 and 16 digits, as a double keeps 15 decimal digits reliably.
TEST(NumberParsing, DigitCodesStayText) {
  int i = -1;
  EXPECT_FALSE(tblx::ParseIntGuarded(L"0123", i));
  EXPECT_TRUE(tblx::ParseIntGuarded(L"0", i));
  EXPECT_EQ(i, 0);
  EXPECT_FALSE(tblx::ParseIntGuarded(L"1234567890", i));
  EXPECT_TRUE(tblx::ParseIntGuarded(L"-0123", i));
  EXPECT_EQ(i, -123);
  EXPECT_TRUE(tblx::IsDigitCodeDouble(L"1234567890123456"));
  EXPECT_FALSE(tblx::IsDigitCodeDouble(L"123456789012345"));
  EXPECT_TRUE(tblx::IsAllDigits(L""));
  double d = 0;
  EXPECT_FALSE(tblx::ParseDoubleGuarded(L"0012", d));
}

// A CR LF pair becomes one line feed, not two, a break at the end is dropped, and a tab turns into
// a space.
TEST(ValueTexts, LineBreaksAndCopyOnWrite) {
  std::wstring text = L"a\r\nb\rc\r";
  tblx::NormalizeLineBreaks(text);
  EXPECT_EQ(text, L"a\nb\nc");
  text = L"x\ty";
  tblx::NormalizeLineBreaks(text);
  EXPECT_EQ(text, L"x y");

  // IsCopied shows whether a clean-up had to change anything; the source string itself must read
  // the same afterwards.
  const std::wstring clean = L"plain";
  CopyOnWriteText view(clean);
  view.NormalizeLineBreaks();
  EXPECT_FALSE(view.IsCopied());
  const std::wstring dirty = L"a\tb";
  CopyOnWriteText changed(dirty);
  changed.NormalizeLineBreaks();
  EXPECT_TRUE(changed.IsCopied());
  EXPECT_EQ(changed.Text(), L"a b");
  EXPECT_EQ(dirty, L"a\tb");
}

// The type decides the clean-up. As type 3, "12 345,60" loses its space and gets the decimal mark
// of the formats, a point or a comma; as type 2 the comma is grouping and goes. Type 1 is text and
// stays untouched.
TEST(ValueTexts, NormalizedToTheSeparators) {
  tblx::DataFormats comma;
  comma.decimalSeparator = L',';
  tblx::DataFormats point;
  struct Case {
    const tblx::DataFormats* formats;
    int type;
    const wchar_t* in;
    const wchar_t* out;
  } cases[] = {
      {&comma, 3, L"12 345,60", L"12345,60"},  {&point, 3, L"12 345,60", L"12345.60"},
      {&point, 5, L"01/02/2003", L"01.02.2003"}, {&point, 6, L"12.30", L"12:30"},
      {&point, 2, L"1,234 567", L"1234567"},   {&point, 7, L"01-02-2003 12.30.00", L"01.02.2003 12:30:00"},
      {&point, 1, L"1,5", L"1,5"},
  };
  for (const Case& c : cases) {
    const std::wstring source = c.in;
    CopyOnWriteText text(source);
    c.formats->NormalizeValueText(c.type, text);
    EXPECT_EQ(text.Text(), c.out) << c.in;
  }
  const std::wstring already = L"1.5";
  CopyOnWriteText unchanged(already);
  point.NormalizeValueText(3, unchanged);
  EXPECT_FALSE(unchanged.IsCopied());
}

// This reads the settings of the user running the tests, so it passes only where these separators
// are set.
TEST(ValueTexts, UserLocaleSeparatorsAreRussian) {
  tblx::DataFormats formats{tblx::WinDataFormatsProvider()};
  EXPECT_EQ(formats.decimalSeparator, L',');
  EXPECT_EQ(formats.dateSeparator, L'.');
  EXPECT_EQ(formats.timeSeparator, L':');
}

TEST(StringTable, RussianTextsByNumber) {
  EXPECT_EQ(tblx::LoadResourceText(1001), L"\u042D\u043A\u0441\u043F\u043E\u0440\u0442 \u0432 Excel");
  EXPECT_EQ(tblx::LoadResourceText(1024), L"\u042D\u043A\u0441\u043F\u043E\u0440\u0442 \u0432 XML");
  EXPECT_EQ(tblx::LoadResourceText(1023), L"\u0414\u0430\u043D\u043D\u044B\u0435 \u0434\u043B\u044F ");
  std::wstring limit = tblx::LoadResourceText(1018);
  EXPECT_NE(limit.find(L"%N%"), std::wstring::npos);
  EXPECT_NE(limit.find(L",\n"), std::wstring::npos);
  for (unsigned id = 1001; id <= 1031; ++id) EXPECT_FALSE(tblx::LoadResourceText(id).empty()) << id;
  // A number just past the table gives an empty text, not an error.
  EXPECT_EQ(tblx::LoadResourceText(1032), L"");
}

TEST(FileUrls, PathBecomesFileUrl) {
  std::wstring url;
  ASSERT_TRUE(tblx::FileUrlFromPath(L"C:\\out\\t.xls", url));
  // rfind from position 0 tests for the prefix alone; the exact form of the slashes is left open.
  EXPECT_EQ(url.rfind(L"file:", 0), 0u);
  EXPECT_NE(url.find(L"t.xls"), std::wstring::npos);
}
