// Code-hierarchy queries and the chart cache.
#include "accounting/code_hierarchy.h"

#include <algorithm>
#include <string>

#include "accounting/account_codes.h"
#include "accounting/account_masks.h"
#include "accounting/account_order.h"
#include "accounting/chart_of_accounts.h"
#include "accounting/user_table.h"
#include "db/engine/bde_engine.h"
#include "db/engine/bde_fields.h"
#include "db/engine/bde_session.h"
#include "db/tables/db_table.h"

namespace {

// Callers turn away codes of kAccountCodeMax characters or more before building a prefix, so this
// cut is not reached by the queries below.
constexpr std::size_t kPrefixMax = 127;

// Null for a table that is not a chart and for a chart whose cache is not held; ForEachSubAccount
// then reads the table itself.
TChartCache* CacheOf(TDbTable& table)
{
    auto* chart = dynamic_cast<TPlScetTable*>(&table);
    return chart ? chart->Cache.get() : nullptr;
}

std::string TableSqlName(TDbTable& table)
{
    ShortStr name;
    table.SqlTableName(name);
    return name.Str();
}

// The condition on the chart of accounts: the user's read mask.
std::string ExtraConditionOf(TDbTable& table)
{
    auto* chart = dynamic_cast<TPlScetTable*>(&table);
    return chart ? chart->ExtraCondition() : std::string();
}

// "code/": what every code below the code begins with.
std::string BelowPrefix(std::string_view code)
{
    // The closing slash keeps neighbours out: "10/" begins "10/1" but not "101".
    std::string prefix(code);
    prefix += '/';
    return prefix.substr(0, kPrefixMax);
}

// Compares exactly as many leading characters as the prefix has, so a wildcard character such as
// "_" in a code counts as itself, unlike in LIKE.
std::string PrefixCondition(const std::string& prefix)
{
    return "SUBSTRING(MCOD FROM 1 FOR " + std::to_string(prefix.size()) + ")=" + SqlQuoted(prefix);
}

// Gives the ID of the account at which the callback returned true, or kVisitedAll when it never
// did. An unknown code counts as visited, not as failed.
std::int32_t VisitCached(TChartCache& cache, std::string_view code, const TAccountCallback& callback, int mode)
{
    if (code.empty()) {
        for (auto& entry : cache.Entries) {
            // Directly below the empty code lie the top-level accounts, whose level count is 0.
            if (mode == kSubAccountsDirect && CodeLevelCount(entry->Account->Code.View()) != 0)
                continue;
            if (callback(*entry->Account))
                return entry->Account->Id;
        }
        return kVisitedAll;
    }
    TChartCacheEntry* entry = cache.Find(code);
    // The walk relies on the group mark: an account without it is taken to have nothing below, and
    // its lists are not built.
    if (!entry || !AccountIsGroup(*entry->Account))
        return kVisitedAll;
    cache.BuildLists(*entry);
    for (TAccountRecord* account : mode == kSubAccountsDirect ? entry->Direct : entry->Below)
        if (callback(*account))
            return account->Id;
    return kVisitedAll;
}

}  // namespace

// The binary search needs Entries in the order of CompareAccountCodes, which ChartCacheAcquire
// establishes. Equality is that of the comparison, not of the text; a caller that needs the exact
// spelling must compare it itself.
TChartCacheEntry* TChartCache::Find(std::string_view code)
{
    auto it = std::lower_bound(Entries.begin(), Entries.end(), code, [](const auto& entry, std::string_view key) {
        return CompareAccountCodes(entry->Account->Code.View(), key) < 0;
    });
    return it != Entries.end() && CompareAccountCodes((*it)->Account->Code.View(), code) == 0 ? it->get() : nullptr;
}

// Fills both lists on first use by one pass over the whole cache, so they keep its order. They
// hold plain pointers to accounts owned by Entries and are valid only as long as the cache lives.
void TChartCache::BuildLists(TChartCacheEntry& entry)
{
    if (entry.ListsBuilt)
        return;
    entry.ListsBuilt = true;
    const std::string_view code = entry.Account->Code.View();
    const int level = CodeLevelCount(code);
    for (auto& other : Entries) {
        const std::string_view otherCode = other->Account->Code.View();
        if (!AccountCodeMatchesMask(otherCode, code))
            continue;
        entry.Below.push_back(other->Account.get());
        if (CodeLevelCount(otherCode) == level + 1)
            entry.Direct.push_back(other->Account.get());
    }
}

// Counts all levels below the code straight from the table, without the cache or the user's read
// mask, so accounts hidden from the user count as well.
std::int32_t SubAccountCount(TDbTable& table, std::string_view code)
{
    if (code.size() >= kAccountCodeMax)
        return 0;
    const std::string prefix = BelowPrefix(code);
    // LIKE narrows by the index; the exact test is the prefix comparison.
    const std::string sql = "SELECT COUNT(*) FROM " + TableSqlName(table) + " WHERE (MCOD LIKE " +
                            SqlQuoted(prefix + "%") + ") AND (" + PrefixCondition(prefix) + ")";
    hBdeCur cursor = 0;
    if (!table.OpenQuery(sql.c_str(), cursor) || !cursor)
        return 0;
    std::int32_t count = 0;
    std::vector<std::uint8_t> buffer;
    // The query yields a single row whose first field is the count.
    if (AllocRecordBuffer(cursor, buffer) &&
        BdeGuarded([&] { return Bde().BdeGetNextRecord(cursor, BDE_NOLOCK, buffer.data(), nullptr); }) == BDE_OK)
        GetIntField(true, cursor, 1, count, buffer.data());
    CloseCursorHandle(cursor);
    return count;
}

