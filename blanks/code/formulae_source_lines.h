// The lines a document window hands to the program it compiles: its
// editor's formulae, with the section's own start and end keywords blanked
// and one closing end keyword added.
#pragma once

#include <string>
#include <vector>

class TWindowBase;

// The window is a document frame (its editor gives the lines) or the
// editor itself. False, and the list untouched, without lines.
bool FormulaeSourceLines(TWindowBase* window, std::vector<std::string>& list);
