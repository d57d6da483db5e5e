// What the help system calls outside the program's own windows, so that
// tests can watch it instead of starting Windows Help.
#pragma once

#include <windows.h>

struct THelpSeams {
  BOOL(WINAPI* CallWinHelp)(HWND window, LPCSTR file, UINT command, ULONG_PTR data) = &WinHelpA;
};
extern THelpSeams HelpSeams;
