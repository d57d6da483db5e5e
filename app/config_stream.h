// Reading helpers of the shell's stored files (configuration file, "LV.ZOF"):
// every text and block is checked against its limit and a failed read is
// silent, so that a damaged file ends its load without a message box.
#pragma once

#include "core/short_str.h"
#include "core/stream_base.h"

// A ShortStr of at most max characters; a longer stored text fails the read
// (status -3) without telling the user.
bool ReadLimitedShort(TBaseStream& stream, ShortStr& text, int max = ShortStr::MaxLength);
// Reads and drops one ShortStr.
bool SkipShort(TBaseStream& stream);
