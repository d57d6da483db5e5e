// Numbers, logic, periods, strings, dates, numbers in words and number
// lists, words and wrapping: built-in calls evaluated as constants.
#include "builtins_support.h"

#include <cmath>

#include "core/date_text.h"
#include "core/day_number.h"
#include "script/builtins/builtin_errors.h"
#include "script/builtins/builtin_host.h"
#include "script/builtins/number_words.h"
#include "script/builtins/word_text.h"
#include "script/compiler/constants.h"

class ValueBuiltinsTest : public RegistryTest {};

TEST_F(ValueBuiltinsTest, Numbers)
{
    struct Case { const char* text; long double value; };
    // РУБЛИ and КОПЕЙКИ round to whole hundredths before splitting: 12.999 becomes 13.00, giving
    // 13 and 0. For -12.34 both parts keep the sign. ОКРУГЛИТЬ uses two decimals when the second
    // argument is absent, and a negative count rounds left of the point, so 1234.5 with -2 gives
    // 1200. Positions start at 1, with 0 for not found. Weekdays run from Monday as 1 to Sunday as
    // 7. Empty words between separators are not counted.
    const Case cases[] = {
        {"АБС(-3.5)", 3.5L},          {"ЭКСП(0)", 1},             {"ЭКСП(1)", 2.718281828459045L},
        {"ЛН(1)", 0},                 {"РУБЛИ(12.999)", 13},      {"КОПЕЙКИ(12.999)", 0},
        {"РУБЛИ(-12.34)", -12},       {"КОПЕЙКИ(-12.34)", -34},   {"ОКРУГЛИТЬ(1234.5, -2)", 1200},
        {"ОКРУГЛИТЬ(2.5, 0)", 3},     {"ОКРУГЛИТЬ(1.23456)", 1.23L}, {"МИН(3, 2)", 2},
        {"МАКС(3, 2)", 3},            {"СЛУЧАЙНОЕ(1)", 0},        {"ДЛИНА(\"ABCDE\")", 5},
        {"ПОЗИЦИЯ(\"CD\", \"ABCDE\")", 3}, {"ПОЗИЦИЯ(\"X\", \"ABCDE\")", 0}, {"КОД_СИМВОЛА(\"\")", 0},
        {"КОД_СИМВОЛА(\"A\")", 65},   {"ЧИСЛО_ИЗ_СТРОКИ(\" 12.5 \")", 12.5L},
        {"ДЕНЬ(05.06.2024)", 5},      {"МЕСЯЦ(05.06.2024)", 6},   {"ГОД(05.06.24)", 2024},
        {"ДЕНЬ_НЕДЕЛИ(08.01.1900)", 1}, {"ДЕНЬ_НЕДЕЛИ(07.01.1900)", 7},
        {"ЧИСЛО_СЛОВ(\",a,,b,\", \",\")", 2}, {"ЧИСЛО_СЛОВ(\"a b\", \"\")", 0},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(double(Number(Cp(c.text))), double(c.value), 1e-9) << c.text;
    // The result cannot be predicted, so repeated draws check only membership: for argument 3 the
    // values are 0, 1 and 2, with 3 itself excluded. That is also why СЛУЧАЙНОЕ(1) can stand in
    // the table above with the fixed result 0.
    for (int i = 0; i < 20; ++i) {
        const long double r = Number(Cp("СЛУЧАЙНОЕ(3)"));
        EXPECT_TRUE(r == 0 || r == 1 || r == 2) << double(r);
    }
}

// The result takes the type of the chosen argument, so the type is checked before the matching
// member of the buffer is read.
TEST_F(ValueBuiltinsTest, ConditionalAndMinMaxKeepTheirTypes)
{
    ValueBuffer value;
    ValueType type = 0;
    // The two branches may differ in type: the same expression yields a string or a number
    // depending on the condition alone.
    ASSERT_TRUE(Eval(Cp("?(ЛОЖЬ, 1, \"b\")"), value, type));
    EXPECT_EQ(type, TypeString);
    EXPECT_EQ(value.Text.Str(), "b");
    ASSERT_TRUE(Eval(Cp("?(ИСТИНА, 1, \"b\")"), value, type));
    EXPECT_EQ(type, TypeNumber);
    EXPECT_EQ(double(value.Number()), 1.0);
    // Strings compare with regard to case: "B" (66) is below "a" (97).
    EXPECT_EQ(String(Cp("МИН(\"a\", \"B\")")), "B");
    EXPECT_EQ(String(Cp("МАКС(\"a\", \"B\")")), "a");
    // Dates are compared as dates and the result stays a date instead of turning into a plain
    // number.
    ASSERT_TRUE(Eval(Cp("МАКС(01.01.2020, 02.01.2020)"), value, type));
    EXPECT_EQ(type, TypeDate);
    EXPECT_EQ(value.Date(), EncodeDayNumber(2, 1, 2020));
    // Unlike the branches of the conditional, МИН needs arguments that can be compared, so a
    // number with a string fails the evaluation.
    EXPECT_FALSE(Eval(Cp("МИН(1, \"a\")"), value, type));
}

TEST_F(ValueBuiltinsTest, Strings)
{
    struct Case { const char* text; const char* value; };
    // ПОДСТРОКА treats start 0 as 1 and gives an empty text past the end. В_СТРОКУ pads on the
    // left and does not cut a text longer than the width; the _НУЛИ form pads texts on the right
    // but puts zeros after a number's sign, so -12 in width 6 is -00012. Width 255 adds no
    // padding. ОТРЕЗАТЬ_СТРОКУ drops the space left at the cut, and splits a word only when no
    // space allows a break.
    const Case cases[] = {
        {"ПОДСТРОКА(\"ABCDE\", 2)", "BCDE"},     {"ПОДСТРОКА(\"ABCDE\", 2, 2)", "BC"},
        {"ПОДСТРОКА(\"ABCDE\", 0, 2)", "AB"},    {"ПОДСТРОКА(\"ABCDE\", 9)", ""},
        {"ПРОПИСНЫЕ(\"abcабв\")", "ABCАБВ"},     {"СТРОЧНЫЕ(\"ABCАБВ\")", "abcабв"},
        {"СИМВОЛ(65)", "A"},                     {"ЧАСТЬ_КОДА(\"60/1/2\", 3)", "2"},
        {"ЧАСТЬ_КОДА(\"60/1/2\", 4)", ""},       {"В_СТРОКУ(\"ab\", 5)", "   ab"},
        {"В_СТРОКУ_НУЛИ(\"ab\", 5)", "ab   "},   {"В_СТРОКУ(12, 6)", "    12"},
        {"В_СТРОКУ_НУЛИ(-12, 6)", "-00012"},     {"В_СТРОКУ(09:05:30, 8, 5)", "   09:05"},
        {"В_СТРОКУ(\"abcdef\", 3)", "abcdef"},   {"В_СТРОКУ(1.5, 255, 2)", "1.50"},
        {"СЛОВО(\",a,,b,\", \",\", 2)", "b"},    {"СЛОВО(\",a,,b,\", \",\", 3)", ""},
        {"СЛОВО(\"a b\", \"\", 1)", ""},         {"ОТРЕЗАТЬ_СТРОКУ(\"abc def\", 4)", "abc"},
        {"ОТРЕЗАТЬ_СТРОКУ(\"abc def\", 3)", "abc"}, {"ОТРЕЗАТЬ_СТРОКУ(\"abcdef\", 3)", "abc"},
        {"ПЕРЕНОС_ТЕКСТА(\"aaa bbb ccc\", 5)", "aaa\rbbb\rccc"},
        {"ЧИСЛО_ПО_АНГЛИЙСКИ(1234)", "One thousand, two hundred and thirty-four "},
        {"СПИСОК_НОМЕРОВ(\"1,3-5\")", "1,3,4,5$"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(String(Cp(c.text)), Cp(c.value)) << c.text;
    ValueBuffer value;
    ValueType type = 0;
    // Text that is no number is an ordinary false answer here, whereas ЧИСЛО_ИЗ_СТРОКИ fails with
    // an error on such text. Leading digits are not enough, as 12a shows.
    ASSERT_TRUE(Eval(Cp("ЭТО_ЧИСЛО(\"12a\")"), value, type));
    EXPECT_EQ(type, TypeLogical);
    EXPECT_FALSE(value.Logical());
    ASSERT_TRUE(Eval(Cp("ЭТО_ЧИСЛО(\"-1.5\")"), value, type));
    EXPECT_TRUE(value.Logical());
}

TEST_F(ValueBuiltinsTest, Dates)
{
    struct Case { const char* text; DayNumber date; };
    // Days and months past the end carry forward. February 2024 has 29 days, so day 31 lands on 2
    // March; month 25 of 2023 is 24 months after January 2023, thus January 2025. A year of 124 is
    // counted from 1900 and gives 2024. Numeric strings are accepted as parts.
    const Case cases[] = {
        {"ДАТА_ИЗ(31, 2, 2024)", EncodeDayNumber(2, 3, 2024)},
        {"ДАТА_ИЗ(1, 13, 2023)", EncodeDayNumber(1, 1, 2024)},
        {"ДАТА_ИЗ(15, 6, 124)", EncodeDayNumber(15, 6, 2024)},
        {"ДАТА_ИЗ(\"15\", \"6\", \"2024\")", EncodeDayNumber(15, 6, 2024)},
        {"ДАТА_ИЗ(1, 25, 2023)", EncodeDayNumber(1, 1, 2025)},
    };
    for (const Case& c : cases) {
        ValueBuffer value;
        ValueType type = 0;
        ASSERT_TRUE(Eval(Cp(c.text), value, type)) << c.text;
        EXPECT_EQ(type, TypeDate);
        EXPECT_EQ(value.Date(), c.date) << c.text;
    }
    // Carrying works upward only: day 0 and month 0 are errors and do not step back to the
    // previous month or year. A date given in place of the year has its own message, and a carry
    // of 99998 days, over 270 years past 2078, is refused.
    EXPECT_TRUE(FailsWith(Cp("ДАТА_ИЗ(0, 5, 2024)"), TextBadDate));
    EXPECT_TRUE(FailsWith(Cp("ДАТА_ИЗ(1, 0, 2024)"), TextBadDate));
    EXPECT_TRUE(FailsWith(Cp("ДАТА_ИЗ(1, 1, 01.01.2024)"), 22086));
    EXPECT_TRUE(FailsWith(Cp("ДАТА_ИЗ(99999, 1, 2078)"), TextBadDate));
    // Day numbers wrap modulo 7 onto texts 12085 to 12091: 7 gives offset 0, 1 gives 1 and -1
    // gives 6. Months wrap modulo 12 from text 12073, with month 1 at offset 0, so 13 gives the
    // first text and 0 the last.
    EXPECT_EQ(String(Cp("НАЗВАНИЕ_ДНЯ(7)")), Text(12085));
    EXPECT_EQ(String(Cp("НАЗВАНИЕ_ДНЯ(-1)")), Text(12091));
    EXPECT_EQ(String(Cp("НАЗВАНИЕ_ДНЯ(1)")), Text(12086));
    EXPECT_EQ(String(Cp("НАЗВАНИЕ_МЕСЯЦА(13)")), Text(12073));
    EXPECT_EQ(String(Cp("НАЗВАНИЕ_МЕСЯЦА(0)")), Text(12084));
    ShortStr words;
    // The expected words come from the same converter the program uses, so this checks the date
    // and the flag handed to it, not the wording.
    DayNumberToText(EncodeDayNumber(5, 6, 2024), false, words);
    EXPECT_EQ(String(Cp("ДАТА_ПРОПИСЬЮ(05.06.2024)")), words.Str());
}

TEST_F(ValueBuiltinsTest, ErrorsAreReported)
{
    struct Case { const char* text; std::uint16_t message; };
    // The list "1 2" stands here twice because one call reports two messages, and each row looks
    // for one of them. The list "0-255" has only valid values, but written out it takes 914
    // characters, more than the 255 a short string holds. Arguments above 255 for a word number,
    // width or position share message 22139.
    const Case cases[] = {
        {"ЛН(0)", TextLogOfNonPositive},
        {"ЛН(-1)", TextLogOfNonPositive},
        {"ОКРУГЛИТЬ(1, 10)", TextDecimalsRange},
        {"ЧИСЛО_ИЗ_СТРОКИ(\"x1\")", TextNotANumber1},
        {"СЛОВО(\"a\", \" \", 300)", 22139},
        {"ПЕРЕНОС_ТЕКСТА(\"a\", 256)", 22139},
        {"ПОДСТРОКА(\"a\", 256)", 22139},
        {"СПИСОК_НОМЕРОВ(\"5-3\")", TextNumberListInvalid},
        {"СПИСОК_НОМЕРОВ(\"1 2\")", TextNumberListAdjacent},
        {"СПИСОК_НОМЕРОВ(\"1 2\")", TextNumberListInvalid},
        {"СПИСОК_НОМЕРОВ(\"\")", TextNumberListEmpty},
        {"СПИСОК_НОМЕРОВ(\"1.2\")", TextNumberListDot},
        {"СПИСОК_НОМЕРОВ(\",1\")", TextNumberListSeparator},
        {"СПИСОК_НОМЕРОВ(\"1,,2\")", TextNumberListSeparator},
        {"СПИСОК_НОМЕРОВ(\"1, ;2\")", TextNumberListSeparator},
        {"СПИСОК_НОМЕРОВ(\"1-\")", TextNumberListSeparator},
        {"СПИСОК_НОМЕРОВ(\"a\")", TextNumberListInvalid},
        {"СПИСОК_НОМЕРОВ(\"0-255\")", TextNumberListTooLong},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(FailsWith(Cp(c.text), c.message)) << c.text;
    // A byte out of range in the character built-in gives the empty text.
    ValueBuffer value;
    ValueType type = 0;
    Eval(Cp("СИМВОЛ(256)"), value, type);
    EXPECT_TRUE(HasMessageStarting(22139));
}

TEST_F(ValueBuiltinsTest, LogicalsTimeAndPeriod)
{
    ValueBuffer value;
    ValueType type = 0;
    ASSERT_TRUE(Eval(Cp("ИСТИНА"), value, type));
    EXPECT_EQ(type, TypeLogical);
    EXPECT_TRUE(value.Logical());
    ASSERT_TRUE(Eval(Cp("ТЕКУЩЕЕ_ВРЕМЯ"), value, type));
    EXPECT_EQ(type, TypeTime);
    // The time depends on the clock, so only its range is checked: seconds since midnight, 0 to
    // 86399.
    EXPECT_GE(value.Time(), 0);
    EXPECT_LT(value.Time(), 86400);
    // The host callbacks are global, so the test replaces them to get fixed dates.
    BuiltinHost.ReportingPeriod = [](DayNumber& first, DayNumber& last) {
        first = EncodeDayNumber(1, 1, 2023);
        last = EncodeDayNumber(31, 12, 2023);
    };
    BuiltinHost.WorkingDate = [] { return EncodeDayNumber(15, 3, 2023); };
    ASSERT_TRUE(Eval(Cp("КОНЕЦ_ПЕРИОДА"), value, type));
    // The period end is exclusive: the host gives 31 December 2023 as the last day and the
    // built-in answers with the day after it.
    EXPECT_EQ(value.Date(), EncodeDayNumber(1, 1, 2024));
    ASSERT_TRUE(Eval(Cp("НАЧАЛО_ПЕРИОДА"), value, type));
    EXPECT_EQ(value.Date(), EncodeDayNumber(1, 1, 2023));
    ASSERT_TRUE(Eval(Cp("РАБОЧАЯ_ДАТА"), value, type));
    EXPECT_EQ(value.Date(), EncodeDayNumber(15, 3, 2023));
    ASSERT_TRUE(Eval(Cp("ФИЛЬТР_АКТИВЕН"), value, type));
    EXPECT_FALSE(value.Logical());
    // Puts the default host back so that later tests do not see the fixed period and date.
    BuiltinHost = TBuiltinHost();
}

TEST(NumberWords, English)
{
    struct Case { long double number; const char* words; };
    // The number is rounded to a whole first, so 0.4 is Zero and 0.5 is One. Number words end with
    // a space, but Zero and the out-of-range text do not. Groups are joined by commas, with "and"
    // only before the last part: 1100 becomes one thousand and one hundred.
    const Case cases[] = {
        {0.4L, "Zero"}, {0.5L, "One "}, {-7, "Minus seven "}, {2000000, "Two million "},
        {1000005, "One million and five "}, {100, "One hundred "}, {1001, "One thousand and one "},
        {1e15L, "Out of range!"}, {21, "Twenty-one "}, {999999999999999.0L,
        "Nine hundred ninety-nine trillion, nine hundred ninety-nine billion, nine hundred ninety-nine million, "
        "nine hundred ninety-nine thousand, nine hundred and ninety-nine "},
        {1100, "One thousand and one hundred "}, {115, "One hundred and fifteen "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NumberInEnglish(c.number), c.words) << double(c.number);
}

TEST(NumberWords, ListsOfNumbers)
{
    struct Case { const char* text; const char* list; };
    // The output is sorted, ranges are written out and a dollar sign closes the list. Values above
    // 255 are dropped without an error: "300, 400" leaves just the sign, and "250-300" stops at
    // 255.
    const Case cases[] = {
        {"1,3-5", "1,3,4,5$"}, {"300, 400", "$"}, {"5;1 ,2", "1,2,5$"}, {"3-3", "3$"}, {"250-300", "250,251,252,253,254,255$"},
    };
    for (const Case& c : cases) {
        ShortStr out;
        EXPECT_TRUE(NormalizeNumberList(nullptr, ShortStr(c.text), out)) << c.text;
        EXPECT_EQ(out.Str(), c.list) << c.text;
    }
}

TEST(WordTexts, ZeroTerminatedWords)
{
    const CharSet comma(",");
    EXPECT_EQ(CountWordsInText(",a,,bc,", comma), 2);
    EXPECT_EQ(CountWordsInText(nullptr, comma), 0);
    // Words are numbered from 1 and empty ones are skipped, so word 2 is bc. The result is a
    // separate string that the caller frees with CStrFree; null means there is no such word.
    char* word = WordOfText(2, ",a,,bc,", comma);
    ASSERT_NE(word, nullptr);
    EXPECT_STREQ(word, "bc");
    CStrFree(word);
    EXPECT_EQ(WordOfText(3, ",a,,bc,", comma), nullptr);
    // Only the word is exchanged: the separators around it, doubled ones included, stay as they
    // were.
    char* replaced = ReplaceWordOfText(2, ",a,,bc,", comma, "XYZ");
    ASSERT_NE(replaced, nullptr);
    EXPECT_STREQ(replaced, ",a,,XYZ,");
    CStrFree(replaced);
    EXPECT_EQ(ReplaceWordOfText(1, nullptr, comma, "x"), nullptr);
    ShortStr result;
    int lines = 0;
    // The existing line break is kept, and "cdef gh", 7 characters against a width of 5, is broken
    // at its space, which makes three lines.
    WrapTextLines(ShortStr("ab\rcdef gh"), 5, result, lines);
    EXPECT_EQ(result.Str(), "ab\rcdef\rgh");
    EXPECT_EQ(lines, 3);
}
