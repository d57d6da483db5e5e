// Typed values: their stream form and the display-name ids of the types.
#include <gtest/gtest.h>

#include <memory>

#include "accounting/typed_value.h"
#include "core/global_memory_stream.h"

namespace {

// Create and LoadTypedValue hand out raw pointers that the caller owns, and DisposeObject releases
// them. A unique_ptr skips its deleter when it holds null, so the empty result of a failed load
// needs no special case.
struct ValueDeleter {
    void operator()(TTypedValue* value) const { DisposeObject(value); }
};
using ValuePtr = std::unique_ptr<TTypedValue, ValueDeleter>;
struct StreamDeleter {
    void operator()(TBaseStream* stream) const { DisposeObject(stream); }
};
using MemoryStreamPtr = std::unique_ptr<TBaseStream, StreamDeleter>;

// Saves into a fresh stream, so Size() afterwards is the length of the stored form alone. The seek
// back to 0 is needed because saving leaves the position at the end. The result is null when the
// load fails, and a loaded value outlives the stream, which is disposed on return.
ValuePtr RoundTrip(const TTypedValue& value, std::int32_t& written)
{
    MemoryStreamPtr stream(TGlobalMemoryStream::Init(0, 256));
    EXPECT_TRUE(SaveTypedValue(*stream, value));
    written = stream->Size();
    stream->Seek(0);
    return ValuePtr(LoadTypedValue(*stream));
}

}  // namespace

TEST(TypedValue, StoredValuesComeBackWithTheirTypes)
{
    ValueBuffer buffer;
    struct Case { ValueType type; std::int32_t size; };
    // size: the bytes of the value in the stream (a count byte and three
    // characters for the string kinds).
    const Case cases[] = {{TypeNumber, 10},    {TypeDate, 2},   {TypeLogical, 1},  {TypeTime, 4},
                          {TypeDefinition, 4}, {TypeString, 4}, {TypeRequisite, 4}};
    for (const Case& c : cases) {
        ValuePtr value(TTypedValue::Create("Знач", c.type));
        buffer.Clear();
        // A string kind gets three characters, one of them a quote, so 1 + 3 = 4 stored bytes
        // shows that the quote is neither doubled nor wrapped here. The other kinds get a byte
        // pattern whose last mark, at index 9, is the final byte of a ten-byte number, so a
        // shortened copy would show.
        if (IsStringKind(c.type))
            buffer.SetText("\"ab");
        else
            buffer.Raw[0] = 1, buffer.Raw[1] = 2, buffer.Raw[3] = 7, buffer.Raw[9] = 0x40;
        if (c.type == TypeLogical)
            buffer.Raw[1] = 0;
        ASSERT_TRUE(value->SetValue(buffer, c.type));
        std::int32_t written = 0;
        ValuePtr back = RoundTrip(*value, written);
        // A fatal check, since the lines below dereference the loaded value.
        ASSERT_NE(back, nullptr) << int(c.type);
        // The 2 covers the name's count byte and the type byte. A number with a one-letter name
        // would take 2 + 1 + 10 = 13 bytes.
        EXPECT_EQ(written, 2 + std::int32_t(value->NameView().size()) + c.size) << int(c.type);
        EXPECT_EQ(back->Type, c.type);
        EXPECT_EQ(back->NameView(), value->NameView());
        EXPECT_EQ(HeapStrView(back->Text), HeapStrView(value->Text));
        // For the string kinds the size counts the text's length byte and characters, not bytes
        // behind Value, so the text comparison above covers them.
        if (!IsStringKind(c.type))
            EXPECT_EQ(0, std::memcmp(back->Value, value->Value, std::size_t(c.size))) << int(c.type);
    }
}

