// COMPILER.CFG: written and read back, a file without folder flags, a
// foreign header, a short file, a failed read keeping the defaults, and
// mutated files; the settings dialog.
#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "../blanks/dialog_answer.h"
#include "core/app_ini.h"
#include "script/compiler/compiler_config.h"
#include "script/compiler/compiler_settings_dialog.h"
#include "ui/grid_controls.h"
#include "script_test_support.h"
#include "script/runtime/shell_hooks.h"

namespace {

// Runs each test with an empty temporary folder as the current directory, since the configuration
// file is opened by a relative name. The configuration itself is a global, so it is reset before
// and after each test.
class CompilerConfigTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char current[MAX_PATH] = {};
        GetCurrentDirectoryA(MAX_PATH, current);
        previous_ = current;
        folder_ = std::filesystem::temp_directory_path() / "lv_compiler_config";
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
        SetCurrentDirectoryA(folder_.string().c_str());
        ResetCompilerConfig();
    }
    void TearDown() override
    {
        // The old directory comes back first: Windows does not delete a folder that is a process's
        // current directory.
        SetCurrentDirectoryA(previous_.c_str());
        std::filesystem::remove_all(folder_);
        ResetCompilerConfig();
    }
    static void WriteFile(const std::string& bytes)
    {
        std::ofstream(CompilerConfigFile, std::ios::binary) << bytes;
    }
    static std::string ReadFile()
    {
        std::ifstream in(CompilerConfigFile, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    std::string previous_;
    std::filesystem::path folder_;
};

// The line ends in LF CR, the reverse of the usual order. The reader insists on it, and a CR LF
// header is refused below.
const std::string Header = std::string("Compiler parameters\n\r");
// Three 16-bit numbers, low byte first: 0x000B, 0x0200 and 0x1000, the settings the first test
// saves. The length is given because the bytes contain zeros.
const std::string Record = std::string("\x0B\x00\x00\x02\x00\x10", 6);

}  // namespace

TEST_F(CompilerConfigTest, SavedAndLoadedBackByteForByte)
{
    // Loading has to come first even without a file, because saving does nothing until a load has
    // been done.
    LoadCompilerConfig();  // no file: defaults
    EXPECT_EQ(CompilerConfig.ProgramFolder, "LVX");
    EXPECT_EQ(CompilerConfig.SourceFolder, "SOURCE");
    EXPECT_EQ(CompilerConfig.Settings.CodeOptions, 7);
    CompilerConfig.Settings = {0x0B, 0x200, 0x1000};
    CompilerConfig.ProgramFolder = "C:\\OUT";
    CompilerConfig.SourceFolder = "SRC";
    CompilerConfig.FolderFlags = 6;
    SaveCompilerConfig();
    // Each folder has a length byte in front, 6 for C:\OUT and 3 for SRC, and the flags end the
    // file as two bytes. The literals are split after "\x06" because the C would otherwise be read
    // as another hex digit.
    EXPECT_EQ(ReadFile(), Header + Record + "\x06" "C:\\OUT" "\x03" "SRC" + std::string("\x06\x00", 2));
    EXPECT_FALSE(std::filesystem::exists("COMPILER.T$$"));
    // Resetting drops the values in memory, so what is checked next can only have come from the
    // file.
    ResetCompilerConfig();
    LoadCompilerConfig();
    EXPECT_EQ(CompilerConfig.Settings.CodeBufferCapacity, 0x200);
    EXPECT_EQ(CompilerConfig.Settings.ParameterBlockSize, 0x1000);
    EXPECT_EQ(CompilerConfig.ProgramFolder, "C:\\OUT");
    EXPECT_EQ(CompilerConfig.FolderFlags, 6);
}

TEST_F(CompilerConfigTest, DamagedFilesKeepTheDefaults)
{
    // Without folder flags the flags keep their value.
    CompilerConfig.FolderFlags = 3;
    WriteFile(Header + Record + "\x01" "A" "\x01" "B");
    EXPECT_TRUE(ReadCompilerConfig());
    EXPECT_EQ(CompilerConfig.FolderFlags, 3);
    EXPECT_EQ(CompilerConfig.SourceFolder, "B");

    struct Case {
        const char* what;
        std::string bytes;
    };
    // Each file breaks off or goes wrong at a later point. The folder case claims 0x20, that is 32
    // characters, with only two left. In the last but one both folders are whole, yet a single
    // byte of flags still makes the read fail.
    const Case cases[] = {
        {"CR LF instead of LF CR", std::string("Compiler parameters\r\n") + Record + "\x01" "A" "\x01" "B"},
        {"cut in the record", Header + Record.substr(0, 3)},
        {"folder longer than the file", Header + Record + "\x20" "AB"},
        {"one byte of flags", Header + Record + "\x01" "A" "\x01" "B" "\x01"},
        {"empty", ""},
    };
    for (const Case& c : cases) {
        ResetCompilerConfig();
        WriteFile(c.bytes);
        EXPECT_FALSE(ReadCompilerConfig()) << c.what;
        // A failed read must leave nothing half taken over: the defaults stand, and Loaded is set
        // all the same, so the settings can be saved afterwards.
        LoadCompilerConfig();
        EXPECT_TRUE(CompilerConfig.Loaded) << c.what;
        EXPECT_EQ(CompilerConfig.ProgramFolder, "LVX") << c.what;
        EXPECT_EQ(CompilerConfig.SourceFolder, "SOURCE") << c.what;
    }
}

