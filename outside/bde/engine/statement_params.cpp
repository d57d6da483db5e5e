// Statements with parameters (see statement_params.h).
#include "outside/bde/engine/statement_params.h"

#include <cstring>
#include <string_view>

#include "outside/bde/engine/ascii.h"

namespace bde {

// Cuts the statement at each ? outside quotes and drops the mark. Empty pieces are kept, so n
// marks always give n + 1 pieces, the layout WriteParams relies on: a=? AND b='?' gives "a=" and "
// AND b='?'".
std::vector<std::string> SplitAtMarks(const std::string& sql) {
  std::vector<std::string> pieces(1);
  for (size_t i = 0; i < sql.size(); ++i) {
    const char c = sql[i];
    if (c == '?') {
      pieces.emplace_back();
      continue;
    }
    pieces.back() += c;
    if (c != '\'' && c != '"') continue;
    // a quoted text or name is copied whole, its marks are its own
    for (++i; i < sql.size(); ++i) {
      pieces.back() += sql[i];
      // A doubled quote ends the copy here and the outer loop opens it again at once, so the mark
      // in 'it''s ?' still stays in its piece.
      if (sql[i] == c) break;
    }
  }
  return pieces;
}

namespace {

std::string_view TextOf(const BdeParam& p) { return p.length ? std::string_view(p.text, p.length) : std::string_view(); }

// Takes an optional minus, then digits with at most one point between them: -0.5 passes; .5, 5.
// and 1e3 do not. WriteParams writes such text without quotes.
bool NumberText(std::string_view n) {
  if (!n.empty() && n.front() == '-') n.remove_prefix(1);
  if (n.empty() || !AsciiDigit(static_cast<unsigned char>(n.front())) || !AsciiDigit(static_cast<unsigned char>(n.back())))
    return false;
  bool point = false;
  for (char c : n) {
    if (c == '.' && !point) { point = true; continue; }
    if (!AsciiDigit(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

bool Negative(const BdeParam& p) {
  if (p.kind == BDE_PARAM_NUMBER) return p.length && p.text[0] == '-';
  return p.kind != BDE_PARAM_TEXT && p.number < 0;
}

}  // namespace

bool ValidParam(const BdeParam& p) {
  if (p.length && !p.text) return false;
  switch (p.kind) {
    case BDE_PARAM_TEXT: return !p.length || !std::memchr(p.text, 0, p.length);
    case BDE_PARAM_NUMBER: return NumberText(TextOf(p));
    case BDE_PARAM_WHOLE:
    case BDE_PARAM_MONEY: return true;
  }
  return false;
}

void AppendMoneyText(std::string& out, int64_t hundredths) {
  if (hundredths < 0) out += '-';
  // Negating as unsigned keeps the lowest int64_t defined, which has no positive counterpart.
  const uint64_t m = hundredths < 0 ? 0 - static_cast<uint64_t>(hundredths) : static_cast<uint64_t>(hundredths);
  out += std::to_string(m / 100);
  const unsigned cents = static_cast<unsigned>(m % 100);
  if (cents == 0) return;
  out += '.';
  out += static_cast<char>('0' + cents / 10);
  // A trailing zero is left out: -1250 gives -12.5, 1205 gives 12.05.
  if (cents % 10) out += static_cast<char>('0' + cents % 10);
}

// params must hold one entry fewer than pieces, already accepted by ValidParam, as nothing is
// checked here.
std::string WriteParams(const std::vector<std::string>& pieces, const BdeParam* params) {
  std::string text;
  for (size_t k = 0; k < pieces.size(); ++k) {
    text += pieces[k];
    if (k + 1 == pieces.size()) break;
    const BdeParam& p = params[k];
    switch (p.kind) {
      case BDE_PARAM_TEXT:
        text += '\'';
        for (char c : TextOf(p)) {
          if (c == '\'') text += c;
          text += c;
        }
        text += '\'';
        break;
      case BDE_PARAM_WHOLE: text += std::to_string(p.number); break;
      case BDE_PARAM_MONEY: AppendMoneyText(text, p.number); break;
      default: text += TextOf(p); break;
    }
  }
  return text;
}

// One letter per parameter: a text, a whole -3 and a money 250 give "T-N".
std::string ParamShape(const BdeParam* params, size_t count) {
  std::string shape(count, 'N');
  for (size_t k = 0; k < count; ++k)
    if (params[k].kind == BDE_PARAM_TEXT) shape[k] = 'T';
    else if (Negative(params[k])) shape[k] = '-';
  return shape;
}

}  // namespace bde
