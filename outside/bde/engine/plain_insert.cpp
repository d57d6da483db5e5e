// Plain INSERT statements run through kept prepared forms (see plain_insert.h).
#include "outside/bde/engine/plain_insert.h"

#include <cstdint>
#include <string_view>

#include "outside/bde/engine/ascii.h"
#include "outside/bde/engine/engine.h"
#include "outside/bde/engine/sql_translate.h"
#include "outside/bde/engine/statement_params.h"
#include "outside/bde/engine/translation_cache.h"

namespace bde {

namespace {

constexpr size_t kMaxForms = 64;
constexpr size_t kMaxWholeDigits = 18;  // always within 64 bits
constexpr char kTextMark = '\x01', kNumberMark = '\x02';

bool IdentChar(unsigned char c) { return AsciiAlnum(c) || c == '_' || c == '$' || c == '#' || c >= 0x80; }

bool SameWord(std::string_view word, std::string_view upper) {
  if (word.size() != upper.size()) return false;
  for (size_t k = 0; k < word.size(); ++k)
    if (AsciiUpper(static_cast<unsigned char>(word[k])) != upper[k]) return false;
  return true;
}

// Digits, or digits.digits: the numbers the translator writes out as they
// stand (its value literals).
bool ValueNumber(std::string_view n) {
  if (n.empty() || !AsciiDigit(static_cast<unsigned char>(n.front())) || !AsciiDigit(static_cast<unsigned char>(n.back())))
    return false;
  bool point = false;
  for (char c : n) {
    if (c != '.') continue;
    if (point) return false;
    point = true;
  }
  return true;
}

// The statement's form and literals, split token by token exactly as the
// translator's lexer splits it (the same token numbers), in the statement's
// own code page: outside quotes only ASCII is taken (a byte of another
// alphabet could become anything in UTF-8), so the form is the text with
// each value literal replaced by a mark. False for anything but one plain
// INSERT ... VALUES (comments, several statements, a SELECT inside, control
// bytes that could be taken for a mark).
bool ReadPlainInsert(const std::string& s, std::string& key, std::vector<PlainInserts::Literal>& literals,
                     size_t& tokens) {
  key.clear();
  literals.clear();
  tokens = 0;
  bool values = false;
  const size_t n = s.size();
  size_t i = 0;
  while (i < n) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (AsciiSpace(c)) {
      key += static_cast<char>(c);
      ++i;
      continue;
    }
    if (c < 0x20 || c >= 0x80) return false;
    const size_t from = i;
    if (c == '\'' || c == '"') {
      for (++i;;) {
        const size_t quote = s.find(static_cast<char>(c), i);
        if (quote == std::string::npos) return false;
        i = quote + 1;
        if (i < n && static_cast<unsigned char>(s[i]) == c) { ++i; continue; }
        break;
      }
      if (c == '\'') {
        literals.push_back(PlainInserts::Literal{from + 1, i - 1, tokens, true});
        key += kTextMark;
      } else {
        key.append(s, from, i - from);
      }
    } else if (AsciiDigit(c) || (c == '.' && i + 1 < n && AsciiDigit(static_cast<unsigned char>(s[i + 1])))) {
      while (i < n && (AsciiDigit(static_cast<unsigned char>(s[i])) || s[i] == '.' ||
                       ((s[i] == 'e' || s[i] == 'E') && i + 1 < n &&
                        (AsciiDigit(static_cast<unsigned char>(s[i + 1])) || s[i + 1] == '-' || s[i + 1] == '+'))))
        ++i;
      if (ValueNumber(std::string_view(s).substr(from, i - from))) {
        literals.push_back(PlainInserts::Literal{from, i, tokens, false});
        key += kNumberMark;
      } else {
        key.append(s, from, i - from);
      }
    } else if (IdentChar(c)) {
      while (i < n && IdentChar(static_cast<unsigned char>(s[i]))) {
        if (static_cast<unsigned char>(s[i]) >= 0x80) return false;
        ++i;
      }
      const std::string_view word = std::string_view(s).substr(from, i - from);
      if (tokens == 0 && !SameWord(word, "INSERT")) return false;
      if (SameWord(word, "SELECT")) return false;
      if (SameWord(word, "VALUES")) values = true;
      key.append(word);
    } else {
      if (c == ';' || (c == '-' && i + 1 < n && s[i + 1] == '-')) return false;
      // the operators of two characters, as the lexer takes them
      const char next = i + 1 < n ? s[i + 1] : '\0';
      const bool pair = (c == '<' && (next == '>' || next == '=')) ||
                        ((c == '!' || c == '>' || c == '=') && next == '=') || (c == '|' && next == '|');
      i += pair ? 2 : 1;
      key.append(s, from, i - from);
    }
    ++tokens;
  }
  return values && !literals.empty();
}

// Whether the literal at this place of a translation is the amount of a
// money value (bde_money(<amount>, scale) or bde_money(- <amount>, scale)):
// the money function reads decimal text exactly as it reads the number.
bool MoneyAmountAt(const std::string& sql, size_t begin) {
  std::string_view before = std::string_view(sql).substr(0, begin);
  auto trim = [&] { while (!before.empty() && before.back() == ' ') before.remove_suffix(1); };
  trim();
  if (before.ends_with("-")) before.remove_suffix(1);
  trim();
  return before.ends_with("bde_money(");
}

// The call the translator writes around a money amount's literal (at
// begin..end), bde_money(<amount>,<scale>) or bde_money(- <amount>,<scale>):
// where it opens and past where it closes, and its scale. False for any
// other text around the literal.
bool MoneyCallAround(const std::string& sql, size_t begin, size_t end, size_t& open, size_t& close, int& scale) {
  constexpr std::string_view kOpen = "bde_money(";
  size_t at = begin;
  auto skipSpaces = [&] { while (at > 0 && sql[at - 1] == ' ') --at; };
  skipSpaces();
  if (at > 0 && sql[at - 1] == '-') {
    --at;
    skipSpaces();
  }
  if (at < kOpen.size() || sql.compare(at - kOpen.size(), kOpen.size(), kOpen) != 0) return false;
  open = at - kOpen.size();
  if (end >= sql.size() || sql[end] != ',') return false;
  size_t p = end + 1;
  scale = 0;
  while (p < sql.size() && p <= end + 2 && AsciiDigit(static_cast<unsigned char>(sql[p])))
    scale = scale * 10 + (sql[p++] - '0');
  if (p == end + 1 || p >= sql.size() || sql[p] != ')') return false;
  close = p + 1;
  return scale >= 2 && scale <= kMaxMoneyScale;
}

// A money or whole value as the count of 10^-scale units a money column
// stores for it (its magnitude: the sign is the form's), as the money
// function counts it; false beyond 64 bits, where that function refuses.
bool StoredUnits(const BdeParam& p, int scale, int64_t& units) {
  constexpr uint64_t kLimit = 9223372036854775807ULL;
  if (p.kind != BDE_PARAM_MONEY && p.kind != BDE_PARAM_WHOLE) return false;
  uint64_t v = p.number < 0 ? 0 - static_cast<uint64_t>(p.number) : static_cast<uint64_t>(p.number);
  if (v > kLimit) return false;
  const int places = p.kind == BDE_PARAM_MONEY ? scale - 2 : scale;
  for (int i = 0; i < places; ++i) {
    if (v > kLimit / 10) return false;
    v *= 10;
  }
  units = static_cast<int64_t>(v);
  return true;
}

// A prepared statement of exactly this text, nil when it is not one
// statement of that many values that writes.
sqlite3_stmt* PrepareWrite(sqlite3* db, const std::string& sql, size_t values) {
  const char* tail = nullptr;
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &st, &tail) != SQLITE_OK || !st) {
    sqlite3_finalize(st);
    return nullptr;
  }
  for (; tail && *tail; ++tail)
    if (!AsciiSpace(static_cast<unsigned char>(*tail))) {
      sqlite3_finalize(st);
      return nullptr;
    }
  if (sqlite3_bind_parameter_count(st) != static_cast<int>(values) || sqlite3_stmt_readonly(st)) {
    sqlite3_finalize(st);
    return nullptr;
  }
  return st;
}

}  // namespace

