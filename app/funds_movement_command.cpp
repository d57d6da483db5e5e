#include "app/funds_movement_command.h"

#include <new>

#include "accounting/journal_services.h"
#include "app/config_objects.h"
#include "app/reporting_periods.h"
#include "core/res_text.h"
#include "core/text_ops.h"
#include "ui/dialog.h"
#include "ui/dialog_utils.h"
#include "ui/value_fields.h"

namespace {

constexpr uint16_t kTextTitle = 14479, kTextChooseAccount = 14422, kTextAccountCaption = 14480;
constexpr int16_t kHelpFundsMovement = 603;

class TFundsAccountDialog : public TDialog {
 public:
  TFundsAccountDialog(TWindowBase* parent, const char* templateName, int width, int height, const char* title,
                      uint8_t barKind, ShortStr* code)
      : TDialog(parent, templateName, width, height, title, barKind), Code(code) {
    HelpContext = kHelpFundsMovement;
  }
  ShortStr* Code;
  TStringValueField* Field = nullptr;

  bool BuildControls() override {
    Field = new (std::nothrow)
        TStringValueField(this, 2, 2, false, LoadResString(kTextChooseAccount).Str().c_str(), 30);
    return Field != nullptr && AddControl(Field, LoadResString(kTextAccountCaption).Str().c_str()) &&
           AddStandardButtons(sbOk | sbCancel);
  }
  void SetupControls() override {
    TDialog::SetupControls();
    Field->SetText(*Code);
  }
  bool CanClose() override {
    if (!TDialog::CanClose()) return false;
    *Code = TrimShort(Field->GetText());
    return true;
  }
};

}  // namespace

TWindowBase* AskFundsMovement() {
  if (!ConfigObjects) return nullptr;
  ShortStr code = ConfigObjects->FundsMovement.AccountCode();
  auto* dialog = TDialog::CreateBuilt<TFundsAccountDialog>(nullptr, 40, 5, LoadResString(kTextTitle).Str().c_str(),
                                                           bkBottom, &code);
  if (dialog == nullptr || !ExecDialogConfirmed(dialog, nullptr) || code.Empty()) return nullptr;
  ConfigObjects->FundsMovement.SetAccountCode(code);
  DayNumber first = 0, after = 0;
  GetCurrentPeriod(first, after);
  return OpenFundsMovementWindow(code, ShortStr(), ShortStr(), first, DayNumber(after - 1), 0, 0);
}
