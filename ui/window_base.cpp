// TWindowBase: children, flags, font measures and the dispatch rules shared
// by every window and dialog of the framework.
#include "ui/window_base.h"

#include <algorithm>
#include <cmath>

#include "ui/application_base.h"
#include "ui/window_procedures.h"

namespace {

// Keeps the tree of window objects, ties each object to its handle through a window property of
// this name, and routes messages between them. Commands, control notifications and child messages
// are renumbered by DispatchAs, so that one Dispatch per type can answer them; what a window does
// not take moves on to its parent or to the default procedure. Children form a ring through
// Sibling, which creation, data transfer, closing and destruction all walk. Destruction follows a
// fixed order: handle, children, parent's ring, program-wide pointers and last the thunk.
constexpr const char* kObjectProperty = "OW32";

// Halves round to even, as the grid rules expect.
int32_t RoundEven(double value) { return int32_t(std::lrint(value)); }

}  // namespace

HINSTANCE ProgramInstance() { return GetModuleHandleA(nullptr); }

// The handle only refers to the object and does not own it; OnNcDestroy removes the property
// again.
void AttachWindowObject(HWND handle, TWindowBase* object) {
  if (handle) SetPropA(handle, kObjectProperty, object);
}

void DetachWindowObject(HWND handle) {
  if (handle) RemovePropA(handle, kObjectProperty);
}

TWindowBase* WindowObjectFromHandle(HWND handle) {
  if (!handle) return nullptr;
  // The pointer was stored as a TWindowBase pointer, so the cast back from void gives the same
  // address for derived types too.
  auto* object = static_cast<TWindowBase*>(GetPropA(handle, kObjectProperty));
  return IsValidPointer(object) ? object : nullptr;
}

// ---------------------------------------------------------------- lifetime --

TWindowBase::TWindowBase(TWindowBase* parent) : Parent(parent) {
  // The parent now owns this object: its destructor disposes of whatever is still in its ring.
  if (Parent) Parent->AddChild(this);
  Thunk = AllocInstanceThunk(this);
  // A constructor cannot answer a failure, so Status carries it, and TWindow::CreateHandle then
  // refuses to run.
  if (!Thunk) Status = wsCreateFailed;
  Flags = wfAutoCreate;
  // Runs with the framework's default font: a derived type that measures
  // with its own font calls MeasureFont again from its constructor.
  MeasureFont();
}

TWindowBase::~TWindowBase() {
  // Does nothing when a derived destructor has already destroyed the handle. Here the derived
  // handlers can no longer be reached.
  DestroyHandle();
  while (ChildList) {
    TWindowBase* child = ChildList->Sibling;
    // The child leaves the ring and loses its parent before it is disposed of, so its destructor
    // does not come back to this ring, and the loop moves on to the next child.
    RemoveChild(child);
    child->Parent = nullptr;
    DisposeObject(child);
  }
  if (Parent) Parent->RemoveChild(this);
  // Nobody may reach this object through the program-wide pointers any more.
  if (Application) {
    if (Application->MainWindow == this) Application->MainWindow = nullptr;
    if (Application->KeyboardHandler == this) Application->KeyboardHandler = nullptr;
  }
  if (CreatingWindow == this) CreatingWindow = nullptr;
  // Must come after the handle is gone, since a live window may still call its procedure through
  // the thunk.
  FreeInstanceThunk(Thunk);
}

// --------------------------------------------------------------- children --

void TWindowBase::AddChild(TWindowBase* child) {
  if (!child) return;
  // ChildList points to the last child and that one's Sibling to the first. Adding A, B and C
  // gives A to B to C and back to A, with ChildList at C, so both ends are at hand without a
  // search.
  if (!ChildList) {
    child->Sibling = child;
  } else {
    child->Sibling = ChildList->Sibling;
    ChildList->Sibling = child;
  }
  ChildList = child;
}

void TWindowBase::RemoveChild(TWindowBase* child) {
  if (!child || !ChildList) return;
  // The search starts at the last child, so the first one compared is the first child, and its
  // predecessor is already known.
  TWindowBase* previous = ChildList;
  while (previous->Sibling != child) {
    previous = previous->Sibling;
    if (previous == ChildList) return;  // not in this ring
  }
  if (child->Sibling == child) {
    ChildList = nullptr;
  } else {
    previous->Sibling = child->Sibling;
    // Removing C from A, B, C makes B the last child, with its Sibling already leading to A.
    if (ChildList == child) ChildList = previous;
  }
  child->Sibling = nullptr;
}

