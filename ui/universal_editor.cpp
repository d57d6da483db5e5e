// Text-unit conversions and line drawing over the universal editor.
#include "ui/universal_editor.h"

#include <algorithm>

POINT IUniversalEditor::PixelsOfTextPos(int32_t column, int32_t line) {
  return POINT{(column - ViewOrigin.x) * ColumnWidth + Margins.left,
               (line - 1 - ViewOrigin.y) * LineSpacing + Margins.top};
}

SIZE IUniversalEditor::PixelsOfTextSize(int32_t columns, int32_t lines) {
  return SIZE{columns * ColumnWidth, lines * LineSpacing};
}

POINT TextPosToPixels(IUniversalEditor& editor, int32_t column, int32_t line) {
  return editor.PixelsOfTextPos(column, line);
}

SIZE TextSizeToPixels(IUniversalEditor& editor, int32_t columns, int32_t lines) {
  return editor.PixelsOfTextSize(columns, lines);
}

void DrawEditorLines(IUniversalEditor& editor, HDC dc, int32_t first, bool, bool exact, int32_t last) {
  if (!exact) {
    first = std::min(first, editor.FirstShownLine());
    last = std::max(last, editor.LastShownLine());
  }
  // Clamped after widening; an empty editor gives 1 to 0 and draws nothing.
  first = std::max(first, 1);
  last = std::min(last, editor.LineCount());
  for (int32_t line = first; line <= last; ++line) editor.DrawLine(dc, line);
}
