// Field values of filled blanks: conversions to and from the data model's
// typed values (with the DOS code page), the list text, the comparison used
// for sorting and the stream form of archive records.
#include <gtest/gtest.h>

#include <cstring>

#include "accounting/typed_value.h"
#include "blank_test_support.h"
#include "blanks/archive/byte_stream.h"
#include "blanks/archive/field_value.h"
#include "core/code_page.h"
#include "core/res_text.h"

namespace {

// Gives a fresh typed value its text by hand: the heap string it was created with is disposed
// before the pointer is overwritten, otherwise it would leak. The type defaults to a string, and
// an account type can be passed because its value sits in the same Text member.
std::unique_ptr<TTypedValue> TypedText(std::string_view name, std::string_view text, ValueType type = TypeString)
{
    std::unique_ptr<TTypedValue> value(TTypedValue::Create(name, type));
    DisposeHeapStr(value->Text);
    value->Text = NewHeapStr(text);
    return value;
}

// Builds a text value named "F" with one TTextLine per string. An empty list gives a text with no
// lines, which the tests below tell apart from a text holding one empty line.
std::unique_ptr<TFieldValue> TextValue(std::vector<std::string> lines)
{
    std::vector<TTextLine> textLines;
    for (const auto& line : lines)
        textLines.emplace_back(line);
    return TFieldValue::CreateText("F", textLines);
}

// Takes the first ten bytes of a long double, which is the whole number where long double is the
// 80-bit x87 format; what the compiler adds after them is padding. The returned array owns the
// bytes, so a caller may pass data() of a temporary only to a call that ends within the same
// expression.
std::array<std::uint8_t, 10> ExtendedBytes(long double x)
{
    std::array<std::uint8_t, 10> bytes {};
    std::memcpy(bytes.data(), &x, bytes.size());
    return bytes;
}

}  // namespace

TEST(FieldValue, TypedTextSplitsIntoLinesAtCarriageReturns)
{
    // A text with n carriage returns gives n + 1 lines, so "\r\r" becomes three empty lines and ""
    // becomes a single empty one. The last case pins the length limit: 255 characters go in and
    // 254 come out.
    const struct { std::string text; std::vector<std::string> lines; } cases[] = {
        {"a\rb", {"a", "b"}},
        {"a\r", {"a", ""}},
        {"", {""}},
        {"\r\r", {"", "", ""}},
        {std::string(255, 'x'), {std::string(254, 'x')}},
    };
    for (const auto& c : cases) {
        auto typed = TypedText("NAME", c.text);
        // The value must not depend on the typed one afterwards for these checks to mean much, but
        // here both live to the end of the loop body.
        auto value = TFieldValue::CreateFromTypedValue(typed.get(), false);
        ASSERT_NE(value, nullptr);
        EXPECT_EQ(value->Kind(), FieldValueText);
        EXPECT_EQ(value->Lines(), c.lines) << c.text;
        EXPECT_EQ(value->Name().Text(), "NAME");
    }
    // Account texts are texts too.
    EXPECT_NE(TFieldValue::CreateFromTypedValue(TypedText("A", "01", TypeAccount).get(), false), nullptr);
}

TEST(FieldValue, LinesJoinBackIntoOneTypedTextOfAtMost254Characters)
{
    // The limit counts the joining "\r" too: 200 + 1 + 100 would be 301 characters, so 254 - 201
    // leaves room for 53 of the second line. A text without lines joins to "", which the split
    // turns into one empty line, so that case does not survive a round trip.
    const struct { std::vector<std::string> lines; std::string text; } cases[] = {
        {{"a", "b"}, "a\rb"},
        {{}, ""},
        {{"", ""}, "\r"},
        {{std::string(200, 'x'), std::string(100, 'y')}, std::string(200, 'x') + "\r" + std::string(53, 'y')},
    };
    for (const auto& c : cases) {
        auto typed = TextValue(c.lines)->ToTypedValue(false);
        ASSERT_NE(typed, nullptr);
        EXPECT_EQ(typed->Type, TypeString);
        EXPECT_EQ(HeapStrView(typed->Text), c.text);
        EXPECT_LE(HeapStrView(typed->Text).size(), 254u);
    }
}

