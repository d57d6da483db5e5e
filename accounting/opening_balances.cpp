// Opening balances and the totals by level over the tables.
#include "accounting/opening_balances.h"

#include <initializer_list>
#include <optional>

#include "accounting/account_codes.h"
#include "accounting/account_order.h"
#include "accounting/code_hierarchy.h"
#include "core/res_text.h"
#include "db/engine/bde_session.h"
#include "db/engine/table_structure.h"
#include "db/tables/table_id_checks.h"
#include "ui/waiter.h"

namespace {

// Reads, stores and deletes the opening balance rows of PLOST and adds them up by account level.
// TBalanceRecord maps one row to a code, kind, sum and quantity, and TPlOstTable makes such
// records. Look-ups by code go through FindBalanceRecord, which answers from the in-memory copy
// while one is open and otherwise scans the table. StoreBalanceRecord decides between deleting and
// posting. ReadBalanceTotals opens the copies of both tables, runs a query over the chart,
// collects the balances and passes them to ComputeBalanceTotals.
constexpr char kKindLetters[] = {'S', 'K', 'F'};

}  // namespace

TBalanceRecord::TBalanceRecord(TDbTable* table, TPositionContext* context) : TDbRecord(table, context)
{
    // Without a table or a context nothing is read and the members keep their defaults, ReadOk
    // being true.
    if (!table || !context)
        return;
    ShortStr letter;
    ReadOk = table->GetStringField(*context, "MCOD", Code);
    // The read stands left of && so that a field is still fetched after an earlier one failed;
    // ReadOk then stays false.
    ReadOk = table->GetMoneyField(*context, "OSTSUM", Sum) && ReadOk;
    ReadOk = table->GetFieldRaw(*context, "OSTKOL", sizeof Quantity, &Quantity) && ReadOk;
    ReadOk = table->GetStringField(*context, "OSTTYPE", letter) && ReadOk;
    // A letter other than "K" and "F", a blank one included, reads as the sum kind.
    Kind = letter.View() == "K" ? kBalanceQuantity : letter.View() == "F" ? kBalanceNone : kBalanceSum;
}

bool TBalanceRecord::Init()
{
    Code = ShortStr();
    Kind = kBalanceSum;
    Sum = 0;
    Quantity = 0;
    return TDbRecord::Init();
}

TFieldDef* TBalanceRecord::FieldList()
{
    const uint16_t money = Table ? Table->MoneyFieldType() : BDE_FLD_BCD;
    // The list is built from its tail: each call is handed the definitions made so far, so MCOD,
    // made last, is the one returned.
    TFieldDef* list = NewFieldDef("OSTKOL", BDE_FLD_FLOAT, 18, nullptr, 0, 3);
    list = NewFieldDef("OSTSUM", money, 20, list, 0, 2);
    list = NewStringFieldDef("OSTTYPE", 2, 2, list, 0, 2);
    list = NewFieldDef("OSID", BDE_FLD_INT32, 12, list, kFieldIsKey, 0);
    return NewStringFieldDef("MCOD", 50, 50, list, 0, 50);
}

bool TBalanceRecord::IndexDescriptors(int index, uint16_t& count, bool& unique, int, ShortStr& keyExpression)
{
    keyExpression = ShortStr();
    // Index 0 has one field and allows duplicates, index 1 has two and is unique; a higher index
    // answers false.
    if (index > 1)
        return false;
    count = index == 0 ? 1 : 2;
    unique = index == 1;
    return true;
}

bool TBalanceRecord::WriteFields(TDbTable* table, TPositionContext& context)
{
    if (!TDbRecord::WriteFields(table, context) || !table->PutStringField(context, "MCOD", Code))
        return false;
    // A key-only context needs just the code, so the sum, quantity and kind are left out.
    if (context.Flags & kContextKeyOnly)
        return true;
    // The kind is the index into the letters: 1 writes "K". A kind above 2 would index past the
    // array and is written as "S".
    const char letter[2] = {kKindLetters[Kind <= kBalanceNone ? Kind : 0], 0};
    return table->PutMoneyField(context, "OSTSUM", Sum) && table->PutFloatField(context, "OSTKOL", Quantity) &&
           table->PutStringField(context, "OSTTYPE", ShortStr(letter));
}

// What counts as empty depends on the kind. With sum 0 and quantity 5, kind 0 is empty because its
// quantity is ignored, while kind 1 is not. Kind 2 is never empty, so StoreBalanceRecord keeps
// such a row although it carries no amounts.
bool TBalanceRecord::IsEmpty() const
{
    switch (Kind) {
    case kBalanceSum:
        return Sum == 0;
    case kBalanceQuantity:
        return Sum == 0 && Quantity == 0;
    default:
        return false;
    }
}

