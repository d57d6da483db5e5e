// The find tools' log through envWriteToLog.
#include "editors/find_log.h"

#include <string>

#include "core/path_names.h"
#include "outside/lvplug8/lvplug8.h"
#include "script/runtime/run_context.h"

namespace {

// Keeps the log's name and writes lines through the plug-in's envWriteToLog. LogLine and LogText
// differ only in the leading mark and meet in WriteLine, where a file given by the caller wins
// over the kept name.
ShortStr LogName;

bool WriteLine(std::string_view text, const ShortStr& file) {
  const ShortStr target = file.Empty() ? LogName : file;
  if (target.Empty()) return false;
  auto write = reinterpret_cast<EnvWriteToLogProc>(ScriptPluginEntry("envWriteToLog"));
  if (write == nullptr) return false;
  // The writer takes zero-terminated strings, which a string_view does not promise, hence the
  // copies.
  const std::string name = target.Str(), line(text);
  return write(name.c_str(), line.c_str()) != FALSE;
}

}  // namespace

ShortStr GetFileFindLogName() { return LogName; }

void SetFileFindLogName(const ShortStr& name) {
  if (name.Empty()) {
    LogName = ShortStr();
    return;
  }
  ShortStr withExtension;
  // "report" becomes "report.log" before the path is completed.
  DefaultFileExt(name, ShortStr("log"), withExtension);
  ExpandPath(withExtension, LogName);
}

bool LogLine(std::string_view text, const ShortStr& file) {
  // Only one mark goes: "!!x" is written as "!x".
  if (!text.empty() && (text[0] == '!' || text[0] == '?' || text[0] == '@')) text.remove_prefix(1);
  return WriteLine(text, file);
}

bool LogText(std::string_view text, const ShortStr& file) { return WriteLine(text, file); }
