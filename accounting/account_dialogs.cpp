// The dialogs of the account operations.
#include "accounting/account_dialogs.h"

#include "accounting/account_codes.h"
#include "accounting/account_operations.h"
#include "accounting/account_order.h"
#include "accounting/account_texts.h"
#include "accounting/chart_of_accounts.h"
#include "accounting/journal_table.h"
#include "accounting/opening_balances.h"
#include "core/list_nodes.h"
#include "core/message_box.h"
#include "core/res_text.h"
#include "core/text_ops.h"
#include "ui/dialog_utils.h"
#include "ui/grid_controls.h"
#include "ui/input_fields.h"
#include "ui/service_pending.h"

// Runs the questions that go with account operations: moving postings or a balance to another
// account, picking one of two ways to proceed, and choosing which list of an account to open. Each
// dialog class copies its answer into plain members in EndModal, while its controls still exist.
// The functions below the classes build the dialog, run it, read those members and dispose of it.
// They then carry out the move or return a number for the choice. Positions confirmed with OK are
// kept in globals and offered again next time.
std::function<bool(TWindowBase*, int, std::string_view)> EditDefaultAccountForm;
std::function<void(TDialog&)> AccountDialogShownHook;

namespace {

enum : std::uint16_t {
  kTextAccount = 14372,
  kTextGroup = 14404,
  kTextListWhat = 14466,
  kTextListJournal = 14467,  // position 0; 1 to 4 open the forms of kinds 0 to 3
  kTextListTurnovers = 14468,
  kTextListOrder = 14469,
  kTextListAnalysis = 14470,
  kTextListCard = 14471,
  kTextEditForm = 14472,
  kTextMergeAll = 14462,
  kTextMergeSkipEqual = 14463,
  kTextMergeCaption = 14464,
  kTextMergeTitle = 14465,
  kTextDestinationHasSubAccounts = 14828,
  kTextMovePostingsTitle = 14829,
  kTextSourceAccount = 14830,
  kTextDestinationAccount = 14831,
  kTextPostingsTitle = 14832,
  kTextPostingsLabel = 14833,
  kTextPostingsMove = 14834,
  kTextPostingsDelete = 14835,
  kTextPostingsCaption = 14836,
  kTextMoveBalanceTitle = 14853,
  kTextDestinationIsGroup = 14854,
  kTextAnalyticItem = 15116,
  kTextRecalculationCaption = 14390,
  kTextRecalculateSums = 14391,
  kTextRecalculateQuantities = 14392,
  kTextRecalculationTitle = 14393,
  kTextAnalyticStatement = 15119,
  kTextAnalyticCard = 15120,
};
constexpr std::int16_t kAccountPairHelp = 3101;
constexpr int kPairCodeLength = 50;
constexpr int kCodeShown = 20;
constexpr int kDisplayColumn = 24;

// The choices remembered for the run.
int g_postingsChoice = 1;
// Counted from 1 like the postings and recalculation choices, so 2 proposes the second button at
// first.
int g_mergeChoice = 2;
// Counted from 0, unlike the other three, because it is the radio position itself.
int g_listPosition = 0;
int g_recalculationChoice = 1;

std::string Formatted(std::uint16_t id, std::string_view value)
{
    return FormatShort1(LoadResString(id), ShortStr(value)).Str();
}

std::string FieldCode(TInputField* field)
{
    std::string code = field ? field->GetText().Str() : std::string();
    // Only trailing blanks are dropped; leading ones remain and count when codes are compared. A
    // null field gives an empty code.
    while (!code.empty() && code.back() == ' ')
        code.pop_back();
    return code;
}

void RunShownHook(TDialog& dialog)
{
    if (AccountDialogShownHook)
        AccountDialogShownHook(dialog);
}

}  // namespace

void ResetAccountDialogChoices()
{
    // These must stay equal to the initial values given where the variables are defined, or a
    // reset would differ from a fresh start.
    g_postingsChoice = 1;
    g_mergeChoice = 2;
    g_listPosition = 0;
    g_recalculationChoice = 1;
}

// ------------------------------------------------------------ account pair

TAccountPairDialog::TAccountPairDialog(TWindowBase* parent, const char* templateName, int width, int height,
                                       const char* title, uint8_t barKind, Mode mode, TPlScetTable* chart,
                                       TPlOstTable* balances, std::uint16_t flags)
    : TDialog(parent, templateName, width, height, title, barKind), PairMode(mode), Chart(chart),
      Balances(balances), Flags(flags)
{
    HelpContext = kAccountPairHelp;
}

