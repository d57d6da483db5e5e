// The postings view of the journal window.
#include "reports/postings_view.h"

#include <algorithm>
#include <optional>

#include "accounting/chart_of_accounts.h"
#include "accounting/journal_cells.h"
#include "accounting/journal_table.h"
#include "accounting/posting_pair.h"
#include "accounting/program_tables.h"
#include "accounting/transaction_lock.h"
#include "accounting/transaction_records.h"
#include "accounting/user_table.h"
#include "accounting/work_place_filter.h"
#include "core/list_nodes.h"
#include "core/message_box.h"
#include "core/process_utils.h"
#include "core/res_text.h"
#include "core/text_ops.h"
#include "reports/account_window_shell.h"
#include "reports/journal_actions.h"
#include "reports/journal_view.h"
#include "reports/posting_cell_editor.h"
#include "reports/posting_dialog.h"
#include "reports/table_editing_options.h"
#include "reports/table_window.h"
#include "reports/journal_clipboard.h"
#include "accounting/record_clipboard.h"
#include "script/runtime/app_hooks.h"
#include "ui/message.h"
#include "ui/message_pumps.h"
#include "ui/waiter.h"

namespace {

// Shows one transaction's postings as rows with a total, and turns the user's commands into edits
// of that posting list. LoadData picks the transaction, SumPostings works out the total, column
// widths and frozen column, and RowItems builds each row from those. A change first passes the
// date check and, with a journal, the hook; the pane then locks and rereads its transaction
// through TPostingsWriteLock, which moves row numbers to where their postings now stand.
// SavePostings either writes the record and tells the others, or just tells the owning dialog. The
// table is reloaded after the lock has gone, because the lock holds reloads back.
enum : std::uint16_t {
  kTextDebit = 14002,
  kTextCredit = 14003,
  kTextQuantityPrice = 14229,
  kTextSum = 14228,
  kTextAllFrozen = 14924,
  kTextFrozen = 14926,
  kTextTotal = 14227,
  kTextPosting = 14236,
  kTextRemoveOne = 14248,
  kTextRemoveMany = 14249,
  kTextSaving = 15079,
  kTextAccountRefused = 15078,
  kTextPostingFindHint = 14799,
  kTextPostingEditHint = 14805,
  kTextPostingRemoveHint = 14806,
  kTextPostingNewHint = 14807,
};

// Floors for the column widths: SumPostings starts from them, so a transaction without postings
// still gets usable columns.
constexpr int kLeastCodeWidth = 15, kLeastSumWidth = 15;

// Every account is open to change without the users table.
bool AccountWritable(std::string_view code) { return !UsersTable || AccountAllowedForUser(code, true); }

}  // namespace

// The result is OR-ed into the row's own style by RowItems, so an ordinary account returns 0 and
// leaves the row's colour as it was.
std::int32_t AccountCodeStyle(std::string_view code)
{
    std::unique_ptr<TAccountRecord> account = FindProgramAccount(code);
    if (!account)
        return tcRed;
    return AccountIsAnalytic(*account) ? tcGreen : 0;
}

// The cuts leave room for both codes: a debit of 55 characters plus the 5 of the arrow leaves 45
// for the credit within the limit of 105.
ShortStr PostingCaption(const TPostingRecord& posting)
{
    ShortStr text = posting.Debit;
    text.CutAt(55);
    text += " <-> ";
    text += posting.Credit.View();
    text.CutAt(105);
    return text;
}

// The dialog sets Transaction after construction, so its view is created unloaded; the pane can
// load at once from the journal.
TPostingsView::TPostingsView(TWindowBase* parent, TJournalView* journal, bool dialogMode)
    : TReportWindow(parent, std::uint16_t(kPostingsViewStyle | (dialogMode ? tvsCreateUnloaded : 0))),
      Journal(journal), DialogMode(dialogMode)
{
    CellEditor = new TPostingCellEditor(this);
}

// Defined here because the header only forward-declares TTransactionRecord, and the unique_ptr
// needs the full type to delete it.
TPostingsView::~TPostingsView() = default;

