// The framework's accelerator table for Ctrl+C, Ctrl+X and Ctrl+V, which the
// message loop applies to the keyboard-handler window or the active popup.
#pragma once

#include <windows.h>

// 0 until InitClipboardAccelerators has run.
extern HACCEL ClipboardAccelTable;

// Made once at start-up, as the last unit initialiser of the program.
void InitClipboardAccelerators();
// False when the table is missing or nothing matched.
bool TranslateClipboardAccelerators(HWND window, MSG& msg);
