// The constant evaluator as tables of source texts with expected values,
// types or message ids; the range conversions of built-in arguments.
#include "script_test_support.h"

#include <cmath>

#include "core/day_number.h"
#include "script/compiler/builtin_descriptors.h"
#include "script/compiler/constants.h"
#include "script/compiler/lexer.h"

// Feeds source texts to the constant evaluator and checks the value, the type, the column where
// reading stopped or the message reported. Read loads the text into the lexer's global state, and
// ReadConstantToken takes the constant from there; Number wraps it for texts that must give a
// number. The later tests go one level up, to texts that must be used up completely and to a
// module's lines read as one constant, and end with the range conversions. Messages gather in a
// shared list, so its contents carry over from one check to the next until ClearScriptMessages is
// called.
class ConstantsTest : public ScriptTest {
protected:
    // Reads one constant from the text without a module.
    bool Read(const std::string& text, ValueBuffer& value, ValueType& type)
    {
        // The evaluator takes no text argument, so the lexer must hold the text before it is
        // called.
        SetLexerText(ShortStr(text));
        // The type goes in as well as out: TypeNone accepts a constant of whatever type, while a
        // set type makes other constants fail, as WholeTexts shows with TypeString.
        type = TypeNone;
        return ReadConstantToken(nullptr, value, type);
    }
    long double Number(const std::string& text)
    {
        ValueBuffer value;
        ValueType type = 0;
        // The ASSERT macros need a function returning void, so a failed read is only noted here
        // and the value is returned anyway.
        EXPECT_TRUE(Read(text, value, type)) << text;
        EXPECT_EQ(type, TypeNumber) << text;
        return value.Number();
    }
};

