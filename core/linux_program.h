// Programs that Wine starts as plain Linux processes. Wine starts any
// program that is neither a Windows image nor a batch file (a Linux program
// or script) that way, and then answers its start with success but with
// handles and IDs that are whatever Wine's stack held, handles of this
// process among them: those must never be closed, waited on or passed on.
// Header only: the plug-in stand-in starts commands too. On Windows itself
// no program is one.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace linux_program {

// Whether the program runs under Wine (which has the Unix file names).
inline bool UnderWine() {
  return GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name") != nullptr;
}

// The file the program name stands for, searched as process creation
// searches it (".exe" added when it has no extension); empty when none.
inline std::wstring FoundProgram(const std::wstring& program) {
  std::vector<wchar_t> found(MAX_PATH);
  DWORD length = SearchPathW(nullptr, program.c_str(), L".exe", DWORD(found.size()), found.data(), nullptr);
  if (length >= found.size()) {
    found.resize(length + 1);
    length = SearchPathW(nullptr, program.c_str(), L".exe", DWORD(found.size()), found.data(), nullptr);
  }
  if (length == 0 || length >= found.size()) return {};
  return std::wstring(found.data(), length);
}

// Whether the program is a Windows image ("MZ") or a batch file that the
// command processor runs. A program that cannot be found or read counts as
// one (at worst two handles are kept).
inline bool StartsAsWindowsProcess(const std::wstring& program) {
  const std::wstring path = FoundProgram(program);
  if (path.empty()) return true;
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return true;
  char mark[2] = {};
  DWORD got = 0;
  const bool image = ReadFile(file, mark, sizeof mark, &got, nullptr) && got == 2 && mark[0] == 'M' && mark[1] == 'Z';
  CloseHandle(file);
  if (image) return true;
  const size_t dot = path.find_last_of(L".\\/");
  if (dot == std::wstring::npos || path[dot] != L'.') return false;
  const std::wstring extension = path.substr(dot);
  return lstrcmpiW(extension.c_str(), L".bat") == 0 || lstrcmpiW(extension.c_str(), L".cmd") == 0;
}

// Whether the program starts as a Linux process: under Wine, and neither a
// Windows image nor a batch file.
inline bool StartsAsLinuxProcess(const std::wstring& program) {
  return UnderWine() && !StartsAsWindowsProcess(program);
}

// The program part of a command line as process creation reads it without
// an application name: the quoted text, else up to the first blank that
// ends the name of an existing file (the first blank when none does); the
// rest of the line (after that blank) goes to `rest`.
inline std::wstring ProgramOfCommandLine(const std::wstring& line, std::wstring* rest = nullptr) {
  size_t start = line.find_first_not_of(L" \t");
  if (start == std::wstring::npos) return {};
  if (line[start] == L'"') {
    const size_t close = line.find(L'"', start + 1);
    const size_t end = close == std::wstring::npos ? line.size() : close + 1;
    if (rest) *rest = end < line.size() ? line.substr(end + (line[end] == L' ' || line[end] == L'\t' ? 1 : 0)) : L"";
    return line.substr(start + 1, (close == std::wstring::npos ? line.size() : close) - start - 1);
  }
  size_t end = line.find_first_of(L" \t", start);
  for (size_t blank = end; blank != std::wstring::npos; blank = line.find_first_of(L" \t", blank + 1))
    if (!FoundProgram(line.substr(start, blank - start)).empty()) {
      end = blank;
      break;
    }
  if (rest) *rest = end == std::wstring::npos ? L"" : line.substr(end + 1);
  return line.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
}

}  // namespace linux_program
