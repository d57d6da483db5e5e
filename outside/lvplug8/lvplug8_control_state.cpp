// lvplug8.dll: envManageState, which the program calls before every call
// into an outside control so that the control's shared state is the
// program's. This module keeps no per-control state; it counts the calls so
// that tests can see the program's bracket.
#include "outside/lvplug8/lvplug8.h"

namespace {
DWORD ManageStateCalls = 0;
}

extern "C" {

void WINAPI envManageState() { ++ManageStateCalls; }

DWORD WINAPI envDiagManageStateCalls() { return ManageStateCalls; }

}  // extern "C"
