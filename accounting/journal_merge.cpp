// The chart and journal merges and the account check of the journal.
#include "accounting/journal_merge.h"

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "accounting/account_codes.h"
#include "accounting/account_dialogs.h"
#include "accounting/account_texts.h"
#include "accounting/chart_of_accounts.h"
#include "accounting/chart_operations.h"
#include "accounting/code_hierarchy.h"
#include "accounting/journal_batch.h"
#include "accounting/journal_table.h"
#include "accounting/journal_write_scope.h"
#include "db/tables/table_undo_log.h"
#include "accounting/opening_balances.h"
#include "accounting/program_tables.h"
#include "accounting/transaction_records.h"
#include "accounting/turnover_data.h"
#include "core/message_box.h"
#include "core/res_text.h"
#include "core/text_ops.h"
#include "db/tables/table_lock_hold.h"
#include "ui/waiter.h"

namespace {

enum : std::uint16_t {
  kTextMergeScanningJournal = 14217,
  kTextAccount = 14372,
  kTextTypeHere = 14450,
  kTextInDatabase = 14451,
  kTextTypeThere = 14452,
  kTextTakeType = 14453,
  kTextQuantitiesHere = 14454,
  kTextQuantitiesThere = 14455,
  kTextTakeQuantities = 14456,
  kTextMergingChart = 14457,
  kTextMergingJournal = 14458,
  kTextAccountsAdded = 14460,
  kTextTransactionsAdded = 14461,
  kTextNoSuchAccount = 16041,
};

// "Счёт <account>: <here-text> "<here>", <in database> <folder> <there-text>
// "<there>". <take it>" — the question ShowMessageBox ends in " ?".
std::string DifferenceQuestion(const TAccountRecord& account, std::uint16_t hereText, const ShortStr& here,
                               std::uint16_t thereText, const ShortStr& there, std::string_view folder,
                               std::uint16_t takeText)
{
    return ResText(kTextAccount) + " " + AccountDisplayText(account).Str() + ": " + ResText(hereText) + " \"" +
           here.Str() + "\", " + ResText(kTextInDatabase) + " " + std::string(folder) + " " + ResText(thereText) + " \"" +
           there.Str() + "\".\r\n" + ResText(takeText) + " ?";
}

int AskDifference(TWindowBase* owner, const std::string& question)
{
    return ShowMessageBoxShort(owner, question, BoxWarning | BoxYesNoCancel);
}

TOpeningAmounts OpeningOf(TPlOstTable* balances, std::string_view code)
{
    TOpeningAmounts amounts;
    if (!balances)
        return amounts;
    if (auto record = FindBalanceRecord(*balances, code)) {
        amounts.Sum = record->SumValue();
        amounts.Quantity = record->QuantityValue();
    }
    return amounts;
}

bool SetOpening(TPlOstTable* balances, const TAccountRecord& account, const TOpeningAmounts& amounts)
{
    return !balances || SetAccountBalanceIn(*balances, account, amounts.Sum, amounts.Quantity, false);
}

// What the chart merge does to one account, decided (asked) before anything
// is written. An account both hold is written from the record read again
// when the answers are written, with only the answers put on it.
struct TChartMergeStep {
    std::unique_ptr<TAccountRecord> Account;  // new, or one both hold as it is to be
    bool Added = false;
    bool SetSubTypes = false;                 // the sub-accounts take SubType
    std::uint16_t SubType = 0;
    int SubAccounts = 0;                      // their number, each an update
    bool Update = false;                      // the account held here rewritten
    bool TakeType = false;                    // with SubType
    // The quantity kind taken from the other database's account.
    std::unique_ptr<TAccountRecord> TakeQuantitiesFrom;
    bool SetOpening = false;
    TOpeningAmounts Opening;
};

// The quantity bits of the account given as the other database's account
// has them.
void TakeQuantityKind(TAccountRecord& account, const TAccountRecord& there)
{
    if (AccountIsQuantityLeaf(there)) {
        account.Flags |= kAccountQuantities;
        account.Unit = there.Unit;
        account.PriceType = there.PriceType;
        account.FixPrice = there.FixPrice;
    } else {
        account.Flags &= std::uint16_t(~kAccountQuantities);
    }
}

// Asks how an account both charts hold is reconciled (its type and
// quantity bits), into the step. Answers 0 decided, 1 cancelled.
int AskReconcile(TPlScetTable& target, TChartMergeStep& step, const TAccountRecord& there,
                 TPlOstTable* sourceBalances, std::string_view folder, TWindowBase* owner)
{
    TAccountRecord& here = *step.Account;
    const std::uint16_t typeHere = here.Flags & kAccountTypeBits, typeThere = there.Flags & kAccountTypeBits;
    if (typeHere != typeThere) {
        const int answer = AskDifference(owner, DifferenceQuestion(here, kTextTypeHere, AccountTypeText(&here),
                                                                   kTextTypeThere, AccountTypeText(&there), folder,
                                                                   kTextTakeType));
        if (answer == IDCANCEL)
            return 1;
        step.SetSubTypes = true;
        step.SubType = answer == IDYES ? typeThere : typeHere;
        if (answer == IDYES) {
            here.Flags = std::uint16_t((here.Flags & ~kAccountTypeBits) | typeThere);
            step.Update = true;
            step.TakeType = true;
        }
    }
    if ((here.Flags & kAccountQuantities) != (there.Flags & kAccountQuantities)) {
        const int answer = AskDifference(
            owner, DifferenceQuestion(here, kTextQuantitiesHere, QuantityKindText(&here), kTextQuantitiesThere,
                                      QuantityKindText(&there), folder, kTextTakeQuantities));
        if (answer == IDCANCEL)
            return 1;
        if (answer == IDYES) {
            TakeQuantityKind(here, there);
            step.TakeQuantitiesFrom = CopyAccountForMerge(there);
            step.Update = true;
            step.SetOpening = true;
            step.Opening = OpeningOf(sourceBalances, there.Code.View());
        }
    }
    return 0;
}

// Writes one decided step (the chart is locked); false when a write failed
// or the account is gone meanwhile.
bool WriteChartMergeStep(TPlScetTable& target, TPlOstTable* targetBalances, TChartMergeStep& step)
{
    if (step.Added) {
        TAccountRecord& account = *step.Account;
        return target.AppendRecord(&account) == kInsertOk && SetOpening(targetBalances, account, step.Opening);
    }
    const std::string code = step.Account->Code.Str();
    if (step.SetSubTypes && !SetSubAccountsType(target, code, step.SubType))
        return false;
    if (!step.Update && !step.SetOpening)
        return true;
    // The account as it is now: what another work place changed in it while
    // the questions were asked stays.
    std::unique_ptr<TAccountRecord> account = FindAccountInTable(target, code);
    if (!account)
        return false;
    if (step.TakeType)
        account->Flags = std::uint16_t((account->Flags & ~kAccountTypeBits) | (step.SubType & kAccountTypeBits));
    if (step.TakeQuantitiesFrom)
        TakeQuantityKind(*account, *step.TakeQuantitiesFrom);
    if (step.Update && !target.UpdateRecord(*account))
        return false;
    return !step.SetOpening || SetOpening(targetBalances, *account, step.Opening);
}

// The sub-account types an earlier step sets, on an account read from the
// target before any step is written, as the written chart will have them.
void ApplyEarlierSubTypes(const std::vector<TChartMergeStep>& steps, TAccountRecord& account)
{
    for (const TChartMergeStep& step : steps) {
        const std::string_view parent = step.Account->Code.View(), code = account.Code.View();
        if (!step.SetSubTypes || (step.SubType & kAccountTypeBits) == kAccountTypeBits)
            continue;
        if (code.size() > parent.size() + 1 && code.substr(0, parent.size()) == parent && code[parent.size()] == '/')
            account.Flags = std::uint16_t((account.Flags & ~kAccountTypeBits) | (step.SubType & kAccountTypeBits));
    }
}

}  // namespace

