// Table windows over the demo list in a real MDI frame under Xvfb: the
// placement kept in the INI file, the embedded variant, the split window
// and its dragged bar, the routing of commands to the view.
#include <algorithm>
#include <cstdlib>
#include <random>

#include "core/app_ini.h"
#include "demo_list_fixture.h"
#include "reports/split_table_window.h"
#include "reports/table_window.h"
#include "tests/ui/window_picture.h"
#include "ui/mdi_windows.h"

namespace {

// The third name is the first with Dlg added, the section an embedded window uses when its view
// was given the first.
constexpr const char* kSection = "TableWinTest";
constexpr const char* kLowerSection = "TableWinLower";
constexpr const char* kDlgSection = "TableWinTestDlg";

// The demo list counting its loads.
class DemoView : public TRowSourceView {
 public:
  using TRowSourceView::TRowSourceView;
  int Loads = 0;
  bool LoadData() override {
    // Counted before the base class loads, so an attempt that fails is counted too.
    ++Loads;
    return TRowSourceView::LoadData();
  }
};

TTableView* MakeDemoView(TWindowBase* parent, int rows, const char* section) {
  return new DemoView(parent, tvsVertLines | tvsHorzLines, MakeDemoRowSource(rows),
                      Utf8ToAnsi("Демонстрационный список"), section);
}

TTableWindow* OpenTable(TWindowBase* parent, uint8_t kind, int rows = 40) {
  auto* window = TTableWindow::Create<TMadeTableWindow>(
      parent, kind, nullptr, Utf8ToAnsi("Операции").c_str(),
      [rows](TTableWindow& w, void*) { return MakeDemoView(&w, rows, kSection); });
  if (window && !window->CreateHandle()) DisposeObject(window);
  return window;
}

// The two panes differ in row count and settings section, so what one of them stores can be told
// from the other's.
class DemoSplit : public TSplitTableWindow {
 public:
  using TSplitTableWindow::TSplitTableWindow;
  TTableView* MakeTableView(void*) override { return MakeDemoView(this, 40, kSection); }
  TTableView* MakeLowerView(void*) override { return MakeDemoView(this, 10, kLowerSection); }
};

DemoSplit* OpenSplit(TWindowBase* client, int lowerRows) {
  auto* window = TTableWindow::Create<DemoSplit>(client, twSplit, nullptr, Utf8ToAnsi("Две части").c_str(), lowerRows);
  if (window && !window->CreateHandle()) DisposeObject(window);
  return window;
}

// A missing key gives "-", which keeps it apart from a key stored with an empty value.
std::string Ini(const char* section, const char* key) {
  return IniReadString(TTableView::SettingsFile, section, key, "-").Str();
}

// The restored rectangle, which Windows keeps even while the window is maximised. For an MDI child
// it is relative to the client area, like the stored Coords.
RECT NormalRect(HWND window) {
  WINDOWPLACEMENT placement{};
  placement.length = sizeof placement;
  GetWindowPlacement(window, &placement);
  return placement.rcNormalPosition;
}

// Gives each test its own frame and an empty settings file. Windows under test are opened in
// client, the frame's MDI client window.
class TableWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    // The locale module belongs to the process, not to a test, so the flag keeps it from being
    // loaded again for every fixture.
    static bool localeLoaded = false;
    if (!localeLoaded) {
      LoadLibraryA(LVLOCALE_FILE_NAME);
      InitLocaleModule();
      localeLoaded = true;
    }
    char folder[MAX_PATH];
    GetTempPathA(MAX_PATH, folder);
    TTableView::SettingsFile = std::string(folder) + "tablewindow_test.ini";
    DeleteFileA(TTableView::SettingsFile.c_str());
    frame = new TMdiFrameWindow(Utf8ToAnsi("Рамка").c_str(), nullptr);
    frame->X = 0;
    frame->Y = 0;
    frame->W = 800;
    frame->H = 600;
    ASSERT_TRUE(frame->CreateHandle());
    ShowWindow(frame->HWnd, SW_SHOW);
    client = frame->ClientWnd;
  }
  void TearDown() override {
    // The frame goes first, because table windows write their placement when they close. Deleting
    // the file before that could leave a new one behind.
    DisposeObject(frame);
    DeleteFileA(TTableView::SettingsFile.c_str());
    TTableView::SettingsFile.clear();
  }
  void Save(HWND window, const char* name) {
    // Pictures are made on request: without the environment variable the call returns at once and
    // the tests run the same.
    const char* folder = std::getenv("LV_SCREENSHOT_DIR");
    if (!folder || !*folder) return;
    // The frame and its children are painted in full and waiting messages handled first, so the
    // picture shows a finished state.
    RedrawWindow(frame->HWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    PumpMessages();
    SaveWindowPicture(window, std::string(folder) + "/" + name + ".bmp");
  }

  TMdiFrameWindow* frame = nullptr;
  TWindowBase* client = nullptr;
};

