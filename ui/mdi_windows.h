// The MDI frame and client of the framework: the program's main window is a
// TMdiFrameWindow, and every document window is an MDI child living in its
// TMdiClientWindow. The standard window commands (tile, cascade, arrange,
// close all, new child) are answered here.
#pragma once

#include <cstdint>

#include "ui/window.h"

class TMdiClientWindow;

class TMdiFrameWindow : public TWindow {
 public:
  // A top-level window with the given menu bar (nil allowed); its client
  // object is made at once, its handle with the frame's.
  TMdiFrameWindow(const char* title, HMENU menu);

  TMdiClientWindow* ClientWnd = nullptr;  // owned as a child
  // Position in the menu bar of the submenu that lists the open children;
  // a derived type may change it before the handle exists.
  int32_t ChildMenuPos = 0;

  // ---- operations inherited from TWindow ----
  void DefaultProc(TMessage& msg) override;
  bool Dispatch(TMessage& msg) override;
  TWindowBase* ClientWindow() override;
  void FillClassInfo(WNDCLASSEXA& info) override;
  void AfterCreate() override;

  // ---- appended operations, in slot order ----
  virtual void InitClientWindow();
  virtual void OnEraseBkgnd(TMessage& msg);
  // Makes (without a handle) a new MDI child object; derived frames make
  // their own documents.
  virtual TWindow* CreateChild();
  // CreateChild, then the application creates it; the child or nil.
  virtual TWindow* NewChild();
  virtual void TileChildren(bool horizontal);
  virtual void CascadeChildren();
  virtual void ArrangeIcons();
  virtual bool CloseChildren();
  virtual void CmNewChild(TMessage& msg);
  virtual void CmTileVertical(TMessage& msg);
  virtual void CmTileHorizontal(TMessage& msg);
  virtual void CmCascade(TMessage& msg);
  virtual void CmArrangeIcons(TMessage& msg);
  virtual void CmCloseChildren(TMessage& msg);

 private:
  bool HasClient() const;
};

// The first id Windows gives the entries of the window menu's child list.
inline constexpr UINT kFirstMdiChildId = 0x0F01;
// WS_CHILD, WS_VISIBLE, WS_CLIPCHILDREN, WS_VSCROLL, WS_HSCROLL, WS_GROUP,
// WS_TABSTOP and MDIS_ALLCHILDSTYLES.
inline constexpr DWORD kMdiClientStyle = 0x52330001;

class TMdiClientWindow : public TWindow {
 public:
  explicit TMdiClientWindow(TMdiFrameWindow* frame);

  CLIENTCREATESTRUCT ClientCreate{};  // WindowMenu filled in by the frame

  const char* ClassName() override;
  // A system class: nothing to register.
  bool RegisterClass() override;
  bool IsMdiClient() override;
  void AfterCreate() override;
  bool Dispatch(TMessage& msg) override;
  // The system class paints itself.
  void OnPaint(TMessage& msg) override;

  void ArrangeIcons();
  void Cascade();
  void Tile(bool horizontal);
  int CountMdiChildren();
  void MinimizeAllChildren();
  // All children close, or none: every child is asked first.
  bool CloseChildren();
  // The active MDI child's handle; nil when none.
  HWND ActiveChildHandle(bool* maximized = nullptr);
};
