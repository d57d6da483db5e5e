// Value type names, type sets, compatibility, output field texts, and the
// locale module's numbers and money in words.
#include "script_test_support.h"

#include "core/number_display.h"
#include "accounting/typed_value.h"
#include "script/runtime/value_types.h"

#include <cstring>
#include <limits>

// Checks how script value types are named, matched and turned into text, and how typed values and
// numbers are stored. The fixture adds nothing to ScriptTest: the tests use it for the module, the
// collected messages and the texts looked up by number, while the storage test at the end is a
// plain TEST that needs none of these. Results are written into a ShortStr or ValueBuffer passed
// in, and one buffer serves several calls, so each result is checked before the next call replaces
// it.
class ValueTypesTest : public ScriptTest {};

TEST_F(ValueTypesTest, TypeSetsListNamesInCodeOrder)
{
    ShortStr names;
    // 0x9E sets bits 1, 2, 3, 4 and 7, so five names are listed, and bit 7 is the one that yields
    // text 22005.
    TypeSetNames(0x9E, names);
    EXPECT_EQ(names.Str(), Text(22001) + ", " + Text(22002) + ", " + Text(22003) + ", " + Text(22004) + ", " + Text(22005));
    TypeSetNames(0x20, names);  // a definition is named like "any"
    EXPECT_EQ(names.Str(), Text(22000));
    TypeSetNames(0, names);
    EXPECT_TRUE(names.Empty());
    TypeSetNames(TypeBit(21) | TypeBit(22) | 0xFF800000u, names);  // 21, 22 unknown; 23+ ignored
    EXPECT_EQ(names.Str(), Text(22014) + ", " + Text(22014));
    EXPECT_EQ(ValueTypeName(TypeRequisite).Str(), Text(22002));
    EXPECT_EQ(ValueTypeName(TypeAutomation).Str(), Text(22274));
}

TEST_F(ValueTypesTest, MismatchTexts)
{
    ShortStr text;
    // Two zero codes give one fixed text that names no types. With one real code, as in the next
    // call, the zero side is named by text 22000.
    TypeMismatchText(0, 0, text);
    EXPECT_EQ(text.Str(), Text(22099));
    TypeMismatchText(0, 1, text);
    EXPECT_EQ(text.Str(), Text(22046) + ": " + Text(22000) + " " + Text(22015) + " " + Text(22001));
}

TEST_F(ValueTypesTest, CompatibilityTable)
{
    struct Case { ValueType a, b; bool fits; };
    const Case cases[] = {
        {6, 5, true}, {2, 6, true}, {5, 2, true}, {1, 3, false}, {0, 17, true}, {17, 0, true},
        {4, 4, true}, {8, 9, false}, {7, 1, false}, {2, 1, false},
    };
    // The table holds most pairs in one direction, so the swapped call proves that the check is
    // symmetric. Codes 2, 5 and 6 fit one another, while 1 does not fit 2.
    for (const Case& c : cases) {
        EXPECT_EQ(TypesCompatible(c.a, c.b), c.fits) << int(c.a) << "," << int(c.b);
        EXPECT_EQ(TypesCompatible(c.b, c.a), c.fits);
    }
    TScriptModule* module = Module();
    EXPECT_FALSE(CheckTypesCompatible(module, TypeNumber, TypeDate));
    ASSERT_EQ(MessageTexts().size(), 1u);
    EXPECT_EQ(MessageTexts()[0], Text(22046) + ": " + Text(22001) + " " + Text(22015) + " " + Text(22003));
    EXPECT_EQ(ScriptMessages().Messages[0]->Severity, SeverityCompileError);
    // Messages accumulate in the module's list, so this report lands at index 1, behind the one
    // checked above. The set 0x6 has bits 1 and 2, hence the two names.
    ReportTypeSetMismatch(module, 0x6);
    EXPECT_EQ(MessageTexts()[1], Text(14621) + " - " + Text(22001) + ", " + Text(22002));
}

TEST_F(ValueTypesTest, ZeroAsDashAndDateWidths)
{
    ValueBuffer zero;
    zero.SetNumber(0);
    ShortStr out;
    NumberDisplayOptions() = NumberZeroAsDash;
    // The dash is centred in the width: 10 - 1 = 9 blanks are split into 4 before it and 5 after
    // it. At width 255 it comes without padding.
    FormatValueText(zero, TypeNumber, 10, out, 2);
    EXPECT_EQ(out.Str(), "    -     ");
    FormatValueText(zero, TypeNumber, 255, out, 2);
    EXPECT_EQ(out.Str(), "-");
    // The option is set through a returned reference and stays in force until it is assigned
    // again, so it is cleared before the plain form is checked.
    NumberDisplayOptions() = 0;
    FormatValueText(zero, TypeNumber, 10, out, 2);
    EXPECT_EQ(out.Str(), "0.00");

    ValueBuffer date;
    date.SetDate(EncodeDayNumber(5, 3, 2024));
    FormatValueText(date, TypeDate, 8, out, 0);  // the picture dd.mm.yyyy is too wide
    EXPECT_EQ(out.Str(), "05.03.24");
    FormatValueText(date, TypeDate, 10, out, 0);
    EXPECT_EQ(out.Str(), "05.03.2024");
    date.SetDate(kNoDate);
    FormatValueText(date, TypeDate, 8, out, 0);
    EXPECT_TRUE(out.Empty());

    ValueBuffer logical;
    logical.SetLogical(true);
    FormatValueText(logical, TypeLogical, 10, out, 0);
    EXPECT_EQ(out.Str(), Text(17042));
}