// Counts from 1, and 0 gives the last child. Larger numbers go round the ring: with A, B and C,
// index 1 is A, 3 is C and 4 is A again.
TWindowBase* TWindowBase::ChildAt(int index) {
  TWindowBase* child = ChildList;
  if (!child) return nullptr;
  for (; index > 0; --index) child = child->Sibling;
  return child;
}

// The base Id answers 0, so a search for 0 finds children that have no id of their own.
TWindowBase* TWindowBase::ChildWithId(uint32_t id) {
  return FirstChildThat([id](TWindowBase* child) { return child->Id() == id; });
}

void TWindowBase::SetFlag(uint8_t bits, bool on) {
  if (on)
    Flags |= bits;
  else
    Flags &= uint8_t(~bits);
}

// ------------------------------------------------------------ handle helpers --

void TWindowBase::Focus() {
  if (HWnd) SetFocus(HWnd);
}

// Like EnableWindow, this tells whether the window was disabled before, not whether the call
// worked; false is normal for an enabled window.
bool TWindowBase::Enable() { return HWnd && EnableWindow(HWnd, TRUE); }

// True means that the window was already disabled.
bool TWindowBase::Disable() { return HWnd && EnableWindow(HWnd, FALSE); }

void TWindowBase::Show(int showCommand) {
  if (HWnd) ShowWindow(HWnd, showCommand);
}

bool TWindowBase::IsMainWindow() const { return Application && Application->MainWindow == this; }

// The main window asks the application, so its answer covers the whole program; other windows ask
// only themselves and their children.
bool TWindowBase::CanCloseAsWindow() { return IsMainWindow() ? Application->CanClose() : CanClose(); }

bool TWindowBase::CloseWindow() {
  if (!CanCloseAsWindow()) return false;
  TWindowBase* self = this;
  // After this the object no longer exists, so a caller that gets true must not touch it again.
  DisposeObject(self);
  return true;
}

// ---------------------------------------------------------------- dispatch --

void TWindowBase::DispatchOrDefault(TMessage& msg) {
  if (!Dispatch(msg)) DefaultProc(msg);
}

void TWindowBase::DispatchAs(TWindowBase* target, TMessage& msg, uint16_t number, DispatchKind kind) {
  if (!target) return;
  UINT original = msg.Message;
  msg.Message = number;
  bool handled = target->Dispatch(msg);
  // The original number is put back before the default handling, because DefaultNotification uses
  // it to tell a command from a scroll message.
  msg.Message = original;
  if (handled) return;  // the target may be gone by now
  switch (kind) {
    case DispatchKind::Command: target->DefaultCommand(msg); break;
    case DispatchKind::ChildMessage: target->DefaultChildMessage(msg); break;
    case DispatchKind::Notification: target->DefaultNotification(msg); break;
  }
}

bool TWindowBase::Dispatch(TMessage& msg) {
  switch (msg.Message) {
    case WM_DESTROY: OnDestroy(msg); return true;
    case WM_ACTIVATE: OnActivate(msg); return true;
    case WM_CLOSE: OnClose(msg); return true;
    case WM_QUERYENDSESSION: OnQueryEndSession(msg); return true;
    case WM_NCDESTROY: OnNcDestroy(msg); return true;
    case WM_COMMAND: OnCommand(msg); return true;
    case WM_HSCROLL: OnHScroll(msg); return true;
    case WM_VSCROLL: OnVScroll(msg); return true;
    // This number comes from DispatchAs, not from Windows: it is the Exit command after
    // renumbering.
    case CommandNumber(cmExit): OnCloseRequest(msg); return true;
    default: return false;
  }
}

// The base has no default procedure of its own; TWindow and the dialogs
// supply theirs.
void TWindowBase::DefaultProc(TMessage&) {}

void TWindowBase::DefaultCommand(TMessage& msg) {
  // The command climbs from parent to parent until it is back at the window that received it. A
  // window without a parent hands it straight to the receiver, and the test against this object
  // stops a window from passing it to itself.
  if (msg.Receiver != HWnd) {
    TWindowBase* next = Parent ? Parent : WindowObjectFromHandle(msg.Receiver);
    if (next && next != this) {
      DispatchAs(next, msg, CommandNumber(msg.WParamLo()), DispatchKind::Command);
      return;
    }
  }
  // Reached from a handler (the standard Exit) the record still holds the
  // renumbered number; the default procedure gets the real message.
  UINT current = msg.Message;
  msg.Message = WM_COMMAND;
  DefaultProc(msg);
  msg.Message = current;
}

