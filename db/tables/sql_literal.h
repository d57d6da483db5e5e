// A text as an SQL string literal of our engine's dialect: enclosed in the
// given quote character with every such quote inside doubled, so no value
// can end the literal early and change what the statement does.
#pragma once

#include <string>
#include <string_view>

inline std::string SqlLiteral(std::string_view text, char quote) {
  std::string out(1, quote);
  for (char c : text) {
    if (c == quote) out += quote;
    out += c;
  }
  out += quote;
  return out;
}
