// Prepared INSERT statements kept by their form (see insert_cache.h).
#include "outside/bde/engine/insert_cache.h"

#include "outside/bde/engine/ascii.h"

#include <cctype>
#include <cstdint>
#include <string_view>
#include <variant>
#include <vector>

namespace bde {

namespace {

// Runs INSERT statements that differ only in their literals through one prepared statement. The
// literals are taken out of the text, what remains is the key under which the statement is kept,
// and the values are bound before each run. Text that does not fit this scheme is handed back to
// the caller unrun. Statements prepared from a caller's own text share the same map and limit. The
// key does not include the connection, so a cache must serve one connection and be cleared before
// that connection is closed.
constexpr size_t kMaxKept = 64;

using Value = std::variant<int64_t, std::string>;

bool IdentChar(char c) { return AsciiAlnum(static_cast<unsigned char>(c)) || c == '_' || c == '$'; }

// The word to compare with must be given in upper case. The length test comes first, so SELECTED
// does not match SELECT.
bool SameWord(const char* at, size_t length, std::string_view upper)
{
  if (length != upper.size()) return false;
  for (size_t k = 0; k < length; ++k)
    if (AsciiUpper(static_cast<unsigned char>(at[k])) != upper[k]) return false;
  return true;
}

// The statement with each string and whole-number literal replaced by "?",
// and the literals in order; false for anything but a plain INSERT ... VALUES
// (a SELECT inside, comments, parameters of its own, blob literals, real
// literals but a money amount,
// numbers too long for 64 bits), which are run as they are.
bool TakeOutLiterals(const std::string& sql, std::string& form, std::vector<Value>& values)
{
  size_t i = sql.find_first_not_of(" \t\r\n");
  if (i == std::string::npos || sql.size() - i < 6) return false;
  for (size_t k = 0; k < 6; ++k)
    if (AsciiUpper(static_cast<unsigned char>(sql[i + k])) != "INSERT"[k]) return false;
  // From here on a false return can leave both outputs half filled.
  form.clear();
  values.clear();
  const size_t n = sql.size();
  while (i < n) {
    const char c = sql[i];
    if (c == '\'') {
      if (i > 0 && IdentChar(sql[i - 1])) return false;  // X'..' and the like
      std::string text;
      for (++i;;) {
        // 'a''b' is read in two pieces, a and b, with one quote added between them.
        const size_t quote = sql.find('\'', i);
        if (quote == std::string::npos) return false;
        text.append(sql, i, quote - i);
        i = quote + 1;
        if (i < n && sql[i] == '\'') {  // a doubled quote is one quote of the text
          text += '\'';
          ++i;
          continue;
        }
        break;
      }
      values.emplace_back(std::move(text));
      form += '?';
    } else if (c == '"' || c == '`' || c == '[') {
      // Quoted names stay in the form as written, since a name cannot be bound; only ] has no
      // doubled form.
      const char close = c == '[' ? ']' : c;
      size_t end = i + 1;
      for (;; ++end) {
        if (end >= n) return false;
        if (sql[end] == close) {
          if (close != ']' && end + 1 < n && sql[end + 1] == close) { ++end; continue; }
          break;
        }
      }
      form.append(sql, i, end + 1 - i);
      i = end + 1;
    } else if (AsciiAlpha(static_cast<unsigned char>(c)) || c == '_') {
      size_t end = i;
      while (end < n && IdentChar(sql[end])) ++end;
      // Words keep their case in the form, so "insert" and "INSERT" lead to separate statements.
      if (SameWord(sql.data() + i, end - i, "SELECT") || SameWord(sql.data() + i, end - i, "DEFAULT")) return false;
      form.append(sql, i, end - i);
      i = end;
    } else if (AsciiDigit(static_cast<unsigned char>(c))) {
      size_t end = i;
      while (end < n && AsciiDigit(static_cast<unsigned char>(sql[end]))) ++end;
      if (end < n && sql[end] == '.') {
        // A decimal literal only as the amount of a money value: the money
        // function reads decimal text exactly, as it reads the literal.
        const std::string_view money = "bde_money(";
        // This view looks into form, so it must not be used once form grows.
        std::string_view before(form);
        auto trim = [&] { while (!before.empty() && before.back() == ' ') before.remove_suffix(1); };
        trim();
        // The minus stays in the form: bde_money(-12.50) becomes bde_money(-?) with the text
        // 12.50.
        if (before.ends_with("-")) before.remove_suffix(1);
        trim();
        const bool amount = before.ends_with(money);
        size_t last = end + 1;
        while (last < n && AsciiDigit(static_cast<unsigned char>(sql[last]))) ++last;
        // Refuses 1., 1.5e3 and 1.2.3.
        if (!amount || last == end + 1 || (last < n && (IdentChar(sql[last]) || sql[last] == '.'))) return false;
        values.emplace_back(sql.substr(i, last - i));
        form += '?';
        i = last;
        continue;
      }
      if (end < n && IdentChar(sql[end])) return false;
      // Eighteen digits always fit in int64_t, so the sum below cannot overflow; longer runs are
      // refused even when their value would fit.
      if (end - i > 18) return false;
      int64_t v = 0;
      for (size_t k = i; k < end; ++k) v = v * 10 + (sql[k] - '0');
      values.emplace_back(v);
      form += '?';
      i = end;
    } else if (c == '.' && i + 1 < n && AsciiDigit(static_cast<unsigned char>(sql[i + 1]))) {
      return false;
    } else if (c == '?' || c == ':' || c == '@' || c == '$' || c == '#' || c == ';') {
      // A parameter already in the text would upset the match between "?" positions and values.
      return false;
    } else if ((c == '-' && i + 1 < n && sql[i + 1] == '-') || (c == '/' && i + 1 < n && sql[i + 1] == '*')) {
      return false;
    } else {
      form += c;
      ++i;
    }
  }
  return !values.empty();
}

}  // namespace

// False means nothing was run and rc is untouched; true means the statement was run and rc holds
// SQLITE_OK or the error of the step.
bool InsertCache::Run(sqlite3* db, const std::string& sql, int& rc)
{
  std::string form;
  std::vector<Value> values;
  if (!TakeOutLiterals(sql, form, values)) return false;
  sqlite3_stmt* st = nullptr;
  if (auto it = statements_.find(form); it != statements_.end()) {
    st = it->second;
  } else {
    const char* tail = nullptr;
    if (sqlite3_prepare_v2(db, form.c_str(), static_cast<int>(form.size()), &st, &tail) != SQLITE_OK || !st) {
      sqlite3_finalize(st);
      return false;  // run as text: its own error is the one to report
    }
    if (sqlite3_bind_parameter_count(st) != static_cast<int>(values.size()) || sqlite3_stmt_readonly(st)) {
      sqlite3_finalize(st);
      return false;
    }
    // Clearing finalizes every kept statement, including those Prepared handed out earlier; the
    // new one is not in the map yet and survives.
    if (statements_.size() >= kMaxKept) Clear();
    statements_.emplace(form, st);
  }
  for (size_t k = 0; k < values.size(); ++k) {
    const int at = static_cast<int>(k + 1);
    if (const int64_t* v = std::get_if<int64_t>(&values[k]))
      sqlite3_bind_int64(st, at, *v);
    else {
      const std::string& text = std::get<std::string>(values[k]);
      // The statement keeps its bindings after the reset, while values ends with this call, so
      // SQLite must take its own copy.
      sqlite3_bind_text(st, at, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    }
  }
  while ((rc = sqlite3_step(st)) == SQLITE_ROW) {}
  if (rc == SQLITE_DONE) rc = SQLITE_OK;
  // Without the reset, the next binding to this kept statement would be refused.
  sqlite3_reset(st);
  return true;
}

// The cache owns the statement returned: the caller resets it after use, does not finalize it, and
// must not hold it across a later call that may clear the cache.
sqlite3_stmt* InsertCache::Prepared(sqlite3* db, const std::string& sql, int& rc)
{
  rc = SQLITE_OK;
  if (auto it = statements_.find(sql); it != statements_.end()) return it->second;
  sqlite3_stmt* st = nullptr;
  rc = sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &st, nullptr);
  if (rc != SQLITE_OK || !st) {
    sqlite3_finalize(st);
    // Empty text prepares without error but yields no statement; a null result must still come
    // with a failing rc.
    if (rc == SQLITE_OK) rc = SQLITE_ERROR;
    return nullptr;
  }
  if (statements_.size() >= kMaxKept) Clear();
  statements_.emplace(sql, st);
  return st;
}

void InsertCache::Clear()
{
  for (auto& [form, st] : statements_) sqlite3_finalize(st);
  statements_.clear();
}

}  // namespace bde
