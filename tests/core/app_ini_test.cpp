// INI access: limits on section, key and value, the flag rule, WIN.INI
// routing, section lookup, the application's INI file and ScanFormatted.
#include <windows.h>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "core/app_ini.h"
#include "tests/core/cp1251.h"

namespace {

// Each test gets its own temporary INI file, writes it through the functions under test and checks
// it either with them or with RawRead, which asks Windows directly. SetUp makes the file before a
// test, and TearDown deletes it and clears the global hook that names the application's INI file.
// The tests without this fixture cover the flag rule, the Windows profile and ScanFormatted, none
// of which needs a file of its own.
class IniFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char dir[MAX_PATH];
        GetTempPathA(MAX_PATH, dir);
        char name[MAX_PATH];
        // With 0 as the number, Windows picks an unused name and also creates the empty file, so
        // the file exists when a test begins.
        GetTempFileNameA(dir, "lvi", 0, name);
        file = name;
    }
    void TearDown() override
    {
        DeleteFileA(file.c_str());
        // The hook's lambda follows CurrentIni to the file member of this fixture, which is about
        // to be destroyed. Left in place, it would hand a dangling string to a later test.
        AppIniNameQuery = nullptr;
    }
    std::string RawRead(const char* section, const char* key)
    {
        char buffer[512] = {};
        GetPrivateProfileStringA(section, key, "<none>", buffer, sizeof buffer, file.c_str());
        return buffer;
    }
    std::string file;
};

std::string* CurrentIni = nullptr;

}  // namespace

TEST_F(IniFileTest, SectionAndKeyLimits)
{
    const std::string section50(50, 's');
    const std::string key70(70, 'k');
    EXPECT_NE(IniWriteString(file, section50, key70, "v"), 0);
    // Names cut to 43 and 63 characters find the value, which shows where the writer cuts the
    // section and the key.
    EXPECT_EQ(RawRead(section50.substr(0, 43).c_str(), key70.substr(0, 63).c_str()), "v");
    // Reading with the long names finds it under the same cut names.
    EXPECT_EQ(IniReadString(file, section50, key70, "d"), "v");
    EXPECT_TRUE(IniSectionExists(file, section50));

    // Values come back with at most 254 characters.
    EXPECT_NE(IniWriteString(file, "S", "Long", std::string(255, 'x')), 0);
    EXPECT_EQ(IniReadString(file, "S", "Long", "").Length(), 254);
    EXPECT_EQ(IniReadString(file, "S", "Missing", "default"), "default");
}

TEST_F(IniFileTest, FileNameIsTrimmed)
{
    EXPECT_NE(IniWriteString("  " + file + "  ", "S", "K", "trimmed"), 0);
    EXPECT_EQ(RawRead("S", "K"), "trimmed");
}

TEST_F(IniFileTest, IntegersAndFlags)
{
    IniWriteInt(file, "Net", "RefreshTime", -15);
    EXPECT_EQ(RawRead("Net", "RefreshTime"), "-15");
    EXPECT_EQ(IniReadInt(file, "Net", "RefreshTime", 0), -15);
    EXPECT_EQ(IniReadInt(file, "Net", "Missing", 85), 85);

    IniWriteBool(file, "Net", "AutoRefresh", true);
    IniWriteBool(file, "Net", "ReadOnly", false);
    EXPECT_EQ(RawRead("Net", "AutoRefresh"), "ON");
    EXPECT_EQ(RawRead("Net", "ReadOnly"), "OFF");
    // The defaults are the opposite of the stored values, so a read that ignored the file would
    // fail.
    EXPECT_TRUE(IniReadBool(file, "Net", "AutoRefresh", false));
    EXPECT_FALSE(IniReadBool(file, "Net", "ReadOnly", true));
    EXPECT_TRUE(IniReadBool(file, "Net", "Missing", true));
    EXPECT_FALSE(IniReadBool(file, "Net", "Missing", false));

    IniWriteString(file, "Net", "Flag", Cp1251("Да"));
    EXPECT_TRUE(IniReadBool(file, "Net", "Flag", false));
}

