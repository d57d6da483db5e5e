// TWindowBase: what windows and dialogs share. A framework object bound
// one-to-one to a window handle, with its ring of children, flags, font
// measures for the character grid and the rules by which messages and
// renumbered commands reach virtual handlers.
#pragma once

#include <windows.h>

#include <cstdint>

#include "core/root_object.h"
#include "ui/instance_thunk.h"
#include "ui/message.h"

// Window status codes (Status field). Any negative value makes IsValid false.
inline constexpr int32_t wsReady = 0;
inline constexpr int32_t wsCreateFailed = -1;
inline constexpr int32_t wsChildFailed = -4;
inline constexpr int32_t wsNoMainWindow = -5;
// Creation cancelled by the object itself after it told the user; never
// reported again.
inline constexpr int32_t wsCancelled = -7;

// Flags byte.
inline constexpr uint8_t wfKeyboardNavigation = 0x01;  // Tab/arrows like a dialog, focus memory
inline constexpr uint8_t wfFromDialogItem = 0x02;      // handle taken from the parent's dialog item
inline constexpr uint8_t wfAutoCreate = 0x04;          // created together with the parent
inline constexpr uint8_t wfMdiChild = 0x08;
inline constexpr uint8_t wfTransfer = 0x10;            // takes part in data transfer

// Data transfer directions.
inline constexpr int tdSizeOnly = 0;
inline constexpr int tdGetData = 1;  // window into the caller's record
inline constexpr int tdSetData = 2;  // record into the window

class TWindowBase : public TRootObject {
 public:
  // Links the object into the parent's ring (nil: no parent), allocates its
  // thunk and measures the font. A thunk that cannot be made leaves Status
  // wsCreateFailed.
  explicit TWindowBase(TWindowBase* parent);
  // Destroys the handle, then disposes every child, unlinks from the parent
  // and frees the thunk. Derived types that hold resources bound to the
  // handle destroy the handle in their own destructor first (see TWindow).
  ~TWindowBase() override;

  TWindowBase(const TWindowBase&) = delete;
  TWindowBase& operator=(const TWindowBase&) = delete;

  int32_t Status = wsReady;
  // Also rewritten with the handle of every message arriving by the thunk.
  HWND HWnd = nullptr;
  TWindowBase* Parent = nullptr;
  // The LAST child of a ring: each child's Sibling points to the next one,
  // the last child's Sibling to the first. Nil without children.
  TWindowBase* ChildList = nullptr;
  void* TransferBuffer = nullptr;  // caller's transfer record, nil for none
  InstanceThunk Thunk = nullptr;
  uint8_t Flags = 0;
  // Font measures in pixels (MeasureFont); LineHeight equals CharHeight.
  int32_t CharWidth = 0, CharHeight = 0, MaxCharWidth = 0, LineHeight = 0;
  int32_t LeftMargin = 0, TopMargin = 0, PixelsPerInchX = 0, PixelsPerInchY = 0, LineGap = 0;
  // 0: created in list order; 1, 2, 3 ...: created first, in that order.
  uint16_t CreateOrder = 0;
  TWindowBase* Sibling = nullptr;

  // ---- virtual operations, in the framework's slot order ----
  virtual void DefaultProc(TMessage& msg);
  virtual void DefaultCommand(TMessage& msg);
  virtual void DefaultChildMessage(TMessage& msg);
  virtual void DefaultNotification(TMessage& msg);
  // True when the message was handled.
  virtual bool Dispatch(TMessage& msg);
  virtual bool RegisterClass();
  // True when the object is ready with a handle.
  virtual bool CreateHandle();
  virtual void DestroyHandle();
  virtual uint32_t Id();
  virtual const char* ClassName();
  // The MDI client object of a frame; nil for every other window.
  virtual TWindowBase* ClientWindow();
  virtual void FillClassInfo(WNDCLASSEXA& info);
  virtual void AfterCreate();
  virtual bool CanClose();
  // Copies this window's part of a transfer record; answers its size.
  virtual uint16_t TransferData(void* buffer, int direction);
  virtual void TransferAll(int direction);
  virtual void DefaultScroll(TMessage& msg);
  virtual bool IsValid();
  virtual void OnVScroll(TMessage& msg);
  virtual void OnHScroll(TMessage& msg);
  virtual void OnCommand(TMessage& msg);
  virtual void OnClose(TMessage& msg);
  virtual void OnDestroy(TMessage& msg);
  virtual void OnNcDestroy(TMessage& msg);
  virtual void OnActivate(TMessage& msg);
  virtual void OnQueryEndSession(TMessage& msg);
  virtual void OnCloseRequest(TMessage& msg);
  virtual HFONT DefaultFont();
  virtual void FitControl(TWindowBase* control, bool flag);
  virtual void RegisterControl(TWindowBase* control);
  virtual bool IsMdiClient();

