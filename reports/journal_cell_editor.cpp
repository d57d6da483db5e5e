// In-place editing of journal rows.
#include "reports/journal_cell_editor.h"

#include "accounting/journal_cells.h"
#include "accounting/chart_of_accounts.h"
#include "accounting/journal_table.h"
#include "accounting/login.h"
#include "accounting/program_tables.h"
#include "accounting/transaction_records.h"
#include "core/process_utils.h"
#include "reports/journal_actions.h"
#include "reports/table_view.h"
#include "script/runtime/app_hooks.h"
#include "ui/overlay_editors.h"
#include "ui/waiter.h"

namespace {

// Edits a transaction in its own grid row. TJournalCellEditor builds a TTransactionEditPage for
// the row, from a record that StoredTransactionReadOnly has locked or found to be for viewing. The
// page turns the record into field items and, in StoreData, puts the typed values back into it and
// passes it to ApplyTransactionEdit. That function checks the dates, writes to the journal, runs
// the script hook and posts the change notice, in that order. The page holds the lock until it is
// destroyed, and a refused or failed save restores the record's old values.
enum : int { kDateColumn = 1, kContentColumn = 2 };
enum : int { kItemDate = 0, kItemDocument = 1, kItemContent = 3 };
constexpr std::uint16_t kTextSaving = 15079;
constexpr int kDocumentLength = 15;

// Makes a line break one character: an LF after a CR is dropped and a lone LF becomes CR, so
// "a\r\nb\nc" gives "a\rb\rc". The width limits below count on this form.
std::string CrLfToCr(std::string text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == '\n' && i > 0 && text[i - 1] == '\r'))
            out += text[i] == '\n' ? '\r' : text[i];
    return out;
}

// The reverse of CrLfToCr. It looks at the neighbours in the source text, not in the output, so a
// CR LF pair passes unchanged while a lone CR or LF gains its partner: "a\rb\nc" gives
// "a\r\nb\r\nc".
std::string CrToCrLf(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r'))
            out += '\r';
        out += text[i];
        if (text[i] == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n'))
            out += '\n';
    }
    return out;
}

}  // namespace

std::string StoredTransactionComment(const std::string& edited, int width)
{
    // The width counts a line break as one character.
    std::string text = CrLfToCr(edited);
    // The cut comes before the breaks are widened again, so it can't split a CR LF pair. With
    // width 5, "ab\r\ncdef" becomes "ab\rcd" and is returned as "ab\r\ncd", six characters. A
    // negative width means no cut.
    if (width >= 0 && int(text.size()) > width)
        text.resize(size_t(width));
    return CrToCrLf(text);
}

std::string TransactionCommentWithCrLf(const std::string& comment) { return CrToCrLf(comment); }

// Without a journal table the result counts as a failed write. A refusal by either date check
// returns false with writeFailed still false, which is how a caller tells the two apart.
bool ApplyTransactionEdit(TRootObject* owner, TTransactionRecord& transaction, bool isNew, DayNumber oldDate,
                          bool* writeFailed)
{
    if (writeFailed)
        *writeFailed = false;
    if (!HozOpTable) {
        if (writeFailed)
            *writeFailed = true;
        return false;
    }
    THozOpTable& journal = *HozOpTable;
    if (!CheckDateForChange(owner, transaction.Date))
        return false;
    // A new record has no stored date to move away from, so the old date is checked for existing
    // ones alone.
    if (!isNew && !CheckDateMove(owner, oldDate))
        return false;
    TWaiter* waiter = ShowWaiter(1, kTextSaving, 2);
    // The accounts typed are looked up again under the save's locks: one
    // deleted meanwhile refuses the save.
    const TPostingAccountsCheck accounts(journal, PlScetTable, owner);
    // A changed date takes the next number of the new one in UpdateRecord,
    // under the journal's numbering lock.
    const bool written = isNew ? journal.AppendRecord(&transaction) == kInsertOk : journal.UpdateRecord(transaction);
    // Disposed before the result is looked at, so the waiter goes after a failed write too.
    DisposeObject(waiter);
    if (!written) {
        if (writeFailed)
            *writeFailed = true;
        return false;
    }
    // The written row is flushed before the script hook runs and the notice is posted, so both
    // follow a finished write.
    journal.Flush();
    CallTransactionHook(owner, isNew ? HookAddOper : HookModOper, &transaction, true);
    NotifyJournalChanged();
    return true;
}

// ---- the page ----

TTransactionEditPage::TTransactionEditPage(TTableView* view, TTransactionRows* rows,
                                           std::unique_ptr<TTransactionRecord> transaction, bool readOnly)
    : View(view), Rows(rows), Transaction(std::move(transaction)), ReadOnly(readOnly)
{
}

// Releases the lock taken when the row was opened; a page for a new transaction has no record
// here. The destructor is noexcept(false), so an error raised by Unlock can leave it.
TTransactionEditPage::~TTransactionEditPage() noexcept(false)
{
    if (Transaction)
        Transaction->Unlock();
}

