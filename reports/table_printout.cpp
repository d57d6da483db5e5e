// Pagination and page layout of the table printout.
#include "reports/table_printout.h"

#include <algorithm>
#include <ctime>
#include <memory>

#include "core/date_text.h"
#include "core/day_number.h"
#include "core/res_text.h"
#include "core/std_fonts.h"
#include "core/text_ops.h"
#include "reports/page_setup.h"
#include "reports/print_job.h"
#include "reports/print_preview.h"
#include "reports/table_view.h"
#include "ui/dib.h"
#include "ui/waiter.h"
#include "ui/window_base.h"

namespace {

constexpr int kDocumentNameLimit = 127;
constexpr int kGridFootRoom = 20;  // units kept free under the grid
// With none of these flags the grid gets the whole page. Date, day and time are left out because
// BottomBlock draws them with the bottom titles or not at all.
constexpr uint32_t kDecorations = psShowPages | psShowTitle | psShowTopTitle | psShowBottomTitle;
constexpr int kPrintSelection = 16;

uint32_t FlagsOf(const TPageSetup* setup) { return setup ? setup->Flags : 0; }

// Height of a line of the font in dc.
int LineHeight(HDC dc, HFONT font) {
  HGDIOBJ old = SelectObject(dc, font);
  TEXTMETRICA metrics{};
  GetTextMetricsA(dc, &metrics);
  SelectObject(dc, old);
  // At least 1, so that heights built on it cannot collapse to nothing.
  return std::max<int>(1, metrics.tmHeight + metrics.tmExternalLeading);
}

HFONT FontOr(int index) {
  HFONT font = StdFont(index);
  return font ? font : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

// The alignment stays set in dc, so each call sets its own. With right alignment x is the right
// edge of the text.
void DrawLine(HDC dc, int x, int y, const std::string& text, UINT align) {
  SetTextAlign(dc, align);
  TextOutA(dc, x, y, text.c_str(), static_cast<int>(text.size()));
}

}  // namespace

TTablePrintout::TTablePrintout(TTableView* view)
    : TPrintout(view, &ProgramPageSetup, nullptr), View(view) {
  if (!view) return;
  if (TWindowBase* frame = view->HWnd ? WindowObjectFromHandle(TableViewFrame(view)) : nullptr) Owner = frame;
  // Every print run takes the table font as it is now.
  if (view->PrivateFont) {
    DeleteObject(view->PrivateFont);
    view->PrivateFont = nullptr;
  }
  char caption[kDocumentNameLimit + 1] = {};
  if (view->HWnd) GetWindowTextA(TableViewFrame(view) ? TableViewFrame(view) : view->HWnd, caption, sizeof caption);
  // The window caption names the document; if it is empty, the view's own caption does, cut to the
  // same limit.
  DocumentName = caption[0] ? caption : std::string(view->GetCaption().View().substr(0, kDocumentNameLimit));
  SelectionOnly = TableViewHasBlock(view);
  // Laying out pages scrolls the view, so its position is kept here for the destructor.
  SavedFirstColumn = view->FirstColumn;
  SavedTopRow = view->TopRow;
}

TTablePrintout::~TTablePrintout() noexcept(false) {
  Pages.clear();
  // The view may be gone before the printout, so the pointer is tested before the position is put
  // back.
  if (View && IsValidPointer(View)) {
    View->FirstColumn = SavedFirstColumn;
    View->TopRow = SavedTopRow;
    if (View->HWnd) InvalidateRect(View->HWnd, nullptr, TRUE);
  }
}

// Runs once per pagination, so all pages carry the same time even if printing takes long. A text
// whose flag is off stays empty, which BottomBlock takes as absent.
void TTablePrintout::MakeTimeTexts() {
  const uint32_t flags = FlagsOf(PageSetup);
  ShortStr text;
  DateText.clear(), DayText.clear(), TimeText.clear();
  if (flags & psShowDate) {
    DayNumberToText(Today(), false, text);
    DateText = std::string(text.View());
  }
  int year, month, day, weekday;
  TodayParts(year, month, day, weekday);
  if (flags & psShowDay) {
    DayNameLong(weekday, text);
    DayText = std::string(text.View());
  }
  if (flags & psShowTime) {
    SYSTEMTIME now;
    GetLocalTime(&now);
    char clock[8];
    wsprintfA(clock, "%02d:%02d", now.wHour, now.wMinute);
    TimeText = clock;
  }
}

// Measures the top titles and, with draw, also paints them; answers the height used. Both runs
// must come to the same height, since the page breaks were found with the measuring run.
int TTablePrintout::TopBlock(HDC dc, bool draw) {
  const uint32_t flags = FlagsOf(PageSetup);
  HFONT linesFont = FontOr(sfTableColon), titleFont = FontOr(sfTableTitle);
  const int lineHeight = LineHeight(dc, linesFont);
  int bottom = 0;
  if (flags & psShowTopTitle) {
    const int linesHeight = static_cast<int>(titles_.TopLines.size()) * lineHeight;
    int linesTop = 0, linesLeft = 0, logoBottom = 0;
    std::unique_ptr<TDib> logo = titles_.Logo.empty() ? nullptr : TDib::Create(titles_.Logo.c_str());
    // A bitmap stored top down has a negative height, so the height is tested against 0 and used
    // without its sign.
    if (logo && logo->Width() > 0 && logo->Height() != 0) {
      const int pictureW = logo->Width(), pictureH = std::abs(logo->Height());
      int w = 0, h = 0;
      if (titles_.LogoAbove) {
        // A logo above the lines takes at most half the page height.
        h = std::min<int>(titles_.LogoHeight > 0 ? titles_.LogoHeight * lineHeight : lineHeight, PageExtent.cy / 2);
        int widest = PageExtent.cx;
        // Keeps room at the right for the page number, which stands on the same line.
        if (flags & psShowPages) {
          SIZE seven{};
          SelectObject(dc, linesFont);
          GetTextExtentPoint32A(dc, "0000000", 7, &seven);
          widest -= seven.cx;
        }
        w = MulDiv(h, pictureW, pictureH);
        // A logo too wide is narrowed and its height follows: a 400 by 200 picture at height 100
        // would be 200 wide; with 150 free it becomes 150 by 75.
        if (w > widest) w = std::max(0, widest), h = MulDiv(w, pictureH, pictureW);
        linesTop = h + lineHeight / 2 + 1;
      } else {
        const int target = std::max(titles_.LogoHeight > 0 ? titles_.LogoHeight * lineHeight : linesHeight, linesHeight);
        if (target > 0) {
          // A picture more than twice as wide as high is bound by its width: at a target of 60,
          // 300 by 100 becomes 120 by 40, while a square one becomes 60 by 60.
          if (pictureW > 2 * pictureH) w = 2 * target, h = MulDiv(w, pictureH, pictureW);
          else h = target, w = MulDiv(h, pictureW, pictureH);
          SIZE character{};
          SelectObject(dc, linesFont);
          GetTextExtentPoint32A(dc, "0", 1, &character);
          // The title lines start one digit's width to the right of the logo.
          linesLeft = w + character.cx;
        }
      }
      if (draw && w > 0 && h > 0) logo->Draw(dc, 0, 0, w, h);
      logoBottom = h;
    }
    HGDIOBJ old = SelectObject(dc, linesFont);
    for (size_t i = 0; i < titles_.TopLines.size(); ++i)
      if (draw) DrawLine(dc, linesLeft, linesTop + static_cast<int>(i) * lineHeight, titles_.TopLines[i], TA_LEFT | TA_TOP);
    SelectObject(dc, old);
    // The taller of lines and logo counts, with half a line of space below if there is anything at
    // all.
    bottom = std::max(linesTop + linesHeight, logoBottom);
    if (bottom > 0) bottom += lineHeight / 2;
  }
  if (flags & psShowTitle) {
    const int titleHeight = LineHeight(dc, titleFont);
    // The rule separates the title from what stands above it, so without top titles there is none.
    if (bottom > 0 && draw) {
      MoveToEx(dc, 0, bottom, nullptr);
      LineTo(dc, PageExtent.cx, bottom);
    }
    const int y = bottom + (bottom > 0 ? titleHeight / 2 : 0);
    if (draw) {
      HGDIOBJ old = SelectObject(dc, titleFont);
      DrawLine(dc, 0, y, std::string(View->GetTitle().View()), TA_LEFT | TA_TOP);
      SelectObject(dc, old);
    }
    bottom = y + titleHeight;
  }
  return bottom;
}

// Measures or draws the bottom titles, at the left, and the date, day and time, at the right. The
// block is set against the lower page edge and its height is answered.
int TTablePrintout::BottomBlock(HDC dc, bool draw) {
  const uint32_t flags = FlagsOf(PageSetup);
  // The date, day and time belong to the bottom titles.
  if (!(flags & psShowBottomTitle)) return 0;
  HFONT font = FontOr(sfTableColon);
  const int lineHeight = LineHeight(dc, font);
  const std::vector<std::string>& lines = titles_.BottomLines;
  std::vector<std::string> stamps;
  for (const std::string* t : {&DateText, &DayText, &TimeText})
    if (!t->empty()) stamps.push_back(*t);
  // The right-aligned texts by line.
  std::vector<std::string> right;
  auto join = [](const std::vector<std::string>& parts) {
    std::string s;
    for (const std::string& p : parts) s += (s.empty() ? "" : " ") + p;
    return s;
  };
  // The stamps adapt to the title lines: up to one line, all share a line; with two, date and day
  // stand above the time; with more, each has its own line.
  if (lines.size() <= 1) {
    if (!stamps.empty()) right.push_back(join(stamps));
  } else if (lines.size() == 2) {
    if (!TimeText.empty()) {
      std::vector<std::string> first;
      for (const std::string* t : {&DateText, &DayText})
        if (!t->empty()) first.push_back(*t);
      // If date and day are off, the first text is empty and the time still stands on the second
      // line.
      right = {join(first), TimeText};
    } else {
      right = stamps;
    }
  } else {
    right = stamps;
  }
  // The longer side sets the height: three title lines beside two stamps take three lines.
  const size_t count = std::max(lines.size(), right.size());
  if (count == 0) return 0;
  const int top = PageExtent.cy - static_cast<int>(count) * lineHeight;
  if (draw) {
    HGDIOBJ old = SelectObject(dc, font);
    for (size_t i = 0; i < lines.size(); ++i) DrawLine(dc, 0, top + int(i) * lineHeight, lines[i], TA_LEFT | TA_TOP);
    for (size_t i = 0; i < right.size(); ++i)
      DrawLine(dc, PageExtent.cx, top + int(i) * lineHeight, right[i], TA_RIGHT | TA_TOP);
    SelectObject(dc, old);
  }
  return static_cast<int>(count) * lineHeight;
}

// Lays out one page, on paper or as a measuring run. It scrolls the view to the page's start, and
// the caller must put FirstColumn and TopRow back. PageCount relies on the LastRow and LastColumn
// the view holds after this run to place the next page.
void TTablePrintout::LayOutPage(HDC dc, int number, const TTablePage& page, bool draw) {
  const uint32_t flags = FlagsOf(PageSetup);
  int top = 0, bottom = 0;
  View->FirstColumn = page.FirstColumn;
  View->TopRow = page.TopRow;
  if (flags & kDecorations) {
    // If titles are not wanted on each page, the first page of every column band still reserves
    // their height but the first band alone draws them, so rows on pages side by side stay level.
    if ((flags & psTitlesOnEach) || page.FirstRow)
      top = TopBlock(dc, draw && ((flags & psTitlesOnEach) || page.FirstBandColumn));
    if (flags & psShowPages) {
      HFONT font = FontOr(sfTableColon);
      if (draw) {
        HGDIOBJ old = SelectObject(dc, font);
        ShortStr text = LoadResString(kTextPageNumber);
        text += " ";
        text += IntToShort(number);
        DrawLine(dc, PageExtent.cx, 0, std::string(text.View()), TA_RIGHT | TA_TOP);
        SelectObject(dc, old);
      }
      // The page number shares the top line with the titles, so the larger height counts and not
      // the sum.
      top = std::max(top, LineHeight(dc, font));
    }
    if ((flags & psTitlesOnEach) || page.BottomTitles)
      bottom = BottomBlock(dc, draw && ((flags & psTitlesOnEach) || (page.FirstBandColumn && page.LastOfBand)));
  }
  POINT origin;
  GetWindowOrgEx(dc, &origin);
  // Moving the window origin up by top shifts the drawing down by as much, so the grid can be
  // painted from 0.
  SetWindowOrgEx(dc, origin.x, origin.y - top, nullptr);
  // Without decorations the grid takes the whole page.
  const int footRoom = (flags & kDecorations) ? kGridFootRoom : 0;
  const SIZE grid{PageExtent.cx, std::max(1L, PageExtent.cy - top - bottom - footRoom)};
  TCellRange block;
  const bool limit = SelectionOnly && TableViewSelection(View, block);
  if (limit) View->PrintLimit = block;
  View->PrintLimited = limit;
  TableViewPaintGrid(View, dc, grid, pfPrinting | (SelectionOnly ? kPrintSelection : 0));
  // Reset at once, so that later painting of the view is not held to the printed block.
  View->PrintLimited = false;
  SetWindowOrgEx(dc, origin.x, origin.y, nullptr);
}

// Finds the page breaks on the first call by measuring runs and keeps them in Pages for later
// calls. Pages run down all rows of one column band, then start again at the first row with the
// next band.
int TTablePrintout::PageCount() {
  if (!Pages.empty()) return static_cast<int>(Pages.size());
  // A call made while the pages are being worked out answers 0 instead of starting again; without
  // a view or printer the answer is 1.
  if (Paginating || !View || !PrinterDC) return Paginating ? 0 : 1;
  Paginating = true;
  StopPagination = false;
  titles_ = ReadPrintTitles();
  MakeTimeTexts();
  const int savedFirst = View->FirstColumn, savedTop = View->TopRow;
  View->Columns = View->ColumnCount();
  View->Rows = View->RowCount();
  int firstColumn = 0, lastColumn = View->Columns - 1, firstRow = 0, lastRow = View->Rows - 1;
  TCellRange block;
  if (SelectionOnly && TableViewSelection(View, block)) {
    firstColumn = block.Left, lastColumn = block.Right, firstRow = block.Top, lastRow = block.Bottom;
  }
  const int fixed = View->FixedColumnCount();
  // FirstColumn leaves out the fixed columns: with 2 fixed, a block starting at column 5 gives 3.
  const int bandStart = std::max(0, firstColumn - fixed);

  // Measured on a memory context made for the printer, so that text sizes match the printed page.
  HDC memory = CreateCompatibleDC(PrinterDC);
  BeginPageDC(memory, PageSizePixels());
  TWaiter* waiter = ShowWaiter(std::max(1, (lastColumn - firstColumn + 1) * std::max(1, lastRow - firstRow + 1)),
                               kTextPaginating, 0);
  TTablePage page{bandStart, firstRow, true, false, true, false};
  int done = 0;
  for (int guard = 0; guard < 100000; ++guard) {
    LayOutPage(memory, static_cast<int>(Pages.size()) + 1, page, false);
    if (View->LastRow < lastRow) {
      Pages.push_back(page);
      // Moves on by at least one row, even if the page had no room for a whole one.
      const int nextRow = std::max(page.TopRow + 1, View->LastRow + 1);
      done += (View->LastColumn - (fixed + page.FirstColumn) + 1) * (nextRow - page.TopRow);
      page = TTablePage{page.FirstColumn, nextRow, false, false, page.FirstBandColumn, false};
    } else if (!page.BottomTitles) {
      // The last rows fit without the bottom titles, so the page is measured again with room for
      // them. If the rows no longer fit, the page is kept and the rest goes to a further page.
      page.BottomTitles = true;
      continue;
    } else {
      page.LastOfBand = true;
      // A page starting where an earlier one did would mean no progress, so the run ends there.
      const bool repeats = std::any_of(Pages.begin(), Pages.end(), [&](const TTablePage& p) {
        return p.FirstColumn == page.FirstColumn && p.TopRow == page.TopRow;
      });
      if (repeats) break;
      Pages.push_back(page);
      if (View->LastColumn >= lastColumn) break;
      const int next = View->LastColumn + 1;
      // The next band begins after the last column shown: with 2 fixed columns and column 9 the
      // last, column 10 gives a FirstColumn of 8. It advances by at least one.
      page = TTablePage{std::max(page.FirstColumn + 1, next > fixed ? next - fixed : next), firstRow, true, false,
                        false, false};
    }
    // When stopped, the pages found so far remain and are the ones counted.
    if (!WaiterStep(waiter, done) || StopPagination) break;
  }
  DisposeObject(waiter);
  EndPageDC(memory);
  DeleteDC(memory);
  View->FirstColumn = savedFirst;
  View->TopRow = savedTop;
  Paginating = false;
  if (Pages.empty()) Pages.push_back(TTablePage{bandStart, firstRow, true, true, true, true});
  return static_cast<int>(Pages.size());
}

// Pages count from 1. The first call may run the whole pagination through PageCount.
bool TTablePrintout::HasPage(int page) { return page >= 1 && page <= PageCount(); }

// Draws the page from its stored start and puts the view's position back; a number outside the
// range draws nothing.
void TTablePrintout::PrintPage(HDC dc, int page, uint32_t, const RECT&) {
  if (!HasPage(page)) return;
  const int savedFirst = View->FirstColumn, savedTop = View->TopRow;
  LayOutPage(dc, page, Pages[static_cast<size_t>(page - 1)], true);
  View->FirstColumn = savedFirst;
  View->TopRow = savedTop;
}

// The printout lives until Print returns; its destructor then restores and repaints the view.
bool PrintTableView(TTableView* view, bool showDialog) {
  if (!view) return false;
  TTablePrintout printout(view);
  TPrintJob job;
  return job.Print(view, &printout, showDialog);
}

// The printout is handed to the preview; no pointer to it is kept here.
void PreviewTableView(TTableView* view) {
  if (view) ShowPrintPreview(view, new TTablePrintout(view));
}
