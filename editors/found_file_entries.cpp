// The file openers' entries; the guide tells the user while its entry is
// missing.
#include "editors/found_file_entries.h"

#include <cctype>

#include "core/res_text.h"
#include "editors/source_opening.h"
#include "editors/textpane_binding.h"
#include "editors/typical_ops_opening.h"
#include "ui/service_pending.h"

namespace {
// Sends each request to open a file or guide topic through one shared table of function pointers,
// FoundFileEntries. A bound entry takes the request over completely; without one, library and
// typical-operations files go to their own editors, and the remaining requests do nothing or
// answer false.
constexpr std::uint16_t kTextSourceTitle = 22027;
// The go-to flag of a routine's line.
constexpr std::int32_t kGoToRoutineLine = 4;
}  // namespace

TFoundFileEntries FoundFileEntries;

void OpenFoundFile(const ShortStr& file, const ShortStr& place) {
  if (FoundFileEntries.OpenFoundFile) FoundFileEntries.OpenFoundFile(file, place);
}

void OpenFileByNameShow(const ShortStr& name, bool showInShell) {
  if (FoundFileEntries.OpenFileByNameShow) FoundFileEntries.OpenFileByNameShow(name, showInShell);
}

void OpenLibraryFileInEditor(const ShortStr& path, int line) {
  if (FoundFileEntries.OpenLibraryFileInEditor) return FoundFileEntries.OpenLibraryFileInEditor(path, line);
  // The caret at the line's first column.
  const TTextPosition at{1, line, kGoToRoutineLine};
  OpenLibraryFileInEditor(path.Str(), line > 0 ? &at : nullptr, std::string());
}

bool OpenLibraryFileInEditor(const std::string& path, const TTextPosition* position, const std::string& title) {
  // Searching for the separators too keeps a dot in a folder name from counting: "lib.v2/readme"
  // stops at the slash and has no extension, while "lib.v2/unit.src" gives "SRC".
  const size_t dot = path.find_last_of("./\\");
  std::string extension = dot != std::string::npos && path[dot] == '.' ? path.substr(dot + 1) : std::string();
  for (char& c : extension) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (extension == "LVC") return false;
  if (extension == "SRC") return OpenTextFileEditor(path, LoadResString(kTextSourceTitle).Str(), true, position);
  return OpenTextFileEditor(path, title, false, position);
}

void OpenTypicalOperationsFile(const ShortStr& path, int line) {
  if (FoundFileEntries.OpenTypicalOperationsFile) return FoundFileEntries.OpenTypicalOperationsFile(path, line);
  OpenTypicalOpsWindowAtLine(path.Str(), line);
}

bool FindTypicalOperation(const ShortStr& file, const ShortStr& name, int& line) {
  // Cleared first, so the caller gets 0 rather than an old value when no entry is bound.
  line = 0;
  return FoundFileEntries.FindTypicalOperation && FoundFileEntries.FindTypicalOperation(file, name, line);
}

void SendActiveChildAction7() {
  if (FoundFileEntries.SendActiveChildAction7) FoundFileEntries.SendActiveChildAction7();
}

void ShowGuideTopic(const ShortStr& topic) {
  if (FoundFileEntries.ShowGuideTopic) FoundFileEntries.ShowGuideTopic(topic);
}
