// The find tools' log file: scripts and the find tools append lines to it
// through the environment plug-in's log writer.
#pragma once

#include <string_view>

#include "core/short_str.h"

// The kept name (full path), empty when none.
ShortStr GetFileFindLogName();
// An empty name clears it; else the extension "log" is added when missing
// and the name made a full path.
void SetFileFindLogName(const ShortStr& name);
// A leading "!", "?" or "@" is dropped; the line goes to file, or to the
// kept log when file is empty; without either nothing is written.
bool LogLine(std::string_view text, const ShortStr& file = ShortStr());
// The text unchanged.
bool LogText(std::string_view text, const ShortStr& file = ShortStr());
