// The Linux side of the Wine tests: Windows paths as Unix paths, whole
// files read and written, and shell command lines run on the host (the
// tools that check printouts and pictures live there).
#pragma once

#include <windows.h>

#include <string>

namespace unix_shell {

inline std::string UnixPath(const std::string& windowsPath) {
  using ToUnix = char*(CDECL*)(LPCWSTR);
  auto toUnix = reinterpret_cast<ToUnix>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name"));
  if (!toUnix) return {};
  std::wstring wide(windowsPath.begin(), windowsPath.end());
  char* path = toUnix(wide.c_str());
  if (!path) return {};
  std::string result(path);
  HeapFree(GetProcessHeap(), 0, path);
  return result;
}

inline bool WriteText(const std::string& path, const std::string& text) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  WriteFile(file, text.data(), DWORD(text.size()), &written, nullptr);
  CloseHandle(file);
  return written == text.size();
}

inline std::string ReadText(const std::string& path) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                            nullptr);
  if (file == INVALID_HANDLE_VALUE) return {};
  std::string text(GetFileSize(file, nullptr), '\0');
  DWORD got = 0;
  ReadFile(file, text.data(), DWORD(text.size()), &got, nullptr);
  CloseHandle(file);
  text.resize(got);
  return text;
}

// Waits for the given time the way the tests always waited for outside
// programs (a message wait); a queue holding messages ends such a wait at
// once, so the time is counted rather than the waits.
inline void WaitForOutside(DWORD milliseconds) {
  const DWORD start = GetTickCount();
  for (DWORD elapsed = 0; elapsed < milliseconds; elapsed = GetTickCount() - start)
    MsgWaitForMultipleObjects(0, nullptr, FALSE, milliseconds - elapsed, QS_ALLINPUT);
}

// Runs a shell command line on the Linux side and waits (with a limit of two
// minutes) until it has written its done-file. The done-file lies in the
// Windows folder of temporary files, made if a test's private temporary
// folder is gone. Wine starts the shell as a plain Linux process: no
// process or thread handle comes back, only whatever Wine's stack held
// (often a handle this program still uses), so nothing is closed or waited
// on; the done-file is what ends the wait.
inline bool RunUnixShell(const std::string& command) {
  char folder[MAX_PATH] = {};
  GetWindowsDirectoryA(folder, MAX_PATH);
  const std::string temp = std::string(folder) + "\\Temp\\";
  CreateDirectoryA(temp.c_str(), nullptr);
  const std::string done = temp + "lv_shell_done_" + std::to_string(GetCurrentProcessId()) + ".txt";
  DeleteFileA(done.c_str());
  // The shell by its drive: a bare "/bin/sh" is taken on the current drive.
  const std::string line = "Z:\\bin\\sh -c \"" + command + "; echo ok > '" + UnixPath(done) + "'\"";
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  std::string mutableLine = line;
  if (!CreateProcessA(nullptr, mutableLine.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr,
                      &startup, &process))
    return false;
  const DWORD start = GetTickCount();
  while (GetTickCount() - start < 120000) {
    if (GetFileAttributesA(done.c_str()) != INVALID_FILE_ATTRIBUTES) {
      DeleteFileA(done.c_str());
      return true;
    }
    WaitForOutside(20);
  }
  return false;
}

}  // namespace unix_shell
