// The journal view: rows, status line and commands.
#include "reports/journal_view.h"

#include <algorithm>
#include <utility>

#include "accounting/data_files.h"
#include "accounting/journal_cells.h"
#include "accounting/journal_services.h"
#include "accounting/journal_table.h"
#include "accounting/login.h"
#include "accounting/program_tables.h"
#include "accounting/transaction_lock.h"
#include "accounting/transaction_records.h"
#include "accounting/user_table.h"
#include "accounting/work_place_filter.h"
#include "core/app_ini.h"
#include "core/list_nodes.h"
#include "core/message_box.h"
#include "core/process_utils.h"
#include "core/res_text.h"
#include "core/text_ops.h"
#include "reports/account_window_shell.h"
#include "reports/chart_of_accounts_view.h"
#include "reports/data_file_dialogs.h"
#include "reports/ext_action_hooks.h"
#include "reports/journal_actions.h"
#include "reports/journal_cell_editor.h"
#include "reports/journal_clipboard.h"
#include "reports/shared_data_refresh.h"
#include "reports/transaction_dialog.h"
#include "accounting/record_clipboard.h"
#include "reports/journal_window.h"
#include "reports/postings_view.h"
#include "reports/table_editing_options.h"
#include "script/runtime/app_hooks.h"
#include "ui/message.h"
#include "ui/message_pumps.h"

namespace {

// Shows the journal table as rows and carries out the commands that change it, with a row per
// transaction or, in postings mode, a row per posting. LoadData calls SetUp, which fixes the mode
// and the display flags; row counting, row reading and the commands then all follow PostingsMode.
// TransactionAt is the link between a row and its record: it fetches a new copy that the caller
// owns. Commands arrive in DoCommand and change the table by record or transaction number, since
// row numbers shift. After a reload, Refill decides which row becomes current.
enum : std::uint16_t {
  kTextNumber = 14219,
  kTextDate = 14220,
  kTextContent = 14222,
  kTextSum = 14228,
  kTextAllFrozen = 14924,
  kTextSomeFrozen = 14925,
  kTextFrozen = 14926,
  kTextFiltered = 14241,
  kTextReportingPeriod = 14255,
  kTextEditHint = 14796,
  kTextDeleteHint = 14797,
  kTextNewHint = 14798,
  kTextFindPostingHint = 14799,
  kTextFindHint = 14800,
  kTextReplaceDocumentHint = 14801,  // 14802 the content, 14803 and 14804 the debit and credit
};
// These column numbers hold in postings mode only, with the credit code between them in column 4.
// In the transaction list, column 3 is the sum or, when sums are hidden, the frozen mark.
constexpr int kPostingDebitColumn = 3, kPostingSumColumn = 5;

constexpr std::int32_t kSumsWidth = 12;
constexpr std::uint32_t kUserMayEmpty = 0x4;  // user right bit 2

// The frozen column is as wide as the longest of its heading and its two cell texts, so a
// translated text still fits. The result is at least 1 even if all three texts are empty.
int FrozenWidth()
{
    int width = 0;
    for (std::uint16_t id : {kTextAllFrozen, kTextSomeFrozen, kTextFrozen})
        width = std::max(width, LoadResString(id).Length());
    return std::max(width, 1);
}

TStringValueNode* Append(TStringValueNode* list, TStringValueNode* node)
{
    // Cells are put in front; the row is reversed once it is complete.
    return node ? node : list;
}

}  // namespace

bool JournalInsertsBefore()
{
    // A missing setting counts as false, so by default the insert command adds a transaction as
    // the new command does.
    return IniReadBool(GetAppPrivateIniName(), "HozOp", "InsBefore", false);
}

bool JournalFrozenColumnByMode()
{
    // In the automatic mode the answer depends on the table's content, so it can change between
    // two loads; without a table that mode hides the column.
    return JournalFrozenColumnMode() == kFrozenColumnAlways ||
           (JournalFrozenColumnMode() == kFrozenColumnAuto && HozOpTable && HozOpTable->HasFrozen());
}

TJournalView::TJournalView(TWindowBase* parent) : TReportWindow(parent, kJournalViewStyle)
{
    CellEditor = new TJournalCellEditor(this, this);
}

