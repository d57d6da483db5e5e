// The journal view in postings mode: one row per posting, in the order of
// the postings statement (by date, or by the sorted column first); the
// transaction's number, date and content stand on its first posting only
// while the rows keep the journal's order.
#include <algorithm>
#include <memory>

#include "accounting/account_codes.h"
#include "accounting/chart_of_accounts.h"
#include "accounting/filter_sql.h"
#include "accounting/journal_cells.h"
#include "accounting/journal_table.h"
#include "accounting/posting_pair.h"
#include "accounting/program_tables.h"
#include "accounting/transaction_records.h"
#include "accounting/work_place_filter.h"
#include "accounting/transaction_exchange.h"
#include "core/list_nodes.h"
#include "core/message_box.h"
#include "core/res_text.h"
#include "core/text_ops.h"
#include "reports/journal_actions.h"
#include "reports/journal_view.h"
#include "reports/postings_view.h"
#include "ui/field_items.h"

namespace {

// Shows the journal as one row per posting, taken from an auxiliary query whose rows carry the
// transaction number, the posting id and the posting's place in its transaction. LoadPostingRows
// runs that query, and the other methods turn a row into a record by reading OPER_NUMB and PROVID,
// loading the transaction and searching its postings. Cells, hints and code replacement all take
// this path, so they work on the stored transaction and not on a copy kept by the view. A row that
// can't be resolved gives an empty result or false.
enum : std::uint16_t {
  kTextRowNumber = 14219,
  kTextRowDate = 14220,
  kTextRowContent = 14222,
  kTextRowDebit = 14002,
  kTextRowCredit = 14003,
  kTextRowSum = 14228,
  kTextFrozenPosting = 14924,
  kTextRowFrozen = 14926,
};
constexpr int kCodeWidth = 15, kSumWidth = 15;
// Sorting by these columns (content, debit, credit, sum) reorders the rows.
constexpr int kFirstSortableColumn = 2, kLastSortableColumn = 5;

// The pointer belongs to the transaction and is valid just as long as that record lives. Null when
// no posting has the id.
TPostingRecord* PostingOf(const TTransactionRecord& transaction, std::int32_t id)
{
    for (const auto& posting : transaction.Postings)
        if (posting->Id == id)
            return posting.get();
    return nullptr;
}

}  // namespace

bool TJournalView::LoadPostingRows()
{
    if (!HozOpTable)
        return false;
    // A column outside 2 to 5 is passed on as -1 and never as descending, leaving the statement
    // its default order.
    const bool sorted = SortColumn >= kFirstSortableColumn && SortColumn <= kLastSortableColumn;
    return HozOpTable->RunAuxiliaryQuery(
        PostingsViewSql(*HozOpTable, sorted ? SortColumn : -1, sorted && SortDescending).c_str());
}

// Gives -1 for a missing table, a row out of range or a value that can't be read. Callers rely on
// this: once the number is not negative, HozOpTable is known to be set and they use it without
// another test.
std::int32_t TJournalView::PostingRowTransaction(int row)
{
    std::int32_t number = -1;
    if (!HozOpTable || row < 0 || row >= HozOpTable->AuxRowCount() ||
        !HozOpTable->AuxIntAt(row, ShortStr("OPER_NUMB"), number))
        return -1;
    return number;
}

// In postings mode a transaction is edited on its first posting's row, the one with NUMINHOZ 0.
// This holds under sorting too: rows of later postings then show the number, date and content but
// still refuse the edit.
bool TJournalView::TransactionCellEditable(int row, int)
{
    if (!PostingsMode)
        return true;
    std::int32_t ordinal = -1;
    return HozOpTable && HozOpTable->AuxIntAt(row, ShortStr("NUMINHOZ"), ordinal) && ordinal == 0;
}

