// Editing an account's opening balance: the values shown (the sum as an
// amount on a side, unit, price, quantity, price kind), how they come from
// the account and its balance record and go back, the checks that keep sum,
// quantity and price in agreement while the user types, and the save: the
// re-pricing question first, then the postings, the account and the balance
// written as one unit.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "accounting/account_store.h"
#include "accounting/money.h"
#include "core/short_str.h"
#include "ui/dialog.h"

class TAccountRecord;
class TButtonGroup;
class TDisplayField;
class TInputField;
class TNumberField;
class TBalanceRecord;
class TRootObject;

struct TBalanceEditData {
  ShortStr Caption;          // code, a blank and the name, at most 71 characters
  Money Sum = 0;             // on its side
  std::uint16_t Side = 0;    // 0 debit, 1 credit
  ShortStr Unit;             // at most 3
  double Price = 0;
  double Quantity = 0;
  std::uint16_t PriceKind = 0;  // 1 fixed
};

void FillBalanceEditData(const TAccountRecord& account, const TBalanceRecord& balance, TBalanceEditData& data);
// Writes the values back into the records; true when anything changed.
bool StoreBalanceEditData(const TBalanceEditData& data, TAccountRecord& account, TBalanceRecord& balance);

// The sum, quantity and price fields as the dialog holds them, with what the
// user changed since the last check.
struct TAmountFields {
  Money Sum = 0;
  double Quantity = 0;
  double Price = 0;
  bool SumEmpty = false, QuantityEmpty = false, PriceEmpty = false;
  bool SumChanged = false, QuantityChanged = false, PriceChanged = false;
  bool FixedPrice = false;
};
// Recomputes the field the user did not type; sumTyped remembers that the
// sum was typed (a computed price then follows a new quantity).
void RunAmountChecks(TAmountFields& fields, bool& sumTyped);

// One edit of a balance from the chart: the records as loaded and what the
// account's price was then.
struct TBalanceSave {
  TAccountRecord* Account = nullptr;
  TBalanceRecord* Balance = nullptr;
  bool HadFixedPrice = false;
  double LoadedPrice = 0;
  bool ReadOnly = false;
};
// One edit of a chart account's balance, by the dialog or in place: the
// balance record (a new one of the account's kind when it has none) and the
// account locked while the edit lasts; read-only (Begin answers false) when
// the lock or the user's rights refuse.
struct TChartBalanceEdit {
  std::unique_ptr<TBalanceRecord> Balance;
  TBalanceSave Save;
  TAccountRecord* LockedAccount = nullptr;

  bool Begin(TWindowBase* owner, const TAccountTables& tables, TAccountRecord& account);
  ~TChartBalanceEdit();
};
enum class TBalanceSaveResult : std::uint8_t { Unchanged, Saved, Refused };
TBalanceSaveResult SaveBalanceEdit(TRootObject* owner, const TAccountTables& tables, TBalanceSave& save,
                                   const TBalanceEditData& data);

// The balance and price dialog: caption, sum, side, unit, price, quantity
// and price kind; while the user types, the amount checks run.
class TBalanceDialog : public TDialog {
 public:
  TBalanceDialog(TWindowBase* parent, const char* templateName, int width, int height, const char* title,
                 uint8_t barKind, TBalanceEditData data, bool readOnly, bool activePassive, bool group,
                 bool quantities);

  bool BuildControls() override;
  void SetupControls() override;
  void UpdateControls() override;
  void EndModal(int result) override;
  void ReadControls();

  TBalanceEditData Data;
  bool ReadOnly, ActivePassive, Group, Quantities;
  bool SumTyped = false;
  std::function<bool(TBalanceDialog&)> OnSave;  // false keeps the dialog open

  TDisplayField* Caption = nullptr;
  TNumberField* Sum = nullptr;
  TButtonGroup* Side = nullptr;
  TInputField* Unit = nullptr;
  TNumberField* Price = nullptr;
  TNumberField* Quantity = nullptr;
  TButtonGroup* PriceKind = nullptr;

 private:
  std::string seenSum_, seenQuantity_, seenPrice_;
  bool checking_ = false;
};

// The balance and price dialog over records given by the caller (nothing
// is saved): true when the values changed.
bool EditBalanceOfAccount(TWindowBase* owner, TAccountRecord& account, TBalanceRecord* balance, bool readOnly);
// The same dialog over the chart's account, saved on OK; true when saved.
bool EditChartBalance(TWindowBase* owner, const TAccountTables& tables, TAccountRecord& account);

// The balance of the current account of the window's account list (the
// chart's account tree), over the program's tables; true when saved.
bool EditBalanceFromChart(TWindowBase* owner, TWindowBase* host);

// Called with the balance dialog once it is shown (tests).
extern std::function<void(TDialog&)> BalanceDialogShownHook;