// A reader made for a pass answers what the single reads answer: the file's
// values where it is there, the defaults (as Windows gives them, trailing
// blanks cut) where it is not; a file written after one pass is read by
// the next reader.
TEST_F(IniFileTest, AReaderForAPassAnswersAsTheSingleReads)
{
    // SetUp has already created the file, so it is removed to let the first pass run on a missing
    // one. The second name lies in a folder that does not exist.
    DeleteFileA(file.c_str());
    const std::string inMissingFolder = file + ".folder\\LVMENU.INI";
    struct Read {
        const char* section;
        const char* key;
        const char* defaultValue;
    };
    // Edit/Visible is listed twice with different defaults, so a reader that remembered the first
    // default would give a wrong answer the second time.
    const Read reads[] = {{"Edit", "Text", ""},      {"Edit", "Visible", "ON"}, {"Custom0", "File", "a.mnu"},
                          {"Custom0", "Pos", "END  "}, {"Button3", "Tooltip", "  x "}, {"Edit", "Visible", "OFF"}};
    auto sameAsSingleReads = [&](const std::string& name) {
        const TIniFileReader reader(name);
        for (const Read& read : reads) {
            EXPECT_EQ(reader.ReadString(read.section, read.key, read.defaultValue),
                      IniReadString(name, read.section, read.key, read.defaultValue))
                << name << " [" << read.section << "] " << read.key;
            for (bool defaultValue : {false, true})
                EXPECT_EQ(reader.ReadBool(read.section, read.key, defaultValue),
                          IniReadBool(name, read.section, read.key, defaultValue))
                    << name << " [" << read.section << "] " << read.key;
        }
    };
    sameAsSingleReads(file);
    sameAsSingleReads(inMissingFolder);
    // This reader is made while the file is still missing and is asked only after the writes; its
    // empty answer at the end shows that it does not look at the file again.
    const TIniFileReader beforeWritten(file);
    ASSERT_NE(IniWriteString(file, "Edit", "Text", "~Correct"), 0);
    ASSERT_NE(IniWriteString(file, "Edit", "Visible", "OFF"), 0);
    ASSERT_NE(IniWriteString(file, "Custom0", "Pos", "BEGIN"), 0);
    sameAsSingleReads(file);
    // The lambda only compares two ways of reading, which could be wrong together, so the written
    // values are also checked directly.
    EXPECT_EQ(TIniFileReader(file).ReadString("Edit", "Text", ""), "~Correct");
    EXPECT_FALSE(TIniFileReader(file).ReadBool("Edit", "Visible", true));
    // A reader answers for the moment it was made.
    EXPECT_EQ(beforeWritten.ReadString("Edit", "Text", ""), "");
}