ShortStr TJournalView::GetTitle() { return LoadResString(14015); }

int TJournalView::RowCount()
{
    // While the cell editor is appending, one row more than the table holds is counted. With 5
    // stored transactions the count is 6, and TransactionAt(5) returns null because it checks
    // against the stored count.
    const int rows = !HozOpTable ? 0 : PostingsMode ? HozOpTable->AuxRowCount() : HozOpTable->RowCount();
    return CellEditor && CellEditor->IsAppending() ? rows + 1 : rows;
}

// The order matters: PostingsMode must be settled before RowCount and TransactionAt are used for
// the dates, because both read it. If the postings statement fails, the mode stays off and the
// view shows transactions.
void TJournalView::SetUp()
{
    KeepPosition = (JournalDisplayOptions() & kJournalKeepPosition) != 0;
    SumsShown = (JournalDisplayOptions() & kJournalSumsColumn) != 0;
    BothSums = SumsShown && (JournalDisplayOptions() & kJournalBothSums) != 0;
    FrozenShown = JournalFrozenColumnByMode();
    Filtered = HozOpTable && HozOpTable->IsSelectionActive();
    PostingsMode = (JournalDisplayOptions() & kJournalPostingsMode) && LoadPostingRows();
    // Position keeping works with one row per transaction, so postings mode switches it off
    // whatever the display options say.
    if (PostingsMode)
        KeepPosition = false;
    // The period is taken from the first and last rows alone, so it relies on the rows being in
    // date order. With a single row both dates are the same; with none, both stay kNoDate and the
    // status line leaves the period out.
    FirstDate = LastDate = kNoDate;
    const int rows = RowCount();
    if (rows > 0)
        if (auto first = TransactionAt(0))
            FirstDate = LastDate = first->Date;
    if (rows > 1)
        if (auto last = TransactionAt(rows - 1))
            LastDate = last->Date;
}

bool TJournalView::LoadData()
{
    if (!HozOpTable)
        return false;
    // The flush comes before SetUp, which already reads row counts, dates and the selection state
    // from the table.
    HozOpTable->Flush();
    SetUp();
    RegisterReportWindow(this);
    return true;
}

std::unique_ptr<TTransactionRecord> TJournalView::TransactionAt(int row, bool withPostings)
{
    // A posting row leads to its transaction by number, so several rows can return the same
    // transaction, each time as a separate record. withPostings has no effect on this path.
    if (PostingsMode) {
        const std::int32_t number = PostingRowTransaction(row);
        return number >= 0 ? HozOpTable->FindTransaction(number) : nullptr;
    }
    if (!HozOpTable || row < 0 || row >= HozOpTable->RowCount())
        return nullptr;
    // Postings are left out unless asked for, which keeps plain row painting cheaper. The table
    // hands over ownership of the record, and the cast relies on this table returning transaction
    // records only.
    std::unique_ptr<TDbRecord> record(HozOpTable->GetRecordAt(row, withPostings ? 0 : kReadWithoutPostings));
    return std::unique_ptr<TTransactionRecord>(static_cast<TTransactionRecord*>(record.release()));
}

// Ownership passes to the caller through release; the result is null for a row without a
// transaction.
TRootObject* TJournalView::RowObject(int, int row, bool) { return TransactionAt(row).release(); }

