// accounting_bench [postings]: the accounting model on our engine against
// SQLite used directly (default 1,000,000 postings; LV_BENCH_COUNT in the
// environment when no count is given). Over a chart of 500 accounts (50
// groups of 9 sub-accounts) with an opening balance on every sub-account:
// - postings: transactions of two postings appended through the journal
//   table inside one journal unit (one engine transaction), against the
//   same rows inserted in one SQLite transaction;
// - code change: group 41, used by a tenth of the postings, renamed with its
//   sub-accounts through the account operations, against one UPDATE;
// - totals: the opening-balance totals by level of the whole chart, against
//   one GROUP BY;
// - turnover: the turnover data of a ten-day period over the journal written
//   above (one walk, the balance cache loaded, every account's opening,
//   turnovers and closing read), against one GROUP BY of SQLite over the
//   same stored tables (the engine keeps each table as a SQLite file); every
//   figure is checked equal.
// - fair anchor: the same postings written straight into SQLite in the
//   engine's own table files (made empty by the engine: its layout, its
//   indexes, one file per table), in one transaction; the postings line's
//   plain SQLite tables have neither (information only); aim at most 1.5.
//   It runs before and after the model; the ratio is against their mean.
// Each line prints both times and the model's time divided by SQLite's (the
// aim is at most 2). Record IDs come from a counter in this process, as
// from a server that answers at once. Not a test: nothing fails on time.
#include <windows.h>

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "accounting/account_operations.h"
#include "accounting/balance_cache.h"
#include "accounting/journal_table.h"
#include "accounting/journal_write_scope.h"
#include "accounting/opening_balances.h"
#include "accounting/program_tables.h"
#include "accounting/turnover_data.h"
#include "core/message_box.h"
#include "db/engine/bde_engine.h"
#include "db/engine/bde_fields.h"
#include "db/engine/bde_session.h"
#include "db/tables/event_ids.h"
#include "outside/bde/bde_loader.h"

