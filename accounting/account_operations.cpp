// Account operations over postings and balances.
#include "accounting/account_operations.h"

#include <map>
#include <string>

#include "accounting/account_codes.h"
#include "accounting/account_order.h"
#include "accounting/journal_table.h"
#include "accounting/journal_write_scope.h"
#include "accounting/opening_balances.h"
#include "db/engine/bde_engine.h"
#include "db/engine/bde_fields.h"
#include "db/engine/bde_session.h"
#include "core/date_text.h"
#include "core/message_box.h"
#include "core/number_text.h"
#include "core/res_text.h"
#include "core/text_ops.h"
#include "db/engine/table_structure.h"
#include "db/tables/sql_literal.h"
#include "db/tables/table_lock_hold.h"
#include "ui/notice_queue.h"
#include "ui/waiter.h"

namespace {

enum : std::uint16_t {
  kTextSearchingPostings = 14443,
  kTextRepricing = 14444,
  kTextCheckingPrices = 14445,
  kTextPriceNoticeHead = 14446,
  kTextPriceNoticeBody = 14447,
  kTextChangingPostings = 14448,
  kTextBothQuotes = 16044,
};

// A waiter for the length of a block: a bar with the stop button when the
// total is known, the wait cursor and caption alone otherwise.
class TWaiterScope {
 public:
  TWaiterScope(int32_t total, const ShortStr& caption)
      : Waiter(TWaiter::Create(total > 0 ? total : 1, caption, total > 0 ? 2 | wfStopButton : 2 | wfNoPercent))
  {
  }
  ~TWaiterScope()
  {
      if (Waiter)
          DisposeObject(Waiter);
  }
  // Not copyable, because two scopes holding the same waiter would both dispose of it.
  TWaiterScope(const TWaiterScope&) = delete;
  TWaiterScope& operator=(const TWaiterScope&) = delete;
  // False when the user asked to stop.
  bool Step(int32_t done) { return WaiterStep(Waiter, done); }

 private:
  TWaiter* Waiter;
};

std::string SqlName(TDbTable& table)
{
    ShortStr name;
    table.SqlTableName(name);
    return name.Str();
}

std::string Quoted(std::string_view text) { return SqlLiteral(text, '"'); }

// The code with the prefix old replaced by new (cut to the column's 50).
std::string Renamed(std::string_view code, std::string_view oldCode, std::string_view newCode)
{
    // The code must begin with oldCode, which callers check with Affected first; substr throws
    // when oldCode is longer than the code. Code "10/2" with "10" replaced by "40" gives "40/2".
    return (std::string(newCode) + std::string(code.substr(oldCode.size()))).substr(0, kAccountCodeMax);
}

// Picks the postings for the record by record way, and must select the same codes as the WHERE
// part of PrefixChangeSql.
bool Affected(std::string_view code, std::string_view oldCode, bool withSubAccounts)
{
    return withSubAccounts ? AccountCodeInBranch(code, oldCode) : code == oldCode;
}

// "UPDATE t SET c=new||SUBSTRING(c FROM n) WHERE c=old [OR SUBSTRING(c FROM
// 1 FOR n)=old/]", with n the length of the old code plus 1.
std::string PrefixChangeSql(TDbTable& table, const char* column, std::string_view oldCode, std::string_view newCode,
                            bool withSubAccounts)
{
    const std::string c = column;
    // SQL counts characters from 1, so this is the first position after the old code. With "10"
    // changed to "40", n is 3: "10/2" keeps "/2" and becomes "40/2", while "10" itself keeps
    // nothing and becomes "40".
    const std::string n = std::to_string(oldCode.size() + 1);
    std::string sql = "UPDATE " + SqlName(table) + " SET " + c + "=" + Quoted(newCode) + "||SUBSTRING(" + c + " FROM " +
                      n + ") WHERE " + c + "=" + Quoted(oldCode);
    // The comparison includes the slash, so the first three characters of "10/2" match "10/" while
    // those of "101" do not. Without it, accounts that merely start with the same digits would be
    // renamed too.
    if (withSubAccounts)
        sql += " OR SUBSTRING(" + c + " FROM 1 FOR " + n + ")=" + Quoted(std::string(oldCode) + "/");
    return sql;
}

// The posting's debit or credit is the code: both sides prefixed with "A",
// so that an empty code compares as a text on every engine.
std::string PostingSidesCondition(const char* alias, std::string_view code)
{
    // The alias comes with its dot ("p.") or empty. The result is a bare OR without parentheses,
    // so a caller that adds another condition with AND must enclose it first.
    const std::string value = Quoted("A" + std::string(code));
    return "\"A\"||" + std::string(alias) + "DEBIT=" + value + " OR \"A\"||" + std::string(alias) + "CREDIT=" + value;
}

// Notice 14446 (the transaction's row and date) and 14447 (the posting and
// the other account's fixed price).
void QueuePriceNotice(THozOpTable& journal, const TPostingRecord& posting, double otherPrice)
{
    ShortStr date, priceText;
    DayNumberToDateText(posting.Date, date);
    FloatToTextPlain(priceText, otherPrice);
    // The row is counted from 0 and shown from 1. When the journal gives no row (a negative
    // number), the notice names the transaction number instead.
    const int32_t row = journal.KeyToSeqNo(posting.TransactionNumber);
    const ShortStr position = IntToShort(row >= 0 ? row + 1 : posting.TransactionNumber);
    QueueNotice(FormatShort2(LoadResString(kTextPriceNoticeHead), position, date).View());
    // The date and price first: the codes may hold "%".
    const ShortStr body = FormatShort2(LoadResString(kTextPriceNoticeBody), date, priceText);
    QueueNotice(FormatShort2(body, posting.Debit, posting.Credit).View());
}

// Returns -1 when the query cannot be opened, which is not the same as 0 rows: AccountHasPostings
// takes 0 as an answer and -1 as the signal to scan the table itself.
int CountRows(TDbTable& table, const std::string& sql)
{
    hBdeCur cursor = 0;
    if (!table.OpenQuery(sql.c_str(), cursor))
        return -1;
    const int count = static_cast<int>(CursorRecordCount(cursor));
    CloseCursorHandle(cursor);
    return count;
}

}  // namespace