// Gives null for a row without a posting, such as the append row, so callers can test the result
// instead of the range. The pointer belongs to the transaction and must not be kept across a lock,
// a reload or a change of the list.
TPostingRecord* TPostingsView::PostingAt(int row)
{
    if (!Transaction || row < 0 || row >= int(Transaction->Postings.size()))
        return nullptr;
    return Transaction->Postings[size_t(row)].get();
}

// While a new posting is being typed the count includes its row: with 4 postings it is 5, and row
// 4 has no posting behind it yet.
int TPostingsView::RowCount()
{
    const int rows = Transaction ? int(Transaction->Postings.size()) : 0;
    return CellEditor && CellEditor->IsAppending() ? rows + 1 : rows;
}

void TPostingsView::SumPostings()
{
    // Everything is reset first, so a view that lost its transaction does not keep the old total
    // and widths.
    Total = 0;
    CodeWidth = kLeastCodeWidth;
    SumWidth = kLeastSumWidth;
    bool anyFrozen = false;
    if (Transaction && !Transaction->Postings.empty()) {
        Money largest = Transaction->Postings.front()->Sum, smallest = largest;
        for (const auto& posting : Transaction->Postings) {
            Total += posting->Sum;
            anyFrozen = anyFrozen || PostingIsFrozen(*posting);
            CodeWidth = std::max({CodeWidth, posting->Debit.Length(), posting->Credit.Length()});
            largest = std::max(largest, posting->Sum);
            // The smallest sum is tracked as well, because a negative one can be the widest:
            // -12345 takes more room than 5.
            smallest = std::min(smallest, posting->Sum);
        }
        // Formatting just the two extremes avoids formatting every sum for its length.
        SumWidth = std::max({SumWidth, FormatMoney(largest).Length(), FormatMoney(smallest).Length()});
    }
    // The journal's frozen column mode, in-place editing of postings (where
    // the column is edited) or a frozen posting show the column; the pane
    // never shows it when the mode says never.
    FrozenShown = !(!InDialog() && JournalFrozenColumnMode() == kFrozenColumnNever) &&
                  (JournalFrozenColumnByMode() || InPlaceEditingAllowed(kNoInPlacePostings) || anyFrozen);
}

bool TPostingsView::LockForEdit(std::vector<int>& rows)
{
    if (!Transaction)
        return false;
    // The dialog's transaction, or one that is not the pane's own copy, is locked as it stands;
    // nothing is reread, so the rows need no remapping.
    if (InDialog() || Transaction != OwnTransaction.get())
        return LockRecordOrWarn(*Transaction, this, 0);
    // The rows' postings by ID; a row past the postings keeps its number.
    std::vector<std::optional<int32_t>> postingIds;
    // The IDs are taken before the lock, since the reread may replace the posting objects and
    // shift their positions.
    for (const int row : rows) {
        const TPostingRecord* posting = PostingAt(row);
        postingIds.push_back(posting ? std::optional<int32_t>(posting->Id) : std::nullopt);
    }
    const bool locked = LockTransactionOrWarn(OwnTransaction, this, 0);
    // Set before the result is looked at: the call may have put another record into OwnTransaction
    // even when it failed, and the old pointer would then dangle.
    Transaction = OwnTransaction.get();
    if (!locked)
        return false;
    SumPostings();
    TableViewRecountRows(this);
    // The work place is checked again on the locked record, as it may have changed since the pane
    // read its copy.
    ReadOnly = !JournalWorkPlaceWritable(Transaction->WorkPlace);
    if (ReadOnly) {
        // Released here because the caller unlocks only after a successful return.
        Transaction->Unlock();
        return false;
    }
    const auto& postings = Transaction->Postings;
    // Example: rows 1 and 2 held IDs 7 and 9, and the locked list now runs 9, 7. The rows become 1
    // and 0; had 7 been removed, the first would become -1.
    for (size_t i = 0; i < rows.size(); ++i) {
        if (!postingIds[i])
            continue;
        const auto found = std::find_if(postings.begin(), postings.end(),
                                        [&](const auto& posting) { return posting->Id == *postingIds[i]; });
        rows[i] = found == postings.end() ? -1 : int(found - postings.begin());
    }
    return true;
}

TPostingsWriteLock::TPostingsWriteLock(TPostingsView* view, std::vector<int>& rows) : View(view) { Take(rows); }

