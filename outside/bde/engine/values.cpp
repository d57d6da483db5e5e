// Engine value forms: dates as day counts, 34-byte BCD numbers, the record
// buffer layout of each field type, and the session's date picture.
#include "outside/bde/engine/engine.h"
#include "outside/bde/engine/upper_text.h"
#include "core/money_rounding.h"
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

namespace bde {

const char* DriverName(Driver d) {
  return d == Driver::Dbase ? "DBASE" : "PARADOX";
}

uint16_t ValueLength(uint16_t type, int16_t units1) {
  switch (type) {
    case BDE_FLD_STRING: return static_cast<uint16_t>((units1 > 0 ? units1 : 1) + 1);
    case BDE_FLD_DATE: return 4;
    case BDE_FLD_BLOB: return 4;
    case BDE_FLD_LOGICAL: return 2;
    case BDE_FLD_INT16: case BDE_FLD_UINT16: return 2;
    case BDE_FLD_INT32: case BDE_FLD_UINT32: return 4;
    case BDE_FLD_FLOAT: return 8;
    case BDE_FLD_BCD: return BDE_BCD_SIZE;
    case BDE_FLD_BYTES: return static_cast<uint16_t>(units1 > 0 ? units1 : 1);
    case BDE_FLD_TIME: return 4;
    default: return 0;
  }
}

bool TableMeta::Layout() {
  // summed wide: a table file may list fields whose lengths pass 16 bits
  uint32_t pos = 0;
  for (FieldDef& f : fields) {
    const uint16_t length = ValueLength(f.type, f.units1);
    if (pos + 1 + length > kMaxRecordSize) return false;
    f.nullOffset = static_cast<uint16_t>(pos++);
    f.offset = static_cast<uint16_t>(pos);
    f.length = length;
    pos += length;
  }
  recordSize = static_cast<uint16_t>(pos ? pos : 1);
  return true;
}

int TableMeta::FieldByName(const std::string& name) const {
  std::string u = Upper(name);
  for (size_t i = 0; i < fields.size(); ++i)
    if (Upper(fields[i].name) == u) return static_cast<int>(i + 1);
  return 0;
}

const IndexDef* TableMeta::IndexByName(const std::string& name) const {
  std::string u = Upper(name);
  for (const IndexDef& x : indexes)
    if (Upper(x.name) == u) return &x;
  return nullptr;
}

const IndexDef* TableMeta::Primary() const {
  for (const IndexDef& x : indexes)
    if (x.primary) return &x;
  return nullptr;
}

// Days from 1 Jan 0001 (day 1), proleptic Gregorian calendar.
int32_t DateToDays(int y, int m, int d) {
  if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1) return 0;
  static const int mdays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  int dim = mdays[m - 1] + (m == 2 && leap ? 1 : 0);
  if (d > dim) return 0;
  int32_t yy = y - 1;
  int32_t days = yy * 365 + yy / 4 - yy / 100 + yy / 400;
  // days of the months before m (read for every date of every record)
  static const int before[] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
  days += before[m - 1] + (m > 2 && leap ? 1 : 0);
  return days + d;
}

bool DaysToDate(int32_t days, int& y, int& m, int& d) {
  // Every date of every record read passes here: arithmetic over 400-year
  // eras of years counted from 1 March, so that the leap day ends a year.
  if (days < 1 || days > kLastDay) return false;
  const int32_t z = days + 305;  // day 1 (1 Jan 0001) is day 306 from 1 Mar 0000
  const int32_t era = z / 146097;
  const int32_t dayOfEra = z - era * 146097;
  const int32_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const int32_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const int32_t monthFromMarch = (5 * dayOfYear + 2) / 153;
  d = dayOfYear - (153 * monthFromMarch + 2) / 5 + 1;
  m = monthFromMarch < 10 ? monthFromMarch + 3 : monthFromMarch - 9;
  y = yearOfEra + era * 400 + (m <= 2 ? 1 : 0);
  return true;
}

