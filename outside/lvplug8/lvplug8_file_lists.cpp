// lvplug8.dll: the string lists the program and the module exchange texts
// through (by numbers the program chooses), and the file selection by file
// options over them. This module keeps no file options, so every file's
// options are 0: a selection whose value asks for no bit takes every file
// of the kind.
#include <windows.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "outside/lvplug8/lvplug8_state.h"

namespace {

std::map<UINT_PTR, std::vector<std::string>> Lists;

// Names below the folder ("SUB\NAME.LVL"), each folder's files in name
// order before its subfolders'.
void Collect(const std::string& folder, const std::string& relative, const char* extension, int depth,
             std::vector<std::string>& out) {
  if (depth > 32) return;
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  std::vector<std::string> files, folders;
  do {
    const std::string name = found.cFileName;
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      if (name != "." && name != "..") folders.push_back(name);
    } else {
      const size_t dot = name.rfind('.');
      if (dot != std::string::npos && lstrcmpiA(name.c_str() + dot + 1, extension) == 0) files.push_back(name);
    }
  } while (FindNextFileA(search, &found));
  FindClose(search);
  std::sort(files.begin(), files.end());
  std::sort(folders.begin(), folders.end());
  for (const std::string& name : files) out.push_back(relative + name);
  for (const std::string& name : folders) Collect(folder + "\\" + name, relative + name + "\\", extension, depth + 1, out);
}

}  // namespace

extern "C" {

int WINAPI envSLGetSize(UINT_PTR list) {
  auto found = Lists.find(list);
  return found == Lists.end() ? 0 : int(found->second.size());
}

const char* WINAPI envSLGetItem(UINT_PTR list, int index) {
  auto found = Lists.find(list);
  if (found == Lists.end() || index < 0 || size_t(index) >= found->second.size()) return nullptr;
  return found->second[size_t(index)].c_str();
}

int WINAPI envSLAppendItem(UINT_PTR list, const char* text) {
  std::vector<std::string>& items = Lists[list];
  items.push_back(text ? text : "");
  return int(items.size()) - 1;
}

void WINAPI envSLClear(UINT_PTR list) { Lists.erase(list); }

// kind 1 library sources (".LVL"), 2 program sources (".SRC"); the files
// whose options masked by mask equal value.
BOOL WINAPI envSelectFilesByOpt(int kind, int mask, int value, const char* folder, UINT_PTR list) {
  NoteCallerFpu();
  const char* extension = kind == 1 ? "LVL" : kind == 2 ? "SRC" : nullptr;
  if (!extension || !folder) return FALSE;
  std::vector<std::string>& items = Lists[list];
  items.clear();
  const int options = 0;
  if ((options & mask) != value) return TRUE;
  std::string base = folder;
  while (!base.empty() && (base.back() == '\\' || base.back() == '/')) base.pop_back();
  Collect(base.empty() ? std::string(".") : base, "", extension, 0, items);
  return TRUE;
}

}  // extern "C"