// Leaves one of three states: refused (Writable false), the dialog's view (writable with Locked
// null, so the destructor does nothing), or the pane (writable with a lock to release). Rows may
// be renumbered even when the lock is then used for nothing, so callers must go on with the
// changed values.
void TPostingsWriteLock::Take(std::vector<int>& rows)
{
    if (!View || !View->Transaction || View->ReadOnly)
        return;
    if (View->InDialog()) {
        Writable = true;
        return;
    }
    if (!View->LockForEdit(rows))
        return;
    Locked = View->Transaction;
    Writable = true;
    // The earlier guard value is kept so that a lock taken inside another guarded stretch does not
    // switch the guard off when it ends.
    ReloadHeld = View->ReloadGuard;
    View->ReloadGuard = true;
}

// A single row goes through the same remapping; it comes back as -1 when its posting is no longer
// in the transaction.
TPostingsWriteLock::TPostingsWriteLock(TPostingsView* view, int& row) : View(view)
{
    std::vector<int> rows{row};
    Take(rows);
    row = rows.front();
}

// Unlocks through the pointer taken at the start, so the pane's transaction must not be replaced
// while the lock lives; the reload guard is there to keep it in place.
TPostingsWriteLock::~TPostingsWriteLock()
{
    if (!Locked)
        return;
    Locked->Unlock();
    View->ReloadGuard = ReloadHeld;
}

bool TPostingsView::LoadData()
{
    if (Journal && !DialogMode) {
        OwnTransaction = Journal->TransactionAt(Journal->CurRow, true);
        Transaction = OwnTransaction.get();
    }
    // Runs before the null check so that an empty journal row also clears the total and widths.
    SumPostings();
    if (!Transaction)
        return false;
    // The dialog's view stops here: its ReadOnly flag is left to its owner, and it is not
    // registered as a report window.
    if (InDialog())
        return true;
    ReadOnly = !JournalWorkPlaceWritable(Transaction->WorkPlace);
    RegisterReportWindow(this);
    return true;
}

TStringValueNode* TPostingsView::RowItems(int row)
{
    // Each new node is put in front of the list, so cells are added left to right and the finished
    // list is reversed. Header and posting rows must add the same columns in the same order,
    // including the optional frozen one.
    TStringValueNode* list = nullptr;
    if (row == kHeaderRow) {
        list = NewStringValueNode(LoadResString(kTextDebit), CodeWidth, list);
        list = NewStringValueNode(LoadResString(kTextCredit), CodeWidth, list);
        // Width and style bits share one number: 21 characters, centred, and stretched to take
        // spare room.
        list = NewStringValueNode(LoadResString(kTextQuantityPrice), 21 | tcCentre | tcStretch, list);
        list = NewStringValueNode(LoadResString(kTextSum), SumWidth, list);
        // The column must fit both its caption and the mark shown in its cells, and is at least 1
        // wide even if both texts are empty.
        if (FrozenShown)
            list = NewStringValueNode(LoadResString(kTextFrozen),
                                      std::max({LoadResString(kTextFrozen).Length(),
                                                LoadResString(kTextAllFrozen).Length(), 1}),
                                      list);
        return static_cast<TStringValueNode*>(ListReverse(list));
    }
    TPostingRecord* posting = PostingAt(row);
    if (!posting)
        return nullptr;
    const bool frozen = PostingIsFrozen(*posting);
    const std::int32_t style = (frozen ? tcBlue : 0) | (ReadOnly ? tcGrey : 0);
    list = NewStringValueNode(posting->Debit, style | AccountCodeStyle(posting->Debit.View()), list);
    list = NewStringValueNode(posting->Credit, style | AccountCodeStyle(posting->Credit.View()), list);
    std::unique_ptr<TAccountRecord> debit = FindProgramAccount(posting->Debit.View()),
                                    credit = FindProgramAccount(posting->Credit.View());
    TPostingPairPrice pair;
    // A quantity cell needs a price for the account pair and something to show. With sum 100 and
    // quantity 0 it is still drawn; with both zero the cell is a dash. The quantity is compared
    // with a tolerance, the sum exactly.
    if (PostingPairPrice(debit.get(), credit.get(), pair) && (posting->Sum != 0 || !IsNearZero(posting->Quantity)))
        list = QuantityCell(pair.Unit.View(), style, list, posting->Sum, posting->Quantity);
    else
        list = NewStringValueNode("-", style | tcCentre, list);
    list = MoneyCell(style, list, posting->Sum);
    if (FrozenShown)
        list = NewStringValueNode(frozen ? LoadResString(kTextAllFrozen) : ShortStr(), style, list);
    return static_cast<TStringValueNode*>(ListReverse(list));
}