TEST(TypedValue, UntypedAndObjectValuesAreNotStored)
{
    // The refused saves share this stream with the object form written after them, so the load
    // from 0 reads that form only if the refusals wrote nothing.
    MemoryStreamPtr stream(TGlobalMemoryStream::Init(0, 256));
    for (ValueType type : {TypeNone, TypeWorkTable, TypeAccount}) {
        ValuePtr value(TTypedValue::Create("x", type));
        EXPECT_FALSE(SaveTypedValue(*stream, *value)) << int(type);
    }
    // A stream naming an object type, or cut short, gives no value.
    const unsigned char objectForm[] = {1, 'x', TypeWorkTable, 0, 0, 0, 0};
    stream->Write(objectForm, sizeof objectForm);
    stream->Seek(0);
    EXPECT_EQ(LoadTypedValue(*stream), nullptr);
    // The name and type here are valid, but a number needs ten value bytes and only two follow, so
    // the load fails inside the value.
    MemoryStreamPtr cut(TGlobalMemoryStream::Init(0, 256));
    const unsigned char shortForm[] = {1, 'x', TypeNumber, 1, 2};
    cut->Write(shortForm, sizeof shortForm);
    cut->Seek(0);
    EXPECT_EQ(LoadTypedValue(*cut), nullptr);
}

TEST(TypedValue, TypeNameIds)
{
    EXPECT_EQ(TypeNameId(TypeNumber), 17131);
    EXPECT_EQ(TypeNameId(TypeString), 17130);
    EXPECT_EQ(TypeNameId(TypeChart), 10294);
    EXPECT_EQ(TypeNameId(TypeNoDeclaration), 0);
    EXPECT_EQ(TypeNameId(TypeAutomation), 17314);
    EXPECT_EQ(TypeNameId(21), 0);
}

// The store's acceptance rules: a value keeps its own type.
TEST(ChartTypedValues, AcceptanceKeepsTheOwnType)
{
    ValueBuffer date;
    date.SetDate(EncodeDayNumber(5, 3, 2024));
    ValueBuffer text;
    text.SetText("abc");

    ValuePtr stringValue(TTypedValue::Create("S", TypeString));
    EXPECT_FALSE(TypedValueSetValue(*stringValue, date, TypeDate));
    EXPECT_TRUE(TypedValueSetValue(*stringValue, text, TypeRequisite));
    EXPECT_EQ(stringValue->Type, TypeString);

    // A definition takes a value of another type by turning it into text: the date as ValueToText
    // prints it, the string as a quoted literal. Its own type stays TypeDefinition.
    ValuePtr any(TTypedValue::Create("A", TypeDefinition));
    ASSERT_TRUE(TypedValueSetValue(*any, date, TypeDate));
    ShortStr dateText;
    ValueToText(date, TypeDate, dateText);
    EXPECT_EQ(HeapStrView(any->Text), dateText.View());
    ASSERT_TRUE(TypedValueSetValue(*any, text, TypeString));
    EXPECT_EQ(HeapStrView(any->Text), "\"abc\"");
    EXPECT_EQ(any->Type, TypeDefinition);

    ValuePtr none(TTypedValue::Create("N", TypeNone));
    EXPECT_FALSE(TypedValueSetValue(*none, text, TypeNone));

    ValuePtr requisite(TTypedValue::Create("R", TypeRequisite));
    ASSERT_TRUE(TypedValueSetValue(*requisite, text, TypeString));
    ValueBuffer out;
    // The type goes in as a request and comes out as the answer. TypeNone accepts what is there,
    // and a requisite answers TypeString; a preset TypeNumber is not converted and the call fails.
    ValueType type = TypeNone;
    ASSERT_TRUE(TypedValueGetValue(*requisite, out, type));
    EXPECT_EQ(type, TypeString);
    EXPECT_EQ(out.Text.View(), "abc");
    type = TypeNumber;
    EXPECT_FALSE(TypedValueGetValue(*requisite, out, type));
    // Reset so that the refusal below comes from the definition and not from the number request
    // left over.
    type = TypeNone;
    EXPECT_FALSE(TypedValueGetValue(*any, out, type));  // type 5 is not read this way

    EXPECT_EQ(TypedValueDisplayText(*none).Str(), "-");
    EXPECT_EQ(TypedValueDisplayText(*requisite).Str(), "abc");
    EXPECT_EQ(TypedValueLiteralText(*requisite).Str(), "\"abc\"");
    EXPECT_EQ(TypedValueLiteralText(*none).Str(), "");
    EXPECT_EQ(TypeNameId(15), 0);
    EXPECT_EQ(TypeValueSize(TypeNumber), 10);
    EXPECT_EQ(TypeValueSize(TypeString), 0);
    EXPECT_EQ(TypeValueSize(12), 4);

    ShortStr yes, no;
    LogicalText(true, yes);
    LogicalText(false, no);
    // The one flag serves both parses: it starts false and must turn true, then must be set back
    // to false.
    bool flag = false;
    EXPECT_TRUE(ParseLogical(yes, flag) && flag);
    EXPECT_TRUE(ParseLogical(no, flag) && !flag);
    EXPECT_FALSE(ParseLogical(ShortStr("maybe"), flag));
    ValueBuffer t, f;
    t.SetLogical(true);
    f.SetLogical(false);
    EXPECT_EQ(CompareTypedValues(f, t, TypeLogical, false), -1);
    EXPECT_EQ(CompareTypedValues(t, f, TypeLogical, false), 1);
    EXPECT_EQ(TypedItemName(*std::unique_ptr<TTypedValue, ValueDeleter>(
                                TTypedValue::Create(std::string(40, 'n'), TypeNumber))).Length(), 31);
}

