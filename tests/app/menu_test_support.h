// Helpers of the menu tests: program texts from UTF-8 literals, scratch
// files, and the message boxes the program showed.
#pragma once

#include <windows.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

namespace menu_test {

// The menu item of the command is grey.
inline bool Greyed(HMENU menu, UINT command) { return (GetMenuState(menu, command, MF_BYCOMMAND) & MF_GRAYED) != 0; }

// Texts of the program are in code page 1251.
inline std::string A(const char* utf8) {
  wchar_t wide[1024] = {};
  MultiByteToWideChar(CP_UTF8, 0, utf8, -1, wide, 1024);
  char text[1024] = {};
  WideCharToMultiByte(1251, 0, wide, -1, text, sizeof text, nullptr, nullptr);
  return text;
}

// UTF-8 test literals in code page 866, as ".TOP" files keep them.
inline std::string Oem(const char* utf8) {
  std::string text = A(utf8);
  CharToOemBuffA(text.data(), text.data(), DWORD(text.size()));
  return text;
}

// The folder of the test program (where the programs and modules are
// built), with its trailing backslash.
inline std::string ProgramFolderSlash() {
  char path[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string folder(path);
  return folder.substr(0, folder.find_last_of('\\') + 1);
}

inline std::string TempFolder(const char* name) {
  char temp[MAX_PATH] = {};
  GetTempPathA(MAX_PATH, temp);
  std::string folder = std::string(temp) + name;
  CreateDirectoryA(folder.c_str(), nullptr);
  return folder;
}

inline void WriteText(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// The names of a folder's files (no folders) matching the mask, sorted.
inline std::vector<std::string> FilesIn(const std::string& folder, const char* mask = "*") {
  std::vector<std::string> names;
  WIN32_FIND_DATAA found{};
  HANDLE search = FindFirstFileA((folder + "\\" + mask).c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  do
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.emplace_back(found.cFileName);
  while (FindNextFileA(search, &found));
  FindClose(search);
  std::sort(names.begin(), names.end());
  return names;
}

inline std::vector<std::string> Boxes;
inline int WINAPI RecordBox(HWND, LPCSTR text, LPCSTR, UINT) {
  Boxes.push_back(text ? text : "");
  return IDOK;
}

}  // namespace menu_test
