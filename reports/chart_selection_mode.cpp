// The chooser's choice of what its list shows. Only the three modes the view
// defines are offered: the fourth item of the original list named a mode
// with no columns or data of its own, so it is not shown.
#include <new>

#include "accounting/user_table.h"
#include "core/app_ini.h"
#include "core/list_nodes.h"
#include "core/res_text.h"
#include "reports/chart_of_accounts_view.h"
#include "ui/dialog.h"
#include "ui/dialog_utils.h"
#include "ui/grid_controls.h"

// Lets the user pick which of three modes a chart-of-accounts view shows. ChooseSelectionMode
// builds the dialog with the view's present mode and runs it; only on OK does it store the choice,
// write it to the ini and reload the table. Mode carries the value both ways: SetupControls puts
// it into the radio group and EndModal reads it back.
void (*SelectionModeDialogShown)(TDialog& dialog) = nullptr;

namespace {

constexpr uint16_t kTextTitle = 14425;
constexpr uint16_t kTextModes[3] = {14427, 14428, 14429};  // chart, opening balances, balances
constexpr int16_t kHelpSelectionMode = 4201;
constexpr int32_t kUserFlagOpeningBalances = 16, kUserFlagBalances = 8;

class TSelectionModeDialog : public TDialog {
 public:
  TSelectionModeDialog(TWindowBase* parent, const char* templateName, int width, int height, const char* title,
                       uint8_t barKind, int mode)
      : TDialog(parent, templateName, width, height, title, barKind), Mode(mode) {
    HelpContext = kHelpSelectionMode;
  }
  int Mode;
  TButtonGroup* Group = nullptr;

  bool BuildControls() override {
    Group = CreateRadioGroup(this, 2, 1, ResTextList({kTextModes[0], kTextModes[1], kTextModes[2]}), "", false);
    return Group != nullptr && AddControl(Group, nullptr) && AddStandardButtons(sbOk | sbCancel);
  }
  void SetupControls() override {
    Group->SetData(uint16_t(Mode));
    // The mode constant is the item's bit position in the mask, so kTextModes must stay in the
    // order of the mode constants.
    if (!CurrentUserHasFlag(kUserFlagOpeningBalances)) Group->EnableItems(1 << kOpeningBalancesMode, false);
    if (!CurrentUserHasFlag(kUserFlagBalances)) Group->EnableItems(1 << kBalancesMode, false);
    if (SelectionModeDialogShown != nullptr) SelectionModeDialogShown(*this);
  }
  void EndModal(int result) override {
    // Read on Cancel too; ChooseSelectionMode tests the answer before it uses Mode.
    if (HWnd != nullptr && Group != nullptr) Mode = Group->GetData();
    TDialog::EndModal(result);
  }
};

}  // namespace

bool ChooseSelectionMode(TChartOfAccountsView* view) {
  auto* dialog = TDialog::CreateBuilt<TSelectionModeDialog>(view, 40, 5, LoadResString(kTextTitle).Str().c_str(),
                                                            bkBottom, int(view->Mode));
  if (dialog == nullptr) return false;
  const int answer = ExecDialogWithData(dialog, nullptr);
  if (!IsValidPtr(dialog)) return false;
  // Taken before the dialog is disposed, since Mode lives in it.
  const int chosen = dialog->Mode;
  DisposeObject(dialog);
  if (answer != IDOK) return false;
  // The ini line below writes the mode AllowedChartMode returned, not the raw choice.
  view->Mode = AllowedChartMode(chosen);
  AppIniWriteInt(ShortStr("ScetSelDlg"), ShortStr("SelType"), view->Mode);
  TableViewReload(view);
  return true;
}