std::string DaysToIso(int32_t days) {
  int y, m, d;
  if (!DaysToDate(days, y, m, d)) return {};
  // written for every date sent to SQLite: digits by hand, not snprintf
  std::string text = "0000-00-00";
  for (int i = 3; i >= 0; --i, y /= 10) text[i] = static_cast<char>('0' + y % 10);
  text[5] = static_cast<char>('0' + m / 10);
  text[6] = static_cast<char>('0' + m % 10);
  text[8] = static_cast<char>('0' + d / 10);
  text[9] = static_cast<char>('0' + d % 10);
  return text;
}

bool IsoToDays(const std::string& iso, int32_t& days) { return IsoToDays(iso.data(), iso.size(), days); }

bool IsoToDays(const char* iso, size_t size, int32_t& days) {
  // read on every date of every record: digits by hand, not sscanf
  if (size != 10 || iso[4] != '-' || iso[7] != '-') return false;
  auto number = [&](size_t at, size_t len, int& v) {
    v = 0;
    for (size_t i = at; i < at + len; ++i) {
      if (iso[i] < '0' || iso[i] > '9') return false;
      v = v * 10 + (iso[i] - '0');
    }
    return true;
  };
  int y, m, d;
  if (!number(0, 4, y) || !number(5, 2, m) || !number(8, 2, d)) return false;
  days = DateToDays(y, m, d);
  return days != 0;
}

std::string FormatDate(int32_t days, const BdeDateFormat& f) {
  int y, m, d;
  if (!DaysToDate(days, y, m, d)) return {};
  char dd[8], mm[8], yy[8];
  snprintf(dd, sizeof dd, f.dayLeadingZero ? "%02d" : "%d", d);
  snprintf(mm, sizeof mm, f.monthLeadingZero ? "%02d" : "%d", m);
  snprintf(yy, sizeof yy, f.fourDigitYear ? "%04d" : "%02d", f.fourDigitYear ? y : y % 100);
  std::string sep = f.separator[0] ? std::string(1, f.separator[0]) : "/";
  if (f.mode == 1) return std::string(dd) + sep + mm + sep + yy;
  if (f.mode == 2) return std::string(yy) + sep + mm + sep + dd;
  return std::string(mm) + sep + dd + sep + yy;
}

bool ParseDate(const std::string& text, const BdeDateFormat& f, int32_t& days) {
  char sep = f.separator[0] ? f.separator[0] : '/';
  int part[3];
  size_t pos = 0;
  for (int i = 0; i < 3; ++i) {
    size_t start = pos;
    int v = 0;
    while (pos < text.size() && isdigit(static_cast<unsigned char>(text[pos])) && pos - start < 4)
      v = v * 10 + (text[pos++] - '0');
    if (pos == start) return false;
    part[i] = v;
    if (i < 2) {
      if (pos >= text.size() || text[pos] != sep) return false;
      ++pos;
    }
  }
  if (pos != text.size()) return false;
  int y, m, d;
  if (f.mode == 1) { d = part[0]; m = part[1]; y = part[2]; }
  else if (f.mode == 2) { y = part[0]; m = part[1]; d = part[2]; }
  else { m = part[0]; d = part[1]; y = part[2]; }
  if (y < 100 && !f.fourDigitYear) y += y < 50 ? 2000 : 1900;
  days = DateToDays(y, m, d);
  return days != 0;
}

// BCD: byte 0 precision, byte 1 sign (bit 7) and places (bits 0-5), then 64
// digit nibbles, the first digit in the high half of a byte. Digits are
// right-aligned in the precision.
namespace {

constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                   1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr int kExactPowers = 22;      // 10^22 is the last power of ten a double holds exactly
constexpr double kExactInteger = 9007199254740992.0;  // 2^53: every integer below is exact

// The digits of |v| rounded to places as an integer, when one multiplication
// gives the same digits as printf's "%.*f": the scaled value is below 2^52
// and its fraction is not near one half (where the multiplication's own
// rounding could tip the result). False sends the caller the long way.
bool ScaledDigits(double v, int places, uint64_t& digits) {
  if (places > kExactPowers || !std::isfinite(v)) return false;
  double scaled = std::fabs(v) * kPowersOfTen[places];
  if (!(scaled < kExactInteger / 2)) return false;
  double whole = std::floor(scaled);
  double fraction = scaled - whole;
  double margin = scaled * 1e-15 + 1e-9;
  if (std::fabs(fraction - 0.5) <= margin) return false;
  digits = static_cast<uint64_t>(whole) + (fraction > 0.5 ? 1 : 0);
  return true;
}

}  // namespace