bool AccountHasPostings(TPlScetTable& chart, THozOpTable& journal, std::string_view code, bool withSubAccounts)
{
    TProvodTable& postings = *journal.Postings;
    // With sub-accounts only the postings below a group count; a leaf is
    // asked about itself.
    const bool below = withSubAccounts && chart.AccountHasSubAccounts(code);
    std::string sql;
    if (below) {
        // With code "10", n is 3 and the value is "A10/". A posting on "10/2" matches, one on "10"
        // itself does not. The leading "A" plays the same part as in PostingSidesCondition.
        const std::string n = std::to_string(code.size() + 1);
        const std::string value = Quoted("A" + std::string(code) + "/");
        sql = "SELECT PROVID FROM " + SqlName(postings) + " WHERE \"A\"||SUBSTRING(DEBIT FROM 1 FOR " + n + ")=" + value +
              " OR \"A\"||SUBSTRING(CREDIT FROM 1 FOR " + n + ")=" + value;
    } else {
        sql = "SELECT PROVID FROM " + SqlName(postings) + " WHERE " + PostingSidesCondition("", code);
    }
    TWaiterScope waiter(0, FormatShort1(LoadResString(kTextSearchingPostings), ShortStr(code)));
    const int count = CountRows(postings, sql);
    // Any count, zero included, settles the question; the scan below runs only when the query
    // failed.
    if (count >= 0)
        return count > 0;
    bool found = false;
    postings.ScanRecords([&](TDbRecord& record) {
        const auto& posting = static_cast<TPostingRecord&>(record);
        auto uses = [&](std::string_view side) { return below ? AccountCodeMatchesMask(side, code) : side == code; };
        found = uses(posting.Debit.View()) || uses(posting.Credit.View());
        // Returning true ends the scan, so it stops at the first posting found.
        return found;
    });
    return found;
}

bool ChangeAccountCodeInTable(TDbTable& table, std::string_view oldCode, std::string_view newCode, bool withSubAccounts)
{
    // Equal codes count as done, without running a statement.
    if (CompareAccountCodes(oldCode, newCode) == 0)
        return true;
    // One statement covers the account and, if asked, its whole branch. No lock or scope is opened
    // here; ChangeAccountCode supplies the scope for the chart and the balances.
    const std::string sql = PrefixChangeSql(table, "MCOD", oldCode, newCode, withSubAccounts);
    return table.ExecSqlText(sql.c_str());
}

