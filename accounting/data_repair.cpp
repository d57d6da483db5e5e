// Checks and repairs of the accounting data.
#include "accounting/data_repair.h"

#include <algorithm>
#include <map>
#include <memory>
#include <set>

#include "accounting/account_codes.h"
#include "accounting/chart_of_accounts.h"
#include "accounting/journal_table.h"
#include "accounting/journal_write_scope.h"
#include "accounting/opening_balances.h"
#include "accounting/transaction_records.h"
#include "core/res_text.h"
#include "db/tables/table_backup.h"
#include "ui/waiter.h"

// Finds faults in account codes, group marks and postings, and repairs them. A check reads the
// tables into memory copies and fills lists of problems that carry record ids; a repair then walks
// such a list, picks entries by flag or code, and reaches the stored rows by id.
// ApplyAccountRepair turns a choice of rows into calls of FixAccounts, which hands forbidden
// characters to a method of its own. Account codes change in the chart first, then in the balance,
// and in the postings by one pass at the end. Runs index the posting list of the same check, so
// the two lists must stay together and in order.
std::function<bool(const std::string& code, const std::string& existing, char& replacement)> AskOtherReplacementHook;

namespace {

enum : std::uint16_t {
  kTextRepairCheckingChart = 14018,
  kTextCleaningPostings = 18034,
  kTextMovedComment = 18071,
  kTextFixingGroups = 18073,
  kTextChangingPostings = 18074,
  kTextCheckingPostings = 18075,
};
// A parent level made by a repair: a two-sided group that keeps quantities.
constexpr std::uint16_t kMadeParentFlags = 23;
// The account itself, made for a code that a posting uses, gets every type bit; the levels made
// above it get the parent flags instead.
constexpr std::uint16_t kMadeAccountFlags = kAccountTypeBits;

using TAccounts = std::vector<std::unique_ptr<TAccountRecord>>;

// Copies the chart into memory so that callers can change rows without a scan under way. The
// callback returns false to go on, and a scan that reached the end gives -1, so ok tells a full
// read from a broken one.
TAccounts ReadAccounts(TPlScetTable& chart, bool& ok)
{
    TAccounts accounts;
    ok = chart.ScanRecords([&](TDbRecord& record) {
             auto copy = std::make_unique<TAccountRecord>();
             copy->CopyContentFrom(static_cast<TAccountRecord&>(record));
             // Identity and table are set apart from the content; FixGroupFlags needs them to
             // write these same copies back with UpdateRecord.
             CopyRecordIdentity(*copy, record);
             copy->Table = &chart;
             accounts.push_back(std::move(copy));
             return false;
         }) == -1;
    return accounts;
}

// The codes of the chart with the index of their first account.
std::map<std::string, std::size_t> CodeIndex(const TAccounts& accounts)
{
    // emplace leaves a key that is already there alone, so duplicates keep the lowest index: the
    // codes 10, 20, 10 give 10 -> 0 and 20 -> 1.
    std::map<std::string, std::size_t> codes;
    for (std::size_t i = 0; i < accounts.size(); ++i)
        codes.emplace(accounts[i]->Code.Str(), i);
    return codes;
}

// The map is sorted, so the first key not below the code plus a slash is a sub-account if there is
// one. For 10 the search starts at "10/": 10/1 counts, while 100 fails the prefix test. Searching
// from the bare code could stop at a key such as 10-1, which sorts before "10/".
bool HasSubAccounts(const std::map<std::string, std::size_t>& codes, const std::string& code)
{
    const std::string below = code + "/";
    auto it = codes.lower_bound(below);
    return it != codes.end() && it->first.compare(0, below.size(), below) == 0;
}

// Copies the postings field by field. RewritePostingCodes writes these copies back, so a stored
// field left out here would go back with its default value. A journal without a postings table
// gives an empty list and ok false.
std::vector<std::unique_ptr<TPostingRecord>> ReadPostings(THozOpTable& journal, bool& ok)
{
    std::vector<std::unique_ptr<TPostingRecord>> postings;
    ok = journal.Postings && journal.Postings->ScanRecords([&](TDbRecord& record) {
                                 const auto& from = static_cast<TPostingRecord&>(record);
                                 auto copy = std::make_unique<TPostingRecord>(from.Debit.View(), from.Credit.View(),
                                                                              from.Sum, from.Quantity);
                                 copy->Flags = from.Flags;
                                 copy->Date = from.Date;
                                 copy->TransactionNumber = from.TransactionNumber;
                                 copy->NumberInTransaction = from.NumberInTransaction;
                                 copy->NumberInDate = from.NumberInDate;
                                 CopyRecordIdentity(*copy, record);
                                 copy->Table = journal.Postings.get();
                                 postings.push_back(std::move(copy));
                                 return false;
                             }) == -1;
    return postings;
}

// Reads one posting afresh by id; the caller owns it and must test for null. The problem lists
// hold only codes, ids and flags, so a repair needs the stored row before it can change or delete
// it.
std::unique_ptr<TPostingRecord> FindPosting(THozOpTable& journal, std::int32_t id)
{
    return std::unique_ptr<TPostingRecord>(static_cast<TPostingRecord*>(journal.Postings->FindByKey(id, 0)));
}

// The postings go to a new transaction of the date (a new transaction is
// the current work place's). The new one is written before the old rows go, as
// one unit of the journal; where no engine transaction guards the unit
// (dBASE, server) a failed delete puts back the rows already gone and
// takes the new transaction back.
bool MoveToNewTransaction(THozOpTable& journal, DayNumber date, std::vector<std::unique_ptr<TPostingRecord>>& members)
{
    TProvodTable& table = *journal.Postings;
    auto transaction = std::make_unique<TTransactionRecord>(date);
    transaction->Comment = LoadResString(kTextMovedComment).Str();
    for (const auto& posting : members) {
        // The copies carry no id, date or number of the old rows. The members themselves stay
        // untouched, because the deletes below still need their identity.
        auto moved = std::make_unique<TPostingRecord>(posting->Debit.View(), posting->Credit.View(), posting->Sum,
                                                      posting->Quantity);
        moved->Flags = posting->Flags;
        transaction->Postings.push_back(std::move(moved));
    }
    const int count = static_cast<int>(members.size());
    // Each posting is written once and deleted once, hence twice the count: a run of 3 postings
    // asks for 6.
    TJournalWriteScope unit(journal, 1, 2 * count);
    if (!unit.Started() || journal.AppendRecord(transaction.get()) != kInsertOk)
        return false;
    // A refused delete leaves the unit uncommitted: it takes back the new
    // transaction and the deletes before (rolled back, or through its undo
    // log, which says so when it cannot).
    for (const auto& member : members)
        if (!table.DeleteRecord(*member, true))
            return false;
    return unit.Commit();
}

// Deletes the postings of a run as one unit: all of them or, when a delete
// fails, none.
bool DeleteRun(THozOpTable& journal, std::vector<std::unique_ptr<TPostingRecord>>& members)
{
    TProvodTable& table = *journal.Postings;
    // Each statement takes an event ID.
    TJournalWriteScope unit(journal, 0, static_cast<int>(members.size()));
    // Nothing is deleted outside a started unit, as a refusal halfway could not then be taken
    // back.
    if (!unit.Started())
        return false;
    // A refused delete leaves the unit uncommitted: it takes back the
    // deletes before (rolled back, or through its undo log).
    for (const auto& member : members)
        if (!table.DeleteRecord(*member, true))
            return false;
    return unit.Commit();
}

// Gives the postings of a run the transaction's date and number in its
// date, numbered after its own postings, as one unit.
bool MoveRunToTransaction(THozOpTable& journal, TTransactionRecord& transaction,
                          std::vector<std::unique_ptr<TPostingRecord>>& members)
{
    TProvodTable& table = *journal.Postings;
    TJournalWriteScope unit(journal, 0, static_cast<int>(members.size()));
    if (!unit.Started())
        return false;
    // The run is numbered on from the highest number the transaction's own postings hold: with 1,
    // 2 and 3 there, a run of two gets 4 and 5. With no own postings loaded it starts at 1.
    std::int16_t highest = 0;
    if (journal.LoadTransactionPostings(transaction))
        for (const auto& own : transaction.Postings)
            highest = std::max(highest, own->NumberInTransaction);
    // A refused write leaves the unit uncommitted: it takes back the writes
    // before (rolled back, or through its undo log).
    for (const auto& member : members) {
        // The transaction number is left alone: the caller found the transaction by the number
        // these postings already share, and only the date and the number in the date were out of
        // step.
        member->Date = transaction.Date;
        member->NumberInDate = transaction.NumberInDate;
        member->NumberInTransaction = ++highest;
        if (!table.UpdateRecord(*member))
            return false;
    }
    return unit.Commit();
}

// Gives every posting the codes the change makes of its debit and credit
// codes; false when a write failed.
bool RewritePostingCodes(THozOpTable& journal, std::uint16_t waiterText,
                         const std::function<std::string(std::string_view)>& change)
{
    // The table is read to its end before the first write, so no row changes during the scan. ok
    // starts as the result of that read and can only turn false afterwards.
    bool ok = false;
    auto postings = ReadPostings(journal, ok);
    TWaiter* waiter = ShowWaiter(static_cast<std::int32_t>(postings.size()), waiterText, 0);
    std::int32_t done = 0;
    for (auto& posting : postings) {
        WaiterStep(waiter, done++);
        const std::string debit = change(posting->Debit.View()), credit = change(posting->Credit.View());
        // change is asked about every posting, so most of its answers may be the code it was
        // given; such rows cost no write.
        if (debit == posting->Debit.View() && credit == posting->Credit.View())
            continue;
        posting->Debit = ShortStr(debit);
        posting->Credit = ShortStr(credit);
        // The update stands left of && so that it still runs after an earlier one failed. One
        // refused posting makes the result false but does not keep the others from being
        // rewritten.
        ok = journal.Postings->UpdateRecord(*posting) && ok;
    }
    DisposeObject(waiter);
    return ok;
}

// Renames the account in the chart and then its balance record, stopping at the first refused
// write. The postings are not touched here; the callers rewrite them in one pass once their list
// is done.
bool RenameAccount(TPlScetTable& chart, TPlOstTable& balances, std::int32_t id, const std::string& code)
{
    std::unique_ptr<TAccountRecord> account(static_cast<TAccountRecord*>(chart.FindByKey(id, 0)));
    if (!account)
        return false;
    // The balance is tied to the account by code, not by id, so it has to be looked up before the
    // code is overwritten.
    auto balance = FindBalanceRecord(balances, account->Code.View());
    account->Code = ShortStr(code);
    if (!chart.PostRecord(account.get()))
        return false;
    // An account may have no balance record; the rename is then complete with the chart row.
    if (!balance)
        return true;
    balance->Code = ShortStr(code);
    return balances.PostRecord(balance.get());
}

// The chart row goes by id and the balance by code. The balance is only deleted after the chart
// delete succeeded, so a refused account keeps its balance.
bool DeleteAccount(TPlScetTable& chart, TPlOstTable& balances, const TAccountProblem& problem)
{
    return DeleteRecordByKey(chart, problem.Id) && DeleteAccountBalance(balances, problem.Code.View());
}

// Creates the code's missing parent levels from its direct parent up, and
// the account itself when asked.
bool CreateMissingLevels(TPlScetTable& chart, std::set<std::string>& codes, std::string_view code, bool withItself)
{
    // Levels count from 0, and the deepest one is the code itself. For 10/2/3 the walk tries 10/2
    // and then 10, with 10/2/3 ahead of them when the account itself is wanted. A code of one
    // level has no parent to make.
    const int deepest = CodeLevelCount(code);
    for (int level = withItself ? deepest : deepest - 1; level >= 0; --level) {
        const std::string prefix = CodeLevelPrefix(code, level);
        // The first level found in the chart ends the walk; the levels above it are not looked at.
        if (codes.count(prefix))
            break;
        TAccountRecord account(prefix, level == deepest ? kMadeAccountFlags : kMadeParentFlags, "");
        account.Table = &chart;
        if (chart.InsertRecord(account) != kInsertOk)
            return false;
        // The caller's set grows with the chart. If 10/2/3 and 10/2/4 both lack 10/2, the first
        // call makes it and the second finds it here instead of inserting it twice.
        codes.insert(prefix);
    }
    return true;
}

// Duplicate codes fall together in the set. After a broken read it holds only part of the chart,
// so callers must test ok before they take a code for missing or free.
std::set<std::string> ChartCodes(TPlScetTable& chart, bool& ok)
{
    std::set<std::string> codes;
    for (const auto& account : ReadAccounts(chart, ok))
        codes.insert(account->Code.Str());
    return codes;
}

// An empty old code is no filter and lets every code through; otherwise the whole code must match,
// not just its beginning.
bool Concerns(std::string_view code, std::string_view oldCode) { return oldCode.empty() || code == oldCode; }

// The new code in place of the old one; other codes as they are.
std::string MovedCode(std::string_view code, std::string_view oldCode, std::string_view newCode)
{
    // An empty old code matches nothing here, the reverse of Concerns, so a change without an old
    // code leaves both sides of a posting as they are.
    return std::string(!oldCode.empty() && code == oldCode ? newCode : code);
}

// Each forbidden character is replaced one for one, so the length stays the same: 10*1|2 with '-'
// becomes 10-1-2. Different codes can end up equal, which the caller has to check.
std::string ReplacedCharacters(std::string_view code, char replacement)
{
    std::string out(code);
    for (char& c : out)
        if (kForbiddenCodeCharacters.find(c) != std::string_view::npos)
            c = replacement;
    return out;
}

// Kind 1: a new code for each listed account.
bool FixForbiddenCharacters(TPlScetTable& chart, TPlOstTable& balances, THozOpTable& journal,
                            std::string_view oldCode, std::string_view newCode, char replacement,
                            TAccountProblems& list)
{
    bool ok = false;
    std::set<std::string> codes = ChartCodes(chart, ok);
    if (!ok)
        return false;
    // Collects old code -> new code while the chart is being changed, for the single posting pass
    // at the end.
    std::map<std::string, std::string> renamed;
    std::set<std::string> removed;
    for (TAccountProblem& problem : list) {
        const std::string code = problem.Code.Str();
        if ((problem.Flags & kProblemRepaired) || (!oldCode.empty() && code.compare(0, oldCode.size(), oldCode) != 0))
            continue;
        char character = replacement;
        bool repaired = true;
        for (;;) {
            const std::string target = newCode.empty() ? ReplacedCharacters(code, character)
                                                       : ReplaceCodePrefix(code, oldCode, newCode);
            // A code counts as taken when it is in the chart or was given out earlier in this
            // loop. With '-', 10*1 and 10|1 both become 10-1: the first is renamed and the second
            // finds the code in the set.
            if (!codes.count(target)) {
                if (!RenameAccount(chart, balances, problem.Id, target))
                    return false;
                codes.erase(code);
                codes.insert(target);
                renamed[code] = target;
                break;
            }
            // other starts as the current character, so the answers can be told apart. A different
            // character tries again with a new target, the same one leads to the delete below, and
            // a refusal or a zero leaves the account as a problem.
            char other = character;
            const bool asked = newCode.empty() && AskOtherReplacementHook &&
                               AskOtherReplacementHook(code, target, other);
            if (asked && other != 0 && other != character) {
                character = other;
                continue;
            }
            // Reached only when the target code is taken. A typed code gives no other character to
            // try, so the hook is not asked and the account goes at once, together with its
            // balance.
            if (!newCode.empty() || (asked && other == character)) {
                if (!DeleteAccount(chart, balances, problem))
                    return false;
                codes.erase(code);
                removed.insert(code);
                break;
            }
            // Left as it is: still a problem.
            repaired = false;
            break;
        }
        if (repaired)
            problem.Flags |= kProblemRepaired;
    }
    if (renamed.empty())
        return true;
    // Each posting code is looked up once under its old name, so a code that has just been changed
    // is not changed again by another entry of the map.
    return RewritePostingCodes(journal, kTextChangingPostings, [&](std::string_view code) {
        auto it = renamed.find(std::string(code));
        return it == renamed.end() ? std::string(code) : it->second;
    });
}

}  // namespace