// Each cell is put in front of the list and the finished list is reversed. Heading and data rows
// must add their cells under the same conditions and in the same order, or the texts would stand
// under the wrong headings.
TStringValueNode* TJournalView::RowItems(int row)
{
    TStringValueNode* list = nullptr;
    if (row == kHeaderRow && PostingsMode)
        return PostingRowItems(row);
    if (row == kHeaderRow) {
        // In the heading row the number passed with each text is the column width combined with
        // alignment flags; data rows pass colour and alignment in the same place.
        list = NewStringValueNode(LoadResString(kTextNumber), 7, list);
        list = NewStringValueNode(LoadResString(kTextDate), 10 | tcCentre, list);
        list = NewStringValueNode(LoadResString(kTextContent), 50 | tcCentre | tcStretch, list);
        if (SumsShown)
            list = NewStringValueNode(LoadResString(kTextSum), kSumsWidth, list);
        if (FrozenShown)
            list = NewStringValueNode(LoadResString(kTextFrozen), FrozenWidth(), list);
        return static_cast<TStringValueNode*>(ListReverse(list));
    }
    // The heading is built before this test, so it stays available while Busy holds back the data
    // rows.
    if (Busy)
        return nullptr;
    if (PostingsMode)
        return PostingRowItems(row);
    std::unique_ptr<TTransactionRecord> transaction = TransactionAt(row);
    if (!transaction)
        return nullptr;
    // The mark is 2 when all postings are frozen and 1 when some are. Only 2 colours the row, in
    // the same blue as a marked transaction; a partly frozen one shows only in the frozen column.
    const int frozen = ComputeFrozenMark(*transaction);
    std::int32_t style = 0;
    if ((transaction->Flags & kTransactionMarked) || frozen == 2)
        style |= tcBlue;
    // Grey is added to blue rather than replacing it, so a marked transaction of a work place that
    // may not be written carries both flags.
    if (!JournalWorkPlaceWritable(transaction->WorkPlace))
        style |= tcGrey;
    // The number shown is the row's position counted from 1, not the transaction's Id, so it
    // changes when rows are inserted, deleted or filtered.
    list = NewStringValueNode(NumberCellText(row + 1, transaction->WorkPlace), style, list);
    list = NewStringValueNode(DateCellText(transaction->Date, TransactionGetDocument(*transaction)), style | tcCentre,
                              list);
    std::string comment = transaction->Comment;
    // The content keeps its line breaks as the cell's lines.
    comment.erase(std::remove(comment.begin(), comment.end(), '\n'), comment.end());
    list = NewStringValueNode(ShortStr(comment), style, list);
    if (SumsShown) {
        ShortStr sums = FormatMoney(transaction->FirstSum);
        if (BothSums) {
            sums += "\r/ ";
            sums += FormatMoney(transaction->AllSum).View();
        }
        // One red flag covers the whole cell. With a first sum of 100 and a total of -20 the cell
        // is red only when both sums are shown, since otherwise the negative one is not visible.
        const bool negative = transaction->FirstSum < 0 || (BothSums && transaction->AllSum < 0);
        list = NewStringValueNode(sums, style | tcRight | (negative ? tcRed : 0), list);
    }
    if (FrozenShown)
        list = NewStringValueNode(frozen == 2 ? LoadResString(kTextAllFrozen)
                                  : frozen == 1 ? LoadResString(kTextSomeFrozen) : ShortStr(),
                                  style, list);
    (void)Append;
    return static_cast<TStringValueNode*>(ListReverse(list));
}

std::vector<std::string> TJournalView::StatusItems()
{
    std::vector<std::string> items;
    if (Filtered)
        items.push_back(LoadResString(kTextFiltered).Str());
    // The period is named only when the host supplies its kind and that kind is not 0. Without a
    // caption function the text after the colon is empty.
    if (JournalHost.ReportingPeriodKind && JournalHost.ReportingPeriodKind() != 0) {
        ShortStr caption;
        if (JournalHost.ReportingPeriodCaption)
            JournalHost.ReportingPeriodCaption(caption);
        items.push_back(LoadResString(kTextReportingPeriod).Str() + ": " + caption.Str());
    }
    if (FirstDate != kNoDate)
        items.push_back(FormatPeriodText(FirstDate, LastDate).Str());
    // The inherited items come last, so the filter note and the periods stay at the front of the
    // status line.
    for (std::string& item : TReportWindow::StatusItems())
        items.push_back(std::move(item));
    return items;
}

// Numbers come back in row order, each once: posting rows of transactions 7, 7 and 9 give 7 and 9.
// Rows without a transaction, such as the append row, are skipped, so the result can be empty.
std::vector<std::int32_t> TJournalView::SelectedNumbers()
{
    std::vector<std::int32_t> numbers;
    TCellRange range{};
    TableViewSelection(this, range);
    for (int row = range.Top; row <= range.Bottom; ++row)
        if (auto transaction = TransactionAt(row))
            // In postings mode a transaction has a row per posting.
            if (std::find(numbers.begin(), numbers.end(), transaction->Id) == numbers.end())
                numbers.push_back(transaction->Id);
    return numbers;
}

