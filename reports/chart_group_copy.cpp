/*
 * Copies a group of accounts to another account code. The dialog asks for the target and for what
 * to do with codes that already exist, and it keeps OK disabled until the target is an existing
 * account other than the group itself. After OK, the matching accounts are first gathered in
 * memory under their new codes and then added to the tables one by one while a progress window
 * with a stop button is shown. The dialog's answers must be read before it is disposed, and views
 * are told of the change only if something was added.
 */
#include "reports/chart_group_copy.h"

#include <memory>
#include <new>
#include <vector>

#include "accounting/account_codes.h"
#include "accounting/account_store.h"
#include "accounting/catalog_record.h"
#include "accounting/chart_of_accounts.h"
#include "accounting/chart_operations.h"
#include "accounting/program_tables.h"
#include "core/list_nodes.h"
#include "core/message_box.h"
#include "core/res_text.h"
#include "core/text_ops.h"
#include "reports/chart_of_accounts_view.h"
#include "ui/dialog_utils.h"
#include "ui/grid_controls.h"
#include "ui/input_fields.h"
#include "ui/waiter.h"

namespace {

enum : uint16_t {
  kTextGroupLabel = 14830,
  kTextTargetLabel = 14831,
  kTextTitle = 15183,
  kTextCopying = 15184,
  kTextCopied = 15185,
  kTextExistingCaption = 15186,
  kTextSkipExisting = 15187,
  kTextReplaceExisting = 15188,
};
constexpr int kCodeLength = 50;
constexpr int kCodeShown = 20;
// The code fields start at column 2 and show 20 characters, ending at 22, so 24 leaves a gap of
// two; 24 + 50 = 74 stays within the dialog's width of 78.
constexpr int kNameFieldColumn = 24;
constexpr int kNameShown = 50;

// Only trailing spaces go; a missing field reads as empty text. Every reading of the target goes
// through here, so the name lookup, the OK button and the final result see the same code.
std::string TrimmedText(TInputField* field) {
  std::string text = field != nullptr ? field->GetText().Str() : std::string();
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// Lets a unique_ptr dispose the progress window through the program's own DisposeObject, whichever
// way the copy loop ends.
struct TObjectCloser {
  void operator()(TRootObject* object) const { DisposeObject(object); }
};

}  // namespace

TCopyGroupDialog::TCopyGroupDialog(TWindowBase* parent, const char* templateName, int width, int height,
                                   const char* title, uint8_t barKind, TPlScetTable* chart, std::string groupCode)
    : TDialog(parent, templateName, width, height, title, barKind),
      Chart(chart),
      GroupCode(std::move(groupCode)),
      Existing(kExistingSkip) {}

bool TCopyGroupDialog::BuildControls() {
  std::string groupName;
  if (Chart != nullptr)
    if (auto group = Chart->FindAccount(GroupCode)) groupName = AccountNameOneLine(*group).Str();
  TDisplayField* group = TDisplayField::Create(this, GroupCode.c_str(), 2, 2, kCodeShown);
  TDisplayField* name = TDisplayField::Create(this, groupName.c_str(), kNameFieldColumn, 2, kNameShown);
  Target = new (std::nothrow) TInputField(this, 2, 5, kCodeShown, 1, kCodeLength);
  TargetName = TDisplayField::Create(this, "", kNameFieldColumn, 5, kNameShown);
  if (group == nullptr || name == nullptr || Target == nullptr || TargetName == nullptr) return false;
  if (!AddControl(group, ResText(kTextGroupLabel).c_str()) || !AddControl(name, nullptr) ||
      !AddControl(Target, ResText(kTextTargetLabel).c_str()) || !AddControl(TargetName, nullptr))
    return false;
  // The order of the two texts fixes the meaning of the choice: 0 skips existing accounts, 1
  // replaces them. SetupControls and EndModal rely on it.
  Choice = CreateRadioGroup(this, 2, 8, ResTextList({kTextSkipExisting, kTextReplaceExisting}),
                            ResText(kTextExistingCaption).c_str(), false);
  return Choice != nullptr && AddControl(Choice, nullptr) && AddStandardButtons(sbOk | sbCancel);
}

void TCopyGroupDialog::SetupControls() {
  Target->SetText(ShortStr(TargetCode));
  Choice->SetData(Existing == kExistingReplace ? 1 : 0);
  SetFocus(Target->HWnd);
  Relayout();
}

bool TCopyGroupDialog::TargetAcceptable() {
  const std::string target = TrimmedText(Target);
  return !target.empty() && target != GroupCode && Chart != nullptr && Chart->AccountExists(target);
}

void TCopyGroupDialog::UpdateControls() {
  // This can be called before the controls have their windows, and then there is nothing to read.
  if (HWnd == nullptr || Target == nullptr || Target->HWnd == nullptr) return;
  const std::string target = TrimmedText(Target);
  if (target != shownTarget_) {
    std::string name;
    if (!target.empty() && Chart != nullptr) {
      auto account = Chart->FindAccount(target);
      name = account ? AccountNameOneLine(*account).Str() : "???";
    }
    TargetName->SetText(name.c_str());
    shownTarget_ = target;
  }
  EnableBarButton(IDOK, TargetAcceptable());
}

void TCopyGroupDialog::EndModal(int result) {
  if (HWnd != nullptr && Target != nullptr && Target->HWnd != nullptr) {
    // The answers are stored while the controls still have windows, because the caller reads them
    // after the dialog has closed. They are stored on cancel too, so the caller must check the
    // result first.
    TargetCode = TrimmedText(Target);
    Existing = Choice->GetData() == 1 ? kExistingReplace : kExistingSkip;
  }
  // Enter in the field must not copy to a code the OK button refuses.
  if (result == IDOK && !TargetAcceptable()) return;
  TDialog::EndModal(result);
}

void CopyCurrentGroup(TChartOfAccountsView* view) {
  if (PlScetTable == nullptr || PlOstTable == nullptr || HozOpTable == nullptr) return;
  std::unique_ptr<TAccountRecord> group = AccountTreeCurrentAccount(view);
  if (!group || !AccountIsGroup(*group)) return;
  // The code is copied because the view's current account is only a temporary record here.
  const std::string groupCode = group->Code.Str();
  auto* dialog = TDialog::CreateBuilt<TCopyGroupDialog>(view, 78, 11, ResText(kTextTitle).c_str(), bkBottom,
                                                        PlScetTable, groupCode);
  if (dialog == nullptr) return;
  const int answer = ExecDialogWithData(dialog, nullptr);
  // A dialog the application refused is gone already.
  if (!IsValidPtr(dialog)) return;
  const std::string target = dialog->TargetCode;
  const int existing = dialog->Existing;
  DisposeObject(dialog);
  if (answer != IDOK || target.empty() || target == groupCode) return;

  // The list is made first: copies written below a target inside the group
  // must not be copied again.
  std::vector<std::unique_ptr<TAccountRecord>> copies;
  PlScetTable->ScanRecords([&](TDbRecord& record) {
    const auto& account = static_cast<TAccountRecord&>(record);
    if (!AccountCodeMatchesMask(account.Code.View(), groupCode)) return false;
    auto copy = std::make_unique<TAccountRecord>();
    copy->CopyContentFrom(account);
    // The group's code is replaced at the front and the rest kept: with group 20 and target 30,
    // 201 becomes 301. This needs every matched code to be at least as long as the group's.
    copy->Code = ShortStr(target + account.Code.Str().substr(groupCode.size()));
    copies.push_back(std::move(copy));
    return false;
  });

  const TAccountTables tables{*PlScetTable, *PlOstTable, *HozOpTable};
  bool added = false, completed = true;
  {
    // The inner block closes the progress window before the views reload and the final message
    // appears.
    std::unique_ptr<TWaiter, TObjectCloser> waiter(
        ShowWaiter(int32_t(copies.size()), kTextCopying, 2 | wfStopButton));
    int32_t done = 0;
    for (auto& copy : copies) {
      // Stopping ends the loop before the next account; those already added stay in the tables.
      if (!WaiterStep(waiter.get(), done++)) {
        completed = false;
        break;
      }
      // The store runs the AddScet hook for each account it adds.
      if (!AddCopiedAccount(view, tables, *copy, existing)) {
        completed = false;
        break;
      }
      added = true;
    }
  }
  // This runs after a stop or a failure as well, since the accounts added until then must show up.
  if (added) {
    NotifyChartOfAccountsChanged();
    if (TableViewIsEmbedded(view)) TableViewReload(view);
  }
  // The number is the size of the gathered list. An empty list also counts as completed and
  // reports 0, without any reload.
  if (completed) ShowInfoBox(view, FormatShort1(LoadResString(kTextCopied), IntToShort(int32_t(copies.size()))).View());
}
