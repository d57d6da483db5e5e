// Field markup of text documents: fields marked inside the page text by a
// marker character, a name and an optional ":width:decimals". The simple
// scanner serves documents marked with "#", "$" or "@"; comments between
// "{" and "}" (nested, across lines) and formula sections are not page text.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/short_str.h"

class TFormFieldDescriptor;

// A copy with every character below 32 made a blank; a 255-character text
// is cut to 254.
void ControlCharsToBlanks(const ShortStr& text, ShortStr& out);

// Tracks what of a document's lines is page text while they are read in
// order: comment nesting and formula sections.
class TMarkupPageText {
public:
    // The line with its comments blanked; false when the whole line is not
    // page text (a section keyword line or a line inside a section).
    bool Take(std::string& line);

private:
    int commentDepth_ = 0;
    bool inSection_ = false;
};

// What a field's markup writes after the name: width and decimals, 255
// when not written. False when a ":" is not followed by a number.
struct TMarkupSize {
    int Width = 255;
    int Decimals = 255;
};
bool ReadMarkupSize(const std::string& line, std::size_t& at, TMarkupSize& size);

// One descriptor (kinds 1 and 2) per "#", "$" or "@" field of the lines;
// markup without a name or with a malformed size is page text. Without a
// written width a run of marker characters must follow the name and the
// width is the markup's length; missing decimals then follow the money
// rule. Lines and columns count from 1. False only when memory fails.
bool ParseSimpleFieldMarkup(const std::vector<std::string>& lines, std::vector<TFormFieldDescriptor*>& out);
