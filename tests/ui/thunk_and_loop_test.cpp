// Per-object window procedures, the failure guard around handlers, the
// application base's loop, filter, pumps and modal runs, and the clipboard
// keys.
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "core/message_box.h"
#include "probe_window.h"
#include "ui/application_base.h"
#include "ui/clipboard_accelerators.h"
#include "ui/instance_thunk.h"
#include "ui/message_pumps.h"
#include "ui/window_procedures.h"

namespace {

// Drives live windows through the message machinery, from the thunk that leads Windows to an
// object up to the application's loop and the clipboard keys. Tests send or post messages and then
// read the outcome from route logs, window state and the thread's message queue. Two fixtures
// prepare the ground: one starts an application with a probe as its main window, the other a popup
// with a focused edit control. Hooks and key states that a test replaces are shared with later
// tests, so they are saved first and put back.
TEST(InstanceThunks, EachObjectGetsAProcedureThatReachesIt) {
  RouteLog log;
  auto* window = new ProbeWindow(nullptr, "w", log);
  ASSERT_TRUE(window->CreateHandle());
  EXPECT_EQ(reinterpret_cast<WNDPROC>(GetWindowLongPtrA(window->HWnd, GWLP_WNDPROC)), window->Thunk);
  EXPECT_EQ(ThunkObject(window->Thunk), window);
  // Called directly as a window procedure, the thunk dispatches to its object.
  CallWindowProcA(window->Thunk, window->HWnd, WM_COMMAND, MAKEWPARAM(5, 0), 0);
  // Command 5 is logged as A005, and the default step follows it.
  EXPECT_EQ(log, (RouteLog{"w:A005", "w:default"}));
  DisposeObject(window);
}

TEST(InstanceThunks, A315thThunkCommitsAnotherBlockAndFreedOnesComeBackFirst) {
  int blocksBefore = ThunkBlockCount();
  std::vector<InstanceThunk> thunks;
  // One more than a block holds, so even a wholly free block cannot take them all and another has
  // to be committed.
  for (int i = 0; i < kThunksPerBlock + 1; ++i) thunks.push_back(AllocInstanceThunk(nullptr));
  EXPECT_GE(ThunkBlockCount(), blocksBefore + 1);
  InstanceThunk freed = thunks[7];
  FreeInstanceThunk(freed);
  thunks[7] = AllocInstanceThunk(nullptr);
  // The thunk freed last is the next one handed out, so this request gets the same address back.
  EXPECT_EQ(thunks[7], freed);
  for (InstanceThunk thunk : thunks) FreeInstanceThunk(thunk);
}

class ThrowingWindow : public TWindow {
 public:
  using TWindow::TWindow;
  bool Dispatch(TMessage& msg) override {
    if (msg.Message == WM_APP) throw std::runtime_error("handler fault");
    return TWindow::Dispatch(msg);
  }
};

TEST(HandlerGuard, AnExceptionInAHandlerNeverReachesWindows) {
  // Static so that the hook below can reach it without a capture; a capturing lambda would not
  // convert to a plain function pointer. It outlives the test, hence the clear.
  static std::vector<std::string> failures;
  failures.clear();
  HandlerFailureHook saved = OnHandlerFailure;
  OnHandlerFailure = [](TWindowBase*, UINT, const char* what) { failures.push_back(what ? what : "?"); };
  auto* window = new ThrowingWindow(nullptr, "t");
  ASSERT_TRUE(window->CreateHandle());
  // The exception must stop inside the window procedure, because it may not unwind through the
  // system's frames. The sender just gets 0, and the hook receives the exception's text.
  EXPECT_EQ(SendMessageA(window->HWnd, WM_APP, 0, 0), 0);
  EXPECT_EQ(failures, (std::vector<std::string>{"handler fault"}));
  EXPECT_TRUE(IsWindow(window->HWnd));
  DisposeObject(window);
  OnHandlerFailure = saved;
}

// An application whose main window is a probe; counts its reports and can
// refuse to close.
class TestApp : public TApplicationBase {
 public:
  TestApp() : TApplicationBase("Тестовое приложение") {}
  void InitMainWindow() override {
    auto* window = new ProbeWindow(nullptr, "main", Log);
    MainWindow = window;
  }
  bool CanClose() override { return AllowClose && TApplicationBase::CanClose(); }
  void ReportError(int32_t status) override { Reports.push_back(status); }
  bool FilterMessage(MSG& msg) override {
    // True marks the message as handled, which keeps it from being dispatched. With the default of
    // 0 this matches WM_NULL.
    if (msg.message == ConsumedMessage) return true;
    return TApplicationBase::FilterMessage(msg);
  }