TEST_F(TableWindows, PlacementIsWrittenOnCloseAndRestoredOnOpen) {
  TTableWindow* window = OpenTable(client, twPlain);
  ASSERT_NE(window, nullptr);
  EXPECT_STREQ(window->ClassName(), "LvWinTabl1");
  ASSERT_NE(window->StatusBar, nullptr);
  // The four numbers are left, top, width and height in the MDI client, and disposing of the
  // window must store them in that order.
  MoveWindow(window->HWnd, 20, 30, 420, 260, TRUE);
  PumpMessages();
  Save(frame->HWnd, "table-window");
  DisposeObject(window);
  EXPECT_EQ(Ini(kSection, "Coords"), "20,30,420,260");
  EXPECT_EQ(Ini(kSection, "Maximized"), "OFF");

  // A stored place outside the client area is used as it stands.
  IniWriteString(TTableView::SettingsFile, kSection, "Coords", "-60,900,300,200");
  window = OpenTable(client, twPlain);
  ASSERT_NE(window, nullptr);
  // The stored third and fourth values are a size, not a corner: with left -60 and width 300 the
  // right edge is at 240.
  RECT r = NormalRect(window->HWnd);
  EXPECT_EQ(r.left, -60);
  EXPECT_EQ(r.top, 900);
  EXPECT_EQ(r.right - r.left, 300);
  DisposeObject(window);
}

TEST_F(TableWindows, MaximizedOpensRestoredWhileAnotherChildIsActive) {
  IniWriteString(TTableView::SettingsFile, kSection, "Maximized", "ON");
  TTableWindow* first = OpenTable(client, twPlain);
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(IsZoomed(first->HWnd)) << "alone, it opens maximised";
  // The first child is restored before the second opens, as MDI hands the maximised state of an
  // active child on to the next one. The second must open restored although the file said ON.
  SendMessageA(client->HWnd, WM_MDIRESTORE, WPARAM(first->HWnd), 0);
  TTableWindow* second = OpenTable(client, twPlain);
  ASSERT_NE(second, nullptr);
  EXPECT_FALSE(IsZoomed(second->HWnd));
  DisposeObject(second);
  DisposeObject(first);
}

