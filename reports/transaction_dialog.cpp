// The transaction dialog.
#include "reports/transaction_dialog.h"

#include <algorithm>

#include "accounting/journal_cells.h"
#include "accounting/journal_services.h"
#include "accounting/journal_table.h"
#include "accounting/login.h"
#include "accounting/program_tables.h"
#include "accounting/transaction_lock.h"
#include "accounting/transaction_records.h"
#include "accounting/user_table.h"
#include "accounting/work_place_filter.h"
#include "core/message_box.h"
#include "core/res_text.h"
#include "reports/dialog_link.h"
#include "reports/journal_actions.h"
#include "reports/journal_cell_editor.h"
#include "reports/journal_view.h"
#include "reports/journal_window.h"
#include "reports/postings_view.h"
#include "reports/table_window.h"
#include "script/runtime/app_hooks.h"
#include "ui/dialog_utils.h"
#include "ui/grid_controls.h"
#include "ui/input_fields.h"
#include "ui/record_dialog.h"
#include "ui/value_fields.h"

// Shows a transaction with its postings in a modal dialog and writes it when the user confirms.
// Fill turns the record into a transfer value that is loaded into the controls and kept in Shown;
// ReadControls builds the same kind of value back, and the difference decides whether OK is
// enabled and whether Apply writes. The postings view works directly on the dialog's record, so
// whoever replaces Transaction must also point the view at the new one and release the old lock.
// The free functions at the end choose the record, its lock and the hooks, then run the dialog and
// report what was saved.
std::function<void(TDialog&)> TransactionDialogShownHook;

namespace {

enum : std::uint16_t {
  kTextCaption = 14223,
  kTextNumber = 14230,
  kTextDate = 14231,
  kTextDateTitle = 14242,
  kTextWorkPlace = 14232,
  kTextDocument = 14233,
  kTextContent = 14234,
  kTextPostings = 14235,
  kTextEditTitle = 14250,
  kTextNewTitle = 14251,
  kTextFrozen = 14697,
  kTextAskUnfreeze = 14928,
  kTextAskFreeze = 14929,
  kTextSaveAndNew = 12146,
};
// The user right to move a transaction to another work place.
constexpr std::int32_t kUserMayChangeWorkPlace = 1 << 1;
constexpr int kNumberLength = 7;
constexpr int kContentLimit = 255;
constexpr int kPostingLines = 7, kMostPostingLines = 12;

// The smaller of the table's comment column and 255: a column of 100 gives 100, one of 400 gives
// 255, and without a table it is 255.
int CommentWidth() { return std::min(HozOpTable ? HozOpTable->CommentColumnWidth() : kContentLimit, kContentLimit); }

std::string FieldText(TInputField* field)
{
    if (!field || !field->HWnd)
        return {};
    // Multi-line contents go past a short string's length.
    const int length = GetWindowTextLengthA(field->HWnd);
    // One character more than the text, for the terminating zero that GetWindowTextA writes; the
    // resize below takes it off again.
    std::string text(size_t(std::max(length, 0)) + 1, '\0');
    GetWindowTextA(field->HWnd, text.data(), length + 1);
    text.resize(size_t(std::max(length, 0)));
    return text;
}

}  // namespace

// Without a transaction the dialog makes an empty one with the default date and the current work
// place. One handed in for editing is taken to be locked already, and the dialog then owns that
// lock; callers with an unstored record correct IsNew and Locked after construction.
TTransactionDialogLink::TTransactionDialogLink(TWindowBase* parent, const char* templateName, int width, int height,
                                               const char* title, uint8_t barKind, TJournalView* journal,
                                               std::unique_ptr<TTransactionRecord> transaction, bool readOnly,
                                               bool mayAddNext, int postingLines, TTransactionSteps* steps)
    : TDialog(parent, templateName, width, height, title, barKind), Journal(journal),
      Transaction(std::move(transaction)), IsNew(!Transaction), ReadOnly(readOnly), Locked(Transaction && !readOnly),
      MayAddNext(mayAddNext), PostingLines(postingLines), Steps(steps)
{
    HelpContext = kTransactionDialogHelp;
    if (IsNew) {
        Transaction = std::make_unique<TTransactionRecord>(NewTransactionDate());
        Transaction->WorkPlace = CurrentWorkPlace();
    }
}

