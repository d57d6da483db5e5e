// The folder list field's check: missing folders are asked about and made.
#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>

#include "blank_test_support.h"
#include "blanks/dialogs/folder_list_edit.h"
#include "dialog_answer.h"

namespace fs = std::filesystem;

TEST(FolderList, MakesTheMissingFoldersOfTheListAfterAYes)
{
    // The test works in a folder of its own and empties it first, so folders left by an
    // interrupted run cannot count as already there.
    const fs::path root = fs::temp_directory_path() / "lv_folder_list";
    fs::remove_all(root);
    fs::create_directories(root / "base");
    const std::string base = (root / "base").string() + "\\";
    const std::string absolute = (root / "other" / "deep").string();
    // A relative item, an absolute one and a closing ";".
    const std::string list = " Reports\\Year ; " + absolute + "\\ ;";

    bool refused = true;
    {
        BoxAnswer boxes({IDNO});
        // Two folders are missing but only one question appears: the first No ends the check with
        // a failure, and nothing is made.
        refused = EnsureFolders(nullptr, list, base, true);
        EXPECT_EQ(BoxAnswer::Texts().size(), 1u);
    }
    EXPECT_FALSE(refused);
    EXPECT_FALSE(fs::exists(root / "base" / "Reports"));

    std::size_t questions = 0;
    bool made = false;
    {
        // One question covers a whole item, however many levels it lacks: "Reports\Year" needs two
        // new folders and is asked about once. The texts are read while this answering object is
        // in place.
        BoxAnswer boxes({IDYES, IDYES});
        made = EnsureFolders(nullptr, list, base, true);
        questions = BoxAnswer::Texts().size();
        if (questions > 0)
            EXPECT_NE(BoxAnswer::Texts()[0].find("Reports\\Year"), std::string::npos);
    }
    EXPECT_TRUE(made);
    EXPECT_EQ(questions, 2u);
    EXPECT_TRUE(fs::is_directory(root / "base" / "Reports" / "Year"));
    EXPECT_TRUE(fs::is_directory(root / "other" / "deep"));
    // Everything there now: no question; an empty list holds nothing.
    {
        BoxAnswer boxes;
        EXPECT_TRUE(EnsureFolders(nullptr, list, base, true));
        EXPECT_TRUE(EnsureFolders(nullptr, "  ", base, true));
        EXPECT_TRUE(BoxAnswer::Texts().empty());
    }
    fs::remove_all(root);
}