bool IsReplacementCharacter(char c)
{
    // The cast matters where char is signed: bytes from 0x80 up, such as national letters, would
    // be negative there and fail the comparison with the blank.
    return static_cast<unsigned char>(c) > ' ' && c != '/' && kForbiddenCodeCharacters.find(c) == std::string_view::npos;
}

// Works level by level: "10 /2  /3" gives "10/2/3". Only blanks at the end of a level go, so "10/
// 2" stays as it is, and a level of nothing but blanks becomes empty while its slash is kept.
std::string CodeWithoutLevelBlanks(std::string_view code)
{
    std::string out;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = code.find('/', start);
        std::string_view level = code.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        while (!level.empty() && level.back() == ' ')
            level.remove_suffix(1);
        out += level;
        // The last level gets no slash, so a code without any slash passes the loop once and
        // returns here.
        if (end == std::string_view::npos)
            return out;
        out += '/';
        start = end + 1;
    }
}

bool CheckAccounts(TPlScetTable& chart, TPlOstTable&, int mode, TAccountProblems& listA, TAccountProblems& listB)
{
    // Both lists are emptied before the read, so a failed check leaves no results of an earlier
    // one behind.
    listA.clear();
    listB.clear();
    bool ok = false;
    TWaiter* waiter = ShowWaiter(0, kTextRepairCheckingChart, 0);
    const TAccounts accounts = ReadAccounts(chart, ok);
    DisposeObject(waiter);
    if (!ok)
        return false;
    const auto codes = CodeIndex(accounts);
    for (const auto& account : accounts) {
        const std::string code = account->Code.Str();
        // With duplicate codes, Row points at the first account of the code while Id is this
        // record's own, so a repair by id reaches the right one of them.
        TAccountProblem problem{account->Code, std::int32_t(codes.at(code)), account->Id, 0};
        const int deepest = CodeLevelCount(code);
        switch (mode) {
            case kCheckMissingParents:
                // Only the direct parent is tested. With 10/2 present and 10 missing, 10/2 is
                // listed but 10/2/3 is not; making 10 for the former puts both right.
                if (deepest > 0 && !codes.count(CodeLevelPrefix(code, deepest - 1)))
                    listA.push_back(problem);
                break;
            case kCheckForbiddenCharacters: {
                const std::size_t at = code.find_first_of(kForbiddenCodeCharacters);
                if (at == std::string::npos)
                    break;
                listB.push_back(problem);
                const int first = static_cast<int>(std::count(code.begin(), code.begin() + long(at), '/'));
                bool anyLevel = false;
                for (int level = first; level < deepest && !anyLevel; ++level)
                    anyLevel = codes.count(CodeLevelPrefix(code, level)) != 0;
                if (!anyLevel)
                    listA.push_back(problem);
                break;
            }
            case kCheckBlanks:
                if (CodeWithoutLevelBlanks(code) != code)
                    listA.push_back(problem);
                break;
            default:
                break;
        }
    }
    return true;
}

