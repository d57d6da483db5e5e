// Saves of shared settings files: a save checks and swaps under a lock, so
// two work places saving one file at once lose neither side's changes; a
// save that fails keeps its contents as a copy, and the failures of several
// saves are told together.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/file_swap.h"
#include "core/message_box.h"
#include "core/res_text.h"
#include "core/save_result.h"

namespace {

std::vector<std::string> SwapTestBoxes;

int WINAPI RecordSwapTestBox(HWND, LPCSTR text, LPCSTR, UINT)
{
    SwapTestBoxes.push_back(text ? text : "");
    return IDOK;
}

std::vector<std::uint8_t> SwapBytes(const std::string& text) { return {text.begin(), text.end()}; }

std::string SwapContents(const std::string& name)
{
    std::vector<std::uint8_t> bytes;
    if (!::ReadWholeFile(name, bytes))
        return "<none>";
    return {bytes.begin(), bytes.end()};
}

class FileSwapTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        InitLocaleModule();
        char temp[MAX_PATH] = {};
        GetTempPathA(MAX_PATH, temp);
        folder = std::string(temp) + "lv_file_swap_test";
        CreateDirectoryA(folder.c_str(), nullptr);
        file = folder + "\\SHARED.CFG";
        for (const std::string& name : Leftovers())
            DeleteFileA(name.c_str());
        savedBox = BoxFunction;
        BoxFunction = &RecordSwapTestBox;
        SwapTestBoxes.clear();
    }
    void TearDown() override
    {
        BoxFunction = savedBox;
        FileStepAllowed = nullptr;
        for (const std::string& name : Leftovers())
            DeleteFileA(name.c_str());
        RemoveDirectoryA(folder.c_str());
    }
    std::vector<std::string> Leftovers() const
    {
        return {file, file + "~", file + ".NEW", file + ".NEW~", file + ".LCK", TempCopyName()};
    }
    static std::string TempCopyName()
    {
        char temp[MAX_PATH] = {};
        GetTempPathA(MAX_PATH, temp);
        return std::string(temp) + "SHARED.CFG.NEW";
    }

    std::string folder, file;
    MessageBoxFunction savedBox = nullptr;
};

// The second work place's save, run when the first one is about to swap
// its file in (after its check that nobody changed the file).
namespace between_check_and_swap {
std::string File;
TFileVersion ReadBySecond;
bool Ran = false, SecondSaved = false;
bool SecondSaves(const std::string& name)
{
    if (Ran || name != File)
        return true;
    Ran = true;
    SecondSaved = SaveUnlessChangedElsewhere(File, SwapBytes("second"), ReadBySecond);
    return true;
}
}  // namespace between_check_and_swap

// Two work places read the file and save it at the same moment: the one
// that saves second does not overwrite the first one's changes unseen; its
// own go beside the file and the user is told where.
TEST_F(FileSwapTest, TwoSavesOfOneFileAtOnceLoseNeitherSidesChanges)
{
    ASSERT_TRUE(::WriteWholeFile(file, SwapBytes("old")));
    TFileVersion readByFirst = FileVersionOf(file);
    namespace second = between_check_and_swap;
    second::File = file;
    second::ReadBySecond = readByFirst;
    second::Ran = false;
    second::SecondSaved = true;
    FileStepAllowed = &second::SecondSaves;
    const bool firstSaved = SaveUnlessChangedElsewhere(file, SwapBytes("first"), readByFirst);
    FileStepAllowed = nullptr;
    ASSERT_TRUE(second::Ran);
    EXPECT_TRUE(firstSaved);
    EXPECT_FALSE(second::SecondSaved);
    EXPECT_EQ(SwapContents(file), "first");
    EXPECT_EQ(SwapContents(file + ".NEW"), "second");
    ASSERT_EQ(SwapTestBoxes.size(), 1u);
    EXPECT_NE(SwapTestBoxes[0].find(file + ".NEW"), std::string::npos) << SwapTestBoxes[0];
    EXPECT_EQ(GetFileAttributesA((file + ".LCK").c_str()), INVALID_FILE_ATTRIBUTES) << "the lock goes with its save";
}

// A save that fails for another reason (a full disk) keeps its contents:
// beside the file, else in the temporary folder, and says where.
TEST_F(FileSwapTest, AFailedSaveKeepsItsContentsAsACopy)
{
    ASSERT_TRUE(::WriteWholeFile(file, SwapBytes("old")));
    TFileVersion read = FileVersionOf(file);
    struct Case {
        const char* what;
        FileStepHook refuse;
        std::string kept;
    };
    static std::string refusedFolder;
    refusedFolder = folder;
    const Case cases[] = {
        {"the file", [](const std::string& name) { return name.find(".NEW") != std::string::npos; }, file + ".NEW"},
        {"the folder",
         [](const std::string& name) { return name.compare(0, refusedFolder.size(), refusedFolder) != 0; },
         TempCopyName()},
        {"everything", [](const std::string&) { return false; }, ""},
    };
    for (const Case& c : cases) {
        FileStepAllowed = c.refuse;
        std::string kept = "?";
        EXPECT_FALSE(SaveUnlessChangedElsewhere(file, SwapBytes("mine"), read, &kept)) << c.what;
        FileStepAllowed = nullptr;
        EXPECT_EQ(kept, c.kept) << c.what;
        EXPECT_EQ(SwapContents(file), "old") << c.what;
        if (!c.kept.empty())
            EXPECT_EQ(SwapContents(c.kept), "mine") << c.what;
        EXPECT_TRUE(SwapTestBoxes.empty()) << c.what << ": the caller tells";
        DeleteFileA((file + ".NEW").c_str());
        DeleteFileA(TempCopyName().c_str());
    }
}