TEST_F(ValueTypesTest, NumbersAndMoneyInWords)
{
    struct Case { double x; bool (*convert)(ValueBuffer&); const char* words; };
    const Case cases[] = {
        {0, NumberToWords, "ноль"},
        {123, NumberToWords, "сто двадцать три"},
        {21001, NumberToWords, "двадцать одна тысяча один"},
        {2000000, NumberToWords, "два миллиона"},
        {-5, NumberToWords, "минус пять"},
        {1.5, NumberToWords, "одна целая пятьдесят сотых"},
        {123.45, MoneyToWords, "Сто двадцать три рубля сорок пять копеек"},
        {1.01, MoneyToWords, "Один рубль одна копейка"},
        {11.12, MoneyToWords, "Одиннадцать рублей двенадцать копеек"},
        {122.02, MoneyWithCentsToWords, "Сто двадцать два рубля 02 копейки"},
    };
    for (const Case& c : cases) {
        ValueBuffer value;
        value.SetNumber(c.x);
        // The conversion replaces the number by its words in the same buffer. The cases cover
        // gender (тысяча and копейка take "одна", рубль takes "один") and the numbers 11 and 12,
        // which take the plural form despite their last digits 1 and 2.
        EXPECT_TRUE(c.convert(value));
        EXPECT_EQ(value.Text.Str(), Cp(c.words)) << c.x;
    }
}

TEST_F(ValueTypesTest, TypedValuesKeepTextsAndDates)
{
    TTypedValueList list(5, 5);
    TTypedValue* b = TTypedValue::Create("b", TypeString);
    TTypedValue* a = TTypedValue::Create("a", TypeDate);
    list.AddItem(b);
    list.AddItem(a);
    // The item named "a" was added last yet stands first, so the list orders its items by name and
    // not by insertion.
    EXPECT_EQ(list.At(0), a);
    EXPECT_EQ(list.Find("b"), b);
    EXPECT_EQ(list.Find("B"), nullptr);  // names compare byte for byte
    ValueBuffer in;
    in.SetText("text");
    ASSERT_TRUE(b->SetValue(in, TypeString));
    ValueBuffer out;
    ValueType type = 0;
    b->GetValue(out, type);
    EXPECT_EQ(type, TypeString);
    EXPECT_EQ(out.Text.Str(), "text");
    a->GetValue(out, type);
    // Nothing was assigned to this value: a date value starts out with the current day.
    EXPECT_EQ(out.Date(), Today());
}

// Whole numbers built with integer operations have exactly the bytes the
// FPU's conversion gives; the finiteness test reads the exponent.
TEST(ValueTypes, NumberStorageByIntegerOperations)
{
    // 9007199254740993 is 2^53 + 1, which a double cannot hold, so a detour through double would
    // show here. INT64_MIN has a magnitude of 2^63, which does not fit a positive int64.
    const std::int64_t cases[] = {0, 1, -1, 2, 3, -7, 1000, 65535, 20000, -123456789, 9007199254740993LL,
                                  INT64_MAX, INT64_MIN};
    for (std::int64_t n : cases) {
        std::uint8_t built[NumberStorageSize], converted[NumberStorageSize];
        WholeNumberStorage(built, n);
        const long double x = static_cast<long double>(n);
        CopyNumberStorage(converted, &x);
        EXPECT_EQ(0, std::memcmp(built, converted, NumberStorageSize)) << n;
        EXPECT_TRUE(FiniteNumberStorage(built)) << n;
    }
    // Infinities and NaN share the exponent with all bits set and differ in sign and fraction, so
    // one look at the exponent has to reject the three of them.
    for (long double x : {std::numeric_limits<long double>::infinity(), -std::numeric_limits<long double>::infinity(),
                          std::numeric_limits<long double>::quiet_NaN()}) {
        std::uint8_t storage[NumberStorageSize];
        CopyNumberStorage(storage, &x);
        EXPECT_FALSE(FiniteNumberStorage(storage));
    }
}