TTransactionDialogLink::~TTransactionDialogLink()
{
    // The postings window may outlive the transaction by a message or two.
    if (Postings)
        Postings->Transaction = nullptr;
    // Locked is cleared wherever the lock is given back earlier, so it is not released twice.
    if (Transaction && Locked)
        Transaction->Unlock();
}

// Any control that cannot be made or added ends the build with false, and the callers then get no
// dialog. The order of the AddControl calls is kept apart from the making, so all fields are
// checked for null first.
bool TTransactionDialogLink::BuildControls()
{
    Number = TDisplayField::Create(this, "", 2, 2, kNumberLength);
    Date = new (std::nothrow) TDateValueField(this, 12, 2, ResText(kTextDateTitle).c_str());
    // The range 0 to 255 is what the record's one-byte work place can hold.
    WorkPlace = TNumberField::CreateRanged(this, 28, 2, 3, 0, 255, false);
    const int documentWidth = HozOpTable ? HozOpTable->DocumentColumnWidth() : kContentLimit;
    Document = new (std::nothrow) TInputField(this, 2, 5, 35, 1, std::uint16_t(std::min(documentWidth, kContentLimit)));
    Content = TInputField::CreateMultiLine(this, 2, 8, 50, 3, std::uint16_t(CommentWidth()));
    Frozen = TGridCheckBox::Create(this, ResText(kTextFrozen).c_str(), 2, 12);
    if (!Number || !Date || !Document || !WorkPlace || !Content || !Frozen)
        return false;
    if (!AddControl(Number, ResText(kTextNumber).c_str()) || !AddControl(Date, ResText(kTextDate).c_str()) ||
        !AddControl(WorkPlace, ResText(kTextWorkPlace).c_str()) || !AddControl(Document, ResText(kTextDocument).c_str()) ||
        !AddControl(Content, ResText(kTextContent).c_str()) || !AddControl(Frozen, nullptr))
        return false;
    TTransactionRecord* transaction = Transaction.get();
    // The maker runs inside this call, through the window's Init, so Postings is set when it
    // returns. The record pointer it captures serves for the first transaction only; StartNew and
    // StepTo set the view's pointer themselves.
    PostingsWindow = TTableWindow::CreateEmbedded<TMadeTableWindow>(
        this, nullptr, [this, transaction](TTableWindow& window, void*) -> TTableView* {
            auto* view = new (std::nothrow) TPostingsView(&window, nullptr, true);
            if (!view)
                return nullptr;
            view->Transaction = transaction;
            view->PostingsChanged = [this] { UpdateControls(); };
            Postings = view;
            return view;
        });
    if (!PostingsWindow || !PlaceRecordControl(*this, PostingsWindow, 2, 15, PostingLines, ResText(kTextPostings).c_str()))
        return false;
    // Offered only without a host journal, and when the caller allows a further transaction.
    if (!Journal && MayAddNext && !AddBarButton(ResText(kTextSaveAndNew).c_str(), cmTransactionSaveAndNew, 0))
        return false;
    if (Steps && !AddRecordMoveButtons(*this, {{"<", kCmRecordPrevious}, {">", kCmRecordNext}}))
        return false;
    return AddStandardButtons(sbOk | sbCancel | sbHelp);
}

TTransactionTransfer TTransactionDialogLink::Fill()
{
    const TTransactionRecord& t = *Transaction;
    TTransactionTransfer data;
    std::int32_t row = 0;
    // A new transaction shows the row it would get at the end: with 41 rows in the table it is 42.
    // A stored one without a positive row number shows an empty field.
    if (IsNew)
        row = (HozOpTable ? HozOpTable->RowCount() : 0) + 1;
    else
        row = JournalRowNumber(t);
    data.Number = row > 0 ? std::to_string(row).substr(0, kNumberLength) : std::string();
    data.Date = t.Date;
    data.Document = TransactionGetDocument(t);
    data.WorkPlace = t.WorkPlace;
    // Passes through the same width limit that Apply uses, so the user sees the comment in the
    // form it is stored in.
    data.Content = TransactionCommentWithCrLf(StoredTransactionComment(t.Comment, CommentWidth()));
    data.Frozen = AllPostingsFrozen(t);
    return data;
}