bool CheckPostings(TPlScetTable& chart, THozOpTable& journal, TTransactionRuns& runs, TPostingProblems& problems,
                   int mode)
{
    runs.clear();
    problems.clear();
    bool ok = false;
    TWaiter* waiter = ShowWaiter(0, kTextCheckingPostings, 0);
    const auto postings = ReadPostings(journal, ok);
    std::map<std::string, std::uint16_t> accountFlags;
    // The chart is read only after the postings came through whole: ReadAccounts sets ok anew and
    // would hide their failure. Checking runs needs no accounts at all.
    if (ok && mode != kCheckRuns) {
        for (const auto& account : ReadAccounts(chart, ok))
            accountFlags.emplace(account->Code.Str(), account->Flags);
    }
    DisposeObject(waiter);
    if (!ok)
        return false;
    if (mode != kCheckRuns) {
        for (const auto& posting : postings) {
            auto debit = accountFlags.find(posting->Debit.Str()), credit = accountFlags.find(posting->Credit.Str());
            std::uint8_t flags = 0;
            if (mode == kCheckMissingAccounts) {
                // Each side adds its own bit, so a posting with both accounts missing gets 4 + 8 =
                // 12 and is listed once.
                flags = std::uint8_t((debit == accountFlags.end() ? kProblemDebit : 0) |
                                     (credit == accountFlags.end() ? kProblemCredit : 0));
            } else if (debit != accountFlags.end() && credit != accountFlags.end()) {
                // Postings with a missing account are left to the other mode; here both accounts
                // exist and one or both are groups.
                flags = std::uint8_t(((debit->second & kAccountGroup) ? kProblemDebit : 0) |
                                     ((credit->second & kAccountGroup) ? kProblemCredit : 0));
            }
            if (flags)
                problems.push_back({posting->Debit, posting->Credit, posting->Id, flags});
        }
        return true;
    }
    // Keeps each lookup by transaction number, a null result included, so further runs of the same
    // number do not search the journal again.
    std::map<std::int32_t, std::unique_ptr<TTransactionRecord>> transactions;
    for (std::size_t i = 0; i < postings.size();) {
        const TPostingRecord& first = *postings[i];
        std::size_t end = i + 1;
        // A run is made of neighbours in table order that agree in date, number and number in
        // date. The same number met again further down starts another run.
        while (end < postings.size() && postings[end]->Date == first.Date &&
               postings[end]->TransactionNumber == first.TransactionNumber &&
               postings[end]->NumberInDate == first.NumberInDate)
            ++end;
        auto found = transactions.find(first.TransactionNumber);
        if (found == transactions.end())
            found = transactions.emplace(first.TransactionNumber, journal.FindTransaction(first.TransactionNumber)).first;
        const TTransactionRecord* transaction = found->second.get();
        if (!transaction || transaction->Date != first.Date || transaction->NumberInDate != first.NumberInDate) {
            // First is taken before the postings are added, so it is the index of the run's first
            // one: runs of 2 and 3 postings get First 0 and 2. The number -1 marks a missing
            // transaction, as opposed to one that disagrees.
            runs.push_back({first.Date, std::int32_t(problems.size()), std::int32_t(end - i), first.NumberInDate,
                            transaction ? first.TransactionNumber : -1, 0});
            for (std::size_t k = i; k < end; ++k)
                problems.push_back({postings[k]->Debit, postings[k]->Credit, postings[k]->Id, 0});
        }
        i = end;
    }
    return true;
}

