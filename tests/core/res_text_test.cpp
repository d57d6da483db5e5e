// LoadResString over the locale module's table and the program's own table,
// and the entries of the locale module.
#include <windows.h>

#include <gtest/gtest.h>

#include "core/res_text.h"
#include "outside/lvlocale/lvlocale.h"
#include "tests/core/cp1251.h"

namespace {

// The locale module is linked into the test program, as into the program.
class ResTextTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        InitLocaleModule();
        ASSERT_NE(LocaleModule, nullptr);
    }
    void TearDown() override { InitLocaleModule(); }
};

}  // namespace

TEST_F(ResTextTest, LocaleTextWinsAndOwnTableFillsGaps)
{
    EXPECT_EQ(LoadResString(12001), Cp1251("Ошибка"));
    // Only the program's own table holds 950.
    EXPECT_EQ(LoadResString(950), Cp1251("Текст из таблицы программы"));
    // An id neither holds.
    EXPECT_TRUE(LoadResString(777).Empty());
}

TEST_F(ResTextTest, WithoutLocaleModuleOwnTableOnly)
{
    LocaleModule = nullptr;
    EXPECT_EQ(LoadResString(12001), Cp1251("Заголовок из таблицы программы"));
    EXPECT_TRUE(LoadResString(12002).Empty());
    EXPECT_EQ(LoadResString(950), Cp1251("Текст из таблицы программы"));
}

TEST_F(ResTextTest, NoTextIdsAndTheLengthLimit)
{
    EXPECT_TRUE(LoadResString(0).Empty());
    EXPECT_TRUE(LoadResString(0xFFFF).Empty());
    // 256 bytes once converted: empty; 255: whole.
    EXPECT_TRUE(LoadResString(951).Empty());
    const ShortStr fits = LoadResString(952);
    EXPECT_EQ(fits.Length(), 255);
    EXPECT_EQ(static_cast<unsigned char>(fits[254]), 0xFF);   // я in 1251
    EXPECT_EQ(LoadResString(953), Cp1251("Маска \"*.txt;[a]\" и \\ обратная черта"));
}

TEST_F(ResTextTest, OutOfRangeStringBlocks)
{
    // The neighbours of the table's blocks must not pick up another entry.
    for (std::uint16_t id : {11999, 12006, 12099, 12100, 65534})
        EXPECT_TRUE(LoadResString(id).Empty()) << id;
}

TEST(LocaleModuleEntries, AnswerAsDocumented)
{
    InitLocaleModule();
    EXPECT_EQ(GETRESCODEPAGE(), 1251);
    EXPECT_EQ(GETDATESEPARATOR(), '.');
    char buffer[64];
    EXPECT_EQ(GETDATEPICTURE(buffer, sizeof buffer), 10);
    EXPECT_STREQ(buffer, "dd.mm.yyyy");
    EXPECT_EQ(GETDATEPICTURE(buffer, 5), 4);
    EXPECT_STREQ(buffer, "dd.m");

    DATETOTEXT(5, 3, 2024, 0, buffer, sizeof buffer);
    EXPECT_EQ(std::string(buffer), Cp1251("5 марта 2024 г."));
    DATETOTEXT(5, 3, 2024, 1, buffer, sizeof buffer);
    EXPECT_EQ(std::string(buffer), Cp1251("05 марта 2024 г."));
    EXPECT_EQ(DATETOTEXT(5, 13, 2024, 0, buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(DATETOTEXT(5, 3, 2024, 0, buffer, 6), 0);   // too small: empty

    // Bound by name, the way the program reaches them.
    auto datePicture = LocaleEntry<GetDatePictureProc>("GETDATEPICTURE");
    ASSERT_NE(datePicture, nullptr);
    EXPECT_EQ(datePicture(buffer, sizeof buffer), 10);
    EXPECT_NE(LocaleEntry<AboutMsgProc>("ABOUTMSG"), nullptr);
    EXPECT_EQ(LocaleEntry<AboutMsgProc>("NOSUCHENTRY"), nullptr);
}