// Over a debit or credit code the hint is the account's name, empty when the chart doesn't have
// the code. Other columns, and the view outside postings mode, keep the base window's hint.
ShortStr TJournalView::CellHint(int row, int column, int& line)
{
    constexpr int kDebitColumn = 3, kCreditColumn = 4;
    if (!PostingsMode || (column != kDebitColumn && column != kCreditColumn))
        return TReportWindow::CellHint(row, column, line);
    std::int32_t id = -1;
    const std::int32_t number = PostingRowTransaction(row);
    if (number < 0 || !HozOpTable->AuxIntAt(row, ShortStr("PROVID"), id))
        return {};
    std::unique_ptr<TTransactionRecord> transaction = HozOpTable->FindTransaction(number);
    const TPostingRecord* posting = transaction ? PostingOf(*transaction, id) : nullptr;
    if (!posting)
        return {};
    std::unique_ptr<TAccountRecord> account =
        FindProgramAccount(column == kDebitColumn ? posting->Debit.View() : posting->Credit.View());
    return account ? account->Name : ShortStr();
}

// Cells are put at the front of the list and the list is reversed at the end, so the code below
// reads in column order. The header and the data rows must add the same columns in the same order,
// including the optional frozen one.
TStringValueNode* TJournalView::PostingRowItems(int row)
{
    TStringValueNode* list = nullptr;
    if (row == kHeaderRow) {
        // A header node's number holds the column width together with its flags, as in 10 |
        // tcCentre; in the data rows the same argument carries style alone.
        list = NewStringValueNode(LoadResString(kTextRowNumber), 7, list);
        list = NewStringValueNode(LoadResString(kTextRowDate), 10 | tcCentre, list);
        list = NewStringValueNode(LoadResString(kTextRowContent), 50 | tcCentre | tcStretch, list);
        list = NewStringValueNode(LoadResString(kTextRowDebit), kCodeWidth, list);
        list = NewStringValueNode(LoadResString(kTextRowCredit), kCodeWidth, list);
        list = NewStringValueNode(LoadResString(kTextRowSum), kSumWidth, list);
        // The column is as wide as its caption, and at least 1 if the caption is empty.
        if (FrozenShown)
            list = NewStringValueNode(LoadResString(kTextRowFrozen), std::max(LoadResString(kTextRowFrozen).Length(), 1),
                                      list);
        return static_cast<TStringValueNode*>(ListReverse(list));
    }
    std::int32_t id = -1;
    const std::int32_t number = PostingRowTransaction(row);
    if (number < 0 || !HozOpTable->AuxIntAt(row, ShortStr("PROVID"), id))
        return nullptr;
    std::unique_ptr<TTransactionRecord> transaction = HozOpTable->FindTransaction(number);
    const TPostingRecord* posting = transaction ? PostingOf(*transaction, id) : nullptr;
    if (!posting)
        return nullptr;
    const bool frozen = PostingIsFrozen(*posting);
    // The marks combine: a frozen posting in a work place the user can't write to is both tcBlue
    // and tcGrey, and the style goes to all cells of the row.
    std::int32_t style = frozen ? tcBlue : 0;
    if (!JournalWorkPlaceWritable(transaction->WorkPlace))
        style |= tcGrey;
    // Sorted by another column, every row names its transaction.
    const bool first = posting->NumberInTransaction == 0 ||
                       (SortColumn >= kFirstSortableColumn && SortColumn <= kLastSortableColumn);
    // In journal order, postings 0, 1 and 2 of a transaction show its number, date and content on
    // posting 0 alone. Sorted by the sum (column 5), all three show them, since they may no longer
    // stand together.
    if (first) {
        list = NewStringValueNode(NumberCellText(JournalRowNumber(*transaction), transaction->WorkPlace), style, list);
        list = NewStringValueNode(DateCellText(transaction->Date, TransactionGetDocument(*transaction)),
                                  style | tcCentre, list);
        std::string comment = transaction->Comment;
        // Stored content separates lines by CR LF; without the LF one CR is left per break.
        comment.erase(std::remove(comment.begin(), comment.end(), '\n'), comment.end());
        list = NewStringValueNode(ShortStr(comment), style, list);
    } else {
        // Three empty cells stand in for number, date and content, so that the debit code stays in
        // column 3.
        for (int i = 0; i < 3; ++i)
            list = NewStringValueNode(ShortStr(), style, list);
    }
    list = NewStringValueNode(posting->Debit, style | AccountCodeStyle(posting->Debit.View()), list);
    list = NewStringValueNode(posting->Credit, style | AccountCodeStyle(posting->Credit.View()), list);
    std::unique_ptr<TAccountRecord> debit = FindProgramAccount(posting->Debit.View()),
                                    credit = FindProgramAccount(posting->Credit.View());
    TPostingPairPrice pair;
    // The quantity is shown beside the sum just when the two accounts yield a price pair with its
    // unit; otherwise the cell holds the sum alone.
    if (PostingPairPrice(debit.get(), credit.get(), pair))
        list = MoneyQuantityCell(pair.Unit.View(), style, list, posting->Sum, posting->Quantity);
    else
        list = MoneyCell(style, list, posting->Sum);
    if (FrozenShown)
        list = NewStringValueNode(frozen ? LoadResString(kTextFrozenPosting) : ShortStr(), style, list);
    return static_cast<TStringValueNode*>(ListReverse(list));
}

