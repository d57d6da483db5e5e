// TWindow: creation of the handle from the window's class, default
// processing, painting through the scroller, placement and focus memory,
// dropped files.
#include "ui/window.h"

#include <shellapi.h>

#include "ui/scroller.h"
#include "ui/window_procedures.h"

// Turns a window object into a live Win32 window and answers its messages. CreateHandle obtains
// the handle, and AfterCreate then makes the children and sets up scrolling, placement and file
// drops. Dispatch sends messages to the handlers, many of which end in DefaultProc so that the
// procedure behind DefaultProcAddr still sees them. X, Y, W and H first give the wished placement
// and later follow the window as it moves and resizes in its normal state. A scroller, when there
// is one, prepares the painting and takes over the window's own scroll bars.
TWindow::TWindow(TWindowBase* parent, const char* title) : TWindowBase(parent) {
  if (title) Title = title;
  if (!parent) {
    Style = WS_OVERLAPPEDWINDOW;
  } else if (parent->IsMdiClient()) {
    SetFlag(wfMdiChild, true);
    // MDI children need this procedure for their default handling; under DefWindowProcA,
    // activation, maximizing and the MDI menu keys would not work.
    DefaultProcAddr = DefMDIChildProcA;
    Style = WS_CLIPSIBLINGS;
  } else {
    Style = WS_VISIBLE;
  }
}

TWindow::~TWindow() {
  DestroyHandle();
  // The scroller goes after the handle, because size and scroll messages that arrive during
  // destruction still use it.
  DisposeObject(Scroller);
}

// ---------------------------------------------------------------- creation --

const char* TWindow::ClassName() { return "TurboWindow32"; }

uint32_t TWindow::Id() { return uint32_t(IdOrMenu); }

// Runs only when no class of this name is registered yet. A derived type that changes these
// settings must therefore also answer its own ClassName, or it gets those of the class registered
// first.
void TWindow::FillClassInfo(WNDCLASSEXA& info) {
  info.cbSize = sizeof info;
  info.style = CS_HREDRAW | CS_VREDRAW;
  info.lpfnWndProc = InitialWindowProc;
  info.cbClsExtra = 0;
  info.cbWndExtra = 0;
  info.hInstance = ProgramInstance();
  info.hIcon = LoadIconA(nullptr, IDI_APPLICATION);
  info.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  // Windows expects a system colour index plus one here, so that index 0 differs from no brush.
  info.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  info.lpszMenuName = nullptr;
  info.lpszClassName = ClassName();
  info.hIconSm = nullptr;
}

// Answers true only if Status is still wsReady at the end. When children fail, the handle exists
// although the answer is false.
bool TWindow::CreateHandle() {
  if (Status != wsReady) return false;
  ClearAutoCreate();
  HWND parentHandle = Parent ? Parent->HWnd : nullptr;
  HWND handle = nullptr;
  if (HasFlag(wfFromDialogItem)) {
    // The control was already made with the dialog and is only looked up, so the title, style and
    // placement fields are not applied to it.
    handle = GetDlgItem(parentHandle, int(IdOrMenu));
  } else if (RegisterClass()) {
    // Creation sends messages before it returns, while HWnd is still empty; this pointer names the
    // object they belong to.
    CreatingWindow = this;
    if (HasFlag(wfMdiChild) && Parent && Parent->IsMdiClient()) {
      DWORD style = Style | WS_CHILD | WS_OVERLAPPEDWINDOW;
      // This covers the constructor's own MDI style, which lacks WS_VISIBLE: such a child is not
      // created maximized.
      if (!(Style & WS_VISIBLE)) style &= ~DWORD(WS_MAXIMIZE);
      MDICREATESTRUCTA create{};
      create.szClass = ClassName();
      create.szTitle = Title.c_str();
      create.hOwner = ProgramInstance();
      create.x = X;
      create.y = Y;
      create.cx = W;
      create.cy = H;
      create.style = style;
      create.lParam = 0;
      handle = reinterpret_cast<HWND>(
          SendMessageA(parentHandle, WM_MDICREATE, 0, reinterpret_cast<LPARAM>(&create)));
    } else {
      handle = CreateWindowExA(ExStyle, ClassName(), Title.c_str(), Style, X, Y, W, H, parentHandle,
                               reinterpret_cast<HMENU>(IdOrMenu), ProgramInstance(), Param);
    }
    CreatingWindow = nullptr;
  }
  HWnd = handle;
  if (!HWnd) {
    // A cancelled creation also ends without a handle; keeping wsCancelled lets the caller tell it
    // from a real failure.
    if (Status != wsCancelled) Status = wsCreateFailed;
    return false;
  }
  if (!WindowObjectFromHandle(HWnd)) {
    // A dialog item or a window of a system class ("Edit", "Button"): bind it
    // and keep its own procedure as the default one.
    AttachWindowObject(HWnd, this);
    DefaultProcAddr = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(HWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(Thunk)));
    // OnCreate makes this call for windows whose WM_CREATE reaches the object. A handle bound here
    // is already past that message.
    AfterCreate();
  }
  return Status == wsReady;
}

