// TMdiFrameWindow and TMdiClientWindow: the frame's default procedure goes
// through DefFrameProc with the client, the client is the system class
// "MDIClient" bound to its object after creation.
#include "ui/mdi_windows.h"

#include <new>

#include "ui/application_base.h"

// ------------------------------------------------------------------ frame --

TMdiFrameWindow::TMdiFrameWindow(const char* title, HMENU menu) : TWindow(nullptr, title) {
  // Keeps the frame's own painting out of the area its client window covers.
  Style |= WS_CLIPCHILDREN;
  // Window creation takes a menu handle or a child id in the same argument, hence the integer
  // form; a null menu becomes 0.
  IdOrMenu = reinterpret_cast<uintptr_t>(menu);
  // During construction the virtual call reaches this class's InitClientWindow, even when a
  // derived frame overrides it.
  InitClientWindow();
}

// The methods here that reach into the client ask this first, because InitClientWindow allocates
// without throwing and can leave no object behind.
bool TMdiFrameWindow::HasClient() const { return IsValidPointer(ClientWnd); }

void TMdiFrameWindow::InitClientWindow() { ClientWnd = new (std::nothrow) TMdiClientWindow(this); }

TWindowBase* TMdiFrameWindow::ClientWindow() { return ClientWnd; }

void TMdiFrameWindow::FillClassInfo(WNDCLASSEXA& info) {
  // The base fills the record first; in the other order it could put its own brush back.
  TWindow::FillClassInfo(info);
  // The client covers the frame; a background brush would only flicker.
  info.hbrBackground = nullptr;
}

void TMdiFrameWindow::DefaultProc(TMessage& msg) {
  if (!HWnd) return;
  // DefFrameProc does the frame's share of MDI work, such as fitting the client to a new frame
  // size and activating a child picked from the window menu. The plain default procedure would
  // leave that undone.
  if (HasClient())
    msg.Result = DefFrameProcA(HWnd, ClientWnd->HWnd, msg.Message, msg.WParam, msg.LParam);
  else
    TWindow::DefaultProc(msg);
}

void TMdiFrameWindow::AfterCreate() {
  if (HasClient()) {
    HMENU bar = GetMenu(HWnd);
    // MDIClient reads this structure while it is being created, so the menu must be entered after
    // the frame has its handle but before the client gets one. Without a menu bar there is no list
    // of children.
    ClientWnd->ClientCreate.hWindowMenu = bar ? GetSubMenu(bar, ChildMenuPos) : nullptr;
    RECT area{};
    GetClientRect(HWnd, &area);
    // X decides for Y too, and W below for H, so a position or size set beforehand is kept as a
    // pair. With an 800 by 600 client area the defaults become 0, 0, 800, 600.
    if (ClientWnd->X == CW_USEDEFAULT) {
      ClientWnd->X = area.left;
      ClientWnd->Y = area.top;
    }
    if (ClientWnd->W == CW_USEDEFAULT) {
      ClientWnd->W = area.right - area.left;
      ClientWnd->H = area.bottom - area.top;
    }
  }
  TWindow::AfterCreate();
}

bool TMdiFrameWindow::Dispatch(TMessage& msg) {
  switch (msg.Message) {
    case WM_ERASEBKGND: OnEraseBkgnd(msg); return true;
    // Commands arrive renumbered: cmTileVertical, 0x5F10, is met here as 0xA000 + 0x5F10 = 0xFF10.
    // Testing the bare id would never match such a command.
    case CommandNumber(cmArrangeIcons): CmArrangeIcons(msg); return true;
    case CommandNumber(cmTileVertical): CmTileVertical(msg); return true;
    case CommandNumber(cmTileHorizontal): CmTileHorizontal(msg); return true;
    case CommandNumber(cmCascade): CmCascade(msg); return true;
    case CommandNumber(cmCloseChildren): CmCloseChildren(msg); return true;
    case CommandNumber(cmNewChild): CmNewChild(msg); return true;
    default: return TWindow::Dispatch(msg);
  }
}

// Zero tells Windows that nothing was erased. As Dispatch reports the message as handled, the
// default erasing does not run either.
void TMdiFrameWindow::OnEraseBkgnd(TMessage& msg) { msg.Result = 0; }

TWindow* TMdiFrameWindow::CreateChild() {
  if (!HasClient()) return nullptr;
  // The parent is the client object, not the frame, since MDI children live inside the client
  // window.
  return new (std::nothrow) TWindow(ClientWnd, "MDI Child");
}

TWindow* TMdiFrameWindow::NewChild() {
  TWindow* child = CreateChild();
  if (!child || !Application) {
    // Without an application nothing would create the window, so the object made above is released
    // instead of being left under the client.
    DisposeObject(child);
    return nullptr;
  }
  bool cancelled = false;
  return static_cast<TWindow*>(Application->CreateWindowObject(child, cancelled));
}

