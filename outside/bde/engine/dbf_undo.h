// The undo journal of dBASE tables. A .DBF is written in place, record by
// record, so a unit of work on such tables (one statement, or the program's
// transaction on a database handle) would be left half done by a process
// that dies in the middle. Every record a unit overwrites or appends is
// therefore first written to a journal of the unit beside the tables, and
// the unit stands once the journal's header is cleared. A unit that fails
// is taken back from its journal; a journal whose writer died is played
// back by the next work place that opens a dBASE table of the folder or
// writes one. Not for other files: a table's memo blocks and its count of
// records only grow, and are left as they are.
//
// Journal file: "LVUNDO-" and 16 hexadecimal digits, ".DBU", in the folder
// of the tables it names. It is made as ".DBN" and takes its name once its
// writer holds it and its header is written. Little-endian, written field by field:
//   header, 16 bytes: 0 magic "LVDBUNDO" (zeros once the unit stands),
//                     8 version (2 bytes) = 1, then zeros
//   entries, one after another:
//      0  4  n, the length of the rest of the entry (checksum included)
//      4  1  kind: 1 a record changed, 2 a record appended, 0 taken back
//      5  1  k, the length of the table file's name, 1..kMaxUndoName
//      6  k  the name, without a folder (a .DBF of the journal's folder)
//    6+k  4  the record's number, from 1
//   10+k  2  r, the record's length
//   12+k  r  the record before (kind 1 only)
//         r  the record after
//         4  checksum of the bytes from the name length on (the kind is
//            left out: taking an entry back rewrites it)
// The writer holds a byte lock at kUndoLiveOffset while the journal lives;
// the system drops it with a writer that dies, however it dies. A work
// place that looks at a journal to play it back holds kUndoPlayingOffset
// meanwhile, and others wait for it.
//
// Playing an entry back is a compare-and-restore: the record goes back to
// what it was (an appended one is marked deleted) only while it still holds
// what the unit wrote, so a write another work place made after the unit
// is never undone, and an entry played back twice changes nothing.
#pragma once
#include "outside/bde/engine/dbf_file.h"
#include <windows.h>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace bde {

constexpr size_t kMaxUndoName = 255;
constexpr uint64_t kUndoLiveOffset = 1ull << 40;
constexpr uint64_t kUndoPlayingOffset = kUndoLiveOffset + 1;

// One journal file of a unit, written by its unit alone.
class DbfUndoJournal {
 public:
  // A fresh journal in the folder (ending with a backslash); 0 or a code
  // with the reason in the error context.
  static uint16_t Create(const std::string& folder, std::unique_ptr<DbfUndoJournal>& out);
  ~DbfUndoJournal();  // closes as it is: a journal not ended is played back later
  DbfUndoJournal(const DbfUndoJournal&) = delete;
  DbfUndoJournal& operator=(const DbfUndoJournal&) = delete;

  // Writes an entry before the record is written; its place for TakeBack.
  bool Add(const DbfFile& file, uint32_t recno, const std::string* before, const std::string& after,
           uint64_t& entry);
  // Takes the entries back on the file, newest first, and marks them taken
  // back; false when one could not be.
  bool TakeBack(const std::vector<uint64_t>& entries, DbfFile& file);
  // The unit stands: the header cleared and on the disk (its commit).
  bool Clear();
  // Every entry not yet taken back played back on the tables of the
  // journal's folder, newest first, and the header cleared; false when one
  // could not be (the journal stays as it was for another try).
  bool PlayBack();
  // The cleared journal removed.
  void Remove();
  const std::string& Path() const { return path_; }

 private:
  DbfUndoJournal(HANDLE file, std::string path) : file_(file), path_(std::move(path)) {}
  HANDLE file_;
  std::string path_;
  uint64_t end_ = 0;
};

// The dBASE writes of one connection's unit of work, per folder a journal.
// The tables the unit writes join it (the virtual table's begin) and leave
// it at its end; the journals end with the last one.
class DbfUnit {
 public:
  // The journal of the folder of the file, made at the unit's first write
  // there (after the folder's dead units are played back); nil when none
  // can be made.
  DbfUndoJournal* JournalFor(const DbfFile& file);
  void Join() { ++joined_; }
  // A joined table's sync; the last one clears every journal (the commit
  // point). False when a journal could not be cleared.
  bool Synced();
  // A joined table's end; the last one removes the journals (those of a
  // unit not cleared stay for a later playback: failed is set by a table
  // whose entries could not be taken back).
  void Left(bool failed);

 private:
  using Journals = std::map<std::string, std::unique_ptr<DbfUndoJournal>>;  // by upper folder
  Journals journals_;
  int joined_ = 0;
  int synced_ = 0;
  bool cleared_ = false;
  bool failed_ = false;
};

// One table's part in its connection's unit: the writes of its file are
// journaled while it is joined. The virtual table's transaction entries
// call these.
class DbfUnitTable : public DbfWriteJournal {
 public:
  explicit DbfUnitTable(DbfUnit* unit) : unit_(unit) {}
  void Begin(DbfFile& file);
  // The unit's journal of the file's folder made (the folder's dead units
  // played back first) before the table's guard is taken for a write: the
  // playback takes the guards of the tables it restores, this one's too.
  // False when no journal can be made.
  bool Prepare(DbfFile& file);
  bool BeforeRecordWrite(DbfFile& file, uint32_t recno, const std::string* before,
                         const std::string& after) override;
  void Savepoint(int n) { marks_[n] = entries_.size(); }
  void Release(int n) { marks_.erase(marks_.lower_bound(n), marks_.end()); }
  bool RollbackTo(int n, DbfFile& file);
  // After the file's own sync.
  bool Synced() { return !joined_ || unit_->Synced(); }
  void Commit(DbfFile& file) { End(file, false); }
  bool Rollback(DbfFile& file);

 private:
  bool TakeBackFrom(size_t first, DbfFile& file);
  void End(DbfFile& file, bool failed);
  DbfUnit* unit_;
  DbfUndoJournal* journal_ = nullptr;
  std::vector<uint64_t> entries_;
  std::map<int, size_t> marks_;  // savepoint -> entries before it
  bool joined_ = false;
};

// Plays back every journal of the folder whose writer is gone; true when
// none is left that should have been.
bool PlayBackDeadDbfUnits(const std::string& folder);

// The folder part of a path, with its backslash.
std::string FolderOfPath(const std::string& path);

}  // namespace bde
