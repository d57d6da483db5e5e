// The waiter and its abort window: cursor, nesting, the strip with caption,
// bar and stop button, polling of the queue and the stop question.
#include "ui/waiter.h"

#include <algorithm>

#include "core/message_box.h"
#include "core/res_text.h"
#include "core/std_fonts.h"
#include "ui/application_base.h"
#include "ui/field_buttons.h"
#include "ui/message_pumps.h"

// Shows the progress of a long job in a strip along the bottom of the main window and lets the
// user stop it. Create stacks waiters by level, -1 meaning none is running, and links each to the
// outer one found in the tracker slot; the destructor undoes this. The job calls Step or SetText,
// which redraw the strip and now and then pump the message queue through Poll. A confirmed stop is
// latched in the strip and reaches the job as a false result, as does WM_QUIT.
int32_t WaiterLevel = -1;
WaiterMainWindowServices WaiterMainWindow;

namespace {

// The tracker slot kept here while the main window does not keep it.
TRootObject* OwnTracker = nullptr;

// Must hand back the previous holder, whichever side keeps the slot: Create finds the outer waiter
// through it.
TRootObject* SetTracker(TRootObject* tracker) {
  if (WaiterMainWindow.SetTracker) return WaiterMainWindow.SetTracker(tracker);
  TRootObject* previous = OwnTracker;
  OwnTracker = tracker;
  return previous;
}

// 16 pixels stand in when there is no status bar service or it reports no height.
int StripHeight() {
  int height = WaiterMainWindow.StatusBarHeight ? WaiterMainWindow.StatusBarHeight() : 0;
  return height > 0 ? height : 16;
}

TWindowBase* MainWindowObject() {
  return IsValidPointer(Application) && IsValidPointer(Application->MainWindow) ? Application->MainWindow : nullptr;
}


}  // namespace

// ------------------------------------------------------------------ TWaiter --

TWaiter* TWaiter::Create(int32_t total, const ShortStr& caption, uint16_t flags) {
  int32_t level = flags & wfLevelMask;
  // A nested waiter needs a strictly higher level. While level 1 runs, another request for level 1
  // gets null and one for level 2 is granted. WaiterStep accepts that null, so callers may pass it
  // on.
  if (level <= WaiterLevel) return nullptr;
  // All checks that can refuse come before the cursor, tracker and level are changed, so the early
  // returns have nothing to undo.
  TWindowBase* main = MainWindowObject();
  if (!main || !MainWindowHandle()) return nullptr;
  HCURSOR waitCursor = LoadCursorA(nullptr, IDC_WAIT);
  if (!waitCursor) return nullptr;
  auto* waiter = new (std::nothrow) TWaiter();
  if (!waiter) return nullptr;
  // Step divides by Total, so zero is replaced by 1.
  waiter->Total = total == 0 ? 1 : total;
  waiter->Flags = flags;
  waiter->WaitCursor = waitCursor;
  waiter->PrevCursor = SetCursor(waitCursor);
  TRootObject* before = SetTracker(waiter);
  // The slot may hold a tracker of another type; only a waiter is linked as the outer one.
  if (auto* outer = dynamic_cast<TWaiter*>(before)) {
    waiter->Outer = outer;
    outer->Inner = waiter;
  }
  waiter->SavedLevel = WaiterLevel;
  WaiterLevel = level;
  // Noted before the strip is created, so the destructor can give activation back to this window.
  waiter->ActiveWindow = GetActiveWindow();
  if (!(flags & wfNoAbortWindow)) {
    auto* window = new (std::nothrow) TAbortWindow(main, caption, !(flags & wfNoPercent), (flags & wfStopButton) != 0);
    if (window && window->CreateHandle()) {
      waiter->AbortWindow = window;
      SetWindowPos(window->HWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE);
    } else {
      // A strip that cannot be created does not fail the waiter: Step and SetText then run without
      // it.
      DisposeObject(window);
    }
  }
  waiter->MainHandle = MainWindowHandle();
  TWindowBase* client = main->ClientWindow();
  waiter->ClientHandle = client ? client->HWnd : nullptr;
  // Lets messages already queued, paints among them, be handled before the job begins.
  waiter->Poll();
  return waiter;
}

TWaiter::~TWaiter() noexcept(false) {
  HWND active = GetActiveWindow();
  // Activation is given back only if there was a strip and each window involved still exists, as
  // the job may have closed some of them.
  if (MainHandle && IsWindow(MainHandle) && ClientHandle && IsWindow(ClientHandle) && AbortWindow &&
      ActiveWindow && IsWindow(ActiveWindow) && active != ActiveWindow)
    SetActiveWindow(ActiveWindow);
  // Pumped while the strip still exists, so input queued during the job is dropped here rather
  // than acted on afterwards.
  Poll();
  DisposeObject(AbortWindow);
  if (Outer) Outer->Inner = Inner;
  if (Inner) Inner->Outer = Outer;
  // The registration goes back to the outer waiter (nil when none).
  SetTracker(Outer);
  WaiterLevel = SavedLevel;
  SetCursor(PrevCursor);
  // The outer strip lies in the same place, so it has to be redrawn once this one is gone.
  if (Outer) Outer->Repaint();
}

