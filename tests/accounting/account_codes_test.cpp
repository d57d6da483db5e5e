// The account-code rules, and the plug-in's numbered entries that must
// answer the same.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "accounting/account_codes.h"

// Checks how slash-separated account codes are split into levels, matched, normalized, validated
// and ordered, mostly by tables of inputs with their expected answers. One test loads the plug-in
// library and puts some of the same questions to its exports, which take and return strings with a
// leading length byte. The tests share no state, so their order does not matter.
TEST(AccountCodes, LevelsAndPrefixes)
{
    EXPECT_EQ(CodeLevelCount("01"), 0);
    EXPECT_EQ(CodeLevelCount("01/02/03"), 2);
    // Levels count the separators, so a one-part code already has level 0 and the empty code needs
    // -1 to stay distinct.
    EXPECT_EQ(CodeLevelCount(""), -1);
    EXPECT_EQ(CodeLevelPrefix("01/02/03", 0), "01");
    EXPECT_EQ(CodeLevelPrefix("01/02/03", 1), "01/02");
    EXPECT_EQ(CodeLevelPrefix("01/02/03", 2), "01/02/03");
    // A level past the end returns the whole code, while a negative one returns nothing.
    EXPECT_EQ(CodeLevelPrefix("01/02/03", 7), "01/02/03");
    EXPECT_EQ(CodeLevelPrefix("01/02", -1), "");
    // The result is capped at 50 characters even when the first part alone is longer.
    EXPECT_EQ(CodeLevelPrefix(std::string(60, 'a') + "/b", 0), std::string(50, 'a'));
}

TEST(AccountCodes, BelowAndBranch)
{
    // The two answers differ only for the mask itself: "60" is in the branch of "60" but not below
    // it.
    struct Case { const char* code; const char* mask; bool below; bool inBranch; };
    // "601" shares the leading characters of "60" but no separator follows them, so it belongs to
    // neither. The mask "60/" must behave like "60" for its sub-accounts, and an empty mask
    // matches nothing.
    const Case cases[] = {
        {"60/1", "60", true, true},   {"60", "60", false, true},     {"601", "60", false, false},
        {"60/1/2", "60/1", true, true}, {"60/1", "60/", true, true}, {"6", "60", false, false},
        {"60/1", "", false, false},   {"60/1", "60/1/2", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AccountCodeMatchesMask(c.code, c.mask), c.below) << c.code << " " << c.mask;
        EXPECT_EQ(AccountCodeInBranch(c.code, c.mask), c.inBranch) << c.code << " " << c.mask;
    }
}

TEST(AccountCodes, NormalizeAndValidate)
{
    struct Case { std::string code; std::string expected; bool changed; };
    const Case cases[] = {
        {"01 /02 ", "01/02", true}, {"/01", "./01", true}, {"", ".", true},
        {"01/02", "01/02", false},  {std::string(50, '/'), std::string(50, '/'), false},
    };
    for (Case c : cases) {
        // The function edits its argument, so it gets a copy and c.code keeps the input for the
        // failure message.
        std::string code = c.code;
        EXPECT_EQ(NormalizeAccountCode(code), c.changed) << c.code;
        EXPECT_EQ(code, c.expected) << c.code;
    }
    for (const char* bad : {"01/ 02", "01//02", "01/0*", "", "01/", "a\"b", "a'b", "a\\b", "a|b", "01 "})
        EXPECT_FALSE(ValidAccountCode(bad)) << bad;
    for (const char* good : {"01", "01/02/03", "60/1 a", "0/Склад"})
        EXPECT_TRUE(ValidAccountCode(good)) << good;
    EXPECT_FALSE(ValidCodeLevel("a/b"));
}

TEST(AccountCodes, AnalyticRoot)
{
    // Only the last part is kept and put under "0", so a code with a single part keeps all of it.
    EXPECT_EQ(AnalyticItemCode("41/1/Товар"), "0/Товар");
    EXPECT_EQ(AnalyticItemCode("41"), "0/41");
    EXPECT_TRUE(IsAnalyticRootCode("0/1"));
    EXPECT_TRUE(IsAnalyticRootCode("0"));
    // The whole first level must be "0"; a leading zero digit is not enough.
    EXPECT_FALSE(IsAnalyticRootCode("01/1"));
    EXPECT_EQ(CopyAccountCode(std::string(70, 'x')).size(), 50u);
}

namespace {

// The first byte is the length, 8 for "01/02/03", so the text must not exceed 255 characters.
std::string Counted(const std::string& text) { return std::string(1, char(text.size())) + text; }

}  // namespace

TEST(AccountCodes, PluginEntriesAnswerByTheRules)
{
    HMODULE plugin = LoadLibraryA("lvplug8.dll");
    ASSERT_NE(plugin, nullptr);
    using LevelCount = int(WINAPI*)(const char*);
    using LevelPrefix = int(WINAPI*)(const char*, int, unsigned char*);
    using Test = int(WINAPI*)(const char*, const char*);
    auto levels = reinterpret_cast<LevelCount>(GetProcAddress(plugin, "env96SR"));
    auto prefix = reinterpret_cast<LevelPrefix>(GetProcAddress(plugin, "envB0SR"));
    auto below = reinterpret_cast<Test>(GetProcAddress(plugin, "env46SR"));
    auto branch = reinterpret_cast<Test>(GetProcAddress(plugin, "envFCSR"));
    // Stops the test here, since the calls below would otherwise go through null pointers.
    ASSERT_TRUE(levels && prefix && below && branch);
    EXPECT_EQ(levels(Counted("01/02/03").c_str()), 2);
    EXPECT_EQ(levels(Counted("01").c_str()), 0);
    // One length byte plus the 50 characters a code may have.
    unsigned char out[51] = {};
    prefix(Counted("01/02/03").c_str(), 1, out);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out + 1), out[0]), "01/02");
    // The entries answer with an int, so only zero against nonzero is compared.
    EXPECT_NE(below(Counted("60/1").c_str(), Counted("60").c_str()), 0);
    EXPECT_EQ(below(Counted("601").c_str(), Counted("60").c_str()), 0);
    EXPECT_NE(branch(Counted("60").c_str(), Counted("60").c_str()), 0);
    EXPECT_EQ(branch(Counted("61").c_str(), Counted("60").c_str()), 0);
    FreeLibrary(plugin);
}

#include "accounting/account_order.h"

TEST(AccountCodes, SortOrder)
{
    struct Case { const char* a; const char* b; int order; };
    // Numbers compare by value, so "9" comes before "10", and digits come before letters. A parent
    // precedes its sub-accounts, which all precede the next account: "60", "60/1", "61". The empty
    // code sorts last.
    const Case cases[] = {
        {"60", "60", 0},      {"9", "10", -1},     {"10", "9", 1},        {"09", "10", -1},
        {"60", "A", -1},      {"A", "60", 1},      {"AB", "ABC", -1},     {"60", "60/1", -1},
        {"60/1", "61", -1},   {"60/1", "60/2", -1}, {"Б", "А", 1},        {"", "01", 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CompareAccountCodes(c.a, c.b), c.order) << c.a << " " << c.b;
}