PlainInserts::Form* PlainInserts::Usable(Database& db, const std::string& key, std::shared_ptr<Table>& target) {
  auto it = forms_.find(key);
  if (it == forms_.end()) return nullptr;
  Form& form = it->second;
  bool holds = form.folder == db.folder && form.defaultDriver == db.defaultDriver &&
               SameDatePicture(form.date, SessionDatePicture(db));
  target.reset();
  for (const TableUse& use : form.tables) {
    if (!holds) break;
    auto t = db.tables.find(use.key);
    holds = t != db.tables.end() && t->second == use.table.lock();
    if (holds && !target) target = t->second;
  }
  if (!holds || !target) {
    Drop(key);
    return nullptr;
  }
  return &form;
}

uint16_t PlainInserts::Step(Database& db, Form& form, sqlite3_stmt* statement, Table& target) {
  uint16_t rc;
  if ((rc = RefuseChange(db, target.fullPath, target.driver)) != BDE_OK) return rc;
  OpenChange change;
  if ((rc = RefuseLockedByOther(db, target, change)) != BDE_OK) return rc;
  int r;
  while ((r = sqlite3_step(statement)) == SQLITE_ROW) {}
  sqlite3_reset(statement);
  for (const TableUse& use : form.tables)
    if (auto t = use.table.lock()) NoteLocalWrite(*t);
  rc = r == SQLITE_DONE ? BDE_OK : FromSqlite(db.sql, r);
  if (rc == BDE_KEYVIOL) LastError().table = target.fullPath;
  return rc;
}