// Tries one UPDATE for each posting column inside a single scope, and if that fails rewrites the
// affected postings one at a time. The locks are held through both ways, so no other edit can slip
// in between them.
bool ChangeAccountCodeInPostings(THozOpTable& journal, std::string_view oldCode, std::string_view newCode,
                                 bool withSubAccounts)
{
    if (CompareAccountCodes(oldCode, newCode) == 0)
        return true;
    TProvodTable& postings = *journal.Postings;
    // The journal's lock as well: an edit of a transaction holds its row's
    // lock, and would write its postings back over the new code. A holder
    // is named, and the user may wait for it.
    TTableLockHold locks(TTableLockHold::TKind::Write);
    if (!locks.Take({&journal, &postings}, false))
        return false;
    bool done = false;
    TWaiterScope waiter(2, LoadResString(kTextChangingPostings));
    {
        // Both columns or neither.
        TJournalWriteScope scope(journal, 0, 2);
        // From here on done carries the first failure forward: after it no further statement runs
        // and Commit is not called. The block then ends before the record by record way begins.
        done = scope.Started();
        int32_t step = 0;
        for (const char* column : {"DEBIT", "CREDIT"}) {
            const std::string sql = PrefixChangeSql(postings, column, oldCode, newCode, withSubAccounts);
            done = done && postings.ExecSqlText(sql.c_str());
            waiter.Step(++step);
        }
        done = done && scope.Commit();
    }
    if (!done) {
        // Row by row, for engines that refuse the statements.
        done = true;
        // Changed copies are collected first and written after the scan, so that the scan does not
        // run over rows that are being altered under it.
        std::vector<std::unique_ptr<TPostingRecord>> changed;
        postings.ScanRecords([&](TDbRecord& record) {
            auto& posting = static_cast<TPostingRecord&>(record);
            const bool debit = Affected(posting.Debit.View(), oldCode, withSubAccounts);
            const bool credit = Affected(posting.Credit.View(), oldCode, withSubAccounts);
            // The sides are judged separately: a posting from "10/1" to "10/2" gets both codes
            // changed in one copy, and is then written once.
            if (debit || credit) {
                auto copy = CopyPosting(posting);
                if (debit)
                    copy->Debit = ShortStr(Renamed(posting.Debit.View(), oldCode, newCode));
                if (credit)
                    copy->Credit = ShortStr(Renamed(posting.Credit.View(), oldCode, newCode));
                changed.push_back(std::move(copy));
            }
            return false;
        });
        // UpdateRecord stands before done in the condition, so every posting is still tried after
        // one has failed, while the failure stays in the result.
        for (auto& posting : changed)
            done = postings.UpdateRecord(*posting) && done;
    }
    locks.Release();
    // Cursors on the journal may still hold postings with the old code, whichever way the change
    // was made.
    journal.ForceRereadCursors();
    return done;
}

// Renames an account with its whole branch in the chart, the balances and the postings. False
// means that the new code is refused or that a step failed; a new code equal to the old one is a
// success with nothing to do.
bool ChangeAccountCode(TPlScetTable& chart, TPlOstTable& balances, THozOpTable& journal, std::string_view oldCode,
                       std::string_view newCode)
{
    std::string code(newCode);
    // Must come before the checks and the statements, so that they all work with the same form of
    // the code. The caller's text is left as it was.
    NormalizeAccountCode(code);
    if (!ValidAccountCode(code) || !chart.AccountExists(oldCode))
        return false;
    if (CompareAccountCodes(oldCode, code) == 0)
        return true;
    // An existing target would mix two accounts under one code. A target inside the account's own
    // branch, such as "10" to "10/5", would place the account below itself.
    if (chart.AccountExists(code) || AccountCodeInBranch(code, oldCode))
        return false;
    // One unit: the chart, the balances and both posting columns.
    TJournalWriteScope scope(journal, {{chart.TableName, 1}, {balances.TableName, 1}, {journal.Postings->TableName, 2}});
    // The chain stops at the first failure, so Commit is reached only when all three steps have
    // succeeded. The counts 1, 1 and 2 given to the scope equal the UPDATE statements run on the
    // chart, the balances and the postings.
    return scope.Started() && ChangeAccountCodeInTable(chart, oldCode, code, true) &&
           ChangeAccountCodeInTable(balances, oldCode, code, true) &&
           ChangeAccountCodeInPostings(journal, oldCode, code, true) && scope.Commit();
}

