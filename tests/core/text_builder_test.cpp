/*
 * Checks a growing text buffer and the helpers that turn short strings into C strings, GUID texts
 * and wide OLE texts. The builder collects pieces in one zero-terminated block; Detach passes that
 * block to the caller and the builder starts again from nothing. Texts from Detach and the
 * ShortToNewCStr functions belong to the test, which releases them with CStrFree. The GUID tests
 * go from loose brace handling to real parsing, and generated GUIDs are fed back through the same
 * parser.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "core/guid_text.h"
#include "core/text_builder.h"
#include "tests/core/cp1251.h"

TEST(TextBuilder, GrowsByDoublingAndKeepsTheTextZeroTerminated)
{
    TTextBuilder builder;
    EXPECT_STREQ(builder.Text(), "");
    EXPECT_EQ(builder.Capacity(), 0);
    // Empty and null pieces must not allocate. The capacity stays 0, and Text() still gives a
    // readable empty string.
    builder.AppendString(ShortStr());
    builder.AppendPChar(nullptr);
    builder.AppendPChar("");
    EXPECT_EQ(builder.Capacity(), 0);

    std::string expected;
    const struct {
        int count;
        int capacity;
    } steps[] = {{31, 32}, {1, 64}, {32, 128}, {1000, 2048}};
    for (const auto& step : steps) {
        // The letter depends on the count, so the four pieces are runs of f, b, g and m, and a
        // lost or misplaced piece would show.
        const std::string piece(step.count, 'a' + step.count % 26);
        builder.AppendPChar(piece.c_str());
        expected += piece;
        EXPECT_EQ(builder.Capacity(), step.capacity) << step.count;
        EXPECT_EQ(builder.Length(), int(expected.size()));
        EXPECT_EQ(std::string(builder.Text()), expected);
    }
}

TEST(TextBuilder, AppendCharSkipsARepeatOfTheLastCharacter)
{
    TTextBuilder builder;
    builder.AppendChar(';');  // an empty text takes any character
    builder.AppendChar(';');
    builder.AppendString("a;b");
    builder.AppendChar(';');
    builder.AppendChar(';');
    // The first ";" enters and the second is dropped. "a;b" goes in as it is, since this check
    // belongs to AppendChar, then one more ";" enters and its repeat is dropped.
    EXPECT_STREQ(builder.Text(), ";a;b;");
}

TEST(TextBuilder, DetachHandsOverTheTextAndLeavesTheBuilderEmpty)
{
    TTextBuilder builder;
    // Even a builder that never allocated hands over a real empty string, so callers can use and
    // free the result without a null check.
    char* empty = builder.Detach();
    ASSERT_NE(empty, nullptr);
    EXPECT_STREQ(empty, "");
    CStrFree(empty);

    // 255 characters are the most a short string holds, so the two more make a text that only the
    // builder can carry.
    builder.AppendString(ShortStr(std::string(255, 'x')));
    builder.AppendString("yz");
    char* text = builder.Detach();
    EXPECT_EQ(std::string(text), std::string(255, 'x') + "yz");
    CStrFree(text);
    EXPECT_EQ(builder.Length(), 0);
    EXPECT_EQ(builder.Capacity(), 0);
    builder.AppendString("again");
    EXPECT_STREQ(builder.Text(), "again");
}

TEST(HeapTexts, EmptyTextsAreNilOnlyWhereAsked)
{
    char* some = ShortToNewCStr(Cp1251("Счёт"));
    EXPECT_EQ(std::string(some), Cp1251("Счёт"));
    CStrFree(some);
    char* empty = ShortToNewCStr("");
    ASSERT_NE(empty, nullptr);
    EXPECT_STREQ(empty, "");
    CStrFree(empty);
    // The OrNil form differs from ShortToNewCStr only for an empty text: null here, an allocated
    // empty string there.
    EXPECT_EQ(ShortToNewCStrOrNil(""), nullptr);
}

TEST(GuidTexts, BracesAndParsing)
{
    const struct {
        const char* text;
        const char* stripped;
        bool isGuid;
    } cases[] = {
        {"{ABC}", "ABC", true},  {"{ABC", "ABC", true}, {"ABC}", "ABC", false},
        {"{}", "", true},         {"}", "", false},     {"", "", false},
        {"A{B}C", "A{B}C", false},
    };
    // The guess rests on the opening brace alone, so "{ABC" passes and "ABC}" does not. Stripping
    // treats the two ends separately and leaves braces inside the text alone.
    for (const auto& c : cases) {
        ShortStr text(c.text);
        EXPECT_EQ(IsGuidText(text), c.isGuid) << c.text;
        StripGuidBraces(text);
        EXPECT_EQ(std::string(text.View()), c.stripped) << c.text;
    }

    GUID guid{};
    ASSERT_TRUE(TextToGuid("{00020400-0000-0000-C000-000000000046}", guid));
    EXPECT_EQ(guid.Data1, 0x00020400u);
    EXPECT_EQ(guid.Data4[0], 0xC0);
    // Parsing is stricter than IsGuidText: both the braces and proper hexadecimal groups are
    // required.
    EXPECT_FALSE(TextToGuid("00020400-0000-0000-C000-000000000046", guid));
    EXPECT_FALSE(TextToGuid("{not a guid}", guid));
    EXPECT_FALSE(TextToGuid("", guid));
}

TEST(GuidTexts, NewGuidsAreDistinctUpperCaseWithoutBraces)
{
    const ShortStr first = NewGuidText();
    const ShortStr second = NewGuidText();
    // 32 hexadecimal digits and four hyphens. With groups of 8, 4, 4, 4 and 12 the hyphens fall at
    // 8, 13, 18 and 23.
    ASSERT_EQ(first.Length(), 36);
    EXPECT_NE(std::string(first.View()), std::string(second.View()));
    for (int i = 0; i < first.Length(); ++i) {
        const char c = first[i];
        if (i == 8 || i == 13 || i == 18 || i == 23)
            EXPECT_EQ(c, '-');
        else
            EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(c)) || (c >= 'A' && c <= 'F')) << first.Text();
    }
    GUID guid{};
    // NewGuidText leaves the braces out and TextToGuid insists on them, so they are put back here.
    EXPECT_TRUE(TextToGuid(ShortStr("{" + std::string(first.View()) + "}"), guid));
}

TEST(OleTexts, RoundTripInTheAnsiCodePageAndCutAt254)
{
    // Room for the longest short string, 255 characters, and the ending zero.
    wchar_t wide[256];
    ShortToOleText(Cp1251("Проводка №5"), wide);
    EXPECT_EQ(std::wstring(wide), L"Проводка №5");
    EXPECT_EQ(std::string(OleTextToShort(wide).View()), Cp1251("Проводка №5"));

    const ShortStr full(std::string(255, '\xE6'));
    ShortToOleText(full, wide);
    EXPECT_EQ(wide[255], 0);
    EXPECT_EQ(std::wstring(wide).size(), 255u);
    // The way back holds one character less than the way out: of 255 wide characters 254 return.
    EXPECT_EQ(OleTextToShort(wide).Length(), 254);
    EXPECT_EQ(OleTextToShort(nullptr).Length(), 0);
}