bool PlainInserts::Run(Database& db, const std::string& text, uint16_t& rc) {
  plain_ = ReadPlainInsert(text, key_, literals_, tokens_);
  if (!plain_) return false;
  std::shared_ptr<Table> target;
  Form* form = Usable(db, key_, target);
  if (!form) return false;
  // A literal this way cannot bind as SQLite reads it: the full way.
  if (!Bind(db, *form, text)) {
    plain_ = false;
    return false;
  }
  rc = Step(db, *form, form->statement, *target);
  return true;
}

std::string PlainInserts::KeyOfValues(const std::string& text, size_t values) {
  std::string key;
  std::vector<Literal> literals;
  size_t tokens = 0;
  if (!ReadPlainInsert(text, key, literals, tokens) || literals.size() != values) return {};
  return key;
}

bool PlainInserts::RunBound(Database& db, const std::string& key, const BdeParam* params, size_t count, uint16_t& rc) {
  std::shared_ptr<Table> target;
  Form* form = Usable(db, key, target);
  sqlite3_stmt* bound = form ? BindParams(db, *form, params, count) : nullptr;
  if (!bound) return false;
  rc = Step(db, *form, bound, *target);
  return true;
}

void PlainInserts::BindText(Database& db, Form& form, sqlite3_stmt* st, size_t slot, std::string& value) {
  bool wide = false;
  for (char c : value) wide = wide || static_cast<unsigned char>(c) >= 0x80;
  if (wide) value = ToUtf8(value, 1251);
  const int at = static_cast<int>(slot + 1);
  if (!value.empty() && AsciiDigit(static_cast<unsigned char>(value[0]))) {
    // Rows in a row mostly share a column's date: the last one read is
    // kept (the form holds for one date picture only).
    std::pair<std::string, std::string>& last = form.lastValues[slot];
    if (value != last.first) {
      last.first = value;
      last.second = LiteralValue(db, value, form.slots[slot] == SlotKind::TextNoDate);
    }
    sqlite3_bind_text(st, at, last.second.data(), static_cast<int>(last.second.size()), SQLITE_STATIC);
    return;
  }
  sqlite3_bind_text(st, at, value.data(), static_cast<int>(value.size()), SQLITE_STATIC);
}

