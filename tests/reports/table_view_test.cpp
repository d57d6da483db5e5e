// The demo list under Xvfb: keys, selection, paging, the scroll scale of a
// long source, column widths with the header menu and the saved settings.
#include <algorithm>
#include <array>
#include <cstdio>
#include <vector>

#include "core/app_ini.h"
#include "demo_list_fixture.h"

namespace {

// The current cell starts at row 0, column 0 and each check builds on where the key before it left
// the cell, so inserting or reordering keys shifts the later numbers. PressKey takes Shift and
// then Ctrl as its last two arguments.
TEST(TableViewKeys, ArrowsPagesHomeEndMoveTheCurrentCell) {
  DemoList list(MakeDemoRowSource(100), tvsVertLines | tvsHorzLines | tvsBlocks);
  TTableView* v = list.View;
  char caption[128] = {};
  GetWindowTextA(list.Host->HWnd, caption, sizeof caption);
  EXPECT_EQ(std::string(caption), Utf8ToAnsi("Демонстрационный список")) << "the title goes to the host";
  EXPECT_EQ(v->CurRow, 0);
  PressKey(v, VK_DOWN);
  PressKey(v, VK_DOWN);
  EXPECT_EQ(v->CurRow, 2);
  PressKey(v, VK_UP);
  EXPECT_EQ(v->CurRow, 1);
  PressKey(v, VK_RIGHT);
  EXPECT_EQ(v->CurColumn, 1);
  PressKey(v, VK_END);
  EXPECT_EQ(v->CurColumn, 4);
  PressKey(v, VK_HOME);
  EXPECT_EQ(v->CurColumn, 0);

  // The page length is measured from the painted view, not written in as a number, because it
  // depends on the window and font size. Each read of LastRow in this test follows a Repaint for
  // that reason.
  Repaint(v);
  int page = v->LastRow - v->TopRow;
  // A page of one row could not be told from an arrow key, so the paging checks need a larger one.
  ASSERT_GT(page, 1);
  PressKey(v, VK_NEXT);
  // The cell stood on row 1, so with a page of 12, for example, it lands on row 13. Page Up below
  // must undo exactly that and return to row 1.
  EXPECT_EQ(v->CurRow, 1 + page);
  Repaint(v);
  EXPECT_GE(v->LastRow, v->CurRow) << "the current row is scrolled into view";
  PressKey(v, VK_PRIOR);
  EXPECT_EQ(v->CurRow, 1);
  // With Ctrl the page keys jump to the ends of the source: row 99 is the last of 100 rows counted
  // from 0.
  PressKey(v, VK_NEXT, false, true);
  EXPECT_EQ(v->CurRow, 99);
  Repaint(v);
  EXPECT_EQ(v->LastRow, 99);
  EXPECT_GT(v->TopRow, 0);
  PressKey(v, VK_PRIOR, false, true);
  EXPECT_EQ(v->CurRow, 0);
  EXPECT_EQ(v->TopRow, 0);
  PressKey(v, VK_UP);
  EXPECT_EQ(v->CurRow, 0) << "no row above the first";

  // Ctrl+Left and Right move the find column, Ctrl+Up and Down do nothing.
  PressKey(v, VK_RIGHT, false, true);
  // The find column and the current column are separate state: the Ctrl key moves the first to 1
  // and leaves the second at 0.
  EXPECT_EQ(v->FindColumn, 1);
  EXPECT_EQ(v->CurColumn, 0);
  PressKey(v, VK_DOWN, false, true);
  EXPECT_EQ(v->CurRow, 0);
}

// The plain Down sets the anchor at row 1, column 0. Two shifted Downs and a shifted Right then
// carry the far corner to row 3, column 1, and both corners belong to the selection.
TEST(TableViewKeys, ShiftExtendsABlockThatAPlainMoveRemoves) {
  DemoList list(MakeDemoRowSource(50), tvsBlocks);
  TTableView* v = list.View;
  PressKey(v, VK_DOWN);
  PressKey(v, VK_DOWN, true);
  PressKey(v, VK_DOWN, true);
  PressKey(v, VK_RIGHT, true);
  TCellRange r{};
  ASSERT_TRUE(TableViewSelection(v, r));
  EXPECT_EQ(r.Top, 1);
  EXPECT_EQ(r.Bottom, 3);
  EXPECT_EQ(r.Left, 0);
  EXPECT_EQ(r.Right, 1);
  // Shift+Up moves the far corner back from row 3 to row 2 while the anchor row stays, so the
  // block shrinks and is not started anew.
  PressKey(v, VK_UP, true);
  ASSERT_TRUE(TableViewSelection(v, r));
  EXPECT_EQ(r.Bottom, 2);
  PressKey(v, VK_DOWN);
  EXPECT_FALSE(TableViewHasBlock(v));

  // Selecting all covers the demo source's five columns, 0 to 4, and its 50 rows, 0 to 49,
  // regardless of the current cell.
  ExecuteCommand(v, cmSelectAll, false);
  ASSERT_TRUE(TableViewSelection(v, r));
  EXPECT_EQ(r.Right, 4);
  EXPECT_EQ(r.Bottom, 49);

  // The status line sums the number cells of the selection.
  DemoList summing(MakeDemoRowSource(10), tvsBlocks | tvsStatusSum | tvsRowCursor);
  // One shifted Down selects rows 0 and 1. The first status text counts from 1: first row, last
  // row, the number of rows selected in brackets, then the total of 10.
  PressKey(summing.View, VK_DOWN, true);
  auto status = TableViewStatusLine(summing.View);
  ASSERT_EQ(status.size(), 2u);
  EXPECT_EQ(status[0], "1-2(2)/10");
  // The two amounts add up to 279.19. The comparison stops after four characters, so the way the
  // fraction is written does not matter here.
  EXPECT_EQ(status[1].substr(0, 4), "=279") << status[1] << ": 100.00 and 179.19";

  // With no style flags the same key moves the cell but makes no block, and the select-all command
  // reports that it was not carried out.
  DemoList plain(MakeDemoRowSource(10), 0);
  PressKey(plain.View, VK_DOWN, true);
  EXPECT_FALSE(TableViewHasBlock(plain.View)) << "without block selection Shift only moves";
  EXPECT_EQ(plain.View->CurRow, 1);
  EXPECT_FALSE(ExecuteCommand(plain.View, cmSelectAll, false));
}

// The status line adds money exactly: amounts a double cannot hold to the
// kopeck, and many small ones, sum to the kopeck.
TEST(TableViewKeys, StatusSumAddsMoneyExactly) {
  // A one-column source whose cells are handed in as text, so each case controls the exact digits
  // that reach the sum.
  struct Amounts : TRowSource {
    std::vector<std::string> Cells;
    int RowCount() override { return int(Cells.size()); }
    int ColumnCount() override { return 1; }
    std::string HeaderText(int) override { return "S"; }
    int32_t HeaderValue(int) override { return 24 | tcRight; }
    void ReadRow(int row, std::vector<std::string>& texts, std::vector<int32_t>& values) override {
      texts = {Cells[size_t(row)]};
      values = {tcRight};
    }
    uint8_t ColumnKind(int) override { return 1; }
  };
  // The thirty cells of 0.1 must give exactly 3, although 0.1 has no exact binary form. In the
  // last case 9999999999.99 - 0.99 leaves 9999999999, and the added millionth must survive. The
  // expected texts carry no padding zeros.
  const struct {
    std::vector<std::string> Cells;
    const char* Sum;
  } cases[] = {
      {{"1234567890123.45", "0.01"}, "1234567890123.46"},
      {std::vector<std::string>(30, "0.1"), "3"},
      {{"9999999999.99", "-0.99", "0.000001"}, "9999999999.000001"},
  };
  for (const auto& c : cases) {
    auto source = std::make_unique<Amounts>();
    // The cells are filled in before the move below, after which this pointer no longer holds the
    // source.
    source->Cells = c.Cells;
    DemoList list(std::move(source), tvsBlocks | tvsStatusSum | tvsRowCursor);
    ExecuteCommand(list.View, cmSelectAll, false);
    std::string shown;
    // Keeps digits, minus and dot, and so drops the leading equals sign and any grouping marks.
    // The decimal separator has to be a dot for the fraction to stay apart from the whole part.
    for (char ch : TableViewStatusSum(list.View))
      if (ch == '-' || ch == '.' || (ch >= '0' && ch <= '9')) shown += ch;
    EXPECT_EQ(shown, c.Sum) << c.Cells[0];
  }
}

// Sends the same Enter key from a data row and from the append row, and compares the commands that
// arrive at the view.
TEST(TableViewKeys, EnterOpensTheRowAndTheAppendRowMakesANewOne) {
  struct OpeningView : TRowSourceView {
    using TRowSourceView::TRowSourceView;
    std::vector<int> Commands;
    // The new-row command is enabled here whatever the base view answers, so that Enter on the
    // append row can reach DoCommand.
    bool CommandEnabled(uint16_t c) override { return c == cmNewRow || TRowSourceView::CommandEnabled(c); }
    void DoCommand(uint16_t& c) override {
      // The two commands are noted, set to 0 and kept from the base class, so nothing is really
      // opened or added. Other commands go on to the base as usual.
      if (c == cmOpenRow || c == cmNewRow) {
        Commands.push_back(c);
        c = 0;
        return;
      }
      TRowSourceView::DoCommand(c);
    }
  };
  TWindow host(nullptr, "host");
  host.Style = WS_OVERLAPPEDWINDOW | WS_VISIBLE;
  host.W = 400;
  host.H = 200;
  ASSERT_TRUE(host.CreateHandle());
  auto* v = new OpeningView(&host, tvsAppendRow, MakeDemoRowSource(5), "t", nullptr);
  v->W = 380;
  v->H = 160;
  ASSERT_TRUE(v->CreateHandle());
  TableViewReload(v);
  // Five source rows and the append row make six display rows.
  EXPECT_EQ(TableViewDisplayRows(v), 6);
  PressKey(v, VK_RETURN);
  // Ctrl+Page Down goes to the last display row, index 5. The source ends at index 4, so there is
  // no row object to return and TableViewCurrentRow gives null.
  PressKey(v, VK_NEXT, false, true);
  EXPECT_EQ(v->CurRow, 5) << "the append row can be current";
  EXPECT_EQ(TableViewCurrentRow(v), nullptr);
  PressKey(v, VK_RETURN);
  EXPECT_EQ(v->Commands, (std::vector<int>{cmOpenRow, cmNewRow}));
}

TEST(TableViewScrolling, ALongSourceScalesTheBarAndReadsOnlyThePage) {
  DemoList list(std::make_unique<CountingSource>(200000), tvsVertLines);
  TRowSourceView* v = list.View;
  // The scale doubles until the scaled row count fits: 200000 / 1, 200000 / 2, 200000 / 4. The
  // bar's maximum checked below is then 200000 / 4 = 50000.
  EXPECT_EQ(v->ScrollScale, 4) << "200000 and 100000 exceed 64000, 50000 does not";
  SCROLLINFO info{sizeof info, SIF_ALL};
  GetScrollInfo(v->HWnd, SB_VERT, &info);
  EXPECT_EQ(info.nMax, 50000);
  EXPECT_LT(v->RowsRead, 200) << "a reload and a paint read only the visible rows";

  // The counter starts again from 0, so the next limit covers just the thumb jump and its repaint,
  // not the first load.
  v->RowsRead = 0;
  info.fMask = SIF_POS;
  info.nPos = 30001;
  // The position is put both into the bar and into the message, so the result does not depend on
  // which of them the view reads. Bar positions begin at 1, so 30001 stands for row (30001 - 1) *
  // 4 = 120000.
  SetScrollInfo(v->HWnd, SB_VERT, &info, FALSE);
  SendMessageA(v->HWnd, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 30001), 0);
  EXPECT_EQ(v->TopRow, 120000);
  Repaint(v);
  EXPECT_LT(v->RowsRead, 100);
  EXPECT_EQ(TableViewShownCellText(v, 0, v->TopRow), "row 120000");

