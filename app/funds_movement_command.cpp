/*
 * Asks for an account and a period, then opens the funds movement window for them.
 * AskFundsMovement fills a local request with starting values and lends it to the dialog, which
 * copies it into its fields and writes it back only when the period passes its check. A confirmed
 * request with an account is stored in ConfigObjects, so it can be offered again, and is then
 * passed to the window.
 */
#include "app/funds_movement_command.h"

#include <new>

#include "accounting/journal_services.h"
#include "app/config_objects.h"
#include "app/shell_options.h"
#include "core/message_box.h"
#include "core/res_text.h"
#include "core/text_ops.h"
#include "ui/dialog.h"
#include "ui/dialog_utils.h"
#include "ui/input_fields.h"
#include "ui/value_fields.h"

namespace {

constexpr uint16_t kTextFundsTitle = 14479, kTextChooseAccount = 14422, kTextAccountCaption = 14480;
constexpr uint16_t kTextPeriodFirst = 14282, kTextPeriodLast = 14283, kTextBadPeriod = 15023;
constexpr int16_t kHelpFundsMovement = 603;

// What the dialog asks: the account and the period's first and last day.
struct TFundsMovementRequest {
  ShortStr Code;
  DayNumber First = kNoDate, Last = kNoDate;
};

class TFundsAccountDialog : public TDialog {
 public:
  TFundsAccountDialog(TWindowBase* parent, const char* templateName, int width, int height, const char* title,
                      uint8_t barKind, TFundsMovementRequest* request)
      : TDialog(parent, templateName, width, height, title, barKind), Request(request) {
    HelpContext = kHelpFundsMovement;
  }
  // Borrowed from the caller, whose request must outlive the dialog.
  TFundsMovementRequest* Request;
  TStringValueField* Field = nullptr;
  TDateField* First = nullptr;
  TDateField* Last = nullptr;

  bool BuildControls() override {
    Field = new (std::nothrow)
        TStringValueField(this, 2, 2, false, LoadResString(kTextChooseAccount).Str().c_str(), 30);
    First = new (std::nothrow) TDateField(this, 2, 5, true);
    Last = new (std::nothrow) TDateField(this, 20, 5, true);
    // The fields come from a non-throwing new, so they are tested before use; the && chain stops
    // at the first control that fails and reports the build as failed.
    return Field != nullptr && First != nullptr && Last != nullptr &&
           AddControl(Field, LoadResString(kTextAccountCaption).Str().c_str()) &&
           AddControl(First, LoadResString(kTextPeriodFirst).Str().c_str()) &&
           AddControl(Last, LoadResString(kTextPeriodLast).Str().c_str()) && AddStandardButtons(sbOk | sbCancel);
  }
  void SetupControls() override {
    TDialog::SetupControls();
    Field->SetText(Request->Code);
    First->SetDate(Request->First);
    Last->SetDate(Request->Last);
  }
  bool CanClose() override {
    if (!TDialog::CanClose()) return false;
    const DayNumber first = First->GetDate(), last = Last->GetDate();
    // Both dates must be set and the last day may not precede the first; a period of one day
    // passes. On failure the request keeps its earlier values.
    if (first == kNoDate || last == kNoDate || last < first) {
      ShowErrorBox(this, LoadResString(kTextBadPeriod).View());
      return false;
    }
    Request->Code = TrimShort(Field->GetText());
    Request->First = first;
    Request->Last = last;
    return true;
  }
};

}  // namespace

TWindowBase* AskFundsMovement() {
  if (!ConfigObjects) return nullptr;
  // The period starts as the reporting period of the journal options.
  TFundsMovementRequest request;
  request.Code = ConfigObjects->FundsMovement.AccountCode();
  request.First = ShellSettings.JournalOptions.PeriodFirst;
  // PeriodAfter is the day following the period, while the dialog works with an inclusive last
  // day: a PeriodAfter of 131 gives a Last of 130.
  request.Last = DayNumber(ShellSettings.JournalOptions.PeriodAfter - 1);
  auto* dialog = TDialog::CreateBuilt<TFundsAccountDialog>(nullptr, 40, 8, LoadResString(kTextFundsTitle).Str().c_str(),
                                                           bkBottom, &request);
  // CanClose lets a blank account through, so it is caught here, before the settings are touched.
  if (dialog == nullptr || !ExecDialogConfirmed(dialog, nullptr) || request.Code.Empty()) return nullptr;
  TFundsMovementSettings& settings = ConfigObjects->FundsMovement;
  settings.SetAccountCode(request.Code);
  settings.Record.First = request.First;
  settings.Record.Last = request.Last;
  return OpenFundsMovementWindow(request.Code, ShortStr(), ShortStr(), request.First, request.Last, 0, 0);
}