// Text that is not four 32-bit numbers leaves the place the framework chose.
TEST_F(TableWindows, CoordsThatDoNotScanLeaveTheDefaultPlace) {
  // The texts fail for different reasons: too few or too many numbers, an empty field, a value
  // beyond 32 bits, the wrong separator, a leading space.
  const char* const cases[] = {"", "abc", "1,2,3", "1,2,3,4,5", "1,,3,4", "1,2,3,99999999999", "1;2;3;4", " 1,2,3,4"};
  for (const char* text : cases) {
    int32_t values[4];
    EXPECT_FALSE(ScanWindowCoords(text, values)) << text;
  }
  int32_t values[4];
  // Signs are accepted on either side of zero, and 2147483647 is the largest value that fits.
  ASSERT_TRUE(ScanWindowCoords("-5,+6,2147483647,0", values));
  EXPECT_EQ(values[0], -5);
  EXPECT_EQ(values[1], 6);
  EXPECT_EQ(values[2], 2147483647);

  // Mutated values never crash the scan; what scans prints back the same.
  std::mt19937 random(35);
  const std::string valid = "120,-40,640,480";
  for (int round = 0; round < 2000; ++round) {
    std::string text = valid;
    // The count runs from 0 to 3 and includes 0, so each round makes one to four changes to the
    // valid text.
    for (int n = int(random() % 4); n >= 0; --n) {
      // The position may be one past the last character. That is valid for an insertion, while
      // erasing and overwriting need the bounds checks below.
      size_t at = random() % (text.size() + 1);
      switch (random() % 3) {
        case 0: text.insert(at, 1, char(random() % 256)); break;
        case 1:
          if (at < text.size()) text.erase(at, 1);
          break;
        default:
          if (at < text.size()) text[at] = "0123456789,-+x9"[random() % 15];
      }
    }
    // The numbers are compared, not the texts, because a plus sign or leading zeros scan correctly
    // but are not printed back.
    if (ScanWindowCoords(text, values)) {
      std::string back;
      for (int i = 0; i < 4; ++i) back += (i ? "," : "") + std::to_string(values[i]);
      int32_t again[4];
      ASSERT_TRUE(ScanWindowCoords(back, again)) << text;
      EXPECT_TRUE(std::equal(values, values + 4, again)) << text;
    }
  }

  // The first three numbers are valid by themselves. The window must not take the 3 as its width
  // when the fourth fails.
  IniWriteString(TTableView::SettingsFile, kSection, "Coords", "1,2,3,99999999999");
  TTableWindow* window = OpenTable(client, twPlain);
  ASSERT_NE(window, nullptr);
  EXPECT_NE(NormalRect(window->HWnd).right - NormalRect(window->HWnd).left, 3);
  DisposeObject(window);
}

TEST_F(TableWindows, EmbeddedWindowKeepsOnlyTheViewSettingsUnderDlg) {
  // Written before the window exists, so that the view finds it while its settings load.
  IniWriteString(TTableView::SettingsFile, kDlgSection, "FindCol", "1");
  TWindow host(nullptr, "host");
  host.Style = WS_OVERLAPPEDWINDOW | WS_VISIBLE;
  host.X = 10;
  host.Y = 10;
  host.W = 500;
  host.H = 300;
  ASSERT_TRUE(host.CreateHandle());
  auto* window = TTableWindow::CreateEmbedded<TMadeTableWindow>(
      &host, nullptr, [](TTableWindow& w, void*) { return MakeDemoView(&w, 20, kSection); });
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->HasFlag(wfTransfer));
  EXPECT_EQ(window->Style, DWORD(WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_BORDER | WS_TABSTOP));
  // The size for five rows is asked for and put into the window's fields before CreateHandle,
  // which makes the window from them.
  SIZE size = window->EmbeddedSize(5);
  window->X = 0;
  window->Y = 0;
  window->W = size.cx;
  window->H = size.cy;
  ASSERT_TRUE(window->CreateHandle());
  EXPECT_EQ(window->View->ViewKind, 2);
  EXPECT_EQ(window->View->FindColumn, 1) << "the view's settings come from the Dlg section";
  RECT view{};
  GetWindowRect(window->View->HWnd, &view);
  const SIZE extent = TableViewExtent(window->View, 5);
  EXPECT_EQ(view.right - view.left, extent.cx) << "the view gets the extent of five rows";
  EXPECT_EQ(view.bottom - view.top, extent.cy);
  // The new value differs from the 1 written at the start, so finding 2 in the file proves that
  // closing stored it.
  window->View->FindColumn = 2;
  DisposeObject(window);
  EXPECT_EQ(Ini(kDlgSection, "FindCol"), "2");
  // No placement is stored under either name, since the host decides where an embedded window
  // stands.
  EXPECT_EQ(Ini(kDlgSection, "Coords"), "-");
  EXPECT_EQ(Ini(kSection, "Coords"), "-");
}