  SendMessageA(v->HWnd, WM_VSCROLL, SB_LINEDOWN, 0);
  EXPECT_EQ(v->TopRow, 120001);
  // A positive wheel delta turns away from the user, so one notch takes back the single row that
  // the line-down step added.
  SendMessageA(v->HWnd, WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), 0);
  EXPECT_EQ(v->TopRow, 120000);
  PressKey(v, VK_NEXT, false, true);
  Repaint(v);
  EXPECT_EQ(v->CurRow, 199999);
  EXPECT_EQ(v->LastRow, 199999);
  SendMessageA(v->HWnd, WM_VSCROLL, SB_LINEDOWN, 0);
  EXPECT_EQ(v->LastRow, 199999) << "no scrolling past the last row";
}

// The vertical bar's pixels down its middle, as the window shows them now.
std::vector<COLORREF> BarPixels(HWND window) {
  // Windows requires cbSize to be set before the call. If either rectangle cannot be had, the
  // result is empty, which the caller checks so that two failed reads do not compare as equal.
  SCROLLBARINFO bar{};
  bar.cbSize = sizeof bar;
  RECT frame{};
  std::vector<COLORREF> pixels;
  if (!GetScrollBarInfo(window, OBJID_VSCROLL, &bar) || !GetWindowRect(window, &frame)) return pixels;
  // The scroll bar lies outside the client area, so the window's own DC is needed. Its origin is
  // the window's top left corner, while the bar's rectangle is in screen coordinates, hence the
  // subtraction of the frame's corner.
  HDC dc = GetWindowDC(window);
  const int x = (bar.rcScrollBar.left + bar.rcScrollBar.right) / 2 - frame.left;
  for (int y = bar.rcScrollBar.top - frame.top; y < bar.rcScrollBar.bottom - frame.top; ++y)
    pixels.push_back(GetPixel(dc, x, y));
  ReleaseDC(window, dc);
  return pixels;
}

