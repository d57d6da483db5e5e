// Write locks on table files taken through cursors of their own: they hold
// while the program closes and reopens its own table objects (a backup
// copy of a table, a reopening after an exclusive hold), which would drop a
// lock taken through the table's cursors, and they reach the tables the
// program has not open at all. Given back, and the cursors and database
// handles taken for them closed, however the holder ends.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "core/short_str.h"
#include "outside/bde/bde_api.h"

class TDbTable;

class TTableFileLocks {
 public:
  TTableFileLocks() = default;
  TTableFileLocks(const TTableFileLocks&) = delete;
  TTableFileLocks& operator=(const TTableFileLocks&) = delete;
  ~TTableFileLocks() { Release(); }

  // Both answer false when the engine cannot reach a folder or another work
  // place holds a table (open exclusively or locked): its file name, else
  // the folder, in refused, and what was taken given back.
  //
  // Every table file of the folder (Paradox ".DB", dBASE ".DBF" or a dBASE
  // table of any other name, known by its header): a copy of
  // the folder's files made while they are held sees no other work place's
  // change, whichever table it is (users, events, script tables, tables
  // only other programs open). A file the engine cannot open as a table is
  // no work place's table and is left out.
  bool TakeFolder(const ShortStr& folder, ShortStr& refused);
  // The files of the tables given (server tables have none).
  bool TakeTables(const std::vector<TDbTable*>& tables, ShortStr& refused);
  void Release();

 private:
  // 0 taken or no table, else the engine's refusal.
  uint16_t TakeFile(const std::string& folder, const std::string& name, uint8_t kind);

  std::map<std::string, hBdeDb> databases_;
  std::vector<hBdeCur> held_;
};
