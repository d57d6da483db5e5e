// The stand-in server's store (see led_store.h).
#include "outside/ledserv/led_store.h"

#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "db/engine/bde_engine.h"
#include "db/engine/bde_fields.h"
#include "db/engine/bde_session.h"

namespace {

// Folders compare without case and without a closing backslash.
std::string FolderKey(std::string folder) {
  while (!folder.empty() && (folder.back() == '\\' || folder.back() == '/')) folder.pop_back();
  for (char& c : folder) c = c == '/' ? '\\' : char(std::toupper(static_cast<unsigned char>(c)));
  return folder;
}

bool IsName(std::string_view name) {
  if (name.empty() || name.size() > 31) return false;
  for (char c : name)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
  return true;
}

bool WholeNumber(const std::string& text, int32_t& value) {
  if (text.empty() || text.size() > 11) return false;
  char* end = nullptr;
  long v = std::strtol(text.c_str(), &end, 10);
  if (!end || *end != 0 || v < INT32_MIN || v > INT32_MAX) return false;
  value = int32_t(v);
  return true;
}

// Names compare without case as Windows compares file names: Cyrillic
// letters as well as Latin ones (the protocol's text is code page 1251).
std::string Upper(const std::string& s) {
  if (s.empty()) return s;
  const int n = MultiByteToWideChar(1251, 0, s.data(), int(s.size()), nullptr, 0);
  std::wstring wide(size_t(n), L'\0');
  MultiByteToWideChar(1251, 0, s.data(), int(s.size()), wide.data(), n);
  LCMapStringW(LOCALE_INVARIANT, LCMAP_UPPERCASE, wide.data(), n, wide.data(), n);
  const int m = WideCharToMultiByte(1251, 0, wide.data(), n, nullptr, 0, nullptr, nullptr);
  std::string out(size_t(m), '\0');
  WideCharToMultiByte(1251, 0, wide.data(), n, out.data(), m, nullptr, nullptr);
  return out;
}

const std::string kError = "ERROR ";
constexpr int32_t kTableWriteKey = -1, kTableReadKey = -2;
constexpr size_t kClientIdLimit = 96;  // a watched client's with its secret
constexpr size_t kHolderShown = 80;
// Longer names name no table or user of the program; a lock's memory is
// bounded by them.
constexpr size_t kTableNameLimit = 260, kUserNameLimit = 80;
// What a grant costs beyond its names: the map node and the vector's slot.
constexpr size_t kGrantOverhead = 96;

bool IsTableKey(int32_t key) { return key == kTableWriteKey || key == kTableReadKey; }

// A grant's part of the lock table's memory.
size_t GrantBytes(const std::string& table, const std::string& user, const std::string& address,
                  const std::string& clientId) {
  return kGrantOverhead + table.size() + user.size() + address.size() + clientId.size();
}

// Lock names and the tables of statements compare as the bare table name:
// without quotes, folder, extension and case.
std::string TableKey(std::string_view name) {
  if (name.size() >= 2 && (name.front() == '"' || name.front() == '\'') && name.back() == name.front())
    name = name.substr(1, name.size() - 2);
  if (size_t slash = name.find_last_of("\\/:"); slash != std::string_view::npos) name.remove_prefix(slash + 1);
  if (size_t dot = name.rfind('.'); dot != std::string_view::npos) name = name.substr(0, dot);
  return Upper(std::string(name));
}

// The unit word a client sends as its statement, or empty.
std::string UnitWord(const std::string& sql) {
  const size_t first = sql.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  const size_t last = sql.find_last_not_of(" \t\r\n;");
  const std::string word = Upper(sql.substr(first, last + 1 - first));
  return word == "BEGIN" || word == "COMMIT" || word == "ROLLBACK" ? word : std::string();
}

// A result table is a plain file name of the folder with its driver's own
// extension (or none): never a journal, lock, note or commit file.
bool IsResultTableName(const std::string& table, const std::string& driver) {
  if (table.empty() || table.size() > kTableNameLimit || table.find_first_of("\\/:\"'") != std::string::npos ||
      table.find("..") != std::string::npos)
    return false;
  const size_t dot = table.find('.');
  if (dot == std::string::npos) return true;
  return Upper(table.substr(dot)) == (driver == "DBASE" ? ".DBF" : ".DB");
}

// Table files are named in double quotes (bare names hold no path): a
// quoted name with a drive, a folder separator or a step up would reach
// files outside the served folder. Literals and comments are skipped as the
// engine reads them; an unclosed quote is refused as well.
bool NamesStayInFolder(std::string_view sql) {
  size_t i = 0;
  while (i < sql.size()) {
    const char c = sql[i];
    if (c == '-' && i + 1 < sql.size() && sql[i + 1] == '-') {
      while (i < sql.size() && sql[i] != '\n') ++i;
      continue;
    }
    if (c != '\'' && c != '"') {
      ++i;
      continue;
    }
    std::string quoted;
    for (++i;;) {
      const size_t close = sql.find(c, i);
      if (close == std::string_view::npos) return false;
      quoted.append(sql.substr(i, close - i));
      i = close + 1;
      if (i < sql.size() && sql[i] == c) {
        quoted += c;
        ++i;
        continue;
      }
      break;
    }
    if (c == '"' && (quoted.find_first_of("\\/:") != std::string::npos || quoted.find("..") != std::string::npos))
      return false;
  }
  return true;
}

// The table files of the folder (a Paradox file or a dBASE one, by its
// long name), at most limit of them.
std::vector<std::string> TableFilesOf(const std::string& folder, size_t limit) {
  std::vector<std::string> names;
  std::string pattern = folder;
  if (!pattern.empty() && pattern.back() != '\\' && pattern.back() != '/') pattern += '\\';
  WIN32_FIND_DATAA found{};
  HANDLE search = FindFirstFileA((pattern + "*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    const std::string name = found.cFileName;
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos || name.find_first_of("\"'") != std::string::npos) continue;
    const std::string extension = Upper(name.substr(dot));
    if (extension == ".DB" || extension == ".DBF") names.push_back(name);
  } while (names.size() < limit && FindNextFileA(search, &found));
  FindClose(search);
  return names;
}

// One statement run through the database, its statement handle freed; the
// engine's answer.
uint16_t RunStatement(hBdeDb database, const std::string& sql) {
  hBdeStmt statement = 0;
  return BdeGuarded([&]() -> uint16_t {
    uint16_t r = Bde().BdeQAlloc(database, &statement);
    if (r == BDE_OK) r = Bde().BdeQPrepare(statement, sql.c_str());
    if (r == BDE_OK) r = Bde().BdeQExec(statement, nullptr);
    if (statement) Bde().BdeQFree(&statement);
    return r;
  });
}

// A handle's transaction adds no table (the engine attaches none inside
// one): a unit's handle opens every table of the folder before its
// transaction, as the folder's serving does (which rolls back what a dead
// server left). False when one could not be opened.
constexpr size_t kTablesOpened = 100;
bool OpenFolderTables(hBdeDb database, const std::string& folder) {
  bool all = true;
  for (const std::string& name : TableFilesOf(folder, kTablesOpened)) {
    all = RunStatement(database, "SELECT * FROM \"" + name + "\" WHERE 1=0") == BDE_OK && all;
  }
  return all;
}

uint32_t Now() { return GetTickCount(); }

}  // namespace