bool TAccountPairDialog::BuildControls()
{
    Source = new (std::nothrow) TInputField(this, 2, 2, kCodeShown, 1, kPairCodeLength);
    SourceName = TDisplayField::Create(this, "", kDisplayColumn, 2, kPairCodeLength);
    SourceInfo = TDisplayField::Create(this, "", kDisplayColumn, 3, kPairCodeLength);
    Destination = new (std::nothrow) TInputField(this, 2, 6, kCodeShown, 1, kPairCodeLength);
    DestinationName = TDisplayField::Create(this, "", kDisplayColumn, 6, kPairCodeLength);
    DestinationInfo = TDisplayField::Create(this, "", kDisplayColumn, 7, kPairCodeLength);
    if (!Source || !SourceName || !SourceInfo || !Destination || !DestinationName || !DestinationInfo)
        return false;
    if (!AddControl(Source, ResText(kTextSourceAccount).c_str()) || !AddControl(SourceName, nullptr) ||
        !AddControl(SourceInfo, nullptr) || !AddControl(Destination, ResText(kTextDestinationAccount).c_str()) ||
        !AddControl(DestinationName, nullptr) || !AddControl(DestinationInfo, nullptr))
        return false;
    // Moving postings is a plain OK or Cancel. For a balance, Yes moves it and No deletes it, and
    // Cancel is left out when kMoveNoCancel demands a decision.
    if (PairMode == Mode::Code)
        return AddStandardButtons(sbOk | sbCancel);
    return AddStandardButtons(sbYes | sbNo | ((Flags & kMoveNoCancel) ? 0 : sbCancel));
}

void TAccountPairDialog::SetupControls()
{
    Source->SetText(ShortStr(SourceCode));
    Destination->SetText(ShortStr(DestinationCode));
    // In balance mode the source is the account whose balance is being dealt with, so it can never
    // be changed; for postings the flag decides.
    const bool sourceFixed = PairMode == Mode::Balance || (Flags & kMoveSourceFixed);
    EnableControl(Source, !sourceFixed);
    // The first field the user still has to fill.
    SetFocus(sourceFixed || !SourceCode.empty() ? Destination->HWnd : Source->HWnd);
    Relayout();
    RunShownHook(*this);
}

bool TAccountPairDialog::CodesComplete()
{
    const std::string source = FieldCode(Source), destination = FieldCode(Destination);
    // Both codes must be filled in and differ. Whether the accounts exist is not tested here, so
    // an unknown destination can still be confirmed.
    return !source.empty() && !destination.empty() && CompareAccountCodes(source, destination) != 0;
}

void TAccountPairDialog::ShowAccount(const std::string& code, TDisplayField* name, TDisplayField* info)
{
    if (code.empty()) {
        name->SetText("");
        info->SetText("");
        return;
    }
    auto account = Chart ? Chart->FindAccount(code) : nullptr;
    if (!account) {
        name->SetText("???");
        info->SetText("");
        return;
    }
    name->SetText(AccountNameOneLine(*account).Str().c_str());
    std::string text;
    // A group shows just the word for it; a plain account shows its type and quantity kind.
    if (AccountIsGroup(*account)) {
        text = ResText(kTextGroup);
    } else {
        text = AccountTypeText(account.get()).Str() + ", " + QuantityKindText(account.get()).Str();
    }
    if (PairMode == Mode::Balance && Balances) {
        // An account without a balance record is shown with a sum of 0.
        auto balance = FindBalanceRecord(*Balances, code);
        text += ", " + FormatMoney(balance ? balance->SumValue() : 0).Str();
    }
    info->SetText(text.c_str());
}

void TAccountPairDialog::UpdateControls()
{
    if (!HWnd || !Source || !Source->HWnd)
        return;
    const std::string source = FieldCode(Source), destination = FieldCode(Destination);
    // The account is looked up only when its text has changed, which spares a table search on each
    // update of the controls.
    if (source != ShownSource) {
        ShowAccount(source, SourceName, SourceInfo);
        ShownSource = source;
    }
    if (destination != ShownDestination) {
        ShowAccount(destination, DestinationName, DestinationInfo);
        ShownDestination = destination;
    }
    const bool complete = CodesComplete();
    // The dialog has either OK or Yes, depending on the mode; both follow the same condition.
    EnableBarButton(IDOK, complete);
    EnableBarButton(IDYES, complete);
}

void TAccountPairDialog::OnBarButton(uint16_t& command)
{
    // Yes with incomplete codes does nothing and leaves the dialog open.
    if (command == IDYES && CodesComplete())
        EndModal(IDYES);
    else if (command == IDNO)
        EndModal(IDNO);
}

