// Link commands: short texts such as menu(...), start(...) or edit(...)
// that other programs send the main window (WM_COPYDATA 0x641DE), that the
// command line carries ("LV:") and that guide pages hold behind "lv:".
#pragma once

#include <cstdint>

#include "core/short_str.h"

// The identifier of WM_COPYDATA data that carry a link command as UTF-16.
inline constexpr uintptr_t kLinkCommandCopyDataId = 0x641DE;

// Runs one link command given without prefix: true when its word was
// recognised and its argument well formed. A failing action reports
// itself and does not change the answer.
bool RunLinkCommand(const ShortStr& command);
// The same; a false answer shows the text in an error box.
bool RunLinkCommandOrReport(const ShortStr& command);
// A text behind "lv:" runs (reported when it fails) and the answer is
// true; any other text does nothing and answers false.
bool RunPrefixedLinkCommand(const ShortStr& address);

// Where the main window sends link commands of other processes (1 done,
// 0 not understood); no failure leaves it. Tests may point it elsewhere.
extern int (*LinkCommandRunner)(const ShortStr& command);