// The thumb's top edge as an offset within the bar, or -1 when the bar cannot be queried.
int ThumbTopOf(HWND window) {
  SCROLLBARINFO bar{};
  bar.cbSize = sizeof bar;
  return GetScrollBarInfo(window, OBJID_VSCROLL, &bar) ? int(bar.xyThumbTop) : -1;
}

// The bar is redrawn only when it looks different: after every page, step
// and jump it holds the view's position and shows what a full repaint of
// the frame shows.
TEST(TableViewScrolling, TheBarShowsThePositionAfterEveryMove) {
  DemoList list(std::make_unique<CountingSource>(200000), tvsVertLines);
  TRowSourceView* v = list.View;
  // Both outcomes are counted, so the run is known to have covered moves that shift the thumb and
  // moves that leave it where it was.
  int thumbMoves = 0, stillThumb = 0;
  for (int move = 0; move < 40; ++move) {
    const int before = ThumbTopOf(v->HWnd);
    // Moves 20 and 21 jump to the end and back to the top. Among the others, 6, 13, 27 and 34 are
    // single steps and the rest are pages.
    if (move == 20) PressKey(v, VK_NEXT, false, true);
    else if (move == 21) PressKey(v, VK_PRIOR, false, true);
    else PressKey(v, move % 7 == 6 ? VK_DOWN : VK_NEXT);
    Repaint(v);
    SCROLLINFO info{sizeof info, SIF_POS};
    ASSERT_TRUE(GetScrollInfo(v->HWnd, SB_VERT, &info));
    // The division drops the remainder and the position is at least 1. At scale 4 top row 0 gives
    // 1 / 4 = 0, raised to 1, and top row 7 gives 8 / 4 = 2.
    EXPECT_EQ(info.nPos, std::max(1, (v->TopRow + 1) / v->ScrollScale)) << move;
    ++(ThumbTopOf(v->HWnd) == before ? stillThumb : thumbMoves);
    // The pixels must be taken before the forced redraw, which would paint over a stale bar.
    // RDW_FRAME includes the bar in that redraw, and RDW_UPDATENOW finishes it before the second
    // reading.
    const std::vector<COLORREF> shown = BarPixels(v->HWnd);
    ASSERT_FALSE(shown.empty());
    RedrawWindow(v->HWnd, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW);
    EXPECT_EQ(shown, BarPixels(v->HWnd)) << "move " << move;
  }
  EXPECT_GE(thumbMoves, 2) << "the jumps to the end and back";
  // A page is a tiny part of 200000 rows, far less than a pixel of the bar, so many moves leave
  // the thumb in place.
  EXPECT_GT(stillThumb, 2);
}