// A view that cannot load its rows gives no window; an embedded view that
// is made unloaded on purpose still gets one.
TEST_F(TableWindows, NoWindowWhenTheViewCannotLoad) {
  // Refuses every load, so the outcome depends on whether the window asks for one.
  class FailingView : public DemoView {
   public:
    using DemoView::DemoView;
    bool LoadData() override { return false; }
  };
  auto make = [](TTableWindow& w, void*) -> TTableView* {
    return new FailingView(&w, tvsVertLines, MakeDemoRowSource(3), "x", kSection);
  };
  auto* plain = TTableWindow::Create<TMadeTableWindow>(client, twPlain, nullptr, "x", make);
  // The object is made without loading. The failure shows when the handle is created, and the
  // object must still be disposed of.
  ASSERT_NE(plain, nullptr);
  EXPECT_FALSE(plain->CreateHandle());
  DisposeObject(plain);

  TWindow host(nullptr, "host");
  host.Style = WS_OVERLAPPEDWINDOW;
  ASSERT_TRUE(host.CreateHandle());
  auto* embedded = TTableWindow::CreateEmbedded<TMadeTableWindow>(&host, nullptr, make);
  ASSERT_NE(embedded, nullptr);
  // The flag has to be set between making the object and creating its handle, because that is when
  // the view would load.
  embedded->View->StyleWord |= tvsCreateUnloaded;
  EXPECT_TRUE(embedded->CreateHandle());
  EXPECT_EQ(TTableWindow::Create<TMadeTableWindow>(client, twPlain, nullptr, "x", TMadeTableWindow::Maker()),
            nullptr)
      << "no view, no window object";
}

// Font changes reach the view as its reload command; 45004 lays out first.
TEST_F(TableWindows, FontChangesReloadTheView) {
  TTableWindow* window = OpenTable(client, twPlain);
  ASSERT_NE(window, nullptr);
  auto* view = static_cast<DemoView*>(window->View);
  // Opening the window has already loaded the view, so the two font commands are measured against
  // this count.
  const int loads = view->Loads;
  SendMessageA(window->HWnd, WM_COMMAND, cmTableFontChanged, 0);
  SendMessageA(window->HWnd, WM_COMMAND, cmGridFontChanged, 0);
  EXPECT_EQ(view->Loads, loads + 2);
  // The status bar is shrunk on purpose. If it fills the client width after the command, the
  // window must have laid it out anew.
  SetWindowPos(window->StatusBar->Handle(), nullptr, 0, 0, 10, 10, SWP_NOZORDER);
  SendMessageA(window->HWnd, WM_COMMAND, cmStatusFontChanged, 0);
  RECT bar{}, client{};
  // This client is a local rectangle and hides the fixture's member of the same name until the
  // test ends.
  GetWindowRect(window->StatusBar->Handle(), &bar);
  GetClientRect(window->HWnd, &client);
  EXPECT_EQ(bar.right - bar.left, client.right) << "the status bar was laid out again";
  DisposeObject(window);
}

