// The colour scheme: its defaults, the INI entries read back equal, and
// malformed entries (hand-made and mutated) leaving a class at its default.
#include <gtest/gtest.h>

#include <random>

#include "core/app_ini.h"
#include "editors/highlight_scheme.h"

namespace {

// Checks how highlight styles get their defaults, turn into INI text and back, and are looked up
// by class. The fixture tests write entries to a temporary INI file, raw or by saving a scheme,
// and load them into a newly made scheme; the fuzz test works on strings alone. The INI name hook
// and the program-wide scheme are global, so TearDown resets both. Default text and background
// colours are asked of the system, so the expectations hold under other desktop colours.
std::string g_schemeIniName;

class HighlightSchemeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char folder[MAX_PATH] = {};
        GetTempPathA(sizeof folder, folder);
        g_schemeIniName = std::string(folder) + "lv_highlight_" + std::to_string(GetCurrentProcessId()) + ".ini";
        // Removes a file left by an earlier run that had the same process id, since leftover
        // entries would show up as settings.
        DeleteFileA(g_schemeIniName.c_str());
        saved = AppIniNameQuery;
        AppIniNameQuery = [](ShortStr& name) { name = ShortStr(g_schemeIniName); };
    }
    void TearDown() override
    {
        AppIniNameQuery = saved;
        SetProgramHighlightScheme(nullptr);
        DeleteFileA(g_schemeIniName.c_str());
    }
    // Writes the value raw, without FormatHighlightEntry, so that malformed text can reach the
    // loader.
    void Entry(const char* key, const char* value)
    {
        AppIniWriteString(ShortStr("Highlight"), ShortStr(key), ShortStr(value));
    }
    IniNameQuery saved = nullptr;
};

TEST_F(HighlightSchemeTest, DefaultsFollowTheClassTable)
{
    const COLORREF text = GetSysColor(COLOR_WINDOWTEXT);
    const struct {
        int wordClass;
        COLORREF color;
        bool bold, italic, underline, defaultText;
    } cases[] = {
        {0, text, false, false, false, true},
        {1, text, true, false, false, true},
        {2, text, true, false, false, true},
        {3, RGB(255, 0, 0), false, false, false, false},
        {4, RGB(0, 128, 0), false, true, false, false},
        {5, RGB(0, 0, 255), false, false, false, false},
        {6, text, false, false, false, true},
        {7, RGB(128, 128, 128), false, false, false, false},
        {8, RGB(128, 128, 0), false, false, false, false},
        {9, RGB(255, 0, 0), true, false, true, false},
        {10, RGB(255, 0, 255), true, true, false, false},
        {11, text, false, false, false, true},  // above the table: class 0
    };
    const THighlightScheme scheme;
    for (const auto& c : cases) {
        const THighlightStyle style = DefaultHighlightStyle(c.wordClass);
        EXPECT_EQ(style.TextColor, c.color) << c.wordClass;
        EXPECT_EQ(style.Bold, c.bold) << c.wordClass;
        EXPECT_EQ(style.Italic, c.italic) << c.wordClass;
        EXPECT_EQ(style.Underline, c.underline) << c.wordClass;
        EXPECT_EQ(style.DefaultText, c.defaultText) << c.wordClass;
        EXPECT_TRUE(style.DefaultBackground) << c.wordClass;
        EXPECT_EQ(style.Background, GetSysColor(COLOR_WINDOW));
        // Class 11 has a default style but no slot in Styles, so only classes below the count may
        // index the array.
        if (c.wordClass < kHighlightClasses)
            EXPECT_EQ(scheme.Styles[static_cast<std::size_t>(c.wordClass)], style);
    }
    EXPECT_TRUE(scheme.UseHighlight);
}

TEST_F(HighlightSchemeTest, EntryTextOfTheCommentStyle)
{
    THighlightStyle comment = DefaultHighlightStyle(hcComment);
    // The default background is a system colour; a fixed white makes the expected text exact. Font
    // holds bold, italic and underline, Defs the default-text and default-background flags, so a
    // comment gives {0,1,0} and {0,1}.
    comment.Background = RGB(255, 255, 255);
    EXPECT_EQ(FormatHighlightEntry(comment), "RGB{0,128,0},{255,255,255} Font{0,1,0} Defs{0,1}");
}

TEST_F(HighlightSchemeTest, SavedSchemeReadsBackEqual)
{
    THighlightScheme scheme;
    scheme.UseHighlight = false;
    // Differs from the defaults in colours and flags, so a load that changed nothing could not
    // pass as equal.
    scheme.Styles[1] = {RGB(1, 2, 3), RGB(250, 251, 252), false, true, true, false, false};
    scheme.Styles[10] = {RGB(0, 0, 0), RGB(9, 8, 7), true, false, false, true, false};
    ASSERT_TRUE(SaveHighlightScheme(&scheme));
    EXPECT_EQ(AppIniReadString(ShortStr("Highlight"), ShortStr("UseHighlight"), ShortStr("")), ShortStr("0"));
    THighlightScheme read;
    ASSERT_TRUE(LoadHighlightScheme(&read));
    EXPECT_EQ(read, scheme);
    EXPECT_FALSE(LoadHighlightScheme(nullptr));
    EXPECT_FALSE(SaveHighlightScheme(nullptr));
}