bool BcdFromDouble(double v, int precision, int places, uint8_t* bcd) {
  if (precision < 1 || precision > 64 || places < 0 || places > 63 || places > precision)
    return false;
  memset(bcd, 0, BDE_BCD_SIZE);
  bcd[0] = static_cast<uint8_t>(precision);
  bcd[1] = static_cast<uint8_t>(places | (v < 0 ? 0x80 : 0));
  // every money value read from a table passes here: no printf when the
  // digits come out the same without it
  uint64_t scaled;
  if (ScaledDigits(v, places, scaled)) {
    // right-aligned digits, the zeros before them left as cleared; 32-bit
    // division where the value allows (64-bit division is a library call on
    // this target)
    int i = precision - 1;
    for (; i >= 0 && scaled > 0xFFFFFFFFu; --i, scaled /= 10) {
      auto nib = static_cast<uint8_t>(scaled % 10);
      bcd[2 + i / 2] |= (i % 2 == 0) ? static_cast<uint8_t>(nib << 4) : nib;
    }
    for (auto small = static_cast<uint32_t>(scaled); i >= 0 && small; --i, small /= 10) {
      auto nib = static_cast<uint8_t>(small % 10);
      bcd[2 + i / 2] |= (i % 2 == 0) ? static_cast<uint8_t>(nib << 4) : nib;
      scaled = small / 10;
    }
    if (scaled == 0) return true;
    memset(bcd + 2, 0, BDE_BCD_SIZE - 2);  // digits beyond the precision: does not fit
    return false;
  }
  char digits[80];
  int n = snprintf(digits, sizeof digits, "%.*f", places, std::fabs(v));
  std::string all;
  for (int i = 0; i < n; ++i)
    if (isdigit(static_cast<unsigned char>(digits[i]))) all += digits[i];
  if (static_cast<int>(all.size()) > precision) {
    // leading zeros only may be dropped
    size_t extra = all.size() - precision;
    if (all.find_first_not_of('0') < extra) return false;
    all.erase(0, extra);
  }
  all.insert(0, precision - all.size(), '0');
  for (int i = 0; i < precision; ++i) {
    uint8_t nib = static_cast<uint8_t>(all[i] - '0');
    bcd[2 + i / 2] |= (i % 2 == 0) ? static_cast<uint8_t>(nib << 4) : nib;
  }
  return true;
}

bool BcdToDouble(const uint8_t* bcd, double& v) {
  int precision = bcd[0], places = bcd[1] & 0x3F;
  if (precision > 64 || places > precision) return false;
  // While the digits make an integer below 2^53 (exact in a double) and
  // 10^places is exact, one division rounds as strtod does on the text.
  if (places <= kExactPowers) {
    uint64_t whole = 0;
    bool exact = true;
    int first = 0;  // leading zero bytes add nothing to the whole
    while (first + 2 <= precision && bcd[2 + first / 2] == 0) first += 2;
    for (int i = first; i < precision && exact; ++i) {
      uint8_t nib = (i % 2 == 0) ? bcd[2 + i / 2] >> 4 : bcd[2 + i / 2] & 0x0F;
      if (nib > 9) return false;
      whole = whole * 10 + nib;
      exact = whole < static_cast<uint64_t>(kExactInteger) / 16;
    }
    if (exact) {
      // The x87 divides to 64 bits and rounds again to 53 on the store; the
      // two roundings differ from one only when the first lands exactly
      // half way between two doubles, its 11 bits below a double's last
      // being 100 0000 0000: that case takes the long way. (Read from the
      // bits: every money value a program reads passes here.)
      long double q = static_cast<long double>(whole) / static_cast<long double>(kPowersOfTen[places]);
      static_assert(sizeof(long double) >= 10 && std::numeric_limits<long double>::digits == 64,
                    "the x87 extended format: a 64-bit significand first");
      uint64_t significand;
      memcpy(&significand, &q, sizeof significand);
      const bool halfway = (significand & 0x7FF) == 0x400;
      if (!halfway) {
        volatile double d = static_cast<double>(q);  // volatile: really rounded to a double
        v = d;
        if (bcd[1] & 0x80) v = -v;
        return true;
      }
    }
  }
  std::string digits;
  for (int i = 0; i < precision; ++i) {
    uint8_t nib = (i % 2 == 0) ? bcd[2 + i / 2] >> 4 : bcd[2 + i / 2] & 0x0F;
    if (nib > 9) return false;
    digits += static_cast<char>('0' + nib);
  }
  if (places > 0) digits.insert(digits.size() - places, ".");
  v = digits.empty() || digits == "." ? 0.0 : strtod(digits.c_str(), nullptr);
  if (bcd[1] & 0x80) v = -v;
  return true;
}

