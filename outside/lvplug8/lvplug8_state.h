// lvplug8.dll: the module's own state, shared by its entry files.
#pragma once

#include <windows.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

struct PlugState {
  bool Initialised = false;
  int AuxSwitches[8] = {};
  std::map<std::pair<int, int>, std::string> AuxStrings;
  // For the diagnostics entries: the x87 control word found on entry of
  // the last call that notes it, and the number of envSetFPMode calls.
  WORD LastCallerFpuWord = 0;
  DWORD SetFpuModeCalls = 0;
};

extern PlugState Plug;

// The string lists by number.
std::vector<std::string>& StringList(DWORD_PTR list);

// This module's handle, for the dialogs it builds.
HMODULE PluginModule();

// Remembers the caller's x87 control word (entries called inside the
// caller's floating-point bracket do this first).
void NoteCallerFpu();