void TWindowBase::DefaultChildMessage(TMessage& msg) {
  // The window (or the dialog manager) thereby remembers its focused child.
  if (HWnd) SendMessageA(HWnd, WM_ACTIVATE, 0, 0);
  DefaultProc(msg);
}

void TWindowBase::DefaultNotification(TMessage& msg) {
  if (!Parent) return;
  // WM_COMMAND carries the control's id in its low word. Scroll messages have the scroll code
  // there, so for them the id is read from the control itself.
  uint16_t id = msg.Message == WM_COMMAND ? msg.WParamLo() : uint16_t(GetWindowLongA(HWnd, GWL_ID));
  DispatchAs(Parent, msg, ChildIdNumber(id), DispatchKind::ChildMessage);
}

void TWindowBase::DefaultScroll(TMessage& msg) {
  auto bar = reinterpret_cast<HWND>(msg.LParam);
  // No handle in LParam means the standard scroll bar of the window itself; otherwise it is the
  // scroll bar control that sent the message.
  if (!bar) {
    DefaultProc(msg);
    return;
  }
  // A control with a framework object is asked first, with its scroll code as the notification
  // number; through DefaultNotification the message may come back to the parent.
  if (TWindowBase* control = WindowObjectFromHandle(bar)) {
    DispatchAs(control, msg, NotificationNumber(msg.WParamLo()), DispatchKind::Notification);
    return;
  }
  // The unsigned type turns an id of -1 into a very large number, which fails the limit test
  // instead of being cut to 16 bits.
  auto id = uint32_t(GetWindowLongA(bar, GWL_ID));
  if (id < kRenumberLimit)
    DispatchAs(this, msg, ChildIdNumber(uint16_t(id)), DispatchKind::ChildMessage);
  else
    DefaultChildMessage(msg);
}

void TWindowBase::OnCommand(TMessage& msg) {
  uint16_t id = msg.WParamLo();
  // In a dialog-like window an accelerator naming a push button clicks it.
  if (HasFlag(wfKeyboardNavigation) && msg.LParam == 0) {
    HWND item = GetDlgItem(HWnd, id);
    if (item && (SendMessageA(item, WM_GETDLGCODE, 0, 0) & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON))) {
      // With the button's handle and code 0 the message looks like a real click, so it takes the
      // control path further down instead of the menu path.
      msg.LParam = reinterpret_cast<LPARAM>(item);
      msg.WParam = MAKEWPARAM(id, 0);
    }
  }
  // Zero here means a menu item or an accelerator, not a control.
  if (msg.LParam == 0) {
    if (id >= kFirstUnnumberedCommandId) {
      DefaultProc(msg);
      return;
    }
    // The command starts at the innermost framework window that has the
    // focus and climbs back here through DefaultCommand.
    TWindowBase* target = this;
    HWND focus = GetFocus();
    if (focus && HWnd && (focus == HWnd || IsChild(HWnd, focus))) {
      // The climb stops below this window; if no framework object is found on the way, the command
      // starts at this window itself.
      for (HWND h = focus; h && h != HWnd; h = GetParent(h)) {
        if (TWindowBase* object = WindowObjectFromHandle(h)) {
          target = object;
          break;
        }
      }
    }
    DispatchAs(target, msg, CommandNumber(id), DispatchKind::Command);
    return;
  }
  uint16_t code = msg.WParamHi();
  TWindowBase* control = WindowObjectFromHandle(GetDlgItem(HWnd, id));
  // Three steps: a framework control gets the notification code; without one, or with a code too
  // large to renumber, the window gets the child's id; an id that is too large as well goes to the
  // default handling.
  if (control && code < kRenumberLimit)
    DispatchAs(control, msg, NotificationNumber(code), DispatchKind::Notification);
  else if (id < kRenumberLimit)
    DispatchAs(this, msg, ChildIdNumber(id), DispatchKind::ChildMessage);
  else
    DefaultChildMessage(msg);
}

void TWindowBase::OnVScroll(TMessage& msg) {
  if (HWnd && (GetWindowLongA(HWnd, GWL_STYLE) & WS_VSCROLL))
    DefaultProc(msg);
  else
    DefaultScroll(msg);
}

void TWindowBase::OnHScroll(TMessage& msg) {
  if (HWnd && (GetWindowLongA(HWnd, GWL_STYLE) & WS_HSCROLL))
    DefaultProc(msg);
  else
    DefaultScroll(msg);
}

void TWindowBase::OnClose(TMessage& msg) {
  // The default procedure is left out on purpose, since it would destroy the window even when
  // CanClose refused.
  msg.Result = 0;
  CloseWindow();  // may dispose this object
}