namespace {

using namespace bench;

constexpr int kGroups = 50;
constexpr int kSubAccounts = 9;

std::string GroupCode(int g) { return std::to_string(10 + g); }
std::string LeafCode(int g, int s) { return GroupCode(g) + "/" + std::to_string(s + 1); }

// The debit of posting i: group 41 (index 31) for a tenth of them.
std::string DebitOf(int i) { return i % 10 == 0 ? LeafCode(31, i % kSubAccounts) : LeafCode(i % kGroups == 31 ? 0 : i % kGroups, i % kSubAccounts); }
std::string CreditOf(int i) { return LeafCode((i / 7) % kGroups == 31 ? 1 : (i / 7) % kGroups, (i / 3) % kSubAccounts); }
Money SumOf(int i) { return 100 + i % 100000; }

void Report(const char* step, double model, double direct)
{
    std::printf("%-12s model %9.3f s   sqlite %9.3f s   ratio %.2f\n", step, model, direct, direct > 0 ? model / direct : 0.0);
}

// An account's figures of the period: the signed opening balance and the
// two turnovers (hundredths).
struct TFigures {
    Money Opening = 0, Debit = 0, Credit = 0;
    bool operator==(const TFigures&) const = default;
};
using TFigureMap = std::map<std::string, TFigures>;

struct Times {
    double Postings = 0, CodeChange = 0, Totals = 0, Turnover = 0;
    TFigureMap Figures;
};

// The period of the turnover step within the 31 days of the journal.
DayNumber JournalFirstDay() { return static_cast<DayNumber>(Today() - 31); }
DayNumber PeriodStart() { return static_cast<DayNumber>(JournalFirstDay() + 10); }
DayNumber PeriodEnd() { return static_cast<DayNumber>(JournalFirstDay() + 20); }

// The turnover data of the period as the statements make it: one walk, the
// balance cache loaded, then every account's figures read.
void MeasureTurnover(TPlScetTable& chart, TPlOstTable& balances, THozOpTable& journal, Times& times)
{
    PlScetTable = &chart;
    HozOpTable = &journal;
    TurnoverSettings.Balances = &balances;
    InvalidateTurnoverCache();
    std::vector<std::string> codes;
    chart.ScanRecords([&](TDbRecord& record) {
        codes.push_back(static_cast<TAccountRecord&>(record).Code.Str());
        return false;
    });
    const double start = Now();
    if (!GetAccountTurnover("", PeriodStart(), PeriodEnd(), nullptr))
        Fail("the turnover walk");
    std::fprintf(stderr, "model: journal walked\n");
    if (!BalanceCacheLoad(chart))
        Fail("the balance cache");
    Money check = 0;
    for (const std::string& code : codes) {
        TAccountPeriodTotals totals;
        BalanceCacheGetCode(StatementBalanceCache, code, totals);
        check += totals.OpeningDebit + totals.DebitTurnover + totals.ClosingCredit;
        // Leaves against SQLite's rows: the balance signed again (debit
        // positive), whatever side the account's type put it on.
        if (code.find('/') != std::string::npos)
            times.Figures[code] = {totals.OpeningDebit - totals.OpeningCredit, totals.DebitTurnover,
                                   totals.CreditTurnover};
    }
    times.Turnover = Now() - start;
    if (check == 0)
        Fail("the turnover figures");
    InvalidateTurnoverCache();
    BalanceCacheFree();
    PlScetTable = nullptr;
    HozOpTable = nullptr;
    TurnoverSettings.Balances = nullptr;
}

Times RunModel(const std::string& folder, int postings)
{
    Times times;
    hBdeDb db = 0;
    if (!OpenDatabaseHandle(db, folder, false))
        Fail("open the database");
    {
        TPlScetTable chart(db, kTableCreateIfMissing);
        TPlOstTable balances(db, kTableCreateIfMissing);
        THozOpTable journal(db, kTableCreateIfMissing);
        if (!chart.Construct())
            Fail("open the chart");
        if (!balances.Construct())
            Fail("open the balances");
        if (!journal.Construct())
            Fail("open the journal");
        for (int g = 0; g < kGroups; ++g)
            for (int s = 0; s < kSubAccounts; ++s) {
                TAccountRecord account(LeafCode(g, s), 3, "");
                if (!AddAccountWithParents(chart, account))
                    Fail("chart");
                if (!SetAccountBalanceIn(balances, account, (g + 1) * 1000 - s * 250, 0, false))
                    Fail("balances");
            }
        const DayNumber first = JournalFirstDay();
        double start = Now();
        // One unit for the whole journal, as SQLite's side has one transaction.
        TJournalWriteScope batch(journal, postings / 2, postings);
        if (!batch.Started())
            Fail("begin the journal's unit");
        for (int i = 0; i < postings; i += 2) {
            TTransactionRecord transaction(static_cast<DayNumber>(first + (i / 2) % 31));
            AddPosting(transaction, DebitOf(i), CreditOf(i), SumOf(i));
            AddPosting(transaction, DebitOf(i + 1), CreditOf(i + 1), SumOf(i + 1));
            if (journal.AppendRecord(&transaction) != kInsertOk)
                Fail("append a transaction");
        }
        if (!batch.Commit())
            Fail("commit the journal");
        times.Postings = Now() - start;
        std::fprintf(stderr, "model: journal written\n");
        start = Now();
        if (!ChangeAccountCode(chart, balances, journal, "41", "99"))
            Fail("code change");
        times.CodeChange = Now() - start;
        std::fprintf(stderr, "model: code changed\n");
        start = Now();
        const auto totals = ReadBalanceTotals(chart, balances);
        times.Totals = Now() - start;
        if (totals.size() < static_cast<size_t>(kGroups))
            Fail("totals of the accounts");
        MeasureTurnover(chart, balances, journal, times);
    }
    CloseDatabaseHandle(db);
    return times;
}

void Exec(sqlite3* db, const std::string& sql)
{
    char* error = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        std::printf("sqlite: %s\n", error ? error : "");
        Fail(sql.c_str());
    }
}

