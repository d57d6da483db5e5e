// Exact money texts.
#include "db/tables/money_text.h"

namespace {

// |value| as digits with the given number of decimals (value in units of
// 10^-decimals).
std::string Digits(unsigned long long magnitude, int decimals) {
  std::string s = std::to_string(magnitude);
  if (decimals > 0) {
    // Padding leaves at least one digit before the point: 5 with 2 decimals becomes "005", then
    // "0.05".
    if (static_cast<int>(s.size()) <= decimals) s.insert(0, decimals + 1 - s.size(), '0');
    s.insert(s.size() - decimals, ".");
  }
  return s;
}

unsigned long long Magnitude(int64_t v) {
  // Negating in unsigned arithmetic also gives the right magnitude for INT64_MIN, whose negation
  // does not fit int64_t.
  return v < 0 ? 0ULL - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
}

}  // namespace

std::string MoneyToPlainText(int64_t hundredths) {
  // Two decimals guarantee a point, so stripping zeros cannot reach the whole part: 1200 goes from
  // "12.00" to "12." to "12".
  std::string s = Digits(Magnitude(hundredths), 2);
  while (s.back() == '0') s.pop_back();
  if (s.back() == '.') s.pop_back();
  if (hundredths < 0) s.insert(0, "-");
  return s;
}

std::string MoneyToFieldText(int64_t hundredths, int width, int decimals) {
  if (decimals < 0 || decimals > 15) return {};
  unsigned long long m = Magnitude(hundredths);
  for (int d = 2; d > decimals; --d) m = m / 10 + (m % 10 >= 5 ? 1 : 0);
  for (int d = 2; d < decimals; ++d) {
    // Checking before the multiplication catches overflow while m is still exact.
    if (m > ~0ULL / 10) return {};
    m *= 10;
  }
  std::string s = Digits(m, decimals);
  // A small negative can shrink to zero: -4 with one decimal gives "0.0", without a minus sign.
  if (hundredths < 0 && m != 0) s.insert(0, "-");
  if (width > 0) {
    // The sign and point count towards the width. A width of 0 or less means neither limit nor
    // padding.
    if (static_cast<int>(s.size()) > width) return {};
    s.insert(0, width - s.size(), ' ');
  }
  return s;
}

bool MoneyFromText(std::string_view text, int64_t& hundredths) {
  hundredths = 0;
  size_t i = text.find_first_not_of(' ');
  if (i == std::string_view::npos) return false;
  size_t end = text.find_last_not_of(' ') + 1;
  bool negative = false;
  if (text[i] == '-' || text[i] == '+') negative = text[i++] == '-';
  unsigned long long whole = 0;
  int digits = 0, fraction = 0, fractionDigits = 0;
  bool roundUp = false;
  for (; i < end && text[i] >= '0' && text[i] <= '9'; ++i, ++digits) {
    // This cap keeps whole small enough that whole * 100 below cannot overflow.
    if (whole > 9000000000000000ULL / 10) return false;
    whole = whole * 10 + (text[i] - '0');
  }
  if (i < end && text[i] == '.') {
    for (++i; i < end && text[i] >= '0' && text[i] <= '9'; ++i, ++fractionDigits) {
      // Two digits are kept and the third alone decides rounding: "1.235" gives 124, "1.2349"
      // gives 123.
      if (fractionDigits < 2) fraction = fraction * 10 + (text[i] - '0');
      else if (fractionDigits == 2) roundUp = text[i] >= '5';
    }
  }
  // Leftover characters are refused, as is a lone sign or point.
  if (i != end || digits + fractionDigits == 0) return false;
  // A single decimal means tenths: "1.5" has fraction 5, which becomes 50.
  if (fractionDigits == 1) fraction *= 10;
  unsigned long long m = whole * 100 + fraction + (roundUp ? 1 : 0);
  if (m > static_cast<unsigned long long>(INT64_MAX)) return false;
  hundredths = negative ? -static_cast<int64_t>(m) : static_cast<int64_t>(m);
  return true;
}
