// The transfer command: dialog, folder, copy, switch.
#include "app/database_transfer_command.h"

#include <windows.h>

#include "accounting/database_transfer.h"
#include "app/command_dispatcher.h"
#include "app/data_folders.h"
#include "app/database_opening.h"
#include "core/app_ini.h"
#include "core/date_text.h"
#include "core/message_box.h"
#include "core/path_names.h"
#include "core/process_utils.h"
#include "core/res_text.h"
#include "db/engine/bde_session.h"
#include "db/events/server_client.h"
#include "ui/dialog_utils.h"

namespace {

// Carries the accounting data from a chosen date into a new folder and moves the program there.
// TransferDatabase runs the steps in order: the dialog, the folder choice, the copy by
// TransferIntoFolder, then SwitchDatabase. A cancelled dialog or chooser ends the command before
// anything is copied. The dialog edits its own copy of the parameters, which RunTransferDialog
// hands back only when they are accepted.
enum : uint16_t {
  kTextTitle = 14302,
  kTextDate = 14303,
  kTextDone = 14304,
  kTextKeepKeys = 11049,
  kTextRestricted = 15448,
  kTextFailed = 15449,
  kTextTargetHoldsTables = 14613,
};

// The date of the last transfer, for the next one.
DayNumber LastTransferDate = 0;

std::string Text(uint16_t id) { return LoadResString(id).Str(); }

}  // namespace

TTransferDialog::TTransferDialog(TWindowBase* parent, const char* templateName, int width, int height,
                                 const char* title, uint8_t barKind, const TTransferParams& params)
    : TDialog(parent, templateName, width, height, title, barKind), Params(params) {
  HelpContext = kTransferHelp;
}

bool TTransferDialog::BuildControls() {
  Date = new (std::nothrow) TDateField(this, 2, 2, true);
  if (!Date || !AddControl(Date, Text(kTextDate).c_str())) return false;
  KeepKeys = TGridCheckBox::Create(this, Text(kTextKeepKeys).c_str(), 2, 4);
  if (!KeepKeys || !AddControl(KeepKeys, nullptr)) return false;
  return AddStandardButtons(sbOk | sbCancel | sbHelp);
}

void TTransferDialog::SetupControls() {
  TDialog::SetupControls();
  Date->TransferData(&Params.Date, tdSetData);
  KeepKeys->SetCheck(Params.KeepKeys ? BST_CHECKED : BST_UNCHECKED);
}

// Params changes only on OK with a live window, so Cancel leaves the values the dialog started
// with.
void TTransferDialog::EndModal(int result) {
  // The controls are read while they still exist.
  if (HWnd && result == IDOK) {
    Date->TransferData(&Params.Date, tdGetData);
    Params.KeepKeys = KeepKeys->GetCheck() == BST_CHECKED ? 1 : 0;
  }
  TDialog::EndModal(result);
}

bool RunTransferDialog(TTransferParams& params) {
  auto* dialog = TDialog::CreateBuilt<TTransferDialog>(nullptr, 30, 5, Text(kTextTitle).c_str(), bkBottom, params);
  if (!dialog) return false;
  const int result = ExecDialogWithData(dialog, nullptr);
  // The dialog object may be gone after its run, so the pointer is tested before each use. OK
  // without a date counts as Cancel.
  const bool ok = result == IDOK && IsValidPtr(dialog) && dialog->Params.Date != kNoDate;
  if (ok) params = dialog->Params;
  if (IsValidPtr(dialog)) DisposeObject(dialog);
  return ok;
}

void TransferDatabase() {
  TTransferParams params;
  // The first transfer of a run offers today, later ones the date accepted last.
  params.Date = LastTransferDate ? LastTransferDate : Today();
  params.KeepKeys = IniReadBool(NetSettingsIniName(), "NET", "SaveKeys", false) ? 1 : 0;
  if (!RunTransferDialog(params)) return;
  LastTransferDate = params.Date;
  ShortStr path;
  bool readOnly = false;
  ShortStr name;
  // The folder is marked as a database only when the copy is whole.
  if (!ChooseDatabaseFolder(path, true, readOnly, &name)) return;
  ShortStr folderPart;
  ExtractDirPart(path, folderPart);
  std::string folder = folderPart.Str();
  while (!folder.empty() && (folder.back() == '\\' || folder.back() == '/')) folder.pop_back();
  TTransferCounts counts;
  const TTransferResult result =
      TransferIntoFolder(folder, name.Str(), params.Date, params.KeepKeys != 0, counts);
  if (result == TTransferResult::Restricted) {
    ShowErrorBox(nullptr, Text(kTextRestricted));
  } else if (result == TTransferResult::TargetHoldsTables) {
    ShowErrorBox(nullptr, Text(kTextTargetHoldsTables));
  } else if (result != TTransferResult::Done) {
    ShowErrorBox(nullptr, Text(kTextFailed));
  } else {
    // The data folders are made first, so they exist when the program starts to work in the new
    // place.
    EnsureDataFolders(ShortStr(folder));
    // The switch can fail after a whole copy; the closing message is then left out.
    if (SwitchDatabase(path, false, false)) {
      ShortStr date;
      DayNumberToShortText(params.Date, date);
      ShowInfoBox(nullptr, Text(kTextDone) + " " + date.Str());
    }
  }
  // Reached after a failed copy as well; only the two cancels above skip these notices.
  PostAppCommand(kNotifyDataRepaired);
  NotifyFoldersChanged();
}