Times RunSqlite(const std::string& path, int postings)
{
    Times times;
    sqlite3* db = nullptr;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK)
        Fail("sqlite open");
    Exec(db, "PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL");
    Exec(db, "CREATE TABLE plscet (mcod TEXT, mname TEXT, scetid INTEGER PRIMARY KEY, mflags INTEGER)");
    Exec(db, "CREATE TABLE plost (mcod TEXT, osid INTEGER PRIMARY KEY, osttype TEXT, ostsum INTEGER, ostkol REAL)");
    Exec(db, "CREATE TABLE hozop (mdate INTEGER, numindate INTEGER, oper_numb INTEGER PRIMARY KEY, mcomment TEXT, "
             "document TEXT, work_place INTEGER, allsum INTEGER, firstsum INTEGER, frozen TEXT, hozflags INTEGER)");
    Exec(db, "CREATE TABLE provod (mdate INTEGER, numindate INTEGER, numinhoz INTEGER, oper_numb INTEGER, "
             "provid INTEGER PRIMARY KEY, debit TEXT, credit TEXT, msum INTEGER, mvalue REAL, provflags INTEGER)");
    Exec(db, "CREATE INDEX hozop_order ON hozop (mdate, numindate, oper_numb)");
    Exec(db, "CREATE INDEX provod_order ON provod (mdate, numindate, numinhoz, oper_numb)");
    Exec(db, "CREATE INDEX provod_oper ON provod (oper_numb)");
    Exec(db, "BEGIN");
    int id = 1;
    for (int g = 0; g < kGroups; ++g) {
        Exec(db, "INSERT INTO plscet VALUES ('" + GroupCode(g) + "', '', " + std::to_string(id++) + ", 19)");
        for (int s = 0; s < kSubAccounts; ++s) {
            Exec(db, "INSERT INTO plscet VALUES ('" + LeafCode(g, s) + "', '', " + std::to_string(id++) + ", 3)");
            Exec(db, "INSERT INTO plost VALUES ('" + LeafCode(g, s) + "', " + std::to_string(id++) + ", 'S', " +
                         std::to_string((g + 1) * 1000 - s * 250) + ", 0)");
        }
    }
    Exec(db, "COMMIT");
    double start = Now();
    Exec(db, "BEGIN");
    sqlite3_stmt* hozop = nullptr;
    sqlite3_stmt* provod = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO hozop VALUES (?, ?, ?, '', '', 1, ?, ?, 'N', 0)", -1, &hozop, nullptr);
    sqlite3_prepare_v2(db, "INSERT INTO provod VALUES (?, ?, ?, ?, ?, ?, ?, ?, 0, 0)", -1, &provod, nullptr);
    int inDate[31] = {};
    for (int i = 0; i < postings; i += 2) {
        const int date = (i / 2) % 31;
        const int number = id++;
        sqlite3_bind_int(hozop, 1, date);
        sqlite3_bind_int(hozop, 2, inDate[date]);
        sqlite3_bind_int(hozop, 3, number);
        sqlite3_bind_int64(hozop, 4, SumOf(i) + SumOf(i + 1));
        sqlite3_bind_int64(hozop, 5, SumOf(i));
        if (sqlite3_step(hozop) != SQLITE_DONE)
            Fail("sqlite hozop");
        sqlite3_reset(hozop);
        for (int k = 0; k < 2; ++k) {
            const std::string debit = DebitOf(i + k), credit = CreditOf(i + k);
            sqlite3_bind_int(provod, 1, date);
            sqlite3_bind_int(provod, 2, inDate[date]);
            sqlite3_bind_int(provod, 3, k);
            sqlite3_bind_int(provod, 4, number);
            sqlite3_bind_int(provod, 5, id++);
            sqlite3_bind_text(provod, 6, debit.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(provod, 7, credit.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int64(provod, 8, SumOf(i + k));
            if (sqlite3_step(provod) != SQLITE_DONE)
                Fail("sqlite provod");
            sqlite3_reset(provod);
        }
        ++inDate[date];
    }
    sqlite3_finalize(hozop);
    sqlite3_finalize(provod);
    Exec(db, "COMMIT");
    times.Postings = Now() - start;
    start = Now();
    Exec(db, "UPDATE provod SET debit = CASE WHEN debit = '41' OR substr(debit, 1, 3) = '41/' THEN '99' || substr(debit, 3) "
             "ELSE debit END, credit = CASE WHEN credit = '41' OR substr(credit, 1, 3) = '41/' THEN '99' || "
             "substr(credit, 3) ELSE credit END WHERE debit = '41' OR substr(debit, 1, 3) = '41/' OR credit = '41' OR "
             "substr(credit, 1, 3) = '41/'");
    times.CodeChange = Now() - start;
    start = Now();
    int rows = 0;
    sqlite3_stmt* totals = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT c.mcod, SUM(CASE WHEN o.ostsum > 0 THEN o.ostsum ELSE 0 END), "
                       "SUM(CASE WHEN o.ostsum < 0 THEN -o.ostsum ELSE 0 END) FROM plscet c JOIN plost o ON "
                       "o.mcod = c.mcod OR substr(o.mcod, 1, length(c.mcod) + 1) = c.mcod || '/' GROUP BY c.mcod",
                       -1, &totals, nullptr);
    while (sqlite3_step(totals) == SQLITE_ROW)
        ++rows;
    sqlite3_finalize(totals);
    times.Totals = Now() - start;
    if (rows < kGroups)
        Fail("sqlite totals");
    sqlite3_close(db);
    return times;
}

