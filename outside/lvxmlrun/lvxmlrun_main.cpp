// LVXMLRUN.EXE: our stand-in of the outside XML export program. It writes
// the arguments it was started with, one a line, into LVXMLRUN.OUT beside
// itself and ends with 0.
#include <windows.h>

#include <fstream>
#include <string>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  char path[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string out(path);
  out = out.substr(0, out.find_last_of('\\') + 1) + "LVXMLRUN.OUT";
  std::ofstream file(out, std::ios::binary | std::ios::trunc);
  for (int i = 1; i < __argc; ++i) file << __argv[i] << "\r\n";
  return file ? 0 : 1;
}