TEST_F(HighlightSchemeTest, MalformedEntriesKeepTheirDefaults)
{
    // An entry is taken whole or not at all: where only the last brace group is wrong, the valid
    // colours before it are dropped too.
    const char* entries[] = {
        "",
        "RGB{1,2,3},{4,5,6} Font{1,1,1}",                  // cut short
        "RGB{1,2},{4,5,6} Font{1,1,1} Defs{0,0}",          // a colour short
        "RGB{1,2,3},{4,5,6} Font{1,1,1} Defs{0,0} more",   // trailing text
        "rgb{1,2,3},{4,5,6} Font{1,1,1} Defs{0,0}",        // the words are exact
        "RGB{1,x,3},{4,5,6} Font{1,1,1} Defs{0,0}",
        "RGB{1,2,3},{4,5,6}  Font{1,1,1} Defs{0,0}",       // two blanks
        "RGB{1,2,3},{4,5,6} Font{1,1,1} Defs{0,0,0}",
        "RGB{99999999999,2,3},{4,5,6} Font{1,1,1} Defs{0,0}",
    };
    for (const char* entry : entries) {
        Entry("Entry4", entry);
        THighlightScheme read;
        LoadHighlightScheme(&read);
        EXPECT_EQ(read.Styles[hcComment], DefaultHighlightStyle(hcComment)) << entry;
    }
    // Components keep their low byte; any non-zero number is a flag on.
    Entry("Entry4", "RGB{257,-1,0},{4,5,6} Font{2,0,-3} Defs{0,7}");
    THighlightScheme read;
    LoadHighlightScheme(&read);
    // 257 is 0x101 and keeps 1, and -1 keeps 255. Font{2,0,-3} turns into on, off, on, and
    // Defs{0,7} into off, on.
    const THighlightStyle expected{RGB(1, 255, 0), RGB(4, 5, 6), true, false, true, false, true};
    EXPECT_EQ(read.Styles[hcComment], expected);
}

TEST_F(HighlightSchemeTest, UseHighlightIsOnUnlessANumberSaysZero)
{
    // The missing entry has to come first, because each value written stays in the file for the
    // cases after it.
    const struct {
        const char* value;
        bool on;
    } cases[] = {{nullptr, true}, {"0", false}, {"1", true}, {"7", true}, {"off", true}, {"0x", true}, {"", true}};
    for (const auto& c : cases) {
        if (c.value)
            Entry("UseHighlight", c.value);
        THighlightScheme read;
        // Starts at the opposite of the expected value, so the load itself has to set the flag,
        // even when the entry is missing.
        read.UseHighlight = !c.on;
        LoadHighlightScheme(&read);
        EXPECT_EQ(read.UseHighlight, c.on) << (c.value ? c.value : "(missing)");
    }
}

// A given scheme comes before the program's, and the program's before the built-in defaults. A
// class out of range, such as 42, is looked up as class 0.
TEST_F(HighlightSchemeTest, StylesComeFromTheGivenOrTheProgramScheme)
{
    THighlightScheme own;
    own.Styles[3].TextColor = RGB(1, 1, 1);
    THighlightScheme program;
    program.Styles[3].TextColor = RGB(2, 2, 2);
    EXPECT_EQ(GetHighlightStyle(3, nullptr), DefaultHighlightStyle(3));
    SetProgramHighlightScheme(&program);
    EXPECT_EQ(GetHighlightStyle(3, nullptr).TextColor, RGB(2, 2, 2));
    EXPECT_EQ(GetHighlightStyle(3, &own).TextColor, RGB(1, 1, 1));
    EXPECT_EQ(GetHighlightStyle(42, &own), DefaultHighlightStyle(0));
}

TEST(HighlightEntryFuzz, MutatedEntriesParseOrRefuse)
{
    const std::string valid = "RGB{0,128,0},{255,255,255} Font{0,1,0} Defs{0,1}";
    // A fixed seed gives the same 2000 texts on each run, so a failure can be repeated.
    std::mt19937 random(4401);
    const char alphabet[] = "RGBFontDefs{},0123456789- x";
    int parsed = 0;
    for (int round = 0; round < 2000; ++round) {
        std::string text = valid;
        for (int e = 0, n = 1 + static_cast<int>(random() % 4); e < n; ++e) {
            const std::size_t at = random() % (text.size() + 1);
            // About two characters in three come from the entry's own alphabet, which keeps many
            // texts close to valid; the rest can be any byte. The "- 1" leaves out the terminating
            // zero.
            const char ch = random() % 3 ? alphabet[random() % (sizeof alphabet - 1)] : static_cast<char>(random());
            // at may equal the size: only the insert accepts that position, as an append, while
            // replacing and erasing need an existing character.
            if (random() % 2 && at < text.size())
                text[at] = ch;
            else if (random() % 2)
                text.insert(at, 1, ch);
            else if (at < text.size())
                text.erase(at, 1);
        }
        if (auto style = ParseHighlightEntry(text)) {
            ++parsed;
            // What parses writes out in the one canonical form that parses again.
            EXPECT_EQ(ParseHighlightEntry(FormatHighlightEntry(*style)), style) << text;
        }
    }
    // Without this, a parser that refused everything would pass, as the check in the loop would
    // not run.
    EXPECT_GT(parsed, 0);
}

}  // namespace