void TTransactionDialogLink::LoadControls(const TTransactionTransfer& data)
{
    Number->SetText(data.Number.c_str());
    Date->SetDate(data.Date);
    Document->SetText(ShortStr(data.Document));
    WorkPlace->SetValue(data.WorkPlace);
    // Set directly on the window, since a multi-line comment can be longer than the short string
    // used for the document.
    SetWindowTextA(Content->HWnd, data.Content.c_str());
    SetCheckDataWord(Frozen, data.Frozen ? 1 : 0);
    // Must match the box just set, or FollowFrozenBox would take the loading for a click by the
    // user.
    FrozenShown = data.Frozen;
}

TTransactionTransfer TTransactionDialogLink::ReadControls()
{
    // Starts from the values shown, so whatever is not read back compares as unchanged. That holds
    // for the number, and for a work place that is empty or out of range.
    TTransactionTransfer data = Shown;
    data.Date = Date->GetDate();
    data.Document = FieldText(Document);
    long double workPlace = 0;
    if (WorkPlace->GetValue(workPlace) && workPlace >= 0 && workPlace <= 255)
        data.WorkPlace = int(workPlace);
    data.Content = FieldText(Content);
    std::uint16_t box = 0;
    GetCheckDataWord(Frozen, box);
    data.Frozen = box != 0;
    return data;
}

// Also run for each record that StartNew or StepTo brings in. Shown must be filled before
// UpdateControls, which compares the controls with it.
void TTransactionDialogLink::SetupControls()
{
    SetWindowTextA(HWnd, ResText(IsNew ? kTextNewTitle : kTextEditTitle).c_str());
    Shown = Fill();
    LoadControls(Shown);
    if (Postings && Postings->HWnd)
        TableViewReload(Postings);
    Relayout();
    UpdateControls();
    // Called last, when the hook finds the controls filled and enabled as the user will see them.
    if (TransactionDialogShownHook)
        TransactionDialogShownHook(*this);
}

// Brings the controls in line with the record, the rights and the edits so far. The postings view
// calls it on each change, which may be before the windows exist, hence the early return.
void TTransactionDialogLink::UpdateControls()
{
    if (!HWnd || !Frozen || !Frozen->HWnd)
        return;
    for (TWindowBase* control : {static_cast<TWindowBase*>(Date), static_cast<TWindowBase*>(Document),
                                 static_cast<TWindowBase*>(Content), static_cast<TWindowBase*>(Frozen)})
        EnableControl(control, !ReadOnly);
    EnableControl(WorkPlace, !ReadOnly && CurrentUserHasFlag(kUserMayChangeWorkPlace));
    SetPostingsReadOnly(Postings, ReadOnly);
    // Comes before the modified check: freezing acts on the postings, and the check below asks
    // whether they changed.
    FollowFrozenBox();
    TTransactionTransfer now = ReadControls();
    now.Frozen = Shown.Frozen;  // the box acts on the postings at once
    // A new transaction handed in with its postings (a script's) is not
    // stored yet: OK writes it even when nothing was edited.
    const bool modified =
        !(now == Shown) || Transaction->PostingsChanged || (IsNew && !Transaction->Postings.empty());
    EnableBarButton(IDOK, !ReadOnly && modified);
    EnableBarButton(cmTransactionSaveAndNew, !ReadOnly);
    if (Steps) {
        // With false the host is only asked whether there is a neighbour; a negative answer means
        // none and disables the button. StepTo passes true to make the move.
        EnableBarButton(kCmRecordPrevious, Steps->StepTransaction(-1, false) >= 0);
        EnableBarButton(kCmRecordNext, Steps->StepTransaction(1, false) >= 0);
    }
}

// Compares the box with the state last acted on, so calls without a click do nothing. A click on a
// partly frozen transaction needs the user's consent, while one that is uniform changes at once.
void TTransactionDialogLink::FollowFrozenBox()
{
    std::uint16_t box = 0;
    GetCheckDataWord(Frozen, box);
    const bool ticked = box != 0;
    if (ReadOnly || ticked == FrozenShown)
        return;
    // Some frozen and some not: the user says whether all go one way.
    if (ComputeFrozenMark(*Transaction) == 1 &&
        !AskYesNo(this, ResText(ticked ? kTextAskFreeze : kTextAskUnfreeze), BoxQuestion | BoxYesNo)) {
        // The user declined: the box returns to its former state, so the next call sees no
        // difference and does not ask again.
        SetCheckDataWord(Frozen, FrozenShown ? 1 : 0);
        return;
    }
    SetPostingsFrozen(*Transaction, ticked);
    FrozenShown = ticked;
    // The view shows the postings' frozen state from its loaded rows, so they are read again.
    if (Postings && Postings->HWnd)
        TableViewReload(Postings);
}

