// LVXMLRUN.EXE: our stand-in of the outside XML export program. What the
// real program writes is not ours to know, so the stand-in makes no export:
// it keeps the arguments it was started with, one a line, in LVXMLRUN.OUT
// beside itself (the record of the call), tells the user that the export is
// not available and ends with 1.
#include <windows.h>

#include <fstream>
#include <string>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  char path[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string out(path);
  out = out.substr(0, out.find_last_of('\\') + 1) + "LVXMLRUN.OUT";
  {
    std::ofstream file(out, std::ios::binary | std::ios::trunc);
    for (int i = 1; i < __argc; ++i) file << __argv[i] << "\r\n";
  }
  MessageBoxW(nullptr, L"Выгрузка в XML недоступна: программа выгрузки не установлена.", L"LVXMLRUN",
              MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
  return 1;
}