// What may lie beside a settings file when it is saved: a lock left by a
// work place that ended, a folder where the lock or the copy goes. None
// makes the save wait for nobody or tell of a change elsewhere that was
// not made; what cannot be saved is kept as a copy for the caller to tell.
TEST_F(FileSwapTest, FilesLeftBesideTheFileNeitherStopNorMisleadTheSave)
{
    const std::string lock = file + ".LCK", besides = file + ".NEW";
    enum class Left { Nothing, PlainFile, Folder };
    struct Case {
        const char* what;
        Left lockLeft;
        bool copyFolder;  // a folder where the copy beside would go
        bool saved;
        std::string kept;  // where the contents went when not saved
    };
    const Case cases[] = {
        {"a lock left by a save that ended", Left::PlainFile, false, true, ""},
        {"a folder for the lock", Left::Folder, false, false, besides},
        {"a folder for the lock and the copy", Left::Folder, true, false, TempCopyName()},
        {"a folder for the copy alone", Left::Nothing, true, true, ""},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(::WriteWholeFile(file, SwapBytes("old"))) << c.what;
        TFileVersion read = FileVersionOf(file);
        if (c.lockLeft == Left::Folder)
            ASSERT_TRUE(CreateDirectoryA(lock.c_str(), nullptr)) << c.what;
        if (c.lockLeft == Left::PlainFile)
            ASSERT_TRUE(::WriteWholeFile(lock, SwapBytes("left"))) << c.what;
        if (c.copyFolder)
            ASSERT_TRUE(CreateDirectoryA(besides.c_str(), nullptr)) << c.what;
        std::string kept = "?";
        const DWORD start = GetTickCount();
        EXPECT_EQ(SaveUnlessChangedElsewhere(file, SwapBytes("mine"), read, &kept), c.saved) << c.what;
        // (A folder where the copy goes has the copy wait for it in turn.)
        if (!c.copyFolder)
            EXPECT_LT(GetTickCount() - start, 2000u) << c.what << ": waited for nobody";
        EXPECT_EQ(SwapContents(file), c.saved ? "mine" : "old") << c.what;
        EXPECT_EQ(kept, c.kept) << c.what;
        if (!c.kept.empty())
            EXPECT_EQ(SwapContents(c.kept), "mine") << c.what;
        EXPECT_TRUE(SwapTestBoxes.empty()) << c.what << ": " << (SwapTestBoxes.empty() ? "" : SwapTestBoxes[0]);
        SwapTestBoxes.clear();
        RemoveDirectoryA(lock.c_str());
        RemoveDirectoryA(besides.c_str());
        for (const std::string& name : Leftovers())
            DeleteFileA(name.c_str());
    }
}

TEST_F(FileSwapTest, FailedSavesAreToldTogetherWithWhereTheyWereKept)
{
    const std::vector<TSaveResult> fine{TSaveResult::Nothing(), TSaveResult::Done("A.CFG")};
    EXPECT_EQ(FailedSavesText(fine), "");
    EXPECT_TRUE(ReportFailedSaves(fine));
    EXPECT_TRUE(SwapTestBoxes.empty());

    std::vector<TSaveResult> saves = fine;
    saves.push_back(TSaveResult::NotSaved("C:\\LV\\LV.ZOF", "C:\\LV\\LV.ZOF.NEW"));
    saves.push_back(TSaveResult::NotSaved("C:\\LV\\seekpane.cfg"));
    EXPECT_FALSE(saves[1].Failed());
    EXPECT_TRUE(saves[2].Failed());
    EXPECT_FALSE(ReportFailedSaves(saves));
    ASSERT_EQ(SwapTestBoxes.size(), 1u);
    const std::string& text = SwapTestBoxes[0];
    EXPECT_EQ(text.find("A.CFG"), std::string::npos);
    EXPECT_EQ(text.rfind(ResText(24900), 0), 0u) << text;
    EXPECT_NE(text.find(ResTextWith(24901, {"C:\\LV\\LV.ZOF", "C:\\LV\\LV.ZOF.NEW"})), std::string::npos) << text;
    EXPECT_NE(text.find(ResTextWith(24902, {"C:\\LV\\seekpane.cfg"})), std::string::npos) << text;
}

}  // namespace
