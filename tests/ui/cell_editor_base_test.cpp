// The cell editor base over a small text editor: its set-up, and painting
// with the host's metrics exactly as the host paints that line.
#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "text_lines_editor.h"
#include "ui/cell_editor_base.h"

namespace {

// Renders into a white bitmap and reads back h rows from top on.
template <class Draw>
std::vector<COLORREF> Render(int w, int h, int top, Draw draw) {
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, w, top + h);
  HGDIOBJ old = SelectObject(dc, bitmap);
  RECT all{0, 0, w, top + h};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  draw(dc);
  std::vector<COLORREF> pixels;
  for (int y = top; y < top + h; ++y)
    for (int x = 0; x < w; ++x) pixels.push_back(GetPixel(dc, x, y));
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  return pixels;
}

}  // namespace

TEST(CellEditorBaseTest, SetUpAndHostMetrics) {
  auto host = std::make_unique<TWindow>(nullptr, "cells");
  host->Style = WS_OVERLAPPEDWINDOW;
  ASSERT_TRUE(host->CreateHandle());
  auto* document = new TextLinesEditor(host.get(), {"Накладная", "Итого: 1 250,00 руб."});
  auto* cell = new TextLinesEditor(host.get(), {"Итого: 1 250,00 руб."});
  CellEditorBaseSetUp(*cell);
  EXPECT_EQ(cell->TextLineGap, 2);
  const RECT none{};
  EXPECT_TRUE(EqualRect(&cell->Margins, &none));
  EXPECT_EQ(cell->EditorStyle() & (WS_HSCROLL | WS_VSCROLL), 0u);
  EXPECT_EQ(cell->ExtentLimits, ueAllExtentLimits);

  // The host's own metrics differ from the cell's until it takes them.
  document->Margins = RECT{0, 0, 0, 0};
  document->LineSpacing += 3;
  cell->ViewOrigin = POINT{5, 7};
  TEditorPaintRecord paint;
  paint.Host = document;
  const int w = 260, h = 24;
  const std::vector<COLORREF> byCell = Render(w, h, 0, [&](HDC dc) {
    CellEditorBaseTakeHostMetrics(*cell, dc, paint);
    CellEditorBasePaintAll(*cell, dc, paint);
  });
  EXPECT_EQ(cell->LineSpacing, document->LineSpacing);
  EXPECT_EQ(cell->ScrollerUpdates, 1);
  EXPECT_EQ(cell->Prepared, 1);
  EXPECT_EQ(cell->ViewOrigin.x, 0);
  // The host draws its second line one line spacing further down.
  const std::vector<COLORREF> byHost =
      Render(w, h, document->LineSpacing, [&](HDC dc) { document->DrawLine(dc, 2); });
  EXPECT_EQ(byCell, byHost);
  size_t inked = 0;
  for (COLORREF c : byCell) inked += c != RGB(255, 255, 255);
  EXPECT_GT(inked, 50u);
}