  RouteLog Log;
  bool AllowClose = true;
  std::vector<int32_t> Reports;
  UINT ConsumedMessage = 0;
};

class ApplicationBase : public ::testing::Test {
 protected:
  void SetUp() override {
    app = new TestApp();
    app->Init();
    ASSERT_EQ(app->Status, 0);
    ASSERT_NE(MainWindowHandle(), nullptr);
  }
  void TearDown() override {
    // A test may have ended while the application was still refusing to close.
    app->AllowClose = true;
    DisposeObject(app);
    EXPECT_EQ(Application, nullptr);
    MSG stale;
    // Throws away what is left without dispatching it. This also takes out a WM_QUIT, which would
    // otherwise end the loop of the next test at once.
    while (PeekMessageA(&stale, nullptr, 0, 0, PM_REMOVE)) {
    }
  }
  TestApp* app = nullptr;
};

TEST_F(ApplicationBase, CloseRequestEndsTheLoopThroughTheMainWindow) {
  // Asked for before the loop starts, so the request has to wait until Run picks it up.
  app->RequestClose(7);
  app->Run();
  EXPECT_EQ(app->Status, 0);
  EXPECT_EQ(app->MainWindow, nullptr);
  EXPECT_EQ(MainWindowHandle(), nullptr);
  EXPECT_EQ(app->TakeCloseCommand(), 7);
  // Taking the command clears it: the first call gives 7, the second 0.
  EXPECT_EQ(app->TakeCloseCommand(), 0);
}

TEST_F(ApplicationBase, MainWindowStaysWhenTheApplicationRefusesToClose) {
  app->AllowClose = false;
  HWND main = MainWindowHandle();
  SendMessageA(main, WM_CLOSE, 0, 0);
  EXPECT_TRUE(IsWindow(main));
  EXPECT_NE(app->MainWindow, nullptr);
  MSG quit;
  // Only looks for a quit message: a refused close must not have posted one.
  EXPECT_FALSE(PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE));

  app->AllowClose = true;
  SendMessageA(main, WM_COMMAND, MAKEWPARAM(cmExit, 0), 0);  // the standard Exit command
  EXPECT_FALSE(IsWindow(main));
  EXPECT_EQ(app->MainWindow, nullptr);
  EXPECT_TRUE(PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
}

TEST_F(ApplicationBase, DrainStopsAtAConsumedMessageWhileTheBusyDrainGoesOn) {
  HWND main = MainWindowHandle();
  app->ConsumedMessage = WM_APP + 1;
  PostMessageA(main, WM_APP + 1, 0, 0);
  // Posted behind the consumed message, so finding it still queued shows that DrainMessages
  // stopped there.
  PostMessageA(main, WM_APP + 2, 0, 0);
  DrainMessages();
  MSG msg;
  EXPECT_TRUE(PeekMessageA(&msg, main, WM_APP + 2, WM_APP + 2, PM_NOREMOVE));

  // The WM_APP + 2 from above is still waiting, so both messages are queued for the busy drain.
  PostMessageA(main, WM_APP + 1, 0, 0);
  DrainMessagesBusy();
  EXPECT_FALSE(PeekMessageA(&msg, main, WM_APP, WM_APP + 2, PM_NOREMOVE));
}

TEST_F(ApplicationBase, PumpsPutAQuitMessageBackForTheLoop) {
  PostQuitMessage(5);
  DrainMessagesBusy();
  MSG msg;
  // Reading WM_QUIT takes it out of the queue, so the pump has to post it again with its exit
  // code, here 5, or the main loop would never end.
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(msg.wParam, 5u);
}

TEST_F(ApplicationBase, NoKeyboardHandlerWhileAModalDialogDisablesTheMainWindow) {
  // A modal dialog disables its owner in the same way, so none has to be run here.
  EnableWindow(MainWindowHandle(), FALSE);
  EXPECT_EQ(app->KeyboardHandlerWindow(), nullptr);
  EnableWindow(MainWindowHandle(), TRUE);
}

TEST_F(ApplicationBase, AnObjectWithABadStatusIsReportedOnceAndNotRun) {
  auto* broken = new TWindow(nullptr, "broken");
  broken->Status = wsChildFailed;
  // The bad status is found before any modal loop starts, and the caller sees the same result as
  // for a cancelled dialog.
  EXPECT_EQ(app->RunModal(broken), IDCANCEL);
  EXPECT_EQ(app->Reports, (std::vector<int32_t>{wsChildFailed}));

}

// Cancels its own creation after it would have told the user.
class CancellingWindow : public TWindow {
 public:
  using TWindow::TWindow;
  // Unlike wsChildFailed, this status is no error to report: the caller learns of it through the
  // cancelled flag and a null result.
  void AfterCreate() override { Status = wsCancelled; }
};

TEST_F(ApplicationBase, AWindowThatCancelsItsCreationIsNotReported) {
  bool cancelled = false;
  EXPECT_EQ(app->CreateWindowObject(new CancellingWindow(nullptr, "c"), cancelled), nullptr);
  EXPECT_TRUE(cancelled);
  EXPECT_TRUE(app->Reports.empty());
}

HWND boxParent;
std::string boxTitle;
// Takes the place of the real box, so the test does not wait for a user. Being a plain function,
// it leaves its findings in the two variables above.
int WINAPI RecordBox(HWND parent, LPCSTR, LPCSTR title, UINT) {
  boxParent = parent;
  boxTitle = title;
  return IDOK;
}

TEST_F(ApplicationBase, BoxesOwnedByTheMainWindowCarryTheApplicationName) {
  MessageBoxFunction saved = BoxFunction;
  BoxFunction = &RecordBox;
  ShowErrorBox(app->MainWindow, "Текст");
  BoxFunction = saved;
  EXPECT_EQ(boxParent, MainWindowHandle());
  EXPECT_EQ(boxTitle, app->Name);
}

// A popup with keyboard navigation and a focused edit control inside it.
class ClipboardKeys : public ::testing::Test {
 protected:
  void SetUp() override {
    InitClipboardAccelerators();
    popup = new ProbeWindow(nullptr, "popup", log);
    popup->Style = WS_POPUP | WS_VISIBLE | WS_CAPTION;
    popup->X = popup->Y = 10;
    popup->W = 300;
    popup->H = 200;
    popup->SetFlag(wfKeyboardNavigation, true);
    edit = new ProbeWindow(popup, "edit", log, "Edit");
    edit->Style = WS_CHILD | WS_VISIBLE;
    edit->W = 100;
    edit->H = 20;
    ASSERT_TRUE(popup->CreateHandle());
    SetFocus(edit->HWnd);
    ASSERT_EQ(GetFocus(), edit->HWnd);
    GetKeyboardState(savedKeys);
    // Creation and focusing have already been logged; a test should see only its own messages.
    log.clear();
  }
  void TearDown() override {
    SetKeyboardState(savedKeys);
    DisposeObject(popup);
  }
  void HoldCtrl(bool down) {
    BYTE keys[256];
    GetKeyboardState(keys);
    // The high bit of a key's byte means that it is held. Accelerator translation reads this
    // table, so no real key press is needed.
    keys[VK_CONTROL] = down ? 0x80 : 0;
    SetKeyboardState(keys);
  }