bool FixGroupFlags(TPlScetTable& chart)
{
    bool ok = false;
    TAccounts accounts = ReadAccounts(chart, ok);
    if (!ok)
        return false;
    // Built once for the whole loop, which is enough because only flags change here, never codes.
    const auto codes = CodeIndex(accounts);
    TWaiter* waiter = ShowWaiter(static_cast<std::int32_t>(accounts.size()), kTextFixingGroups, 0x2000);
    std::int32_t done = 0;
    for (auto& account : accounts) {
        // A stop asked for through the waiter gives false, but the accounts written so far keep
        // their new flags.
        if (!WaiterStep(waiter, done++)) {
            ok = false;
            break;
        }
        const std::string code = account->Code.Str();
        const bool group = HasSubAccounts(codes, code);
        if (group == AccountIsGroup(*account))
            continue;
        // Kept for the climb below. An account that becomes a group loses its type bits; one that
        // stops being a group keeps them.
        const std::uint16_t type = account->Flags & kAccountTypeBits;
        account->Flags = group ? std::uint16_t((account->Flags | kAccountGroup) & ~kAccountTypeBits)
                               : std::uint16_t(account->Flags & ~kAccountGroup);
        if (!chart.UpdateRecord(*account)) {
            ok = false;
            break;
        }
        if (group || !type)
            continue;
        // An account that is no longer a group hands its type bits to the levels above it, nearest
        // first. Levels missing from the chart are skipped, and one that already has every type
        // bit ends the climb.
        for (int level = CodeLevelCount(code) - 1; level >= 0; --level) {
            auto parent = codes.find(CodeLevelPrefix(code, level));
            if (parent == codes.end())
                continue;
            // This is the shared copy, not a fresh read, so when the outer loop or a later climb
            // reaches the same account it starts from the joined bits.
            TAccountRecord& upper = *accounts[parent->second];
            if ((upper.Flags & kAccountTypeBits) == kAccountTypeBits)
                break;
            upper.Flags |= type;
            if (!chart.UpdateRecord(upper)) {
                ok = false;
                break;
            }
        }
    }
    DisposeObject(waiter);
    return ok;
}

