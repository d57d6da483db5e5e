// Format version texts, editions, filters and the guards' arithmetic.
#include <gtest/gtest.h>

#include "blank_test_support.h"
#include "blanks/model/blank_guards.h"
#include "blanks/model/format_versions.h"

TEST(FormatVersions, VersionAndEditionTexts)
{
    // Each skipped version shifts the ones after it: index 7 is 8.700, so 24 would be 8.717 but is
    // 8.718. Index 127 is the last with a version, and from 128 on the number itself is shown.
    struct Case { int index; const char* text; };
    // The list skips "8.717", "8.895" and "8.8100".
    for (const Case& c : {Case{0, "8.612"}, Case{7, "8.700"}, Case{24, "8.718"}, Case{118, "8.894"},
                          Case{119, "8.896"}, Case{122, "8.899"}, Case{123, "8.8101"}, Case{127, "8.8105"}, Case{128, "ver=128"},
                          Case{130, "ver=130"}})
        EXPECT_EQ(FormatVersionText(c.index), c.text) << c.index;
    EXPECT_EQ(EditionVersionText(0, 0), Cp1251("Вельмира"));
    // Index 5 counts from 8.612 at index 0, which gives 8.617. An edition number without a name
    // gives "?".
    EXPECT_EQ(EditionVersionText(1, 5), Cp1251("ЗАРЕВИК (8.617)"));
    EXPECT_EQ(EditionName(2), "?");
}

TEST(FormatVersions, FilterEntriesNameTheBlock)
{
    // The filter holds zero bytes inside, so the expected tail is built with its length of 7: a
    // zero, the five characters of the mask and a zero. Without the length the string would end at
    // once.
    EXPECT_EQ(FirstEditionBlankFilter(0).Str(), Cp1251("Бланки Вельмира") + std::string("\0*.blw\0", 7));
    BlockNameSource = [](int block) { return ShortStr(block == 2 ? "South" : ""); };
    EXPECT_EQ(SecondEditionBlankFilter(2).Str(), Cp1251("Бланки ЗАРЕВИК: South") + std::string("\0*.blw\0", 7));
    // The name source is shared by the whole program and has to be cleared again; without one the
    // block name is empty.
    BlockNameSource = nullptr;
    EXPECT_EQ(BlockName(2), "");
}

TEST(BlankGuards, SealHoldsForEveryBlockAndTitleAndBreaksOnAnotherLength)
{
    for (int index : {0, 1, 7, 127, 300})
        for (int block = 0; block <= 8; ++block)
            for (int length : {0, 5, 255, 32767}) {
                // 99 is none of the sealed block numbers, so a call that succeeds without writing
                // the result would be noticed.
                std::uint8_t back = 99;
                const std::uint32_t sealed = SealBlockNumber(static_cast<std::uint8_t>(block), length, index);
                ASSERT_TRUE(UnsealBlockNumber(sealed, length, index, back));
                EXPECT_EQ(back, block);
                EXPECT_FALSE(UnsealBlockNumber(sealed, length + 1, index, back));
                EXPECT_FALSE(UnsealBlockNumber(sealed, length - 1, index, back));
            }
    std::uint8_t back = 0;
    // Length and index match here, so it is the number itself that is refused: 8 is the highest
    // block that passes.
    EXPECT_FALSE(UnsealBlockNumber(SealBlockNumber(9, 3, 127), 3, 127, back));
}

TEST(BlankGuards, ElementGuardWidthFollowsTheMarkerAndXAlwaysCounts)
{
    // The 200 lines are sorted by guard width, so that the end of the test can demand that each
    // width from 0 to 3 has occurred.
    int widths[4] = {};
    for (int y = 0; y < 200; ++y) {
        const TElementGuard g = ComputeElementGuard(1, 127, 5, static_cast<std::int16_t>(y), 10, 1);
        ++widths[g.Width];
        static constexpr std::uint8_t kMarkers[4] = {0, 0xC0, 0x80, 0x40};
        EXPECT_EQ(g.Marker, kMarkers[g.Width]);
        // A code must fit into as many bytes as its width says: width 1 keeps it below 256, and
        // width 0 leaves only 0.
        if (g.Width < 3) {
            EXPECT_EQ(g.Code >> (8 * g.Width), 0u);
        }
        // Moving the element from column 5 to 6 must change the code but not the width. At width 0
        // the code is 0 either way, so there is nothing to compare.
        if (g.Width > 0) {
            const TElementGuard moved = ComputeElementGuard(1, 127, 6, static_cast<std::int16_t>(y), 10, 1);
            EXPECT_EQ(moved.Width, g.Width);
            EXPECT_NE(moved.Code, g.Code);
        }
    }
    for (int w : widths)
        EXPECT_GT(w, 0);   // every width occurs
    // Without multipliers the guard still computes.
    EXPECT_EQ(GuardMultipliers(2, 5).First, 0u);
    EXPECT_EQ(GuardMultipliers(0, 1).First, GuardMultipliers(0, 0).First);
}
