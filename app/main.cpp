// Entry point of lvmain.exe.
#include <windows.h>

#include "app/program_block.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  // No library is ever looked for in the current folder: the modules the
  // program loads by name come from its own folder or the system's.
  SetDllDirectoryA("");
  return ProgramBlock();
}