void TMdiFrameWindow::TileChildren(bool horizontal) {
  if (HasClient()) ClientWnd->Tile(horizontal);
}

void TMdiFrameWindow::CascadeChildren() {
  if (HasClient()) ClientWnd->Cascade();
}

void TMdiFrameWindow::ArrangeIcons() {
  if (HasClient()) ClientWnd->ArrangeIcons();
}

// False means either that there is no client or that a child refused to close.
bool TMdiFrameWindow::CloseChildren() { return HasClient() && ClientWnd->CloseChildren(); }

void TMdiFrameWindow::CmNewChild(TMessage&) { NewChild(); }
void TMdiFrameWindow::CmTileVertical(TMessage&) { TileChildren(false); }
void TMdiFrameWindow::CmTileHorizontal(TMessage&) { TileChildren(true); }
void TMdiFrameWindow::CmCascade(TMessage&) { CascadeChildren(); }
void TMdiFrameWindow::CmArrangeIcons(TMessage&) { ArrangeIcons(); }
void TMdiFrameWindow::CmCloseChildren(TMessage&) { CloseChildren(); }

// ----------------------------------------------------------------- client --

TMdiClientWindow::TMdiClientWindow(TMdiFrameWindow* frame) : TWindow(frame, nullptr) {
  // Assigned, not added, so the styles set by the base constructor do not carry over.
  Style = kMdiClientStyle;
  ClientCreate.hWindowMenu = nullptr;
  ClientCreate.idFirstChild = kFirstMdiChildId;
  // A pointer to the member, not a copy: the frame can still enter the window menu after this
  // constructor has run.
  Param = &ClientCreate;
}

const char* TMdiClientWindow::ClassName() { return "MDIClient"; }

bool TMdiClientWindow::RegisterClass() { return true; }

bool TMdiClientWindow::IsMdiClient() { return true; }

void TMdiClientWindow::AfterCreate() {
  TWindow::AfterCreate();
  // The client style includes both scroll bars; they are hidden at the start, when no child
  // reaches beyond the area yet.
  ShowScrollBar(HWnd, SB_BOTH, FALSE);
}

bool TMdiClientWindow::Dispatch(TMessage& msg) {
  if (msg.Message == WM_PAINT) {
    OnPaint(msg);
    return true;
  }
  return TWindow::Dispatch(msg);
}

void TMdiClientWindow::OnPaint(TMessage& msg) { DefaultProc(msg); }

void TMdiClientWindow::ArrangeIcons() {
  if (HWnd) SendMessageA(HWnd, WM_MDIICONARRANGE, 0, 0);
}

void TMdiClientWindow::Cascade() {
  if (HWnd) SendMessageA(HWnd, WM_MDICASCADE, 0, 0);
}

void TMdiClientWindow::Tile(bool horizontal) {
  if (HWnd) SendMessageA(HWnd, WM_MDITILE, horizontal ? MDITILE_HORIZONTAL : MDITILE_VERTICAL, 0);
}

int TMdiClientWindow::CountMdiChildren() {
  int count = 0;
  // Counts objects by their flag, so a child whose window does not exist yet is included.
  // MinimizeAllChildren also asks for a handle, because ShowWindow needs one.
  ForEachChild([&](TWindowBase* child) {
    if (child->HasFlag(wfMdiChild)) ++count;
  });
  return count;
}

void TMdiClientWindow::MinimizeAllChildren() {
  ForEachChild([](TWindowBase* child) {
    if (child->HasFlag(wfMdiChild) && child->HWnd) ShowWindow(child->HWnd, SW_MINIMIZE);
  });
}

bool TMdiClientWindow::CloseChildren() {
  // The search ends at the first child that refuses, and nothing has been disposed by then.
  // Disposal starts after this pass finds no refusal.
  bool refused = FirstChildThat([](TWindowBase* child) {
                   return child->HasFlag(wfMdiChild) && !child->CanClose();
                 }) != nullptr;
  if (refused) return false;
  // Always the first child still present: disposing one changes the ring.
  while (TWindowBase* child = FirstChildThat([](TWindowBase* c) { return c->HasFlag(wfMdiChild); }))
    DisposeObject(child);
  return true;
}

HWND TMdiClientWindow::ActiveChildHandle(bool* maximized) {
  // Windows writes the maximized state through this pointer as a BOOL, hence the local variable;
  // the caller's bool is set from it, and is false when no child is active.
  BOOL zoomed = FALSE;
  HWND active = HWnd ? reinterpret_cast<HWND>(SendMessageA(HWnd, WM_MDIGETACTIVE, 0, reinterpret_cast<LPARAM>(&zoomed)))
                     : nullptr;
  if (maximized) *maximized = active && zoomed;
  return active;
}
