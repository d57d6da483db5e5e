// Blank verbs of the command line and of the batch step "_BLW_".
#pragma once

#include "app/command_switches.h"
#include "core/short_str.h"

// The blank file in the blank folders; false when it is not there.
bool FindBlankFile(const ShortStr& name, ShortStr& found);
void RunBlankVerb(const TBlankVerb& entry);
