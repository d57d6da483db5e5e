// The database information window (command 16001) and the system
// information window (16002), from which the engine check can be run.
#pragma once

#include <string>

class TDialog;

#include "core/short_str.h"

// Told of each information window once its controls are set up (tests).
extern void (*InfoWindowShownHook)(TDialog& window);
// The engine's user list is shown for a network database; tests ask for it
// with a local one too.
extern bool InfoWindowListsUsers;

void ShowDatabaseInfo();
void ShowSystemInfo();
// The path's long form when it exists and fits `maximum`, else the path.
void LongPathName(std::string& path, size_t maximum);