bool AccountHasSubAccounts(TDbTable& table, std::string_view code) { return SubAccountCount(table, code) > 0; }

// Answers from the cache when one is held, else by a plain scan for the whole chart, else by a
// query. The callback returns true to stop. The records must be catalog records, as the cast in
// visit is not checked.
std::int32_t ForEachSubAccount(TDbTable& table, std::string_view code, const TAccountCallback& callback, int mode)
{
    if (code.size() >= kAccountCodeMax)
        return kVisitedAll;
    if (TChartCache* cache = CacheOf(table))
        return VisitCached(*cache, code, callback, mode);
    auto visit = [&](TDbRecord& record) { return callback(static_cast<TCatalogRecord&>(record)); };
    if (code.empty() && mode == kSubAccountsAll)
        return table.ScanRecords(visit);
    std::string sql = "SELECT * FROM " + TableSqlName(table) + " WHERE ";
    if (mode == kSubAccountsDirect) {
        // Drops the codes that lie too deep. For the empty code "%/%" excludes every code with a
        // slash; for "10" one more "/%" is added, so "10/1" stays and "10/1/2" goes. The prefix
        // condition then limits the rest to the branch.
        std::string pattern = "%/%";
        if (!code.empty())
            for (int i = 0; i <= CodeLevelCount(code); ++i)
                pattern += "/%";
        sql += "NOT MCOD LIKE " + SqlQuoted(pattern);
        if (!code.empty())
            sql += " AND ";
    }
    if (!code.empty())
        sql += PrefixCondition(BelowPrefix(code));
    sql += ExtraConditionOf(table);
    hBdeCur cursor = 0;
    if (!table.OpenQuery(sql.c_str(), cursor) || !cursor)
        return kVisitFailed;
    const std::int32_t answer = table.ScanRecordsFrom(cursor, visit, 0);
    CloseCursorHandle(cursor);
    return answer;
}

// Counts the next level only: with accounts 10, 10/1 and 10/1/2 the answer for "10" is 1, where
// SubAccountCount gives 2.
std::int32_t CountSubAccounts(TDbTable& table, std::string_view code)
{
    std::int32_t count = 0;
    ForEachSubAccount(table, code, [&](TCatalogRecord&) { ++count; return false; }, kSubAccountsDirect);
    return count;
}

std::unique_ptr<TAccountRecord> FindAccountInTable(TPlScetTable& table, std::string_view code)
{
    if (code.empty())
        return nullptr;
    // A held cache decides alone: a code it lacks is not looked up in the table. The caller gets a
    // clone, so changing it leaves the cache as it is.
    if (table.Cache) {
        TChartCacheEntry* entry = table.Cache->Find(code);
        if (!entry || entry->Account->Code.View() != code)
            return nullptr;
        auto clone = std::make_unique<TAccountRecord>();
        clone->CopyContentFrom(*entry->Account);
        CopyRecordIdentity(*clone, *entry->Account);
        clone->Table = &table;
        return clone;
    }
    // FindAccountByCode ignores the read mask, so it is tested here first.
    if (!ChartReadAllowed(code))
        return nullptr;
    return table.FindAccountByCode(code);
}

ShortStr AccountDisplayOrCode(TPlScetTable& table, std::string_view code)
{
    auto account = FindAccountInTable(table, code);
    return account ? AccountDisplayText(*account) : ShortStr(code);
}

std::unique_ptr<TAccountRecord> FindParentAccount(TPlScetTable& table, std::string_view code)
{
    const int level = CodeLevelCount(code);
    if (level <= 0)
        return nullptr;
    // For "10/1/2", at level 2, the prefix up to level 1 is "10/1".
    return FindAccountInTable(table, CodeLevelPrefix(code, level - 1));
}

bool ChartCacheAcquire(TPlScetTable& table)
{
    if (table.CacheCounter > 0 && table.Cache) {
        ++table.CacheCounter;
        return true;
    }
    // Must be empty before the scan below, since ForEachSubAccount would otherwise fill the new
    // cache from the old one. The new cache is handed to the table only once it is complete.
    table.Cache.reset();
    auto cache = std::make_unique<TChartCache>();
    cache->Entries.reserve(table.GetRecordCount());
    const std::int32_t answer = ForEachSubAccount(table, "", [&](TCatalogRecord& record) {
        auto entry = std::make_unique<TChartCacheEntry>();
        entry->Account = std::make_unique<TAccountRecord>();
        entry->Account->CopyContentFrom(static_cast<TAccountRecord&>(record));
        CopyRecordIdentity(*entry->Account, record);
        entry->Account->Table = &table;
        cache->Entries.push_back(std::move(entry));
        return false;
    }, kSubAccountsAll);
    // The use count has not been raised yet, so a failed acquire must not be paired with a
    // release.
    if (answer != kVisitedAll)
        return false;
    // Find depends on this order; equal codes keep the order in which the scan met them.
    std::stable_sort(cache->Entries.begin(), cache->Entries.end(), [](const auto& a, const auto& b) {
        return CompareAccountCodes(a->Account->Code.View(), b->Account->Code.View()) < 0;
    });
    table.Cache = std::move(cache);
    ++table.CacheCounter;
    return true;
}

// Each successful acquire needs one release. The last one destroys the cache, and with it every
// entry and account pointer taken from it; a release without a holder does nothing.
void ChartCacheRelease(TPlScetTable& table)
{
    if (table.CacheCounter <= 0)
        return;
    if (--table.CacheCounter == 0)
        table.Cache.reset();
}