std::unique_ptr<TAccountRecord> CopyAccountForMerge(const TAccountRecord& source)
{
    auto copy = std::make_unique<TAccountRecord>();
    copy->CopyContentFrom(source);
    copy->Id = kNewRecordId;
    return copy;
}

std::unique_ptr<TTransactionRecord> CopyTransactionForMerge(const TTransactionRecord& source)
{
    auto copy = std::make_unique<TTransactionRecord>(source.Date);
    copy->Comment = source.Comment;
    TransactionSetDocument(*copy, TransactionGetDocument(source));
    copy->WorkPlace = source.WorkPlace;
    copy->Flags = source.Flags;
    for (const auto& posting : source.Postings)
        AddPosting(*copy, posting->Debit.View(), posting->Credit.View(), posting->Sum, posting->Quantity);
    ComputeFrozenMark(*copy);
    return copy;
}

bool MergeChart(TPlScetTable& target, TPlOstTable* targetBalances, TPlScetTable& source,
                TPlOstTable* sourceBalances, std::string_view folder, TWindowBase* owner, THozOpTable* journal)
{
    TWaiter* waiter = ShowWaiter(static_cast<std::int32_t>(source.GetRecordCount()), kTextMergingChart, 2);
    bool complete = true;
    auto stop = [&] {
        complete = false;
        return true;
    };
    std::int32_t done = 0, added = 0;
    // Every question is asked first and the answers written afterwards as
    // one unit: a Cancel or a refused write leaves the chart as it was.
    std::vector<TChartMergeStep> steps;
    std::set<std::string> addedCodes;
    source.ScanRecords([&](TDbRecord& record) {
        const auto& there = static_cast<const TAccountRecord&>(record);
        TChartMergeStep step;
        if (auto here = FindAccountInTable(target, there.Code.View())) {
            step.Account = std::move(here);
            ApplyEarlierSubTypes(steps, *step.Account);
            if (AskReconcile(target, step, there, sourceBalances, folder, owner) != 0)
                return stop();
        } else if (addedCodes.insert(there.Code.Str()).second) {
            step.Account = CopyAccountForMerge(there);
            step.Added = true;
            step.Opening = OpeningOf(sourceBalances, there.Code.View());
            ++added;
        }
        if (step.Account)
            steps.push_back(std::move(step));
        return !WaiterStep(waiter, ++done) && stop();
    });
    DisposeObject(waiter);
    if (!complete)
        return false;
    // The answers are written under the chart's and the balances' write
    // locks, over the chart as it is then: an account another work place
    // added meanwhile is not added twice, and the sub-accounts are counted
    // afresh.
    TTableLockHold hold(TTableLockHold::TKind::Write);
    if (!hold.Take({&target, targetBalances}, false))
        return false;
    added = 0;
    for (TChartMergeStep& step : steps) {
        if (step.Added && FindAccountInTable(target, step.Account->Code.View())) {
            step.Account.reset();
            continue;
        }
        added += step.Added ? 1 : 0;
        step.SubAccounts = 0;
        if (step.SetSubTypes)
            ForEachSubAccount(target, step.Account->Code.View(),
                              [&](TCatalogRecord&) { ++step.SubAccounts; return false; }, kSubAccountsAll);
    }
    std::erase_if(steps, [](const TChartMergeStep& step) { return !step.Account; });
    // Every statement takes an event ID: an added or rewritten account,
    // each sub-account given a type, and a balance set (at most a removal
    // and an insertion).
    // Sub-accounts the merge adds before their group's type is set are
    // counted in too.
    int chartIds = 0, balanceIds = 0;
    for (const TChartMergeStep& step : steps) {
        chartIds += (step.Added || step.Update ? 1 : 0) + step.SubAccounts + (step.SetSubTypes ? added : 0);
        balanceIds += step.Added || step.SetOpening ? 2 : 0;
    }
    std::optional<TJournalWriteScope> unit;
    // Without a journal no engine transaction guards the steps: an undo log
    // takes them back.
    std::optional<TTableUndoLog> undo;
    if (journal) {
        std::vector<std::pair<ShortStr, int>> ids = {{target.TableName, chartIds}};
        if (targetBalances)
            ids.emplace_back(targetBalances->TableName, balanceIds);
        unit.emplace(*journal, ids);
        if (!unit->Started())
            return false;
    } else {
        undo.emplace();
    }
    for (TChartMergeStep& step : steps)
        if (!WriteChartMergeStep(target, targetBalances, step))
            return false;
    if (unit && !unit->Commit())
        return false;
    if (undo && !undo->Keep())
        return false;
    if (added > 0)
        ShowInfoBox(owner, FormatShort1(LoadResString(kTextAccountsAdded), IntToShort(added)).View());
    return true;
}