TEST(FieldValue, OnlyTheValueKindsOfFieldsConvertAndConstruct)
{
    // These types have no field value to become, so the conversion answers null instead of picking
    // a substitute. A null typed value gets the same answer below.
    for (ValueType type : {TypeNone, TypeDefinition, TypeRequisite, TypeTransaction, TypePosting, TypeChart}) {
        std::unique_ptr<TTypedValue> typed(TTypedValue::Create("X", type));
        EXPECT_EQ(TFieldValue::CreateFromTypedValue(typed.get(), false), nullptr) << int(type);
    }
    EXPECT_EQ(TFieldValue::CreateFromTypedValue(nullptr, false), nullptr);
    // Create takes the raw kind byte, so numbers between the valid kinds (1, 2, 5) must be refused
    // as well as those above them (8, 200).
    for (std::uint8_t kind : {1, 2, 5, 8, 200})
        EXPECT_EQ(TFieldValue::Create(kind, "X"), nullptr) << int(kind);
}

TEST(FieldValue, ScalarKindsRoundTripThroughTypedValuesKeepingAllEightyBits)
{
    // 0.1 has no exact binary form, so its low mantissa bits are set. A detour through a double
    // anywhere on the way would round them off and the comparison with the original would fail.
    const auto tenth = ExtendedBytes(0.1L);
    std::vector<std::unique_ptr<TFieldValue>> values;
    values.push_back(TFieldValue::CreateNumber("N", tenth.data()));
    values.push_back(TFieldValue::CreateDate("D", 45000));
    values.push_back(TFieldValue::CreateLogical("L", true));
    values.push_back(TFieldValue::CreateTime("T", 3661));
    values.push_back(TextValue({"a", "b"}));
    // Each value goes to its typed form and back with the DOS flag off, so neither direction
    // changes a character. The comparison is made against the original value, not against the
    // typed one in between.
    for (const auto& value : values) {
        auto typed = value->ToTypedValue(false);
        ASSERT_NE(typed, nullptr);
        auto back = TFieldValue::CreateFromTypedValue(typed.get(), false);
        ASSERT_NE(back, nullptr);
        EXPECT_TRUE(*back == *value) << value->Name().Text();
    }
}

TEST(FieldValue, TheDosFlagConvertsNameAndTextBetweenCodePages)
{
    const std::string ansi = Cp1251("Сумма");
    std::string oem = ansi;
    // The cast to unsigned char matters: Cyrillic letters have codes above 127, which a signed
    // char would pass on as negative numbers.
    for (char& ch : oem)
        ch = static_cast<char>(AnsiToOemChar(static_cast<unsigned char>(ch)));
    // The typed value is a temporary that lives until the call has returned. The same OEM string
    // serves as name and text, so a conversion that forgot one of the two shows up in the next
    // checks.
    auto value = TFieldValue::CreateFromTypedValue(TypedText(oem, oem).get(), true);
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->Name().Text(), ansi);
    EXPECT_EQ(value->Lines().front(), ansi);
    auto typed = value->ToTypedValue(true);
    EXPECT_EQ(typed->NameView(), oem);
    EXPECT_EQ(HeapStrView(typed->Text), oem);
}

