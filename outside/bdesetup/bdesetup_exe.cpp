// bdesetup.exe /A "<script>": applies the check's script to the engine's
// lvbde32.ini beside this program. Exit code 0 when applied, 2 when the
// script cannot be read or is not one we accept, 1 for other arguments.
#include <windows.h>

#include <fstream>
#include <iterator>
#include <string>

#include "outside/bdesetup/bdesetup.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  int count = 0;
  wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
  if (!arguments || count != 3 || std::wstring(arguments[1]) != L"/A") return 1;
  std::ifstream in(arguments[2], std::ios::binary);
  std::string script;
  // Scripts are a few lines; anything longer is not ours.
  for (char ch; script.size() <= 4096 && in.get(ch);) script += ch;
  LocalFree(arguments);
  int lockWaitMs = 0;
  if (!in.eof() || !ParseBdeScript(script, lockWaitMs)) return 2;
  char path[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string ini(path);
  ini = ini.substr(0, ini.find_last_of('\\') + 1) + "lvbde32.ini";
  return WritePrivateProfileStringA("Engine", "LockWaitMs", std::to_string(lockWaitMs).c_str(), ini.c_str()) ? 0 : 3;
}