// Moves the sum, and the quantity where one is kept, from one balance record to another and
// deletes the source. With add they are added to the destination, otherwise they replace what it
// holds: 12 moved onto 30 gives 42 or 12.
bool MoveBalanceToAccount(TPlOstTable& balances, std::string_view fromCode, std::string_view toCode, bool add,
                          const TAccountRecord* destination)
{
    auto from = FindBalanceRecord(balances, fromCode);
    // An account without a balance record has nothing to move, which counts as success and leaves
    // the destination as it is.
    if (!from)
        return true;
    auto to = FindBalanceRecord(balances, toCode);
    // A new record takes its kind from the destination account if one is given, else from the
    // source. The kind must be set before the lines below, which use it to decide what is carried
    // over.
    if (!to) {
        to = std::make_unique<TBalanceRecord>();
        to->Table = &balances;
        to->Code = ShortStr(toCode);
        to->Kind = destination ? BalanceKindOfAccount(*destination) : from->Kind;
    }
    // The destination's kind says what it keeps.
    if (to->Kind <= kBalanceQuantity)
        to->Sum = add ? to->Sum + from->SumValue() : from->SumValue();
    // Only the quantity kind carries a quantity; for other kinds the source's quantity is not
    // taken over.
    if (to->Kind == kBalanceQuantity)
        to->Quantity = add ? to->Quantity + from->QuantityValue() : from->QuantityValue();
    // The destination is stored first and the source deleted only if that worked, so a failed
    // store does not lose the balance.
    return StoreBalanceRecord(balances, *to, false) && balances.DeleteRecord(*from, true);
}

char PickQuoteCharOrWarn(std::string_view code)
{
    const char quote = PickQuoteChar(ShortStr(code));
    // The warning does not replace the result: the caller still gets 0 and must not build a quoted
    // text with it.
    if (quote == 0)
        ShowWarningBox(nullptr, FormatShort1(LoadResString(kTextBothQuotes), ShortStr(code)).View());
    return quote;
}

// Goes through the postings of a fixed price account, sets the three flags and queues a notice for
// each posting whose other account has a different fixed price. False means that the user stopped
// it or the scan failed; the flags then cover only the postings seen so far.
bool CheckAccountPostingPrices(TPlScetTable& chart, THozOpTable& journal, const TAccountRecord& account,
                               bool& sumsWithoutQuantity, bool& quantitiesWithoutSum, bool& pricesDiffer)
{
    // Cleared before the first return, so the caller never reads old values, even for an account
    // without a fixed price.
    sumsWithoutQuantity = quantitiesWithoutSum = pricesDiffer = false;
    if (!AccountHasFixedPrice(account))
        return true;
    const std::string_view code = account.Code.View();
    const double price = account.FixPrice;
    TProvodTable& postings = *journal.Postings;
    const std::string sql = "SELECT * FROM " + SqlName(postings) + " p WHERE " + PostingSidesCondition("p.", code);
    // Stays 0 when the query is refused. The whole table is then scanned, and the total of 0 gives
    // a waiter without a bar.
    hBdeCur cursor = 0;
    int32_t total = 0;
    {
        TWaiterScope counting(0, FormatShort1(LoadResString(kTextSearchingPostings), ShortStr(code)));
        if (postings.OpenQuery(sql.c_str(), cursor))
            total = static_cast<int32_t>(CursorRecordCount(cursor));
    }
    // The other side's fixed price, looked up once per account.
    std::map<std::string, double, std::less<>> otherPrices;
    auto otherPrice = [&](std::string_view other) {
        auto found = otherPrices.find(other);
        if (found == otherPrices.end()) {
            auto account = chart.FindAccount(other);
            // An account that is missing or has no fixed price gets this account's price, so the
            // comparison in check finds no difference and no notice is queued. The account
            // declared just above hides the parameter of the same name.
            const double value = account && AccountHasFixedPrice(*account) ? account->FixPrice : price;
            found = otherPrices.emplace(std::string(other), value).first;
        }
        return found->second;
    };
    TWaiterScope scanning(total, LoadResString(kTextCheckingPrices));
    int32_t done = 0;
    bool stopped = false;
    auto check = [&](TDbRecord& record) {
        const auto& posting = static_cast<TPostingRecord&>(record);
        const bool debit = posting.Debit.View() == code;
        // Needed when the whole table is scanned, where other accounts' postings come by as well.
        // They are passed over without advancing the waiter.
        if (!debit && posting.Credit.View() != code)
            return false;
        const std::string_view other = debit ? posting.Credit.View() : posting.Debit.View();
        if (const double otherFixed = otherPrice(other); CompareFloats(otherFixed, price) != 0)
            QueuePriceNotice(journal, posting, otherFixed);
        if (CompareFloats(PriceFromSum(posting.Sum, posting.Quantity), price) != 0)
            pricesDiffer = true;
        // This flag and the next exclude each other for one posting, but both can be set over a
        // whole scan. A posting with neither sum nor quantity sets neither of them.
        if (posting.Sum != 0 && posting.Quantity == 0)
            sumsWithoutQuantity = true;
        if (posting.Quantity != 0 && posting.Sum == 0)
            quantitiesWithoutSum = true;
        stopped = !scanning.Step(++done);
        return stopped;
    };
    const int32_t scanned = cursor ? postings.ScanRecordsFrom(cursor, check, 0) : postings.ScanRecords(check);
    // The cursor was opened here for the query, so it is closed here, also after a stop.
    if (cursor)
        CloseCursorHandle(cursor);
    if (stopped) {
        // After a stop the notices gathered so far are shown at once. After a full run they stay
        // in the queue.
        ShowQueuedNotices();
        return false;
    }
    // A result of -2 marks a scan that failed; any other result counts as a complete check.
    return scanned != -2;
}

