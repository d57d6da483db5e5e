// The text selection of the universal editor: an anchor where selecting
// started, a current point that moves, and the normalised rectangle
// between them in screen columns and lines. A block is a rectangle; a
// stream runs from (left, top) through whole lines to (right, bottom).
#pragma once

#include <windows.h>

// The rectangle (left, top, right, bottom) between the two points: top is
// never below bottom; in a block (or on one line) left is never right of
// right; in a stream left is the column on the top line.
RECT NormalisedSelection(POINT anchor, POINT current, bool block);

class TSelectionPoints {
public:
    POINT Anchor{0, 0}, Current{0, 0};
    RECT Rect{0, 0, 0, 0};
    bool Selecting = false;
    bool Block = false;

    // Anchor and current point both become the point; the rectangle stays.
    void SetPoint(int column, int line) { Anchor = Current = POINT{column, line}; }
    // Not selecting: the rectangle collapses to the point. Selecting: the
    // current point moves there, limited to lastColumn and lastLine.
    void MoveCurrent(int column, int line, int lastColumn, int lastLine);
};