// The same figures straight from the engine's table files: opening balances
// and the postings before the period, and the turnovers of the period, in
// one GROUP BY (frozen postings left out as the walk leaves them).
double SqliteTurnover(const std::string& folder, const TFigureMap& model)
{
    sqlite3* db = nullptr;
    if (sqlite3_open(":memory:", &db) != SQLITE_OK)
        Fail("sqlite open");
    Exec(db, "ATTACH DATABASE '" + folder + "\\PROVOD.DB' AS p");
    Exec(db, "ATTACH DATABASE '" + folder + "\\PLOST.DB' AS o");
    int day = 0, month = 0, year = 0;
    char text[16];
    DecodeDayNumber(PeriodStart(), day, month, year);
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", year, month, day);
    const std::string from = text;
    DecodeDayNumber(PeriodEnd(), day, month, year);
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", year, month, day);
    const std::string to = text;
    const std::string sql =
        "SELECT code, SUM(opening), SUM(debit), SUM(credit) FROM ("
        "SELECT DEBIT AS code, CASE WHEN MDATE < ?1 THEN MSUM ELSE 0 END AS opening, "
        "CASE WHEN MDATE >= ?1 THEN MSUM ELSE 0 END AS debit, 0 AS credit FROM p.data "
        "WHERE MDATE < ?2 AND (PROVFLAGS & 1) = 0 "
        "UNION ALL SELECT CREDIT, CASE WHEN MDATE < ?1 THEN -MSUM ELSE 0 END, 0, "
        "CASE WHEN MDATE >= ?1 THEN MSUM ELSE 0 END FROM p.data WHERE MDATE < ?2 AND (PROVFLAGS & 1) = 0 "
        "UNION ALL SELECT MCOD, OSTSUM, 0, 0 FROM o.data) GROUP BY code";
    const double start = Now();
    sqlite3_stmt* query = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &query, nullptr) != SQLITE_OK)
        Fail(sqlite3_errmsg(db));
    sqlite3_bind_text(query, 1, from.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(query, 2, to.c_str(), -1, SQLITE_TRANSIENT);
    TFigureMap direct;
    while (sqlite3_step(query) == SQLITE_ROW)
        direct[reinterpret_cast<const char*>(sqlite3_column_text(query, 0))] = {
            sqlite3_column_int64(query, 1), sqlite3_column_int64(query, 2), sqlite3_column_int64(query, 3)};
    sqlite3_finalize(query);
    const double time = Now() - start;
    sqlite3_close(db);
    // Every account the model read against the direct answer (an account
    // without a row there has no balance and no postings).
    size_t compared = 0;
    for (const auto& [code, figures] : model) {
        const auto found = direct.find(code);
        const TFigures expected = found == direct.end() ? TFigures{} : found->second;
        if (!(figures == expected)) {
            std::printf("%s: model %lld %lld %lld, sqlite %lld %lld %lld\n", code.c_str(),
                        (long long)figures.Opening, (long long)figures.Debit, (long long)figures.Credit,
                        (long long)expected.Opening, (long long)expected.Debit, (long long)expected.Credit);
            Fail("turnover figures differ");
        }
        compared += found != direct.end();
    }
    if (compared != direct.size())
        Fail("accounts missing from the model's figures");
    return time;
}