// Recalculates one side of each posting from the fixed price, record by record.
// RepriceAccountPostingsSql falls back on it when its statement fails, so both must choose the
// same postings and treat the mode alike.
bool RepriceAccountPostingsByRecords(THozOpTable& journal, const TAccountRecord& account, int mode)
{
    const std::string_view code = account.Code.View();
    const double price = account.FixPrice;
    TProvodTable& postings = *journal.Postings;
    // Under the journal's lock too, as every change of many postings: an
    // open edit of a transaction holds its row's lock and would write its
    // old sums back. A holder is named, and the user may wait for it.
    TTableLockHold locks(TTableLockHold::TKind::Write);
    if (!locks.Take({&journal, &postings}, false))
        return false;
    std::vector<std::unique_ptr<TPostingRecord>> changed;
    const int32_t scanned = postings.ScanRecords([&](TDbRecord& record) {
        const auto& posting = static_cast<TPostingRecord&>(record);
        if (posting.Debit.View() != code && posting.Credit.View() != code)
            return false;
        auto copy = CopyPosting(posting);
        // Mode 1 keeps the sum and derives the quantity; any other mode keeps the quantity and
        // derives the sum. At a price of 12.5, a sum of 100 gives a quantity of 8, and a quantity
        // of 4 gives a sum of 50.
        if (mode == 1)
            copy->Quantity = PriceFromSumUnguarded(posting.Sum, price);
        else
            copy->Sum = AmountFromQuantityPrice(posting.Quantity, price);
        changed.push_back(std::move(copy));
        return false;
    });
    bool done = scanned != -2;
    TWaiterScope waiter(static_cast<int32_t>(changed.size()),
                        FormatShort1(LoadResString(kTextRepricing), ShortStr(code)));
    int32_t count = 0;
    for (auto& posting : changed) {
        // The update comes before done, so one failed posting does not keep the rest from being
        // written.
        done = postings.UpdateRecord(*posting) && done;
        waiter.Step(++count);
    }
    journal.ForceRereadCursors();
    return done;
}

// Reprices all postings of the account with one UPDATE and turns to the record by record way if
// that fails. An account without a fixed price has nothing to recalculate and counts as done.
bool RepriceAccountPostingsSql(THozOpTable& journal, const TAccountRecord& account, int mode)
{
    if (!AccountHasFixedPrice(account))
        return true;
    const double price = account.FixPrice;
    TProvodTable& postings = *journal.Postings;
    // The price as it is, not cut to some decimals: the statement must
    // multiply what the record by record way multiplies.
    ShortStr priceText;
    FloatToTextExact(priceText, price);
    std::string assignment;
    // A price of 0 cannot divide the sum, so the quantity is set to the price itself, that is 0.
    // Otherwise a price of 12.5 gives p."MVALUE"=p."MSUM"/12.5.
    if (mode == 1)
        assignment = price != 0 ? "p.\"MVALUE\"=p.\"MSUM\"/" + priceText.Str() : "p.\"MVALUE\"=" + priceText.Str();
    else
        assignment = "p.\"MSUM\"=p.\"MVALUE\"*" + priceText.Str();
    const std::string sql = "UPDATE " + SqlName(postings) + " p SET " + assignment + " WHERE " +
                            PostingSidesCondition("p.", account.Code.View());
    TTableLockHold locks(TTableLockHold::TKind::Write);
    if (!locks.Take({&journal, &postings}, false))
        return false;
    bool done = false;
    {
        // Lives only in this block, so this waiter is gone before the record by record way opens
        // its own.
        TWaiterScope waiter(0, FormatShort1(LoadResString(kTextRepricing), account.Code));
        TJournalWriteScope scope(journal, 0, 1);
        done = scope.Started() && postings.ExecSqlText(sql.c_str()) && scope.Commit();
    }
    journal.ForceRereadCursors();
    // Runs after the scope above has ended, so the two ways do not overlap. The result is false
    // only if both have failed.
    return done || RepriceAccountPostingsByRecords(journal, account, mode);
}
