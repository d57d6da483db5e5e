// The LibreOffice that the office helper of this Wine prefix started: its
// process id (the helper writes it into its state folder) and signals sent
// to it through the Linux kill program, for tests of a stopped or killed
// suite.
#pragma once

#include <windows.h>

#include <cstdio>
#include <string>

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

// "STOP", "CONT" or "KILL"; false when there is no process or no kill.
// A killed office is waited for until it has ended (its process is gone or
// waits for the helper to collect it): the signal alone only starts its end,
// and a request made meanwhile would still find it running.
inline bool SignalOffice(const wchar_t* signal) {
  const int pid = OfficePid();
  if (pid <= 0) return false;
  const std::wstring id = std::to_wstring(pid);
  std::wstring line = L"sh -c \"kill -" + std::wstring(signal) + L" " + id;
  if (std::wstring(signal) == L"KILL")
    line += L" && while [ -d /proc/" + id + L" ] && ! grep -q ^State:.Z /proc/" + id +
            L"/status 2>/dev/null; do sleep 0.02; done";
  line += L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(L"Z:\\bin\\sh", line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &process))
    return false;
  WaitForSingleObject(process.hProcess, 30000);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return true;
}

}  // namespace officetest