void TAccountPairDialog::EndModal(int result)
{
    // Copied for every answer, even a cancelled one, because RunAccountPair reads the members
    // after the run, when the fields can no longer be asked.
    if (HWnd && Source && Source->HWnd) {
        SourceCode = FieldCode(Source);
        DestinationCode = FieldCode(Destination);
    }
    // Enter on a field must not move an account without both codes.
    if ((result == IDOK || result == IDYES) && !CodesComplete())
        return;
    TDialog::EndModal(result);
}

// Matches the buttons: where Cancel is left out, the dialog cannot be cancelled by other means
// either.
bool TAccountPairDialog::CanCancel() { return PairMode == Mode::Code || !(Flags & kMoveNoCancel); }

namespace {

// Runs the dialog once over the codes; its answer.
int RunAccountPair(TWindowBase* owner, TAccountPairDialog::Mode mode, TPlScetTable& chart, TPlOstTable* balances,
                   std::uint16_t flags, std::string& source, std::string& destination)
{
    const std::uint16_t title =
        mode == TAccountPairDialog::Mode::Code ? kTextMovePostingsTitle : kTextMoveBalanceTitle;
    auto* dialog = TDialog::CreateBuilt<TAccountPairDialog>(owner, 78, 8, ResText(title).c_str(), bkBottom, mode,
                                                            &chart, balances, flags);
    if (!dialog)
        return IDCANCEL;
    // Set before the run because SetupControls fills the fields from them. Afterwards they are
    // read back, so source and destination serve as input and output, and a repeated question
    // opens with what the user typed last.
    dialog->SourceCode = source;
    dialog->DestinationCode = destination;
    const int result = ExecDialogWithData(dialog, nullptr);
    source = dialog->SourceCode;
    destination = dialog->DestinationCode;
    if (IsValidPtr(dialog))
        DisposeObject(dialog);
    return result;
}

}  // namespace

bool MoveAccountPostings(TWindowBase* owner, TPlScetTable& chart, THozOpTable& journal, std::uint16_t flags,
                         std::string& destination, std::string& source)
{
    // Answering No to the question about sub-accounts leads back to the dialog with the same
    // codes. Only a cancelled dialog or the actual change leaves the loop.
    for (;;) {
        if (RunAccountPair(owner, TAccountPairDialog::Mode::Code, chart, nullptr, flags, source, destination) !=
            IDOK)
            return false;
        // With kMoveToGroupAllowed the destination is accepted without asking.
        if (!(flags & kMoveToGroupAllowed) && chart.AccountHasSubAccounts(destination) &&
            !AskYesNo(owner, Formatted(kTextDestinationHasSubAccounts, destination)))
            continue;
        return ChangeAccountCodeInPostings(journal, source, destination, false);
    }
}

bool MoveAccountBalance(TWindowBase* owner, TPlScetTable& chart, TPlOstTable& balances, std::uint16_t flags,
                        std::string& destination, const TAccountRecord& account)
{
    // A local copy, needed because RunAccountPair writes to its arguments; the moves below take
    // the code from the account itself.
    std::string source = account.Code.Str();
    for (;;) {
        const int answer =
            RunAccountPair(owner, TAccountPairDialog::Mode::Balance, chart, &balances, flags, source, destination);
        // The result is then that of the deletion, so true does not always mean that a balance was
        // moved.
        if (answer == IDNO)
            return DeleteAccountBalance(balances, account.Code.View());
        // OK counts as Yes here, although the dialog has no OK button in this mode.
        if (answer != IDOK && answer != IDYES)
            return false;
        auto target = chart.FindAccount(destination);
        if (!target)
            continue;  // the name shows "???": the user picks another
        // A group as destination needs a confirmation; refusing it opens the dialog again.
        if (AccountIsGroup(*target) && !AskYesNo(owner, Formatted(kTextDestinationIsGroup, destination)))
            continue;
        return MoveBalanceToAccount(balances, account.Code.View(), destination, true, target.get());
    }
}

// ------------------------------------------------------------ radio choices

TRadioChoiceDialog::TRadioChoiceDialog(TWindowBase* parent, const char* templateName, int width, int height,
                                       const char* title, uint8_t barKind, std::string label,
                                       std::uint16_t firstItem, std::uint16_t secondItem, std::uint16_t caption,
                                       int preset)
    : TDialog(parent, templateName, width, height, title, barKind), Label(std::move(label)), FirstItem(firstItem),
      SecondItem(secondItem), Caption(caption), Choice(preset)
{
}