bool TWaiter::Step(int32_t done) {
  bool grew = false;
  if (AbortWindow && !(Flags & wfNoPercent)) {
    // 50 of 200 gives 25, and 250 of 200 is held at 100. The product is 64 bits wide because done
    // * 100 would overflow 32 bits from about 21 million on.
    int64_t percent = std::min<int64_t>(int64_t(done) * 100 / Total, 100);
    if (percent > MaxPercent) {
      MaxPercent = int32_t(percent);
      grew = true;
      if (!AbortWindow->SetPercent(MaxPercent)) return false;
    }
  }
  uint32_t now = GetTickCount();
  // The signed difference survives the wrap of the tick counter: 0x10 minus 0xFFFFFFF0 is 32, so
  // the poll is due. With a stop button each rise of the percentage polls as well, to answer
  // clicks sooner.
  if (int32_t(now - NextPollTick) >= 0 || ((Flags & wfStopButton) && grew)) {
    NextPollTick = now + kWaiterPollInterval;
    if (!Poll()) return false;
  }
  return true;
}

bool TWaiter::SetText(const ShortStr& text) {
  if (!AbortWindow) return true;
  if (!AbortWindow->SetText(text)) return false;
  return Poll();
}

// With wfNoAbortWindow the queue is never touched. If the strip merely failed to be created,
// messages are still pumped, with a null window.
bool TWaiter::Poll() {
  if (Flags & wfNoAbortWindow) return true;
  return TAbortWindow::Poll(AbortWindow);
}

void TWaiter::Relayout() {
  if (AbortWindow) AbortWindow->Layout(true);
}

void TWaiter::RestoreWaitCursor() { SetCursor(WaitCursor); }

// UpdateWindow paints at once, because the job may not get back to the queue for a while.
void TWaiter::Repaint() {
  if (AbortWindow && AbortWindow->HWnd) {
    InvalidateRect(AbortWindow->HWnd, nullptr, TRUE);
    UpdateWindow(AbortWindow->HWnd);
  }
}

TWaiter* ShowWaiter(int32_t total, uint16_t textId, uint16_t flags) {
  return TWaiter::Create(total, LoadResString(textId), flags);
}

bool WaiterStep(TWaiter* waiter, int32_t done) { return waiter ? waiter->Step(done) : true; }

// ------------------------------------------------------------- TAbortWindow --

TAbortWindow::TAbortWindow(TWindowBase* mainWindow, const ShortStr& caption, bool hasBar, bool hasStop)
    : TWindow(mainWindow, nullptr), HasBar(hasBar), HasStop(hasStop) {
  Style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
  // The real size comes from Layout, which AfterCreate calls once there is a handle.
  X = Y = W = H = 0;
  Text = caption.Str() + "...";
  // The dots are added before the cut, so a long caption can lose them; AskStop checks for them
  // before taking them off.
  if (Text.size() > size_t(kAbortTextLimit)) Text.resize(kAbortTextLimit);
  // Works on a copy, so scaling for the DPI does not change the shared record.
  LOGFONTA record = StdFontRecs[sfStatus];
  if (!record.lfFaceName[0]) record = DefaultStdFontRec(sfStatus);
  ScaleFontRecForDpi(record);
  TextFont = CreateFontIndirectA(&record);
  if (HasBar) BarBrush = CreateSolidBrush(GetSysColor(COLOR_HIGHLIGHT));
  if (HasStop)
    StopButton = TBitmapButton::CreatePlain(this, nullptr, LoadBitmapA(ProgramInstance(), "WAITER_STOP"), 0, 0, 0, 0,
                                            kStopButtonId);
}

TAbortWindow::~TAbortWindow() {
  // The window goes first, so that nothing can paint with the font and brush deleted below.
  DestroyHandle();
  if (TextFont) DeleteObject(TextFont);
  if (BarBrush) DeleteObject(BarBrush);
}

const char* TAbortWindow::ClassName() { return "LvAbortWin"; }

void TAbortWindow::FillClassInfo(WNDCLASSEXA& info) {
  TWindow::FillClassInfo(info);
  info.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
}

void TAbortWindow::AfterCreate() {
  TWindow::AfterCreate();
  Layout(false);
}