int MoneyScale(const FieldDef& f) {
  return f.units2 < 0 ? 0 : f.units2 > kMaxMoneyScale ? kMaxMoneyScale : f.units2;
}

std::string MoneyDivisor(const FieldDef& f) {
  return "1" + std::string(static_cast<size_t>(MoneyScale(f)), '0') + ".0";
}

namespace {

// Digits with a number of decimal places as a count of 10^-scale units.
// How the decimal digits from position `from` on compare with one half of
// the last digit kept.
DroppedPart DroppedDigits(const std::string& digits, size_t from) {
  if (from >= digits.size() || digits[from] < '5') return DroppedPart::BelowHalf;
  if (digits[from] > '5' || digits.find_first_not_of('0', from + 1) != std::string::npos)
    return DroppedPart::AboveHalf;
  return DroppedPart::Half;
}

bool DigitsToScaled(const std::string& digits, int places, bool negative, int scale, int64_t& value) {
  constexpr uint64_t kLimit = 9223372036854775807ull;
  uint64_t v = 0;
  int kept = static_cast<int>(digits.size()) - places + std::min(places, scale);  // digits up to the scale
  for (int i = 0; i < kept; ++i) {
    unsigned d = static_cast<unsigned>(digits[i] - '0');
    if (v > (kLimit - d) / 10) return false;
    v = v * 10 + d;
  }
  if (places > scale && kept >= 0 && kept < static_cast<int>(digits.size()) && RoundsUp(v, DroppedDigits(digits, kept))) {
    if (v == kLimit) return false;
    ++v;  // the program's rule of money (core/money_rounding.h)
  }
  for (int i = places; i < scale; ++i) {
    if (v > kLimit / 10) return false;
    v *= 10;
  }
  value = negative ? -static_cast<int64_t>(v) : static_cast<int64_t>(v);
  return true;
}

}  // namespace

bool BcdToScaled(const uint8_t* bcd, int scale, int64_t& value) {
  int precision = bcd[0], places = bcd[1] & 0x3F;
  if (precision > 64 || places > precision) return false;
  std::string digits;
  for (int i = 0; i < precision; ++i) {
    uint8_t nib = (i % 2 == 0) ? bcd[2 + i / 2] >> 4 : bcd[2 + i / 2] & 0x0F;
    if (nib > 9) return false;
    digits += static_cast<char>('0' + nib);
  }
  size_t first = digits.find_first_not_of('0');
  // leading zeros of the whole part carry nothing
  size_t wholeDigits = digits.size() - static_cast<size_t>(places);
  size_t drop = std::min(first == std::string::npos ? wholeDigits : first, wholeDigits);
  digits.erase(0, drop);
  return DigitsToScaled(digits, places, (bcd[1] & 0x80) != 0, scale, value);
}

