// Key checks of the repair run.
#include "db/tables/table_id_checks.h"

#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/text_file_stream.h"
#include "db/engine/bde_engine.h"
#include "db/engine/bde_fields.h"
#include "db/engine/bde_session.h"
#include "db/engine/table_structure.h"
#include "db/tables/table_backup.h"

namespace {

enum : uint16_t { kSqlRowsOfKey = 11711, kSqlLargestKey = 11712, kSqlDuplicatedKeys = 11713 };
enum : uint32_t { kLiveAnswer = 1, kStaticAnswer = 2 };
constexpr size_t kLogLineMax = 127;

// The statement text with each "%s" or "%d" taking the next argument.
std::string Statement(uint16_t number, std::initializer_list<std::string> arguments)
{
    ShortStr pattern;
    LoadSqlText(number, pattern);
    std::string out;
    auto next = arguments.begin();
    const std::string_view p = pattern.View();
    for (size_t i = 0; i < p.size(); ++i) {
        if (p[i] == '%' && i + 1 < p.size() && (p[i + 1] == 's' || p[i + 1] == 'd') && next != arguments.end()) {
            out += *next++;
            ++i;
        } else {
            out += p[i];
        }
    }
    return out;
}

void LogLine(TTextFileStream* log, std::string line)
{
    if (!log)
        return;
    if (line.size() > kLogLineMax)
        line.resize(kLogLineMax);
    log->WriteLine(ShortStr(line), true);
}

// A query answer closed with its owner.
class TAnswer {
 public:
    TAnswer(TDbTable& table, const std::string& sql, uint32_t liveness) : Table(table)
    {
        hBdeStmt statement = 0;
        if (!table.DbCheck(table.PrepareSql(sql.c_str(), liveness, statement)))
            return;
        const uint16_t rc = BdeGuarded([&] { return Bde().BdeQExec(statement, &Cursor); });
        BdeGuarded([&] { return Bde().BdeQFree(&statement); });
        if (!table.DbCheck(rc) || !Cursor || !AllocRecordBuffer(Cursor, Buffer))
            CloseCursorHandle(Cursor);
    }
    ~TAnswer() { CloseCursorHandle(Cursor); }
    TAnswer(const TAnswer&) = delete;
    TAnswer& operator=(const TAnswer&) = delete;

    bool Open() const { return Cursor != 0; }
    bool Next(std::vector<uint8_t>& buffer)
    {
        return BdeGuarded([&] { return Bde().BdeGetNextRecord(Cursor, BDE_NOLOCK, buffer.data(), nullptr); }) ==
               BDE_OK;
    }
    bool Next() { return Next(Buffer); }
    bool IntField(uint16_t field, int32_t& value) { return GetIntFieldOf(Cursor, field, Buffer.data(), value); }

    TDbTable& Table;
    hBdeCur Cursor = 0;
    std::vector<uint8_t> Buffer;
};

// The keys that more than one row holds, with their counts; ran tells
// whether the query could be run.
std::vector<std::pair<int32_t, int32_t>> DuplicatedKeys(TDbTable& table, const std::string& sql, bool withCounts,
                                                        bool& ran)
{
    std::vector<std::pair<int32_t, int32_t>> keys;
    TAnswer answer(table, sql, kStaticAnswer);
    ran = answer.Open();
    while (ran && answer.Next()) {
        int32_t key = 0, count = 0;
        if (answer.IntField(1, key) && (!withCounts || answer.IntField(2, count)))
            keys.emplace_back(key, count);
    }
    return keys;
}

// Moves the engine's counter past the largest key; a table the engine
// cannot give its counter for is left as it is.
void CatchUpCounter(TDbTable& table, int32_t largest, const std::string& sqlName, TTextFileStream* log)
{
    const std::string name = table.TableName.Str();
    uint32_t counter = 0;
    if (largest < 0 ||
        BdeGuarded([&] { return Bde().BdeGetAutoIncValue(table.Database, name.c_str(), &counter); }) != BDE_OK ||
        counter >= uint32_t(largest))
        return;
    const uint32_t next = uint32_t(largest) + 1;
    if (BdeGuarded([&] { return Bde().BdeSetAutoIncValue(table.Database, name.c_str(), next); }) == BDE_OK)
        LogLine(log, sqlName + "  COUNT");
}

// Every row of the key after the first is taken out and inserted again
// with its key blank, so that the engine gives it a fresh one. The rows are
// read whole (memo included) before any is inserted; a row the engine
// refuses to take again goes back under its old key. On a Paradox table it
// is all one engine transaction: a row that can be put back neither way
// undoes every change, so no row is ever lost.
void ReinsertDuplicates(TDbTable& table, const std::string& sqlName, int32_t key)
{
    TAnswer answer(table, Statement(kSqlRowsOfKey, {sqlName, table.KeyFieldName.Str(), std::to_string(key)}),
                   kLiveAnswer);
    if (!answer.Open() || !answer.Next())
        return;
    const uint16_t keyField = FieldNumberByName(answer.Cursor, table.KeyFieldName);
    if (keyField == 0)
        return;
    const bool unit = table.DriverKind == kDriverParadox &&
                      BdeGuarded([&] { return Bde().BdeBeginTran(table.Database); }) == BDE_OK;
    bool whole = true;
    std::vector<std::unique_ptr<std::vector<uint8_t>>> taken;
    for (;;) {
        auto row = std::make_unique<std::vector<uint8_t>>(answer.Buffer.size());
        if (!answer.Next(*row))
            break;
        if (!table.DbCheck(BdeGuarded([&] { return Bde().BdeDeleteRecord(answer.Cursor, row->data()); }))) {
            whole = false;
            break;
        }
        taken.push_back(std::move(row));
    }
    auto insert = [&](std::vector<uint8_t>& row) {
        return BdeGuarded([&] { return Bde().BdeInsertRecord(answer.Cursor, BDE_NOLOCK, row.data()); });
    };
    for (auto& row : taken) {
        if (unit && !whole)
            break;
        BdeGuarded([&] { return Bde().BdePutField(answer.Cursor, keyField, row->data(), nullptr); });
        if (insert(*row) == BDE_OK)
            continue;
        PutIntFieldOf(answer.Cursor, keyField, key, row->data());
        whole = table.DbCheck(insert(*row)) && whole;
    }
    if (unit && (!whole || !table.DbCheck(BdeGuarded([&] { return Bde().BdeCommitTran(table.Database); }))))
        BdeGuarded([&] { return Bde().BdeRollbackTran(table.Database); });
    table.ForceRereadCursors();
}

}  // namespace

