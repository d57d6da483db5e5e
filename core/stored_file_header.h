// The header line of the program's own stored files (configuration file,
// journal-order forms): a counted text in code page 866,
//   "Ледвик " + version + " " + kind + CR LF
// Version index: 0 "1.0", 1 "1.07", 2 "1.5", 3 "2.0", 4 "3.0", 5 "3.1",
// 6 "3.11", 7 "3.2".
#pragma once

#include "core/short_str.h"
#include "core/stream_base.h"

inline constexpr int kConfigVersionCount = 8;

// The line of the version index (an unknown index leaves the version out).
void FileHeaderLine(int version, const ShortStr& kind, ShortStr& out);
// Reads a header line and finds its version index among first..last;
// false when the line is damaged or none matches.
bool ReadHeaderIndex(TBaseStream& stream, const ShortStr& kind, int first, int last, int& version);
