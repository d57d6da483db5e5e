/*
 * Locks table files against writing by opening each one through a separate read-only, shared
 * cursor and placing a write lock on that cursor. TakeFolder finds the files by listing a
 * directory, TakeTables derives them from table objects, and both pass folder and name to
 * TakeFile. The cursors collect in held_ and the database handles in databases_, one per folder,
 * until Release empties both. A refusal part way through calls Release, so locks from earlier
 * successful calls on the same object go as well.
 */
#include "db/tables/table_file_locks.h"

#include <windows.h>

#include "db/engine/bde_engine.h"
#include "db/engine/bde_session.h"
#include "db/tables/db_table.h"
#include "outside/bde/dbase_table_file.h"

namespace {

bool HasExtension(const std::string& name, const char* extension) {
  const size_t length = std::char_traits<char>::length(extension);
  // The name must be longer than the extension, so a file called just ".DB" does not match; case
  // is ignored.
  return name.size() > length && _stricmp(name.c_str() + name.size() - length, extension) == 0;
}

}  // namespace

uint16_t TTableFileLocks::TakeFile(const std::string& folder, const std::string& name, uint8_t kind) {
  // The first file of a folder adds a zero handle here, which the next line opens; later files of
  // that folder reuse it.
  hBdeDb& database = databases_[folder];
  if (!database && !OpenDatabaseHandle(database, ShortStr(folder), false)) return BDE_INVALIDPARAM;
  hBdeCur cursor = 0;
  uint16_t rc = BdeGuarded([&] {
    return Bde().BdeOpenTable(database, name.c_str(), DriverName(kind), nullptr, nullptr, 0, BDE_READONLY, BDE_SHARED,
                              BDE_XLT_FIELD, 1, &cursor);
  });
  // Tested before the next line, which turns the remaining open errors into BDE_OK with no cursor
  // held.
  if (rc == BDE_LOCKED || rc == BDE_FILELOCKED) return rc;
  if (rc != BDE_OK) return BDE_OK;  // not a table
  rc = BdeGuarded([&] { return Bde().BdeAcqTableLock(cursor, BDE_WRITELOCK); });
  if (rc != BDE_OK) {
    // This cursor is not in held_ yet, so Release would not close it.
    CloseCursorHandle(cursor);
    return rc;
  }
  held_.push_back(cursor);
  return BDE_OK;
}

bool TTableFileLocks::TakeFolder(const ShortStr& folder, ShortStr& refused) {
  WIN32_FIND_DATAA found{};
  HANDLE search = FindFirstFileA((folder.Str() + "\\*").c_str(), &found);
  std::vector<std::pair<std::string, uint8_t>> tables;
  if (search != INVALID_HANDLE_VALUE) {
    do {
      const std::string name = found.cFileName;
      if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
      if (HasExtension(name, ".DBF"))
        tables.emplace_back(name, kDriverDbase);
      else if (HasExtension(name, ".DB"))
        tables.emplace_back(name, kDriverParadox);
      else if (bde::IsDbaseTableFile(folder.Str() + "\\" + name))
        tables.emplace_back(name, kDriverDbase);  // a script's table of a name of its own
    } while (FindNextFileA(search, &found));
    FindClose(search);
  }
  if (!SessionIsOpen()) {
    refused = folder;
    return false;
  }
  for (const auto& [name, kind] : tables) {
    const uint16_t rc = TakeFile(folder.Str(), name, kind);
    if (rc == BDE_OK) continue;
    refused = rc == BDE_INVALIDPARAM ? folder : ShortStr(name);
    Release();
    return false;
  }
  return true;
}

bool TTableFileLocks::TakeTables(const std::vector<TDbTable*>& tables, ShortStr& refused) {
  for (TDbTable* table : tables) {
    // Null entries, server tables and driver kinds above Paradox are passed over without counting
    // as refused.
    if (!table || table->IsServerTable() || table->DriverKind > kDriverParadox) continue;
    ShortStr full;
    table->TableFileName(full);
    const std::string path = full.Str();
    const size_t slash = path.find_last_of('\\');
    if (slash == std::string::npos) continue;
    const uint16_t rc = TakeFile(path.substr(0, slash), path.substr(slash + 1), table->DriverKind);
    if (rc == BDE_OK) continue;
    refused = ShortStr(path.substr(slash + 1));
    Release();
    return false;
  }
  return true;
}

void TTableFileLocks::Release() {
  for (auto cursor = held_.rbegin(); cursor != held_.rend(); ++cursor) {
    BdeGuarded([&] { return Bde().BdeRelTableLock(*cursor, 0, BDE_WRITELOCK); });
    CloseCursorHandle(*cursor);
  }
  held_.clear();
  // The database handles go last, after the cursors opened on them are closed.
  for (auto& [folder, database] : databases_) CloseDatabaseHandle(database);
  databases_.clear();
}
