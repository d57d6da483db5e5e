// One write of the journal as one unit. On a local journal (Paradox or
// dBASE) the changes run inside an engine transaction of the journal's
// database handle, whole through a crash as well; the
// record IDs they need are taken from the shared event services before it
// begins and the outcome of every statement is handed to those services
// after it ends, so that other work places see the allocated IDs at once
// and never wait on rows inside a transaction that is not committed. When
// the transaction is rolled back, every reserved ID is recorded as not
// applied. A server journal has no engine transaction here: the unit keeps
// an undo log instead, and a unit not committed takes back every change
// made through the table layer meanwhile, saying so when it could not take
// back one. The server keeps such a unit's changes out of this work place's
// reads until it ends: the journal's numbering remembers the numbers it
// gave within the unit (as within a transaction) and holds its lock to the
// end.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/short_str.h"
#include "db/tables/table_undo_log.h"

class THozOpTable;

// The result recorded for an ID whose change was undone or never made.
constexpr uint16_t kEventNotApplied = 0x2E3F;

class TJournalWriteScope {
 public:
  TJournalWriteScope(THozOpTable& journal, int journalIds, int postingIds);
  // IDs for other tables of the same database handle too (table, count).
  TJournalWriteScope(THozOpTable& journal, const std::vector<std::pair<ShortStr, int>>& ids);
  ~TJournalWriteScope();
  TJournalWriteScope(const TJournalWriteScope&) = delete;
  TJournalWriteScope& operator=(const TJournalWriteScope&) = delete;

  // False when the IDs could not be reserved or the transaction not begun.
  bool Started() const { return StartedOk; }
  // Whether an engine transaction guards the unit (else the caller undoes).
  bool Transactional() const { return InTransaction; }
  // Commits; false (and everything undone) when the commit failed.
  bool Commit();
  // The scope whose engine transaction guards writes of the journal now;
  // nil when none does.
  static const TJournalWriteScope* Guarding(const THozOpTable& journal);

 private:
  struct TReserved {
    ShortStr Table;
    std::vector<int32_t> Ids;  // in order; those from Next on are still free
    size_t Next = 0;
  };
  // An outcome names its table by its place in OutcomeTables: a unit of
  // many postings keeps a few bytes an outcome, not a text.
  struct TOutcome {
    uint16_t Table;
    uint16_t Result;
    int32_t Id;
  };
  // Whether a scope of the journal joins the active unit: always, but a
  // local journal's within a unit through the server (a transaction of its
  // own).
  static bool Joins(const THozOpTable& journal);
  static int32_t TakeId(const ShortStr& table, int32_t count);
  static bool KeepOutcome(const ShortStr& table, int32_t id, uint16_t result);
  bool Reserve(const ShortStr& table, int count);
  void Finish(bool committed);
  // The end of a unit through the server (kept or taken back).
  void EndServerUnit();

  THozOpTable& Journal;
  std::optional<TTableUndoLog> UndoLog;  // without an engine transaction
  bool StartedOk = false;
  bool InTransaction = false;
  bool ServerUnit = false;  // the outermost unit of a server journal
  TJournalWriteScope* OuterServerUnit = nullptr;  // of a local transaction within one
  bool Finished = false;
  std::vector<TReserved> Reserved;
  std::vector<TOutcome> Outcomes;
  std::vector<ShortStr> OutcomeTables;
  int32_t (*SavedAllocate)(const ShortStr&, int32_t) = nullptr;
  bool (*SavedSave)(const ShortStr&, int32_t, uint16_t) = nullptr;
  static TJournalWriteScope* Active;
};