bool SplitServerRequest(std::string_view request, std::vector<std::string>& fields) {
  fields.clear();
  if (request.empty()) return false;
  size_t start = 0;
  for (;;) {
    size_t at = request.find('\x02', start);
    fields.emplace_back(request.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
    if (at == std::string_view::npos) return true;
    start = at + 1;
  }
}

TLedStore::TLedStore(size_t maxLocks) { limits_.MaxLocks = maxLocks; }

TLedStore::~TLedStore() {
  for (auto& [name, f] : folders_) {
    for (auto& [clientId, unit] : f.Units) RollBack(unit);
    CloseDatabaseHandle(f.Database);
  }
}

hBdeDb TLedStore::OpenClientHandle(const std::string& folder) {
  hBdeDb database = 0;
  if (!OpenDatabaseHandle(database, ShortStr(folder), false)) return 0;
  // Clients name tables in many ways (quoted, single-quoted, with paths):
  // the engine itself refuses every table file outside the served folder,
  // and lets their statements reach the rows of tables only.
  if (BdeGuarded([&] { return Bde().BdeSetProp(database, BDE_PROP_DB_FOLDERONLY, 1); }) != BDE_OK ||
      BdeGuarded([&] { return Bde().BdeSetProp(database, BDE_PROP_DB_CLIENTSQL, 1); }) != BDE_OK) {
    CloseDatabaseHandle(database);
    return 0;
  }
  // One statement may not hold every other client for long, nor take the
  // server's memory.
  BdeGuarded([&] { return Bde().BdeSetProp(database, BDE_PROP_DB_STATEMENTMS, limits_.StatementMs); });
  BdeGuarded([&] { return Bde().BdeSetProp(database, BDE_PROP_DB_STATEMENTSTEPS, limits_.StatementKiloSteps); });
  BdeGuarded([&] { return Bde().BdeSetProp(database, BDE_PROP_DB_STATEMENTBYTES, limits_.StatementBytes); });
  return database;
}

bool TLedStore::ServeFolder(const std::string& folder) {
  Folder f;
  f.Path = folder;
  f.Database = OpenClientHandle(folder);
  if (!f.Database) return false;
  // The tables' journals left by a server that died (its units' changes
  // not committed) go back at the opening of each table: before anyone is
  // served.
  if (!OpenFolderTables(f.Database, folder))
    fprintf(stderr, "ledserv: %s: not every table of the folder could be opened\n", folder.c_str());
  folders_[FolderKey(folder)] = std::move(f);
  return true;
}

TLedStore::Folder* TLedStore::Find(const std::string& folder) {
  auto it = folders_.find(FolderKey(folder));
  return it == folders_.end() ? nullptr : &it->second;
}

std::string TLedStore::Answer(std::string_view request, const std::string& client) {
  std::vector<std::string> f;
  if (!SplitServerRequest(request, f)) return kError + "empty request";
  const std::string& word = f[0];
  const bool lock = word == "LOCK" && f.size() >= 5 && f.size() <= 7;
  if (lock && f[3].empty() && f[4] == "-1") return "OK";  // connection test
  if (f.size() < 3) return kError + "too few fields";
  Folder* folder = Find(f[1]);
  if (!folder) return kError + "folder not served";
  if (word == "GETAUTOINC" && f.size() == 3) return GetAutoInc(*folder);
  if (word == "CALCAUTOINC" && f.size() == 4) return CalcAutoInc(*folder, f[3]);
  if (f[2].size() > kUserNameLimit) return kError + "bad user";
  // the longer forms end with the client's ID
  const bool named = (word == "EXECSQL" && f.size() == 5) || (lock && f.size() == 7);
  if (named && (f.back().empty() || f.back().size() > kClientIdLimit)) return kError + "bad client";
  const Folder::Holder holder{f[2], client, named ? f.back() : std::string()};
  if (word == "EXECSQL" && (f.size() == 4 || f.size() == 5)) return ExecSql(*folder, holder, f[3]);
  if (lock && f.size() == 5) return Lock(*folder, holder, f[3], f[4], LockMode::Legacy);
  if (lock && (f[5] == "0" || f[5] == "1"))
    return Lock(*folder, holder, f[3], f[4], f[5] == "0" ? LockMode::Take : LockMode::GiveBack);
  if (word == "SAVERESULT" && (f.size() == 4 || f.size() == 6)) {
    ++savedResults_;
    // Without a table the client only leaves its result text.
    return f.size() == 4 ? "1" : SaveResult(*folder, holder, f[3], f[4], f[5]);
  }
  return kError + "unknown request";
}

std::string TLedStore::GetAutoInc(Folder& f) {
  if (f.Counter <= 0 || f.Counter == INT32_MAX) return "0";
  return std::to_string(++f.Counter);
}

std::string TLedStore::CalcAutoInc(Folder& f, const std::string& tables) {
  std::string_view list = tables;
  if (!list.empty() && list.back() == '.') list.remove_suffix(1);
  int32_t highest = f.Counter;
  while (!list.empty()) {
    size_t comma = list.find(',');
    std::string_view pair = list.substr(0, comma);
    list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
    size_t colon = pair.find(':');
    if (colon == std::string_view::npos) return kError + "bad table list";
    std::string_view table = pair.substr(0, colon), field = pair.substr(colon + 1);
    if (!IsName(table) || !IsName(field)) return kError + "bad table list";
    bool ok = true;
    int32_t value = ColumnMaximum(f, std::string(table), std::string(field), ok);
    if (ok && value > highest) highest = value;
  }
  if (highest == INT32_MAX) return "0";
  f.Counter = highest + 1;
  return std::to_string(f.Counter);
}

int32_t TLedStore::ColumnMaximum(Folder& f, const std::string& table, const std::string& field, bool& ok) {
  std::string sql = "SELECT MAX(" + field + ") FROM " + table;
  hBdeStmt statement = 0;
  hBdeCur cursor = 0;
  uint16_t rc = BdeGuarded([&]() -> uint16_t {
    uint16_t r = Bde().BdeQAlloc(f.Database, &statement);
    if (r == BDE_OK) r = Bde().BdeQPrepare(statement, sql.c_str());
    if (r == BDE_OK) r = Bde().BdeQExec(statement, &cursor);
    if (statement) Bde().BdeQFree(&statement);
    return r;
  });
  ok = rc == BDE_OK && cursor;
  int32_t value = 0;
  std::vector<uint8_t> buffer;
  if (ok && AllocRecordBuffer(cursor, buffer) &&
      BdeGuarded([&] { return Bde().BdeGetNextRecord(cursor, BDE_NOLOCK, buffer.data(), nullptr); }) == BDE_OK)
    GetIntField(true, cursor, 1, value, buffer.data());
  if (cursor) CloseCursorHandle(cursor);
  return value;
}

uint16_t TLedStore::ChangedTable(hBdeDb database, const std::string& sql, std::string& key) {
  key.clear();
  hBdeStmt statement = 0;
  char full[1024] = {};
  const uint16_t rc = BdeGuarded([&]() -> uint16_t {
    uint16_t r = Bde().BdeQAlloc(database, &statement);
    if (r == BDE_OK) r = Bde().BdeQPrepare(statement, sql.c_str());
    if (r == BDE_OK) r = Bde().BdeQChangedTable(statement, full, sizeof full);
    if (statement) Bde().BdeQFree(&statement);
    return r;
  });
  if (rc == BDE_OK && full[0]) key = TableKey(full);
  return rc;
}

std::string TLedStore::ExecSql(Folder& f, const Folder::Holder& holder, const std::string& sql) {
  if (!NamesStayInFolder(sql)) return kError + "table outside the served folder";
  if (const std::string word = UnitWord(sql); !word.empty()) return UnitRequest(f, holder, word);
  Renew(f, holder);
  // a statement of the client's open unit runs in it, through its handle
  auto unit = holder.ClientId.empty() ? f.Units.end() : f.Units.find(holder.ClientId);
  if (unit != f.Units.end() && !(unit->second.Who == holder)) unit = f.Units.end();
  if (unit != f.Units.end() && !unit->second.Database) return std::to_string(unsigned(BDE_QRYLIMIT));
  const hBdeDb database = unit == f.Units.end() ? f.Database : unit->second.Database;
  // The engine says which table the statement changes, however it is
  // spelt; another holder's table lock of either kind keeps it as it is,
  // and so does another client's unit that changed the table.
  std::string table;
  if (const uint16_t rc = ChangedTable(database, sql, table); rc != BDE_OK) return std::to_string(unsigned(rc));
  if (!table.empty()) {
    const Folder::Holder* other = OtherHolder(f, table, kTableWriteKey, holder);
    if (!other) other = OtherHolder(f, table, kTableReadKey, holder);
    if (!other) other = OtherUnitChanging(f, table, holder);
    if (other) return std::to_string(unsigned(BDE_LOCKED)) + " LOCK#" + other->User.substr(0, kHolderShown);
  }
  if (unit != f.Units.end() && limits_.UnitStatements && ++unit->second.Statements > limits_.UnitStatements) {
    RollBack(unit->second);
    return std::to_string(unsigned(BDE_QRYLIMIT));
  }
  const uint16_t rc = RunStatement(database, sql);
  // a failed statement may have changed nothing, or its table may be held
  // by the unit's transaction all the same: it is the unit's from now on
  if (unit != f.Units.end() && !table.empty()) unit->second.Tables.insert(table);
  return std::to_string(unsigned(rc));
}

std::string TLedStore::UnitRequest(Folder& f, const Folder::Holder& holder, const std::string& word) {
  auto unit = holder.ClientId.empty() ? f.Units.end() : f.Units.find(holder.ClientId);
  if (word == "BEGIN") {
    // a unit stays open only as long as the server can see its client end
    if (holder.ClientId.empty() || !ClientWatched || !ClientWatched(holder.ClientId) ||
        (unit != f.Units.end() && !(unit->second.Who == holder)))
      return std::to_string(unsigned(BDE_NOTSUPPORTED));
    // a unit whose end never arrived (the client saw its commit fail) goes back first
    if (unit != f.Units.end()) TakeBackUnit(f, holder.ClientId);
    Folder::Unit opened;
    opened.Who = holder;
    opened.Started = Now();
    opened.Database = OpenClientHandle(f.Path);
    if (!opened.Database) return std::to_string(unsigned(BDE_OSEACCES));
    OpenFolderTables(opened.Database, f.Path);
    if (const uint16_t rc = BdeGuarded([&] { return Bde().BdeBeginTran(opened.Database); }); rc != BDE_OK) {
      CloseDatabaseHandle(opened.Database);
      return std::to_string(unsigned(rc));
    }
    f.Units[holder.ClientId] = std::move(opened);
    return "0";
  }
  if (unit == f.Units.end() || !(unit->second.Who == holder)) return std::to_string(unsigned(BDE_INVALIDPARAM));
  Folder::Unit& u = unit->second;
  if (word == "ROLLBACK") {
    // taken back by the server already (past its bounds): that is the answer
    RollBack(u);
    f.Units.erase(unit);
    return "0";
  }
  // a unit the server took back is not kept: the client hears so, and then
  // takes it back itself
  if (!u.Database) return std::to_string(unsigned(BDE_QRYLIMIT));
  const uint16_t rc = BdeGuarded([&] { return Bde().BdeCommitTran(u.Database); });
  // a commit that could not be made leaves the unit open: its client takes
  // it back (or its watch's end does)
  if (rc != BDE_OK) return std::to_string(unsigned(rc));
  CloseDatabaseHandle(u.Database);
  f.Units.erase(unit);
  return "0";
}

void TLedStore::RollBack(Folder::Unit& unit) {
  if (!unit.Database) return;
  // a rollback that fails is done by the close, or, where the close cannot
  // write either, by the next opener of the tables from their journals
  BdeGuarded([&] { return Bde().BdeRollbackTran(unit.Database); });
  CloseDatabaseHandle(unit.Database);
  unit.Database = 0;
  unit.Tables.clear();
}

void TLedStore::TakeBackUnit(Folder& f, const std::string& clientId) {
  auto unit = f.Units.find(clientId);
  if (unit == f.Units.end()) return;
  RollBack(unit->second);
  f.Units.erase(unit);
}

void TLedStore::EndOverdueUnits() {
  if (!limits_.UnitMs) return;
  const uint32_t now = Now();
  for (auto& [name, f] : folders_)
    for (auto& [clientId, unit] : f.Units)
      if (unit.Database && now - unit.Started > limits_.UnitMs) RollBack(unit);
}

std::string TLedStore::SaveResult(Folder& f, const Folder::Holder& holder, const std::string& sql,
                                  const std::string& table, const std::string& driver) {
  if (!NamesStayInFolder(sql)) return kError + "table outside the served folder";
  if (driver != "DBASE" && driver != "PARADOX") return kError + "unknown driver";
  if (!IsResultTableName(table, driver)) return kError + "result table outside the served folder";
  // a saved result reads: a statement that changes anything is not run
  std::string changed;
  if (ChangedTable(f.Database, sql, changed) != BDE_OK || !changed.empty()) return "0";
  // the result table is written: not under another holder's lock or unit
  Renew(f, holder);
  const std::string key = KeyOfName(f, table);
  const Folder::Holder* other = OtherHolder(f, key, kTableWriteKey, holder);
  if (!other) other = OtherHolder(f, key, kTableReadKey, holder);
  if (!other) other = OtherUnitChanging(f, key, holder);
  if (other) return kError + "result table locked by " + other->User.substr(0, kHolderShown);
  hBdeStmt statement = 0;
  hBdeCur cursor = 0;
  uint16_t rc = BdeGuarded([&]() -> uint16_t {
    uint16_t r = Bde().BdeQAlloc(f.Database, &statement);
    if (r == BDE_OK) r = Bde().BdeQPrepare(statement, sql.c_str());
    if (r == BDE_OK) r = Bde().BdeQExec(statement, &cursor);
    if (r == BDE_OK && !cursor) r = BDE_INVALIDPARAM;  // no rows to keep: not a query
    if (r == BDE_OK) r = Bde().BdeBatchCopy(cursor, f.Database, table.c_str(), driver.c_str());
    if (statement) Bde().BdeQFree(&statement);
    return r;
  });
  if (cursor) CloseCursorHandle(cursor);
  if (rc == BDE_QRYLIMIT) return kError + "the query went past the server's limits";
  return rc == BDE_OK ? "1" : "0";
}

const TLedStore::Folder::Holder* TLedStore::OtherHolder(Folder& f, const std::string& table, int32_t key,
                                                      const Folder::Holder& me) {
  for (;;) {
    auto it = f.Locks.find({table, key});
    if (it == f.Locks.end()) return nullptr;
    const Folder::Grant* other = nullptr;
    for (const Folder::Grant& g : it->second)
      if (!(g.Who == me)) {
        other = &g;
        break;
      }
    if (!other) return nullptr;
    if (LeaseOver(*other)) {
      const Folder::Holder who = other->Who;  // a copy: dropping frees the grant
      DropGrants(f, [&](const std::string&, const Folder::Grant& g) { return g.Who == who && LeaseOver(g); });
      continue;
    }
    if (other->Who.ClientId.empty() || !ClientGone || !ClientGone(other->Who.ClientId)) return &other->Who;
    ForgetClient(std::string(other->Who.ClientId));  // a copy: forgetting frees the grant
  }
}

bool TLedStore::LeaseOver(const Folder::Grant& g) {
  if (!limits_.UnwatchedLeaseMs || Now() - g.Heard <= limits_.UnwatchedLeaseMs) return false;
  return g.Who.ClientId.empty() || !ClientWatched || !ClientWatched(g.Who.ClientId);
}

void TLedStore::Renew(Folder& f, const Folder::Holder& holder) {
  if (!limits_.UnwatchedLeaseMs || (!holder.ClientId.empty() && ClientWatched && ClientWatched(holder.ClientId)))
    return;
  const uint32_t now = Now();
  for (auto& [key, grants] : f.Locks)
    for (Folder::Grant& g : grants)
      if (g.Who == holder) g.Heard = now;
}

std::string TLedStore::KeyOfName(Folder& f, const std::string& name) {
  std::string_view bare = name;
  if (bare.size() >= 2 && (bare.front() == '"' || bare.front() == '\'') && bare.back() == bare.front())
    bare = bare.substr(1, bare.size() - 2);
  if (size_t slash = bare.find_last_of("\\/:"); slash != std::string_view::npos) bare.remove_prefix(slash + 1);
  // only a short alias holds a tilde: other names need no look at the disk
  if (bare.empty() || bare.find('~') == std::string_view::npos) return TableKey(name);
  std::string folder = f.Path;
  if (!folder.empty() && folder.back() != '\\' && folder.back() != '/') folder += '\\';
  for (const char* extension : {"", ".DB", ".DBF"}) {
    const std::string path = folder + std::string(bare) + extension;
    char longer[MAX_PATH + 1] = {};
    const DWORD n = GetLongPathNameA(path.c_str(), longer, sizeof longer);
    if (n == 0 || n >= sizeof longer) continue;
    const DWORD attributes = GetFileAttributesA(longer);
    if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY)) return TableKey(longer);
  }
  return TableKey(name);
}

