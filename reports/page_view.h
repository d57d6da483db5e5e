// The printout of a universal editor: its text lines and positioned
// elements cut into pages of whole lines and columns. A block of lines that
// fills a page (or ends at a page break) prints on as many pages across as
// its widest line needs, left to right, before the next block.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "reports/page_setup.h"
#include "reports/printout.h"
#include "ui/universal_editor.h"

struct TPageLine {
  int32_t Width = 0;  // columns the line needs, elements included
  std::vector<IEditorElement*> Elements;
  std::string Text;  // as rendered for printing
  bool PageBreak = false;
};

struct TPageRect {
  int32_t FirstColumn = 0, FirstLine = 1, EndColumn = 0, LastLine = 1;  // columns from 0, end excluded
  std::vector<IEditorElement*> Elements, LateElements;
};

struct TPageLayout {
  std::vector<TPageLine> Lines;
  std::vector<TPageRect> Pages;
};

class TPageView : public TPrintout {
 public:
  // A copy of the page setup is kept; currentPage -1 for none.
  TPageView(IUniversalEditor* editor, int currentPage, const TPageSetup& pageSetup, const char* title);
  ~TPageView() noexcept(false) override;

  IUniversalEditor* Editor;
  HWND EditorWindow = nullptr;
  TPageSetup Setup;
  HRGN ClipRegion = nullptr;
  HFONT Font = nullptr;
  int32_t LinesPerPage = 0, ColumnsPerPage = 0;
  HFONT SavedPageFont = nullptr, SavedInfoFont = nullptr;
  std::unique_ptr<TPageLayout> Layout;
  int32_t StartPage = -1;

  // With metricsOnly, sets LinesPerPage and ColumnsPerPage and answers 0.
  int CountPages(bool metricsOnly);

  void BeginPageDC(HDC target, SIZE pageSize) override;
  void EndPageDC(HDC target) override;
  void ResetPages() override { Layout.reset(); }
  int PageCount() override;
  int CurrentPage() override { return StartPage; }
  bool HasPage(int page) override;
  void PrintPage(HDC dc, int page, uint32_t flags, const RECT& band) override;

 private:
  TEditorMeasures saved_{};
  bool printing_ = false;
  void BuildLines();
  void RefreshPrintMetrics(HDC dc);
};

inline constexpr uint16_t kTextBitmapOutput = 10325;

class TBaseStream;

// A page view that renders one page into a monochrome or 24-bit BMP file:
// rows bottom-up, widths rounded up to 32 (monochrome) or 4 (24-bit) pixels
// so rows need no padding.
class TPageBitmap : public TPageView {
 public:
  TPageBitmap(IUniversalEditor* editor, const char* text);

  int32_t BitmapWidth = 0, BitmapHeight = 0;

  SIZE PageSizePixels() override { return SIZE{BitmapWidth, BitmapHeight}; }
  SIZE PageSizeMm() override;
  SIZE Resolution() override;
  // With pageCount given, only counts the pages into it.
  bool Render(TBaseStream* stream, int page, int dpi, bool monochrome, int* pageCount);
};