void TJournalView::GoToTransaction(std::int32_t number)
{
    if (!HozOpTable)
        return;
    if (PostingsMode) {
        // The search stops at the transaction's first posting row. If it has none on show, the
        // current row stays where it was.
        for (int row = 0; row < RowCount(); ++row)
            if (PostingRowTransaction(row) == number)
                return void(TableViewGoTo(this, CurColumn, row));
        return;
    }
    if (auto transaction = HozOpTable->FindTransaction(number)) {
        // A transaction can exist and still have no row, for instance when the selection excludes
        // it; the negative row then leaves the position alone.
        const std::int32_t row = HozOpTable->RowOfRecord(*transaction);
        if (row >= 0)
            TableViewGoTo(this, CurColumn, row);
    }
}

void TJournalView::Refill()
{
    // The number is taken and reset to -1 in one step, so it serves one reload even when the
    // transaction turns out to have no row. A pending restore further down runs later and
    // overrides this choice.
    if (const std::int32_t number = std::exchange(CurrentOnReload, -1); number >= 0 && !PostingsMode && HozOpTable)
        if (auto transaction = HozOpTable->FindTransaction(number))
            if (const std::int32_t row = HozOpTable->RowOfRecord(*transaction); row >= 0 && row < RowCount())
                CurRow = row;
    if (!RestorePending)
        return;
    // The request is cleared before the remaining checks, so one that cannot be met does not
    // linger and move the cursor at some later reload.
    RestorePending = false;
    if (!KeepPosition || RestoreNumber < 0 || !HozOpTable)
        return;
    // Row 0 is the fallback, used when the transaction is gone or no shown row is dated late
    // enough. If it was dated the 10th and is now filtered out, rows dated the 5th, 12th and 15th
    // make row 1 current.
    int row = 0;
    if (auto transaction = HozOpTable->FindTransaction(RestoreNumber)) {
        const std::int32_t found = HozOpTable->RowOfRecord(*transaction);
        if (found >= 0 && found < RowCount()) {
            row = found;
        } else {
            // The first shown transaction on or after its date.
            for (int r = 0; r < RowCount(); ++r)
                if (auto t = TransactionAt(r); t && t->Date >= transaction->Date) {
                    row = r;
                    break;
                }
        }
    }
    CurRow = row;
}

// This only governs what is offered. DoCommand does not ask it, so the command methods make their
// own checks for a missing row, a missing table or a missing user right.
bool TJournalView::CommandEnabled(uint16_t command)
{
    const bool current = TableViewHasCurrent(this) && CurRow < RowCount();
    switch (command) {
        case cmJournalEditDialog:
        case cmJournalNew:
        case cmJournalOpenAnother:
            return true;
        // Inserting needs the whole journal in its own order, so it is off for a filtered
        // selection and for posting rows.
        case cmJournalInsert: return !Filtered && !PostingsMode;
        // Transactions follow the journal's order: sorting is for postings.
        case cmSortAscending:
        case cmSortDescending: return PostingsMode;
        case cmJournalMarkSet:
        case cmJournalMarkClear:
        case cmJournalMarkToggle:
        case cmJournalDuplicate:
        case cmDeleteSelection:
        case cmCut:
        case cmCopy:
            // The condition reads as two cases: in postings mode there must be a current row and
            // no block, because deleting there takes a single transaction; in the transaction list
            // either a current row or a block will do.
            return PostingsMode ? current && !TableViewHasBlock(this) : current || TableViewHasBlock(this);
        case cmPaste: return ClipboardHasTransactions();
        case cmJournalEmpty:
        case cmJournalTakeOver: return CurrentUserHasFlag(kUserMayEmpty);
        case cmJournalExportFiltered: return Filtered;
        case cmJournalLoadDataFile:
        case cmJournalExportAll:
        case cmLegalRefSelectedText:
        case cmPrint:
        case cmPrintPreview:
        case cmPrintNow: return true;
        case cmReplace: return ReplaceableColumn();
        case cmSharedDataRefresh: return ChartSharedChangesPending != nullptr && ChartSharedChangesPending();
        default:
            // These commands are offered even without a current transaction; RunExtAction then
            // does nothing.
            if (IsExtActionCommand(command))
                return true;
            return TReportWindow::CommandEnabled(command);
    }
}

