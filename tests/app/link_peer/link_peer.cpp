// link_peer.exe PROCESS-ID TEXT: another program that drives lvmain.exe by
// a link command. It finds the main window of that process and sends the
// text to it by WM_COPYDATA as UTF-16; its exit code is the window's answer
// (1 done, 0 refused), 255 when there was no such window.
#include <windows.h>

#include <cstdlib>
#include <string>

namespace {

struct Search {
  DWORD ProcessId;
  HWND Found;
};

BOOL CALLBACK MatchMain(HWND window, LPARAM data) {
  auto* search = reinterpret_cast<Search*>(data);
  char cls[64] = {};
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  if (owner == search->ProcessId && GetClassNameA(window, cls, sizeof cls) && std::string(cls) == "Ledvik8NetMain") {
    search->Found = window;
    return FALSE;
  }
  return TRUE;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 254;
  Search search{DWORD(std::strtoul(argv[1], nullptr, 10)), nullptr};
  EnumWindows(&MatchMain, reinterpret_cast<LPARAM>(&search));
  if (!search.Found) return 255;
  const int units = MultiByteToWideChar(CP_ACP, 0, argv[2], -1, nullptr, 0);
  std::wstring text(size_t(units > 0 ? units : 1), L'\0');
  MultiByteToWideChar(CP_ACP, 0, argv[2], -1, text.data(), units);
  COPYDATASTRUCT data{0x641DE, DWORD(text.size() * sizeof(wchar_t)), text.data()};
  DWORD_PTR answer = 0;
  if (!SendMessageTimeoutA(search.Found, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data), SMTO_NORMAL, 60000,
                           &answer))
    return 253;
  return int(answer);
}
