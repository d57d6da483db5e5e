// Keeping positioned elements in step with the text around them: moving
// and stretching them when lines or columns are inserted or joined, and
// keeping the text long enough for the lowest element.
#pragma once

#include <vector>

#include "blanks/editor/element_mask.h"
#include "blanks/model/text_line.h"

// What ShiftElements does with an element.
enum : int {
    skMoveOnly = 0,        // the lines below an edit
    skMoveAndStretch = 1,  // elements starting in the range move, those crossing the edit line stretch
    skStretchOnly = 7,
};

// Follows an edit at (column, line): elements whose origin lies in the range
// up to (endColumn, endLine) move when auto_move is set (never to 0 or
// less); otherwise elements with auto_extend crossing the edit line stretch
// by the moved lines and columns, never below their smallest size. An end
// of 0 means no limit.
void ShiftElements(TElementList& elements, int column, int line, int shiftKind, int linesMoved, int columnsMoved,
                   int endLine, int endColumn);

// The last line an element covers, or the lowest of all of them (0 without
// elements).
int ElementBottomLine(const TBlankElement& element);
int ElementsBottomLine(const TElementList& elements);
// Appends empty lines until the text reaches line bottom; never removes.
void ExtendLinesTo(std::vector<TTextLine>& lines, int bottom);
