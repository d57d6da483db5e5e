// The small hint window that shows a text near the mouse: a borderless
// pop-up of class "LvHintWindow" in the tooltip colours, kept inside the
// desktop and at most 640 pixels wide, shown without taking the activation.
#pragma once

#include <windows.h>

#include "core/short_str.h"

// Shows the text with its upper left corner at the screen point (x, y);
// nullptr when the window cannot be made. The caller destroys it.
HWND CreateHintWindow(HWND owner, const ShortStr& text, int y, int x);