bool MergeJournal(THozOpTable& target, THozOpTable& source, bool skipDuplicateCheck, TWindowBase* owner)
{
    TWaiter* waiter = ShowWaiter(static_cast<std::int32_t>(source.GetRecordCount()), kTextMergingJournal, 2);
    bool complete = true;
    auto stop = [&] {
        complete = false;
        return true;
    };
    std::int32_t done = 0;
    DayNumber shownDate = kNoDate;
    // What goes over is gathered first and written as one unit: a stop or
    // a refused write leaves the journal as it was, and a repeated merge
    // finds nothing half done.
    std::vector<std::unique_ptr<TTransactionRecord>> copies;
    // The target's transactions of the source transaction's date as they
    // were before the merge: two equal source transactions both go over.
    std::vector<std::unique_ptr<TTransactionRecord>> sameDate;
    source.ScanRecords([&](TDbRecord& record) {
        const auto& transaction = static_cast<const TTransactionRecord&>(record);
        bool present = false;
        if (!skipDuplicateCheck) {
            if (transaction.Date != shownDate) {
                shownDate = transaction.Date;
                sameDate.clear();
                std::vector<std::int32_t> numbers;
                if (!TransactionNumbersOfDate(target, shownDate, numbers))
                    return stop();
                for (std::int32_t number : numbers)
                    if (auto stored = target.FindTransaction(number))
                        sameDate.push_back(std::move(stored));
            }
            for (const auto& stored : sameDate)
                if (TransactionsEqual(*stored, transaction)) {
                    present = true;
                    break;
                }
        }
        if (!present)
            copies.push_back(CopyTransactionForMerge(transaction));
        return !WaiterStep(waiter, ++done) && stop();
    });
    DisposeObject(waiter);
    if (!complete || !AppendTransactionsAsOneUnit(target, copies))
        return false;
    if (!copies.empty())
        ShowInfoBox(owner, FormatShort1(LoadResString(kTextTransactionsAdded), IntToShort(std::int32_t(copies.size()))).View());
    return true;
}

