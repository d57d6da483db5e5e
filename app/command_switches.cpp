// Scanning of the command line's switch words.
#include "app/command_switches.h"

#include <windows.h>
#include <shellapi.h>

#include <cstring>

#include "core/text_ops.h"

namespace {

bool Taken = false;
std::vector<std::string> Arguments;

std::vector<std::string> ProcessArguments() {
  std::vector<std::string> result;
  int count = 0;
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (!wide) return result;
  for (int i = 1; i < count; ++i) {
    int size = WideCharToMultiByte(CP_ACP, 0, wide[i], -1, nullptr, 0, nullptr, nullptr);
    std::string text(size_t(size > 0 ? size : 1), '\0');
    WideCharToMultiByte(CP_ACP, 0, wide[i], -1, text.data(), size, nullptr, nullptr);
    text.resize(std::strlen(text.c_str()));
    // Arguments are cut to 255 characters, as every text of the program.
    if (text.size() > size_t(ShortStr::MaxLength)) text.resize(size_t(ShortStr::MaxLength));
    result.push_back(text);
  }
  LocalFree(wide);
  return result;
}

// Visits the switch words from the last argument to the first, the words
// of one argument from its first to its last, until visit answers true.
template <class Visit>
bool ScanSwitchWords(Visit visit) {
  const auto& arguments = CommandArguments();
  for (auto argument = arguments.rbegin(); argument != arguments.rend(); ++argument) {
    ShortStr text = TrimShort(ShortStr(*argument));
    if (text.Empty() || text[0] != '/') continue;
    std::string_view rest = text.View();
    while (!rest.empty()) {
      size_t slash = rest.find('/');
      std::string_view word = rest.substr(0, slash);
      rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
      if (!word.empty() && visit(ShortStr(word))) return true;
    }
  }
  return false;
}

bool GetSwitchValue(const ShortStr& name, ShortStr& value, bool keepCase) {
  ShortStr wanted = UpperShort(name);
  value = ShortStr();
  return ScanSwitchWords([&](const ShortStr& word) {
    ShortStr upper = UpperShort(word);
    if (upper.View().substr(0, size_t(wanted.Length())) != wanted.View()) return false;
    value = ShortStr((keepCase ? word : upper).View().substr(size_t(wanted.Length())));
    return true;
  });
}

}  // namespace

void SetCommandArguments(std::vector<std::string> arguments) {
  Arguments = std::move(arguments);
  Taken = true;
}

const std::vector<std::string>& CommandArguments() {
  if (!Taken) SetCommandArguments(ProcessArguments());
  return Arguments;
}

bool HasSwitch(const ShortStr& name) {
  ShortStr wanted = UpperShort(name);
  return ScanSwitchWords([&](const ShortStr& word) { return UpperShort(word) == wanted; });
}

bool GetSwitchValueUpper(const ShortStr& name, ShortStr& value) { return GetSwitchValue(name, value, false); }

bool GetSwitchValueRaw(const ShortStr& name, ShortStr& value) { return GetSwitchValue(name, value, true); }

ShortStr FirstArgument() {
  const auto& arguments = CommandArguments();
  return arguments.empty() ? ShortStr() : ShortStr(arguments.front());
}