std::vector<std::string> TPostingsView::StatusItems()
{
    std::vector<std::string> items;
    items.push_back(LoadResString(kTextTotal).Str() + ": " + FormatMoneyWidth(23, Total).Str());
    // CurRow counts from 0, so the third of five rows reads 3/5; a row being appended is included
    // in the second number.
    items.push_back(LoadResString(kTextPosting).Str() + ": " + std::to_string(CurRow + 1) + "/" +
                    std::to_string(RowCount()));
    return items;
}

ShortStr TPostingsView::CellHint(int row, int column, int& line)
{
    // The editor shows its own text over the cell it edits.
    if (CellEditor && CellEditor->Editor && CellEditor->Row == row && CellEditor->Column == column)
        return {};
    TPostingRecord* posting = PostingAt(row);
    // Just the two code columns, 0 and 1, have a hint of their own, the account's name; an account
    // missing from the chart gives an empty one.
    if (!posting || column > 1)
        return TReportWindow::CellHint(row, column, line);
    std::unique_ptr<TAccountRecord> account = FindProgramAccount(column == 0 ? posting->Debit.View()
                                                                             : posting->Credit.View());
    return account ? account->Name : ShortStr();
}

bool TPostingsView::HintsEnabled() { return true; }

bool TPostingsView::CommandEnabled(uint16_t command)
{
    // False on the empty row below the postings, which disables copy, cut and delete there but
    // leaves the commands that add a posting available.
    const bool current = CurRow < RowCount();
    switch (command) {
        case cmJournalEditDialog:
        case cmJournalNew:
        case cmJournalInsert: return Transaction && !ReadOnly;
        case cmDeleteSelection:
        case cmCut: return current && !ReadOnly;
        case cmCopy: return current;
        case cmPaste: return Transaction && !ReadOnly && ClipboardHasPostings();
        case cmLegalRefSelectedText: return true;
        default: return TReportWindow::CommandEnabled(command);
    }
}

int TPostingsView::HintText(uint16_t command, char* buffer)
{
    std::uint16_t id = 0;
    switch (command) {
        case cmJournalEditDialog: id = kTextPostingEditHint; break;
        case cmJournalNew: id = kTextPostingNewHint; break;
        case cmDeleteSelection: id = kTextPostingRemoveHint; break;
        case cmFind: id = kTextPostingFindHint; break;
        default: return TDocWindow::HintText(command, buffer);
    }
    return CopyHintText(LoadResString(id), buffer);
}

// Setting command to 0 marks it as handled; a command that is still set after the switch goes on
// to the base window.
void TPostingsView::DoCommand(uint16_t& command)
{
    switch (command) {
        case cmJournalChanged:
            DrainMessagesBusy();
            TableViewReload(this);
            command = 0;
            return;
        case cmSavePostings:
            SavePostings();
            command = 0;
            return;
        case cmDeleteSelection:
            RemoveSelected(false);
            AfterBlock();
            command = 0;
            return;
        case cmCopy:
        case cmCut: {
            // The cells go to the clipboard as text first, then the postings.
            uint16_t asText = command;
            TReportWindow::DoCommand(asText);
            CopySelected(command == cmCut);
            AfterBlock();
            command = 0;
            return;
        }
        case cmPaste:
            // PasteUnderLock has released its lock by the time it returns, so this reload is not
            // held back by the guard.
            if (ChangeAllowed() && PasteUnderLock())
                TableViewReload(this);
            AfterBlock();
            command = 0;
            return;
        case cmJournalOpen:
        case cmJournalNew:
        case cmJournalInsert:
            // Opening a row past the last one has nothing to edit, so it starts a new posting just
            // as the New and Insert commands do.
            EditInPlace(command != cmJournalOpen || CurRow >= RowCount());
            command = 0;
            return;
        case cmJournalEditDialog:
            EditInDialog();
            command = 0;
            return;
        case cmLegalRefSelectedText:
            OpenLegalReferenceAt(HWnd);
            command = 0;
            return;
        default: break;
    }
    TReportWindow::DoCommand(command);
}