TEST_F(ConstantsTest, NumbersAndOperators)
{
    struct Case { const char* text; long double value; };
    // Powers group from the right, so 2^3^2 is 2^9 = 512, and the sign is applied after the power,
    // so -2^2 is -4. Subtraction and division group from the left: 10-4-3 is 3. A percent sign
    // divides by a hundred, which makes 2*50% equal 1.
    const Case cases[] = {
        {"1.5E-3", 0.0015L}, {"2^3^2", 512}, {"-2^2", -4}, {"50%", 0.5L}, {"0^0", 0},
        {"(-8)^(1/3)", 2}, {"(-2)^3", -8}, {"1+2*3", 7}, {"(1+2)*3", 9}, {"10-4-3", 3},
        {".5", 0.5L}, {"+4", 4}, {"2*50%", 1}, {"8/2/2", 2},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(double(Number(c.text)), double(c.value), 1e-9) << c.text;
}

TEST_F(ConstantsTest, LiteralsOfDatesTimesAndStrings)
{
    struct Case { std::string text; ValueType type; DayNumber date; DaySeconds time; std::string string; };
    // Dates are written day first. Two-digit years fall in either century: 03 is 2003 but 51 is
    // 1951. A number added to a date counts whole days with the fraction cut off: 01.02.03 - 1.9
    // goes back one day to 31.01.2003, where rounding would give the 30th.
    const Case cases[] = {
        {"01.02.03", TypeDate, EncodeDayNumber(1, 2, 2003), 0, ""},
        {"01.02.51", TypeDate, EncodeDayNumber(1, 2, 1951), 0, ""},
        {"01.02.2003", TypeDate, EncodeDayNumber(1, 2, 2003), 0, ""},
        {"12:30", TypeTime, 0, 12 * 3600 + 30 * 60, ""},
        {"12:30:15", TypeTime, 0, 12 * 3600 + 30 * 60 + 15, ""},
        {"\"a\"\"b\"", TypeString, 0, 0, "a\"b"},
        {"\"/* not a comment */\"", TypeString, 0, 0, "/* not a comment */"},
        {"\"ab\" + \"cd\"", TypeString, 0, 0, "abcd"},
        {"01.02.03 + 1", TypeDate, EncodeDayNumber(2, 2, 2003), 0, ""},
        {"1 + 01.02.03", TypeDate, EncodeDayNumber(2, 2, 2003), 0, ""},
        {"01.02.03 - 1.9", TypeDate, EncodeDayNumber(31, 1, 2003), 0, ""},
        {"12:30 + 01:45", TypeTime, 0, 14 * 3600 + 15 * 60, ""},
        {"12:30 - 12:00", TypeTime, 0, 30 * 60, ""},
    };
    for (const Case& c : cases) {
        ValueBuffer value;
        ValueType type = 0;
        ASSERT_TRUE(Read(c.text, value, type)) << c.text;
        ASSERT_EQ(type, c.type) << c.text;
        // Just the column that belongs to the row's type is compared; the others hold filler zeros
        // and empty strings.
        if (c.type == TypeDate) { EXPECT_EQ(value.Date(), c.date) << c.text; }
        if (c.type == TypeTime) { EXPECT_EQ(value.Time(), c.time) << c.text; }
        if (c.type == TypeString) { EXPECT_EQ(value.Text.Str(), c.string) << c.text; }
    }
    // The difference of two dates is a plain number of days, not a date.
    EXPECT_EQ(Number("03.02.03 - 01.02.03"), 2);
    ValueBuffer value;
    ValueType type = 0;
    // Reading one constant succeeds even when text is left over; the column tells the caller where
    // to go on.
    ASSERT_TRUE(Read("12:30:15:00", value, type));
    EXPECT_EQ(type, TypeTime);
    EXPECT_EQ(SourceColumn, 9);  // stopped before the third colon
    // A colon with no digit right after it does not make a time, so 12 is read as a number.
    ASSERT_TRUE(Read("12: x", value, type));
    EXPECT_EQ(type, TypeNumber);
    EXPECT_EQ(SourceColumn, 3);  // the colon is left for the caller
    EXPECT_FALSE(Read("1.2.03", value, type));  // not the picture's length
    EXPECT_FALSE(Read("1E+", value, type));
    // The text has three characters, so the failed exponent leaves the column just past its end.
    EXPECT_EQ(SourceColumn, 4);
}

TEST_F(ConstantsTest, RelationsAndLogicals)
{
    struct Case { std::string text; bool value; };
    // The operator words come from the string resources, and the blanks around them keep them
    // apart from their neighbours.
    const std::string And = " " + Text(17045) + " ", Or = " " + Text(17046) + " ", Not = Text(17044) + " ";
    const Case cases[] = {
        {"1 = 1" + And + "2 = 2", true},
        {"1 = 1" + And + "2 = 3", false},
        {"1 = 2" + Or + "2 = 2", true},
        {Not + "1 = 2", true},
        {"\"a\" < \"b\"", true},
        {"2 >= 2", true}, {"2 <> 2", false}, {"3 <= 2", false}, {"3 > 2", true},
        {"\"a1\" = \"a*\"", true},  // equality tests read "*" as a mask
        {"01.02.03 < 02.02.03", true},
        {"1 = 1 + 0", true},  // the right side takes the rest
        {Text(17042) + And + Text(17043), false},
    };
    TBuiltinList table;
    // The logical constants are table-A built-ins.
    for (int i = 0; i < 2; ++i) {
        auto body = i == 0 ? FunctionBody([](TScriptContext*, void*, ValueBuffer& v, ValueType& t) { v.SetLogical(true); t = TypeLogical; return true; })
                           : FunctionBody([](TScriptContext*, void*, ValueBuffer& v, ValueType& t) { v.SetLogical(false); t = TypeLogical; return true; });
        // Number 17042 is the word for true and 17043 the word for false; they get the ids 2 and
        // 3.
        table.AddItem(TBuiltinDescriptor::Create(Text(std::uint16_t(17042 + i)), nullptr, body, nullptr, TypeLogical, std::uint16_t(2 + i), BuiltinConstantSafe));
    }
    // The evaluator finds the two words through this global pointer, which must not outlive the
    // local table.
    BuiltinFunctions = &table;
    for (const Case& c : cases) {
        ValueBuffer value;
        ValueType type = 0;
        ASSERT_TRUE(Read(c.text, value, type)) << c.text;
        ASSERT_EQ(type, TypeLogical) << c.text;
        EXPECT_EQ(value.Logical(), c.value) << c.text;
    }
    BuiltinFunctions = nullptr;
}

TEST_F(ConstantsTest, RejectionsReportTheirMessages)
{
    struct Case { std::string text; std::uint16_t message; };
    const std::string And = " " + Text(17045) + " ";
    // A date may not be subtracted from an earlier one, and a time takes no plain number although
    // a date does. Text with a minus is a type error of the operator, while text plus a number is
    // reported as an unexpected token.
    const Case cases[] = {
        {"03.02.03 - 04.02.03", TextBadAdditiveTypes},
        {"12:00 - 1", TextBadAdditiveTypes},
        {"\"a\" - \"b\"", TextBadAdditiveTypes},
        {"\"a\" + 1", TextUnexpectedToken},
        {"\"a\" * 2", TextMultiplyNeedsNumbers},
        {"10/0", TextDivisionByZero},
        {"\"abc", TextStringNotClosed},
        {"1 = 1" + And + "5", TextLogicalExpected},
        {Text(17044) + " 5", TextLogicalExpected},
        {"unknown", TextUnknownName},
    };
    for (const Case& c : cases) {
        // Without this a message left by an earlier row could satisfy the check of a later one.
        ClearScriptMessages();
        ValueBuffer value;
        ValueType type = 0;
        EXPECT_FALSE(Read(c.text, value, type)) << c.text;
        EXPECT_TRUE(HasMessageStarting(c.message)) << c.text;
    }
    ClearScriptMessages();
    ValueBuffer value;
    ValueType type = 0;
    EXPECT_FALSE(Read("10/0", value, type));
    // A division by zero fails the read but still leaves a defined value, zero.
    EXPECT_EQ(value.Number(), 0);
    EXPECT_EQ(ScriptMessages().Messages[0]->Severity, SeverityRuntimeError);
}

TEST_F(ConstantsTest, WholeTexts)
{
    ValueBuffer value;
    ValueType type = 0;
    // The whole text must be used up: a trailing blank is accepted, while a second constant fails
    // without any message.
    EXPECT_TRUE(ParseConstantText(nullptr, "5 ", value, type));
    EXPECT_EQ(value.Number(), 5);
    type = 0;
    EXPECT_FALSE(ParseConstantText(nullptr, "5 6", value, type));
    EXPECT_TRUE(MessageTexts().empty());
    type = 0;
    EXPECT_FALSE(ParseConstantText(nullptr, "5 +", value, type));
    EXPECT_TRUE(HasMessageStarting(TextConstantFailed));
    // The type passed in is now a demand, so the number 5 is refused.
    type = TypeString;
    ClearScriptMessages();
    EXPECT_FALSE(ParseConstantText(nullptr, "5", value, type));
    EXPECT_TRUE(HasMessageStarting(TextUnexpectedToken));

    // The expression runs over the line end: 1 + from the first line and 2 from the second make 3,
    // with the comment passed over.
    TScriptModule* module = Module({"1 +", "2 // two lines"});
    type = 0;
    // This text stands for a caller in the middle of reading; the evaluation must put it back.
    SetLexerText("outer");
    EXPECT_TRUE(EvaluateModuleText(module, value, type));
    EXPECT_EQ(value.Number(), 3);
    EXPECT_EQ(SourceLine.Str(), "outer");
    EXPECT_FALSE(module->LinesContinue);
}

TEST_F(ConstantsTest, RangeConversions)
{
    std::uint8_t byte = 0;
    EXPECT_TRUE(RealToByte(nullptr, byte, 254.5L));
    EXPECT_EQ(byte, 254);  // ties go to even
    // 255.6 rounds to 256, one above the largest byte.
    EXPECT_FALSE(RealToByte(nullptr, byte, 255.6L));
    EXPECT_TRUE(HasMessageStarting(TextByteOutOfRange));

    ClearScriptMessages();
    std::uint32_t colour = 0;
    EXPECT_TRUE(ParseRgbText(nullptr, "255,0,10", colour));
    // The first number fills the lowest byte and the third is multiplied by 65536: 255 + 655360 =
    // 655615.
    EXPECT_EQ(colour, 255u + 10u * 65536u);
    EXPECT_TRUE(ParseRgbText(nullptr, " 1 , 2 , 3 ", colour));
    EXPECT_FALSE(ParseRgbText(nullptr, "256,0,0", colour));
    // Both messages come from the text with 256, the range error first and then the quoted text;
    // the two good texts added none.
    ASSERT_EQ(MessageTexts().size(), 2u);
    EXPECT_EQ(MessageTexts()[0], Text(22139));
    EXPECT_EQ(MessageTexts()[1], Text(15374) + " \"256,0,0\"");
    EXPECT_FALSE(ParseRgbText(nullptr, "1,2", colour));

    ClearScriptMessages();
    ReportByteRangeError(nullptr);
    EXPECT_EQ(MessageTexts()[0], Text(14626) + " " + Text(12009) + " 1 " + Text(12010) + " 255");
    EXPECT_TRUE(CheckDigitsRange(nullptr, -9));
    EXPECT_FALSE(CheckDigitsRange(nullptr, 10));
    // This is the second message, so -9 was accepted silently and 10 alone was reported.
    EXPECT_EQ(MessageTexts()[1], Text(14652) + " -9 " + Text(14653) + " 9");
    ReportRecordNumberError(nullptr, 42);
    EXPECT_EQ(MessageTexts()[2], FormatShort1(LoadResString(14662), "42").Str());
}
