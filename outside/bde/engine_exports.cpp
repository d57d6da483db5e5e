// lvbde32.dll: the engine's entries are exported by ordinal (lvbde32.def,
// made from the ordinal table in bde_api.h); this file only pulls them in.
#include "outside/bde/bde_api.h"
#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_DETACH) BdeExit();
  return TRUE;
}
