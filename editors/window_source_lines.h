// The script source lines of a document window, for compiling a window's
// own text: from the outside editor control when the window holds one,
// else from the window's universal editor.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

// A line whose first word is "ВЫЧИСЛИТЬ" or "КОНЕЦ" (any letter case)
// comes as an empty line; "КОНЕЦ" is added at the end. False, lines
// untouched, when the window has no lines.
bool FormulaeSourceLines(HWND window, std::vector<std::string>& lines);