const TLedStore::Folder::Holder* TLedStore::OtherUnitChanging(Folder& f, const std::string& table,
                                                            const Folder::Holder& me) {
  for (;;) {
    const Folder::Unit* other = nullptr;
    for (const auto& [clientId, unit] : f.Units)
      if (!(unit.Who == me) && unit.Tables.count(table)) {
        other = &unit;
        break;
      }
    if (!other || !ClientGone || !ClientGone(other->Who.ClientId)) return other ? &other->Who : nullptr;
    ForgetClient(std::string(other->Who.ClientId));
  }
}

const TLedStore::Folder::Holder* TLedStore::OtherRowOrTableHolder(Folder& f, const std::string& table, int32_t key,
                                                                const Folder::Holder& me) {
  if (key >= 0) return OtherHolder(f, table, kTableWriteKey, me);
  if (key != kTableWriteKey) return nullptr;
  for (;;) {
    const Folder::Grant* other = nullptr;
    for (auto it = f.Locks.lower_bound({table, 0}); it != f.Locks.end() && it->first.first == table && !other; ++it)
      for (const Folder::Grant& g : it->second)
        if (!(g.Who == me)) {
          other = &g;
          break;
        }
    if (!other) return nullptr;
    if (LeaseOver(*other)) {
      const Folder::Holder who = other->Who;
      DropGrants(f, [&](const std::string&, const Folder::Grant& g) { return g.Who == who && LeaseOver(g); });
      continue;
    }
    if (other->Who.ClientId.empty() || !ClientGone || !ClientGone(other->Who.ClientId)) return &other->Who;
    ForgetClient(std::string(other->Who.ClientId));  // a copy: forgetting frees the grant
  }
}