// A command handled here is set to 0 before returning, which tells the caller it is done. Whatever
// reaches the end goes on to the base class unchanged.
void TJournalView::DoCommand(uint16_t& command)
{
    switch (command) {
        case cmJournalChanged:
        case cmChartChanged:
            DrainMessagesBusy();
            TableViewReload(this);
            command = 0;
            return;
        case cmSharedDataRefresh:
            PostAppCommand(kAppRefreshSharedData);
            command = 0;
            return;
        case cmLegalRefSelectedText:
            OpenLegalReferenceAt(HWnd);
            command = 0;
            return;
        case cmJournalSettingsChanged:
            TableViewReload(this);
            command = 0;
            return;
        case cmPostingFilterChanged:
            // Nothing is reloaded here. The current transaction's number is only noted for Refill,
            // which looks for it at the next reload; -1 stands for no current transaction and
            // leaves the position alone.
            if (KeepPosition) {
                RestorePending = true;
                auto transaction = TransactionAt(CurRow);
                RestoreNumber = transaction ? transaction->Id : -1;
            }
            command = 0;
            return;
        case cmJournalMarkSet:
        case cmJournalMarkClear:
        case cmJournalMarkToggle:
            Mark(command);
            command = 0;
            return;
        case cmJournalDuplicate:
            Duplicate();
            command = 0;
            return;
        case cmJournalInsert:
            InsertBefore();
            command = 0;
            return;
        case cmDeleteSelection:
            if (PostingsMode)
                DeleteCurrentTransaction();
            else
                DeleteSelected();
            command = 0;
            return;
        case cmJournalEmpty:
            EmptyJournal();
            command = 0;
            return;
        case cmJournalOpenAnother:
            OpenJournalWindow(true);
            command = 0;
            return;
        case cmJournalTakeOver:
            // The right is tested again because the command can reach this point without
            // CommandEnabled having been asked.
            if (CurrentUserHasFlag(kUserMayEmpty))
                CopyChartFromDatabase(true);
            command = 0;
            return;
        case cmJournalExportFiltered:
            ExportDataFileDialog(kDataJournal, 1);
            command = 0;
            return;
        case cmJournalLoadDataFile:
            // Every document window closes first, this one among them: the
            // load runs once this command has returned.
            CloseDocumentsThen([] { LoadDataFileDialog(kDataJournal); });
            command = 0;
            return;
        case cmJournalExportAll:
            CloseDocumentsThen([] { ExportDataFileDialog(kDataJournal, 0); });
            command = 0;
            return;
        case cmJournalOpen:
            EditInPlace();
            command = 0;
            return;
        case cmJournalNew:
            NewTransaction();
            command = 0;
            return;
        case cmCopy:
        case cmCut: {
            // The cells go to the clipboard as text first, then the transactions.
            uint16_t asText = command;
            // The base class gets a copy, since it may set its argument to 0 and the original is
            // still needed to tell a cut from a copy.
            TReportWindow::DoCommand(asText);
            const std::vector<std::int32_t> numbers = SelectedNumbers();
            // Declining stops before the transactions are copied or deleted, though the cells are
            // already on the clipboard as text.
            if (command == cmCut && !ConfirmBlockDelete(this, numbers.size()))
                return void(command = 0);
            // The conditions are evaluated from left to right, so a cut deletes only after the
            // transactions have reached the clipboard; a failed copy leaves the journal unchanged.
            if (CopyTransactionsToClipboard(this, numbers) && command == cmCut &&
                DeleteTransactions(this, numbers, numbers.size() > 1, this))
                TableViewReload(this);
            command = 0;
            return;
        }
        case cmPaste:
            if (PasteTransactions(this) > 0)
                TableViewReload(this);
            command = 0;
            return;
        case cmJournalEditDialog: {
            // Past the rows the dialog makes a new transaction.
            auto transaction = TransactionAt(CurRow);
            // The number -1 asks the dialog for a new transaction, and the append row gives it
            // too.
            EditTransaction(this, this, transaction ? transaction->Id : -1);
            command = 0;
            return;
        }
        default:
            if (IsExtActionCommand(command)) {
                RunExtAction(command);
                command = 0;
                return;
            }
            break;
    }
    TReportWindow::DoCommand(command);
}

