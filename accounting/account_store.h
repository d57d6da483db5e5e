// Storing one account as the account dialog and the chart's cell editor
// edit it: the edited values, the questions asked before anything is
// written, and the writes themselves as one unit (the replaced account, the
// account, its balance, its sub-accounts and the postings' codes), so that a
// failure anywhere leaves the chart, the balances and the postings as they
// were. Also the adding of a pasted or copied account whose code may exist.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "core/short_str.h"

class TAccountRecord;
class TBalanceRecord;
class THozOpTable;
class TPlOstTable;
class TPlScetTable;
class TRootObject;

// The values the account dialog and the cell editor edit.
struct TAccountDialogData {
  ShortStr Name;               // at most 200 characters
  ShortStr Code;               // at most 50
  std::uint16_t Type = 0;      // 1 active, 2 passive, 3 both, 0 none
  std::uint16_t Flags = 0;     // see below
  std::uint8_t Analytic = 0;
  std::uint8_t PriceType = 0;  // 1 fixed price
  ShortStr Unit;               // at most 3
  double FixPrice = 0;

  bool operator==(const TAccountDialogData& other) const;
};
enum : std::uint16_t {
  kDialogQuantities = 0x0001,
  kDialogNetted = 0x0002,
};

void LoadAccountDialogData(const TAccountRecord& account, TAccountDialogData& data);
// Code (blanks trimmed), name, type, quantities, netting and analytic bits
// (the group bit stays), price type, unit and price; the unit joins the
// unit list and the balance, when given, takes the account's kind.
void ApplyAccountDialogData(const TAccountDialogData& data, TAccountRecord& account, TBalanceRecord* balance);

struct TAccountTables {
  TPlScetTable& Chart;
  TPlOstTable& Balances;
  THozOpTable& Journal;
};

// One store of the dialog. Account: the record as loaded (ID -1 when
// adding); it takes the stored content only when the store succeeded.
struct TAccountStoreRequest {
  TAccountRecord* Account = nullptr;
  TBalanceRecord* Balance = nullptr;  // the account's opening balance, may be nil
  TAccountDialogData Loaded;
  TAccountDialogData Data;
  ShortStr LevelPrefix;  // "10/" when adding below the level 10
  bool Adding = false;
  bool ReadOnly = false;
  bool PriceDialogChanged = false;
};

enum class TAccountStoreResult : std::uint8_t {
  Unchanged,  // nothing to write (or read-only): the dialog closes
  Stored,
  Refused,    // the user stays in the dialog; nothing was written
};

TAccountStoreResult StoreAccountDialog(TRootObject* owner, const TAccountTables& tables,
                                       TAccountStoreRequest& request);

// Choices for an account whose code exists.
enum : int {
  kExistingReplace = 2001,
  kExistingSkip = 2002,
  kExistingEdit = 2003,
};

// Adds a copied account: a free code appends it (with its balance when
// given); an existing one is replaced, skipped or, with edit, the account
// goes through EditAccountDialogHook and the loop repeats with the edited
// code. True when added, replaced or skipped. Pasted accounts ask which.
bool AddCopiedAccount(TRootObject* owner, const TAccountTables& tables, TAccountRecord& account, int choice,
                      TBalanceRecord* balance = nullptr);
bool AddPastedAccount(TRootObject* owner, const TAccountTables& tables, TAccountRecord& account);

// What the pasted and copied adds ask: the choice for an existing account
// (kExisting…; 0 cancelled) and the editing of the account (OK true); the
// real dialogs when they are not set.
extern std::function<int(TRootObject* owner, const TAccountRecord& existing)> AskExistingAccountHook;
extern std::function<bool(TRootObject* owner, TAccountRecord& account, TBalanceRecord* balance)>
    EditAccountDialogHook;

// The application hooks of the accounts, by their numbers in the program's
// hook table; the program binds the runner at start-up. The code goes in
// as a script string constant.
enum : int {
  kHookAccountAdded = 8,
  kHookAccountChanged = 9,
  kHookAccountDeleted = 10,
  // Asked before the chart window's own dialog; true: the script did it.
  kHookAddAccountDialog = 14,
  kHookEditAccountDialog = 15,
  kHookDeleteAccountDialog = 16,
  kHookEditBalanceDialog = 17,
  kHookDeleteBalanceDialog = 18,
};
extern std::function<bool(TRootObject* owner, int hook, std::string_view code)> AccountHookRunner;
