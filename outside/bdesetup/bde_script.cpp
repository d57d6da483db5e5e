/*
 * Walks a setup script line by line through views into the caller's text and hands back the lock
 * wait. Blank lines, ';' lines and section headers are skipped; one other line that is not a valid
 * LockWaitMs under [Engine] rejects the whole script.
 */
#include "outside/bdesetup/bdesetup.h"

namespace {

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

}  // namespace

bool ParseBdeScript(std::string_view script, int& lockWaitMs) {
  bool inEngine = false, found = false;
  while (!script.empty()) {
    const size_t end = script.find('\n');
    const std::string_view line = Trim(script.substr(0, end));
    script = end == std::string_view::npos ? std::string_view() : script.substr(end + 1);
    if (line.empty() || line.front() == ';') continue;
    if (line.front() == '[') {
      inEngine = line == "[Engine]";
      continue;
    }
    const size_t equals = line.find('=');
    if (!inEngine || equals == std::string_view::npos || Trim(line.substr(0, equals)) != "LockWaitMs") return false;
    const std::string_view digits = Trim(line.substr(equals + 1));
    // Six digits hold 600000 and keep value below 1000000, so the int cannot overflow before the
    // range test.
    if (digits.empty() || digits.size() > 6) return false;
    int value = 0;
    for (char ch : digits) {
      if (ch < '0' || ch > '9') return false;
      value = value * 10 + (ch - '0');
    }
    if (value > kMaxLockWaitMs) return false;
    // A repeated key overwrites the earlier one.
    lockWaitMs = value;
    found = true;
  }
  return found;
}
