// Account operations over postings and balances.
#include "accounting/account_operations.h"

#include <string>

#include "accounting/account_codes.h"
#include "accounting/account_order.h"
#include "accounting/journal_table.h"
#include "accounting/journal_write_scope.h"
#include "accounting/opening_balances.h"
#include "db/engine/bde_engine.h"
#include "db/engine/bde_fields.h"
#include "db/engine/bde_session.h"
#include "db/tables/sql_literal.h"

namespace {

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
    return (std::string(newCode) + std::string(code.substr(oldCode.size()))).substr(0, kAccountCodeMax);
}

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
    const std::string n = std::to_string(oldCode.size() + 1);
    std::string sql = "UPDATE " + SqlName(table) + " SET " + c + "=" + Quoted(newCode) + "||SUBSTRING(" + c + " FROM " +
                      n + ") WHERE " + c + "=" + Quoted(oldCode);
    if (withSubAccounts)
        sql += " OR SUBSTRING(" + c + " FROM 1 FOR " + n + ")=" + Quoted(std::string(oldCode) + "/");
    return sql;
}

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

bool AccountHasPostings(THozOpTable& journal, std::string_view code, bool withSubAccounts)
{
    TProvodTable& postings = *journal.Postings;
    std::string sql;
    if (withSubAccounts) {
        const std::string n = std::to_string(code.size() + 1);
        const std::string value = Quoted("A" + std::string(code) + "/");
        sql = "SELECT PROVID FROM " + SqlName(postings) + " WHERE \"A\"||SUBSTRING(DEBIT FROM 1 FOR " + n + ")=" + value +
              " OR \"A\"||SUBSTRING(CREDIT FROM 1 FOR " + n + ")=" + value;
    } else {
        const std::string value = Quoted("A" + std::string(code));
        sql = "SELECT PROVID FROM " + SqlName(postings) + " WHERE \"A\"||DEBIT=" + value + " OR \"A\"||CREDIT=" + value;
    }
    const int count = CountRows(postings, sql);
    if (count >= 0)
        return count > 0;
    bool found = false;
    postings.ScanRecords([&](TDbRecord& record) {
        const auto& posting = static_cast<TPostingRecord&>(record);
        auto uses = [&](std::string_view side) {
            return withSubAccounts ? AccountCodeMatchesMask(side, code) : side == code;
        };
        found = uses(posting.Debit.View()) || uses(posting.Credit.View());
        return found;
    });
    return found;
}

bool ChangeAccountCodeInTable(TDbTable& table, std::string_view oldCode, std::string_view newCode, bool withSubAccounts)
{
    if (CompareAccountCodes(oldCode, newCode) == 0)
        return true;
    const std::string sql = PrefixChangeSql(table, "MCOD", oldCode, newCode, withSubAccounts);
    return table.ExecSqlText(sql.c_str());
}

bool ChangeAccountCodeInPostings(THozOpTable& journal, std::string_view oldCode, std::string_view newCode,
                                 bool withSubAccounts)
{
    if (CompareAccountCodes(oldCode, newCode) == 0)
        return true;
    TProvodTable& postings = *journal.Postings;
    if (!postings.LockTable(true))
        return false;
    bool done = false;
    {
        // Both columns or neither.
        TJournalWriteScope scope(journal, 0, 2);
        done = scope.Started();
        for (const char* column : {"DEBIT", "CREDIT"}) {
            const std::string sql = PrefixChangeSql(postings, column, oldCode, newCode, withSubAccounts);
            done = done && postings.ExecSqlText(sql.c_str());
        }
        done = done && scope.Commit();
    }
    if (!done) {
        // Row by row, for engines that refuse the statements.
        done = true;
        std::vector<std::unique_ptr<TPostingRecord>> changed;
        postings.ScanRecords([&](TDbRecord& record) {
            auto& posting = static_cast<TPostingRecord&>(record);
            const bool debit = Affected(posting.Debit.View(), oldCode, withSubAccounts);
            const bool credit = Affected(posting.Credit.View(), oldCode, withSubAccounts);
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
        for (auto& posting : changed)
            done = postings.UpdateRecord(*posting) && done;
    }
    postings.UnlockTable();
    journal.ForceRereadCursors();
    return done;
}

bool ChangeAccountCode(TPlScetTable& chart, TPlOstTable& balances, THozOpTable& journal, std::string_view oldCode,
                       std::string_view newCode)
{
    std::string code(newCode);
    NormalizeAccountCode(code);
    if (!ValidAccountCode(code) || !chart.AccountExists(oldCode))
        return false;
    if (CompareAccountCodes(oldCode, code) == 0)
        return true;
    if (chart.AccountExists(code) || AccountCodeInBranch(code, oldCode))
        return false;
    // One unit: the chart, the balances and both posting columns.
    TJournalWriteScope scope(journal, {{chart.TableName, 1}, {balances.TableName, 1}, {journal.Postings->TableName, 2}});
    return scope.Started() && ChangeAccountCodeInTable(chart, oldCode, code, true) &&
           ChangeAccountCodeInTable(balances, oldCode, code, true) &&
           ChangeAccountCodeInPostings(journal, oldCode, code, true) && scope.Commit();
}

bool MoveBalanceToAccount(TPlOstTable& balances, std::string_view fromCode, std::string_view toCode, bool add)
{
    auto from = FindBalanceRecord(balances, fromCode);
    if (!from)
        return true;
    auto to = FindBalanceRecord(balances, toCode);
    if (!to) {
        to = std::make_unique<TBalanceRecord>();
        to->Table = &balances;
        to->Code = ShortStr(toCode);
        to->Kind = from->Kind;
    }
    to->Sum = add ? to->Sum + from->SumValue() : from->SumValue();
    to->Quantity = add ? to->Quantity + from->QuantityValue() : from->QuantityValue();
    return StoreBalanceRecord(balances, *to, false) && balances.DeleteRecord(*from, true);
}
