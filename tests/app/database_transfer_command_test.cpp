// The transfer command's dialog (date and keep-keys) and the clean-up of a
// failed copy, which removes only the files the copy made.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <string>

#include "accounting/database_transfer.h"
#include "app/database_transfer_command.h"
#include "core/date_text.h"
#include "core/res_text.h"
#include "tests/blanks/dialog_answer.h"

namespace {

// Runs the dialog twice over the same params: OK must write both controls back, then Cancel must
// leave the values of the first run.
TEST(TransferCommand, DialogEditsDateAndKeepKeys) {
  TTransferParams params;
  params.Date = EncodeDayNumber(1, 1, 2026);
  params.KeepKeys = 0;
  {
    // The enclosing braces end this answer before the second one is created for the Cancel run.
    DialogAnswer answer(IDOK, [](TDialog& dialog) {
      auto& transfer = dynamic_cast<TTransferDialog&>(dialog);
      DayNumber shown = 0;
      transfer.Date->TransferData(&shown, tdGetData);
      EXPECT_EQ(shown, EncodeDayNumber(1, 1, 2026));
      EXPECT_EQ(transfer.KeepKeys->GetCheck(), BST_UNCHECKED);
      EXPECT_NE(dialog.BarButtonWithCommand(kCmDialogHelp), nullptr) << "OK, Cancel and Help";
      DayNumber date = EncodeDayNumber(1, 7, 2026);
      // tdSetData fills the control from the variable, the reverse of the tdGetData read above;
      // params itself is checked only after OK.
      transfer.Date->TransferData(&date, tdSetData);
      transfer.KeepKeys->SetCheck(BST_CHECKED);
    });
    ASSERT_TRUE(RunTransferDialog(params));
    EXPECT_EQ(answer.Title, LoadResString(14302).Str());
    EXPECT_EQ(answer.HelpContext, kTransferHelp);
  }
  EXPECT_EQ(params.Date, EncodeDayNumber(1, 7, 2026));
  EXPECT_EQ(params.KeepKeys, 1);
  // The date entered here differs from the one already accepted, so a cancelled edit that leaked
  // into params would show.
  DialogAnswer cancel(IDCANCEL, [](TDialog& dialog) {
    DayNumber date = EncodeDayNumber(5, 5, 2026);
    dynamic_cast<TTransferDialog&>(dialog).Date->TransferData(&date, tdSetData);
  });
  EXPECT_FALSE(RunTransferDialog(params));
  EXPECT_EQ(params.Date, EncodeDayNumber(1, 7, 2026)) << "Cancel changes nothing";
}

TEST(TransferCommand, FailedCopyRemovesOnlyWhatItMade) {
  char temp[MAX_PATH] = {};
  GetTempPathA(MAX_PATH, temp);
  // GetTempPathA returns a path ending in a backslash, so the name is appended directly.
  const std::string folder = std::string(temp) + "lv_transfer_cleanup";
  CreateDirectoryA(folder.c_str(), nullptr);
  auto touch = [&](const char* name) {
    if (FILE* file = std::fopen((folder + "\\" + name).c_str(), "wb")) std::fclose(file);
  };
  touch("LVW.DCF");
  touch("OLD.DB");
  // The snapshot must fall between the two pairs of files: it holds LVW.DCF and OLD.DB, while the
  // next two play the failed copy's output.
  const std::set<std::string> before = FolderFiles(folder);
  touch("PLSCET.DB");
  touch("HOZOP.DB");
  RemoveFilesNotAmong(folder, before);
  // Equal sets catch both errors, a new file left behind and an old one deleted.
  EXPECT_EQ(FolderFiles(folder), before);
  for (const std::string& name : before) DeleteFileA((folder + "\\" + name).c_str());
  // RemoveDirectoryA removes only an empty folder, so the files go first.
  RemoveDirectoryA(folder.c_str());
}

}  // namespace