std::uint8_t BalanceKindOfAccount(const TAccountRecord& account)
{
    return AccountIsQuantityLeaf(account) ? kBalanceQuantity : kBalanceSum;
}

std::uint8_t BalanceKindFromChoice(int choice) { return choice == 2 ? kBalanceNone : kBalanceQuantity; }

TPlOstTable::TPlOstTable(hBdeDb database, uint16_t flags) : TDbTable(database, "PLOST", flags) {}

TDbRecord* TPlOstTable::NewRecord(TPositionContext& context) { return new TBalanceRecord(this, &context); }

TDbRecord* TPlOstTable::BlankRecord()
{
    auto* record = new TBalanceRecord();
    record->Table = this;
    return record;
}

bool TPlOstTable::Renumber(hBdeCur cursor, void* buffer, std::int32_t newId, std::int32_t oldId)
{
    return RenumberRowUnderCursor(*this, cursor, buffer, newId, oldId);
}

namespace {

// Gives the caller a record of its own, independent of the scan or the cache it came from. A
// member added to TBalanceRecord has to be copied here too; ReadOk is not carried over and is true
// in the copy.
std::unique_ptr<TBalanceRecord> CloneBalance(TPlOstTable& table, const TBalanceRecord& balance)
{
    auto copy = std::make_unique<TBalanceRecord>();
    CopyRecordIdentity(*copy, balance);
    copy->Table = &table;
    copy->Code = balance.Code;
    copy->Kind = balance.Kind;
    copy->Sum = balance.Sum;
    copy->Quantity = balance.Quantity;
    return copy;
}

}  // namespace

bool TPlOstTable::TCodeOrder::operator()(const std::string& a, const std::string& b) const
{
    // Codes that compare as equal share one cache entry, whatever their spelling.
    return CompareAccountCodes(a, b) < 0;
}

bool BeginBalanceCache(TPlOstTable& table)
{
    // Nested users share the first snapshot; only the first use reads the table.
    if (++table.CacheUses > 1)
        return true;
    auto cache = std::make_unique<std::map<std::string, std::unique_ptr<TBalanceRecord>, TPlOstTable::TCodeOrder>>();
    bool ok = true;
    const std::int32_t scanned = table.ScanRecords([&](TDbRecord& record) {
        auto& balance = static_cast<TBalanceRecord&>(record);
        ok = ok && balance.ReadOk;
        // For a code stored twice emplace keeps the row met first, as the direct scan in
        // FindBalanceRecord does.
        cache->emplace(std::string(balance.Code.View()), CloneBalance(table, balance));
        return false;
    });
    // A scan that stopped on an engine error holds part of the table at
    // best: the look-ups go to the table then.
    if (!ok || scanned != kVisitedAll) {
        // The failed use is taken back here, so a caller that got false must not call
        // EndBalanceCache.
        --table.CacheUses;
        return false;
    }
    table.Cache = std::move(cache);
    return true;
}

void EndBalanceCache(TPlOstTable& table)
{
    if (--table.CacheUses <= 0) {
        // An unmatched call would leave the count below zero, and the next opening would then not
        // count as the first.
        table.CacheUses = 0;
        table.Cache.reset();
    }
}

std::unique_ptr<TBalanceRecord> FindBalanceRecord(TPlOstTable& table, std::string_view code)
{
    std::unique_ptr<TBalanceRecord> found;
    if (table.Cache) {
        auto it = table.Cache->find(std::string(code));
        if (it != table.Cache->end())
            found = CloneBalance(table, *it->second);
        // A miss in the open cache is final; the table is not searched after it.
        return found;
    }
    table.ScanRecords([&](TDbRecord& record) {
        auto& balance = static_cast<TBalanceRecord&>(record);
        if (balance.Code.View() != code)
            return false;
        found = CloneBalance(table, balance);
        return true;
    });
    return found;
}

bool DeleteAccountBalance(TPlOstTable& table, std::string_view code)
{
    auto record = FindBalanceRecord(table, code);
    return !record || table.DeleteRecord(*record, true);
}

bool StoreBalanceRecord(TPlOstTable& table, TBalanceRecord& record, bool keep)
{
    // An empty record that was never stored has no row to delete, so that case succeeds without
    // touching the table.
    if (record.IsEmpty() && !keep)
        return record.Id == kNewRecordId || table.DeleteRecord(record, false);
    return table.PostRecord(&record);
}

bool SetAccountBalanceIn(TPlOstTable& table, const TAccountRecord& account, Money sum, double quantity, bool keep)
{
    std::unique_ptr<TBalanceRecord> record = FindBalanceRecord(table, account.Code.View());
    if (!record) {
        record = std::make_unique<TBalanceRecord>();
        record->Table = &table;
        record->Code = account.Code;
    }
    // The kind is set before StoreBalanceRecord tests for emptiness: an account that is no
    // quantity leaf, given sum 0 and quantity 5, loses its row unless keep is set.
    record->Kind = BalanceKindOfAccount(account);
    record->Sum = sum;
    record->Quantity = quantity;
    return StoreBalanceRecord(table, *record, keep);
}

