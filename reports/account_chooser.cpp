/*
 * Lets the user pick an account from the chart of accounts in a dialog, and looks up typed codes
 * for account fields. SelectAccountDialog puts the starting code and options in a request, which
 * the dialog reads twice: in MakeList to build the embedded tree unloaded, and in SetupControls to
 * load it and move to the code. CanClose writes the choice to a local string, and the caller's
 * code changes only after the dialog is confirmed.
 */
#include "reports/account_chooser.h"

#include <new>

#include "accounting/chart_of_accounts.h"
#include "accounting/code_hierarchy.h"
#include "accounting/program_tables.h"
#include "core/app_ini.h"
#include "core/res_text.h"
#include "reports/account_tree_view.h"
#include "reports/chart_of_accounts_view.h"
#include "ui/dialog.h"
#include "ui/dialog_utils.h"
#include "ui/select_dialog.h"

namespace {

constexpr uint16_t kTextModeButton = 14426;
constexpr uint16_t kCmSelectionMode = 18001;

// Passed to the dialog as an untyped argument and cast back there, so it must stay alive until the
// dialog has ended.
struct TChooserRequest {
  ShortStr Start;
  uint16_t Options = 0;
};

class TAccountChooser : public TSelectDialog {
 public:
  TAccountChooser(TWindowBase* parent, const char* templateName, int width, int height, const char* title,
                  uint8_t barKind, void* argument, bool withButtons, ShortStr* chosen, bool requireLeaf)
      : TSelectDialog(parent, templateName, width, height, title, barKind, argument, withButtons),
        Chosen(chosen),
        RequireLeaf(requireLeaf) {
    HelpContext = kHelpSelectAccount;
  }

  ShortStr* Chosen;
  bool RequireLeaf;
  TTableWindow* Page = nullptr;
  // Null until MakeList has set Page, or when the page has no tree; callers have to test it.
  TAccountTreeView* Tree() const { return Page != nullptr ? dynamic_cast<TAccountTreeView*>(Page->View) : nullptr; }

  TWindow* MakeList(void* argument) override {
    const auto& request = *static_cast<const TChooserRequest*>(argument);
    const int wanted = AppIniReadInt(ShortStr("ScetSelDlg"), ShortStr("SelType"), 0);
    // A saved mode other than the two balance modes falls back to the plain chart.
    const uint8_t mode = wanted == kOpeningBalancesMode || wanted == kBalancesMode ? uint8_t(wanted) : kChartMode;
    const uint16_t levelWord = uint16_t(request.Options | kTreeCreateUnloaded);
    Page = TTableWindow::CreateEmbedded<TMadeTableWindow>(this, nullptr, [mode, levelWord](TTableWindow& list, void*) {
      return static_cast<TTableView*>(new (std::nothrow)
                                          TChartOfAccountsView(&list, TAccountTreeOptions{}, mode, kChooserRows, levelWord));
    });
    return Page;
  }

  bool BuildControls() override {
    return TSelectDialog::BuildControls() &&
           AddBarButton(LoadResString(kTextModeButton).Str().c_str(), kCmSelectionMode, 0) != nullptr;
  }

  void OnBarButton(uint16_t& command) override {
    if (command == kCmSelectionMode) {
      if (auto* view = dynamic_cast<TChartOfAccountsView*>(Tree())) ExecuteCommand(view, kCmSelectionMode, false);
      // A zero command marks the button as handled, even when there was no view to switch.
      command = 0;
      return;
    }
    TSelectDialog::OnBarButton(command);
  }

  SIZE ListExtent(TWindow* list, int rows) override { return static_cast<TTableWindow*>(list)->EmbeddedSize(rows); }
  int VisibleRows() override { return 15; }

  void SetupControls() override {
    TSelectDialog::SetupControls();
    TAccountTreeView* view = Tree();
    if (view == nullptr) return;
    // The list was created unloaded, so this is its first filling; moving to the starting code
    // comes after it.
    TableViewReload(view);
    const auto& request = *static_cast<const TChooserRequest*>(Argument);
    if (!request.Start.Empty()) AccountTreeGoToCode(view, request.Start);
  }

  bool CanClose() override {
    if (!TSelectDialog::CanClose()) return false;
    TAccountTreeView* view = Tree();
    auto account = view != nullptr ? AccountTreeCurrentAccount(view) : nullptr;
    if (!account) return false;
    // Refusing to close keeps the dialog open, so the user can go on into the group.
    if (RequireLeaf && AccountIsGroup(*account)) return false;
    *Chosen = account->Code;
    return true;
  }
};

}  // namespace

bool SelectAccountDialog(TWindowBase* parent, const ShortStr& title, ShortStr& code, uint16_t options,
                         bool requireLeaf) {
  if (PlScetTable == nullptr) return false;
  TChooserRequest request{code, options};
  ShortStr chosen;
  auto* dialog = TSelectDialog::CreateWithButtons<TAccountChooser>(parent, &request, title.Str().c_str(), &chosen,
                                                                   requireLeaf);
  if (dialog == nullptr) return false;
  // An empty choice counts as cancelled, and code keeps its old value.
  if (!ExecDialogConfirmed(dialog, nullptr) || chosen.Empty()) return false;
  code = chosen;
  return true;
}

int FindAccountForField(const ShortStr& code) {
  if (PlScetTable == nullptr || code.Empty()) return 0;
  auto account = FindAccountInTable(*PlScetTable, code.View());
  if (!account) return 0;
  // Either sign is enough for 2: the account is marked as a group, or the table holds accounts
  // below it.
  return AccountIsGroup(*account) || PlScetTable->AccountHasSubAccounts(code.View()) ? 2 : 1;
}
