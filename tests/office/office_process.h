// The LibreOffice that the office helper of this Wine prefix started: its
// process id (the helper writes it into its state folder) and signals sent
// to it through the Linux kill program, for tests of a stopped or killed
// suite.
#pragma once

#include <windows.h>

#include <cstdio>
#include <string>

#include "tests/unix_shell.h"

namespace officetest {

inline int OfficePid() {
  wchar_t temp[MAX_PATH + 1] = {};
  GetTempPathW(MAX_PATH, temp);
  FILE* file = _wfopen((std::wstring(temp) + L"lvoffice\\office.pid").c_str(), L"r");
  int pid = 0;
  if (file) {
    if (fscanf(file, "%d", &pid) != 1) pid = 0;
    fclose(file);
  }
  return pid;
}

// "STOP", "CONT" or "KILL"; false when there is no process or the kill
// did not run. A killed office is waited for until it has ended (its
// process is gone or waits for the helper to collect it): the signal alone
// only starts its end, and a request made meanwhile would still find it
// running.
inline bool SignalOffice(const wchar_t* signal) {
  const int pid = OfficePid();
  if (pid <= 0) return false;
  const std::wstring wide(signal);
  const std::string name(wide.begin(), wide.end());  // (a signal's name is ASCII)
  const std::string id = std::to_string(pid);
  std::string command = "kill -" + name + " " + id;
  if (name == "KILL")
    command += " && while [ -d /proc/" + id + " ] && ! grep -q ^State:.Z /proc/" + id +
               "/status 2>/dev/null; do sleep 0.02; done";
  // the done-file is written whether the kill ran or not: its result goes
  // into a file of its own
  char folder[MAX_PATH] = {};
  GetWindowsDirectoryA(folder, MAX_PATH);
  const std::string result = std::string(folder) + "\\Temp\\lv_signal_" + std::to_string(GetCurrentProcessId()) + ".txt";
  DeleteFileA(result.c_str());
  if (!unix_shell::RunUnixShell("(" + command + ") && echo ok > '" + unix_shell::UnixPath(result) + "'")) return false;
  const bool sent = unix_shell::ReadText(result).rfind("ok", 0) == 0;
  DeleteFileA(result.c_str());
  return sent;
}

}  // namespace officetest