// Empty journal tables made by the engine in the folder (the anchor's files).
void CreateEmptyJournal(const std::string& folder)
{
    hBdeDb db = 0;
    if (!OpenDatabaseHandle(db, folder, false))
        Fail("open the anchor's database");
    {
        THozOpTable journal(db, kTableCreateIfMissing);
        if (!journal.Construct() || !journal.Postings)
            Fail("make the anchor's journal");
    }
    CloseDatabaseHandle(db);
}

// One column of an engine table file as its field list describes it.
struct TStoredColumn {
    std::string Name;
    int Type = 0;
    int Places = 0;
};

std::vector<TStoredColumn> StoredColumns(sqlite3* db, const std::string& schema)
{
    std::vector<TStoredColumn> columns;
    sqlite3_stmt* query = nullptr;
    if (sqlite3_prepare_v2(db, ("SELECT name, type, units2 FROM " + schema + ".bde_fields ORDER BY num").c_str(), -1,
                           &query, nullptr) != SQLITE_OK)
        Fail(sqlite3_errmsg(db));
    while (sqlite3_step(query) == SQLITE_ROW)
        columns.push_back({reinterpret_cast<const char*>(sqlite3_column_text(query, 0)), sqlite3_column_int(query, 1),
                           sqlite3_column_int(query, 2)});
    sqlite3_finalize(query);
    if (columns.empty())
        Fail("the anchor's field list");
    return columns;
}

// An insert of every column of the file's table, in its order.
sqlite3_stmt* InsertInto(sqlite3* db, const std::string& schema, const std::vector<TStoredColumn>& columns)
{
    std::string sql = "INSERT INTO " + schema + ".data VALUES (";
    for (size_t i = 0; i < columns.size(); ++i)
        sql += i ? ", ?" : "?";
    sqlite3_stmt* insert = nullptr;
    if (sqlite3_prepare_v2(db, (sql + ")").c_str(), -1, &insert, nullptr) != SQLITE_OK)
        Fail(sqlite3_errmsg(db));
    return insert;
}

// Binds the values of a row by column name, each in the engine's storage
// form: dates as text, BCD money in units of its places, floats as they are,
// the rest as numbers or texts by type; an unnamed column gets its empty value.
struct TRowValues {
    std::map<std::string, std::string> Texts;
    std::map<std::string, std::int64_t> Numbers;
    std::map<std::string, Money> Sums;
};

void BindRow(sqlite3_stmt* insert, const std::vector<TStoredColumn>& columns, const TRowValues& row)
{
    for (size_t i = 0; i < columns.size(); ++i) {
        const TStoredColumn& column = columns[i];
        const int at = int(i) + 1;
        if (auto text = row.Texts.find(column.Name); text != row.Texts.end()) {
            sqlite3_bind_text(insert, at, text->second.c_str(), -1, SQLITE_TRANSIENT);
        } else if (auto sum = row.Sums.find(column.Name); sum != row.Sums.end()) {
            if (column.Type == BDE_FLD_BCD) {
                std::int64_t units = sum->second;
                for (int p = 2; p < column.Places; ++p)
                    units *= 10;
                sqlite3_bind_int64(insert, at, units);
            } else {
                sqlite3_bind_double(insert, at, double(sum->second) / 100.0);
            }
        } else if (auto number = row.Numbers.find(column.Name); number != row.Numbers.end()) {
            sqlite3_bind_int64(insert, at, number->second);
        } else if (column.Type == BDE_FLD_STRING || column.Type == BDE_FLD_DATE) {
            sqlite3_bind_text(insert, at, "", 0, SQLITE_STATIC);
        } else {
            sqlite3_bind_int(insert, at, 0);
        }
    }
    if (sqlite3_step(insert) != SQLITE_DONE)
        Fail("anchor insert");
    sqlite3_reset(insert);
}