bool FixAccounts(TPlScetTable& chart, TPlOstTable& balances, THozOpTable& journal, bool remove,
                 std::string_view oldCode, std::string_view newCode, char replacement, int kind,
                 TAccountProblems& list)
{
    // Only the repair of forbidden characters has its own method; deleting such accounts runs
    // through the loop below like the other kinds.
    if (kind == kCheckForbiddenCharacters && !remove)
        return FixForbiddenCharacters(chart, balances, journal, oldCode, newCode, replacement, list);
    bool ok = false;
    std::set<std::string> codes = ChartCodes(chart, ok);
    if (!ok)
        return false;
    for (TAccountProblem& problem : list) {
        const std::string code = problem.Code.Str();
        if ((problem.Flags & kProblemRepaired) || !Concerns(code, oldCode))
            continue;
        if (remove) {
            if (!DeleteAccount(chart, balances, problem))
                return false;
        } else if (kind == kCheckBlanks) {
            const std::string cleaned = CodeWithoutLevelBlanks(code);
            // Another account already has the cleaned code, so this one is not renamed and stays
            // unmarked in the list.
            if (codes.count(cleaned))
                continue;
            if (!RenameAccount(chart, balances, problem.Id, cleaned))
                return false;
            // The set follows the rename, so a second code that cleans to the same text, such as
            // "10" with two blanks after one with a single blank, finds it taken.
            codes.erase(code);
            codes.insert(cleaned);
        } else if (!CreateMissingLevels(chart, codes, code, false)) {
            return false;
        }
        problem.Flags |= kProblemRepaired;
    }
    // The pass cleans every posting code, whether or not an account in the list carried it.
    // Deleting accounts and creating parents change no posting.
    if (kind == kCheckBlanks && !remove)
        return RewritePostingCodes(journal, kTextCleaningPostings,
                                   [](std::string_view code) { return CodeWithoutLevelBlanks(code); });
    return true;
}

