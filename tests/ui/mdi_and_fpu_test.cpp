// The MDI frame and client: the client of the system class under the frame,
// new children listed in the window menu from id 3841, closing all children
// or none; and floating-point faults of the program reported instead of
// ending the process.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/message_box.h"
#include "ui/application_base.h"
#include "ui/fpu_faults.h"
#include "ui/mdi_windows.h"

namespace {

// Tests two things that share only the window classes: MDI frames and the handling of
// floating-point faults. The MDI tests create a frame through an application object, open
// documents in its client and send the frame the commands a menu would send. The fault tests
// replace the message box function with a recorder, raise exceptions or call the handler directly,
// and check that the fault is kept as pending until it is reported. Reporting shows one box and
// clears the pending code.
class MdiApp : public TApplicationBase {
 public:
  MdiApp() : TApplicationBase("Тест MDI") {}
};

// A document window that may refuse to close.
class Document : public TWindow {
 public:
  Document(TWindowBase* client, bool refuse) : TWindow(client, "Документ"), Refuse(refuse) {}
  bool CanClose() override { return !Refuse; }
  bool Refuse;
};

class MdiFrame : public ::testing::Test {
 protected:
  void SetUp() override {
    HMENU bar = CreateMenu();
    windowMenu = CreatePopupMenu();
    AppendMenuA(windowMenu, MF_STRING, cmCascade, "Каскадом");
    AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(windowMenu), "Окно");
    frame = new TMdiFrameWindow("Рамка", bar);
    app = new MdiApp();
    bool cancelled = false;
    // The frame gets its window here, and ClientWnd, which Open uses as the parent, is expected to
    // exist from then on.
    ASSERT_NE(app->CreateWindowObject(frame, cancelled), nullptr);
    app->MainWindow = frame;
    ShowWindow(frame->HWnd, SW_SHOW);
  }
  // Only the application is disposed of; the frame was handed to it as MainWindow.
  void TearDown() override { DisposeObject(app); }

  Document* Open(bool refuse) {
    auto* doc = new Document(frame->ClientWnd, refuse);
    // The style has to be set before the window is created below; the system's window menu lists
    // visible children only.
    doc->Style |= WS_VISIBLE;
    bool cancelled = false;
    return static_cast<Document*>(app->CreateWindowObject(doc, cancelled));
  }

  MdiApp* app = nullptr;
  TMdiFrameWindow* frame = nullptr;
  HMENU windowMenu = nullptr;
};

TEST_F(MdiFrame, TheClientIsTheSystemMdiClientFillingTheFrame) {
  ASSERT_NE(frame->ClientWnd, nullptr);
  HWND client = frame->ClientWnd->HWnd;
  ASSERT_NE(client, nullptr);
  char cls[32] = {};
  GetClassNameA(client, cls, sizeof cls);
  EXPECT_STREQ(cls, "MDIClient");
  EXPECT_EQ(GetParent(client), frame->HWnd);
  EXPECT_TRUE(frame->ClientWnd->IsMdiClient());
  EXPECT_EQ(frame->ClientWindow(), frame->ClientWnd);
  RECT area{}, inner{};
  GetClientRect(frame->HWnd, &area);
  GetClientRect(client, &inner);
  EXPECT_GT(inner.right, 0);
  EXPECT_LE(inner.right, area.right);
}

TEST_F(MdiFrame, NewChildCommandMakesAnMdiChild) {
  SendMessageA(frame->HWnd, WM_COMMAND, cmNewChild, 0);
  SendMessageA(frame->HWnd, WM_COMMAND, cmNewChild, 0);
  EXPECT_EQ(frame->ClientWnd->CountMdiChildren(), 2);
  TWindowBase* child = frame->ClientWnd->ChildAt(0);
  ASSERT_NE(child, nullptr);
  char cls[64] = {};
  GetClassNameA(GetParent(child->HWnd), cls, sizeof cls);
  EXPECT_STREQ(cls, "MDIClient");
  EXPECT_TRUE(child->HasFlag(wfMdiChild));
}

TEST_F(MdiFrame, TheWindowMenuListsTheShownChildrenFrom3841) {
  ASSERT_NE(Open(false), nullptr);
  ASSERT_NE(Open(false), nullptr);
  SendMessageA(frame->ClientWnd->HWnd, WM_MDIREFRESHMENU, 0, 0);
  // The window menu carries the open children after a separator.
  bool first = false, second = false;
  // The whole menu is searched because the children come after the menu's own items; separators
  // and submenus have no id that could match.
  for (int i = 0; i < GetMenuItemCount(windowMenu); ++i) {
    UINT id = GetMenuItemID(windowMenu, i);
    first |= id == kFirstMdiChildId;
    second |= id == kFirstMdiChildId + 1;
  }
  EXPECT_TRUE(first);
  EXPECT_TRUE(second);
  HWND active = frame->ClientWnd->ActiveChildHandle();
  EXPECT_NE(active, nullptr);
}

TEST_F(MdiFrame, CloseChildrenClosesAllOrNone) {
  ASSERT_NE(Open(false), nullptr);
  Document* stubborn = Open(true);
  ASSERT_NE(stubborn, nullptr);
  ASSERT_NE(Open(false), nullptr);

  SendMessageA(frame->HWnd, WM_COMMAND, cmCloseChildren, 0);
  // The refusing document stands between two willing ones, yet all three remain, so no window may
  // be closed before every one has agreed.
  EXPECT_EQ(frame->ClientWnd->CountMdiChildren(), 3);

  stubborn->Refuse = false;
  SendMessageA(frame->HWnd, WM_COMMAND, cmCloseChildren, 0);
  EXPECT_EQ(frame->ClientWnd->CountMdiChildren(), 0);
  // The system's own child list must be empty too, not just the count kept by the client object.
  EXPECT_EQ(GetWindow(frame->ClientWnd->HWnd, GW_CHILD), nullptr);
}