TEST(TableViewColumns, ColsWidTextReadsAndWritesTheSame) {
  struct Case {
    const char* text;
    std::vector<int> widths;  // columns 0.. ; -1 default
    const char* written;
  };
  // In the third case spaces around a number are accepted, while the letter, the empty field and
  // 70000 leave their columns at -1 without shifting the ones after them. Written back, a default
  // column is an empty field, and defaults at the end are dropped together with their commas.
  const Case cases[] = {
      {",,40", {-1, -1, 40}, ",,40"},
      {"", {-1}, ""},
      {"10, 0 ,x,,70000,20", {10, 0, -1, -1, -1, 20}, "10,0,,,,20"},
      {"99999", {-1}, ""},
  };
  for (const Case& c : cases) {
    std::array<int, kMaxUserColumns> widths;
    widths.fill(-1);
    ReadColumnWidthsText(c.text, 1024, widths);
    // Just the listed columns are compared one by one. A stray width further on would still show
    // up in the written text checked next.
    for (size_t i = 0; i < c.widths.size(); ++i) EXPECT_EQ(widths[i], c.widths[i]) << c.text << " column " << i;
    EXPECT_EQ(ColumnWidthsText(widths), c.written) << c.text;
  }
  std::array<int, kMaxUserColumns> many;
  many.fill(-1);
  std::string text;
  // The text has 130 fields, two more than are read, so index 127 is the last one to receive a
  // value.
  for (int i = 0; i < 130; ++i) text += "5,";
  ReadColumnWidthsText(text, 1024, many);
  EXPECT_EQ(many[127], 5) << "128 fields are read, the rest ignored";
}