void TWindow::AfterCreate() {
  // A failure of the children shows only in Status; the steps below run all the same.
  ReadAllData();
  if (HasFlag(wfMdiChild)) SetFocus(HWnd);
  if (Scroller) Scroller->SetScrollBarRange();
  // Replaces CW_USEDEFAULT left from the construction by the real rectangle.
  SavePlacement();
  if (WantsDroppedFiles()) {
    DragAcceptFiles(HWnd, TRUE);
    DropFilesOn = true;
  }
}

// ---------------------------------------------------------------- dispatch --

void TWindow::DefaultProc(TMessage& msg) {
  // The value that SetWindowLongPtrA returned may be a special handle instead of an address, and
  // only CallWindowProcA can call that.
  if (HWnd) msg.Result = CallWindowProcA(DefaultProcAddr, HWnd, msg.Message, msg.WParam, msg.LParam);
}

bool TWindow::Dispatch(TMessage& msg) {
  switch (msg.Message) {
    case WM_CREATE: OnCreate(msg); return true;
    case WM_MOVE: OnMove(msg); return true;
    case WM_SIZE: OnSize(msg); return true;
    case WM_ACTIVATE: OnActivate(msg); return true;
    case WM_PAINT: OnPaint(msg); return true;
    case WM_SHOWWINDOW: OnShowWindow(msg); return true;
    case WM_NOTIFY: OnNotify(msg); return true;
    case WM_SYSCOMMAND: OnSysCommand(msg); return true;
    case WM_HSCROLL: OnHScroll(msg); return true;
    case WM_VSCROLL: OnVScroll(msg); return true;
    case WM_LBUTTONDOWN: OnLButtonDown(msg); return true;
    case WM_MDIACTIVATE: OnMdiActivate(msg); return true;
    case WM_DROPFILES: OnDropFiles(msg); return true;
    default: return TWindowBase::Dispatch(msg);
  }
}

void TWindow::OnCreate(TMessage& msg) {
  AfterCreate();
  if (Status == wsCancelled)
    msg.Result = -1;  // Windows abandons the half-made window
  else
    DefaultProc(msg);
}

void TWindow::OnVScroll(TMessage& msg) {
  // Without a scroll bar of its own, the window can only be getting this from a scroll bar
  // control, so the message is passed on to that control.
  if (!HWnd || !(GetWindowLongA(HWnd, GWL_STYLE) & WS_VSCROLL)) {
    DefaultScroll(msg);
  } else if (Scroller) {
    Scroller->VScroll(msg.WParamLo(), msg.WParamHi());
  } else {
    DefaultProc(msg);
  }
}

void TWindow::OnHScroll(TMessage& msg) {
  if (!HWnd || !(GetWindowLongA(HWnd, GWL_STYLE) & WS_HSCROLL)) {
    DefaultScroll(msg);
  } else if (Scroller) {
    Scroller->HScroll(msg.WParamLo(), msg.WParamHi());
  } else {
    DefaultProc(msg);
  }
}

void TWindow::OnDestroy(TMessage& msg) {
  if (DropFilesOn) {
    DragAcceptFiles(HWnd, FALSE);
    DropFilesOn = false;
  }
  TWindowBase::OnDestroy(msg);
}

void TWindow::OnActivate(TMessage& msg) {
  // Default processing of an activation puts the focus on the window itself, so the remembered
  // child must get it afterwards.
  TWindowBase::OnActivate(msg);
  if (!HasFlag(wfKeyboardNavigation)) return;
  if (msg.WParamLo() != WA_INACTIVE)
    RestoreFocus();
  else
    SaveFocus();
}

void TWindow::OnMdiActivate(TMessage& msg) { OnActivate(msg); }

void TWindow::OnPaint(TMessage&) {
  PAINTSTRUCT paintInfo{};
  HDC dc = BeginPaint(HWnd, &paintInfo);
  if (Scroller) Scroller->BeginView(dc, paintInfo);
  Paint(dc, paintInfo);
  if (Scroller) Scroller->EndView();
  EndPaint(HWnd, &paintInfo);
}

void TWindow::Paint(HDC, PAINTSTRUCT&) {}

void TWindow::OnSize(TMessage& msg) {
  if (Scroller && msg.WParam != SIZE_MINIMIZED) Scroller->SetPageSize();
  // Maximized and minimized sizes are left out so that W and H keep the normal size: a window of
  // 800 by 600 still has those values after maximizing.
  if (msg.WParam == SIZE_RESTORED && HWnd) {
    RECT outer{};
    GetWindowRect(HWnd, &outer);
    W = outer.right - outer.left;
    H = outer.bottom - outer.top;
  }
  DefaultProc(msg);
}

void TWindow::OnMove(TMessage& msg) {
  SavePlacement();
  DefaultProc(msg);
}