bool TRadioChoiceDialog::BuildControls()
{
    int line = 1;
    if (!Label.empty()) {
        TTextLabel* label = TTextLabel::Create(this, Label.c_str(), 2, line);
        if (!label || !AddControl(label, nullptr))
            return false;
        // A label moves the radio group down by two lines, which RunRadioChoice allows for in the
        // dialog's height.
        line += 2;
    }
    Group = CreateRadioGroup(this, 2, line, ResTextList({FirstItem, SecondItem}), ResText(Caption).c_str(), false);
    return Group && AddControl(Group, nullptr) && AddStandardButtons(sbOk | sbCancel);
}

void TRadioChoiceDialog::SetupControls()
{
    // Choice counts from 1 and the group from 0: choice 2 presses button 1, and a choice of 0 or
    // less falls back to the first.
    Group->SetData(static_cast<uint16_t>(Choice > 0 ? Choice - 1 : 0));
    RunShownHook(*this);
}

void TRadioChoiceDialog::EndModal(int result)
{
    // Set whatever the answer; RunRadioChoice drops it unless the dialog ended with OK.
    if (HWnd && Group)
        Choice = Group->GetData() + 1;
    TDialog::EndModal(result);
}

namespace {

int RunRadioChoice(TWindowBase* owner, const std::string& title, const std::string& label, std::uint16_t first,
                   std::uint16_t second, std::uint16_t caption, int& remembered)
{
    // Without a label the height is 2 + 3 = 5, with one 4 + 3 = 7.
    const int height = (label.empty() ? 2 : 4) + 3;
    auto* dialog = TDialog::CreateBuilt<TRadioChoiceDialog>(owner, 46, height, title.c_str(), bkBottom, label, first,
                                                            second, caption, remembered);
    if (!dialog)
        return 0;
    const int result = ExecDialogWithData(dialog, nullptr);
    // Must be read before the dialog is disposed of.
    const int choice = dialog->Choice;
    if (IsValidPtr(dialog))
        DisposeObject(dialog);
    // 0 stands for cancelled or not built, and the remembered choice stays as it was. Otherwise
    // the result is 1 or 2.
    if (result != IDOK)
        return 0;
    remembered = choice;
    return choice;
}

}  // namespace

int PostingsChoiceDialog(TWindowBase* owner, std::string_view code)
{
    // The global is passed by reference, so an OK updates it for the next question of this kind.
    return RunRadioChoice(owner, Formatted(kTextPostingsTitle, code), Formatted(kTextPostingsLabel, code),
                          kTextPostingsMove, kTextPostingsDelete, kTextPostingsCaption, g_postingsChoice);
}

int PostingRecalculationChoiceDialog(TWindowBase* owner)
{
    return RunRadioChoice(owner, ResText(kTextRecalculationTitle), std::string(), kTextRecalculateSums,
                          kTextRecalculateQuantities, kTextRecalculationCaption, g_recalculationChoice);
}

int TwoWayChoiceDialog()
{
    return RunRadioChoice(nullptr, ResText(kTextMergeTitle), std::string(), kTextMergeAll, kTextMergeSkipEqual,
                          kTextMergeCaption, g_mergeChoice);
}

// ------------------------------------------------------ account list choice

TAccountListChoiceDialog::TAccountListChoiceDialog(TWindowBase* parent, const char* templateName, int width,
                                                   int height, const char* title, uint8_t barKind,
                                                   TPlScetTable* chart, std::string code, bool analytic, int preset)
    : TDialog(parent, templateName, width, height, title, barKind), Chart(chart), Code(std::move(code)),
      Analytic(analytic), InAnalyticRoot(IsAnalyticRootCode(Code)), Position(preset)
{
}

bool TAccountListChoiceDialog::BuildControls()
{
    // The order is fixed, since the rest of the class works with bare positions: 0 to 4 exist for
    // every account, 5 and 6 only for an analytic one.
    TStringNode* items =
        Analytic ? ResTextList({kTextListJournal, kTextListTurnovers, kTextListOrder, kTextListAnalysis,
                                kTextListCard, kTextAnalyticStatement, kTextAnalyticCard})
                 : ResTextList({kTextListJournal, kTextListTurnovers, kTextListOrder, kTextListAnalysis, kTextListCard});
    Group = CreateRadioGroup(this, 2, 2, items, ResText(kTextListWhat).c_str(), false);
    if (!Group || !AddControl(Group, nullptr))
        return false;
    if (Analytic) {
        ItemBox = TGridCheckBox::Create(this, ResText(kTextAnalyticItem).c_str(), 2, 2 + Group->ItemCount() + 2);
        if (!ItemBox || !AddControl(ItemBox, nullptr))
            return false;
    }
    return AddBarButton(ResText(kTextEditForm).c_str(), kCmEditAccountForm, 0) && AddStandardButtons(sbOk | sbCancel);
}

