// The outside calculator's arithmetic: numbers (with "." or "," as the
// decimal point), + - * /, unary signs and parentheses.
#pragma once

#include <string>
#include <string_view>

namespace lvcalc {

// True with the value's text (at most 15 significant digits, no trailing
// zeros); false for a text that is no expression, too deep, or divides by
// zero.
bool EvaluateArithmetic(std::string_view text, std::string& result);

}  // namespace lvcalc
