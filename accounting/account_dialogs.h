// The small dialogs of the account operations and the operations that ask
// through them: moving every posting of one account to another, moving or
// deleting an account's opening balance, what to do with the postings of an
// account being deleted, how to merge another journal, and what to show
// for an account. All are built on the character grid; the choices made are
// remembered for the run.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "ui/dialog.h"

class TAccountRecord;
class TButtonGroup;
class TDisplayField;
class TGridCheckBox;
class THozOpTable;
class TInputField;
class TPlOstTable;
class TPlScetTable;

// Flags of MoveAccountPostings and MoveAccountBalance.
enum : std::uint16_t {
  kMoveToGroupAllowed = 0x0001,  // a destination with sub-accounts needs no confirmation
  kMoveSourceFixed = 0x0002,     // the source code cannot be edited (code mode)
  kMoveNoCancel = 0x0004,        // balance mode: move or delete, no cancel
};

// The account-pair dialog: a source and a destination code, each with the
// account's name and description beside it. Code mode ends with OK (1) or
// Cancel (2); balance mode with Yes (6, move), No (7, delete) or Cancel (2).
class TAccountPairDialog : public TDialog {
 public:
  enum class Mode : std::uint8_t { Code, Balance };
  TAccountPairDialog(TWindowBase* parent, const char* templateName, int width, int height, const char* title,
                     uint8_t barKind, Mode mode, TPlScetTable* chart, TPlOstTable* balances, std::uint16_t flags);

  bool BuildControls() override;
  void SetupControls() override;
  void UpdateControls() override;
  void OnBarButton(uint16_t& command) override;
  void EndModal(int result) override;
  bool CanCancel() override;

  Mode PairMode;
  TPlScetTable* Chart;
  TPlOstTable* Balances;
  std::uint16_t Flags;
  // Shown when the dialog opens; what the user left in the fields after.
  std::string SourceCode, DestinationCode;
  TInputField* Source = nullptr;
  TInputField* Destination = nullptr;
  TDisplayField* SourceName = nullptr;
  TDisplayField* SourceInfo = nullptr;
  TDisplayField* DestinationName = nullptr;
  TDisplayField* DestinationInfo = nullptr;

 private:
  void ShowAccount(const std::string& code, TDisplayField* name, TDisplayField* info);
  bool CodesComplete();
  // The codes whose accounts the display fields show; no code is "\x01",
  // so the first update fills both.
  std::string ShownSource = "\x01", ShownDestination = "\x01";
};

// Two choices as a radio group with an optional line above it; the answer
// is the chosen item's position from 1.
class TRadioChoiceDialog : public TDialog {
 public:
  TRadioChoiceDialog(TWindowBase* parent, const char* templateName, int width, int height, const char* title,
                     uint8_t barKind, std::string label, std::uint16_t firstItem, std::uint16_t secondItem,
                     std::uint16_t caption, int preset);

  bool BuildControls() override;
  void SetupControls() override;
  void EndModal(int result) override;

  std::string Label;
  std::uint16_t FirstItem, SecondItem;
  std::uint16_t Caption;
  int Choice;  // from 1
  TButtonGroup* Group = nullptr;
};

// The account list choice: what to show for an account (positions 0 to 4,
// for an analytic account 5 and 6 too), optionally for its analytic item.
class TAccountListChoiceDialog : public TDialog {
 public:
  TAccountListChoiceDialog(TWindowBase* parent, const char* templateName, int width, int height, const char* title,
                           uint8_t barKind, TPlScetTable* chart, std::string code, bool analytic, int preset);

  bool BuildControls() override;
  void SetupControls() override;
  void UpdateControls() override;
  void OnBarButton(uint16_t& command) override;
  void EndModal(int result) override;

  // The code the positions 1 to 4 open their form for.
  std::string FormAccounts();
  bool ItemBoxSet();

  TPlScetTable* Chart;
  std::string Code;
  bool Analytic;
  bool InAnalyticRoot;
  bool ItemBoxUsable = false;
  int Position;  // from 0
  bool ItemChosen = false;
  TButtonGroup* Group = nullptr;
  TGridCheckBox* ItemBox = nullptr;
};

// The bar command that opens the default journal-order form of the chosen
// kind for the account.
inline constexpr std::uint16_t kCmEditAccountForm = 3541;

// Account-pair dialog in code mode: the source may be given (and fixed by
// the flags), the destination is offered. Unless the flags allow it, a
// destination with sub-accounts needs the confirmation 14828 (otherwise the
// dialog comes back). Then every posting of the source takes the
// destination's code. False when cancelled or the change failed; the codes
// hold what the user chose.
bool MoveAccountPostings(TWindowBase* owner, TPlScetTable& chart, THozOpTable& journal, std::uint16_t flags,
                         std::string& destination, std::string& source);
// Account-pair dialog in balance mode for the account: move its balance
// into the destination's (which must exist; a group needs the
// confirmation 14854, otherwise the dialog comes back) or delete it. False
// when cancelled or the step failed; destination holds the code chosen.
bool MoveAccountBalance(TWindowBase* owner, TPlScetTable& chart, TPlOstTable& balances, std::uint16_t flags,
                        std::string& destination, const TAccountRecord& account);
// What to do with the postings of the account: 1 move them to another
// account, 2 delete them, 0 cancelled.
int PostingsChoiceDialog(TWindowBase* owner, std::string_view code);
// How the postings of an account follow its changed fixed price: 1 their
// sums from the quantities, 2 their quantities from the sums, 0 cancelled.
int PostingRecalculationChoiceDialog(TWindowBase* owner);
// How to take another journal's transactions: 1 all of them, 2 skipping
// those equal to one already here, 0 cancelled.
int TwoWayChoiceDialog();
// The position chosen from 0, 7 when cancelled. With the analytic item box
// set, outCode is the analytic item's code (empty when the code is itself
// in the analytic root); otherwise the code. outSourceCode is the code.
int AccountListChoiceDialog(TWindowBase* owner, TPlScetTable& chart, std::string_view code, bool analytic,
                            std::string& outCode, std::string& outSourceCode);

// Opens the dialog of the default journal-order form of the kind (0 to 3)
// with the accounts fixed; the journal-order forms fill it in. While it is
// empty the user is told the feature is not available yet.
extern std::function<bool(TWindowBase* parent, int kind, std::string_view accounts)> EditDefaultAccountForm;
// Told when one of these dialogs is shown (tests drive them from here).
extern std::function<void(TDialog&)> AccountDialogShownHook;
// Forgets the remembered choices (the start of a run).
void ResetAccountDialogChoices();
