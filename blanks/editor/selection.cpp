// Selection rectangles.
#include "blanks/editor/selection.h"

#include <algorithm>
#include <utility>

// Turns an anchor and a moving point into an ordered rectangle and keeps it up to date while
// selecting goes on. A stream dragged upwards swaps its columns together with its lines: anchor
// (5,3) and current (9,1) give left 9, top 1, right 5, bottom 3.
RECT NormalisedSelection(POINT anchor, POINT current, bool block)
{
    RECT r{anchor.x, anchor.y, current.x, current.y};
    if (current.x < anchor.x && (block || anchor.y == current.y))
        std::swap(r.left, r.right);
    if (current.y < anchor.y) {
        r.top = current.y;
        r.bottom = anchor.y;
        if (!block)
            std::swap(r.left, r.right);
    }
    return r;
}

void TSelectionPoints::MoveCurrent(int column, int line, int lastColumn, int lastLine)
{
    if (!Selecting) {
        Rect = RECT{column, line, column, line};
        return;
    }
    // Only the upper limits are applied here; a column or line below 1 passes through.
    Current = POINT{std::min(column, lastColumn), std::min(line, lastLine)};
    Rect = NormalisedSelection(Anchor, Current, Block);
}

UINT RegisterEditorClipFormat()
{
    return RegisterClipboardFormatA(kEditorClipFormatName);
}

TSelection::TSelection() : ClipFormat(RegisterEditorClipFormat()) {}
