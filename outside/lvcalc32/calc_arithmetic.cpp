// A recursive-descent reader with a depth limit: typed text is no trusted
// input.
#include "outside/lvcalc32/calc_arithmetic.h"

#include <cmath>
#include <cstdio>

namespace lvcalc {

namespace {

// Each sign or parenthesis adds one level of recursion, so this bounds the stack: 64 nested ones
// still pass, the 65th is refused.
constexpr int kDepthLimit = 64;

// Reads the text once from left to right. Sum calls Product, Product calls Factor, and Factor
// returns to Sum inside parentheses, which gives * and / their precedence. After a false the
// position and value are of no use, so a Reader serves one evaluation.
class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  // Leftover characters make the whole text invalid, and so does a result that overflowed to
  // infinity.
  bool Whole(double& value) {
    if (!Sum(value, 0)) return false;
    Blanks();
    return at_ == text_.size() && std::isfinite(value);
  }

 private:
  std::string_view text_;
  size_t at_ = 0;

  void Blanks() {
    while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t')) ++at_;
  }
  bool Take(char c) {
    Blanks();
    if (at_ < text_.size() && text_[at_] == c) {
      ++at_;
      return true;
    }
    return false;
  }
  bool Sum(double& value, int depth) {
    if (!Product(value, depth)) return false;
    // Operands are applied as they are read, so equal operators group from the left: "8-3-2" is
    // 5-2 = 3.
    for (;;) {
      double next = 0;
      if (Take('+')) {
        if (!Product(next, depth)) return false;
        value += next;
      } else if (Take('-')) {
        if (!Product(next, depth)) return false;
        value -= next;
      } else {
        return true;
      }
    }
  }
  bool Product(double& value, int depth) {
    if (!Factor(value, depth)) return false;
    for (;;) {
      double next = 0;
      if (Take('*')) {
        if (!Factor(next, depth)) return false;
        value *= next;
      } else if (Take('/')) {
        if (!Factor(next, depth) || next == 0) return false;
        value /= next;
      } else {
        return true;
      }
    }
  }
  bool Factor(double& value, int depth) {
    if (depth > kDepthLimit) return false;
    // A sign applies to the factor right after it, so "2*-3" gives -6 and "--3" gives 3.
    if (Take('-')) {
      if (!Factor(value, depth + 1)) return false;
      value = -value;
      return true;
    }
    if (Take('+')) return Factor(value, depth + 1);
    if (Take('(')) return Sum(value, depth + 1) && Take(')');
    return Number(value);
  }
  bool Number(double& value) {
    Blanks();
    std::string digits;
    bool point = false;
    while (at_ < text_.size()) {
      const char c = text_[at_];
      // A second point ends the number. In "1.2.3" the ".3" is left over, and Whole refuses the
      // text.
      if (c >= '0' && c <= '9') digits += c;
      else if ((c == '.' || c == ',') && !point) {
        point = true;
        digits += '.';
      } else {
        break;
      }
      ++at_;
    }
    if (digits.empty() || digits == "." || digits.size() > 40) return false;
    value = std::strtod(digits.c_str(), nullptr);
    return true;
  }
};

}  // namespace

bool EvaluateArithmetic(std::string_view text, std::string& result) {
  double value = 0;
  if (text.size() > 255 || !Reader(text).Whole(value)) return false;
  // Negative zero compares equal to 0, so this replaces it with the positive one.
  if (value == 0) value = 0;  // no "-0"
  char buffer[64] = {};
  // Fifteen digits hide binary rounding: 0.1+0.2 prints as 0.3.
  std::snprintf(buffer, sizeof buffer, "%.15g", value);
  result = buffer;
  return true;
}

}  // namespace lvcalc
