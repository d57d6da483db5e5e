// Units of changes that can be taken back after the process that made them
// ended. A server runs each client's statements at once, seen by every work
// place, yet the client's save of one transaction is several statements:
// when the client or the server dies between them, the statements made so
// far must go again. So while a unit is current (Database::unit), every
// change of a Paradox table's rows is recorded (a trigger on the table
// hands the row as it was to the engine) and the record goes into the
// folder's units file in the same commit as the change itself: after any
// death the record and the tables agree, and the unit is taken back from
// the record, newest change first.
//
// Units file (BDE_UNITS_FILE_NAME), table steps:
//   unit    the unit's number
//   seq     the change's place among all changes recorded (newest highest)
//   tab     the table file's name in the folder (UTF-8)
//   kind    'I' a row inserted, 'U' updated, 'D' deleted
//   oldrow  the row's number before the change (D, U)
//   newrow  its number after it (I, U)
//   image   the row's values before the change (U, D): per value one type
//           byte (0 null, 1 integer, 2 real, 3 text, 4 blob), then the
//           integer or real as 8 bytes, or the text or blob as a 4-byte
//           length and its bytes; all numbers little-endian.
// The file is read as hostile input: a step that is not well formed, or
// names a table outside the folder, is refused and the unit not taken back.
//
// dBASE tables have no triggers: their records go to the unit's own undo
// journals (dbf_undo.h), cleared or played back with the unit; those a dead
// process left are played back by the folder's next end of every unit (and
// by the next opener of its tables). Not recorded: changes of a table's
// structure, which a unit's handle refuses.
#pragma once

#include "outside/bde/engine/engine.h"

namespace bde {

// Attaches the folder's units file and records from then on; 0 or a code.
uint16_t StartUnitRecord(Database& db);
// The recording triggers of a Paradox table just attached, dropped before
// its detach.
uint16_t AddUnitTriggers(Database& db, Table& t);
void DropUnitTriggers(Database& db, Table& t);

// A new unit's number.
uint16_t NewUnit(Database& db, uint32_t& unit);
// Forgets the unit's record (its changes stay), or first takes its changes
// back; unit 0: every unit the record holds. All-or-nothing: a unit that
// could not be taken back whole keeps its record.
uint16_t EndUnit(Database& db, uint32_t unit, bool takeBack);

// A change statement's run under the current unit: the statement and the
// record of its changes commit together. Nothing while no unit is current.
class UnitChange {
 public:
  explicit UnitChange(Database& db);
  ~UnitChange();
  UnitChange(const UnitChange&) = delete;
  UnitChange& operator=(const UnitChange&) = delete;
  // 0 or a code: the begin failed.
  uint16_t Begun() const { return begun_; }
  // After the statement (rc its outcome): commits it with its record, or
  // rolls it back; the outcome.
  uint16_t Finish(uint16_t rc);

 private:
  Database& db_;
  bool open_ = false;
  uint16_t begun_ = 0;
};

}  // namespace bde
