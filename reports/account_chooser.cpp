#include "reports/account_chooser.h"

#include <new>

#include "accounting/chart_of_accounts.h"
#include "accounting/code_hierarchy.h"
#include "accounting/program_tables.h"
#include "reports/account_tree_view.h"
#include "ui/dialog.h"
#include "ui/dialog_utils.h"
#include "ui/select_dialog.h"

namespace {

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
  TAccountTreePage* Page = nullptr;

  TWindow* MakeList(void* argument) override {
    const auto& request = *static_cast<const TChooserRequest*>(argument);
    TAccountTreeOptions options;
    Page = CreateAccountTreePage(this, options, uint16_t(request.Options | kTreeCreateUnloaded));
    return Page;
  }

  SIZE ListExtent(TWindow* list, int rows) override { return static_cast<TTableWindow*>(list)->EmbeddedSize(rows); }
  int VisibleRows() override { return 15; }

  void SetupControls() override {
    TSelectDialog::SetupControls();
    TAccountTreeView* view = Page != nullptr ? Page->Tree() : nullptr;
    if (view == nullptr) return;
    TableViewReload(view);
    const auto& request = *static_cast<const TChooserRequest*>(Argument);
    if (!request.Start.Empty()) AccountTreeGoToCode(view, request.Start);
  }

  bool CanClose() override {
    if (!TSelectDialog::CanClose()) return false;
    TAccountTreeView* view = Page != nullptr ? Page->Tree() : nullptr;
    auto account = view != nullptr ? AccountTreeCurrentAccount(view) : nullptr;
    if (!account) return false;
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
  if (!ExecDialogConfirmed(dialog, nullptr) || chosen.Empty()) return false;
  code = chosen;
  return true;
}

int FindAccountForField(const ShortStr& code) {
  if (PlScetTable == nullptr || code.Empty()) return 0;
  auto account = FindAccountInTable(*PlScetTable, code.View());
  if (!account) return 0;
  return AccountIsGroup(*account) || PlScetTable->AccountHasSubAccounts(code.View()) ? 2 : 1;
}
