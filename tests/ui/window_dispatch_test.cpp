// Window objects bound to real handles: command renumbering through the
// parents, control notifications, the child ring and creation order.
#include <gtest/gtest.h>

#include "probe_window.h"
#include "ui/window_base.h"

namespace {

// 100 is 0x64, which is why the log shows this command as A064: 0xA000 plus the id.
constexpr uint16_t kMenuId = 100;
// 101 is 0x65; a parent sees the notification of this control as 8065, which is 0x8000 plus the
// id.
constexpr uint16_t kButtonId = 101;

// A frame with a panel inside it and an edit control inside the panel, all
// framework objects; the edit control has the focus.
class CommandRoute : public ::testing::Test {
 protected:
  void SetUp() override {
    // All three windows get the same log, so the order of its entries is the order in which the
    // windows were asked.
    frame = new ProbeWindow(nullptr, "frame", log);
    panel = new ProbeWindow(frame, "panel", log);
    panel->Style = WS_CHILD | WS_VISIBLE;
    panel->W = 200;
    panel->H = 100;
    edit = new ProbeWindow(panel, "edit", log, "Edit");
    edit->Style = WS_CHILD | WS_VISIBLE | WS_BORDER;
    edit->IdOrMenu = 300;
    edit->W = 100;
    edit->H = 20;
    ASSERT_TRUE(frame->CreateHandle());
    ShowWindow(frame->HWnd, SW_SHOW);
    // A menu command starts its climb at the focused control, so the edit control needs the real
    // focus. The check below stops the test early if the system did not grant it.
    SetFocus(edit->HWnd);
    ASSERT_EQ(GetFocus(), edit->HWnd);
    log.clear();  // the focus change sent its own notifications
  }
  void TearDown() override { DisposeObject(frame); }

  RouteLog log;
  ProbeWindow* frame = nullptr;
  ProbeWindow* panel = nullptr;
  ProbeWindow* edit = nullptr;
};

TEST_F(CommandRoute, MenuCommandClimbsFromTheFocusedControlToTheFrame) {
  // A high word of 0 and no control handle in lParam mark a menu command. It is sent to the frame,
  // yet the edit control is asked first and the frame last; the default procedure runs only
  // because none of them handled it.
  SendMessageA(frame->HWnd, WM_COMMAND, MAKEWPARAM(kMenuId, 0), 0);
  EXPECT_EQ(log, (RouteLog{"edit:A064", "panel:A064", "frame:A064", "frame:default"}));
}

TEST_F(CommandRoute, HandlerOnTheWayEndsTheClimb) {
  // The panel now reports this command as handled, so neither the frame nor its default procedure
  // gets an entry.
  panel->Handled.insert(CommandNumber(kMenuId));
  SendMessageA(frame->HWnd, WM_COMMAND, MAKEWPARAM(kMenuId, 0), 0);
  EXPECT_EQ(log, (RouteLog{"edit:A064", "panel:A064"}));
}

TEST_F(CommandRoute, CommandIdsFrom6000GoStraightToTheDefaultProcedure) {
  // 0x6000 is the first id past the renumbered range. The focused edit control is not asked at
  // all.
  SendMessageA(frame->HWnd, WM_COMMAND, MAKEWPARAM(0x6000, 0), 0);
  EXPECT_EQ(log, (RouteLog{"frame:default"}));
}

TEST_F(CommandRoute, StandardExitOfAChildWindowTravelsOnToItsParents) {
  SendMessageA(frame->HWnd, WM_COMMAND, MAKEWPARAM(cmExit, 0), 0);
  // The exit command shows up as FF15 and not as an A number, but climbs the same way as an
  // ordinary menu command.
  EXPECT_EQ(log, (RouteLog{"edit:FF15", "panel:FF15", "frame:FF15", "frame:default"}));
}

// A button directly inside the frame. No focus is needed here, because a notification names its
// control through the handle in lParam.
class ControlNotifications : public ::testing::Test {
 protected:
  void SetUp() override {
    frame = new ProbeWindow(nullptr, "frame", log);
    button = new ProbeWindow(frame, "button", log, "Button");
    button->Style = WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON;
    button->IdOrMenu = kButtonId;
    button->W = 80;
    button->H = 24;
    ASSERT_TRUE(frame->CreateHandle());
    log.clear();
  }
  void TearDown() override { DisposeObject(frame); }

