// Printing through the control: the text (or the selection) cut into pages
// of the device's line height, tabs expanded, long lines cut at the page's
// right edge.
#include <algorithm>
#include <cstdlib>

#include "outside/textpane3/textpane_state.h"

namespace {

// The font in the context's logical units (a printout maps its own).
HFONT PrintFont(const TTextPane& pane, HDC dc) {
  // A font height is given in logical units, so the device's dots per inch are scaled by the
  // context's window and viewport extents. At 600 dpi with a window of 1000 over a viewport of
  // 2000 this gives 300, and 10 points become 42 units.
  int dpi = GetDeviceCaps(dc, LOGPIXELSY);
  SIZE window{1, 1}, viewport{1, 1};
  GetWindowExtEx(dc, &window);
  GetViewportExtEx(dc, &viewport);
  if (viewport.cy != 0 && window.cy != 0) dpi = MulDiv(dpi, std::abs(int(window.cy)), std::abs(int(viewport.cy)));
  return CreateFontW(-MulDiv(pane.Tune.PointSize, std::max(dpi, 1), 72), 0, 0, 0, FW_NORMAL, FALSE,
                     FALSE, FALSE, RUSSIAN_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                     FIXED_PITCH | FF_MODERN, pane.Tune.FontFace);
}

std::wstring Expanded(const TTextPane& pane, const std::wstring& line) {
  std::wstring out;
  for (wchar_t c : line) {
    if (c != L'\t') {
      out.push_back(c);
      continue;
    }
    // A tab gives at least one space, then fills up to the next stop. With stops of 8, "ab" and a
    // tab end at column 8, and a tab at column 8 ends at 16. TabWidth must not be zero.
    do out.push_back(L' ');
    while (out.size() % size_t(pane.Tune.TabWidth) != 0);
  }
  return out;
}

}  // namespace

int PreparePrinting(TTextPane& pane, const TTextPanePrint& record) {
  // Lines of an earlier job would otherwise stay in front of the new ones.
  EndPrinting(pane);
  if (record.Dc == nullptr) return 0;
  const bool selectionOnly = record.SelectionOnly != 0 && pane.Text.HasSelection();
  if (selectionOnly) {
    const TTextPoint from = pane.Text.SelectionStart(), to = pane.Text.SelectionEnd();
    for (int line = from.Line; line <= to.Line; ++line) {
      const std::wstring& text = pane.Text.Line(line);
      // The first line starts at the selection's column and the last one stops at its end; lines
      // between are taken whole.
      const int begin = line == from.Line ? from.Column : 0;
      const int end = line == to.Line ? to.Column : int(text.size());
      pane.PrintLines.push_back(Expanded(pane, text.substr(size_t(begin), size_t(std::max(0, end - begin)))));
    }
  } else {
    for (int line = 0; line < pane.Text.LineCount(); ++line) pane.PrintLines.push_back(Expanded(pane, pane.Text.Line(line)));
  }
  pane.PrintRect = record.Page[0];
  HFONT font = PrintFont(pane, record.Dc);
  HGDIOBJ old = SelectObject(record.Dc, font);
  TEXTMETRICW metrics{};
  GetTextMetricsW(record.Dc, &metrics);
  SelectObject(record.Dc, old);
  DeleteObject(font);
  const int height = std::max<int>(1, metrics.tmHeight);
  pane.PrintRowsPerPage = std::max(1, int(pane.PrintRect.bottom - pane.PrintRect.top) / height);
  // The division rounds up: 101 lines at 50 rows make (101 + 49) / 50 = 3 pages.
  return std::max(1, (int(pane.PrintLines.size()) + pane.PrintRowsPerPage - 1) / pane.PrintRowsPerPage);
}

bool PrintPage(TTextPane& pane, const TTextPanePage& page) {
  // Pages count from 1. Zero rows per page means that PreparePrinting has not run or that
  // EndPrinting has closed the job.
  if (page.Dc == nullptr || pane.PrintRowsPerPage == 0 || page.Page < 1) return false;
  const size_t first = size_t(page.Page - 1) * size_t(pane.PrintRowsPerPage);
  // A page past the last line is refused, but page 1 of an empty list prints blank.
  if (first > pane.PrintLines.size() || (first == pane.PrintLines.size() && first != 0)) return false;
  HFONT font = PrintFont(pane, page.Dc);
  HGDIOBJ old = SelectObject(page.Dc, font);
  TEXTMETRICW metrics{};
  GetTextMetricsW(page.Dc, &metrics);
  SetBkMode(page.Dc, TRANSPARENT);
  SetTextColor(page.Dc, RGB(0, 0, 0));
  const int height = std::max<int>(1, metrics.tmHeight);
  const size_t last = std::min(pane.PrintLines.size(), first + size_t(pane.PrintRowsPerPage));
  for (size_t i = first; i < last; ++i) {
    const int y = pane.PrintRect.top + int(i - first) * height;
    const std::wstring& text = pane.PrintLines[i];
    RECT clip{pane.PrintRect.left, y, pane.PrintRect.right, y + height};
    // Clipping to the row's rectangle is what cuts a long line at the right edge.
    ExtTextOutW(page.Dc, pane.PrintRect.left, y, ETO_CLIPPED, &clip, text.c_str(), UINT(text.size()), nullptr);
  }
  // A font must be out of the context before it is deleted.
  SelectObject(page.Dc, old);
  DeleteObject(font);
  return true;
}

void EndPrinting(TTextPane& pane) {
  pane.PrintLines.clear();
  pane.PrintRowsPerPage = 0;
}