bool TAccountListChoiceDialog::ItemBoxSet()
{
    // A ticked but disabled box counts as not set.
    return ItemBox && ItemBox->HWnd && IsWindowEnabled(ItemBox->HWnd) && ItemBox->GetCheck() == BST_CHECKED;
}

void TAccountListChoiceDialog::SetupControls()
{
    // The box needs an item to refer to: either the account lies under the root "0" itself, or the
    // chart holds its item. For "62/5/17" that is "0/17".
    ItemBoxUsable = Analytic && Chart && (InAnalyticRoot || Chart->AccountExists(AnalyticItemCode(Code)));
    if (ItemBox) {
        EnableControl(ItemBox, ItemBoxUsable);
        // A remembered analytic position comes back with its box.
        if (ItemBoxUsable && Position >= 5)
            ItemBox->SetCheck(BST_CHECKED);
    }
    // The remembered position may come from an analytic account: 6 does not exist among five items
    // and becomes 0.
    Group->SetData(static_cast<uint16_t>(Position >= 0 && Position < Group->ItemCount() ? Position : 0));
    Relayout();
    RunShownHook(*this);
}

void TAccountListChoiceDialog::UpdateControls()
{
    if (!HWnd || !Group)
        return;
    const bool item = ItemBoxSet();
    // The two analytic positions are open only while the box is ticked.
    if (Analytic)
        Group->EnableItems((1u << 5) | (1u << 6), item);
    // For an account under the root "0", ticking the box rules out the journal at position 0.
    const bool firstOff = item && InAnalyticRoot;
    Group->EnableItems(1u, !firstOff);
    int position = Group->GetData();
    // A position that has just become unavailable is replaced. Clearing the box at position 5
    // moves to 0; ticking it at position 0 for "0/17" moves to 1. The two cases exclude each
    // other, as one needs the box clear and the other ticked.
    if (position >= 5 && !item)
        position = 0;
    if (position == 0 && firstOff)
        position = 1;
    if (position != Group->GetData())
        Group->SetData(static_cast<uint16_t>(position));
    Position = position;
    // Only positions 1 to 4 have a form that can be edited.
    EnableBarButton(kCmEditAccountForm, position >= 1 && position <= 4);
}

std::string TAccountListChoiceDialog::FormAccounts()
{
    // With the box ticked for "62/5/17" the form is that of "0/17"; an account already under the
    // root "0" keeps its own code.
    return ItemBoxSet() && !InAnalyticRoot ? AnalyticItemCode(Code) : Code;
}

void TAccountListChoiceDialog::OnBarButton(uint16_t& command)
{
    if (command != kCmEditAccountForm)
        return;
    const int position = Group->GetData();
    if (position < 1 || position > 4)
        return;
    if (EditDefaultAccountForm)
        EditDefaultAccountForm(this, position - 1, FormAccounts());
    else
        ShowServicePending();
}

void TAccountListChoiceDialog::EndModal(int result)
{
    if (HWnd && Group) {
        Position = Group->GetData();
        // Kept as a member because the box can no longer be asked once its window is gone.
        ItemChosen = ItemBoxSet();
    }
    TDialog::EndModal(result);
}

int AccountListChoiceDialog(TWindowBase* owner, TPlScetTable& chart, std::string_view code, bool analytic,
                            std::string& outCode, std::string& outSourceCode)
{
    const std::string title = ResText(kTextAccount) + " " + std::string(code);
    // The two extra pairs are for the two analytic buttons and for the box with its gap: 13 lines
    // in all, or 9 without them.
    const int height = 2 + 5 + (analytic ? 2 + 2 : 0) + 2;
    auto* dialog = TDialog::CreateBuilt<TAccountListChoiceDialog>(owner, 46, height, title.c_str(), bkBottom, &chart,
                                                                  std::string(code), analytic, g_listPosition);
    if (!dialog)
        return 7;
    const int result = ExecDialogWithData(dialog, nullptr);
    const int position = dialog->Position;
    const bool item = dialog->ItemChosen;
    const bool inRoot = dialog->InAnalyticRoot;
    if (IsValidPtr(dialog))
        DisposeObject(dialog);
    if (result != IDOK)
        return 7;
    g_listPosition = position;
    outSourceCode = std::string(code);
    // A ticked box gives the item's code, "0/17" for "62/5/17", or an empty code when the account
    // is already under the root "0". Without it the account's own code is returned. outSourceCode
    // holds the given code in each case.
    outCode = item ? (inRoot ? std::string() : AnalyticItemCode(code)) : std::string(code);
    return position;
}
