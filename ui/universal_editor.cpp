// Text-unit conversions and line drawing over the universal editor.
#include "ui/universal_editor.h"

#include <algorithm>

POINT TextPosToPixels(IUniversalEditor& editor, int32_t column, int32_t line) {
  return POINT{(column - editor.ViewOrigin.x) * editor.ColumnWidth + editor.Margins.left,
               (line - 1 - editor.ViewOrigin.y) * editor.LineSpacing + editor.Margins.top};
}

SIZE TextSizeToPixels(IUniversalEditor& editor, int32_t columns, int32_t lines) {
  return SIZE{columns * editor.ColumnWidth, lines * editor.LineSpacing};
}

void DrawEditorLines(IUniversalEditor& editor, HDC dc, int32_t first, bool, bool exact, int32_t last) {
  if (!exact) {
    first = std::min(first, editor.FirstShownLine());
    last = std::max(last, editor.LastShownLine());
  }
  first = std::max(first, 1);
  last = std::min(last, editor.LineCount());
  for (int32_t line = first; line <= last; ++line) editor.DrawLine(dc, line);
}