// What one header menu contained when it was offered, and the command the recorder gives back as
// the user's choice.
struct MenuSeen {
  std::vector<std::pair<UINT, UINT>> items;  // command, state
  std::vector<std::string> texts;
  int answer = 0;
};
// RecordMenu has no parameter for a context, so it finds its record through this pointer, which
// must be set before a menu is opened.
MenuSeen* g_menu = nullptr;

// Takes the place of the real menu tracking: it copies the items and returns the prepared answer
// at once, where a real popup would wait for a click.
int RecordMenu(HMENU menu, HWND, POINT) {
  for (int i = 0; i < GetMenuItemCount(menu); ++i)
  {
    // Items are addressed by position, which also reaches entries that have no command of their
    // own.
    g_menu->items.push_back({GetMenuItemID(menu, i), GetMenuState(menu, UINT(i), MF_BYPOSITION)});
    char text[128] = {};
    GetMenuStringA(menu, UINT(i), text, sizeof text, MF_BYPOSITION);
    g_menu->texts.push_back(text);
  }
  return g_menu->answer;
}

UINT StateOf(const MenuSeen& seen, UINT command) {
  for (auto& [id, state] : seen.items)
    if (id == command) return state;
  return 0xFFFFFFFF;
}

TEST(TableViewColumns, HeaderMenuHidesAndRestoresAndWidthsSurviveInTheIni) {
  char folder[MAX_PATH];
  GetTempPathA(MAX_PATH, folder);
  TTableView::SettingsFile = std::string(folder) + "tableview_test.ini";
  // A file left behind by an interrupted run would otherwise bring its widths into this one.
  DeleteFileA(TTableView::SettingsFile.c_str());
  {
    DemoList list(MakeDemoRowSource(20), tvsVertLines);
    TTableView* v = list.View;
    RECT cell{};
    // View columns count the pointer columns first, so a data column's index has to be shifted by
    // their number.
    int sc = v->PointerColumns + 1;  // data column 1
    ASSERT_TRUE(TableViewCellRect(v, sc, 0, cell));
    int natural = cell.right - cell.left;
    EXPECT_EQ(natural, TableViewColumnWidthFor(v, 10)) << "ten characters and the inset";

    MenuSeen seen;
    seen.answer = cmHideColumn;
    g_menu = &seen;
    TableHeaderMenuTracker = RecordMenu;
    POINT p{(cell.left + cell.right) / 2, 3};
    // SendMessage returns after the view has handled the click, so the record is filled and the
    // answer carried out by the next line. The y of 3 lies in the header.
    SendMessageA(v->HWnd, WM_RBUTTONUP, 0, MAKELPARAM(p.x, p.y));
    EXPECT_EQ(v->UserWidths[1], 0) << "hidden";
    EXPECT_TRUE(StateOf(seen, cmDefaultWidth) & MF_CHECKED) << "it had its default width";
    EXPECT_TRUE(StateOf(seen, cmHeaderSortUp) & MF_GRAYED) << "the demo list does not sort";
    EXPECT_TRUE(StateOf(seen, cmHeaderUnsorted) & MF_CHECKED);
    ASSERT_FALSE(seen.texts.empty());
    EXPECT_EQ(seen.texts[0], Utf8ToAnsi("Скрыть столбец"));

    // A drag of a header border sets a width of the user's.
    Repaint(v);
    ASSERT_TRUE(TableViewCellRect(v, sc + 1, 0, cell));  // column 2 now follows the hidden one
    // The drag is set up by writing the view's state directly, and the button-up then finishes it:
    // the new width is the line's x less the column's left edge, 77.
    v->ResizeColumn = sc + 1;
    v->ResizeLineX = cell.left + 77;
    SendMessageA(v->HWnd, WM_LBUTTONUP, 0, MAKELPARAM(cell.left + 77, 3));
    EXPECT_EQ(v->UserWidths[2], 77);
    // The widths are saved before the reset to defaults further down, so the file still holds
    // column 0 as default, column 1 hidden and column 2 at 77 for the second block.
    TableViewSaveSettings(v, TableViewSettingsName(v));
    EXPECT_EQ(IniReadString(TTableView::SettingsFile, "DemoTable", "ColsWid", "?").Str(), ",0,77");

    seen = MenuSeen{};
    seen.answer = cmDefaultWidths;
    // An x of 2 falls on the pointer column. There is no data column to hide there, but resetting
    // all widths still works.
    SendMessageA(v->HWnd, WM_RBUTTONUP, 0, MAKELPARAM(2, 3));
    EXPECT_TRUE(StateOf(seen, cmHideColumn) & MF_GRAYED) << "over the pointer column";
    EXPECT_EQ(v->UserWidths[1], -1);
    EXPECT_EQ(v->UserWidths[2], -1);
    // The hook is taken off while the record it writes to through g_menu still exists.
    TableHeaderMenuTracker = nullptr;
  }
  {
    DemoList again(MakeDemoRowSource(20), tvsVertLines);
    TableViewLoadSettings(again.View, TableViewSettingsName(again.View));
    EXPECT_EQ(again.View->UserWidths[0], -1);
    EXPECT_EQ(again.View->UserWidths[1], 0);
    EXPECT_EQ(again.View->UserWidths[2], 77);
    Repaint(again.View);
    RECT cell{};
    ASSERT_TRUE(TableViewCellRect(again.View, again.View->PointerColumns + 2, 0, cell));
    EXPECT_EQ(cell.right - cell.left, 77);
  }
  DeleteFileA(TTableView::SettingsFile.c_str());
  // The file name is static and shared by all table views, so it is cleared for the tests that
  // follow.
  TTableView::SettingsFile.clear();
}

