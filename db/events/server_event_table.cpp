// The shared event table and the ID allocation through it.
#include "db/events/server_event_table.h"

#include <string>

#include "core/message_box.h"
#include "core/res_text.h"
#include "core/text_ops.h"
#include "db/database_services.h"
#include "db/engine/bde_engine.h"
#include "db/engine/bde_fields.h"
#include "db/engine/bde_result.h"
#include "db/engine/bde_session.h"
#include "db/engine/table_structure.h"
#include "db/events/event_waits.h"
#include "db/tables/event_ids.h"
#include "db/tables/sql_literal.h"

std::unique_ptr<TServerEventTable> EventTable;

const char* const kIdTableList = "HOZOP:OPER_NUMB,PROVOD:PROVID,PLSCET:SCETID,OPREDEL:RMID,REKVISIT:RMID,PLOST:OSID";

namespace {

constexpr const char* kEventTableName = "EVENTNET";
constexpr int kNameWidth = 15;
constexpr uint32_t kRowsBeforeTrim = 1000;
constexpr int32_t kRowsKeptOnTrim = 500;
constexpr int kLockFailuresBeforeAsking = 10;
constexpr int kQuestionLength = 80;

enum : uint16_t {
  kTextDone = 16054,
  kTextFailed = 16055,
  kTextWaitForUser = 16056,
  kTextClearUsersRows = 16057,
  kTextEventTableLocked = 16058,
};

bool IsEventTableName(const ShortStr& name) { return UpperShort(name) == kEventTableName; }

bool Ask(uint16_t text, const ShortStr& user) {
  ShortStr question = FormatShort1(LoadResString(text), user);
  question.CutAt(kQuestionLength);
  return AskYesNo(nullptr, question.View());
}

bool TickPassed(uint32_t deadline) { return int32_t(EventTicks() - deadline) > 0; }

bool AppendEventRow(TServerEventTable& table, int32_t id, const ShortStr& tableName) {
  TServerEventRecord row;
  row.Table = &table;
  row.Id = id;
  row.TableName = tableName;
  row.TableName.CutAt(kNameWidth);
  row.UserName = table.UserName;
  row.Result = 0;
  return table.AppendRecord(&row) == kInsertOk;
}

// Waits for the table's lock for as long as another work place holds it
// (each holds it only to append or update a row).
void LockWaiting(TServerEventTable& table) {
  while (!table.LockTable(true)) EventPump(EventWaits.LockWaitMs);
}

}  // namespace

// ---- the row -------------------------------------------------------------------

TServerEventRecord::TServerEventRecord() { Result = -1; }

TServerEventRecord::TServerEventRecord(TDbTable* table, TPositionContext* context) : TDbRecord(table, context) {
  if (!table || !context) return;
  ReadOk = table->GetStringField(*context, "USNAME", UserName);
  ReadOk = table->GetStringField(*context, "USTABLE", TableName) && ReadOk;
  UserName.CutAt(kNameWidth);
  TableName.CutAt(kNameWidth);
  ReadOk = table->GetIntFieldByName(*context, "USRESULT", Result) && ReadOk;
}

bool TServerEventRecord::Init() {
  bool ok = TDbRecord::Init();
  UserName = ShortStr();
  TableName = ShortStr();
  Result = 0;
  return ok;
}

TFieldDef* TServerEventRecord::FieldList() {
  TFieldDef* list = NewFieldDef("USRESULT", BDE_FLD_INT32, 12, nullptr, 0, 0);
  list = NewStringFieldDef("USNAME", kNameWidth, kNameWidth, list, 0, kNameWidth);
  list = NewStringFieldDef("USTABLE", kNameWidth, kNameWidth, list, 0, kNameWidth);
  return NewFieldDef("USID", BDE_FLD_INT32, 12, list, kFieldIsKey, 0);
}

bool TServerEventRecord::IndexDescriptors(int index, uint16_t& count, bool& unique, int, ShortStr& keyExpression) {
  keyExpression = ShortStr();
  if (index != 0) return false;
  count = 1;
  unique = true;
  return true;
}

bool TServerEventRecord::WriteFields(TDbTable* table, TPositionContext& context) {
  if (!TDbRecord::WriteFields(table, context)) return false;
  if (context.Flags & kContextKeyOnly) return true;
  return table->PutStringField(context, "USNAME", UserName) && table->PutStringField(context, "USTABLE", TableName) &&
         table->PutIntFieldByName(context, "USRESULT", Result);
}

// ---- the table ------------------------------------------------------------------

TServerEventTable::TServerEventTable(hBdeDb database, uint16_t flags)
    : TDbTable(database, kEventTableName, flags) {}