bool BcdFromScaled(int64_t value, int scale, int precision, int places, uint8_t* bcd) {
  if (precision < 1 || precision > 64 || places < 0 || places > 63 || places > precision) return false;
  memset(bcd, 0, BDE_BCD_SIZE);
  bcd[0] = static_cast<uint8_t>(precision);
  bool negative = value < 0;
  uint64_t mag = negative ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  if (places >= scale) {
    // every money value read passes here: the digits right-aligned straight
    // into the nibbles (32-bit division where the value allows: 64-bit
    // division is a library call on this target), the extra places zero
    int i = precision - 1 - (places - scale);
    auto put = [&](uint8_t nib) {
      bcd[2 + i / 2] |= (i % 2 == 0) ? static_cast<uint8_t>(nib << 4) : nib;
    };
    for (; mag > 0xFFFFFFFFu; --i, mag /= 10) {
      if (i < 0) { memset(bcd + 2, 0, BDE_BCD_SIZE - 2); return false; }
      put(static_cast<uint8_t>(mag % 10));
    }
    auto small = static_cast<uint32_t>(mag);
    // The last digit in the low half of its byte (an even precision with
    // the stored places): two digits a byte, a division for each pair.
    for (; small >= 10 && i % 2 == 1; i -= 2, small /= 100) {
      const uint32_t pair = small % 100;
      bcd[2 + i / 2] = static_cast<uint8_t>((pair / 10) << 4 | pair % 10);
    }
    for (; small; --i, small /= 10) {
      if (i < 0) { memset(bcd + 2, 0, BDE_BCD_SIZE - 2); return false; }
      put(static_cast<uint8_t>(small % 10));
    }
    bcd[1] = static_cast<uint8_t>(places | (negative ? 0x80 : 0));
    return true;
  }
  std::string digits = std::to_string(mag);
  if (places >= scale) {
    digits.append(static_cast<size_t>(places - scale), '0');
  } else {
    // fewer places than stored: rounded by the program's rule of money
    size_t cut = static_cast<size_t>(scale - places);
    if (digits.size() <= cut) digits.insert(0, cut - digits.size() + 1, '0');
    const size_t keep = digits.size() - cut;
    bool up = RoundsUp(static_cast<uint64_t>(digits[keep - 1] - '0'), DroppedDigits(digits, keep));
    digits.resize(keep);
    for (size_t i = digits.size(); up && i-- > 0;) {
      if (digits[i] == '9') digits[i] = '0';
      else { ++digits[i]; up = false; }
    }
    if (up) digits.insert(0, "1");
  }
  size_t first = digits.find_first_not_of('0');
  if (first == std::string::npos) { digits = "0"; negative = false; }
  else digits.erase(0, first);
  if (static_cast<int>(digits.size()) > precision) return false;
  bcd[1] = static_cast<uint8_t>(places | (negative ? 0x80 : 0));
  digits.insert(0, static_cast<size_t>(precision) - digits.size(), '0');
  for (int i = 0; i < precision; ++i) {
    auto nib = static_cast<uint8_t>(digits[i] - '0');
    bcd[2 + i / 2] |= (i % 2 == 0) ? static_cast<uint8_t>(nib << 4) : nib;
  }
  return true;
}

bool DecimalTextToScaled(const std::string& text, int scale, int64_t& value) {
  size_t i = text.find_first_not_of(" \t");
  if (i == std::string::npos) return false;
  bool negative = false;
  if (text[i] == '-' || text[i] == '+') negative = text[i++] == '-';
  std::string digits;
  int places = -1;
  for (; i < text.size(); ++i) {
    char c = text[i];
    if (c >= '0' && c <= '9') { digits += c; if (places >= 0) ++places; }
    else if (c == '.' && places < 0) places = 0;
    else break;
  }
  if (text.find_first_not_of(" \t", i) != std::string::npos || digits.empty()) return false;
  if (places < 0) places = 0;
  size_t first = digits.find_first_not_of('0');
  size_t whole = digits.size() - static_cast<size_t>(places);
  digits.erase(0, std::min(first == std::string::npos ? whole : first, whole));
  return DigitsToScaled(digits, places, negative, scale, value);
}

}  // namespace bde