bool CheckTableIds(TDbTable& table, TTextFileStream* log)
{
    ShortStr name;
    table.SqlTableName(name);
    const std::string sqlName = name.Str(), key = table.KeyFieldName.Str();
    int32_t largest = 0;
    {
        TAnswer answer(table, Statement(kSqlLargestKey, {key, sqlName}), kStaticAnswer);
        if (!answer.Open() || !answer.Next() || !answer.IntField(1, largest))
            return false;
    }
    CatchUpCounter(table, largest, sqlName, log);

    bool ran = false;
    const auto keys = DuplicatedKeys(table, Statement(kSqlDuplicatedKeys, {key, sqlName, key, key}), false, ran);
    for (const auto& [id, count] : keys) {
        LogLine(log, sqlName + " ID");
        ReinsertDuplicates(table, sqlName, id);
    }
    return ran;
}

void RenumberDuplicateIds(TDbTable& table, TTextFileStream* log, uint16_t& renumbered, uint16_t& failed)
{
    ShortStr name;
    table.SqlTableName(name);
    const std::string sqlName = name.Str(), key = table.KeyFieldName.Str();
    int32_t nextFree = -1;
    bool largestUnread = false;
    const std::string duplicates =
        "SELECT " + key + ", COUNT(" + key + ") FROM " + sqlName + " GROUP BY " + key + " HAVING COUNT(*) > 1";
    bool ran = false;
    for (const auto& [id, count] : DuplicatedKeys(table, duplicates, true, ran)) {
        if (count <= 0)
            continue;
        LogLine(log, "- " + sqlName + " ID=" + std::to_string(id) + " x " + std::to_string(count));
        // Without the largest key new keys could fall on taken ones: the
        // duplicates then stay as they are, counted as failed.
        if (nextFree < 0 && !largestUnread) {
            const std::optional<int32_t> largest = MaxKeyValue(table);
            largestUnread = !largest;
            nextFree = largest.value_or(-1);
        }
        if (largestUnread) {
            LogLine(log, "   " + std::to_string(id) + " ERROR");
            failed = static_cast<uint16_t>(failed + count - 1);
            continue;
        }
        // The first row keeps its key; each later one is looked up afresh
        // (a renumbered row leaves the answer), past the rows that failed.
        int32_t kept = 1;
        for (int32_t row = 1; row < count; ++row) {
            ++nextFree;
            bool done = false;
            {
                TAnswer answer(table, "SELECT * FROM " + sqlName + " WHERE " + key + "=" + std::to_string(id),
                               kLiveAnswer);
                bool found = answer.Open();
                for (int32_t skip = 0; found && skip <= kept; ++skip)
                    found = answer.Next();
                done = found && table.Renumber(answer.Cursor, answer.Buffer.data(), nextFree, id);
            }
            if (done) {
                ++renumbered;
            } else {
                ++failed;
                ++kept;
            }
            LogLine(log, "   " + std::to_string(id) + " -> " + std::to_string(nextFree) + " " + (done ? "OK" : "ERROR"));
        }
    }
    if (renumbered)
        table.ForceRereadCursors();
}

bool RenumberRowUnderCursor(TDbTable& table, hBdeCur cursor, void* buffer, int32_t newId, int32_t oldId)
{
    if (!cursor || !buffer)
        return false;
    const uint16_t field = FieldNumberByName(cursor, table.KeyFieldName);
    int32_t id = 0;
    if (field == 0 || !GetIntFieldOf(cursor, field, buffer, id) || id != oldId ||
        !PutIntFieldOf(cursor, field, newId, buffer))
        return false;
    // A refusal is the caller's to report (the repair logs it per row).
    return BdeGuarded([&] { return Bde().BdeModifyRecord(cursor, buffer, 1); }) == BDE_OK;
}
