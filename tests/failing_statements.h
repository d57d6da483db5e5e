// Every changing statement (INSERT, UPDATE, DELETE) the engine runs or the
// server is sent, and every row written through a cursor, made to fail once, in turn, as a row locked by another work place would: a change
// runs again and again over a fresh fixture, the first run with its first
// changing statement refused, the next with its second, until a run
// finishes without reaching the statement meant to fail.
#pragma once

#include <cctype>
#include <functional>
#include <map>
#include <string>

#include "db/engine/bde_engine.h"
#include "db/tables/event_ids.h"

namespace failing_statements {

inline int failAt = 0;
// Every change from failAt on refused, as when the work place stops there.
inline bool refuseOnward = false;
inline int changes = 0;
inline std::string failed;
inline std::map<hBdeStmt, std::string> prepared;
inline decltype(bde::EngineEntries::BdeQPrepare) realPrepare = nullptr;
inline decltype(bde::EngineEntries::BdeQExec) realExec = nullptr;
inline decltype(bde::EngineEntries::BdeQExecDirect) realExecDirect = nullptr;
inline decltype(bde::EngineEntries::BdeQExecParams) realExecParams = nullptr;
inline decltype(bde::EngineEntries::BdeInsertRecord) realInsert = nullptr;
inline decltype(bde::EngineEntries::BdeModifyRecord) realModify = nullptr;
inline decltype(bde::EngineEntries::BdeDeleteRecord) realDelete = nullptr;
inline decltype(TTableIdServices::ServerExecSql) realServerExecSql = nullptr;

inline bool Changing(const std::string& sql)
{
    std::string head;
    for (char ch : sql) {
        if (std::isspace(static_cast<unsigned char>(ch)) && head.empty())
            continue;
        if (!std::isalpha(static_cast<unsigned char>(ch)))
            break;
        head += static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    }
    return head == "INSERT" || head == "UPDATE" || head == "DELETE";
}

// True when this statement is the one to fail.
inline bool Refused(const std::string& sql)
{
    if (failAt <= 0 || !Changing(sql))
        return false;
    ++changes;
    if (refuseOnward ? changes < failAt : changes != failAt)
        return false;
    failed = sql;
    return true;
}

inline uint16_t BDEAPI Prepare(hBdeStmt stmt, const char* sql)
{
    prepared[stmt] = sql ? sql : "";
    return realPrepare(stmt, sql);
}

inline uint16_t BDEAPI Exec(hBdeStmt stmt, hBdeCur* cur)
{
    const auto found = prepared.find(stmt);
    if (found != prepared.end() && Refused(found->second))
        return BDE_LOCKED;
    return realExec(stmt, cur);
}

// The kept statements of inserts, run with their values bound (also those
// a table prepared before the seam was installed).
inline uint16_t BDEAPI ExecParams(hBdeStmt stmt, uint16_t count, const BdeParam* params)
{
    const auto found = prepared.find(stmt);
    if (Refused(found != prepared.end() ? found->second : std::string("INSERT (kept statement)")))
        return BDE_LOCKED;
    return realExecParams(stmt, count, params);
}

// Rows written through a cursor (tables that number their own records).
inline uint16_t BDEAPI Insert(hBdeCur cur, uint16_t lock, void* buf)
{
    return Refused("INSERT (cursor)") ? BDE_LOCKED : realInsert(cur, lock, buf);
}
inline uint16_t BDEAPI Modify(hBdeCur cur, void* buf, uint8_t freeLock)
{
    return Refused("UPDATE (cursor)") ? BDE_LOCKED : realModify(cur, buf, freeLock);
}
inline uint16_t BDEAPI Delete(hBdeCur cur, void* buf)
{
    return Refused("DELETE (cursor)") ? BDE_LOCKED : realDelete(cur, buf);
}

inline uint16_t BDEAPI ExecDirect(hBdeDb db, const char* sql, hBdeCur* cur)
{
    if (Refused(sql ? sql : ""))
        return BDE_LOCKED;
    return realExecDirect(db, sql, cur);
}

// Statements of the server's tables, sent to the server.
inline uint16_t ServerExec(const ShortStr& table, int32_t id, const char* sql, ShortStr* holder)
{
    if (Refused(sql ? sql : ""))
        return BDE_LOCKED;
    return realServerExecSql(table, id, sql, holder);
}

// Installed while it lives (before the statements to count are prepared:
// tables keep theirs); refuses nothing until failAt is set.
class TRefusing {
public:
    TRefusing()
    {
        failAt = 0;
        prepared.clear();
        realPrepare = Bde().BdeQPrepare;
        realExec = Bde().BdeQExec;
        realExecDirect = Bde().BdeQExecDirect;
        realExecParams = Bde().BdeQExecParams;
        Bde().BdeQExecParams = &ExecParams;
        realInsert = Bde().BdeInsertRecord;
        realModify = Bde().BdeModifyRecord;
        realDelete = Bde().BdeDeleteRecord;
        Bde().BdeInsertRecord = &Insert;
        Bde().BdeModifyRecord = &Modify;
        Bde().BdeDeleteRecord = &Delete;
        Bde().BdeQPrepare = &Prepare;
        Bde().BdeQExec = &Exec;
        Bde().BdeQExecDirect = &ExecDirect;
        realServerExecSql = TableIdServices.ServerExecSql;
        if (realServerExecSql)
            TableIdServices.ServerExecSql = &ServerExec;
    }
    ~TRefusing()
    {
        Bde().BdeQPrepare = realPrepare;
        Bde().BdeQExec = realExec;
        Bde().BdeQExecDirect = realExecDirect;
        Bde().BdeQExecParams = realExecParams;
        Bde().BdeInsertRecord = realInsert;
        Bde().BdeModifyRecord = realModify;
        Bde().BdeDeleteRecord = realDelete;
        if (realServerExecSql)
            TableIdServices.ServerExecSql = realServerExecSql;
    }
    TRefusing(const TRefusing&) = delete;
    TRefusing& operator=(const TRefusing&) = delete;
};

// setup makes the fixture; change runs and answers its own outcome; check
// gets that outcome and whether a statement was refused (its text then in
// failed). Answers the changing statements of a run that refuses none.
inline int EachChangeRefusedInTurn(const std::function<void()>& setup, const std::function<bool()>& change,
                                   const std::function<void(bool succeeded, bool refused)>& check)
{
    TRefusing refusing;
    for (int n = 1;; ++n) {
        setup();
        failAt = n;
        changes = 0;
        failed.clear();
        const bool succeeded = change();
        failAt = 0;
        const bool refused = changes >= n;
        check(succeeded, refused);
        if (!refused || n > 1000)
            return changes;
    }
}

// As above, each run refusing every change from its n-th on: the work
// place's writes end there, as in a crash or a power cut.
inline int EachChangeOnwardRefusedInTurn(const std::function<void()>& setup, const std::function<bool()>& change,
                                         const std::function<void(bool succeeded, bool refused)>& check)
{
    refuseOnward = true;
    const int counted = EachChangeRefusedInTurn(setup, change, check);
    refuseOnward = false;
    return counted;
}

}  // namespace failing_statements
