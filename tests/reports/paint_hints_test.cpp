// Partial repaints, cell hints, the drag that scrolls, the view's own
// settings store and the export's digit grouping.
#include <map>
#include <string>
#include <vector>

#include "demo_list_fixture.h"
#include "reports/sheet_binding.h"
#include "reports/table_status_bar.h"
#include "ui/hint_window.h"
#include "core/number_display.h"

namespace {

// The view's client area as pixels.
std::vector<COLORREF> Picture(HWND window) {
  // The pixels are copied from the window's own DC, so the result is what the last paint left on
  // screen; nothing is asked to paint again here. A window covering the view would show up in the
  // copy.
  RECT r{};
  GetClientRect(window, &r);
  HDC dc = GetDC(window);
  HDC memory = CreateCompatibleDC(dc);
  HBITMAP bitmap = CreateCompatibleBitmap(dc, r.right, r.bottom);
  HGDIOBJ old = SelectObject(memory, bitmap);
  BitBlt(memory, 0, 0, r.right, r.bottom, dc, 0, 0, SRCCOPY);
  // GetDIBits requires that the bitmap is not selected into a device context, so the old one goes
  // back first.
  SelectObject(memory, old);
  // The negative height asks for rows from top to bottom. At 32 bits a row needs no padding, so
  // width times height elements hold the picture exactly.
  BITMAPINFOHEADER info{sizeof info, r.right, -r.bottom, 1, 32};
  std::vector<COLORREF> pixels(size_t(r.right) * size_t(r.bottom));
  GetDIBits(memory, bitmap, 0, UINT(r.bottom), pixels.data(), reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(window, dc);
  return pixels;
}

// RDW_UPDATENOW has the paint done before RedrawWindow returns; the null rectangle and region mark
// the whole client area.
void FullRepaintNow(TTableView* view) {
  RedrawWindow(view->HWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  PumpMessages();
}

TEST(TableViewPainting, AMoveRepaintsTwoRowsAndLooksLikeAFullPaint) {
  // Both cursor kinds run through the same steps: first without tvsRowCursor, then with it.
  for (uint16_t style : {uint16_t(tvsVertLines | tvsHorzLines | tvsBlocks), uint16_t(tvsRowCursor | tvsHorzLines | tvsBlocks)}) {
    DemoList list(MakeDemoRowSource(30), style);
    TTableView* v = list.View;
    ASSERT_EQ(GetFocus(), v->HWnd);
    // This clears any pending update region, so the first step's paint covers just what that step
    // invalidated.
    FullRepaintNow(v);
    // Steps and whether each must paint the whole grid.
    struct Step {
      int key;
      bool shift, full;
    };
    // The steps build on each other. The plain moves repaint partially; Shift+Down makes a block,
    // the next Down removes it, and both need the whole grid, as does the final page down because
    // the rows shift.
    const Step steps[] = {
        {VK_DOWN, false, false}, {VK_DOWN, false, false}, {VK_UP, false, false},
        {VK_DOWN, true, true},   // a block
        {VK_DOWN, false, true},  // the block goes
        {VK_DOWN, false, false}, {VK_NEXT, false, true},  // paging scrolls
    };
    for (const Step& step : steps) {
      // The counters are read anew for each step because the comparison paint at the end of the
      // previous step may have moved them.
      int full = v->FullPaints, partial = v->PartialPaints;
      PressKey(v, step.key, step.shift);
      Repaint(v);
      // Together the two checks demand exactly one paint per step and of the right kind: a step
      // that paints twice, or not at all, fails too.
      EXPECT_EQ(v->FullPaints - full, step.full ? 1 : 0) << "style " << style << " key " << step.key;
      EXPECT_EQ(v->PartialPaints - partial, step.full ? 0 : 1) << "style " << style << " key " << step.key;
      // The picture has to be taken before the full repaint, which would cover up anything the
      // partial paint left wrong.
      std::vector<COLORREF> moved = Picture(v->HWnd);
      FullRepaintNow(v);
      EXPECT_TRUE(moved == Picture(v->HWnd)) << "the grid after the step looks as a full paint draws it, style "
                                            << style << " key " << step.key;
    }
  }
}

// A demo list with a hint on every cell of column 2 but on row 0.
class HintedView : public TRowSourceView {
 public:
  using TRowSourceView::TRowSourceView;
  bool HintsEnabled() override { return true; }
  // The empty text for other columns and for row 0 means no hint. Row 3 of column 2 gives "hint
  // 3". The reference parameter is left untouched.
  ShortStr CellHint(int row, int column, int&) override {
    if (column != 2 || row == 0) return {};
    return ShortStr(("hint " + std::to_string(row)).c_str());
  }
};

struct HintedList {
  HintedList() {
    Host = new TWindow(nullptr, "host");
    Host->Style = WS_OVERLAPPEDWINDOW | WS_VISIBLE;
    Host->X = 10, Host->Y = 10, Host->W = 640, Host->H = 300;
    // The constructor uses EXPECT because googletest's fatal assertions return a void expression,
    // which a constructor may not do.
    EXPECT_TRUE(Host->CreateHandle());
    RECT client{};
    GetClientRect(Host->HWnd, &client);
    View = new HintedView(Host, 0, MakeDemoRowSource(20), "hinted", nullptr);
    // The view gets the host's client size before its handle is created, so it opens filling the
    // host.
    View->W = client.right, View->H = client.bottom;
    EXPECT_TRUE(View->CreateHandle());
    TableViewReload(View);
    SetFocus(View->HWnd);
    Repaint(View);
  }
  // Deleting Host is the only cleanup; View was created with Host as its parent and must not be
  // deleted separately by a test.
  ~HintedList() { delete Host; }
  TWindow* Host;
  HintedView* View;
};

// Takes data coordinates, column first, turns them into display coordinates and then into pixels.
// The point lies 5 right of and 3 below the cell's top left corner, so it is inside the cell and
// not on its border. The cell has to be on display, or the expectations fail.
POINT CellPoint(TTableView* v, int column, int row) {
  int sc = 0, sr = 0;
  RECT cell{};
  EXPECT_TRUE(TableViewCellToDisplay(v, column, row, sc, sr));
  EXPECT_TRUE(TableViewCellRect(v, sc, sr, cell));
  return POINT{cell.left + 5, cell.top + 3};
}

// Both the real cursor and the message are needed: the message carries the position to the view,
// while the later timer check goes by where the cursor really is.
void MoveMouse(TTableView* v, POINT client) {
  POINT screen = client;
  ClientToScreen(v->HWnd, &screen);
  SetCursorPos(screen.x, screen.y);
  SendMessageA(v->HWnd, WM_MOUSEMOVE, 0, MAKELPARAM(client.x, client.y));
}

std::string CaptionOf(HWND window) {
  char text[256] = {};
  GetWindowTextA(window, text, sizeof text);
  return text;
}

TEST(TableViewHints, AHintOpensAfterTheRestAndGoesWhenTheMouseLeaves) {
  HintedList list;
  TTableView* v = list.View;
  MoveMouse(v, CellPoint(v, 1, 3));
  EXPECT_FALSE(v->HintTimerRunning) << "no hint in column 1";
  MoveMouse(v, CellPoint(v, 2, 3));
  EXPECT_TRUE(v->HintTimerRunning);
  EXPECT_EQ(v->HintText.Str(), "hint 3");
  EXPECT_EQ(v->HintRow, 3);
  EXPECT_EQ(v->HintWindow, nullptr) << "it waits for the timer";

  // Sending the timer message directly spares the test the real waiting time and makes the moment
  // of opening certain.
  SendMessageA(v->HWnd, WM_TIMER, kHintTimer, 0);
  ASSERT_NE(v->HintWindow, nullptr);
  EXPECT_TRUE(IsWindowVisible(v->HintWindow->HWnd));
  EXPECT_EQ(CaptionOf(v->HintWindow->HWnd), "hint 3");
  RECT hint{};
  GetWindowRect(v->HintWindow->HWnd, &hint);
  // The hint is expected 10 pixels right of the left edge and 5 below the bottom of HintRect. That
  // rectangle is in client coordinates, GetWindowRect in screen coordinates, hence the conversion.
  POINT below{v->HintRect.left + 10, v->HintRect.bottom + 5};
  ClientToScreen(v->HWnd, &below);
  EXPECT_EQ(hint.left, below.x);
  EXPECT_EQ(hint.top, below.y);
  EXPECT_EQ(GetFocus(), v->HWnd) << "the hint takes no activation";
  THintWindow* shown = v->HintWindow;
  // The handle is kept apart from the object because the object may no longer be read once the
  // hint has closed.
  HWND shownHandle = shown->HWnd;
  SendMessageA(v->HWnd, WM_TIMER, kHintTimer, 0);
  // A timer tick with the cursor still in place must keep the same window, not close it and open
  // another.
  EXPECT_EQ(v->HintWindow, shown) << "the mouse is still there";

  // The mouse leaves the line: the next check hides it.
  POINT away = CellPoint(v, 1, 6);
  // Here just the cursor moves, with no WM_MOUSEMOVE, so the hint can go away only if the timer
  // handler looks up the cursor position itself.
  POINT screen = away;
  ClientToScreen(v->HWnd, &screen);
  SetCursorPos(screen.x, screen.y);
  SendMessageA(v->HWnd, WM_TIMER, kHintTimer, 0);
  EXPECT_EQ(v->HintWindow, nullptr);
  EXPECT_FALSE(IsWindow(shownHandle));
  EXPECT_FALSE(v->HintTimerRunning);

  // A key hides a waiting hint; the setting that turns hints off keeps them off.
  MoveMouse(v, CellPoint(v, 2, 4));
  EXPECT_TRUE(v->HintTimerRunning);
  PressKey(v, VK_DOWN);
  EXPECT_FALSE(v->HintTimerRunning);
  EXPECT_TRUE(v->HintText.Empty());
  // The option is global and is reset at the end of the test; the check between is non-fatal, so
  // the reset is reached either way.
  TableViewOptions.HintsOff = true;
  MoveMouse(v, CellPoint(v, 2, 5));
  EXPECT_FALSE(v->HintTimerRunning);
  TableViewOptions.HintsOff = false;
}

TEST(TableViewMouse, ADragBelowTheWindowScrollsAndExtendsTheBlock) {
  DemoList list(MakeDemoRowSource(200), tvsBlocks);
  TTableView* v = list.View;
  RECT client{};
  GetClientRect(v->HWnd, &client);
  int lastVisible = v->LastRow;
  ASSERT_GT(lastVisible, 3);
  POINT start = CellPoint(v, 1, 2);
  POINT beyond{start.x, client.bottom + 200};
  // The drag is queued before the button goes down. SendMessage returns when the button handler is
  // done, and the checks follow at once, so the handler itself must take these posted moves and
  // the release from the queue. Without the posted release it would have nothing to end the drag.
  for (int i = 0; i < 3; ++i) PostMessageA(v->HWnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(beyond.x, beyond.y));
  PostMessageA(v->HWnd, WM_LBUTTONUP, 0, MAKELPARAM(beyond.x, beyond.y));
  SendMessageA(v->HWnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(start.x, start.y));
  // Three moves below the window give three rows: with row 10 as the last visible one, the cursor
  // ends on row 13.
  EXPECT_EQ(v->CurRow, lastVisible + 3) << "one row further per step";
  EXPECT_GT(v->TopRow, 0);
  TCellRange block{};
  ASSERT_TRUE(TableViewSelection(v, block));
  // The block's top stays at row 2, where the button went down, while its bottom follows the
  // cursor.
  EXPECT_EQ(block.Top, 2);
  EXPECT_EQ(block.Bottom, lastVisible + 3);

  // Above the window it goes back up, one row a step.
  int top = v->TopRow;
  // The y of -100 travels as the low 16 bits in the message parameter, so the receiver has to read
  // it back as a signed value.
  PostMessageA(v->HWnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(start.x, -100));
  PostMessageA(v->HWnd, WM_LBUTTONUP, 0, MAKELPARAM(start.x, -100));
  POINT inside = CellPoint(v, 1, top + 1);
  SendMessageA(v->HWnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(inside.x, inside.y));
  // The single move takes the cursor to the row just above the former top, whatever row was
  // clicked: with top 3 the click is on row 4 and the cursor ends on row 2.
  EXPECT_EQ(v->CurRow, top - 1);
  EXPECT_EQ(v->TopRow, top - 1);
}

// A view that keeps its settings in memory.
class StoredView : public TRowSourceView {
 public:
  using TRowSourceView::TRowSourceView;
  bool UsesOwnSettingsStore() override { return true; }
  // Widths are kept per store name and column; a pair that was not written yields 0.
  int ReadColumnWidth(const ShortStr& store, int column) override {
    auto it = widths.find({store.Str(), column});
    return it == widths.end() ? 0 : it->second;
  }
  // The find and sort values ignore the store name, so there is one set of them for all stores.
  int ReadFindColumn(const ShortStr&) override { return find; }
  int ReadSortColumn(const ShortStr&) override { return sort; }
  bool ReadSortDescending(const ShortStr&) override { return descending; }
  void WriteColumnWidth(const ShortStr& store, int column, int width) override { widths[{store.Str(), column}] = width; }
  void WriteFindColumn(const ShortStr&, int column) override { find = column; }
  void WriteSortColumn(const ShortStr&, int column) override { sort = column; }
  void WriteSortDescending(const ShortStr&, bool flag) override { descending = flag; }

  // The values are static so that they outlive the view that wrote them and a second view can load
  // them.
  static std::map<std::pair<std::string, int>, int> widths;
  static int find, sort;
  static bool descending;
};
std::map<std::pair<std::string, int>, int> StoredView::widths;
int StoredView::find = -1, StoredView::sort = -1;
bool StoredView::descending = false;

TEST(TableViewSettings, AnOwnStoreKeepsWidthsFindAndSortIncludingTheDirection) {
  TWindow host(nullptr, "host");
  host.Style = WS_OVERLAPPEDWINDOW;
  ASSERT_TRUE(host.CreateHandle());
  std::string ini;
  {
    // The first view lives in its own scope and is gone before the second one loads, so nothing
    // can pass between them except through the store.
    StoredView v(&host, 0, MakeDemoRowSource(3), "stored", "StoredTable");
    v.UserWidths[0] = 50;
    v.UserWidths[3] = 90;
    v.FindColumn = 2;
    v.SortColumn = 1;
    v.SortDescending = true;
    TableViewSaveSettings(&v, TableViewSettingsName(&v));
  }
  // The extra parentheses keep the macro from splitting its argument at the comma inside the
  // braces.
  EXPECT_EQ((StoredView::widths[{"StoredTable", 0}]), 50);
  EXPECT_EQ((StoredView::widths[{"StoredTable", 1}]), -1) << "a default width is written as -1";
  EXPECT_EQ(StoredView::find, 2);
  EXPECT_TRUE(StoredView::descending);
  StoredView::widths[{"StoredTable", 5}] = 100000;  // wider than the desktop: ignored
  // The same names as for the first view lead to the same store name, "StoredTable".
  StoredView again(&host, 0, MakeDemoRowSource(3), "stored", "StoredTable");
  TableViewLoadSettings(&again, TableViewSettingsName(&again));
  EXPECT_EQ(again.UserWidths[0], 50);
  EXPECT_EQ(again.UserWidths[1], -1);
  EXPECT_EQ(again.UserWidths[3], 90);
  // The oversized width is dropped in favour of the default, -1, not cut down to a limit.
  EXPECT_EQ(again.UserWidths[5], -1);
  EXPECT_EQ(again.FindColumn, 2);
  EXPECT_EQ(again.SortColumn, 1);
  EXPECT_TRUE(again.SortDescending);
}

// Notes the digit-grouping switch each time a row is read.
class GroupingProbe : public CountingSource {
 public:
  GroupingProbe() : CountingSource(3) {}
  void ReadRow(int row, std::vector<std::string>& texts, std::vector<int32_t>& values) override {
    // The switch is noted before the base class builds the row's texts, so it is the state in
    // which they are made.
    seen.push_back((NumberDisplayOptions() & NumberDigitGrouping) != 0);
    CountingSource::ReadRow(row, texts, values);
  }
  std::vector<bool> seen;
};

TEST(XmlExport, DigitGroupingIsOffWhileTheCellsAreMade) {
  auto probe = std::make_unique<GroupingProbe>();
  // The list takes ownership of the probe, so this plain pointer is valid just as long as the list
  // lives.
  GroupingProbe* seen = probe.get();
  DemoList list(std::move(probe), 0);
  char folder[MAX_PATH];
  GetTempPathA(MAX_PATH, folder);
  std::string path = std::string(folder) + "tableview_grouping.xml";
  NumberDisplayOptions() |= NumberDigitGrouping;
  // Reads made while the list was being set up happened with another state of the switch and must
  // not count.
  seen->seen.clear();
  SheetExportOptions = path;
  EXPECT_EQ(ExportTableToApp(list.View, "XML"), 0);
  SheetExportOptions.clear();
  // At least one read for each of the three rows is required, because an empty record would also
  // pass the comparison that follows.
  ASSERT_GE(seen->seen.size(), 3u);
  EXPECT_EQ(seen->seen, std::vector<bool>(seen->seen.size(), false));
  EXPECT_TRUE(NumberDisplayOptions() & NumberDigitGrouping) << "switched on again";
  // The switch is global, so the test turns it off again for those that follow.
  NumberDisplayOptions() &= ~NumberDigitGrouping;
  DeleteFileA(path.c_str());
}

TEST(TableStatusBar, ShowsTheRowPositionAndTheSearchTextAsTheyChange) {
  // Both objects are held by pointer so that the list can be destroyed first, while the bar is
  // still alive.
  auto list = std::make_unique<DemoList>(MakeDemoRowSource(30), tvsRowCursor);
  TTableView* v = list->View;
  auto bar = std::make_unique<TTableStatusBar>(list->Host->HWnd, v);
  ASSERT_NE(bar->Handle(), nullptr);
  EXPECT_EQ(v->StatusBar, bar.get());
  FullRepaintNow(v);
  // The position counts from 1: row 0 of 30 is shown as "1/30".
  EXPECT_EQ(bar->PaintedItems(), std::vector<std::string>{"1/30"});
  PressKey(v, VK_DOWN);
  Repaint(v);
  EXPECT_EQ(bar->PaintedItems(), std::vector<std::string>{"2/30"});
  TypeText(v, "1");  // the search looks at the number column
  // This check is fatal because the next line reads element 0.
  ASSERT_EQ(bar->PaintedItems().size(), 2u);
  EXPECT_EQ(bar->PaintedItems()[0].back(), '1') << "the search text comes first";
  EXPECT_EQ(bar->PaintedItems(), TableViewStatusLine(v));
  // The view goes first: the bar shows nothing more of it.
  list.reset();
  // Asking the bar after its view is gone must give an empty list and not reach into the destroyed
  // view.
  EXPECT_TRUE(bar->Items().empty());
}

// A printout of the grid: no pointer column, black on white, and cells
// marked blue on the background the print setting asks for.
TEST(TableViewPrinting, BlueCellsGetTheirPrintMarkAndTheRestStaysWhite) {
  DemoList list(MakeDemoRowSource(6), tvsVertLines | tvsHorzLines);
  TTableView* v = list.View;
  RECT client{};
  GetClientRect(v->HWnd, &client);
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  // The bitmap is made for the screen DC: a fresh memory DC holds a monochrome bitmap, and one
  // compatible with it would have no greys.
  HBITMAP bitmap = CreateCompatibleBitmap(screen, client.right, client.bottom);
  ReleaseDC(nullptr, screen);
  HGDIOBJ old = SelectObject(memory, bitmap);
  TableViewOptions.BluePrintMark = 1;
  RECT all{0, 0, client.right, client.bottom};
  // A new bitmap's content is undefined, so it is filled white before the grid is drawn.
  FillRect(memory, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  TableViewPaintGrid(v, memory, SIZE{client.right, client.bottom}, pfPrinting | pfEnabled);
  TableViewOptions.BluePrintMark = 0;
  // Column 3 of rows 1 (blue) and 2 (plain), just inside the cell's right edge.
  int x = 0;
  // x follows the vertical lines, one pixel each, from the line at 0. With columns of 40 and 60
  // before an 80 wide column 3 the lines are at 0, 41 and 102, and x becomes 102 + 78 = 180,
  // inside the cell's 103 to 182. Columns with a negative data index are skipped because the
  // printout leaves them out.
  for (int sc = 0; sc < v->ShownColumns; ++sc) {
    if (v->ShownDataColumn[size_t(sc)] < 0) continue;
    if (v->ShownDataColumn[size_t(sc)] == 3) {
      x += v->ShownWidths[size_t(sc)] - 2;
      break;
    }
    x += v->ShownWidths[size_t(sc)] + 1;
  }
  // ShownHeights starts with the header, so data row n is at index n + 1. With a header of 20 and
  // rows of 16, row 1 gives 1 + 20 + 1 + 17 + 8 = 47, the middle of its pixels 39 to 54.
  auto rowMiddle = [&](int row) {
    int y = 1 + v->ShownHeights[0] + 1;
    for (int sr = 1; sr <= row; ++sr) y += v->ShownHeights[size_t(sr)] + 1;
    return y + v->ShownHeights[size_t(row + 1)] / 2;
  };
  EXPECT_EQ(GetPixel(memory, x, rowMiddle(1)), RGB(224, 224, 224)) << "a blue cell on light grey";
  EXPECT_EQ(GetPixel(memory, x, rowMiddle(2)), RGB(255, 255, 255));
  EXPECT_EQ(GetPixel(memory, 0, rowMiddle(2)), RGB(0, 0, 0)) << "the line left of the first column";
  EXPECT_EQ(GetPixel(memory, x, 0), RGB(0, 0, 0)) << "the line above the header";
  // A bitmap still selected into a DC cannot be deleted, so the old one is put back first.
  SelectObject(memory, old);
  DeleteObject(bitmap);
  DeleteDC(memory);
}

}  // namespace