void TWindow::OnLButtonDown(TMessage& msg) {
  if (Scroller && Scroller->AutoMode) {
    HWND self = HWnd;
    // With the capture the button release arrives even when the mouse has left the window.
    SetCapture(self);
    MSG taken{};
    // Handlers run from here may close this window; its handle tells.
    while (IsWindow(self) && Scroller) {
      if (PeekMessageA(&taken, nullptr, 0, 0, PM_REMOVE)) {
        if (taken.message == WM_QUIT) {
          // The quit message was taken from the queue here, so it is posted again for the outer
          // message loop.
          PostQuitMessage(int(taken.wParam));
          break;
        }
        TranslateMessage(&taken);
        DispatchMessageA(&taken);
      }
      if (!IsWindow(self) || !Scroller) break;
      // PeekMessageA does not wait, so scrolling goes on while the mouse rests and no message
      // comes.
      Scroller->AutoScroll();
      if (taken.message == WM_LBUTTONUP) break;
    }
    ReleaseCapture();
    if (!IsWindow(self)) return;
  }
  DefaultProc(msg);
}

void TWindow::OnSysCommand(TMessage& msg) {
  if (HasFlag(wfKeyboardNavigation)) {
    UINT command = UINT(msg.WParam);
    // Windows uses the low four bits of the command internally, so they are masked off before
    // comparing.
    if ((command & 0xFFF0) == SC_MINIMIZE)
      SaveFocus();
    else if (command >= 0xF120 && command <= 0xF12F)
      RestoreFocus();
  }
  DefaultProc(msg);
}

void TWindow::OnNotify(TMessage& msg) { DefaultProc(msg); }

void TWindow::OnShowWindow(TMessage& msg) {
  // A zero LParam means that ShowWindow was called, not that an owner was minimized or restored.
  // The label follows without taking the activation.
  if (IsValidPointer(Label) && Label->HWnd && msg.LParam == 0)
    ShowWindow(Label->HWnd, msg.WParam ? SW_SHOWNOACTIVATE : SW_HIDE);
  DefaultProc(msg);
}

void TWindow::OnDropFiles(TMessage& msg) {
  if (DropFile(reinterpret_cast<HDROP>(msg.WParam)))
    msg.Result = 0;
  else
    DefaultProc(msg);
}

// Changes only the stored position; a window that already exists stays where it is.
void TWindow::MoveBy(int dx, int dy) {
  X += dx;
  Y += dy;
  if (IsValidPointer(Label)) Label->MoveBy(dx, dy);
}

bool TWindow::WantsDroppedFiles() { return false; }

bool TWindow::FileDropped(const std::string&) { return false; }

// ---------------------------------------------------- title, focus, place --

void TWindow::SetTitle(const char* text) {
  Title = text ? text : "";
  if (HWnd) SetWindowTextA(HWnd, Title.c_str());
}

void TWindow::ReadTitle() {
  if (!HWnd) return;
  // One more byte for the closing zero: "Edit" needs 5, and the resize then cuts the text back to
  // the 4 characters copied.
  std::string text(size_t(GetWindowTextLengthA(HWnd)) + 1, '\0');
  text.resize(size_t(GetWindowTextA(HWnd, text.data(), int(text.size()))));
  Title = text;
}

void TWindow::SaveFocus() {
  HWND focus = GetFocus();
  // A focus outside this window leaves the earlier memory untouched.
  if (focus && HWnd && IsChild(HWnd, focus)) FocusChild = focus;
}

void TWindow::RestoreFocus() {
  if (FocusChild && IsWindow(FocusChild) && HWnd && !IsIconic(HWnd)) SetFocus(FocusChild);
}

void TWindow::SavePlacement() {
  if (!HWnd || IsIconic(HWnd) || IsZoomed(HWnd)) return;
  RECT outer{};
  GetWindowRect(HWnd, &outer);
  W = outer.right - outer.left;
  H = outer.bottom - outer.top;
  POINT corner{outer.left, outer.top};
  bool mdiChild = HasFlag(wfMdiChild) && Parent && Parent->IsMdiClient();
  // Child positions are kept relative to the parent's client area, as creation expects: screen
  // point 150,120 under a client origin of 100,80 is stored as 50,40.
  if (mdiChild || (GetWindowLongA(HWnd, GWL_STYLE) & WS_CHILD)) {
    if (HWND parent = GetParent(HWnd)) ScreenToClient(parent, &corner);
  }
  X = corner.x;
  Y = corner.y;
}

// True means that the drop was used up, whatever FileDropped answered. Only the first file of a
// drop is read.
bool TWindow::DropFile(HDROP drop) {
  if (!DropFilesOn) return false;
  char name[256] = {};
  DragQueryFileA(drop, 0, name, sizeof name);
  if (name[0]) {
    SetForegroundWindow(HWnd);
    FileDropped(name);
  }
  // Frees the memory Windows set aside for the drop, so the drop handle must not be used after
  // this.
  DragFinish(drop);
  return true;
}
