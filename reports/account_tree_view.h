// TAccountTreeView: the accounts of one level of the chart of accounts below
// a current code, one row per account; Enter on a group walks down into it,
// Escape and Ctrl+1..9 walk back up. The chart window and the statements
// derive from it and decide through RowFilter which accounts become rows;
// embedded in a dialog (TAccountTreePage) it is the account chooser.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "accounting/account_list.h"
#include "core/short_str.h"
#include "reports/report_window.h"
#include "reports/table_window.h"

class TAccountRecord;
class TCatalogRecord;

struct TAccountTreeOptions {
  ShortStr Code;       // at most 50 characters; empty at the top
  bool AtTop = true;
  ShortStr Title;      // at most 127 characters
};

// The level word of the constructor: the deepest level in the low byte.
inline constexpr uint16_t kTreeAllLevels = 0x0100;
inline constexpr uint16_t kTreeCreateUnloaded = 0x0400;

struct TAccountRow {
  ShortStr Code;
  ShortStr Name;
  uint16_t Flags = 0;  // the account's MFLAGS
  bool Group = false;  // can be entered
};

// The saved state of one level: the code and at-top flag to come back to.
class TAccountTreeLevel : public TTablePosition {
 public:
  TAccountTreeLevel(TTableView* view, const ShortStr& code, bool atTop)
      : TTablePosition(view), Code(code), AtTop(atTop) {}
  ShortStr Code;
  bool AtTop;
};

// Row filter answers.
enum : int { rfKeep = 1, rfStop = 2, rfDrop = 0 };

class TAccountTreeView : public TReportWindow, public TAccountListSource {
 public:
  TAccountTreeView(TWindowBase* parent, const TAccountTreeOptions& options, uint16_t levelWord, uint16_t style);

  ShortStr CurrentCode;
  bool AtTop = true;
  ShortStr Title;
  int CodeWidth = 0, NameWidth = 0;  // pixels
  std::vector<TAccountRow> AccountRows;
  uint8_t DeepestLevel = 0;
  bool AllLevels = false;
  bool SortByName = false;

  // ---- operations of the account tree, in slot order ----
  // rfKeep makes the row, rfStop drops it and ends the walk, else dropped.
  virtual int RowFilter(TAccountRecord& account, TAccountRow& row);
  // Opens the current row's account (in a window; nothing here).
  virtual void OpenAccount();
  virtual bool NameColumnShown();

  // ---- the table view's ----
  bool Dispatch(TMessage& msg) override;
  void OnKeyDown(TMessage& msg) override;
  ShortStr GetTitle() override;
  int RowCount() override;
  int FixedColumnCount() override;
  TStringValueNode* RowItems(int row) override;
  std::vector<std::string> StatusItems() override;
  bool LoadData() override;
  bool IsFolderRow(int row) override;
  TTablePosition* SaveLevelPosition() override;
  bool EnterFolder(int row) override;
  // Type-ahead starts in the code column and, where names are shown, goes
  // on in the name column.
  TSearchPosition SearchStart() override;
  bool SearchWraps() override;
  bool SearchNextPart(TSearchPosition& position) override;
  void DoCommand(uint16_t& command) override;
  bool CommandEnabled(uint16_t command) override;

  // ---- the account list's ----
  std::unique_ptr<TAccountRecord> ListCurrentAccount() override;
  bool ListGoToCode(const ShortStr& code) override;

  const TAccountRow* RowAt(int row) const;

 protected:
  // Takes back the code of the levels the table view left.
  void TakeBackLeftLevels();

 private:
  // The code and at-top flag of every level entered, oldest first: the
  // table view may leave levels by itself (Escape), so each load takes
  // back the state of the levels it left.
  struct TEntered {
    ShortStr Code;
    bool AtTop;
  };
  std::vector<TEntered> entered_;
};

bool AccountTreeFill(TAccountTreeView* view);
int AccountTreeLevel(TAccountTreeView* view);
std::unique_ptr<TAccountRecord> AccountTreeRowAccount(TAccountTreeView* view, int row);
std::unique_ptr<TAccountRecord> AccountTreeCurrentAccount(TAccountTreeView* view);
void AccountTreeGoToCode(TAccountTreeView* view, const ShortStr& code);
bool AccountTreeFindRow(TAccountTreeView* view, const ShortStr& code);
void AccountTreeLeaveToLevel(TAccountTreeView* view, int level);

// The tree embedded in a dialog as its account chooser: Enter on an
// account chooses it (the dialog gets OK), Ctrl+Enter chooses a group.
class TAccountTreePage : public TTableWindow {
 public:
  TAccountTreePage(TWindowBase* parent, uint8_t kind, const char* title, TAccountTreeOptions options,
                   uint16_t levelWord);
  TTableView* MakeTableView(void* owner) override;
  TAccountTreeView* Tree() const { return dynamic_cast<TAccountTreeView*>(View); }

 private:
  TAccountTreeOptions options_;
  uint16_t levelWord_;
};
// Nil when the page cannot be made.
TAccountTreePage* CreateAccountTreePage(TWindowBase* dialog, const TAccountTreeOptions& options, uint16_t levelWord);
void AccountTreePageGoToCode(TAccountTreePage* page, const ShortStr& code);
