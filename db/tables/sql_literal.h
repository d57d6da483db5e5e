// The one place where outside text enters SQL statements of our engine's
// dialect: string literals, quoted names, and LIKE patterns whose text
// stands for itself. Every form is built whole, never cut: a literal cut
// short loses its closing quote and lets the next text be read as SQL.
#pragma once

#include <string>
#include <string_view>

// The text with every quote character doubled (the inside of a literal).
inline std::string DoubledQuotes(std::string_view text, char quote) {
  std::string out;
  out.reserve(text.size() + 2);
  for (char c : text) {
    if (c == quote) out += quote;
    out += c;
  }
  return out;
}

// The inside of a literal between single quotes.
inline std::string DoubleSingleQuotes(std::string_view text) { return DoubledQuotes(text, '\''); }

// A text as an SQL string literal: enclosed in the given quote character
// with every such quote inside doubled, so no value can end the literal
// early and change what the statement does.
inline std::string SqlLiteral(std::string_view text, char quote) {
  return quote + DoubledQuotes(text, quote) + quote;
}

// A table or column name between double quotes (a path, or a name that is
// no plain word).
inline std::string SqlQuotedName(std::string_view name) { return SqlLiteral(name, '"'); }

// The text with "_", "%" and "\" escaped by "\" (escaped tells whether any
// was), to stand for itself inside a LIKE pattern that ends with
// kLikeEscapeClause.
inline std::string EscapeLikeText(std::string_view text, bool& escaped) {
  std::string out;
  escaped = false;
  for (char c : text) {
    if (c == '_' || c == '%' || c == '\\') {
      out += '\\';
      escaped = true;
    }
    out += c;
  }
  return out;
}
inline constexpr const char* kLikeEscapeClause = " ESCAPE \"\\\"";

// A mask with "*" as its only wildcard as a LIKE pattern: each "*" becomes
// "%", every other character stands for itself (escaped tells whether the
// pattern needs kLikeEscapeClause).
inline std::string WildcardToLike(std::string_view mask, bool& escaped) {
  std::string pattern;
  escaped = false;
  size_t start = 0;
  for (size_t i = 0; i <= mask.size(); ++i) {
    if (i < mask.size() && mask[i] != '*') continue;
    bool partEscaped = false;
    pattern += EscapeLikeText(mask.substr(start, i - start), partEscaped);
    escaped = escaped || partEscaped;
    if (i < mask.size()) pattern += '%';
    start = i + 1;
  }
  return pattern;
}