// The values are bound without a copy: a literal that is its own value
// points into the statement's text, any other into a buffer of its own;
// both outlive the step.
bool PlainInserts::Bind(Database& db, Form& form, const std::string& text) {
  sqlite3_stmt* st = form.statement;
  if (literals_.size() != form.slots.size()) return false;
  if (values_.size() < literals_.size()) values_.resize(literals_.size());
  for (size_t k = 0; k < literals_.size(); ++k) {
    const Literal& literal = literals_[k];
    const int at = static_cast<int>(k + 1);
    const std::string_view raw = std::string_view(text).substr(literal.begin, literal.end - literal.begin);
    const SlotKind kind = form.slots[k];
    if (kind == SlotKind::Text || kind == SlotKind::TextNoDate) {
      bool plain = raw.empty() || !AsciiDigit(static_cast<unsigned char>(raw[0]));
      for (size_t p = 0; p < raw.size() && plain; ++p)
        plain = raw[p] != '\'' && static_cast<unsigned char>(raw[p]) < 0x80;
      if (plain) {
        sqlite3_bind_text(st, at, raw.data(), static_cast<int>(raw.size()), SQLITE_STATIC);
        continue;
      }
      std::string& value = values_[k];
      value.clear();
      for (size_t p = 0; p < raw.size(); ++p) {
        value += raw[p];
        if (raw[p] == '\'') ++p;  // a doubled quote is one quote of the text
      }
      BindText(db, form, st, k, value);
      continue;
    }
    if (raw.find('.') == std::string_view::npos && raw.size() <= kMaxWholeDigits) {
      int64_t v = 0;
      for (char c : raw) v = v * 10 + (c - '0');
      sqlite3_bind_int64(st, at, v);
    } else if (kind == SlotKind::MoneyAmount && raw.find('.') != std::string_view::npos) {
      sqlite3_bind_text(st, at, raw.data(), static_cast<int>(raw.size()), SQLITE_STATIC);
    } else {
      // a real number or a very long one: SQLite's own reading of the text
      sqlite3_clear_bindings(st);
      return false;
    }
  }
  return true;
}

// Each value bound as Bind binds the literal written for it: a negative
// number's sign is a token of the form, its magnitude the literal.
sqlite3_stmt* PlainInserts::BindParams(Database& db, Form& form, const BdeParam* params, size_t count) {
  if (count != form.slots.size()) return nullptr;
  // Money amounts go in as their stored units when every one of them can.
  bool units = form.unitsStatement != nullptr;
  if (units_.size() < count) units_.resize(count);
  for (size_t k = 0; units && k < count; ++k)
    if (form.slots[k] == SlotKind::MoneyAmount) units = StoredUnits(params[k], form.moneyScales[k], units_[k]);
  sqlite3_stmt* st = units ? form.unitsStatement : form.statement;
  if (values_.size() < count) values_.resize(count);
  constexpr uint64_t kMaxWhole = 999999999999999999ULL;  // 18 digits
  for (size_t k = 0; k < count; ++k) {
    const BdeParam& p = params[k];
    const int at = static_cast<int>(k + 1);
    const SlotKind kind = form.slots[k];
    const bool textSlot = kind == SlotKind::Text || kind == SlotKind::TextNoDate;
    if ((p.kind == BDE_PARAM_TEXT) != textSlot) {
      sqlite3_clear_bindings(st);
      return nullptr;
    }
    if (units && kind == SlotKind::MoneyAmount) {
      sqlite3_bind_int64(st, at, units_[k]);
      continue;
    }
    std::string& value = values_[k];
    if (textSlot) {
      value.assign(p.text ? p.text : "", p.length);
      BindText(db, form, st, k, value);
      continue;
    }
    const uint64_t magnitude = p.number < 0 ? 0 - static_cast<uint64_t>(p.number) : static_cast<uint64_t>(p.number);
    bool bound = true;
    if (p.kind == BDE_PARAM_WHOLE || (p.kind == BDE_PARAM_MONEY && magnitude % 100 == 0)) {
      const uint64_t whole = p.kind == BDE_PARAM_MONEY ? magnitude / 100 : magnitude;
      bound = whole <= kMaxWhole;
      if (bound) sqlite3_bind_int64(st, at, static_cast<int64_t>(whole));
    } else {
      value.clear();
      if (p.kind == BDE_PARAM_MONEY) AppendMoneyText(value, p.number);
      else value.assign(p.text, p.length);
      if (!value.empty() && value[0] == '-') value.erase(0, 1);
      const bool point = value.find('.') != std::string::npos;
      if (point) bound = kind == SlotKind::MoneyAmount;
      else bound = value.size() <= kMaxWholeDigits;
      if (bound && point) {
        sqlite3_bind_text(st, at, value.data(), static_cast<int>(value.size()), SQLITE_STATIC);
      } else if (bound) {
        int64_t v = 0;
        for (char c : value) v = v * 10 + (c - '0');
        sqlite3_bind_int64(st, at, v);
      }
    }
    if (!bound) {
      sqlite3_clear_bindings(st);
      return nullptr;
    }
  }
  return st;
}