bool ApplyAccountRepair(TPlScetTable& chart, TPlOstTable& balances, THozOpTable& journal, std::uint16_t command,
                        char replacement, std::string_view oldCode, std::string_view newCode, std::size_t rowsChosen,
                        TAccountProblems& list, int mode)
{
    const bool remove = command == kRepairDelete;
    if (rowsChosen == 1) {
        // A typed code renames the account whatever the list.
        const int kind = !remove && !newCode.empty() ? kCheckForbiddenCharacters : mode;
        return FixAccounts(chart, balances, journal, remove, oldCode, remove ? "" : newCode, replacement, kind, list);
    }
    // Choosing every row takes the list as a whole, without looking at the selected flags. An
    // empty list also ends here and has nothing to do.
    if (rowsChosen >= list.size())
        return FixAccounts(chart, balances, journal, remove, "", "", replacement, mode, list);
    for (TAccountProblem& problem : list) {
        // FixAccounts marks each row its code filter matched, so an earlier turn may already have
        // repaired this one, as with duplicate codes.
        if (!(problem.Flags & kProblemSelected) || (problem.Flags & kProblemRepaired))
            continue;
        const std::string code = problem.Code.Str();
        if (!FixAccounts(chart, balances, journal, remove, code, "", replacement, mode, list))
            return false;
        problem.Flags |= kProblemRepaired;
    }
    return true;
}