void TJournalView::RunExtAction(uint16_t command)
{
    // The action gets the current transaction's row number, and nothing
    // runs without one.
    if (!ReportExtActions.Run || !TransactionAt(CurRow))
        return;
    // Row numbers start at 1 for the action and are passed as text, so current row 4 is sent as
    // "5".
    ReportExtActions.Run(kJournalExtActionKind, command, std::to_string(CurRow + 1));
}

void TJournalView::OnKeyDown(TMessage& msg)
{
    // The extension's shortcuts are tried first; a key they accept never reaches the table's own
    // handling.
    if (ReportExtActions.Shortcut && ReportExtActions.Shortcut(HWnd, kJournalExtActionKind, uint16_t(msg.WParam)))
        return;
    TReportWindow::OnKeyDown(msg);
}

// Columns 1 and 2 can be replaced in both modes. Columns 3 and 4 hold account codes only in
// postings mode; in the transaction list those places are taken by computed cells.
bool TJournalView::ReplaceableColumn() const
{
    return FindColumn == 1 || FindColumn == 2 || (PostingsMode && (FindColumn == 3 || FindColumn == 4));
}

bool TJournalView::ReplaceInCurrent(const ShortStr& find, const ShortStr& replace, bool ignoreCase)
{
    // Account codes belong to a posting, not to the transaction's own fields, so they take a
    // separate path before the transaction is loaded.
    if (PostingsMode && (FindColumn == 3 || FindColumn == 4))
        return ReplaceInPostingCode(find, replace, ignoreCase);
    if (FindColumn != 1 && FindColumn != 2)
        return false;
    auto transaction = TransactionAt(CurRow, true);
    if (!transaction || !HozOpTable)
        return false;
    const bool document = FindColumn == 1;
    // The change works on the stored record, not on the copy read above, so a text altered in the
    // meantime is not overwritten with the old one. Returning false means that nothing was
    // replaced and no write is needed.
    return StoreReplaced(transaction, [&](TTransactionRecord& stored) {
        ShortStr text(document ? TransactionGetDocument(stored) : stored.Comment);
        if (!ReplaceInShort(text, document ? kDocumentMax : kCommentMax, find, replace, ignoreCase))
            return false;
        if (document)
            TransactionSetDocument(stored, text.View());
        else
            stored.Comment = text.Str();
        return true;
    });
}

bool TJournalView::StoreReplaced(std::unique_ptr<TTransactionRecord>& transaction,
                                 const std::function<bool(TTransactionRecord&)>& replace)
{
    // The replacement is made on the transaction as stored, under its lock.
    if (ChangeStoredTransactionOrWarn(transaction, this, replace) != TStoredChange::Written)
        return false;
    // The hook runs only after a successful write. ReplacedAny then makes EndReplace announce the
    // change even if its caller reports none.
    CallTransactionHook(this, HookModOper, transaction.get(), true);
    ReplacedAny = true;
    FullRepaint = true;
    TableViewInvalidate(this, false);
    return true;
}

// Opens a replace run and must be paired with EndReplace, which ends the deferral of rereads
// started here. The flag is cleared so that writes of an earlier run do not count.
void TJournalView::BeginReplace()
{
    ReplacedAny = false;
    if (HozOpTable)
        HozOpTable->BeginDeferredRereads();
}

void TJournalView::EndReplace(bool changed)
{
    if (HozOpTable)
        HozOpTable->EndDeferredRereads();
    // One notification covers the whole run, sent after the deferred rereads have ended so that
    // listeners find the table up to date.
    if (changed || ReplacedAny)
        NotifyJournalChanged();
}

// Acts on the current row's transaction alone, even when a block is selected.
void TJournalView::Mark(uint16_t command)
{
    auto transaction = TransactionAt(CurRow, true);
    if (!transaction || !HozOpTable)
        return;
    // The mark goes onto the transaction as stored, under its lock.
    const auto mark = [command](TTransactionRecord& stored) {
        const std::uint16_t before = stored.Flags;
        if (command == cmJournalMarkSet)
            stored.Flags |= kTransactionMarked;
        else if (command == cmJournalMarkClear)
            stored.Flags &= std::uint16_t(~kTransactionMarked);
        else
            stored.Flags ^= kTransactionMarked;
        // Setting a mark that is already set, or clearing one that is not, reports no change and
        // so causes no write; toggling always changes the flag.
        return stored.Flags != before;
    };
    if (ChangeStoredTransactionOrWarn(transaction, this, mark) == TStoredChange::Written) {
        HozOpTable->Flush();
        TableViewInvalidate(this, false);
    }
}