bool TTransactionEditPage::BuildItems()
{
    auto* date = new TWordItem(kDateColumn, 0);
    date->Value = std::uint16_t(Transaction ? Transaction->Date : NewTransactionDate());
    Items[kItemDate] = date;
    // When the document isn't shown its slot stays empty, and slot 2 is not filled here at all.
    // The loop below and StoreData therefore test for null.
    if (JournalDisplayOptions() & kJournalShowDocument) {
        auto* document = new TTextItem(kDateColumn, 1, kDocumentLength);
        if (Transaction)
            document->SetText(ShortStr(TransactionGetDocument(*Transaction)));
        Items[kItemDocument] = document;
    }
    const int width = HozOpTable ? HozOpTable->CommentColumnWidth() : 255;
    // The content is shown with one-character breaks, so the item's length limit counts a break as
    // StoredTransactionComment does.
    auto* content = new TTextItem(kContentColumn, -1, width);
    if (Transaction)
        content->SetText(ShortStr(CrLfToCr(Transaction->Comment)));
    Items[kItemContent] = content;
    for (TFieldItem* item : Items)
        if (item)
            item->Enabled = ReadOnly ? 0 : 1;
    return true;
}

bool TTransactionEditPage::StoreData()
{
    if (ReadOnly)
        return false;
    const bool isNew = !Transaction;
    std::unique_ptr<TTransactionRecord> fresh;
    TTransactionRecord* transaction = Transaction.get();
    if (isNew) {
        // The new record belongs to this call and not to the page, so Transaction stays null and a
        // later StoreData would again start a new one.
        fresh = std::make_unique<TTransactionRecord>(NewTransactionDate());
        fresh->WorkPlace = CurrentWorkPlace();
        transaction = fresh.get();
    }
    const DayNumber oldDate = transaction->Date;
    // Old values are kept both to detect a change and to undo the assignments below if the save is
    // refused.
    const std::string oldDocument = TransactionGetDocument(*transaction), oldComment = transaction->Comment;
    transaction->Date = static_cast<TWordItem*>(Items[kItemDate])->Value;
    if (auto* document = static_cast<TTextItem*>(Items[kItemDocument]))
        TransactionSetDocument(*transaction, document->Text.View());
    const std::string comment = static_cast<TTextItem*>(Items[kItemContent])->Text.Str();
    transaction->Comment = StoredTransactionComment(comment, HozOpTable ? HozOpTable->CommentColumnWidth() : 255);
    const bool unchanged = transaction->Date == oldDate && TransactionGetDocument(*transaction) == oldDocument &&
                           transaction->Comment == oldComment;
    // An untouched existing row succeeds without a write. A new row is also skipped when date and
    // document have their starting values and the content is empty, so leaving a blank row creates
    // no transaction.
    if (unchanged && (!isNew || comment.empty()))
        return true;
    if (!ApplyTransactionEdit(View, *transaction, isNew, oldDate)) {
        // Nothing was written: the record keeps what is stored.
        transaction->Date = oldDate;
        TransactionSetDocument(*transaction, oldDocument);
        transaction->Comment = oldComment;
        return false;
    }
    if (View) {
        // The id is copied before the reload and used after it to find the transaction again,
        // since a new date can move its row.
        const std::int32_t number = transaction->Id;
        TableViewReload(View);
        Rows->GoToTransaction(number);
    }
    return true;
}

// ---- the editor ----

TJournalCellEditor::TJournalCellEditor(TTableView* view, TTransactionRows* rows) : TViewCellEditor(view), Rows(rows)
{
    Options = ceMoveOnAfterEnter | ceStoreOnLeave | ceStoreBeforeRowKeys;
}

void TJournalCellEditor::BuildRecordEdit()
{
    // Disposing the old page unlocks its record before the next row's record is read and locked.
    DisposeObject(RecordEdit);
    BuiltReadOnly = false;
    std::unique_ptr<TTransactionRecord> transaction;
    bool readOnly = false;
    if (!Appending) {
        transaction = Rows->TransactionAt(Row, true);
        if (!transaction)
            return;
        // The edit starts from the row as read under the lock.
        readOnly = StoredTransactionReadOnly(TableView, transaction);
    }
    // Set after the early return above, so a row whose transaction can't be read leaves no page
    // and isn't reported as read-only.
    BuiltReadOnly = readOnly;
    RecordEdit =
        TItemPage::Create<TTransactionEditPage>(0, nullptr, TableView, Rows, std::move(transaction), readOnly);
}

bool TJournalCellEditor::RowReadOnly() const
{
    return BuiltReadOnly;
}

void TJournalCellEditor::AfterControlCreated()
{
    if (ShadeDateItems && (FieldIndex == kItemDate || FieldIndex == kItemDocument))
        Editor->SetBackColor(GetSysColor(COLOR_BTNFACE));
}

int TJournalCellEditor::CheckCell(int row, int column, bool exact, int& line)
{
    // A row being appended has no stored transaction to ask about, so the test is skipped for it.
    if (!Appending && !Rows->TransactionCellEditable(row, column))
        return ccOutside;
    return TViewCellEditor::CheckCell(row, column, exact, line);
}

void TJournalCellEditor::AfterStore() { DispatchWaitingAppCommand(); }

void TJournalCellEditor::AfterViewCommand(std::uint16_t command)
{
    TViewCellEditor::AfterViewCommand(command);
    // After a deletion another transaction can stand on the edited row, so the editor is placed
    // anew once the base class has handled the command.
    if (command == cmDeleteSelection)
        Reposition(true);
}