// With a client area of 800 by 600 and a height of 20 the strip starts at 580, and the stop button
// is 18 square at 775, 1. Must run again whenever the parent changes size.
void TAbortWindow::Layout(bool repaint) {
  if (!HWnd || !Parent || !Parent->HWnd) return;
  RECT client{};
  GetClientRect(Parent->HWnd, &client);
  int height = StripHeight();
  X = 0;
  Y = client.bottom - height;
  W = client.right;
  H = height;
  MoveWindow(HWnd, X, Y, W, H, repaint);
  if (StopButton && StopButton->HWnd) {
    int bw = height - 2, bh = height - 2;
    ButtonX = W - bw - 7;
    ButtonY = (H - bh + 1) / 2;
    MoveWindow(StopButton->HWnd, ButtonX, ButtonY, bw, bh, repaint);
  } else {
    // Paint ends the bar left of ButtonX, so it needs a value without a button too; this one keeps
    // the bar off the edge.
    ButtonX = W - 10;
    ButtonY = 0;
  }
}

bool TAbortWindow::Dispatch(TMessage& msg) {
  switch (msg.Message) {
    case WM_MEASUREITEM: {
      auto* item = reinterpret_cast<MEASUREITEMSTRUCT*>(msg.LParam);
      if (item && item->CtlType == ODT_BUTTON && item->CtlID == UINT(kStopButtonId) && StopButton) {
        item->itemWidth = UINT(StopButton->W);
        item->itemHeight = UINT(StopButton->H);
        msg.Result = 1;
        return true;
      }
      break;
    }
    case WM_DRAWITEM: {
      auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(msg.LParam);
      HWND control = item ? GetDlgItem(HWnd, int(item->CtlID)) : nullptr;
      // The button's drawing request arrives at its parent, so it is sent back to the control to
      // draw itself.
      if (control) SendMessageA(control, kMsgDrawItem, msg.WParam, msg.LParam);
      msg.Result = 1;
      return true;
    }
    case WM_SETCURSOR:
      // Over the strip the pointer is the window class's cursor instead of the waiter's wait
      // cursor. Result 1 ends the processing of the message.
      SetCursor(reinterpret_cast<HCURSOR>(GetClassLongPtrA(HWnd, GCLP_HCURSOR)));
      msg.Result = 1;
      return true;
    case ChildIdNumber(kStopButtonId):
      if (msg.WParamHi() == BN_CLICKED) AskStop();
      return true;
    default: break;
  }
  return TWindow::Dispatch(msg);
}

void TAbortWindow::Paint(HDC dc, PAINTSTRUCT& paintInfo) {
  RECT client{};
  GetClientRect(HWnd, &client);
  HGDIOBJ oldFont = SelectObject(dc, TextFont ? TextFont : GetStockObject(DEFAULT_GUI_FONT));
  SetBkMode(dc, OPAQUE);
  SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
  SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
  // SetPercent invalidates exactly BarRect without erasing; such a paint redraws the bar alone.
  // Any other paint draws the text and works out BarRect anew, since its left edge follows the
  // text width.
  bool barOnly = !paintInfo.fErase && EqualRect(&paintInfo.rcPaint, &BarRect);
  if (!barOnly) {
    SIZE extent{};
    GetTextExtentPoint32A(dc, Text.c_str(), int(Text.size()), &extent);
    ExtTextOutA(dc, 5, (client.bottom - extent.cy) / 2, 0, nullptr, Text.c_str(), UINT(Text.size()), nullptr);
    if (HasBar) {
      BarRect.left = extent.cx + 10;
      // Never left of the left edge: in a narrow window the bar shrinks to nothing and the drawing
      // below is skipped.
      BarRect.right = std::max<LONG>(BarRect.left, std::min<LONG>(BarRect.left + 300, ButtonX - 5));
      BarRect.top = client.top + 1;
      BarRect.bottom = client.bottom - 2;
      HPEN shadow = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
      HPEN light = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNHIGHLIGHT));
      HGDIOBJ oldPen = SelectObject(dc, shadow);
      MoveToEx(dc, BarRect.left, BarRect.bottom - 1, nullptr);
      LineTo(dc, BarRect.left, BarRect.top);
      LineTo(dc, BarRect.right - 1, BarRect.top);
      SelectObject(dc, light);
      LineTo(dc, BarRect.right - 1, BarRect.bottom - 1);
      LineTo(dc, BarRect.left, BarRect.bottom - 1);
      // The old pen goes back first, because a pen still selected into the device context must not
      // be deleted.
      SelectObject(dc, oldPen);
      DeleteObject(shadow);
      DeleteObject(light);
      FillRight = BarRect.left + 3;
    }
  }
  if (HasBar && BarRect.right > BarRect.left) {
    // For a bar from 130 to 430 at 50 percent: 132 plus half of 296 is 280. At 100 it reaches 428,
    // just inside the frame.
    int fillTo = BarRect.left + 2 + MulDiv(BarRect.right - BarRect.left - 4, Percent, 100);
    RECT fill{BarRect.left + 2, BarRect.top + 2, fillTo, BarRect.bottom - 1};
    RECT rest{fillTo, BarRect.top + 2, BarRect.right - 2, BarRect.bottom - 1};
    if (fill.right > fill.left) FillRect(dc, &fill, BarBrush);
    FillRight = fillTo;
    char number[8];
    int length = wsprintfA(number, "%d%%", int(Percent));
    SIZE extent{};
    GetTextExtentPoint32A(dc, number, length, &extent);
    int tx = BarRect.left + (BarRect.right - BarRect.left - extent.cx) / 2;
    int ty = BarRect.top + (BarRect.bottom - BarRect.top - extent.cy) / 2;
    // Twice, clipped: highlighted over the filled part, plain over the rest.
    SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
    SetBkColor(dc, GetSysColor(COLOR_HIGHLIGHT));
    ExtTextOutA(dc, tx, ty, ETO_CLIPPED | ETO_OPAQUE, &fill, number, UINT(length), nullptr);
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
    // The opaque rectangle also clears the previous number, which is why the bar needs no erasing.
    if (rest.right > rest.left) ExtTextOutA(dc, tx, ty, ETO_CLIPPED | ETO_OPAQUE, &rest, number, UINT(length), nullptr);
  }
  SelectObject(dc, oldFont);
}