TEST(FieldValue, DisplayTextShowsADashForNothing)
{
    // The word for a true logical is loaded from the resources, so the expected text follows the
    // resource instead of repeating its wording here.
    ShortStr yes;
    LoadResString(17042, yes);
    // The dash stands for a date of 0xFFFF, a time of -1 and a text with no lines. A text whose
    // first line is empty shows "" instead, since only the first line is displayed. The time 3661
    // is 3600 + 60 + 1 seconds, hence 01:01:01.
    const struct { std::unique_ptr<TFieldValue> value; std::string text; } cases[] = {
        {TFieldValue::CreateDate("D", 0xFFFF), "-"},
        {TFieldValue::CreateTime("T", -1), "-"},
        {TFieldValue::CreateTime("T", 3661), "01:01:01"},
        {TextValue({}), "-"},
        {TextValue({"", "b"}), ""},
        {TextValue({"first", "second"}), "first"},
        {TFieldValue::CreateLogical("L", true), yes.Str()},
        {TFieldValue::CreateNumber("N", ExtendedBytes(12.5L).data()), "12.5"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.value->DisplayText().Str(), c.text);
}

TEST(FieldValue, CompareOrdersByKindRulesAndLeavesDifferentKindsEqual)
{
    auto abc = TextValue({"abc"});
    auto abd = TextValue({"ABD"});
    auto abcUpper = TextValue({"ABC"});
    auto none = TextValue({});
    auto number = TFieldValue::CreateNumber("N", ExtendedBytes(1).data());
    auto date = TFieldValue::CreateDate("D", 10);
    // As a signed 16-bit number 0xFFF0 would be -16 and sort before day 10; the table expects it
    // after, so day numbers must compare unsigned.
    auto late = TFieldValue::CreateDate("D", 0xFFF0);
    auto tinyA = TFieldValue::CreateNumber("N", ExtendedBytes(1.0L).data());
    // The step of 1e-18 is above the 80-bit format's spacing near 1 (about 1.1e-19) but far below
    // a double's (about 2.2e-16), so a comparison in doubles would call the two equal.
    auto tinyB = TFieldValue::CreateNumber("N", ExtendedBytes(1.0L + 1e-18L).data());
    const struct { const TFieldValue* a; const TFieldValue* b; int ascending; } cases[] = {
        {abc.get(), abd.get(), -1},
        {abd.get(), abc.get(), 1},
        {abc.get(), abcUpper.get(), 0},
        {number.get(), date.get(), 0},
        {nullptr, abc.get(), -1},
        {abc.get(), nullptr, 1},
        {none.get(), abc.get(), -1},
        {late.get(), date.get(), 1},
        // Differs only beyond a double's precision.
        {tinyA.get(), tinyB.get(), -1},
    };
    for (const auto& c : cases) {
        // The last two arguments are the results for a greater and for a smaller first value.
        // Swapping them reverses the order, as a descending sort needs, while equal values give 0
        // both ways.
        EXPECT_EQ(CompareFieldValues(c.a, c.b, 1, -1), c.ascending);
        EXPECT_EQ(CompareFieldValues(c.a, c.b, -1, 1), -c.ascending);
    }
}

TEST(FieldValue, StoreAndLoadRoundTripWithTheExactStoredSize)
{
    std::vector<std::unique_ptr<TFieldValue>> values;
    // The 300-character line is longer than a one-byte length could record, and the empty line
    // between the others must keep its place.
    values.push_back(TextValue({"a", "", std::string(300, 'z')}));
    values.push_back(TextValue({}));
    values.push_back(TFieldValue::CreateNumber("N", ExtendedBytes(-123.45L).data()));
    values.push_back(TFieldValue::CreateDate(Cp1251("Дата"), 45000));
    values.push_back(TFieldValue::CreateLogical("L", true));
    values.push_back(TFieldValue::CreateTime("T", -1));
    for (const auto& value : values) {
        TByteStream stream;
        ASSERT_TRUE(value->Store(stream));
        EXPECT_EQ(stream.Size(), value->StoredSize());
        // Storing leaves the stream at its end, so it is rewound before loading. Load must then
        // stop exactly at the end, or a value following in the same stream would be read from the
        // wrong place.
        stream.Seek(0);
        auto back = TFieldValue::Load(stream);
        ASSERT_NE(back, nullptr);
        EXPECT_TRUE(*back == *value);
        EXPECT_EQ(stream.Position(), stream.Size());
    }
}

TEST(FieldValue, LoadRefusesBadKindsAndCountsTheDataCannotHold)
{
    // Each case starts with the kind byte. Kinds 2 and 8 are refused though a name follows; the
    // others promise more than the stream holds, such as a line of 0x7FFF characters with two
    // bytes left, or a number with five of its ten bytes.
    const std::string cases[] = {
        Bytes().U8(2).U32(0).Line("X").Data,
        Bytes().U8(8).U32(0).Line("X").Data,
        Bytes().U8(0).I16(0xFFFF).Data,                 // 65535 lines in no data
        Bytes().U8(0).I16(1).I16(0x7FFF).Raw("ab").Data, // a line past the end
        Bytes().U8(3).Raw("12345").Data,                // a cut number
        Bytes().U8(4).U32(1).I16(50).Raw("X").Data,     // a cut name
    };
    for (const auto& bytes : cases) {
        TByteStream stream(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
        EXPECT_EQ(TFieldValue::Load(stream), nullptr);
        // A refused load must also leave the position within the data, even when a count pointed
        // far beyond it.
        EXPECT_LE(stream.Position(), stream.Size());
    }
}
