// Field texts of .DBF records as SQLite values: C text (code page of the
// file, trailing blanks dropped), N/F numbers, D dates (ISO storage form),
// L 'T'/'F', M memo text. Blank fields are NULL.
#include "outside/bde/engine/dbf_values.h"
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace bde {

namespace {
// Only trailing blanks go; leading ones stay, as they may belong to a C value. A text of blanks
// alone gives an empty string, which the readers below turn into NULL.
std::string TrimRight(const std::string& s) {
  size_t e = s.find_last_not_of(' ');
  return e == std::string::npos ? std::string() : s.substr(0, e + 1);
}
std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(' ');
  return b == std::string::npos ? std::string() : TrimRight(s.substr(b));
}
}  // namespace

// Right-aligns the number in the field's width. 12.5 with width 8 and 2 decimals gives three
// blanks and "12.50"; 1234.5 with width 5 and 2 decimals needs seven characters, so the result is
// false and text is left unchanged.
bool FormatDbfNumber(double value, int width, int decimals, std::string& text) {
  char buf[64];
  int n = snprintf(buf, sizeof buf, "%*.*f", width, decimals, value);
  if (n < 0 || n > width) return false;
  text = buf;
  return true;
}

void DbfValueToSqlite(DbfFile& f, const DbfField& field, const std::string& raw, sqlite3_context* ctx) {
  std::string text = DbfFile::FieldText(raw, field);
  switch (field.type) {
    case 'C': {
      std::string t = TrimRight(text);
      if (t.empty()) { sqlite3_result_null(ctx); return; }
      std::string u = ToUtf8(t, f.CodePage());
      // The converted string is a local, so SQLite must take its own copy before it goes.
      sqlite3_result_text(ctx, u.c_str(), static_cast<int>(u.size()), SQLITE_TRANSIENT);
      return;
    }
    case 'N': case 'F': {
      std::string t = Trim(text);
      if (t.empty()) { sqlite3_result_null(ctx); return; }
      char* end = nullptr;
      double v = strtod(t.c_str(), &end);
      // A field with no leading number, such as one filled with asterisks, reads as NULL rather
      // than as 0.
      if (end == t.c_str()) { sqlite3_result_null(ctx); return; }
      // Below 9e15 a double still holds every whole number exactly, so the cast loses nothing but
      // a stray fraction. Larger values stay doubles.
      if (field.decimals == 0 && std::fabs(v) < 9e15) sqlite3_result_int64(ctx, static_cast<sqlite3_int64>(v));
      else sqlite3_result_double(ctx, v);
      return;
    }
    case 'D': {
      std::string t = Trim(text);
      if (t.size() != 8) { sqlite3_result_null(ctx); return; }
      // "19991231" becomes "1999-12-31". IsoToDays serves only as the check here; its day count is
      // not used.
      std::string iso = t.substr(0, 4) + "-" + t.substr(4, 2) + "-" + t.substr(6, 2);
      int32_t days;
      if (!IsoToDays(iso, days)) { sqlite3_result_null(ctx); return; }
      sqlite3_result_text(ctx, iso.c_str(), -1, SQLITE_TRANSIENT);
      return;
    }
    case 'L': {
      char c = text.empty() ? ' ' : static_cast<char>(toupper(static_cast<unsigned char>(text[0])));
      if (c == 'T' || c == 'Y') sqlite3_result_text(ctx, "T", 1, SQLITE_STATIC);
      else if (c == 'F' || c == 'N') sqlite3_result_text(ctx, "F", 1, SQLITE_STATIC);
      else sqlite3_result_null(ctx);
      return;
    }
    case 'M': {
      uint32_t block = static_cast<uint32_t>(strtoul(Trim(text).c_str(), nullptr, 10));
      std::string memo = f.ReadMemo(block);
      if (memo.empty()) { sqlite3_result_null(ctx); return; }
      std::string u = ToUtf8(memo, f.CodePage());
      sqlite3_result_text(ctx, u.c_str(), static_cast<int>(u.size()), SQLITE_TRANSIENT);
      return;
    }
    default:
      sqlite3_result_blob(ctx, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
  }
}

// Builds the field's text first and puts it into raw only at the end, so a refused value leaves
// raw untouched. NULL leaves the text empty, except in an L field.
bool SqliteValueToDbf(DbfFile& f, const DbfField& field, sqlite3_value* v, std::string& raw) {
  bool null = sqlite3_value_type(v) == SQLITE_NULL;
  std::string text;
  switch (field.type) {
    case 'C':
      if (!null) {
        const char* u = reinterpret_cast<const char*>(sqlite3_value_text(v));
        text = FromUtf8(u ? u : "", f.CodePage(), nullptr);
      }
      break;
    case 'N': case 'F':
      if (!null) {
        double d = sqlite3_value_double(v);
        // SQLite turns text that is no number into 0. Parsing it again here refuses "abc" instead
        // of storing a zero, while "12abc" still passes as 12.
        if (sqlite3_value_type(v) == SQLITE_TEXT) {
          const char* t = reinterpret_cast<const char*>(sqlite3_value_text(v));
          char* end = nullptr;
          d = strtod(t, &end);
          if (end == t) return false;
        }
        if (!FormatDbfNumber(d, field.length, field.decimals, text)) return false;
      }
      break;
    case 'D':
      if (!null) {
        std::string iso = reinterpret_cast<const char*>(sqlite3_value_text(v));
        // A date picture left blank ("  .  .    ") is no date, as a blank
        // field: written as one, not refused.
        if (iso.find_first_of("0123456789") == std::string::npos) break;
        int32_t days;
        if (!IsoToDays(iso, days)) return false;
        // Positions 5 and 8 step over the separators: "1999-12-31" is stored as "19991231".
        text = iso.substr(0, 4) + iso.substr(5, 2) + iso.substr(8, 2);
      }
      break;
    case 'L':
      if (!null) {
        const char* t = reinterpret_cast<const char*>(sqlite3_value_text(v));
        // Only the first character counts, so the integer 1 arrives as "1" and is stored as T,
        // while 0, empty text and other letters become F.
        char c = t && *t ? static_cast<char>(toupper(static_cast<unsigned char>(*t))) : 'F';
        text = (c == 'T' || c == 'Y' || c == '1') ? "T" : "F";
      } else {
        text = "?";
      }
      break;
    case 'M':
      if (!null) {
        const char* u = reinterpret_cast<const char*>(sqlite3_value_text(v));
        uint32_t block = f.WriteMemo(FromUtf8(u ? u : "", f.CodePage(), nullptr));
        if (block) {
          char b[16];
          // The block number is right-aligned in ten characters, which the reader trims before
          // parsing.
          snprintf(b, sizeof b, "%10u", block);
          text = b;
        }
      }
      break;
    default:
      if (!null) text.assign(static_cast<const char*>(sqlite3_value_blob(v)), sqlite3_value_bytes(v));
  }
  DbfFile::SetFieldText(raw, field, text);
  return true;
}

}  // namespace bde