TEST_F(MdiFrame, MinimizeAllChildrenLeavesEveryChildIconic) {
  Document* a = Open(false);
  Document* b = Open(false);
  ASSERT_TRUE(a && b);
  frame->ClientWnd->MinimizeAllChildren();
  EXPECT_TRUE(IsIconic(a->HWnd));
  EXPECT_TRUE(IsIconic(b->HWnd));
}

// ----------------------------------------------------------- FPU faults --

std::vector<std::string> Boxes;
// Returns at once as if OK had been pressed; a real box would stop the test run until someone
// answered it.
int WINAPI RecordBox(HWND, LPCSTR text, LPCSTR, UINT) {
  Boxes.emplace_back(text);
  return IDOK;
}

class FpuFaults : public ::testing::Test {
 protected:
  void SetUp() override {
    Boxes.clear();
    savedBox = BoxFunction;
    BoxFunction = &RecordBox;
    InstallFpuFaultHandler();
  }
  void TearDown() override {
    // The order matters: with the handler gone no new fault is noted, then a fault left pending by
    // the test is cleared while the recorder still stands in for the real box.
    RemoveFpuFaultHandler();
    ReportPendingFpuFault();
    BoxFunction = savedBox;
  }
  MessageBoxFunction savedBox = nullptr;
};

// A window whose handler meets a zero divide of the floating-point unit.
class FaultingWindow : public TWindow {
 public:
  FaultingWindow() : TWindow(nullptr, "Сбой") {}
  bool Dispatch(TMessage& msg) override {
    if (msg.Message == WM_USER + 77) {
      // Flags of 0 make the exception continuable, so once the handler answers "continue
      // execution" the call returns and the next line runs.
      RaiseException(EXCEPTION_FLT_DIVIDE_BY_ZERO, 0, 0, nullptr);
      msg.Result = 42;  // the handler goes on after the fault
      return true;
    }
    return TWindow::Dispatch(msg);
  }
};

TEST_F(FpuFaults, AFaultIsNotedAndTheProgramGoesOn) {
  RaiseException(EXCEPTION_FLT_OVERFLOW, 0, 0, nullptr);
  // No window message is being handled here, so the fault stays pending until the explicit report
  // below.
  EXPECT_EQ(PendingFpuFault(), DWORD(EXCEPTION_FLT_OVERFLOW));
  EXPECT_TRUE(ReportPendingFpuFault());
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_NE(Boxes[0].find("\xEF\xE5\xF0\xE5\xEF\xEE\xEB\xED\xE5\xED\xE8\xE5"), std::string::npos);  // "переполнение"
  EXPECT_EQ(PendingFpuFault(), 0u);
  EXPECT_FALSE(ReportPendingFpuFault());
}

TEST_F(FpuFaults, AFaultInAHandlerIsReportedOnceWhenTheMessageIsDone) {
  auto* window = new FaultingWindow();
  ASSERT_TRUE(window->CreateHandle());
  // The 42 proves that the handler ran on past the fault. The box is already recorded when
  // SendMessageA returns, since the report belongs to the end of the dispatch.
  EXPECT_EQ(SendMessageA(window->HWnd, WM_USER + 77, 0, 0), 42);
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_NE(Boxes[0].find("\xED\xEE\xEB\xFC"), std::string::npos);  // "ноль" of the zero divide
  EXPECT_EQ(PendingFpuFault(), 0u);
  DisposeObject(window);
}

TEST_F(FpuFaults, OtherExceptionsAreLeftToTheirHandlers) {
  // The records are filled in by hand, so the handler's answer and its changes to the context can
  // be read without raising anything. FloatSave exists only in the 32-bit x86 context.
  EXCEPTION_RECORD record{};
  record.ExceptionCode = EXCEPTION_ACCESS_VIOLATION;
  CONTEXT context{};
  EXCEPTION_POINTERS pointers{&record, &context};
  EXPECT_EQ(FpuFaultHandler(&pointers), EXCEPTION_CONTINUE_SEARCH);

  record.ExceptionCode = EXCEPTION_FLT_INVALID_OPERATION;
  // The low six bits are the exception masks: 0x32 leaves bits 0, 2 and 3 clear. The handler must
  // turn 0x32 into 0x3F.
  context.FloatSave.ControlWord = 0x1372;  // invalid, zero divide, overflow unmasked
  context.FloatSave.StatusWord = 0x0081;   // invalid flagged, error summary
  EXPECT_EQ(FpuFaultHandler(&pointers), EXCEPTION_CONTINUE_EXECUTION);
  EXPECT_EQ(context.FloatSave.ControlWord & 0x3F, 0x3Fu);  // resumes masked
  // A flag left set would raise the fault again at a later floating-point instruction if its mask
  // were cleared.
  EXPECT_EQ(context.FloatSave.StatusWord & 0xFF, 0u);
  EXPECT_EQ(PendingFpuFault(), DWORD(EXCEPTION_FLT_INVALID_OPERATION));
}

}  // namespace