// True means the dialog may go on, because the record was written or there was nothing to write;
// false keeps the user on this record. Callers that must tell the two true cases apart look at
// Saved.
bool TTransactionDialogLink::Apply()
{
    if (ReadOnly || !HozOpTable)
        return true;
    TTransactionTransfer data = ReadControls();
    // The box has already acted on the postings, so its own state must not count as a changed
    // field.
    data.Frozen = Shown.Frozen;
    const bool fieldsChanged = !(data == Shown);
    TTransactionRecord& t = *Transaction;
    // A new transaction is left unwritten when no field was edited and it has no postings; a
    // stored one when neither its fields nor its postings changed. Changing just the content is
    // therefore enough to write either.
    if (IsNew ? !fieldsChanged && t.Postings.empty() : !fieldsChanged && !t.PostingsChanged)
        return true;
    if (data.Date == kNoDate) {
        ShowErrorBox(this, LoadResString(kTextDate).View());
        return false;
    }
    // Kept to undo the assignments below if the write does not go through. The old date is also
    // handed to ApplyTransactionEdit.
    const DayNumber oldDate = t.Date;
    const std::string oldDocument = TransactionGetDocument(t), oldComment = t.Comment;
    const std::uint8_t oldWorkPlace = t.WorkPlace;
    t.Date = data.Date;
    TransactionSetDocument(t, data.Document);
    t.WorkPlace = std::uint8_t(data.WorkPlace);
    t.Comment = StoredTransactionComment(data.Content, CommentWidth());
    bool writeFailed = false;
    const bool applied = ApplyTransactionEdit(this, t, IsNew, oldDate, &writeFailed);
    // Set on each attempt, so a refusal after an earlier failed write does not still count as a
    // failure. EndModal and OnBarButton use it to tell the two apart.
    StoreFailed = writeFailed;
    if (!applied) {
        // Nothing was written: the record keeps what is stored.
        t.Date = oldDate;
        TransactionSetDocument(t, oldDocument);
        t.Comment = oldComment;
        t.WorkPlace = oldWorkPlace;
        return false;
    }
    ++Saved;
    t.PostingsChanged = false;
    // A new transaction becomes current in the journal at its next reload:
    // the host's, or the journal window's when the dialog has no host.
    if (IsNew) {
        // Has to be set before the reload below, as the view acts on it at its next reload. A
        // journal that lists postings is left out.
        TJournalView* shown = Journal;
        if (!shown)
            if (auto* window = dynamic_cast<TJournalWindow*>(FindMdiChildByKind(kJournalWindowKind, false)))
                shown = window->JournalView();
        if (shown && !shown->PostingsMode)
            shown->CurrentOnReload = t.Id;
    }
    if (Journal) {
        const std::int32_t number = t.Id;
        TableViewReload(Journal);
        Journal->GoToTransaction(number);
    }
    return true;
}

void TTransactionDialogLink::StartNew(DayNumber date)
{
    // The lock belongs to the old record, so it is released before that record is replaced and
    // destroyed.
    if (Transaction && Locked)
        Transaction->Unlock();
    Locked = false;
    Transaction = std::make_unique<TTransactionRecord>(date);
    Transaction->WorkPlace = CurrentWorkPlace();
    IsNew = true;
    // The old record is gone by now; the view must have the new pointer before SetupControls
    // reloads it.
    if (Postings)
        Postings->Transaction = Transaction.get();
    SetupControls();
}