TEST(IniFlagRule, ValuesThatReadTrue)
{
    struct Case { const char* utf8; bool expected; };
    // Case and outer blanks do not matter, but the whole word must match: "ONE" is false although
    // it begins with "ON".
    const Case cases[] = {
        {"on", true}, {"  On  ", true}, {"1", true}, {"true", true}, {"Yes", true}, {"Да", true},
        {"да", true}, {"OFF", false}, {"0", false}, {"No", false}, {"", false}, {"Нет", false},
        {"ONE", false}, {"  ", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsIniFlagTrue(Cp1251(c.utf8)), c.expected) << c.utf8;
}

TEST_F(IniFileTest, SectionsEraseAndDelete)
{
    IniWriteString(file, "Fonts", "Main", "Arial");
    IniWriteString(file, "Fonts", "Other", "Courier");
    EXPECT_TRUE(IniSectionExists(file, "FONTS"));
    // A section must match by its full name, not by its beginning. Case is ignored, for Cyrillic
    // letters as well.
    EXPECT_FALSE(IniSectionExists(file, "Font"));
    IniWriteString(file, Cp1251("Шрифты"), "K", "v");
    EXPECT_TRUE(IniSectionExists(file, Cp1251("ШРИФТЫ")));

    IniDeleteKey(file, "Fonts", "Main");
    EXPECT_EQ(RawRead("Fonts", "Main"), "<none>");
    EXPECT_EQ(RawRead("Fonts", "Other"), "Courier");
    IniEraseSection(file, "Fonts");
    EXPECT_FALSE(IniSectionExists(file, "Fonts"));
}

TEST(IniWindowsProfile, WinIniGoesToTheWindowsProfile)
{
    const char* section = "LvCoreTestSection";
    EXPECT_NE(IniWriteString(" win.ini ", section, "Key", "profile"), 0);
    char buffer[64] = {};
    GetProfileStringA(section, "Key", "", buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "profile");
    EXPECT_EQ(IniReadString("WIN.INI", section, "Key", ""), "profile");
    // The section sits in the real Windows profile, which no fixture deletes, so the test removes
    // it itself.
    IniEraseSection("win.ini", section);
    GetProfileStringA(section, "Key", "gone", buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "gone");
}

TEST_F(IniFileTest, ApplicationIniFile)
{
    // No hook is set yet, so the name is empty; this relies on TearDown having cleared it after
    // earlier tests.
    EXPECT_TRUE(GetAppIniName().Empty());
    CurrentIni = &file;
    AppIniNameQuery = [](ShortStr& name) { name = *CurrentIni; };
    EXPECT_EQ(GetAppIniName(), file);
    AppIniWriteBool("Options", "DateAsInWin", true);
    AppIniWriteInt("Options", "Count", 7);
    AppIniWriteString("Options", "Name", "x");
    EXPECT_TRUE(AppIniReadBool("Options", "DateAsInWin", false));
    EXPECT_EQ(AppIniReadInt("Options", "Count", 0), 7);
    EXPECT_EQ(AppIniReadString("Options", "Name", ""), "x");
    EXPECT_EQ(RawRead("Options", "DateAsInWin"), "ON");
}

TEST(ScanFormattedParser, FieldsIntoRecord)
{
#pragma pack(push, 1)
    // ScanFormatted gets only the record's address and fills the fields one after another, so the
    // structs are packed to leave no padding between them.
    struct Font {
        ShortStr name;
        std::int32_t size;
    } font;
    struct Mixed {
        std::int16_t a;
        std::int32_t b;
        ShortStr c;
    } mixed;
#pragma pack(pop)
    EXPECT_TRUE(ScanFormatted("%s,%l", "Arial,12", &font));
    EXPECT_EQ(font.name, "Arial");
    EXPECT_EQ(font.size, 12);
    EXPECT_FALSE(ScanFormatted("%s,%l", "Arial", &font));

    // Each field runs up to the literal that follows it: %d takes "x" before the semicolon, %l
    // takes "42abc" before the percent sign matched by %%, and %s takes "tail" before the closing
    // bracket.
    EXPECT_TRUE(ScanFormatted("<%d;%l%%%s>", "<x;42abc%tail>", &mixed));
    EXPECT_EQ(mixed.a, -1);          // not a number
    EXPECT_EQ(mixed.b, 42);          // leading digits
    EXPECT_EQ(mixed.c, "tail");

    EXPECT_FALSE(ScanFormatted("(%l)", "[1]", &mixed));   // literal in front differs
    // The kinds treat bad numbers differently: %d stored -1 and %l kept the leading digits, while
    // %i throws.
    EXPECT_THROW(ScanFormatted("%i", "12x", &mixed), std::invalid_argument);
    std::int32_t value = 0;
    EXPECT_TRUE(ScanFormatted("%i", "-7", &value));
    EXPECT_EQ(value, -7);
}

TEST(ScanFormattedParser, LastFieldTakesTheRest)
{
#pragma pack(push, 1)
    struct { std::int32_t n; ShortStr rest; } record;
#pragma pack(pop)
    // The number ends at the first colon. No literal follows %s, so it takes the remaining text,
    // including the second colon and the comma.
    EXPECT_TRUE(ScanFormatted("%l:%s", "5:a:b,c", &record));
    EXPECT_EQ(record.n, 5);
    EXPECT_EQ(record.rest, "a:b,c");
}