// The journal's rows of the model's run written straight into the engine's
// files of the folder, in one transaction over both.
double RunFairAnchor(const std::string& folder, int postings)
{
    sqlite3* db = nullptr;
    if (sqlite3_open(":memory:", &db) != SQLITE_OK)
        Fail("sqlite open");
    Exec(db, "ATTACH DATABASE '" + folder + "\\HOZOP.DB' AS h");
    Exec(db, "ATTACH DATABASE '" + folder + "\\PROVOD.DB' AS p");
    const std::vector<TStoredColumn> transactions = StoredColumns(db, "h"), postingColumns = StoredColumns(db, "p");
    const DayNumber first = JournalFirstDay();
    std::vector<std::string> dates;
    for (int d = 0; d < 31; ++d)
        dates.push_back(DateText(static_cast<DayNumber>(first + d)));
    const double start = Now();
    Exec(db, "BEGIN");
    sqlite3_stmt* hozop = InsertInto(db, "h", transactions);
    sqlite3_stmt* provod = InsertInto(db, "p", postingColumns);
    int inDate[31] = {};
    std::int64_t id = 1;
    TRowValues row;
    for (int i = 0; i < postings; i += 2) {
        const int date = (i / 2) % 31;
        const std::int64_t number = id++;
        row.Texts = {{"MDATE", dates[size_t(date)]}, {"FROZEN", "N"}};
        row.Numbers = {{"NUMINDATE", inDate[date]}, {"OPER_NUMB", number}, {"WORK_PLACE", 1}};
        row.Sums = {{"ALLSUM", SumOf(i) + SumOf(i + 1)}, {"FIRSTSUM", SumOf(i)}};
        BindRow(hozop, transactions, row);
        for (int k = 0; k < 2; ++k) {
            row.Texts = {{"MDATE", dates[size_t(date)]}, {"DEBIT", DebitOf(i + k)}, {"CREDIT", CreditOf(i + k)}};
            row.Numbers = {{"NUMINDATE", inDate[date]}, {"NUMINHOZ", k}, {"OPER_NUMB", number}, {"PROVID", id++}};
            row.Sums = {{"MSUM", SumOf(i + k)}};
            BindRow(provod, postingColumns, row);
        }
        ++inDate[date];
    }
    sqlite3_finalize(hozop);
    sqlite3_finalize(provod);
    Exec(db, "COMMIT");
    const double time = Now() - start;
    sqlite3_close(db);
    return time;
}

}  // namespace

int main(int argc, char** argv)
{
    const int postings = PostingCount(argc, argv, 2);
    const std::string root = StartEngineRun("lvacc_bench_");
    const std::string modelFolder = root + "\\model";
    CreateDirectoryA(modelFolder.c_str(), nullptr);
    std::printf("accounting model against SQLite: %d postings over %d accounts\n", postings,
                kGroups * (kSubAccounts + 1));
    // The anchor runs once before and once after the model, and the ratio
    // takes their mean: a long run's load changes between the two otherwise
    // move the ratio by more than its aim's margin.
    const std::string anchorBeforeFolder = root + "\\anchor1", anchorAfterFolder = root + "\\anchor2";
    CreateDirectoryA(anchorBeforeFolder.c_str(), nullptr);
    CreateDirectoryA(anchorAfterFolder.c_str(), nullptr);
    CreateEmptyJournal(anchorBeforeFolder);
    const double anchorBefore = RunFairAnchor(anchorBeforeFolder, postings);
    const Times model = RunModel(modelFolder, postings);
    CreateEmptyJournal(anchorAfterFolder);
    EndBdeSession();
    const double anchorAfter = RunFairAnchor(anchorAfterFolder, postings);
    const double anchor = (anchorBefore + anchorAfter) / 2;
    std::printf("fair anchor before the model %.3f s, after it %.3f s\n", anchorBefore, anchorAfter);
    const double turnoverDirect = SqliteTurnover(modelFolder, model.Figures);
    const Times direct = RunSqlite(root + "\\direct.db", postings);
    Report("postings", model.Postings, direct.Postings);
    Report("fair anchor", model.Postings, anchor);
    Report("code change", model.CodeChange, direct.CodeChange);
    Report("totals", model.Totals, direct.Totals);
    Report("turnover", model.Turnover, turnoverDirect);
    RemoveTree(root);
    return 0;
}
