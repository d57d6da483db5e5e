// The account property dialog: name, code (below a level only the rest of
// the code), type, quantities and netting, analytic account, price type and
// unit, and a button to the balance and price dialog. Over the chart its OK
// runs the account store (a refusal keeps the dialog open); over records
// given by the caller it only writes the edited values into them. Also the
// question about a pasted account whose code exists.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "accounting/account_store.h"
#include "ui/dialog.h"

class TBalanceRecord;
class TButtonGroup;
class TComboField;
class TGridCheckBox;
class TInputField;

inline constexpr std::uint16_t kCmAccountBalance = 353;
// The user flag that allows the balance and price dialog.
inline constexpr std::int32_t kUserFlagBalances = 16;

class TAccountDialog : public TDialog {
 public:
  TAccountDialog(TWindowBase* parent, const char* templateName, int width, int height, const char* title,
                 uint8_t barKind, TAccountStoreRequest request, const TAccountTables* tables, std::uint16_t parentType,
                 bool groupRow);

  bool BuildControls() override;
  void SetupControls() override;
  void UpdateControls() override;
  void OnBarButton(uint16_t& command) override;
  void EndModal(int result) override;

  // The controls' values into the request's data.
  void ReadControls();

  TAccountStoreRequest Request;
  const TAccountTables* Tables;  // nil: nothing is stored
  std::uint16_t ParentType;      // the type bits the parent allows (3 at the top)
  bool GroupRow;
  TAccountStoreResult Result = TAccountStoreResult::Unchanged;

  TInputField* Name = nullptr;
  TInputField* Code = nullptr;
  TButtonGroup* Type = nullptr;
  TButtonGroup* Flags = nullptr;
  TGridCheckBox* Analytic = nullptr;
  TButtonGroup* PriceType = nullptr;
  TComboField* Unit = nullptr;
};

// One edit of a chart account, by the dialog or in place: the store request
// over the account (a new one below the level prefix when nil) and its
// balance, the account locked while the edit lasts; a refused lock or a
// code the user may not write makes it read-only (Begin answers false).
struct TChartAccountEdit {
  TAccountStoreRequest Request;
  std::unique_ptr<TAccountRecord> Added;
  std::unique_ptr<TBalanceRecord> OwnBalance;
  TAccountRecord* LockedAccount = nullptr;

  bool Begin(TWindowBase* parent, const TAccountTables& tables, TAccountRecord* account, TBalanceRecord* balance,
             const std::string& levelPrefix, std::uint16_t parentType);
  ~TChartAccountEdit();
};

// Runs the dialog over the records without touching the database; on OK the
// edited values are in the account (and the balance's kind) and the answer
// is true.
bool EditAccountDialog(TWindowBase* parent, TAccountRecord& account, TBalanceRecord* balance);
// Edits (account given) or adds (nil: a new account below the level prefix,
// "" at the top, with the parent's type bits) an account of the chart and
// stores it; true when something was stored. A lock refused or a code the
// user may not write makes the dialog read-only. The stored code is given
// in storedCode when asked.
bool EditChartAccount(TWindowBase* parent, const TAccountTables& tables, TAccountRecord* account,
                      TBalanceRecord* balance, const std::string& levelPrefix, std::uint16_t parentType,
                      bool groupRow, std::string* storedCode = nullptr);
// The question for a pasted account whose code exists: replace, skip or
// edit (kExisting…), 0 cancelled.
int AskExistingAccountDialog(TRootObject* owner, const TAccountRecord& existing);

// Stands in for the balance and price dialog the button opens (the account
// built from the dialog's values, the balance, read-only; true when it
// changed anything); the real dialog when not set.
extern std::function<bool(TWindowBase* owner, TAccountRecord& account, TBalanceRecord* balance, bool readOnly)>
    AccountBalanceDialog;
// Called with every account dialog and question once it is shown (tests).
extern std::function<void(TDialog&)> AccountPropertiesShownHook;
