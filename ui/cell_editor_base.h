// The universal editor shrunk to one cell, as the cell editor of filled
// blanks uses it: its set-up, and the two drawing steps that paint the
// cell's text with the host document's print metrics. The cell editor
// draws a cell by TakeHostMetrics, moving the clip region and window
// origin to the cell, selecting the host's font, and PaintAll.
#pragma once

#include "ui/universal_editor.h"

// Line gap 2, margins 0, no scroll bars, all four extent limits on.
void CellEditorBaseSetUp(IUniversalEditor& editor);
// Draws every line from the first to the line count with the view origin
// at column 0, line 0.
void CellEditorBasePaintAll(IUniversalEditor& editor, HDC dc, TEditorPaintRecord& paint);
// Takes the text metrics and line spacing of the paint record's host
// editor, then refreshes the page scroller and the derived metrics.
void CellEditorBaseTakeHostMetrics(IUniversalEditor& editor, HDC dc, TEditorPaintRecord& paint);

inline constexpr int32_t kCellEditorLineGap = 2;
