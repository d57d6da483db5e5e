// The cell editor base's set-up and drawing steps.
#include "ui/cell_editor_base.h"

void CellEditorBaseSetUp(IUniversalEditor& editor) {
  editor.TextLineGap = kCellEditorLineGap;
  editor.Margins = RECT{0, 0, 0, 0};
  // Only the two scroll bar bits are cleared; the other bits of the editor's style stay as they
  // were.
  editor.SetEditorStyle(editor.EditorStyle() & ~DWORD(WS_HSCROLL | WS_VSCROLL));
  editor.ExtentLimits = ueAllExtentLimits;
}

void CellEditorBasePaintAll(IUniversalEditor& editor, HDC dc, TEditorPaintRecord& paint) {
  const int32_t lines = editor.LineCount();
  editor.PreparePaint(paint);
  editor.ViewOrigin = POINT{0, 0};
  DrawEditorLines(editor, dc, 1, false, true, lines);
}

void CellEditorBaseTakeHostMetrics(IUniversalEditor& editor, HDC, TEditorPaintRecord& paint) {
  // With no host, or when the editor is its own host, it keeps its present metrics, but both
  // refreshes below still run.
  if (paint.Host && paint.Host != &editor) {
    editor.Metrics = paint.Host->Metrics;
    editor.LineSpacing = paint.Host->LineSpacing;
  }
  editor.UpdatePageScroller();
  editor.MetricsChanged();
}
