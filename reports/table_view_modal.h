// The table view's modal-disable state: how deep the nested disabling of
// the main window (or of the current modal dialog) goes while a view works.
#pragma once

#include <windows.h>

#include <vector>

struct TTableViewModalState {
  int Counter = 1;
  bool Flag = false;
  std::vector<HWND> DisabledWindows;
};

extern TTableViewModalState TableViewModalState;

// Unit initialisation run by the program block: counter 1, flag 0, list empty.
void TableViewUnitInit();
