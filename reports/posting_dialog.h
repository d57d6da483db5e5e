// The posting dialog: debit and credit codes with the accounts' names, the
// unit they agree on, price, quantity and sum kept consistent, the frozen
// mark and the price from the account balance. Opened from a postings view:
// in the journal window's pane OK writes the transaction at once, inside
// the transaction dialog it only changes the dialog's posting list.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "accounting/money.h"
#include "accounting/posting_amounts.h"
#include "ui/dialog.h"

class TDisplayField;
class TGridCheckBox;
class TNumberField;
class TPostingsView;
class TInputField;

enum : std::uint16_t { cmPriceFromBalance = 3544 };
inline constexpr std::int16_t kPostingDialogHelp = 404;

// What the dialog shows of a posting; the copy taken when it was filled
// tells whether anything changed.
struct TPostingTransfer {
  std::string Debit, Credit;  // at most 50 characters each
  double Price = 0;
  double Quantity = 0;
  Money Sum = 0;
  bool Frozen = false;
};

class TPostingDialogLink : public TDialog {
 public:
  // index: the posting's row in the view; -1 for a new posting.
  TPostingDialogLink(TWindowBase* parent, const char* templateName, int width, int height, const char* title,
                     uint8_t barKind, TPostingsView* view, int index, bool readOnly);

  bool BuildControls() override;
  void SetupControls() override;
  void UpdateControls() override;
  void OnBarButton(uint16_t& command) override;
  void EndModal(int result) override;

  TPostingsView* View;
  int Index;
  bool IsNew;
  bool ReadOnly;
  bool Stored = false;        // OK changed the posting list
  bool SumEntered = false;    // the user typed the sum (it is not derived)
  TPostingUnits Units;
  TPostingTransfer Shown;

  TInputField* Debit = nullptr;  // account codes, chosen with the drop button
  TInputField* Credit = nullptr;
  TDisplayField* Unit = nullptr;
  TNumberField* Price = nullptr;
  TNumberField* Quantity = nullptr;
  TNumberField* Sum = nullptr;
  TGridCheckBox* Frozen = nullptr;
  TDisplayField* DebitName = nullptr;
  TDisplayField* CreditName = nullptr;

  TPostingTransfer ReadControls();
  // The accounts' names, the unit and the fixed price; false when the
  // accounts refuse (asked about when ask is set).
  bool CheckAccounts(bool ask);
  // Recomputes the amounts from the field the user changed last.
  void KeepAmountsConsistent();
  // The price of the account's balance up to this posting (button 3544).
  void PriceFromBalance();

 private:
  void ShowAmounts(const TPostingAmounts& amounts, const TPostingAmounts& before);
  void RememberAmountTexts();
  bool updating_ = false;
  std::string seenSum_, seenQuantity_, seenPrice_;
};

// Runs the dialog over the view's posting at the row (-1: a new posting);
// true when the posting list changed (and, in the pane, was written).
bool EditPostingDialog(TPostingsView* view, int index);
// Runs the dialog over a posting record of the caller's; true on OK, the
// record then holding the edit.
class TPostingRecord;
bool EditPostingRecord(TWindowBase* parent, TPostingRecord& posting);
// Called with every posting dialog once it is set up (tests).
extern std::function<void(TDialog&)> PostingDialogShownHook;
