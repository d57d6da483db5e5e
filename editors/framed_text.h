// A filled blank as a text file: the page text spread to its screen
// columns, the printed fields' values laid over it, frames drawn with
// box-drawing (code page 866) or ASCII characters and page breaks as form
// feeds. Each frame edge gets a line of its own above the text line it
// belongs to.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

class TBaseStream;
class TBlankElement;
class TDocumentModel;

// How frames are drawn.
enum : int { fsNone = 0, fsBoxDrawing = 1, fsAscii = 2 };

// Directions in which frame lines leave a cell: single lines in bits 0-3,
// double lines in bits 4-7.
enum : std::uint8_t { fmUp = 1, fmDown = 2, fmLeft = 4, fmRight = 8 };

// The character of a cell's marks in the style (a blank without marks and
// for style fsNone).
char FrameCharacter(std::uint8_t marks, int style);

// Bit 0: a frame wider than one column has its top or bottom edge at line
// n; bit 1: a page break begins or ends there.
int LineEdgeFlags(const TDocumentModel& document, int line);

// Draws the frame marks of line n (from 1) over the text: edge mode for the
// line of edges above text line n, else the text line's own sides.
void DrawFrameMarks(std::string& text, const TDocumentModel& document, int line, int style, bool edgeMode);

// Lays a field's row over the line text (line from 1).
using TFieldOverlay = std::function<void(const TBlankElement& field, std::string& text, int line)>;

// Text line n spread to its screen columns, padded to 253 characters, the
// printed fields laid over it.
std::string ComposeFieldLine(const TDocumentModel& document, int line, const TFieldOverlay& overlay);

// Writes the whole document from the stream's position and cuts the file
// there. The text is taken as Windows text; toAnsi keeps the output in that
// code page, else it goes out in the DOS code page.
bool WriteFramedText(TBaseStream& stream, const TDocumentModel& document, int style, bool toAnsi,
                     const TFieldOverlay& overlay);
