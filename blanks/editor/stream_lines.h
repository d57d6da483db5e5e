// Reading plain text line by line from a stream, as text import and the
// editors' paste of outside text do: CR LF is one line end, a lone CR or
// LF ends a line too, a NUL ends the text. A line keeps at most 255
// characters; the rest of a longer line is dropped.
#pragma once

#include <string>

class TBaseStream;

inline constexpr std::size_t kStreamLineLimit = 255;

// False, with no line, when the stream is already at its end. end is set
// after the last line (the end of the stream, a NUL or a read error, whose
// status is then cleared).
bool ReadStreamLine(TBaseStream& stream, std::string& line, bool& end);