void TWindowBase::OnDestroy(TMessage& msg) {
  // Ends the program's message loop once its main window goes.
  if (IsMainWindow()) PostQuitMessage(0);
  DefaultProc(msg);
}

void TWindowBase::OnNcDestroy(TMessage& msg) {
  // This is the last message a window gets, so the property must be removed now. HWnd stays set
  // until after DefaultProc, which needs it, and its clearing tells DestroyHandle that the window
  // is really gone.
  DetachWindowObject(HWnd);
  DefaultProc(msg);
  HWnd = nullptr;
}

void TWindowBase::OnActivate(TMessage& msg) {
  DefaultProc(msg);
  // Activating a window without keyboard navigation clears the handler, so keys do not go on to
  // the window that was active before. Deactivation leaves it alone.
  if (msg.WParamLo() != WA_INACTIVE && Application)
    Application->SetKeyboardHandler(HasFlag(wfKeyboardNavigation) ? this : nullptr);
}

// Asks the same question as closing but disposes of nothing, because the session may still go on
// if another program refuses.
void TWindowBase::OnQueryEndSession(TMessage& msg) { msg.Result = CanCloseAsWindow() ? 1 : 0; }

// Only the main window acts on Exit; others let it climb as an ordinary command.
void TWindowBase::OnCloseRequest(TMessage& msg) {
  if (IsMainWindow())
    CloseWindow();
  else
    DefaultCommand(msg);
}

// ------------------------------------------------------ creation defaults --

bool TWindowBase::RegisterClass() {
  WNDCLASSEXA info{};
  info.cbSize = sizeof info;
  // The first registration of a name decides; later windows with the same ClassName share its
  // settings.
  if (GetClassInfoExA(ProgramInstance(), ClassName(), &info)) return true;
  info = WNDCLASSEXA{};
  info.cbSize = sizeof info;
  FillClassInfo(info);
  return RegisterClassExA(&info) != 0;
}

bool TWindowBase::CreateHandle() { return false; }

void TWindowBase::DestroyHandle() {
  if (!HWnd) return;
  // A later CreateHandle of this window makes the children again.
  ForEachChild([](TWindowBase* child) {
    // Children that had no handle keep their setting, so one left uncreated is not made by
    // surprise later.
    if (child->HWnd) child->SetAutoCreate();
  });
  // The MDI client must destroy its children itself, or its window list and active child would no
  // longer be right.
  if (HasFlag(wfMdiChild) && Parent && Parent->IsMdiClient() && Parent->HWnd)
    SendMessageA(Parent->HWnd, WM_MDIDESTROY, reinterpret_cast<WPARAM>(HWnd), 0);
  else
    DestroyWindow(HWnd);
  // WM_NCDESTROY detached the object; a handle that would not go (another
  // thread's window) must not keep reaching it either.
  if (HWnd) {
    DetachWindowObject(HWnd);
    HWnd = nullptr;
  }
}

uint32_t TWindowBase::Id() { return 0; }
const char* TWindowBase::ClassName() { return "TurboWindow32"; }
TWindowBase* TWindowBase::ClientWindow() { return nullptr; }
void TWindowBase::FillClassInfo(WNDCLASSEXA&) {}
void TWindowBase::AfterCreate() {}

// One refusal is enough. Children without a handle are not asked, and by default each child asks
// its own children in turn.
bool TWindowBase::CanClose() {
  return !FirstChildThat([](TWindowBase* child) { return child->HWnd && !child->CanClose(); });
}

uint16_t TWindowBase::TransferData(void*, int) { return 0; }

void TWindowBase::TransferAll(int direction) {
  if (!TransferBuffer) return;
  auto* position = static_cast<uint8_t*>(TransferBuffer);
  ForEachChild([&](TWindowBase* child) {
    // TransferData answers the bytes it used, so the buffer must hold the fields without gaps in
    // the order the children are visited: after children of 4 and 2 bytes, the next starts at
    // offset 6.
    if (child->HasFlag(wfTransfer)) position += child->TransferData(position, direction);
  });
}

bool TWindowBase::IsValid() { return Status >= 0; }
HFONT TWindowBase::DefaultFont() { return static_cast<HFONT>(GetStockObject(SYSTEM_FONT)); }
void TWindowBase::FitControl(TWindowBase*, bool) {}
void TWindowBase::RegisterControl(TWindowBase*) {}
bool TWindowBase::IsMdiClient() { return false; }

