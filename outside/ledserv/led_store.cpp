// The stand-in server's store (see led_store.h).
#include "outside/ledserv/led_store.h"

#include <algorithm>
#include <cctype>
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

std::string Upper(std::string s) {
  for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

const std::string kError = "ERROR ";
constexpr int32_t kTableWriteKey = -1, kTableReadKey = -2;
constexpr size_t kClientIdLimit = 64;
constexpr size_t kHolderShown = 80;

bool IsTableKey(int32_t key) { return key == kTableWriteKey || key == kTableReadKey; }

// Lock names and the tables of statements compare as the bare table name:
// without quotes, folder, extension and case.
std::string TableKey(std::string_view name) {
  if (name.size() >= 2 && (name.front() == '"' || name.front() == '\'') && name.back() == name.front())
    name = name.substr(1, name.size() - 2);
  if (size_t slash = name.find_last_of("\\/:"); slash != std::string_view::npos) name.remove_prefix(slash + 1);
  if (size_t dot = name.rfind('.'); dot != std::string_view::npos) name = name.substr(0, dot);
  return Upper(std::string(name));
}

// The statement's words one at a time: blanks and comments skipped, a
// quoted name taken whole with its quotes.
class SqlWords {
 public:
  explicit SqlWords(std::string_view sql) : sql_(sql) {}
  std::string Next() {
    for (;;) {
      while (at_ < sql_.size() && std::isspace(static_cast<unsigned char>(sql_[at_]))) ++at_;
      if (sql_.compare(at_, 2, "--") != 0) break;
      while (at_ < sql_.size() && sql_[at_] != '\n') ++at_;
    }
    const size_t start = at_;
    if (at_ < sql_.size() && (sql_[at_] == '"' || sql_[at_] == '\'')) {
      const char quote = sql_[at_];
      const size_t close = sql_.find(quote, at_ + 1);
      at_ = close == std::string_view::npos ? sql_.size() : close + 1;
    } else {
      while (at_ < sql_.size() && !std::isspace(static_cast<unsigned char>(sql_[at_])) &&
             std::string_view("(),;").find(sql_[at_]) == std::string_view::npos)
        ++at_;
    }
    return std::string(sql_.substr(start, at_ - start));
  }

 private:
  std::string_view sql_;
  size_t at_ = 0;
};

// The table a changing statement writes; empty for queries and for
// statements that change no existing table.
std::string WrittenTable(std::string_view sql) {
  SqlWords words(sql);
  const std::string verb = Upper(words.Next());
  std::string next = words.Next();
  // "INSERT OR REPLACE INTO t", "UPDATE OR IGNORE t": the engine runs them
  if ((verb == "INSERT" || verb == "UPDATE") && Upper(next) == "OR") {
    words.Next();
    next = words.Next();
  }
  if (verb == "INSERT" || verb == "DELETE") {
    if (Upper(next) == (verb == "INSERT" ? "INTO" : "FROM")) next = words.Next();
  } else if (verb == "DROP" || verb == "ALTER") {
    if (Upper(next) != "TABLE") return {};
    next = words.Next();
  } else if (verb != "UPDATE") {
    return {};
  }
  return TableKey(next);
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

TLedStore::~TLedStore() {
  for (auto& [name, f] : folders_) CloseDatabaseHandle(f.Database);
}

bool TLedStore::ServeFolder(const std::string& folder) {
  Folder f;
  if (!OpenDatabaseHandle(f.Database, ShortStr(folder), false)) return false;
  // Clients name tables in many ways (quoted, single-quoted, with paths):
  // the engine itself refuses every table file outside the served folder.
  if (BdeGuarded([&] { return Bde().BdeSetProp(f.Database, BDE_PROP_DB_FOLDERONLY, 1); }) != BDE_OK) {
    CloseDatabaseHandle(f.Database);
    return false;
  }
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
    return f.size() == 4 ? "1" : SaveResult(*folder, f[3], f[4], f[5]);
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

std::string TLedStore::ExecSql(Folder& f, const Folder::Holder& holder, const std::string& sql) {
  if (!NamesStayInFolder(sql)) return kError + "table outside the served folder";
  // another holder's table lock of either kind keeps the table as it is
  if (const std::string table = WrittenTable(sql); !table.empty()) {
    const Folder::Holder* other = OtherHolder(f, table, kTableWriteKey, holder);
    if (!other) other = OtherHolder(f, table, kTableReadKey, holder);
    if (other) return std::to_string(unsigned(BDE_LOCKED)) + " LOCK#" + other->User.substr(0, kHolderShown);
  }
  hBdeStmt statement = 0;
  uint16_t rc = BdeGuarded([&]() -> uint16_t {
    uint16_t r = Bde().BdeQAlloc(f.Database, &statement);
    if (r == BDE_OK) r = Bde().BdeQPrepare(statement, sql.c_str());
    if (r == BDE_OK) r = Bde().BdeQExec(statement, nullptr);
    if (statement) Bde().BdeQFree(&statement);
    return r;
  });
  return std::to_string(unsigned(rc));
}

std::string TLedStore::SaveResult(Folder& f, const std::string& sql, const std::string& table,
                                  const std::string& driver) {
  if (!NamesStayInFolder(sql)) return kError + "table outside the served folder";
  // The result is a plain file name in the served folder.
  if (table.empty() || table.find_first_of("\\/:\"") != std::string::npos || table.find("..") != std::string::npos)
    return kError + "result table outside the served folder";
  if (driver != "DBASE" && driver != "PARADOX") return kError + "unknown driver";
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
  return rc == BDE_OK ? "1" : "0";
}

const TLedStore::Folder::Holder* TLedStore::OtherHolder(Folder& f, const std::string& table, int32_t key,
                                                      const Folder::Holder& me) {
  for (;;) {
    auto it = f.Locks.find({table, key});
    if (it == f.Locks.end()) return nullptr;
    const Folder::Holder* other = nullptr;
    for (const Folder::Grant& g : it->second)
      if (!(g.Who == me)) {
        other = &g.Who;
        break;
      }
    if (!other || other->ClientId.empty() || !ClientGone || !ClientGone(other->ClientId)) return other;
    ForgetClient(std::string(other->ClientId));  // a copy: forgetting frees the grant
  }
}

const TLedStore::Folder::Holder* TLedStore::OtherRowOrTableHolder(Folder& f, const std::string& table, int32_t key,
                                                                const Folder::Holder& me) {
  if (key >= 0) return OtherHolder(f, table, kTableWriteKey, me);
  if (key != kTableWriteKey) return nullptr;
  for (;;) {
    const Folder::Holder* other = nullptr;
    for (auto it = f.Locks.lower_bound({table, 0}); it != f.Locks.end() && it->first.first == table && !other; ++it)
      for (const Folder::Grant& g : it->second)
        if (!(g.Who == me)) {
          other = &g.Who;
          break;
        }
    if (!other || other->ClientId.empty() || !ClientGone || !ClientGone(other->ClientId)) return other;
    ForgetClient(std::string(other->ClientId));  // a copy: forgetting frees the grant
  }
}

std::string TLedStore::Lock(Folder& f, const Folder::Holder& holder, const std::string& table,
                            const std::string& key, LockMode mode) {
  int32_t id = 0;
  if (!WholeNumber(key, id)) return kError + "bad key";
  std::string name = TableKey(table);
  if (id == -1 && name.empty()) return "OK";
  if (mode == LockMode::Legacy && id == 0) {
    // key 0: the client's own locks on the table are given back
    DropGrants(f, [&](const std::string& lockedTable, const Folder::Grant& g) {
      return lockedTable == name && g.Who == holder;
    });
    return "OK";
  }
  auto entry = f.Locks.find({name, id});
  if (mode == LockMode::GiveBack) {
    if (entry == f.Locks.end()) return "OK";
    auto& grants = entry->second;
    for (auto g = grants.begin(); g != grants.end(); ++g)
      if (g->Who == holder) {
        if (--g->Count <= 0) {
          grants.erase(g);
          --f.Grants;
        }
        break;
      }
    if (grants.empty()) f.Locks.erase(entry);
    return "OK";
  }
  // A write lock goes with no other holder's table lock, a read lock with
  // no other holder's write lock, a record lock with no other holder of it.
  const Folder::Holder* other = id == kTableReadKey ? nullptr : OtherHolder(f, name, id, holder);
  if (!other && id == kTableWriteKey) other = OtherHolder(f, name, kTableReadKey, holder);
  if (!other && id == kTableReadKey) other = OtherHolder(f, name, kTableWriteKey, holder);
  if (!other) other = OtherRowOrTableHolder(f, name, id, holder);
  if (other) return "LOCK#" + other->User.substr(0, kHolderShown);
  if (entry != f.Locks.end())
    for (Folder::Grant& g : entry->second)
      if (g.Who == holder) {
        if (IsTableKey(id)) ++g.Count;
        return "OK";
      }
  // each holder of a shared read lock counts: a client naming itself anew
  // at each request cannot grow the table without end
  if (f.Grants >= maxLocks_) return kError + "too many locks";
  f.Locks[{name, id}].push_back({holder});
  ++f.Grants;
  return "OK";
}

void TLedStore::ForgetClient(const std::string& clientId) {
  if (clientId.empty()) return;
  for (auto& [folderName, f] : folders_)
    DropGrants(f, [&](const std::string&, const Folder::Grant& g) { return g.Who.ClientId == clientId; });
}

void TLedStore::DropGrants(Folder& f, const std::function<bool(const std::string&, const Folder::Grant&)>& picked) {
  for (auto it = f.Locks.begin(); it != f.Locks.end();) {
    auto& grants = it->second;
    const auto kept = std::remove_if(grants.begin(), grants.end(),
                                     [&](const Folder::Grant& g) { return picked(it->first.first, g); });
    f.Grants -= size_t(grants.end() - kept);
    grants.erase(kept, grants.end());
    it = grants.empty() ? f.Locks.erase(it) : std::next(it);
  }
}