  RouteLog log;
  BYTE savedKeys[256] = {};
  ProbeWindow* popup = nullptr;
  ProbeWindow* edit = nullptr;
};

TEST_F(ClipboardKeys, TableHoldsCopyCutPasteOnCtrlKeys) {
  ACCEL entries[4] = {};
  // The buffer has room for one entry more than expected, so a surplus fourth one would show in
  // the count.
  ASSERT_EQ(CopyAcceleratorTableA(ClipboardAccelTable, entries, 4), 3);
  const ACCEL expected[] = {{FVIRTKEY | FCONTROL, 'C', cmCopy},
                            {FVIRTKEY | FCONTROL, 'X', cmCut},
                            {FVIRTKEY | FCONTROL, 'V', cmPaste}};
  for (int i = 0; i < 3; ++i) {
    // Shift and Alt stay in the mask so that an entry asking for them fails, while other flag bits
    // are ignored.
    EXPECT_EQ(entries[i].fVirt & (FVIRTKEY | FCONTROL | FSHIFT | FALT), expected[i].fVirt) << i;
    EXPECT_EQ(entries[i].key, expected[i].key) << i;
    EXPECT_EQ(entries[i].cmd, expected[i].cmd) << i;
  }
}

TEST_F(ClipboardKeys, CtrlKeysReachTheFocusedEditAsStandardCommands) {
  struct Case {
    WPARAM key;
    const char* route;
  } cases[] = {{'C', "edit:FF01"}, {'X', "edit:FF00"}, {'V', "edit:FF02"}};
  HoldCtrl(true);
  for (const Case& c : cases) {
    log.clear();
    MSG msg{edit->HWnd, WM_KEYDOWN, c.key, 1, 0, {}};
    EXPECT_TRUE(TranslateClipboardAccelerators(popup->HWnd, msg)) << char(c.key);
    ASSERT_FALSE(log.empty()) << char(c.key);
    EXPECT_EQ(log.front(), c.route);
  }
}

TEST_F(ClipboardKeys, TypedLettersAreNotTakenForClipboardKeys) {
  HoldCtrl(false);
  // The character code of C equals its virtual key code, so only the message kind tells them
  // apart: accelerators on virtual keys answer to key-down messages.
  MSG typed{edit->HWnd, WM_CHAR, 'C', 1, 0, {}};
  EXPECT_FALSE(TranslateClipboardAccelerators(popup->HWnd, typed));
  MSG plainKey{edit->HWnd, WM_KEYDOWN, 'C', 1, 0, {}};
  EXPECT_FALSE(TranslateClipboardAccelerators(popup->HWnd, plainKey));
  EXPECT_TRUE(log.empty());
}

}  // namespace