std::string TLedStore::Lock(Folder& f, const Folder::Holder& holder, const std::string& table,
                            const std::string& key, LockMode mode) {
  int32_t id = 0;
  if (!WholeNumber(key, id)) return kError + "bad key";
  if (table.size() > kTableNameLimit) return kError + "bad table";
  std::string name = KeyOfName(f, table);
  Renew(f, holder);
  if (id == -1 && name.empty()) return "OK";
  if (mode == LockMode::Legacy && id == 0) {
    // key 0: the client's own locks on the table are given back
    DropGrants(f, [&](const std::string& lockedTable, const Folder::Grant& g) {
      return lockedTable == name && g.Who == holder;
    });
    return "OK";
  }
  if (mode == LockMode::GiveBack) {
    auto entry = f.Locks.find({name, id});
    if (entry == f.Locks.end()) return "NOTLOCKED";
    auto& grants = entry->second;
    auto g = std::find_if(grants.begin(), grants.end(), [&](const Folder::Grant& grant) { return grant.Who == holder; });
    if (g == grants.end()) return "NOTLOCKED";
    if (--g->Count <= 0) {
      CountGrant(f, name, g->Who, -1);
      grants.erase(g);
    }
    if (grants.empty()) f.Locks.erase(entry);
    return "OK";
  }
  // A write lock goes with no other holder's table lock, a read lock with
  // no other holder's write lock, a record lock with no other holder of it.
  const Folder::Holder* other = id == kTableReadKey ? nullptr : OtherHolder(f, name, id, holder);
  if (!other && id == kTableWriteKey) other = OtherHolder(f, name, kTableReadKey, holder);
  if (!other && id == kTableReadKey) other = OtherHolder(f, name, kTableWriteKey, holder);
  // nor, for a table lock, while another client's unit has changed the table
  if (!other && IsTableKey(id)) other = OtherUnitChanging(f, name, holder);
  if (!other) other = OtherRowOrTableHolder(f, name, id, holder);
  if (other) return "LOCK#" + other->User.substr(0, kHolderShown);
  // Looked up only now: forgetting an ended holder above may have erased it.
  auto entry = f.Locks.find({name, id});
  if (entry != f.Locks.end())
    for (Folder::Grant& g : entry->second)
      if (g.Who == holder) {
        if (IsTableKey(id)) ++g.Count;
        return "OK";
      }
  // each holder of a shared read lock counts: a client naming itself anew
  // at each request cannot grow the table without end
  if (!GrantFits(f, name, holder)) return kError + "too many locks";
  f.Locks[{name, id}].push_back({holder, 1, Now()});
  CountGrant(f, name, holder, +1);
  return "OK";
}