// A definition given a text stores it as a literal the constant reader
// takes back: inner quotes doubled, the closing quote kept even when the
// text is too long for it (the text's end goes, never half a doubled quote).
TEST(ChartTypedValues, DefinitionTextIsACompleteLiteral)
{
    // The stored literal holds at most 255 characters. With 254 x's, one is dropped: 1 + 253 + 1 =
    // 255. With 252 x's and a quote the full form would be 1 + 252 + 2 + 1 = 256, so the doubled
    // quote goes whole and 254 remain. With 251 it is exactly 255 and nothing is lost.
    const struct {
        std::string Given, Stored;
    } cases[] = {
        {"ООО \"Ромашка\"", "\"ООО \"\"Ромашка\"\"\""},
        {"\"", "\"\"\"\""},
        {std::string(254, 'x'), "\"" + std::string(253, 'x') + "\""},
        {std::string(252, 'x') + "\"", "\"" + std::string(252, 'x') + "\""},
        {std::string(251, 'x') + "\"", "\"" + std::string(251, 'x') + "\"\"\""},
    };
    for (const auto& c : cases) {
        ValuePtr definition(TTypedValue::Create("D", TypeDefinition));
        ValueBuffer text;
        text.SetText(c.Given);
        ASSERT_TRUE(TypedValueSetValue(*definition, text, TypeString));
        EXPECT_EQ(HeapStrView(definition->Text), c.Stored) << c.Given.size();
    }
}

// For = and <> only a text with "*" is a mask list; ";" alone is a plain
// character of the text.
TEST(ChartTypedValues, OnlyATextWithAStarIsAMask)
{
    // The mask may stand on either side, and "x" matches the second item of "a*;x". Without a
    // match the texts are ordered as they stand: "b" comes after "a*", and "A" before it, since
    // case counts.
    const struct {
        const char *A, *B;
        int Order;
    } cases[] = {
        {"a", "a;b", -1}, {"a;b", "a", 1}, {"a;b", "a;b", 0}, {"ab", "a*;x", 0},
        {"x", "a*;x", 0}, {"a*", "abc", 0}, {"b", "a*", 1}, {"A", "a*", -1},
    };
    for (const auto& c : cases) {
        ValueBuffer a, b;
        a.SetText(c.A);
        b.SetText(c.B);
        EXPECT_EQ(CompareTypedValues(a, b, TypeString, true), c.Order) << c.A << " = " << c.B;
    }
}