std::unique_ptr<TServerEventTable> TServerEventTable::Create(hBdeDb database, bool readOnly) {
  // Its names are kept in the OEM code page like those of the accounting
  // tables when the network options ask for it.
  uint16_t flags = kTableCreateIfMissing | kTableDirect | (readOnly ? kTableReadOnly : 0) |
                   (NetworkOptions.Force866CP ? kTableOem : 0);
  std::unique_ptr<TServerEventTable> table(new TServerEventTable(database, flags));
  if (!table->Construct() || !table->Cursor0()) return nullptr;
  char user[BDE_MAXNAME + 1] = {};
  if (!CheckBdeResult(BdeGuarded([&] { return Bde().BdeGetNetUserName(user, sizeof user); }))) return nullptr;
  table->UserName = ShortStr(user);
  table->UserName.CutAt(kNameWidth);
  return table;
}

TDbRecord* TServerEventTable::NewRecord(TPositionContext& context) {
  auto* record = new TServerEventRecord(this, &context);
  if (!record->ReadOk) {
    delete record;
    return nullptr;
  }
  return record;
}

TDbRecord* TServerEventTable::BlankRecord() {
  auto* record = new TServerEventRecord();
  record->Table = this;
  return record;
}

std::unique_ptr<TServerEventRecord> TServerEventTable::LastEventRow() {
  return std::unique_ptr<TServerEventRecord>(static_cast<TServerEventRecord*>(LastRecord()));
}

ShortStr TServerEventTable::Folder() {
  char folder[BDE_MAXPATH + 1] = {};
  if (BdeGuarded([&] { return Bde().BdeGetDirectory(Database, folder, sizeof folder); }) != BDE_OK) return ShortStr();
  return ShortStr(folder);
}

// ---- operations -------------------------------------------------------------------

namespace {

// The largest ID among the event table and the tables that take their IDs
// from it; none when one of them could not be read (numbering from a guess
// would hand out IDs already taken). They are read in one statement; when
// that fails (a table not there yet, one refused), one by one, each with
// its own error.
std::optional<int32_t> HighestTakenId(TServerEventTable& table) {
  ShortStr ownName;
  table.SqlTableName(ownName);
  // the other tables are named the way the engine takes the event table's name
  std::string pattern = ownName.Str();
  size_t at = UpperShort(ownName).View().find(kEventTableName);
  std::vector<std::pair<std::string, std::string>> columns = {{pattern, "USID"}};
  for (std::string_view list = kIdTableList; !list.empty() && at != std::string::npos;) {
    size_t comma = list.find(',');
    std::string_view pair = list.substr(0, comma);
    list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
    size_t colon = pair.find(':');
    std::string name = pattern;
    name.replace(at, std::string_view(kEventTableName).size(), pair.substr(0, colon));
    columns.emplace_back(name, std::string(pair.substr(colon + 1)));
  }
  if (const std::optional<int32_t> together = table.ColumnsMaximum(columns)) return together;
  std::optional<int32_t> highest = table.ColumnMaximum(columns[0].first, columns[0].second);
  for (size_t i = 1; highest && i < columns.size(); ++i) {
    // a folder may not hold every table yet: none there holds no ID
    const std::optional<int32_t> value = table.ColumnMaximum(columns[i].first, columns[i].second, true);
    if (!value) return std::nullopt;
    highest = std::max(*highest, *value);
  }
  return highest;
}

}  // namespace

int32_t SeedEventTable(TServerEventTable& table) {
  if (!table.Cursor0() || table.IsOpenReadOnly()) return 0;
  const std::optional<int32_t> highest = HighestTakenId(table);
  if (!highest) return kNoIdAvailable;
  const int32_t next = *highest + 1;
  // Work places opening at once all find the table empty: the row is
  // appended under the lock, after a look at what another one left there,
  // so that the one that comes second adds no row with the same USID.
  LockWaiting(table);
  table.ForceRereadCursors();
  std::unique_ptr<TServerEventRecord> last = table.LastEventRow();
  if (!last || (last->Id < next - 1 && !last->IsPending())) AppendEventRow(table, next, table.TableName);
  table.UnlockTable();
  return next;
}

bool CountPastTableIds(TServerEventTable& table) {
  if (!table.Cursor0() || table.IsOpenReadOnly()) return true;
  // Under the lock no ID is handed out: the largest is read there, and the
  // rows of other work places stay, pending ones among them.
  LockWaiting(table);
  const std::optional<int32_t> highest = HighestTakenId(table);
  if (!highest) {
    table.UnlockTable();
    return false;
  }
  const int32_t next = *highest + 1;
  table.ForceRereadCursors();
  std::unique_ptr<TServerEventRecord> last = table.LastEventRow();
  const bool counted = (last && last->Id >= next - 1) || AppendEventRow(table, next, table.TableName);
  table.UnlockTable();
  return counted;
}