bool FixPostings(TPlScetTable& chart, THozOpTable& journal, int action, TTransactionRuns& runs,
                 TPostingProblems& postings, std::string_view oldCode, std::string_view newCode,
                 std::uint16_t command)
{
    TProvodTable& table = *journal.Postings;
    // Action 0 treats the selected postings one by one by command; other values treat the selected
    // runs and leave the command unused.
    if (action == 0) {
        bool ok = false;
        std::set<std::string> codes = ChartCodes(chart, ok);
        if (!ok)
            return false;
        for (TPostingProblem& problem : postings) {
            if (!(problem.Flags & kProblemSelected) ||
                !(oldCode.empty() || problem.Debit == oldCode || problem.Credit == oldCode))
                continue;
            if (command == kRepairCreate) {
                // Both sides are looked at, each against the old code filter. Codes made on the
                // way join the set, so the next posting with the same code makes nothing.
                for (const ShortStr* code : {&problem.Credit, &problem.Debit})
                    if (Concerns(code->View(), oldCode) && !codes.count(code->Str()) &&
                        !CreateMissingLevels(chart, codes, code->View(), true))
                        return false;
            } else {
                // A posting that is gone ends the repair with false; what was done for the
                // postings before it stays done.
                auto posting = FindPosting(journal, problem.Id);
                if (!posting)
                    return false;
                if (command == kRepairDelete) {
                    if (!table.DeleteRecord(*posting, true))
                        return false;
                } else {
                    // Only a side equal to the old code changes: with 10 -> 11, a posting of debit
                    // 10 and credit 20 becomes 11 and 20.
                    const std::string debit = MovedCode(posting->Debit.View(), oldCode, newCode);
                    const std::string credit = MovedCode(posting->Credit.View(), oldCode, newCode);
                    if (debit != posting->Debit.View() || credit != posting->Credit.View()) {
                        posting->Debit = ShortStr(debit);
                        posting->Credit = ShortStr(credit);
                        if (!table.UpdateRecord(*posting))
                            return false;
                    }
                }
            }
            problem.Flags |= kProblemRepaired;
        }
        return true;
    }
    for (TTransactionRun& run : runs) {
        if (!(run.Flags & kProblemSelected))
            continue;
        std::vector<std::unique_ptr<TPostingRecord>> members;
        // First and Count index the posting list of the same check: First 2 and Count 3 load
        // entries 2, 3 and 4. The second bound keeps a run from reading past the end of the list.
        for (std::int32_t i = run.First; i < run.First + run.Count && i < std::int32_t(postings.size()); ++i) {
            auto posting = FindPosting(journal, postings[std::size_t(i)].Id);
            // The whole run is loaded before the first write, so a missing posting leaves this run
            // untouched; runs handled earlier keep their changes.
            if (!posting)
                return false;
            members.push_back(std::move(posting));
        }
        if (action == kRunDelete) {
            if (!DeleteRun(journal, members))
                return false;
        } else if (action == kRunTakeDate) {
            auto transaction = run.TransactionNumber < 0 ? nullptr : journal.FindTransaction(run.TransactionNumber);
            // Without a transaction there is no date to take. The run is passed over and stays
            // selected, so another action can still be used on it.
            if (!transaction)
                continue;
            if (!MoveRunToTransaction(journal, *transaction, members))
                return false;
        } else if (action == kRunMoveToNew) {
            if (!MoveToNewTransaction(journal, run.Date, members))
                return false;
        }
        // Clearing the mark shows the run as done, and a second call with the same list passes
        // over it.
        run.Flags &= std::uint8_t(~kProblemSelected);
    }
    return true;
}