// Works out the new code on a copy and checks it against the chart before anything is stored.
// Returns false when the row can't be resolved, the old code is unknown, nothing was replaced, or
// the new code is unknown or names a group.
bool TJournalView::ReplaceInPostingCode(const ShortStr& find, const ShortStr& replace, bool ignoreCase)
{
    std::int32_t id = -1;
    const std::int32_t number = PostingRowTransaction(CurRow);
    if (number < 0 || !HozOpTable->AuxIntAt(CurRow, ShortStr("PROVID"), id))
        return false;
    std::unique_ptr<TTransactionRecord> transaction = HozOpTable->FindTransaction(number);
    TPostingRecord* posting = transaction ? PostingOf(*transaction, id) : nullptr;
    if (!posting)
        return false;
    // The search column decides the side: 3 is the debit, any other value the credit.
    ShortStr code = FindColumn == 3 ? posting->Debit : posting->Credit;
    // A code the chart does not know is left as it is.
    std::unique_ptr<TAccountRecord> old = FindProgramAccount(code.View());
    // The old account is looked up before the text changes, as its code is needed below to find
    // the branch to move. The result may not grow beyond kPostingCodeMax.
    if (!old || !ReplaceInShort(code, int(kPostingCodeMax), find, replace, ignoreCase))
        return false;
    std::unique_ptr<TAccountRecord> account = FindProgramAccount(code.View());
    if (!account) {
        SetAccountCaption(this, code.View());
        return false;
    }
    // A posting can't be put on an account that has sub-accounts, so such a result is refused with
    // a message.
    if (AccountIsGroup(*account)) {
        ShowErrorBox(this, FormatShort1(LoadResString(kTextAccountHasSubAccounts), code).View());
        return false;
    }
    // Both sides move off the old account and its branch, on the posting
    // as stored under the transaction's lock (still on the old account).
    const std::string_view oldCode = old->Code.View(), newCode = account->Code.View();
    const bool debit = FindColumn == 3;
    return StoreReplaced(transaction, [&](TTransactionRecord& stored) {
        // The posting is searched again by id in the record handed in, because the pointer found
        // above belongs to the copy read before the lock. If it is gone, or its searched side has
        // left the old branch, the change is dropped.
        TPostingRecord* now = PostingOf(stored, id);
        if (!now || !AccountCodeInBranch((debit ? now->Debit : now->Credit).View(), oldCode))
            return false;
        // The other side is changed as well when it lies in the same branch. With old code 60 and
        // new code 62, a posting with 60 on both sides ends with 62 on both; a side outside the
        // branch is left alone.
        for (ShortStr* side : {&now->Debit, &now->Credit})
            if (AccountCodeInBranch(side->View(), oldCode))
                *side = ShortStr(ReplaceCodePrefix(side->View(), oldCode, newCode));
        return true;
    });
}
