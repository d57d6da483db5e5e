// Entry point of lvmain.exe.
#include <windows.h>

#include "app/program_block.h"
#include "outside/lvlocale/lvlocale.h"

// lvmain imports the locale module, so Windows has it loaded before the
// program block takes its handle by name.
[[gnu::used]] static int(WINAPI* const kLocaleImport)(void) = &GETRESCODEPAGE;

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) { return ProgramBlock(); }