// Saves the present record, then moves to its neighbour in the host's list. If saving fails the
// dialog stays where it is.
void TTransactionDialogLink::StepTo(int step)
{
    const int savedBefore = Saved;
    if (!Apply())
        return;
    // Saved grows only on a real write, so the host's list is not reloaded for a plain step
    // through the records.
    if (Saved != savedBefore)
        Steps->ReloadAt(Transaction->Id);
    const std::int32_t number = Steps->StepTransaction(step, true);
    std::unique_ptr<TTransactionRecord> next = number >= 0 && HozOpTable ? HozOpTable->FindTransaction(number) : nullptr;
    // No neighbour, or it is no longer in the table: the present record and its lock stay, and the
    // buttons are set anew.
    if (!next) {
        UpdateControls();
        return;
    }
    if (Transaction && Locked)
        Transaction->Unlock();
    // The new record may be locked by this call, so Locked follows its answer: an editable record
    // is held under a lock, a read-only one is not.
    ReadOnly = StoredTransactionReadOnly(this, next);
    Locked = !ReadOnly;
    Transaction = std::move(next);
    IsNew = false;
    if (Postings)
        Postings->Transaction = Transaction.get();
    SetupControls();
}

// Setting the command to 0 marks it as handled, so it is cleared before any work that could close
// the dialog or change its record.
void TTransactionDialogLink::OnBarButton(uint16_t& command)
{
    if (Steps && (command == kCmRecordPrevious || command == kCmRecordNext)) {
        const int step = command == kCmRecordPrevious ? -1 : 1;
        command = 0;
        StepTo(step);
        return;
    }
    if (command != cmTransactionSaveAndNew)
        return;
    command = 0;
    if (ReadOnly || !Apply()) {
        // A failed write ends a dialog that runs for a caller's own record, since that caller
        // reports it. A refusal for another reason, such as a missing date, leaves the dialog
        // open.
        if (EndsOnSave && StoreFailed)
            TDialog::EndModal(IDCANCEL);
        return;
    }
    if (EndsOnSave) {
        SavedAndNew = true;
        // Calls the base directly: this class's EndModal would run Apply a second time for IDOK.
        TDialog::EndModal(IDOK);
        return;
    }
    // The next one starts empty on the same date.
    StartNew(Transaction->Date);
}

void TTransactionDialogLink::EndModal(int result)
{
    // OK closes the dialog only when Apply agrees; other results close it without saving. Without
    // the date's window there are no controls to read, and Apply is skipped.
    if (result == IDOK && HWnd && Date && Date->HWnd && !Apply()) {
        // Its caller reports the failed write of a transaction handed in.
        if (EndsOnSave && StoreFailed)
            TDialog::EndModal(IDCANCEL);
        return;
    }
    TDialog::EndModal(result);
}

namespace {

// True when the dialog wrote anything before it closed.
bool RunUntilClosed(TTransactionDialogLink* dialog)
{
    // The count of writes is used instead of the dialog's result: after a save and new, cancelling
    // the next empty transaction still reports that something was saved.
    ExecDialogWithData(dialog, nullptr);
    int saved = 0;
    // The dialog may have been destroyed while it ran, so the pointer is checked before it is read
    // and disposed of.
    if (IsValidPtr(dialog)) {
        saved = dialog->Saved;
        DisposeObject(dialog);
    }
    return saved > 0;
}

}  // namespace

// Edits a record that the caller made and that is not in the table yet. The outcome separates a
// user who gave up from a write that failed, and saveAndNew is set to true only after a successful
// write, otherwise left as it was.
TDialogSaveOutcome EditTransactionInDialog(TWindowBase* parent, std::unique_ptr<TTransactionRecord> transaction,
                                           bool position, bool& saveAndNew)
{
    if (!transaction)
        return TDialogSaveOutcome::Cancelled;
    if (!HozOpTable)
        return TDialogSaveOutcome::StoreFailed;
    // One line more than the postings, for a new one, held between 7 and 12: 3 postings give 7, 9
    // give 10 and 20 give 12.
    const int postingLines = std::clamp(int(transaction->Postings.size()) + 1, kPostingLines, kMostPostingLines);
    auto* dialog = TDialog::CreateBuilt<TTransactionDialogLink>(parent, 56, 15, ResText(kTextCaption).c_str(), bkBottom,
                                                                nullptr, std::move(transaction), false, true,
                                                                postingLines);
    if (!dialog)
        return TDialogSaveOutcome::Cancelled;
    // Not stored yet: nothing to unlock, OK appends it.
    dialog->IsNew = true;
    dialog->Locked = false;
    dialog->EndsOnSave = true;
    ExecDialogWithData(dialog, nullptr);
    if (!IsValidPtr(dialog))
        return TDialogSaveOutcome::Cancelled;
    TDialogSaveOutcome outcome = TDialogSaveOutcome::Cancelled;
    // Saved is checked first, so a write that succeeded after an earlier failure counts as stored.
    if (dialog->Saved > 0)
        outcome = TDialogSaveOutcome::Stored;
    else if (dialog->StoreFailed)
        outcome = TDialogSaveOutcome::StoreFailed;
    // Read before the dialog is disposed of, because the record goes with it; the journal needs
    // the number afterwards.
    const std::int32_t number = dialog->Transaction ? dialog->Transaction->Id : -1;
    if (outcome == TDialogSaveOutcome::Stored && dialog->SavedAndNew)
        saveAndNew = true;
    DisposeObject(dialog);
    if (outcome == TDialogSaveOutcome::Stored && position) {
        auto* window = dynamic_cast<TJournalWindow*>(FindMdiChildByKind(kJournalWindowKind, false));
        if (TJournalView* journal = window ? window->JournalView() : nullptr) {
            TableViewReload(journal);
            journal->GoToTransaction(number);
        }
    }
    return outcome;
}

