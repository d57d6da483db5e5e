/*
 * Cuts the calculator's command line into switches in one pass from left to right. Words are split
 * at blanks until /i=, which takes what remains, blanks included. Numbers go through SignedNumber,
 * which writes its output only on success.
 */
#include "outside/lvcalc32/calc_switches.h"

namespace lvcalc {

namespace {

bool SignedNumber(std::string_view text, int32_t& value) {
  bool negative = false;
  if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  // Ten digits cannot overflow the 64-bit sum; the range test below then lets -2147483648 through
  // but not 2147483648.
  if (text.empty() || text.size() > 10) return false;
  int64_t n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + (c - '0');
  }
  if (negative) n = -n;
  if (n < INT32_MIN || n > INT32_MAX) return false;
  value = int32_t(n);
  return true;
}

}  // namespace

Switches ParseSwitches(std::string_view line) {
  Switches switches;
  size_t at = 0;
  while (at < line.size()) {
    while (at < line.size() && line[at] == ' ') ++at;
    if (line.substr(at, 3) == "/i=" || line.substr(at, 3) == "/I=") {
      switches.InitialText = std::string(line.substr(at + 3));
      break;
    }
    size_t end = line.find(' ', at);
    if (end == std::string_view::npos) end = line.size();
    const std::string_view word = line.substr(at, end - at);
    at = end;
    if (word.size() < 3 || word[0] != '/' || word[2] != '=') continue;
    // Setting bit 0x20 turns an upper-case ASCII letter into its lower case, so /R= works like
    // /r=.
    const char name = char(word[1] | 0x20);
    // The last /r= decides the flag: after "/r=12 /r=x" it is false, though the number 12 remains.
    if (name == 'r') switches.HasResultWindow = SignedNumber(word.substr(3), switches.ResultWindow);
    if (name == 'p') switches.HasPartner = SignedNumber(word.substr(3), switches.Partner);
  }
  return switches;
}

}  // namespace lvcalc