bool TLedStore::GrantFits(Folder& f, const std::string& table, const Folder::Holder& holder) {
  const size_t bytes = GrantBytes(table, holder.User, holder.Address, holder.ClientId);
  if (f.Grants + 1 > limits_.MaxLocks || f.LockBytes + bytes > limits_.MaxLockBytes) return false;
  // one client address takes its share of the bounds, never all of them
  const auto counted = f.ByAddress.find(holder.Address);
  const Folder::Use used = counted == f.ByAddress.end() ? Folder::Use{} : counted->second;
  const size_t share = std::min<size_t>(limits_.AddressSharePercent, 100);
  return used.Grants < std::max<size_t>(1, limits_.MaxLocks * share / 100) &&
         used.Bytes + bytes <= std::max<size_t>(bytes, limits_.MaxLockBytes / 100 * share);
}

void TLedStore::CountGrant(Folder& f, const std::string& table, const Folder::Holder& holder, int sign) {
  const size_t bytes = GrantBytes(table, holder.User, holder.Address, holder.ClientId);
  Folder::Use& used = f.ByAddress[holder.Address];
  if (sign > 0) {
    ++f.Grants;
    f.LockBytes += bytes;
    ++used.Grants;
    used.Bytes += bytes;
    return;
  }
  --f.Grants;
  f.LockBytes -= bytes;
  --used.Grants;
  used.Bytes -= bytes;
  if (used.Grants == 0) f.ByAddress.erase(holder.Address);
}

void TLedStore::ForgetClient(const std::string& clientId) {
  if (clientId.empty()) return;
  for (auto& [folderName, f] : folders_) {
    // the unit goes back before its tables are free for anyone's lock
    TakeBackUnit(f, clientId);
    DropGrants(f, [&](const std::string&, const Folder::Grant& g) { return g.Who.ClientId == clientId; });
  }
}

void TLedStore::DropGrants(Folder& f, const std::function<bool(const std::string&, const Folder::Grant&)>& picked) {
  for (auto it = f.Locks.begin(); it != f.Locks.end();) {
    auto& grants = it->second;
    const auto kept = std::stable_partition(grants.begin(), grants.end(),
                                            [&](const Folder::Grant& g) { return !picked(it->first.first, g); });
    for (auto g = kept; g != grants.end(); ++g) CountGrant(f, it->first.first, g->Who, -1);
    grants.erase(kept, grants.end());
    it = grants.empty() ? f.Locks.erase(it) : std::next(it);
  }
}