int32_t AllocateEventId(TServerEventTable& table, const ShortStr& tableName, bool wait) {
  if (IsEventTableName(tableName)) return kNewRecordId;
  int lockFailures = 0;
  int cycles = 0;
  for (;;) {
    uint32_t deadline = EventTicks() + EventWaits.AllocationDeadlineMs;
    ShortStr lastUser;
    bool newCycle = false;
    while (!newCycle) {
      table.ForceRereadCursors();
      std::unique_ptr<TServerEventRecord> last = table.LastEventRow();
      if (!last) {
        if (SeedEventTable(table) == kNoIdAvailable) return kNoIdAvailable;
        last = table.LastEventRow();
      }
      if (last) lastUser = last->UserName;
      if (wait && last && last->IsPending()) {
        // a row this work place left behind is cleared at once, and only its own
        if (last->UserName == table.UserName) ClearPendingEvents(table, table.UserName);
        if (TickPassed(deadline)) {
          if (!Ask(kTextWaitForUser, last->UserName)) return kNoIdAvailable;
          if (++cycles >= 2 && Ask(kTextClearUsersRows, last->UserName)) ClearPendingEvents(table, last->UserName);
          newCycle = true;
        } else {
          EventPump(EventWaits.LockWaitMs);
        }
        continue;
      }
      if (table.LockTable(true)) {
        table.ForceRereadCursors();
        last = table.LastEventRow();
        if (!last || (wait && last->IsPending())) {
          table.UnlockTable();
          newCycle = true;
          continue;
        }
        int32_t id = last->Id + 1;
        if (table.GetRecordCount() > kRowsBeforeTrim) TrimEventTable(table, id - kRowsKeptOnTrim);
        bool appended = AppendEventRow(table, id, tableName);
        table.UnlockTable();
        return appended ? id : kNoIdAvailable;
      }
      if (++lockFailures > kLockFailuresBeforeAsking && !Ask(kTextEventTableLocked, lastUser)) return kNoIdAvailable;
      newCycle = true;
    }
  }
}

bool SaveEventResult(TServerEventTable& table, const ShortStr& tableName, int32_t id, uint16_t result) {
  if (IsEventTableName(tableName)) return true;
  ShortStr name;
  table.SqlTableName(name);
  std::string sql = "UPDATE " + name.Str() + " SET USRESULT=" + std::to_string(unsigned(result)) +
                    " WHERE USID=" + std::to_string(id);
  LockWaiting(table);
  bool ok = CheckBdeResult(table.ExecSqlLocal(sql.c_str()));
  table.UnlockTable();
  return ok;
}

bool TrimEventTable(TServerEventTable& table, int32_t lowestKept) {
  ShortStr name;
  table.SqlTableName(name);
  std::string sql = "DELETE FROM " + name.Str() + " WHERE USID < " + std::to_string(lowestKept);
  return table.DbCheck(table.ExecSqlLocal(sql.c_str()));
}

bool ClearPendingEvents(TServerEventTable& table, const ShortStr& user) {
  ShortStr name;
  table.SqlTableName(name);
  std::string sql = "DELETE FROM " + name.Str() + " WHERE ((USRESULT=-1) OR (USRESULT=-2))";
  if (!user.Empty()) sql += " AND (USNAME=" + SqlLiteral(user.View(), '\'') + ")";
  bool ok = false;
  if (table.LockTable(true)) {
    ok = CheckBdeResult(table.ExecSqlLocal(sql.c_str()));
    table.UnlockTable();
  }
  ShowInfoBox(nullptr, LoadResString(ok ? kTextDone : kTextFailed).View());
  return ok;
}

bool EmptyEventTable(TServerEventTable& table) { return table.Empty(); }

// ---- the table layer's services -------------------------------------------------------

namespace {

int32_t AllocateThroughEventTable(const ShortStr& tableName, int32_t) {
  return EventTable ? AllocateEventId(*EventTable, tableName, true) : kNoIdAvailable;
}

bool SaveThroughEventTable(const ShortStr& tableName, int32_t id, uint16_t result) {
  return EventTable && SaveEventResult(*EventTable, tableName, id, result);
}

void EmptyTheEventTable() {
  if (EventTable) EmptyEventTable(*EventTable);
}

bool CountThroughEventTable() { return !EventTable || CountPastTableIds(*EventTable); }

}  // namespace

void InstallEventTableServices() {
  TableIdServices.AllocateEventId = &AllocateThroughEventTable;
  TableIdServices.SaveEventResult = &SaveThroughEventTable;
  TableIdServices.EmptyEventTable = &EmptyTheEventTable;
  TableIdServices.CountPastTableIds = &CountThroughEventTable;
}