bool TWindowBase::CreateChildren() {
  auto createOne = [](TWindowBase* child) {
    // A child that is not to be created automatically counts as a success.
    if (!child->HasFlag(wfAutoCreate)) return true;
    if (!child->CreateHandle()) return false;
    if (IsIconic(child->HWnd)) {
      // Re-setting the text makes Windows draw the icon title.
      char text[81] = {};
      GetWindowTextA(child->HWnd, text, sizeof text);
      SetWindowTextA(child->HWnd, text);
    }
    return true;
  };
  // Numbered children come first, and their numbers must run from 1 without gaps or repeats. With
  // 1, 2 and 4 the loop ends at 3, and the pass below takes only children of order 0.
  for (uint16_t order = 1;; ++order) {
    TWindowBase* child = FirstChildThat([order](TWindowBase* c) { return c->CreateOrder == order; });
    if (!child) break;
    if (!createOne(child)) return false;
  }
  bool ok = true;
  // Used as a loop with an early end: answering true at the first failure stops the walk.
  FirstChildThat([&](TWindowBase* child) {
    if (child->CreateOrder != 0 || createOne(child)) return false;
    ok = false;
    return true;
  });
  return ok;
}

void TWindowBase::ReadAllData() {
  // Data is sent only when all the children that were to be created exist; a failure ends up in
  // Status, which makes TWindow::CreateHandle answer false.
  if (CreateChildren())
    TransferAll(tdSetData);
  else
    Status = wsChildFailed;
}

// ------------------------------------------------------------ font measures --

void TWindowBase::MeasureFont() {
  // The screen's device context, since the constructor calls this before any window exists.
  HDC dc = GetDC(nullptr);
  HGDIOBJ oldFont = SelectObject(dc, DefaultFont());
  TEXTMETRICA metrics{};
  GetTextMetricsA(dc, &metrics);
  SIZE digits{};
  GetTextExtentPoint32A(dc, "0123456789", 10, &digits);
  PixelsPerInchX = GetDeviceCaps(dc, LOGPIXELSX);
  PixelsPerInchY = GetDeviceCaps(dc, LOGPIXELSY);
  SelectObject(dc, oldFont);
  ReleaseDC(nullptr, dc);

  double px = PixelsPerInchX / 96.0;
  double py = PixelsPerInchY / 96.0;
  // The larger of the mean digit width and the font's average width plus about one pixel at 96
  // dpi: digits of 80 pixels in all give 8, an average of 6 gives 7, and the result is 8.
  CharWidth = std::max<int32_t>(digits.cx / 10, RoundEven(px) + metrics.tmAveCharWidth);
  CharHeight = RoundEven(py) + metrics.tmHeight;
  LineHeight = CharHeight;
  MaxCharWidth = metrics.tmMaxCharWidth;
  LeftMargin = RoundEven(PixelsPerInchX * GetSystemMetrics(SM_CXBORDER) * 2 / 96.0);
  TopMargin = RoundEven(GetSystemMetrics(SM_CYBORDER) * PixelsPerInchY / 96.0);
  // Two pixels at 96 dpi and three at 144. At 120 the value is 2.5, which rounds to the even 2.
  LineGap = RoundEven(PixelsPerInchY * 2 / 96.0);
}

void TWindowBase::CharSize(int32_t& width, int32_t& height) const {
  width = CharWidth;
  height = CharHeight;
}

void TWindowBase::GridRect(int column, int line, int width, int height, bool useMaxWidth, RECT& rect) const {
  // A line takes one and a half character heights, rounded down: a height of 17 gives 204 / 8 =
  // 25.
  int pitch = (CharHeight * 12) / 8;
  rect.left = std::max(0, column) * CharWidth;
  rect.right = rect.left + LeftMargin + width * (useMaxWidth ? MaxCharWidth : CharWidth);
  rect.top = std::max(0, line - 1) * (pitch + LineGap) + TopMargin;
  // The gaps between lines are not added, so two lines from 55 end at 105.
  rect.bottom = rect.top + height * pitch;
}

SIZE TWindowBase::TextExtent(const char* text) {
  SIZE size{};
  // Without a handle this is the screen's context, so text can be measured before the window is
  // created.
  HDC dc = GetDC(HWnd);
  HGDIOBJ oldFont = SelectObject(dc, DefaultFont());
  GetTextExtentPoint32A(dc, text, int(lstrlenA(text)), &size);
  // The old font must be back in place before the context is released.
  SelectObject(dc, oldFont);
  ReleaseDC(HWnd, dc);
  return size;
}
