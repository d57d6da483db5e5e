/*
 * Runs a tabbed settings dialog whose pages edit one TSettingsRecord in memory. RunSettingsDialog
 * fills the record, keeps a copy, shows the dialog and transfers the record back only after a
 * confirmed run in which the record, the menus or the hooks changed. Menu and hook edits lie
 * outside the record, so two global flags report them. The global SettingsRecord points at the
 * record for the length of the run, so that code outside the dialog can see choices not yet
 * stored.
 */
#include "app/settings_dialog.h"

#include <commctrl.h>

#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "accounting/user_table.h"
#include "app/accounting_app.h"
#include "app/menu_files.h"
#include "app/settings_pages.h"
#include "app/user_menu_nodes.h"
#include "app/settings_record.h"
#include "core/message_box.h"
#include "core/res_text.h"
#include "script/compiler/compiler_config.h"
#include "script/runtime/app_hooks.h"
#include "ui/dialog_utils.h"
#include "ui/tab_page_list.h"

bool UserMenusChanged = false;
bool AppHooksChanged = false;

namespace {

enum : uint16_t {
  kTextCaption = 14994,
  kTextDropMenuEdits = 14893,
  kTextDropHookEdits = 22260,
  kTextHooksNotSaved = 22261,
  kTextMenusNotSaved = 14885,
};
constexpr uint16_t kTabLabels[kSettingsPageCount] = {15005, 15006, 15007, 15008, 15009, 15010, 15011,
                                                     15012, 15013, 15014, 22258, 15016, 15017};
// Rights masks: the settings of the whole program, and the users.
constexpr int32_t kRightSettings = 4;
constexpr int32_t kRightUsers = 1;
// Pages that need the settings right: 1, 3, 5, 6, 10, 11, 12 and 13.
constexpr uint16_t kPagesOfSettingsRight = 0x1E35;
constexpr uint16_t kUsersPage = 1u << 12;
constexpr uint16_t kFirstPageCommand = 3000, kLastPageCommand = 3007;

std::string Text(uint16_t id) { return LoadResString(id).Str(); }

}  // namespace

// Bit 12 lies in both masks, so the users page needs both rights. A user with neither gets 0x1FFF
// less 0x1E35, which is 0x01CA: pages 2, 4, 7, 8 and 9.
uint16_t EnabledSettingsPages() {
  uint16_t enabled = 0x1FFF;
  if (!CurrentUserHasFlag(kRightSettings)) enabled &= uint16_t(~kPagesOfSettingsRight);
  if (!CurrentUserHasFlag(kRightUsers)) enabled &= uint16_t(~kUsersPage);
  return enabled;
}

TSettingsDialog::TSettingsDialog(TWindowBase* parent, const char* templateName, int width, int height,
                                 const char* title, uint8_t barKind, TSettingsRecord* record, int firstPage)
    : TDialog(parent, templateName, width, height, title, barKind), Record(record), FirstPage(firstPage) {
  // The flags are global and may still be set from an earlier run; a stale one would make an
  // unchanged dialog count as edited.
  UserMenusChanged = false;
  AppHooksChanged = false;
}

bool TSettingsDialog::BuildControls() {
  const uint16_t enabled = EnabledSettingsPages();
  std::vector<TTabPageDef> defs;
  // The index picks the label, the page factory, the buffer and the rights bit alike, so all four
  // must keep the same page order.
  for (int i = 0; i < kSettingsPageCount; ++i)
    defs.push_back({Text(kTabLabels[i]), "", SettingsPageFactory(i, Record), SettingsPageBuffer(i, Record),
                    (enabled & (1u << i)) != 0});
  Pages = new (std::nothrow) TTabPageList(this, std::move(defs), 1, 1, 80, 32, true);
  if (!Pages || !AddControlEx(Pages, nullptr, false, 0, true)) return false;
  return AddStandardButtons(sbOk | sbCancel | sbHelp);
}

void TSettingsDialog::SetupControls() {
  TDialog::SetupControls();
  if (!Pages) return;
  // The first tab is selected without a page: open it, or move to the one asked for.
  if (FirstPage <= 0 || FirstPage >= Pages->TabCount())
    Pages->OpenSelectedPage();
  else
    Pages->SelectPage(FirstPage);
  FollowPageHelp();
}