// Edits the caller's record in place: it moves into the dialog and back out. True means OK on an
// editable record. changedElsewhere tells the caller that the record was read afresh, in which
// case the edits are not applied.
bool EditTransactionRecord(TWindowBase* parent, std::unique_ptr<TTransactionRecord>& transaction,
                           TTransactionRecord* edits, bool* changedElsewhere)
{
    if (changedElsewhere)
        *changedElsewhere = false;
    if (!transaction)
        return false;
    const bool isNew = transaction->Id == kNewRecordId;
    // A stored transaction opens as in the journal: only shown when it does
    // not lock, its work place is not the user's or it lies before the closed
    // period; otherwise edited under its lock, as read under it. The lock
    // compares with the row as the holder read it, not with its changes.
    bool refreshed = false;
    const bool readOnly = !isNew && StoredTransactionReadOnly(parent, transaction, &refreshed);
    if (changedElsewhere)
        *changedElsewhere = refreshed;
    // Edits are put in only after the lock was asked for, and only into a stored record that is
    // still as the caller read it; on a refreshed one they would overwrite another user's changes.
    const bool swapped = edits && !isNew && !refreshed;
    if (swapped)
        SwapTransactionEdits(*transaction, *edits);
    const int postingLines = std::clamp(int(transaction->Postings.size()) + 1, kPostingLines, kMostPostingLines);
    auto* dialog = TDialog::CreateBuilt<TTransactionDialogLink>(parent, 56, 15, ResText(kTextCaption).c_str(), bkBottom,
                                                                nullptr, std::move(transaction), readOnly, false,
                                                                postingLines);
    if (!dialog)
        return false;
    // The constructor saw a record and took it for a stored one, so both marks are set here from
    // what is known about it.
    dialog->IsNew = isNew;
    dialog->Locked = !isNew && !readOnly;
    const int result = ExecDialogWithData(dialog, nullptr);
    if (!IsValidPtr(dialog))
        return false;
    // The record comes back as the dialog left it (as written on OK).
    transaction = std::move(dialog->Transaction);
    // The record has left the dialog, whose destructor can no longer reach it, so the lock is
    // released here.
    if (dialog->Locked && transaction)
        transaction->Unlock();
    dialog->Locked = false;
    const bool ok = result == IDOK && !readOnly;
    DisposeObject(dialog);
    // Not written: the row goes back to how it was read.
    if (swapped && !ok && transaction)
        SwapTransactionEdits(*transaction, *edits);
    return ok;
}