TEST_F(TableWindows, SplitWindowKeepsTheLowerPaneWithinTheStatusBars) {
  DemoSplit* split = OpenSplit(client, 4);
  ASSERT_NE(split, nullptr);
  ASSERT_NE(split->LowerView, nullptr);
  ASSERT_NE(split->SplitCursor, nullptr);
  MoveWindow(split->HWnd, 0, 0, 500, 400, TRUE);
  PumpMessages();
  Save(frame->HWnd, "split-window");
  RECT c{};
  GetClientRect(split->HWnd, &c);
  // The smallest height either part may have: the status bar's own, but at least 16 pixels.
  const int bar = std::max(16, TTableStatusBar::Height());
  struct Case {
    int Wanted, Expected;
  } cases[] = {{0, bar}, {-30, bar}, {100000, int(c.bottom) - bar}, {120, 120}};
  for (const Case& k : cases) {
    // Layout limits LowerHeight and writes the result back. 0 and -30 rise to the minimum, 100000
    // drops to the client height less that minimum, and 120 stays.
    split->LowerHeight = k.Wanted;
    split->Layout(c.right, c.bottom);
    EXPECT_EQ(split->LowerHeight, k.Expected) << k.Wanted;
  }

  // Dragging the bar: a move outside the client leaves the line, the
  // button-up keeps the last line.
  split->LowerHeight = 100;
  split->Layout(c.right, c.bottom);
  const int line = split->BarLine();
  POINT onBar{50, line};
  ClientToScreen(split->HWnd, &onBar);
  SetCursorPos(onBar.x, onBar.y);
  // Windows asks the child under the mouse, which hands the question up
  const HWND under = WindowFromPoint(onBar);
  ASSERT_TRUE(IsChild(split->HWnd, under));
  // The low word says where the mouse is and the high word which mouse message caused the
  // question. A move just sets the cursor, while a button press over the bar starts the drag.
  SendMessageA(under, WM_SETCURSOR, WPARAM(under), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
  EXPECT_EQ(GetCursor(), split->SplitCursor);
  EXPECT_EQ(split->Dragging, 0);
  SendMessageA(under, WM_SETCURSOR, WPARAM(under), MAKELPARAM(HTCLIENT, WM_LBUTTONDOWN));
  ASSERT_EQ(split->Dragging, 1);
  SendMessageA(split->HWnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(50, line - 60));
  EXPECT_EQ(split->SplitY, line - 60);
  // The point lies 40 pixels below the client, so the line must stay where the last valid move put
  // it.
  SendMessageA(split->HWnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(50, c.bottom + 40));
  EXPECT_EQ(split->SplitY, line - 60) << "outside the client the line stays";
  SendMessageA(split->HWnd, WM_LBUTTONUP, 0, MAKELPARAM(50, c.bottom + 40));
  EXPECT_EQ(split->Dragging, 0);
  // The line went up by 60 pixels, so the lower pane grows from 100 to 160, even though the button
  // was released outside.
  EXPECT_EQ(split->LowerHeight, 160);
  DisposeObject(split);
}

TEST_F(TableWindows, SplitWithoutRowsCollapsesAndNegativeRowsGiveOnePane) {
  // A negative row count leaves out the lower view and the split cursor, so a button press over
  // the client must not start a drag.
  DemoSplit* single = OpenSplit(client, -1);
  ASSERT_NE(single, nullptr);
  EXPECT_EQ(single->LowerView, nullptr);
  EXPECT_EQ(single->SplitCursor, nullptr);
  SendMessageA(single->HWnd, WM_SETCURSOR, WPARAM(single->HWnd), MAKELPARAM(HTCLIENT, WM_LBUTTONDOWN));
  EXPECT_EQ(single->Dragging, 0);
  DisposeObject(single);

  DemoSplit* collapsed = OpenSplit(client, 0);
  ASSERT_NE(collapsed, nullptr);
  MoveWindow(collapsed->HWnd, 0, 0, 500, 400, TRUE);
  PumpMessages();
  const int bar = std::max(16, TTableStatusBar::Height());
  // With zero rows the lower pane still exists but shrinks to the smallest height, all of which
  // its status bar takes.
  EXPECT_EQ(collapsed->LowerHeight, bar);
  RECT lower{};
  GetClientRect(collapsed->LowerView->HWnd, &lower);
  EXPECT_EQ(lower.bottom, 0) << "only the lower status bar shows";
  const int line = collapsed->BarLine();
  POINT onBar{40, line};
  ClientToScreen(collapsed->HWnd, &onBar);
  SetCursorPos(onBar.x, onBar.y);
  const HWND under = WindowFromPoint(onBar);
  ASSERT_TRUE(IsChild(collapsed->HWnd, under));
  SendMessageA(under, WM_SETCURSOR, WPARAM(under), MAKELPARAM(HTCLIENT, WM_LBUTTONDOWN));
  ASSERT_EQ(collapsed->Dragging, 1);
  SendMessageA(collapsed->HWnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(40, line - 150));
  SendMessageA(collapsed->HWnd, WM_LBUTTONUP, 0, MAKELPARAM(40, line - 150));
  // Moving the line up 150 pixels adds exactly that to the collapsed height, with no jump at the
  // start of the drag.
  EXPECT_EQ(collapsed->LowerHeight, bar + 150);
  GetClientRect(collapsed->LowerView->HWnd, &lower);
  EXPECT_GT(lower.bottom, 100) << "dragged open";
  DisposeObject(collapsed);
  // Read after the window is disposed of, since the views store their settings on closing. Any
  // value but the "-" for a missing key shows that the lower section was written.
  EXPECT_NE(Ini(kLowerSection, "FindCol"), "-") << "the lower view keeps its own settings";
}

}  // namespace
