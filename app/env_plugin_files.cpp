/*
 * Calls the plug-in's path, folder, file and command entries by name and turns their answers into
 * the program's own strings. Many of the texts go in through WidePath and come back through
 * WideAnswer, both living on the stack for the length of the call. PluginPathExtract uses an
 * answer buffer sized by its caller instead, and PluginCommand passes byte strings.
 * PluginFileAttributes goes by way of one of the plug-in's string lists, which it empties before
 * and after use.
 */
#include "app/env_plugin_files.h"

#include <windows.h>

#include <cstring>
#include <memory>

#include "app/env_plugin.h"
#include "app/env_string_lists.h"
#include "core/guid_text.h"
#include "outside/lvplug8/lvplug8.h"

namespace {

struct WidePath {
  explicit WidePath(const ShortStr& text) { ShortToOleText(text, Units); }
  wchar_t Units[256];
};

// The answer buffer, zeroed so that a full 255-unit answer still ends.
struct WideAnswer {
  wchar_t Units[256] = {};
  // The conversion may fill 255 of the 256 zeroed bytes, so the text ends even if it is cut.
  ShortStr Text() const {
    char bytes[256] = {};
    WideCharToMultiByte(CP_ACP, 0, Units, -1, bytes, 255, nullptr, nullptr);
    return ShortStr(static_cast<const char*>(bytes));
  }
};

// The extra unit is the closing zero. A byte never needs more than one unit, so text.size() units
// are enough; an empty text skips the call, which rejects a length of 0.
std::wstring WideTerminated(const std::string& text) {
  std::wstring wide(text.size() + 1, L'\0');
  if (!text.empty()) MultiByteToWideChar(CP_ACP, 0, text.data(), int(text.size()), wide.data(), int(text.size()));
  return wide;
}

}  // namespace

bool PluginGetAbsPath(const ShortStr& base, const ShortStr& path, ShortStr& absolute) {
  auto entry = PluginProcAs<EnvGetAbsPathProc>("envGetAbsPath");
  if (!entry) return false;
  WidePath folder(base), relative(path);
  WideAnswer answer;
  if (!entry(folder.Units, relative.Units, answer.Units)) return false;
  absolute = answer.Text();
  return true;
}

bool PluginGetRelPath(const ShortStr& base, const ShortStr& path, ShortStr& relative) {
  auto entry = PluginProcAs<EnvGetRelPathProc>("envGetRelPath");
  if (!entry) return false;
  WidePath folder(base), full(path);
  WideAnswer answer;
  if (!entry(folder.Units, full.Units, answer.Units)) return false;
  relative = answer.Text();
  return true;
}

bool PluginPathExtract(int code, const std::string& text, std::string& part, std::size_t units) {
  part.clear();
  auto entry = PluginProcAs<EnvPathExtractProc>("envPathExtract");
  // The upper limit keeps the cast to int in range; with units at 0 there would be no last unit to
  // close.
  if (!entry || units == 0 || units > 0x3FFFFFFF) return false;
  const std::wstring wide = WideTerminated(text);
  std::wstring answer(units, L'\0');
  bool ok;
  {
    TPluginFpuBracket bracket;
    ok = entry(code, wide.c_str(), answer.data(), int(units));
  }
  if (!ok) return false;
  // With units at 4, an answer filling all four keeps its first three characters.
  answer[units - 1] = 0;
  // This call only counts the bytes, closing zero included; a failed count of 0 leads to an empty
  // part.
  const int n = WideCharToMultiByte(CP_ACP, 0, answer.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string bytes(std::size_t(n > 0 ? n : 1), '\0');
  WideCharToMultiByte(CP_ACP, 0, answer.c_str(), -1, bytes.data(), n, nullptr, nullptr);
  part = bytes.c_str();
  // A multi-byte code page can turn one unit into several bytes, so the limit is applied again in
  // bytes.
  if (part.size() >= units) part.resize(units - 1);
  return true;
}

bool PluginCopyDir(const ShortStr& source, const ShortStr& target) {
  auto entry = PluginProcAs<EnvCopyDirProc>("envCopyDir");
  WidePath from(source), to(target);
  return entry && entry(from.Units, to.Units);
}

bool PluginDeleteDir(const ShortStr& folder) {
  auto entry = PluginProcAs<EnvDeleteDirProc>("envDeleteDir");
  WidePath path(folder);
  return entry && entry(path.Units);
}

bool PluginFolderContent(const ShortStr& folder, const ShortStr& mask, std::vector<std::string>& names) {
  auto first = PluginProcAs<EnvDirContent1Proc>("envDirContent1");
  auto next = PluginProcAs<EnvDirContent2Proc>("envDirContent2");
  if (!first || !next) return false;
  WidePath path(folder), pattern(mask);
  WideAnswer name;
  const DWORD_PTR handle = first(path.Units, pattern.Units, name.Units);
  if (handle == 0) return false;
  // The first entry has already delivered a name, so it is stored before the next is asked for.
  // Zeroing the buffer each time keeps a name of 255 units closed.
  do {
    names.push_back(std::string(name.Text().View()));
    std::memset(name.Units, 0, sizeof name.Units);
  } while (next(handle, name.Units));
  return true;
}

bool PluginFileAttributes(const ShortStr& path, const ShortStr& selection, std::vector<std::string>& lines) {
  auto entry = PluginProcAs<EnvGetFileAttrProc>("envGetFileAttr");
  if (!entry) return false;
  WidePath file(path), keys(selection);
  // Leftovers of an earlier use would otherwise be taken along with this file's lines.
  EnvSLClear(kFileAttributesList);
  const bool ok = entry(file.Units, kFileAttributesList, keys.Units);
  if (ok) TakePluginStringList(kFileAttributesList, lines);
  // After a success the list is already empty; this clear matters when the entry failed after
  // adding lines.
  EnvSLClear(kFileAttributesList);
  return ok;
}

bool PluginFileSize(const ShortStr& path, std::uint64_t& size) {
  auto entry = PluginProcAs<EnvFileSizeProc>("envFileSize");
  WidePath file(path);
  unsigned long long value = 0;
  if (!entry || !entry(file.Units, &value)) return false;
  size = value;
  return true;
}

bool PluginCommand(const ShortStr& program, const ShortStr& first, const ShortStr& second, const ShortStr& third,
                   const ShortStr& folder) {
  // Reset first, so that a missing entry does not leave an earlier child's id behind. After a call
  // the id is stored whether or not the entry succeeded.
  LastChildProcessId = 0;
  auto entry = PluginProcAs<EnvCommandProc>("envCommand");
  if (!entry) return false;
  char texts[5][256];
  const ShortStr* given[5] = {&program, &first, &second, &third, &folder};
  for (int i = 0; i < 5; ++i) ShortToCStr(texts[i], *given[i]);
  DWORD id = 0;
  bool ok;
  {
    TPluginFpuBracket bracket;
    ok = entry(texts[0], texts[1], texts[2], texts[3], texts[4], &id);
  }
  LastChildProcessId = id;
  return ok;
}
