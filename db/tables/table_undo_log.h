// The changes of one unit of work on tables that no engine transaction
// guards (dBASE tables, the server's tables), kept while the unit runs so
// that a unit that fails takes every one of them back: an inserted row is
// deleted, a changed or deleted row written back as it was. A statement
// the table layer cannot take back (a raw change of many rows) leaves the
// log unable to undo whole, and the undo says so.
//
// Units nest: an inner log joins the outer one and, when it fails, takes
// back only its own part. The outermost unit is the server's unit as well
// (TTableIdServices::ServerEndUnit): kept there when kept, and where the
// server took it back, the log leaves the server's tables to it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TDbTable;
class TDbRecord;

class TTableUndoLog {
 public:
  TTableUndoLog();
  // A unit not kept is taken back.
  ~TTableUndoLog();
  TTableUndoLog(const TTableUndoLog&) = delete;
  TTableUndoLog& operator=(const TTableUndoLog&) = delete;

  // The unit succeeded: its changes stay (in the outer unit's log, if any).
  // False when the server did not keep the outermost unit: it is then taken
  // back as a failed one.
  bool Keep();
  // Takes back this unit's changes, newest first, each one tried; false
  // (and the table named in a box) when one failed or could not be taken
  // back.
  bool Undo();

  // Called by the table layer while a log records.
  static bool Recording() { return Current != nullptr; }
  static void Inserted(TDbTable& table, int32_t id);
  // Before a row is changed or deleted: its stored state (nil when no log
  // records, or the row is not found).
  static std::shared_ptr<TDbRecord> StoredRow(TDbTable& table, int32_t id);
  // After: the change, taken back by writing that state again.
  static void Changed(TDbTable& table, int32_t id, std::shared_ptr<TDbRecord> before, bool deleted);
  // A change the log cannot take back, unless undoSql is given.
  static void Statement(TDbTable& table, const std::string& undoSql);

 private:
  enum class TKind { Inserted, Changed, Deleted, Statement, Unrecorded };
  struct TStep {
    TKind Kind;
    TDbTable* Table;
    int32_t Id = 0;
    std::shared_ptr<TDbRecord> Before;  // rows changed or deleted
    std::string UndoSql;
  };
  bool UndoStep(TStep& step);
  // The undo, leaving the steps of server tables to a server that took
  // them back.
  bool UndoAll(bool serverTookBack);

  std::vector<TStep>* Steps;  // the outermost log's
  std::vector<TStep> OwnSteps;
  size_t First = 0;           // this unit's first step
  TTableUndoLog* Outer = nullptr;
  bool Kept = false;
  static TTableUndoLog* Current;
};
