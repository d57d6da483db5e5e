// Painting a piece of an editor line in the colours of its highlight
// classes, each character advanced by the editor's cell width so columns
// stay on the character grid. The universal editor calls it for every
// visible run of a line.
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "blanks/editor/highlight_flags.h"

class THighlightScheme;


// The class of one character outside a known word: 4 for "//", 7 a digit,
// 5 a Latin letter, 6 a symbol, each as the flags allow; else 0.
std::uint8_t CharHighlightClass(char ch, char next, std::uint16_t flags);

// The class of every character of the piece as it is painted, or nullopt
// when the piece is drawn plainly (no colouring flags, or colouring off in
// the scheme in use).
std::optional<std::vector<std::uint8_t>> HighlightCharClasses(std::string_view piece, std::uint16_t flags,
                                                              const THighlightScheme* scheme);

// Paints the first count characters of the text at x, y with the editor's
// font record and font; a scheme of nullptr means the program-wide one.
bool DrawHighlightedText(HDC dc, int x, int y, const LOGFONTA& fontRecord, HFONT editorFont,
                         const THighlightScheme* scheme, std::uint16_t flags, int count, const char* text,
                         int cellWidth);

// Lets every universal editor with highlight flags paint through
// DrawHighlightedText.
void InstallHighlightPainter();
