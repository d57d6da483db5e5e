// The journal built-ins. Positions count from 1 in the rows of the
// journal's answer: the order and the set the journal window shows (the
// posting filter and the user's work places applied).
#include "script/builtins/journal_builtins.h"

#include <memory>
#include <string>
#include <vector>

#include "accounting/journal_table.h"
#include "accounting/money.h"
#include "accounting/program_tables.h"
#include "accounting/transaction_records.h"
#include "core/day_number.h"
#include "core/text_ops.h"
#include "script/builtins/argument_source.h"
#include "script/builtins/builtin_errors.h"
#include "script/builtins/builtin_host.h"
#include "script/builtins/builtin_results.h"
#include "script/runtime/script_module.h"
#include "script/runtime/window_waits.h"

namespace {

constexpr std::size_t CodeLimit = 50;

// The comment's lines (of its first 255 characters) split at carriage
// returns, a line feed that begins a line dropped.
std::vector<std::string> CommentLines(const std::string& comment)
{
    std::vector<std::string> lines(1);
    for (char c : comment.substr(0, kCommentMax)) {
        if (c == '\r')
            lines.emplace_back();
        else if (!(c == '\n' && lines.back().empty()))
            lines.back() += c;
    }
    return lines;
}

std::string CutCode(const ShortStr& code) { return std::string(code.View().substr(0, CodeLimit)); }

// Locks the transaction for the run's owner (a holder elsewhere is told)
// and deletes it; true only when it went.
bool DeleteSelectedTransaction(TScriptContext* run, TTransactionRecord& transaction)
{
    THozOpTable& journal = *HozOpTable;
    if (!LockRecordOrWarn(transaction, GetRunOwner(run), 1)) {
        journal.FlushRecordCache();
        return false;
    }
    // Deleted under the lock: no edit of another work place begins between
    // the check and the deletion. The engine's lock goes with the row; the
    // server's, a key's, is given back.
    const bool deleted = journal.DeleteRecord(transaction, false);
    if (deleted && !journal.IsServerTable())
        transaction.Locked = 0;
    else
        transaction.Unlock();
    // The answer is built again: its rows after the deleted one move up.
    if (deleted)
        journal.Reselect();
    journal.FlushRecordCache();
    if (deleted)
        NotifyJournalChangedNow();
    return deleted;
}

bool PostingItem(TScriptContext* run, const TBlock& b, ValueBuffer& value, ValueType& type, int selector)
{
    const bool text = selector == 7 || selector == 8;
    const std::unique_ptr<TTransactionRecord> transaction = JournalTransactionAt(b.Number(0));
    const std::int32_t m = SafeFloatToInt(b.Number(10));
    const TPostingRecord* posting = transaction && m >= 1 && std::size_t(m) <= transaction->Postings.size()
                                        ? transaction->Postings[std::size_t(m) - 1].get()
                                        : nullptr;
    if (!transaction)
        ReportBuiltinError(run, TextNoSuchTransaction);
    if (posting == nullptr)
        return text ? AnswerText(value, type, ShortStr()) : AnswerNumber(value, type, 0);
    switch (selector) {
    case 7: return AnswerText(value, type, ShortStr(CutCode(posting->Debit)));
    case 8: return AnswerText(value, type, ShortStr(CutCode(posting->Credit)));
    case 9: return AnswerNumber(value, type, MoneyToFloat(posting->Sum));
    default: return AnswerNumber(value, type, posting->Quantity);
    }
}

}  // namespace

// Transaction n (from 1) with its postings; none when there is no such row.
std::unique_ptr<TTransactionRecord> JournalTransactionAt(long double position)
{
    const std::int32_t n = SafeFloatToInt(position);
    if (HozOpTable == nullptr || n < 1)
        return nullptr;
    std::unique_ptr<TDbRecord> record(HozOpTable->GetRecordAt(n - 1, 0));
    if (dynamic_cast<TTransactionRecord*>(record.get()) == nullptr)
        return nullptr;
    return std::unique_ptr<TTransactionRecord>(static_cast<TTransactionRecord*>(record.release()));
}

// Below 0: the three lines joined by blanks; 1 and 2 their line; any other
// value the third.
std::string TransactionCommentPart(const std::string& comment, long double line)
{
    std::vector<std::string> lines = CommentLines(comment);
    lines.resize(3);
    const auto trimmed = [](const std::string& text) { return TrimShort(ShortStr(text)).Str(); };
    if (line < 0)
        return lines[0] + " " + trimmed(lines[1]) + " " + trimmed(lines[2]);
    if (line == 1)
        return lines[0];
    return line == 2 ? lines[1] : lines[2];
}

bool FnJournalItem(TScriptContext* run, void* block, ValueBuffer& value, ValueType& type, int selector)
{
    const TBlock b(block, 20);
    switch (selector) {
    case 0: {
        const DayNumber date = TBlock(block, 2).Date(0);
        return AnswerNumber(value, type, HozOpTable ? FirstSeqNoOfDate(*HozOpTable, date) + 1 : 1);
    }
    case 1: return AnswerNumber(value, type, HozOpTable ? HozOpTable->RowCount() : 0);
    case 7:
    case 8:
    case 9:
    case 10: return PostingItem(run, b, value, type, selector);
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
    case 11: break;
    default: ReportBuiltinError(run, TextBadJournalSelector); return false;
    }
    std::unique_ptr<TTransactionRecord> transaction = JournalTransactionAt(b.Number(0));
    switch (selector) {
    case 2: return AnswerNumber(value, type, transaction ? static_cast<long double>(transaction->Postings.size()) : 0);
    case 3:
        return AnswerDate(value, type,
                          transaction                ? transaction->Date
                          : BuiltinHost.WorkingDate ? BuiltinHost.WorkingDate()
                                                     : Today());
    case 4:
        return AnswerNumber(value, type,
                            transaction                    ? transaction->WorkPlace
                            : BuiltinHost.CurrentWorkPlace ? BuiltinHost.CurrentWorkPlace()
                                                           : 1);
    case 5: return AnswerText(value, type, ShortStr(transaction ? TransactionGetDocument(*transaction) : ""));
    case 6:
        return AnswerText(value, type, ShortStr(transaction ? TransactionCommentPart(transaction->Comment, b.Number(10)) : ""));
    default:
        return AnswerLogical(value, type, transaction && DeleteSelectedTransaction(run, *transaction));
    }
}

LV_FUNCTION(FnTransactionOfDate) { return FnJournalItem(run, block, value, type, 0); }
LV_FUNCTION(FnTransactionCount) { return FnJournalItem(run, block, value, type, 1); }
LV_FUNCTION(FnPostingCount) { return FnJournalItem(run, block, value, type, 2); }
LV_FUNCTION(FnTransactionDate) { return FnJournalItem(run, block, value, type, 3); }
LV_FUNCTION(FnTransactionWorkPlace) { return FnJournalItem(run, block, value, type, 4); }
LV_FUNCTION(FnTransactionDocument) { return FnJournalItem(run, block, value, type, 5); }
LV_FUNCTION(FnTransactionComment) { return FnJournalItem(run, block, value, type, 6); }
LV_FUNCTION(FnPostingDebit) { return FnJournalItem(run, block, value, type, 7); }
LV_FUNCTION(FnPostingCredit) { return FnJournalItem(run, block, value, type, 8); }
LV_FUNCTION(FnPostingSum) { return FnJournalItem(run, block, value, type, 9); }
LV_FUNCTION(FnPostingQuantity) { return FnJournalItem(run, block, value, type, 10); }
LV_FUNCTION(FnDeleteTransaction) { return FnJournalItem(run, block, value, type, 11); }