void PlainInserts::Learn(Database& db, const std::string& text, const KeptTranslation& kept) {
  if (!plain_ || kept.select || !kept.fixed.empty() || kept.tables.empty() ||
      kept.slots.size() != literals_.size() || forms_.count(key_))
    return;
  // The statement read must be this one (Run read it just before).
  if (literals_.empty() || literals_.back().end > text.size()) return;
  Form form;
  form.slots.resize(literals_.size());
  form.moneyScales.assign(literals_.size(), 0);
  form.lastValues.resize(literals_.size());
  std::vector<bool> bound(literals_.size(), false);
  std::string sql, units;
  sql.reserve(kept.sql.size() + 4 * literals_.size());
  size_t at = 0, unitsAt = 0;
  bool money = false, unitsHold = true;
  for (const KeptTranslation::Slot& slot : kept.slots) {
    size_t k = 0;
    while (k < literals_.size() && literals_[k].token != slot.token) ++k;
    if (k == literals_.size() || bound[k] || literals_[k].quoted != slot.quoted || slot.begin < at ||
        slot.end > kept.sql.size())
      return;
    bound[k] = true;
    sql.append(kept.sql, at, slot.begin - at);
    sql += '?';
    sql += std::to_string(k + 1);
    at = slot.end;
    form.slots[k] = slot.quoted ? (slot.afterLike ? SlotKind::TextNoDate : SlotKind::Text)
                                : (MoneyAmountAt(kept.sql, slot.begin) ? SlotKind::MoneyAmount : SlotKind::Number);
    // The units form: the money call around an amount becomes brackets
    // around it (a negative amount keeps its sign).
    if (!unitsHold) continue;
    size_t to = slot.end, open = 0, close = 0;
    if (form.slots[k] == SlotKind::MoneyAmount) {
      money = true;
      unitsHold = MoneyCallAround(kept.sql, slot.begin, slot.end, open, close, form.moneyScales[k]) && open >= unitsAt;
      if (!unitsHold) continue;
      units.append(kept.sql, unitsAt, open - unitsAt);
      units += '(';
      units.append(kept.sql, open + 10, slot.begin - open - 10);  // past "bde_money("
      to = close;
    } else {
      unitsHold = slot.begin >= unitsAt;
      if (!unitsHold) continue;
      units.append(kept.sql, unitsAt, slot.begin - unitsAt);
    }
    units += '?';
    units += std::to_string(k + 1);
    if (to != slot.end) units += ')';
    unitsAt = to;
  }
  sql.append(kept.sql, at, std::string::npos);
  sqlite3_stmt* st = PrepareWrite(db.sql, sql, literals_.size());
  if (!st) return;
  form.statement = st;
  if (money && unitsHold) {
    units.append(kept.sql, unitsAt, std::string::npos);
    form.unitsStatement = PrepareWrite(db.sql, units, literals_.size());
  }
  for (const KeptTranslation::TableUse& use : kept.tables) form.tables.push_back(TableUse{use.key, use.table});
  form.folder = kept.folder;
  form.defaultDriver = kept.defaultDriver;
  form.date = kept.date;
  if (forms_.size() >= kMaxForms) Clear();
  forms_.emplace(key_, std::move(form));
}

void PlainInserts::Drop(const std::string& key) {
  auto it = forms_.find(key);
  if (it == forms_.end()) return;
  sqlite3_finalize(it->second.statement);
  sqlite3_finalize(it->second.unitsStatement);
  forms_.erase(it);
}

void PlainInserts::Clear() {
  for (auto& [key, form] : forms_) {
    sqlite3_finalize(form.statement);
    sqlite3_finalize(form.unitsStatement);
  }
  forms_.clear();
}

}  // namespace bde
