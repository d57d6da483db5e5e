// Taking another database's chart and journal over.
#include "app/chart_merge_command.h"

#include "accounting/account_dialogs.h"
#include "accounting/journal_merge.h"
#include "app/database_opening.h"
#include "app/shell_options.h"
#include "core/path_names.h"
#include "core/text_ops.h"
#include "db/engine/bde_session.h"

namespace {

// Lets the user pick another database folder, then opens that database, merges it and closes it
// again. A cancelled question ends the command before anything is opened. FolderOfPath strips the
// file name and trailing slashes, so the chosen folder and the current one can be compared.
ShortStr FolderOfPath(const ShortStr& path) {
  ShortStr folder;
  ExtractDirPart(path, folder);
  std::string text = folder.Str();
  while (!text.empty() && (text.back() == '\\' || text.back() == '/')) text.pop_back();
  return ShortStr(text);
}

bool ChooseOtherFolder(ShortStr& folder) {
  ShortStr path = ShellSettings.DatabaseOptionsFile;
  bool readOnly = false;
  if (!ChooseDatabaseFolder(path, false, readOnly)) return false;
  folder = FolderOfPath(path);
  return true;
}

}  // namespace

bool (*ChooseMergeFolder)(ShortStr& folder) = ChooseOtherFolder;

void MergeOtherDatabaseCommand(bool withJournal) {
  ShortStr folder;
  if (!ChooseMergeFolder || !ChooseMergeFolder(folder) || folder.Empty()) return;
  // Compared in upper case, so "C:\Base" and "c:\base" count as the same folder and are refused.
  if (UpperShort(folder) == UpperShort(FolderOfPath(ShellSettings.DatabaseOptionsFile))) return;
  int mode = 0;
  // Without the journal the dialog is skipped and mode stays 0; with it, 0 means cancelled.
  if (withJournal && (mode = TwoWayChoiceDialog()) == 0) return;
  hBdeDb other = 0;
  if (!OpenDatabaseHandle(other, folder, true)) return;
  MergeDatabaseInto(other, folder.View(), withJournal, mode == 1);
  CloseDatabaseHandle(other);
}
