// Link commands: short texts such as menu(...), chart(...) or edit(...)
// that other programs send the main window (WM_COPYDATA 0x641DE), that the
// command line carries ("LV:") and that guide pages contain.
#pragma once

#include <cstdint>

#include "core/short_str.h"

// The identifier of WM_COPYDATA data that carry a link command as UTF-16.
inline constexpr uintptr_t kLinkCommandCopyDataId = 0x641DE;

// Runs one link command; its result (0: not understood or failed).
int RunLinkCommand(const ShortStr& command);

// Where the main window sends link commands; tests may point it elsewhere.
extern int (*LinkCommandRunner)(const ShortStr& command);