// HelpContext belongs to the dialog but the topic depends on the page, so it is copied again
// before help is answered and after a tab change.
void TSettingsDialog::FollowPageHelp() {
  if (Pages && Pages->CurrentPage) HelpContext = Pages->ActivePageHelpContext();
}

void TSettingsDialog::OnHelpCommand() {
  FollowPageHelp();
  TDialog::OnHelpCommand();
}

void TSettingsDialog::OnHelpContextQuery(TMessage& msg) {
  FollowPageHelp();
  TDialog::OnHelpContextQuery(msg);
}

bool TSettingsDialog::Dispatch(TMessage& msg) {
  if (msg.Message == WM_NOTIFY && Pages && Pages->ForwardNotify(msg)) {
    const auto* header = reinterpret_cast<const NMHDR*>(msg.LParam);
    if (header->code == UINT(TCN_SELCHANGE)) FollowPageHelp();
    return true;
  }
  return TDialog::Dispatch(msg);
}

void TSettingsDialog::TransferAll(int direction) {
  // The page shown stores its data before the dialog's are read.
  if (direction == tdGetData && Pages) Pages->LeavePage();
  TDialog::TransferAll(direction);
}

void TSettingsDialog::OnCommand(TMessage& msg) {
  const uint16_t id = LOWORD(msg.WParam);
  // A high word of zero is a menu command or a button click; other control notifications that
  // carry the same id go to the base class. So does the command when no page is current.
  if (HIWORD(msg.WParam) == 0 && id >= kFirstPageCommand && id <= kLastPageCommand && Pages && Pages->CurrentPage) {
    uint16_t command = id;
    Pages->CurrentPage->OnBarButton(command);
    return;
  }
  TDialog::OnCommand(msg);
}

bool TSettingsDialog::CanCancel() {
  // The page shown may refuse first, before the user is asked about dropping menu or hook edits. A
  // No to either question keeps the dialog open.
  if (Pages && Pages->CurrentPage && !Pages->CurrentPage->CanCancel()) return false;
  if (UserMenusChanged && !AskYesNo(this, Text(kTextDropMenuEdits))) return false;
  if (AppHooksChanged && !AskYesNo(this, Text(kTextDropHookEdits))) return false;
  return TDialog::CanCancel();
}

bool RunSettingsDialog(int startPage, TCompilerSettings* compiler) {
  auto record = std::unique_ptr<TSettingsRecord>(new (std::nothrow) TSettingsRecord{});
  auto copy = std::unique_ptr<TSettingsRecord>(new (std::nothrow) TSettingsRecord{});
  if (!record || !copy) return false;
  // Without the caller's record the code bits are shown, not kept.
  TCompilerSettings privateCopy = CompilerConfig.Settings;
  uint16_t& codeOptions = (compiler ? *compiler : privateCopy).CodeOptions;
  // Set before the dialog is created, so that it is there while the pages are built, and cleared
  // before the return because the record is freed there.
  SettingsRecord = record.get();
  TransferSettingsRecord(*record, codeOptions, true);
  *copy = *record;
  bool stored = false;
  auto* dialog = TDialog::CreateBuilt<TSettingsDialog>(nullptr, 80, 24, Text(kTextCaption).c_str(), bkBottom,
                                                       record.get(), startPage);
  // Confirming without a change stores nothing and returns false. The flags are tested beside the
  // byte comparison because menu and hook edits do not show in the record.
  if (dialog && ExecDialogConfirmed(dialog, nullptr) &&
      (std::memcmp(record.get(), copy.get(), sizeof(TSettingsRecord)) != 0 || UserMenusChanged ||
       AppHooksChanged)) {
    TransferSettingsRecord(*record, codeOptions, false);
    if (UserMenusChanged && !SaveUserMenus()) ShowErrorBox(nullptr, Text(kTextMenusNotSaved));
    if (AppHooksChanged && !SaveAppHooks()) ShowErrorBox(nullptr, Text(kTextHooksNotSaved));
    stored = true;
  }
  // Whatever the answer, the menus and hooks are read again from their
  // files: dropped edits leave them, and files changed meanwhile come in.
  if (TAccountingApp* app = AccountingApp()) app->UpdateMainCaption();
  // The reload has to follow the saves above, or the edited tables would be replaced before they
  // were written.
  FreeUserMenus();
  RebuildUserMenus(false);
  UnloadAppHooks();
  LoadAppHookTable();
  SettingsRecord = nullptr;
  return stored;
}