  RouteLog log;
  ProbeWindow* frame = nullptr;
  ProbeWindow* button = nullptr;
};

TEST_F(ControlNotifications, ReachTheControlFirstThenItsParentByControlId) {
  // BN_CLICKED is 0, so wParam alone would look like a menu command; the button's handle in lParam
  // is what makes this a notification. The control sees 0x9000 plus the code, the frame 0x8000
  // plus the id.
  SendMessageA(frame->HWnd, WM_COMMAND, MAKEWPARAM(kButtonId, BN_CLICKED), LPARAM(button->HWnd));
  EXPECT_EQ(log, (RouteLog{"button:9000", "frame:8065", "frame:default"}));

  log.clear();
  button->Handled.insert(NotificationNumber(BN_CLICKED));
  SendMessageA(frame->HWnd, WM_COMMAND, MAKEWPARAM(kButtonId, BN_CLICKED), LPARAM(button->HWnd));
  EXPECT_EQ(log, (RouteLog{"button:9000"}));
}

TEST_F(ControlNotifications, FromAControlWithoutObjectAndHighIdAreNotRenumbered) {
  // Made directly through Windows, so no window object stands behind the handle and no 9000 entry
  // can appear. The id 0x1234 gets no 8000 number at the frame either, and only the default
  // procedure is left.
  HWND plain = CreateWindowExA(0, "Button", "", WS_CHILD, 0, 0, 10, 10, frame->HWnd, HMENU(0x1234),
                               ProgramInstance(), nullptr);
  ASSERT_NE(plain, nullptr);
  SendMessageA(frame->HWnd, WM_COMMAND, MAKEWPARAM(0x1234, BN_CLICKED), LPARAM(plain));
  EXPECT_EQ(log, (RouteLog{"frame:default"}));
}

TEST_F(ControlNotifications, AcceleratorNamingAButtonClicksItInADialogLikeWindow) {
  frame->SetFlag(wfKeyboardNavigation, true);
  // A high word of 1 with no control handle is how Windows marks an accelerator. The expected log
  // is that of a real click, not the A065 climb of a command.
  SendMessageA(frame->HWnd, WM_COMMAND, MAKEWPARAM(kButtonId, 1), 0);
  EXPECT_EQ(log, (RouteLog{"button:9000", "frame:8065", "frame:default"}));
}

// Records the order in which children get their handles.
class OrderedChild : public TWindow {
 public:
  // Made is kept as a reference, so the vector must outlive the child.
  OrderedChild(TWindowBase* parent, const char* name, uint16_t order, std::vector<std::string>& made)
      : TWindow(parent, name), Made(made) {
    CreateOrder = order;
    Style = WS_CHILD;
  }
  void AfterCreate() override {
    // AfterCreate runs once the handle exists, so the names are collected in order of creation and
    // not of construction.
    Made.push_back(Title);
    TWindow::AfterCreate();
  }
  std::vector<std::string>& Made;
};

TEST(WindowChildren, NumberedChildrenAreCreatedFirstInTheirOrderThenTheRestInListOrder) {
  std::vector<std::string> made;
  auto* parent = new TWindow(nullptr, "parent");
  // The constructor links the child into its parent, so no pointer is kept here. Order 0 means
  // unnumbered: d (1) and b (2) come first, then a and c as they were added.
  new OrderedChild(parent, "a", 0, made);
  new OrderedChild(parent, "b", 2, made);
  new OrderedChild(parent, "c", 0, made);
  new OrderedChild(parent, "d", 1, made);
  ASSERT_TRUE(parent->CreateHandle());
  EXPECT_EQ(made, (std::vector<std::string>{"d", "b", "a", "c"}));
  DisposeObject(parent);
}

TEST(WindowChildren, RingIsReachedFromItsLastChild) {
  auto* parent = new TWindow(nullptr, "parent");
  auto* a = new TWindow(parent, "a");
  auto* b = new TWindow(parent, "b");
  auto* c = new TWindow(parent, "c");
  // Index 0 is the child added last, and counting goes on round the ring from there: c, a, b.
  EXPECT_EQ(parent->ChildAt(0), c);
  EXPECT_EQ(parent->ChildAt(1), a);
  EXPECT_EQ(parent->ChildAt(2), b);

  DisposeObject(b);  // a child that goes unlinks itself
  EXPECT_EQ(parent->ChildAt(1), a);
  // With two children left the ring is c, a, and index 2 comes round to c again.
  EXPECT_EQ(parent->ChildAt(2), c);
  int visited = 0;
  parent->ForEachChild([&](TWindowBase* child) {
    ++visited;
    DisposeObject(child);  // the walk survives disposal of the current child
  });
  EXPECT_EQ(visited, 2);
  EXPECT_EQ(parent->ChildList, nullptr);
  DisposeObject(parent);
}

TEST(WindowChildren, ChildOfAFrameworkClassWithoutIdGetsItsHandleAsId) {
  auto* parent = new TWindow(nullptr, "parent");
  auto* child = new TWindow(parent, "child");
  child->Style = WS_CHILD;
  ASSERT_TRUE(parent->CreateHandle());
  // Nothing set IdOrMenu, so the handle itself serves as the id, which keeps such children apart
  // from one another.
  EXPECT_EQ(uintptr_t(GetWindowLongA(child->HWnd, GWL_ID)), uintptr_t(child->HWnd));
  EXPECT_EQ(WindowObjectFromHandle(child->HWnd), child);
  DisposeObject(parent);
}

TEST(WindowChildren, DestroyedHandleNoLongerLeadsToItsObject) {
  auto* window = new TWindow(nullptr, "w");
  ASSERT_TRUE(window->CreateHandle());
  HWND handle = window->HWnd;
  // The handle is destroyed behind the object's back. The object must clear HWnd itself and stays
  // alive until it is disposed below.
  DestroyWindow(handle);
  EXPECT_EQ(window->HWnd, nullptr);
  EXPECT_EQ(WindowObjectFromHandle(handle), nullptr);
  DisposeObject(window);
}

TEST(WindowGrid, CellsFollowTheCharacterPitch) {
  // GridRect works from the measures set below, so this window never gets a handle.
  TWindow window(nullptr, "grid");
  window.CharWidth = 8;
  window.CharHeight = 16;
  window.MaxCharWidth = 12;
  window.LeftMargin = 2;
  window.TopMargin = 1;
  window.LineGap = 2;
  RECT rect{};
  // Column 3 starts at 3 * 8 = 24. Ten columns of CharWidth 8 add 80 and the left margin 2, so the
  // right edge is 106.
  window.GridRect(3, 2, 10, 1, false, rect);  // pitch 24
  EXPECT_EQ(rect.left, 24);
  EXPECT_EQ(rect.right, 24 + 2 + 80);
  EXPECT_EQ(rect.top, 26 + 1);
  EXPECT_EQ(rect.bottom, 27 + 24);
  // With the flag true a column is MaxCharWidth wide: 2 * 12 = 24. The negative column gives the
  // same edges as column 0, left 0 and right 26, and two rows of pitch 24 make the height 48.
  window.GridRect(-1, 0, 2, 2, true, rect);
  EXPECT_EQ(rect.left, 0);
  EXPECT_EQ(rect.right, 2 + 24);
  EXPECT_EQ(rect.top, 1);
  EXPECT_EQ(rect.bottom, 1 + 48);
}

}  // namespace
