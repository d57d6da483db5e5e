// Copying a group of the chart of accounts: every account below the group
// comes again below a target account, the accounts that already exist there
// skipped or replaced as the user chose.
#pragma once

#include <string>

#include "ui/dialog.h"

class TButtonGroup;
class TChartOfAccountsView;
class TDisplayField;
class TInputField;
class TPlScetTable;

// The built dialog: the group's code and name, the target code with the
// name of its account, and what to do with existing accounts. OK only while
// the target differs from the group and names an account.
class TCopyGroupDialog : public TDialog {
 public:
  TCopyGroupDialog(TWindowBase* parent, const char* templateName, int width, int height, const char* title,
                   uint8_t barKind, TPlScetTable* chart, std::string groupCode);

  bool BuildControls() override;
  void SetupControls() override;
  void UpdateControls() override;
  void EndModal(int result) override;

  bool TargetAcceptable();

  TPlScetTable* Chart;
  std::string GroupCode;
  std::string TargetCode;   // what the user left in the field
  int Existing;             // kExistingSkip or kExistingReplace
  TInputField* Target = nullptr;
  TDisplayField* TargetName = nullptr;
  TButtonGroup* Choice = nullptr;

 private:
  std::string shownTarget_ = "\x01";  // the first update fills the name
};

// Command 13504 on the current row of the view, a group.
void CopyCurrentGroup(TChartOfAccountsView* view);