bool TPostingsView::SavePostings()
{
    if (Transaction && InDialog()) {
        Transaction->PostingsChanged = true;
        if (PostingsChanged)
            PostingsChanged();
        return true;
    }
    if (!Transaction || !HozOpTable)
        return false;
    TWaiter* waiter = ShowWaiter(1, kTextSaving, 2);
    const TPostingAccountsCheck accounts(*HozOpTable, PlScetTable, this);
    const bool written = HozOpTable->UpdateRecord(*Transaction);
    // Closed before the result is tested, so a failed write does not leave the waiting window up.
    DisposeObject(waiter);
    if (!written)
        return false;
    // Flushed before the notice goes out, so that windows reloading in answer to it find the
    // written record.
    HozOpTable->Flush();
    NotifyJournalChanged();
    CallTransactionHook(this, HookModOper, Transaction, true);
    return true;
}

bool TPostingsView::ChangeAllowed()
{
    if (!Transaction || ReadOnly || !CheckDateForChange(this, Transaction->Date))
        return false;
    // The hook returns true when it has dealt with the edit itself, which stops the built-in
    // change. It is asked after the date check, so a refused date never reaches it.
    return !(Journal && CallTransactionHook(this, HookEditOperDlg, Transaction, false));
}

// Stops at the first refused account, so the user gets one message however many rows are affected.
// Rows without a posting pass.
bool TPostingsView::AccountsWritable(int first, int count)
{
    for (int row = first; row < first + count; ++row) {
        const TPostingRecord* posting = PostingAt(row);
        if (posting && (!AccountWritable(posting->Debit.View()) || !AccountWritable(posting->Credit.View()))) {
            ShowInfoBox(this, LoadResString(kTextAccountRefused).View());
            return false;
        }
    }
    return true;
}

void TPostingsView::CopySelected(bool cut)
{
    TCellRange range{};
    TableViewSelection(this, range);
    // The selection may reach past the last row: rows 2 to 9 in a table of 6 give min(9, 5) - 2 +
    // 1 = 4. A selection wholly below the rows gives 0 or less and is ignored.
    const int count = std::min(range.Bottom, RowCount() - 1) - range.Top + 1;
    if (count <= 0 || (cut && !ChangeAllowed()))
        return;
    // A posting of an account the user may not change is neither copied
    // nor cut.
    if (!AccountsWritable(range.Top, count) || !CopyPostingsToClipboard(this, range.Top, count))
        return;
    // ChangeAllowed ran above for a cut, so the second argument keeps the date check and hook from
    // being run twice for one command.
    if (cut)
        RemoveSelected(true, true);
}

void TPostingsView::AfterBlock()
{
    DispatchWaitingAppCommand();
    // Tested after the dispatch, since the notice may have closed this window.
    if (HWnd)
        SetFocus(HWnd);
}