  // ---- children ----
  void AddChild(TWindowBase* child);
  void RemoveChild(TWindowBase* child);
  // In list order from the first child; stop at once when the ring empties.
  template <class Test>
  TWindowBase* FirstChildThat(Test test);
  // The action may dispose the current child.
  template <class Action>
  void ForEachChild(Action action);
  // 0 is the last child, 1 the first, 2 the second ... round the ring.
  TWindowBase* ChildAt(int index);
  TWindowBase* ChildWithId(uint32_t id);

  // ---- flags ----
  void SetFlag(uint8_t bits, bool on);
  bool HasFlag(uint8_t bits) const { return (Flags & bits) == bits; }
  void SetAutoCreate() { SetFlag(wfAutoCreate, true); }
  void ClearAutoCreate() { SetFlag(wfAutoCreate, false); }
  void EnableTransfer() { SetFlag(wfTransfer, true); }
  void DisableTransfer() { SetFlag(wfTransfer, false); }

  // ---- handle helpers (nothing without a handle) ----
  void Focus();
  bool Enable();
  bool Disable();
  void Show(int showCommand);

  void DispatchOrDefault(TMessage& msg);
  // Dispatches msg to target under a renumbered 16-bit number; unhandled, the
  // target's default for the kind runs with the original message.
  static void DispatchAs(TWindowBase* target, TMessage& msg, uint16_t number, DispatchKind kind);
  bool CreateChildren();
  void ReadAllData();
  // Disposes the object when CanClose (the application's for the main
  // window) agrees. The object must not be used after a true answer.
  bool CloseWindow();

  bool IsMainWindow() const;
  // The application's CanClose for the main window, else this window's.
  bool CanCloseAsWindow();

  void MeasureFont();
  void CharSize(int32_t& width, int32_t& height) const;
  // Pixel rectangle of a block of text cells: columns count from 0, lines
  // from 1; the line pitch is one and a half character heights.
  void GridRect(int column, int line, int width, int height, bool useMaxWidth, RECT& rect) const;
  SIZE TextExtent(const char* text);
};

// Sets and removes the window property that carries the object pointer;
// both do nothing for a nil handle.
void AttachWindowObject(HWND handle, TWindowBase* object);
void DetachWindowObject(HWND handle);
// The object bound to a handle, nil when there is none or it is no longer
// a live object.
TWindowBase* WindowObjectFromHandle(HWND handle);

// The program instance that owns every window class of the framework.
HINSTANCE ProgramInstance();

template <class Test>
TWindowBase* TWindowBase::FirstChildThat(Test test) {
  if (!ChildList) return nullptr;
  TWindowBase* child = ChildList->Sibling;
  for (;;) {
    TWindowBase* last = ChildList;
    if (test(child)) return child;
    if (child == last || !ChildList) return nullptr;
    child = child->Sibling;
  }
}

template <class Action>
void TWindowBase::ForEachChild(Action action) {
  if (!ChildList) return;
  TWindowBase* child = ChildList->Sibling;
  for (;;) {
    bool wasLast = child == ChildList;
    TWindowBase* next = child->Sibling;
    action(child);
    if (wasLast || !ChildList) return;
    child = next;
  }
}