// The bar only moves forward; a lower or equal percentage draws nothing but still reports whether
// a stop was confirmed.
bool TAbortWindow::SetPercent(int32_t percent) {
  if (HasBar && percent > Percent) {
    Percent = std::min<int32_t>(percent, 100);
    if (HWnd) {
      InvalidateRect(HWnd, &BarRect, FALSE);
      UpdateWindow(HWnd);
    }
  }
  return !Stopped;
}

bool TAbortWindow::SetText(const ShortStr& text) {
  Text = text.Str() + "...";
  if (Text.size() > size_t(kAbortTextLimit)) Text.resize(kAbortTextLimit);
  if (HWnd) {
    // The whole strip is erased, as a text of another width moves the bar.
    InvalidateRect(HWnd, nullptr, TRUE);
    UpdateWindow(HWnd);
  }
  return !Stopped;
}

void TAbortWindow::AskStop() {
  // Asks nothing without a stop button, or once the user has agreed. A "no" leaves Stopped unset,
  // so the question can come again.
  if (!HasStop || Stopped) return;
  std::string caption = Text;
  if (caption.size() >= 3 && caption.compare(caption.size() - 3, 3, "...") == 0) caption.resize(caption.size() - 3);
  std::string question = caption + "\r" + LoadResString(kTextAskStop).Str();
  if (AskYesNo(nullptr, question)) Stopped = true;
}

// True means the message is used up. Escape is swallowed even without a stop button. The button is
// hit-tested by hand because Poll captures the mouse for the strip, so a press on the button
// arrives at the strip.
bool TAbortWindow::FilterMessage(const MSG& msg) {
  if (msg.message == WM_KEYDOWN && msg.wParam == VK_ESCAPE) {
    AskStop();
    return true;
  }
  if (HasStop && msg.message == WM_LBUTTONDOWN && StopButton && StopButton->HWnd && HWnd) {
    // Coordinates are signed: above or left of the window they are negative, and 0xFFF6 has to
    // read as -10, not 65526.
    POINT point{short(LOWORD(msg.lParam)), short(HIWORD(msg.lParam))};
    // The position is relative to the window the message was meant for.
    if (msg.hwnd != HWnd) MapWindowPoints(msg.hwnd, HWnd, &point, 1);
    if (ChildWindowFromPoint(HWnd, point) == StopButton->HWnd) {
      AskStop();
      return true;
    }
  }
  return false;
}

// The result tells only whether WM_QUIT was met; a confirmed stop is read from Stopped by the next
// SetPercent or SetText.
bool TAbortWindow::Poll(TAbortWindow* window) {
  HWND capture = window && window->HWnd ? window->HWnd : nullptr;
  // Mouse input goes to the strip while messages are pumped, not to the program's other windows.
  if (capture) SetCapture(capture);
  bool going = true;
  MSG msg{};
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      // Put back for the program's loop, which must still end on it.
      PostQuitMessage(int(msg.wParam));
      going = false;
      break;
    }
    // The strip looks first, since Escape and clicks on the button would otherwise be dropped with
    // the remaining input on the next line.
    if (window && window->FilterMessage(msg)) continue;
    if (IsInputMessage(msg.message)) continue;
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  // A handler run by the loop may have moved the capture elsewhere; only the strip's own is
  // released.
  if (capture && GetCapture() == capture) ReleaseCapture();
  return going;
}
