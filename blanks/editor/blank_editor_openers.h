// Opening the blank editor of a file (or reusing the one already open) and
// handing it a request: find an element, put the caret at a place, or go
// to a place in its formulae.
#pragma once

#include <string>

#include "ui/dialog_utils.h"

class TBlankEditorFrame;

// The open blank editor of the file, else a new one in the main window;
// nullptr when the blank cannot be opened (the user has been told).
TBlankEditorFrame* OpenBlankEditorWindow(const std::string& fileName);
// Each answers true when its request was posted to the window.
bool OpenBlankEditor(const std::string& fileName, const std::string& text, int value);
bool OpenBlankEditorPosition(const std::string& fileName, int column, int line);
bool OpenBlankEditorAt(const std::string& fileName, const TTextPosition& position);