void TJournalView::Duplicate()
{
    // The postings are loaded as well, since they are written along with the copy. The date check
    // comes last, so it runs only when there is something to duplicate.
    auto transaction = TransactionAt(CurRow, true);
    if (!transaction || !HozOpTable || !CheckDateForChange(this, transaction->Date))
        return;
    // Written as a new transaction at the end of its date, postings copied.
    transaction->Id = kNewRecordId;
    // Each posting needs a new number too; with the old ones the copy would refer to the postings
    // of the original.
    for (auto& posting : transaction->Postings)
        posting->Id = kNewRecordId;
    if (HozOpTable->AppendRecord(transaction.get()) == kInsertOk)
        NotifyJournalChanged();
}

void TJournalView::InsertBefore()
{
    // With the setting off, current stays null, just as on a row without a transaction, and both
    // cases end in NewTransaction.
    auto current = JournalInsertsBefore() ? TransactionAt(CurRow) : nullptr;
    if (!current || !HozOpTable) {
        // Without InsBefore the command adds, as the new command does.
        NewTransaction();
        return;
    }
    if (!CheckDateForChange(this, current->Date))
        return;
    // The new transaction takes the current one's date because it must stand directly before it in
    // a journal ordered by date.
    TTransactionRecord fresh(current->Date);
    fresh.WorkPlace = CurrentWorkPlace();
    if (!InsertTransactionBefore(*HozOpTable, &fresh, current.get()))
        return;
    NotifyJournalChanged();
    HozOpTable->Flush();
    CallTransactionHook(this, HookAddOper, &fresh, true);
    TableViewReload(this);
    // The row can be found only after the reload has brought the new transaction into the view.
    // Its Id comes from the insertion above.
    GoToTransaction(fresh.Id);
    // The inserted transaction is filled in at once, in its dialog.
    EditTransaction(this, this, fresh.Id);
}

void TJournalView::DeleteSelected()
{
    // The selection is turned into transaction numbers before anything is deleted, because row
    // numbers shift as transactions go.
    const std::vector<std::int32_t> numbers = SelectedNumbers();
    if (numbers.empty() || !ConfirmBlockDelete(this, numbers.size()))
        return;
    if (DeleteTransactions(this, numbers, numbers.size() > 1, this))
        TableViewReload(this);
}

// Deletes the whole transaction, so all its posting rows disappear and not just the current one.
void TJournalView::DeleteCurrentTransaction()
{
    if (auto transaction = TransactionAt(CurRow))
        if (DeleteOneTransaction(this, transaction->Id))
            TableViewReload(this);
}

void TJournalView::EmptyJournal()
{
    if (!HozOpTable || !CurrentUserHasFlag(kUserMayEmpty))
        return;
    // Under an active filter only the shown transactions are deleted, and the question is worded
    // to match; otherwise the whole journal is emptied.
    const bool selection = HozOpTable->IsSelectionActive();
    // Emptying cannot be undone: Enter answers No.
    if (!AskYesNo(this, LoadResString(selection ? 14245 : 14244).View(), BoxQuestion | BoxYesNo | BoxDefaultSecond))
        return;
    if (selection)
        HozOpTable->DeleteShownRecords();
    else
        HozOpTable->EmptyAsk();
    NotifyJournalChanged();
    TableViewReload(this);
}

