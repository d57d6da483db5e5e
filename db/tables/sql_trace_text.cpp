// The SQL trace's view of a statement (see sql_trace_text.h).
#include "db/tables/sql_trace_text.h"

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHex(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// The end of a run of characters of the kind from at (at when none).
template <typename Kind>
size_t RunEnd(std::string_view text, size_t at, Kind kind) {
  while (at < text.size() && kind(text[at])) ++at;
  return at;
}

// Where the salt of a hash starting at at begins, and where the hash ends;
// false when no hash starts there.
bool HashAt(std::string_view text, size_t at, size_t& salt, size_t& end) {
  if (at + 3 > text.size() || text[at] != 'P' || !IsDigit(text[at + 1]) || text[at + 2] != '$') return false;
  size_t count = RunEnd(text, at + 3, IsDigit);
  if (count == at + 3 || count >= text.size() || text[count] != '$') return false;
  salt = count + 1;
  size_t saltEnd = RunEnd(text, salt, IsHex);
  if (saltEnd == salt || saltEnd >= text.size() || text[saltEnd] != '$') return false;
  end = RunEnd(text, saltEnd + 1, IsHex);
  return end > saltEnd + 1;
}

}  // namespace

std::string SqlForTrace(std::string_view sql) {
  std::string out;
  out.reserve(sql.size());
  size_t at = 0;
  while (at < sql.size()) {
    size_t salt = 0, end = 0;
    if (HashAt(sql, at, salt, end)) {
      out.append(sql.substr(at, salt - at));
      out += "***";
      at = end;
    } else {
      out += sql[at++];
    }
  }
  return out;
}