bool CheckJournalAccounts(THozOpTable& journal, TPlScetTable& chart, TWindowBase* owner)
{
    TWaiter* waiter = ShowWaiter(static_cast<std::int32_t>(journal.GetRecordCount()), kTextMergeScanningJournal, 2);
    bool complete = true;
    auto stop = [&] {
        complete = false;
        return true;
    };
    std::int32_t done = 0;
    // Answers false when the check is to end.
    auto checkCode = [&](TTransactionRecord& transaction, std::string code) {
        auto account = FindAccountInTable(chart, code);
        if (account && !AccountIsGroup(*account))
            return true;
        if (!account) {
            const ShortStr row = IntToShort(journal.RowOfRecord(transaction) + 1);
            if (!AskYesNo(owner, FormatShort2(LoadResString(kTextNoSuchAccount), ShortStr(code), row).View(),
                          BoxQuestion | BoxYesNo))
                return false;
        }
        std::string destination = code + "/", old = code;
        if (destination.size() > size_t(kPostingCodeMax))
            destination.resize(kPostingCodeMax);
        if (!MoveAccountPostings(owner, chart, journal, kMoveSourceFixed, destination, old))
            return false;
        // The move gave the stored postings of that very code the new one:
        // the transaction in hand follows, its other codes are checked as
        // they stand.
        for (auto& posting : transaction.Postings) {
            if (posting->Debit.View() == old)
                posting->Debit = ShortStr(ReplaceCodePrefix(posting->Debit.View(), old, destination));
            if (posting->Credit.View() == old)
                posting->Credit = ShortStr(ReplaceCodePrefix(posting->Credit.View(), old, destination));
        }
        return true;
    };
    journal.ScanRecords([&](TDbRecord& record) {
        auto& transaction = static_cast<TTransactionRecord&>(record);
        for (size_t i = 0; i < transaction.Postings.size(); ++i) {
            if (!checkCode(transaction, transaction.Postings[i]->Debit.Str()) ||
                !checkCode(transaction, transaction.Postings[i]->Credit.Str()))
                return stop();
        }
        return !WaiterStep(waiter, ++done) && stop();
    });
    DisposeObject(waiter);
    return complete;
}

bool MergeDatabaseInto(hBdeDb source, std::string_view folder, bool withJournal, bool skipDuplicateCheck,
                       TWindowBase* owner)
{
    if (!PlScetTable || (withJournal && !HozOpTable))
        return false;
    InvalidateTurnoverCache();
    auto chart = std::make_unique<TPlScetTable>(source, kTableReadOnly);
    auto balances = std::make_unique<TPlOstTable>(source, kTableReadOnly);
    std::unique_ptr<THozOpTable> journal;
    if (withJournal)
        journal = std::make_unique<THozOpTable>(source, kTableReadOnly);
    if (!chart->Construct() || !balances->Construct() ||
        (journal && (!journal->Construct() || !journal->Postings)))
        return false;
    bool merged = MergeChart(*PlScetTable, PlOstTable, *chart, balances.get(), folder, owner, HozOpTable);
    if (merged) {
        if (journal) {
            THozOpTable::JournalChanged = true;
            merged = MergeJournal(*HozOpTable, *journal, skipDuplicateCheck, owner);
        }
        // The accounts the postings name are checked after any change.
        if (HozOpTable && !CheckJournalAccounts(*HozOpTable, *PlScetTable, owner))
            merged = false;
    }
    NotifyChartOfAccountsChanged();
    return merged;
}