void TPostingsView::RemoveSelected(bool cut, bool asked)
{
    if (!asked && !ChangeAllowed())
        return;
    TCellRange range{};
    TableViewSelection(this, range);
    const int first = range.Top, count = std::min(range.Bottom, RowCount() - 1) - range.Top + 1;
    if (count <= 0)
        return;
    bool confirmed = cut;  // a cut removes what it copied without asking
    // Several postings are confirmed once, before the lock is taken. A single one is confirmed
    // later, under the lock, so that the question names the posting as just reread.
    if (count > 1 && !cut) {
        if (!AskYesNo(this, FormatShort1(LoadResString(kTextRemoveMany), IntToShort(count)).View(),
                      BoxQuestion | BoxYesNo | BoxDefaultSecond))
            return;
        confirmed = true;
    }
    // The selected postings are removed from the transaction as read under
    // its lock; those removed elsewhere meanwhile are gone already.
    std::vector<int> rows;
    for (int row = first; row < first + count; ++row)
        rows.push_back(row);
    bool removed = false;
    {
        // The block ends the lock before the reload below, which the guard would otherwise hold
        // back.
        TPostingsWriteLock lock(this, rows);
        if (!lock.Held())
            return;
        // Drops the rows that came back as -1 and any that no longer have a posting.
        std::erase_if(rows, [&](int row) { return !PostingAt(row); });
        // Ascending and without repeats: the removal below relies on both, as a repeated row would
        // take a neighbour with it.
        std::sort(rows.begin(), rows.end());
        rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
        // The account checks come first: a refusal removes nothing.
        for (const int row : rows)
            if (!AccountsWritable(row, 1))
                return;
        std::vector<int> removing;
        for (const int row : rows) {
            if (!confirmed) {
                const std::string question = LoadResString(kTextRemoveOne).Str() + " " +
                                             PostingCaption(*PostingAt(row)).Str();
                if (!AskYesNo(this, question, BoxQuestion | BoxYesNo | BoxDefaultSecond))
                    continue;
            }
            removing.push_back(row);
        }
        auto& postings = Transaction->Postings;
        // Goes from the end so the remaining numbers stay right: for rows 1 and 3 of five, 3 goes
        // first and 1 is unaffected. Going forwards, removing 1 would shift the old row 4 into
        // position 3.
        for (auto row = removing.rbegin(); row != removing.rend(); ++row)
            postings.erase(postings.begin() + *row);
        // Declining the question leaves nothing to remove, and then nothing is written.
        removed = !removing.empty() && SavePostings();
    }
    if (removed)
        TableViewReload(this);
}

bool TPostingsView::PasteUnderLock()
{
    // Pasted before the current posting as found in the transaction read
    // under the lock (at the cursor's row when it went elsewhere).
    int row = CurRow;
    TPostingsWriteLock lock(this, row);
    if (!lock.Held())
        return false;
    // A row of -1 means the current posting has gone, and the cursor stays where it was.
    if (row >= 0)
        CurRow = row;
    return PastePostings(this) > 0;
}

void TPostingsView::EditInPlace(bool newPosting)
{
    if (!Transaction || ReadOnly)
        return;
    // Handed over before the date check and hook below, because EditInDialog runs both itself.
    if (!CellEditor || !InPlaceEditingAllowed(kNoInPlacePostings)) {
        EditInDialog(newPosting);
        return;
    }
    if (!CheckDateForChange(this, Transaction->Date))
        return;
    if (Journal && CallTransactionHook(this, HookEditOperDlg, Transaction, false))
        return;
    if (newPosting) {
        CellEditor->Edit(0, -1, false, false, true, true);
        return;
    }
    // A click opens the cell it hit; opening by keyboard starts at the debit code.
    const int column = OpeningByClick && ClickedColumn >= 0 ? ClickedColumn : 0;
    if (CellEditor->BeginAt(column, -1, true, false))
        return;
    // A cell without an editor: the dialog, the date and the hook having
    // been asked already.
    if (EditPostingDialog(this, PostingAt(CurRow) ? CurRow : -1))
        TableViewReload(this);
}

void TPostingsView::EditInDialog(bool newPosting)
{
    if (!Transaction || !CheckDateForChange(this, Transaction->Date))
        return;
    if (Journal && CallTransactionHook(this, HookEditOperDlg, Transaction, false))
        return;
    // -1 asks the dialog for a new posting, used also when the cursor stands on a row without one.
    if (EditPostingDialog(this, !newPosting && PostingAt(CurRow) ? CurRow : -1))
        TableViewReload(this);
}

void SetPostingsReadOnly(TPostingsView* view, bool readOnly)
{
    if (!view)
        return;
    view->ReadOnly = readOnly;
    // The append row is restored from the view's standard style, so undoing read-only brings back
    // exactly what that style grants.
    if (readOnly)
        view->StyleWord = std::uint16_t((view->StyleWord | tvsDisabledLook) & ~tvsAppendRow);
    else
        view->StyleWord = std::uint16_t((view->StyleWord & ~tvsDisabledLook) | (kPostingsViewStyle & tvsAppendRow));
}
