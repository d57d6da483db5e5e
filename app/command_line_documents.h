// Compile requests and blank verbs of the command line (blank verbs also
// of the batch step "_BLW_").
#pragma once

#include <string>

#include "app/command_switches.h"
#include "core/short_str.h"

// One "C=" request: options and a path; by the extension blanks, sources or
// typical operations are compiled, other extensions are ignored.
void RunCompileRequest(const ShortStr& request);
void RunBlankVerb(const TBlankVerb& entry);
// Where an imported blank goes: the blank of that name in the blank
// folders, else the name itself.
std::string ResolveImportedBlank(const std::string& name);