TEST_F(CompilerConfigTest, NothingWrittenBeforeLoading)
{
    SaveCompilerConfig();
    EXPECT_FALSE(std::filesystem::exists(CompilerConfigFile));
}

TEST_F(CompilerConfigTest, MutatedFilesNeverCrash)
{
    const std::string good = Header + Record + "\x06" "C:\\OUT" "\x03" "SRC" + std::string("\x06\x00", 2);
    std::mt19937 random(163);
    int accepted = 0;
    for (int round = 0; round < 400; ++round) {
        std::string bytes = good;
        MutateBytes(bytes, random, 3);
        ResetCompilerConfig();
        WriteFile(bytes);
        if (ReadCompilerConfig())
            ++accepted;
        // A folder's length is stored in one byte, so 255 is the most a name can have, whatever
        // the damaged file claims.
        EXPECT_LE(CompilerConfig.ProgramFolder.size(), 255u);
        EXPECT_LE(CompilerConfig.SourceFolder.size(), 255u);
        LoadCompilerConfig();
        EXPECT_TRUE(CompilerConfig.Loaded);
        // What was loaded is written back whole and reads again.
        SaveCompilerConfig();
        EXPECT_TRUE(ReadCompilerConfig()) << round;
    }
    // If no mutated file were accepted, the rounds would test only the refusals.
    EXPECT_GT(accepted, 0);
}

TEST(CompilerSettingsDialog, BoxesEditTheCodeOptionBits)
{
    // The box values 1, 2, 4 and 8 stand for the option bits 0x03, 0x04, 0x08 and 0x10. Setting
    // boxes 9, for example, gives 0x03 + 0x10 = 0x13. A bit without a box, such as 0x0100, has to
    // survive.
    struct Case {
        const char* What;
        std::uint16_t Before;
        std::uint16_t ShownBoxes;
        std::uint16_t SetBoxes;
        int Answer;
        bool Confirmed;
        std::uint16_t After;
    } cases[] = {
        // Box 1 shows either of the names and positions bits and sets or
        // clears both; the sizes and the other bits stay.
        {"only positions", 0x0102, 1, 0, IDOK, true, 0x0100},
        {"only names", 0x0001, 1, 1, IDOK, true, 0x0003},
        {"all boxes", 0x0000, 0, 15, IDOK, true, 0x001F},
        {"warnings and digits off", 0x001F, 15, 9, IDOK, true, 0x0013},
        {"cancel", 0x0007, 3, 0, IDCANCEL, false, 0x0007},
    };
    for (const Case& c : cases) {
        TCompilerSettings settings{c.Before, 0x400, 0x2000};
        // A start value that no case expects, so a dialog that never opened can't pass as one with
        // its boxes clear.
        std::uint16_t shown = 0xFFFF;
        // The function acts on the open dialog: it notes the boxes first, then changes them. In
        // the cancel case the boxes are changed too, which shows that the edit is dropped.
        DialogAnswer answer(c.Answer, [&](TDialog& d) {
            auto& dialog = static_cast<TCompilerSettingsDialog&>(d);
            shown = dialog.Options->GetData();
            dialog.Options->SetData(c.SetBoxes);
        });
        EXPECT_EQ(EditCompilerSettings(nullptr, settings), c.Confirmed) << c.What;
        EXPECT_TRUE(answer.Seen) << c.What;
        EXPECT_EQ(answer.Title, Text(22175)) << c.What;
        EXPECT_EQ(answer.HelpContext, 4001) << c.What;
        EXPECT_EQ(shown, c.ShownBoxes) << c.What;
        EXPECT_EQ(settings.CodeOptions, c.After) << c.What;
        EXPECT_EQ(settings.CodeBufferCapacity, 0x400) << c.What;
        EXPECT_EQ(settings.ParameterBlockSize, 0x2000) << c.What;
    }
}

namespace {
std::string PrivateIni;
void PrivateIniForTests(ShortStr& name) { name.Assign(PrivateIni); }
}  // namespace

TEST_F(CompilerConfigTest, DevelopSwitchesGiveCompilerOptions)
{
    PrivateIni = (folder_ / "private.ini").string();
    // The query is a global hook, so the old one is kept and put back at the end; otherwise later
    // tests would ask for a file in a deleted folder.
    const IniNameQuery saved = AppPrivateIniNameQuery;
    AppPrivateIniNameQuery = PrivateIniForTests;
    // LVCFirst gives 8 and FList 0x20, together 0x28. ON counts the same as 1, and a switch
    // outside the Develop section has no effect.
    struct Case {
        const char* Lines;
        std::uint32_t Options;
    } cases[] = {
        {"", 0},
        {"[Develop]\r\nLVCFirst=1\r\n", 8},
        {"[Develop]\r\nFList=1\r\n", 0x20},
        {"[Develop]\r\nLVCFirst=1\r\nFList=ON\r\n", 0x28},
        {"[Other]\r\nLVCFirst=1\r\n", 0},
    };
    for (const Case& c : cases) {
        std::ofstream(PrivateIni, std::ios::binary) << c.Lines;
        // The file is rewritten for each case, so the options have to be read anew on each call,
        // not kept from the first.
        EXPECT_EQ(GetCompilerOptions(), c.Options) << c.Lines;
    }
    AppPrivateIniNameQuery = saved;
}
