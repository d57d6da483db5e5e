// Character classes of the statements' syntax, as the C locale (the only
// one the engine runs in) has them, without a library call per character:
// the lexers see every character of every statement.
#pragma once

namespace bde {

constexpr bool AsciiDigit(unsigned char c) { return c >= '0' && c <= '9'; }
constexpr bool AsciiAlpha(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
constexpr bool AsciiAlnum(unsigned char c) { return AsciiDigit(c) || AsciiAlpha(c); }
constexpr bool AsciiSpace(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
constexpr char AsciiUpper(unsigned char c) { return static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c); }

}  // namespace bde