namespace {

constexpr std::uint16_t kTextBalanceTotalsQuery = 16750;
constexpr std::uint16_t kTextCountingBalances = 14397;
constexpr std::uint16_t kWaiterFlags = 0x2000;

// The query text with its "%s" places filled in order.
std::string FillPlaces(std::string text, std::initializer_list<std::string> values)
{
    std::size_t at = 0;
    for (const std::string& value : values) {
        at = text.find("%s", at);
        if (at == std::string::npos)
            break;
        text.replace(at, 2, value);
        // The search resumes behind the inserted value, so a "%s" within a value is not filled.
        // With "FROM %s, %s" and "A", the place at 5 is replaced and the search goes on from 6.
        at += value.size();
    }
    return text;
}

std::string TableSqlName(TDbTable& table)
{
    ShortStr name;
    table.SqlTableName(name);
    return name.Str();
}

}  // namespace

namespace {

// Both tables held in memory for one computation: each account's balance
// and each level's account are then looked up, not searched for in the
// tables row by row (which grew with the square of the chart). A cache that
// cannot be read leaves the lookups to the tables.
class TTotalsCaches {
public:
    TTotalsCaches(TPlScetTable& chart, TPlOstTable& balances)
        : Chart(chart), Balances(balances), ChartHeld(ChartCacheAcquire(chart)),
          BalancesHeld(BeginBalanceCache(balances))
    {
    }
    ~TTotalsCaches()
    {
        // Only a use that was obtained is given back, since a failed opening has already undone
        // its count.
        if (BalancesHeld)
            EndBalanceCache(Balances);
        if (ChartHeld)
            ChartCacheRelease(Chart);
    }
    // A copy would release the same uses a second time.
    TTotalsCaches(const TTotalsCaches&) = delete;
    TTotalsCaches& operator=(const TTotalsCaches&) = delete;

private:
    TPlScetTable& Chart;
    TPlOstTable& Balances;
    const bool ChartHeld;
    const bool BalancesHeld;
};

}  // namespace

bool ReadBalanceTotals(TPlScetTable& chart, TPlOstTable& balances, std::map<std::string, TBalanceTotals>& out)
{
    out.clear();
    // Held until the function returns, because both the walk and the level look-ups below rely on
    // the caches.
    const TTotalsCaches caches(chart, balances);
    // Only the accounts whose balance has a sum or a quantity come back.
    const std::string sql = FillPlaces(LoadResString(kTextBalanceTotalsQuery).Str(),
                                       {TableSqlName(chart), TableSqlName(balances)});
    TWaiter* waiter = ShowWaiter(0, kTextCountingBalances, kWaiterFlags);
    hBdeCur cursor = 0;
    bool ok = chart.OpenQuery(sql.c_str(), cursor) && cursor;
    std::vector<TAccountBalance> rows;
    if (ok) {
        const std::int32_t walked = chart.ScanRecordsFrom(cursor, [&](TDbRecord& record) {
            auto& account = static_cast<TAccountRecord&>(record);
            // Groups are left out as rows; the totals of the levels come from
            // ComputeBalanceTotals.
            if (AccountIsGroup(account))
                return false;
            std::unique_ptr<TBalanceRecord> balance = FindBalanceRecord(balances, account.Code.View());
            if (balance && !balance->IsEmpty())
                rows.push_back({std::string(account.Code.View()), account.Flags, balance->SumValue(),
                                balance->QuantityValue()});
            return false;
        }, 0);
        ok = walked == kVisitedAll;
    }
    // The cursor is closed after a failed walk as well.
    if (cursor)
        CloseCursorHandle(cursor);
    if (ok) {
        std::map<std::string, std::optional<std::uint16_t>> levels;
        out = ComputeBalanceTotals(rows, [&](std::string_view code) -> std::optional<std::uint16_t> {
            // Each level's flags are looked up once. A code without an account keeps its empty
            // entry, so it is not searched for again either.
            auto [found, added] = levels.try_emplace(std::string(code));
            if (added) {
                std::unique_ptr<TAccountRecord> account = chart.FindAccount(code);
                if (account)
                    found->second = account->Flags;
            }
            return found->second;
        });
    }
    if (waiter)
        DisposeObject(waiter);
    return ok;
}

std::map<std::string, TBalanceTotals> ReadBalanceTotals(TPlScetTable& chart, TPlOstTable& balances)
{
    std::map<std::string, TBalanceTotals> totals;
    ReadBalanceTotals(chart, balances, totals);
    return totals;
}