namespace {

// newDate: a new transaction's date other than the working date.
// From the journal the postings window takes a line for each text line of
// the postings (a sum with a quantity and a price takes two) and one for a
// new posting, and at least the settings' fewest lines.
int JournalPostingLines(const TTransactionRecord* transaction)
{
    int lines = 0;
    if (transaction)
        for (const auto& posting : transaction->Postings) {
            // A posting takes one line plus one for each carriage return in its text. Two
            // postings, one of them with a break, make 1 + 2 = 3, and the line for a new posting
            // brings it to 4, unless the settings ask for more.
            const ShortStr text = QuantityPriceTextFromSum("", posting->Sum, posting->Quantity);
            lines += 1 + int(std::count(text.View().begin(), text.View().end(), '\r'));
        }
    return std::max(lines + 1, JournalPostingLinesMinimum());
}

bool RunTransactionDialog(TWindowBase* parent, TJournalView* journal, std::unique_ptr<TTransactionRecord> transaction,
                          bool readOnly, bool mayAddNext, TTransactionSteps* steps = nullptr,
                          DayNumber newDate = kNoDate)
{
    // Without a journal the count is held between 7 and 12, and a missing transaction gives 7.
    const int postingLines =
        journal ? JournalPostingLines(transaction.get())
                : std::clamp(transaction ? int(transaction->Postings.size()) + 1 : 0, kPostingLines, kMostPostingLines);
    auto* dialog = TDialog::CreateBuilt<TTransactionDialogLink>(
        parent, 56, 15, ResText(kTextCaption).c_str(), bkBottom, journal, std::move(transaction), readOnly, mayAddNext,
        postingLines, steps);
    if (!dialog)
        return false;
    // Set after construction, because the dialog makes the new record itself with the default
    // date.
    if (dialog->IsNew && newDate != kNoDate)
        dialog->Transaction->Date = newDate;  // the controls are filled when the window opens
    return RunUntilClosed(dialog);
}

}  // namespace

// Three ways are tried in turn: a script's hook, then a typical operation, then the dialog. The
// first that takes over ends the call, and its name is the result.
TNewTransactionOutcome AddNewTransaction(TWindowBase* parent, TJournalView* journal, bool mayAddNext, DayNumber date)
{
    if (CallTransactionHook(parent, HookAddOperDlg, nullptr, false))
        return TNewTransactionOutcome::ByHook;
    bool cancelled = false;
    if (AccountingWindowHooks.AddTransactionByTypicalOperation &&
        AccountingWindowHooks.AddTransactionByTypicalOperation(parent, cancelled))
        return TNewTransactionOutcome::ByTypicalOperation;
    // The user gave up the typical operation, so the plain dialog must not open in its place.
    if (cancelled)
        return TNewTransactionOutcome::None;
    return RunTransactionDialog(parent, journal, nullptr, false, mayAddNext, nullptr, date) ? TNewTransactionOutcome::ByDialog
                                                                                  : TNewTransactionOutcome::None;
}

namespace {

// The dialog on a stored transaction: read-only when it does not lock, its
// work place is not the user's or it lies before the closed period.
bool RunDialogOnStored(TWindowBase* parent, TJournalView* journal, std::unique_ptr<TTransactionRecord> transaction,
                       bool mayAddNext, TTransactionSteps* steps)
{
    // Asked in a statement of its own, since the record is moved away in the next call. The answer
    // also settles whether the dialog starts with a lock to release.
    const bool readOnly = StoredTransactionReadOnly(parent, transaction);
    return RunTransactionDialog(parent, journal, std::move(transaction), readOnly, mayAddNext, steps);
}

}  // namespace

// A negative number means a new transaction. True is returned only when the dialog wrote
// something: a hook that takes over gives false, and so does a number that is not found.
bool EditTransaction(TWindowBase* parent, TJournalView* journal, std::int32_t number, bool mayAddNext,
                     TTransactionSteps* steps)
{
    if (number < 0)
        return !CallTransactionHook(parent, HookAddOperDlg, nullptr, false) &&
               RunTransactionDialog(parent, journal, nullptr, false, mayAddNext);
    std::unique_ptr<TTransactionRecord> transaction;
    if (!HozOpTable || !(transaction = HozOpTable->FindTransaction(number)))
        return false;
    if (CallTransactionHook(parent, HookEditOperDlg, transaction.get(), false))
        return false;
    return RunDialogOnStored(parent, journal, std::move(transaction), mayAddNext, steps);
}

// For callers that have already run the edit hook: it opens the stored transaction without calling
// the hook again and without offering save and new.
bool EditTransactionAfterHook(TWindowBase* parent, std::int32_t number, TJournalView* journal,
                              TTransactionSteps* steps)
{
    std::unique_ptr<TTransactionRecord> transaction;
    if (!HozOpTable || !(transaction = HozOpTable->FindTransaction(number)))
        return false;
    return RunDialogOnStored(parent, journal, std::move(transaction), false, steps);
}