TEST(TableViewReload, NestedReloadsAreIgnoredAndRefusedFoldersKeepTheLevel) {
  struct FolderView : TRowSourceView {
    using TRowSourceView::TRowSourceView;
    // NestedAnswer starts at -1, so a nested call that never took place cannot pass for one that
    // was refused, which gives 0.
    int Loads = 0, NestedAnswer = -1;
    bool Refuse = false;
    bool LoadData() override {
      ++Loads;
      // The reload is asked for from inside the second load alone. Were it let through, Loads
      // would reach 3, and the condition would stop it from recursing further.
      if (Loads == 2) NestedAnswer = TableViewReload(this) ? 1 : 0;
      return true;
    }
    bool IsFolderRow(int row) override { return row % 2 == 0; }
    bool EnterFolder(int) override { return !Refuse; }
  };
  TWindow host(nullptr, "host");
  host.Style = WS_OVERLAPPEDWINDOW | WS_VISIBLE;
  host.W = 400;
  host.H = 240;
  ASSERT_TRUE(host.CreateHandle());
  auto* v = new FolderView(&host, tvsFolders, MakeDemoRowSource(12), "t", nullptr);
  v->W = 380;
  v->H = 200;
  ASSERT_TRUE(v->CreateHandle());
  EXPECT_TRUE(TableViewReload(v));
  EXPECT_TRUE(TableViewReload(v));
  EXPECT_EQ(v->NestedAnswer, 0) << "a reload from inside LoadData is ignored";
  EXPECT_EQ(v->Loads, 2);

  // The column comes before the row here: this is column 1, row 4. Row 4 is even and so a folder,
  // which lets the failure below come from EnterFolder alone.
  TableViewGoTo(v, 1, 4);
  v->Refuse = true;
  EXPECT_FALSE(TableViewEnterLevel(v, 4));
  EXPECT_EQ(TableViewLevel(v), 0);
  EXPECT_EQ(v->CurRow, 4);
  EXPECT_EQ(v->CurColumn, 1);
  TableViewLeaveLevel(v);
  EXPECT_EQ(v->CurRow, 4) << "leaving level 0 does nothing";

  v->Refuse = false;
  SetFocus(v->HWnd);
  // Entering puts the cell on row 0 of the new level, and Escape must bring back both the row and
  // the column that were current before.
  PressKey(v, VK_RETURN);  // row 4 is a folder
  EXPECT_EQ(TableViewLevel(v), 1);
  EXPECT_EQ(v->CurRow, 0);
  PressKey(v, VK_ESCAPE);
  EXPECT_EQ(TableViewLevel(v), 0);
  EXPECT_EQ(v->CurRow, 4) << "the position before the folder comes back";
  EXPECT_EQ(v->CurColumn, 1);
}

