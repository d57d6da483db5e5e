// The prepared plain INSERT ... VALUES statements of a connection. Rows
// written one statement each (the journal, the event log) differ only in
// their values: the statement is kept with its literals taken out as
// parameters and run again with the next row's values bound, instead of
// being parsed anew by SQLite for every row.
#pragma once

#include <sqlite3.h>

#include <string>
#include <unordered_map>

namespace bde {

class InsertCache {
 public:
  InsertCache() = default;
  InsertCache(const InsertCache&) = delete;
  InsertCache& operator=(const InsertCache&) = delete;
  ~InsertCache() { Clear(); }

  // Runs the translated statement when it is one INSERT ... VALUES of
  // plain literals (rc: SQLite's outcome) and returns true; false when it is
  // not one, for the caller to run it as text.
  bool Run(sqlite3* db, const std::string& sql, int& rc);
  // The kept statement of exactly this text (an INSERT with its own
  // parameters), prepared the first time; nil with SQLite's code when it
  // does not prepare. The caller resets it after each use.
  sqlite3_stmt* Prepared(sqlite3* db, const std::string& sql, int& rc);
  // Finalizes every kept statement (before a detach or the close).
  void Clear();

 private:
  std::unordered_map<std::string, sqlite3_stmt*> statements_;
};

}  // namespace bde
