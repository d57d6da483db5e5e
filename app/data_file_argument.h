// A data file named on the command line or dropped on the main window: an
// older exchange file (".SHP") is loaded, any other file goes to the
// AppFunctions hook that accepts files (its name as a script string
// constant), or the user is told the program cannot open it.
#pragma once

#include "core/short_str.h"

bool OpenDataFileArgument(const ShortStr& name);
