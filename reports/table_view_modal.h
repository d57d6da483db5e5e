// The program-wide input state of the table views: nested requests to
// disable input while a long operation runs (deleting rows, cutting), the
// window disabled for them, and the hand-over to a view in an ownerless
// dialog that must take keys while the rest of the program waits.
#pragma once

#include <windows.h>

struct TInputState {
  int DisableCount = 0;
  bool Allowed = true;
  HWND DisabledWindow = nullptr;
};

extern TInputState InputState;

bool InputAllowed();
// On the first request the main window is disabled, or, when a modal dialog
// has disabled it already, the host of the active table view.
void DisableInput();
void EnableInput();
// Hands the state to the caller and leaves input allowed.
TInputState TakeOverInputState();
void RestoreInputState(const TInputState& state);

// Unit initialisation run by the program block: input allowed, nothing disabled.
void TableViewUnitInit();
