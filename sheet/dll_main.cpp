// Entry of lvsheet.dll: remembers the library's instance handle, from which
// the progress dialog and the string table are loaded.
#include <windows.h>

#include "sheet/tasks/number_text.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    tblx::SetModuleInstance(instance);
    DisableThreadLibraryCalls(instance);
  }
  return TRUE;
}