void TJournalView::EditInPlace()
{
    // The settings may turn in-place editing off: the dialog edits then.
    if (!CellEditor || !InPlaceEditingAllowed(kNoInPlaceJournal)) {
        auto transaction = TransactionAt(CurRow);
        EditTransaction(this, this, transaction ? transaction->Id : -1);
        return;
    }
    // This counts stored rows only. RowCount would include a row being appended, and the test
    // below could not recognise it.
    const int stored = !HozOpTable ? 0 : PostingsMode ? HozOpTable->AuxRowCount() : HozOpTable->RowCount();
    if (CurRow >= stored) {
        // The append row: a new transaction at the end; in postings mode in
        // its dialog, where its postings are entered (a transaction without
        // postings has no row there).
        if (PostingsMode)
            EditTransaction(this, this, -1);
        else
            CellEditor->Edit(1, -1, false, false, true, true);
        return;
    }
    auto transaction = TransactionAt(CurRow);
    if (!transaction)
        return;
    // A transaction dated before the closing date is not opened: with the 1st of April as that
    // date, the 31st of March is refused and the 1st of April is allowed. Without a closing date
    // the check is passed over.
    DayNumber closed = 0;
    if (JournalHost.ClosedPeriodDate && JournalHost.ClosedPeriodDate(closed) && transaction->Date < closed)
        return;
    // The hook is asked before any editor opens, and a true result cancels the edit.
    if (CallTransactionHook(this, HookEditOperDlg, transaction.get(), false))
        return;
    // The whole row is current: a click names the cell, the keyboard starts
    // at the date.
    const int column = OpeningByClick && ClickedColumn > 0 ? ClickedColumn : 1;
    // Editing ends here when a cell editor has opened, and also when the row is read-only, so that
    // the dialog does not open for such a row.
    if (CellEditor->BeginAt(column, -1, true, false) || CellEditor->RowReadOnly())
        return;
    // A cell without an editor (a sum, the work place, a posting row after
    // a transaction's first): the dialog, the hook having been asked already.
    EditTransactionAfterHook(this, transaction->Id, this);
}

void TJournalView::CurrentChanged(int column, int row)
{
    TReportWindow::CurrentChanged(column, row);
    // The lower pane shows the current transaction's postings, so it reloads after the base class
    // has taken over the new row. It may be absent or have no window yet.
    if (Postings && Postings->HWnd)
        TableViewReload(Postings);
}

int TJournalView::SearchRows(const ShortStr& text, const TSearchPosition& position)
{
    // A number is read as a row only in the unfiltered transaction list and in the number column.
    // There "12" finds row 11, while "0", "12a" or a number past the last row goes to the ordinary
    // text search.
    if (!PostingsMode && position.Column == 0 && HozOpTable && !HozOpTable->IsSelectionActive()) {
        const ShortStr trimmed = TrimShort(text);
        const std::string_view digits = trimmed.View();
        std::int64_t number = 0;
        bool whole = !digits.empty() && digits.size() <= 9;
        for (char c : digits)
            whole = whole && c >= '0' && c <= '9', number = number * 10 + (c - '0');
        if (whole && number >= 1 && number <= RowCount())
            return int(number - 1);
    }
    return TReportWindow::SearchRows(text, position);
}

uint8_t TJournalView::ColumnKind(int column)
{
    // The sum and the frozen column after it.
    if (PostingsMode && column >= kPostingSumColumn)
        return 1;
    return TReportWindow::ColumnKind(column);
}

bool TJournalView::HintsEnabled() { return true; }

void TJournalView::NewTransaction()
{
    // Only a transaction made from a typical operation is followed by a reload here; the other
    // outcomes do not trigger one in this method.
    if (AddNewTransaction(this, this, false) == TNewTransactionOutcome::ByTypicalOperation)
        TableViewReload(this);
}

int TJournalView::HintText(uint16_t command, char* buffer)
{
    std::uint16_t id = 0;
    switch (command) {
        case cmJournalEditDialog: id = kTextEditHint; break;
        case cmDeleteSelection: id = kTextDeleteHint; break;
        case cmJournalNew: id = kTextNewHint; break;
        case cmFind: id = PostingsMode && FindColumn >= kPostingDebitColumn ? kTextFindPostingHint : kTextFindHint; break;
        case cmSharedDataRefresh: id = kTextRefreshHint; break;
        case cmReplace:
            if (!ReplaceableColumn())
                return TDocWindow::HintText(command, buffer);
            // The four texts are numbered in column order, so column 1 gives 14801 and column 4
            // gives 14804. The check above keeps FindColumn between 1 and 4.
            id = std::uint16_t(kTextReplaceDocumentHint + FindColumn - 1);
            break;
        default: return TDocWindow::HintText(command, buffer);
    }
    return CopyHintText(LoadResString(id), buffer);
}