TEST(TableViewMouse, ClicksMoveTheCellAndAHeaderClickPicksTheFindColumn) {
  DemoList list(MakeDemoRowSource(30), tvsBlocks);
  TTableView* v = list.View;
  RECT cell{};
  ASSERT_TRUE(TableViewCellRect(v, v->PointerColumns + 2, 3, cell));
  SendMessageA(v->HWnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(cell.left + 4, cell.top + 3));
  EXPECT_EQ(v->CurColumn, 2);
  EXPECT_EQ(v->CurRow, 2);
  // The click falls on the header line of data column 3: it changes the find column and leaves the
  // current row at 2.
  ASSERT_TRUE(TableViewCellRect(v, v->PointerColumns + 3, 0, cell));
  SendMessageA(v->HWnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(cell.left + 4, cell.top + 3));
  EXPECT_EQ(v->FindColumn, 3);
  EXPECT_EQ(v->CurRow, 2);
}

// The base view prints nothing of itself: a list window enables printing,
// a chooser or a dialog's list does not. Ctrl+C copies in a plain view only
// with the switch that asks for it.
TEST(TableViewCommands, PrintingAndCtrlCAreForTheViewsThatAskForThem) {
  DemoList list(MakeDemoRowSource(5), 0);
  for (uint16_t command : std::initializer_list<uint16_t>{cmPrint, cmPrintPreview, cmPrintNow}) {
    // The qualified name calls the base class's answer directly, and the next line asks the same
    // object through its override.
    EXPECT_FALSE(list.View->TTableView::CommandEnabled(command)) << command;
    EXPECT_TRUE(list.View->CommandEnabled(command)) << command;
  }
  struct Copying : TRowSourceView {
    using TRowSourceView::TRowSourceView;
    int Copies = 0;
    bool CommandEnabled(uint16_t command) override { return command == cmCopy || TRowSourceView::CommandEnabled(command); }
    void DoCommand(uint16_t& command) override {
      if (command == cmCopy) {
        ++Copies;
        command = 0;
        return;
      }
      TRowSourceView::DoCommand(command);
    }
  };
  DemoList copying(MakeDemoRowSource(5), 0);
  // This view is a second child in the host that the DemoList made, so that host must outlive the
  // key presses below.
  auto* view = new Copying(copying.Host, 0, MakeDemoRowSource(5), "copy", "CopyDemo");
  ASSERT_TRUE(view->CreateHandle());
  SetFocus(view->HWnd);
  // It is static so that the lambda can read it without a capture, and the hook sees each new
  // value without being set again.
  static bool altAccel = false;
  TableViewCtrlCCopies = [] { return altAccel; };
  for (bool switchOn : {false, true}) {
    altAccel = switchOn;
    // Copies runs on across both rounds, so each round compares the difference: none with the
    // switch off, one with it on.
    const int before = view->Copies;
    PressKeyIn(view->HWnd, 'C', false, true);
    EXPECT_EQ(view->Copies - before, switchOn ? 1 : 0) << switchOn;
  }
  TableViewCtrlCCopies = nullptr;
}

}  // namespace
