// The text selection of the universal editor: an anchor where selecting
// started, a current point that moves, and the normalised rectangle
// between them in screen columns and lines. A block is a rectangle; a
// stream runs from (left, top) through whole lines to (right, bottom).
#pragma once

#include <windows.h>

#include "blanks/editor/selection_buffer.h"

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

// The editor's selection with what it copies: the buffer of the last copy,
// cut or paste and the editors' private clipboard format.
class TSelection : public TSelectionPoints {
public:
    TSelection();

    bool PartlyCovered = false;   // an element overlapping the selection belongs to it
    bool DeletedMark = false;     // Backspace or Delete just deleted the selection
    bool MouseSelecting = false;  // the mouse is making the selection
    UINT ClipFormat = 0;          // 0 when the format could not be registered
    TSelectionBuffer Buffer;

    bool Empty() const { return Rect.left == Rect.right && Rect.top == Rect.bottom; }
};

// The editors' private clipboard format.
inline constexpr const char* kEditorClipFormatName = "ZelCFLVW";
UINT RegisterEditorClipFormat();
