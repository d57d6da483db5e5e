// TWindow: a window created from a window class, with title, styles,
// placement, scroller, focus memory and dropped files. Every framework window
// that is not a dialog derives from it.
#pragma once

#include <string>

#include "ui/window_base.h"

class TScroller;

class TWindow : public TWindowBase {
 public:
  // A window without a parent is an overlapped top-level window; under an
  // MDI client it becomes an MDI child; under any other parent a visible
  // child window. A nil title is allowed.
  TWindow(TWindowBase* parent, const char* title);
  // Destroys the handle while this type's handlers can still answer the
  // last messages, then frees the title and the scroller.
  ~TWindow() override;

  std::string Title;  // a nil title at construction is kept as empty
  DWORD Style = 0;
  DWORD ExStyle = 0;
  int32_t X = CW_USEDEFAULT, Y = 0, W = CW_USEDEFAULT, H = 0;
  void* Param = nullptr;  // creation parameter
  // Control id for child windows, menu handle for top-level ones.
  uintptr_t IdOrMenu = 0;
  WNDPROC DefaultProcAddr = DefWindowProcA;
  TScroller* Scroller = nullptr;  // owned
  HWND FocusChild = nullptr;
  TWindow* Label = nullptr;  // caption label beside a control in built dialogs
  bool DropFilesOn = false;

  // ---- operations inherited from TWindowBase ----
  void DefaultProc(TMessage& msg) override;
  bool Dispatch(TMessage& msg) override;
  bool CreateHandle() override;
  uint32_t Id() override;
  const char* ClassName() override;
  void FillClassInfo(WNDCLASSEXA& info) override;
  void AfterCreate() override;
  void OnVScroll(TMessage& msg) override;
  void OnHScroll(TMessage& msg) override;
  void OnDestroy(TMessage& msg) override;
  void OnActivate(TMessage& msg) override;

  // ---- appended operations, in slot order ----
  virtual void OnMdiActivate(TMessage& msg);
  virtual void OnCreate(TMessage& msg);
  virtual void OnPaint(TMessage& msg);
  virtual void Paint(HDC dc, PAINTSTRUCT& paintInfo);
  virtual void OnSize(TMessage& msg);
  virtual void OnMove(TMessage& msg);
  virtual void OnLButtonDown(TMessage& msg);
  virtual void OnSysCommand(TMessage& msg);
  virtual void OnNotify(TMessage& msg);
  virtual void OnShowWindow(TMessage& msg);
  virtual void OnDropFiles(TMessage& msg);
  virtual void MoveBy(int dx, int dy);
  virtual bool WantsDroppedFiles();
  // Receives the first dropped file name; answers whether it took it.
  virtual bool FileDropped(const std::string& name);

  void SetTitle(const char* text);
  void ReadTitle();
  void SaveFocus();
  void RestoreFocus();
  void SavePlacement();
  bool DropFile(HDROP drop);
};
