// The blank file dialog: its title, folder, flags and filter index for
// opening and saving, seen through the dialog seam.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "blank_test_support.h"
#include "blanks/dialogs/blank_file_dialog.h"
#include "blanks/model/blank_neighbours.h"

namespace {
// Stands in for the system file dialog, so the test can read the request ChooseBlankFile builds
// without a window opening. AnswerFileDialog records each request in the Seen variables, then
// picks a file or cancels, and the test compares the record after each call. A later call
// overwrites the record.
OPENFILENAMEA SeenRequest{};
std::string SeenTitle, SeenFolder;
bool SeenOpen = false;
bool AnswerFileDialog(OPENFILENAMEA& request, bool open)
{
    // Copied before the answer is written, so nFilterIndex keeps its incoming value: 1 is seen
    // although 2 is answered.
    SeenRequest = request;
    SeenOpen = open;
    // The struct copy holds only pointers; the texts are kept as strings to outlive the call.
    SeenTitle = request.lpstrTitle != nullptr ? request.lpstrTitle : "";
    SeenFolder = request.lpstrInitialDir != nullptr ? request.lpstrInitialDir : "";
    // The proposed file name selects the outcome: "CANCEL" returns with the request untouched.
    if (std::string(request.lpstrFile) == "CANCEL")
        return false;
    lstrcpynA(request.lpstrFile, "C:\\BLANKS\\NEW.BLW", int(request.nMaxFile));
    request.nFilterIndex = 2;
    return true;
}
}  // namespace

TEST(BlankFileDialog, OpensInTheBlankOrArchiveFolderAndAnswersThePath)
{
    // The EXPECT checks below don't end the test on failure, so the restoring last line is still
    // reached.
    const BlankFileDialogRunner saved = RunBlankFileDialog;
    RunBlankFileDialog = &AnswerFileDialog;
    BlankNeighbours.FirstBlankFolder = [] { return std::string("C:\\BLANKS"); };
    BlankNeighbours.FirstArchiveFolder = [] { return std::string("C:\\ARHIV"); };
    int index = 0;
    const std::string filter = std::string("Blanks") + '\0' + "*.blw" + '\0';
    EXPECT_EQ(ChooseBlankFile(true, "OLD.BLW", filter, false, index, nullptr, false), "C:\\BLANKS\\NEW.BLW");
    EXPECT_TRUE(SeenOpen);
    EXPECT_EQ(SeenTitle, Cp1251("Открыть файл бланка"));
    EXPECT_EQ(SeenFolder, "C:\\BLANKS");
    EXPECT_EQ(SeenRequest.nFilterIndex, 1u);   // at least 1 going in
    EXPECT_NE(SeenRequest.Flags & OFN_FILEMUSTEXIST, 0u);
    EXPECT_NE(SeenRequest.Flags & OFN_NOCHANGEDIR, 0u);
    EXPECT_EQ(SeenRequest.nMaxFile, 256u);
    EXPECT_EQ(index, 2);
    EXPECT_EQ(ChooseBlankFile(false, "CANCEL", filter, true, index, nullptr, true), "");
    EXPECT_FALSE(SeenOpen);
    EXPECT_EQ(SeenTitle, Cp1251("Сохранить файл бланка"));
    EXPECT_EQ(SeenFolder, "C:\\ARHIV");
    EXPECT_NE(SeenRequest.Flags & OFN_OVERWRITEPROMPT, 0u);
    EXPECT_EQ(SeenRequest.Flags & OFN_FILEMUSTEXIST, 0u);
    // Still the 2 from the first call, as cancelling supplies no new index.
    EXPECT_EQ(index, 2);
    BlankNeighbours.FirstBlankFolder = nullptr;
    BlankNeighbours.FirstArchiveFolder = nullptr;
    RunBlankFileDialog = nullptr;
    // With neither a runner nor folder callbacks set, the answer is an empty path.
    EXPECT_EQ(ChooseBlankFile(true, "", filter, false, index, nullptr, false), "");
    RunBlankFileDialog = saved;
}
