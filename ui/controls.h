// The framework controls: window objects over the system classes "Button",
// "Static", "Edit" and "Scrollbar". Each is created with its parent,
// subclassed through its thunk, so that its own notifications reach it as
// kNotificationBase + code while its parent hears kChildIdBase + id. They
// take part in data transfer with fixed record layouts:
//
//   control                  record                                   bytes
//   check box, radio button  16-bit check state                       2
//   static, edit             nul-terminated text of TextLen bytes     TextLen
//                            (an edit's validator may convert)
//   scroll bar               Min, Max, Position (signed 32-bit)       12
//   push button, group box   nothing                                  0
#pragma once

#include <cstdint>

#include "core/short_str.h"
#include "ui/window.h"

class TValidator;

// Id given to controls that the dialog numbers itself (from 301).
inline constexpr int32_t kAutoControlId = -1;

// The private message an edit posts to its parent when it loses the focus
// with invalid contents (WParam: the edit's handle).
inline constexpr UINT kMsgFieldInvalid = WM_USER + 400;
// Owner-draw requests a dialog forwards to the control named in them.
inline constexpr UINT kMsgMeasureItem = WM_USER + 508;
inline constexpr UINT kMsgDrawItem = WM_USER + 509;

// Program-wide: whether an edit checks its contents when the focus leaves
// it. Cleared while the dialog puts the focus back and shows the error.
extern bool ValidateOnFocusLoss;

// True when the handle or one of its ancestors has a framework object.
bool IsFrameworkWindow(HWND handle);

class TControl : public TWindow {
 public:
  // Positions and sizes in the parent's client pixels; id kAutoControlId
  // lets a dialog number the control.
  TControl(TWindowBase* parent, int32_t id, const char* title, int x, int y, int w, int h);

  bool RegisterClass() override;
  bool Dispatch(TMessage& msg) override;
  // The system class paints itself.
  void OnPaint(TMessage& msg) override;

  // A click notification (kNotificationBase + BN_CLICKED) seen by a
  // button-like control; the parent hears kChildIdBase + id.
  virtual void Clicked(TMessage& msg);
  // Sends the click notification to Clicked; true when it was one.
  bool DispatchClick(TMessage& msg);
};

class TPushButtonControl : public TControl {
 public:
  TPushButtonControl(TWindowBase* parent, int32_t id, const char* title, int x, int y, int w, int h,
                     bool isDefault);
  const char* ClassName() override;
  uint16_t TransferData(void* buffer, int direction) override;
};

class TGroupBoxControl;

class TCheckBoxControl : public TControl {
 public:
  TCheckBoxControl(TWindowBase* parent, int32_t id, const char* title, int x, int y, int w, int h,
                   TGroupBoxControl* group);

  TGroupBoxControl* Group = nullptr;  // told of clicks, or nil

  const char* ClassName() override;
  bool Dispatch(TMessage& msg) override;
  uint16_t TransferData(void* buffer, int direction) override;
  void Clicked(TMessage& msg) override;

  uint16_t GetCheck();
  void SetCheck(uint16_t state);
};

class TRadioButtonControl : public TCheckBoxControl {
 public:
  TRadioButtonControl(TWindowBase* parent, int32_t id, const char* title, int x, int y, int w, int h,
                      TGroupBoxControl* group);
};

class TGroupBoxControl : public TControl {
 public:
  TGroupBoxControl(TWindowBase* parent, int32_t id, const char* title, int x, int y, int w, int h);

  bool NotifyParent = true;

  const char* ClassName() override;
  uint16_t TransferData(void* buffer, int direction) override;
  // Sends the parent WM_COMMAND with the group's id; LParam carries the low
  // 16 bits of the group's handle and the id of the box that changed.
  virtual void SelectionChanged(uint32_t boxId);
};

class TStaticControl : public TControl {
 public:
  // textLen: bytes of the transfer text, the terminating zero included.
  TStaticControl(TWindowBase* parent, int32_t id, const char* title, int x, int y, int w, int h,
                 uint16_t textLen);

  uint16_t TextLen = 0;

  const char* ClassName() override;
  uint16_t TransferData(void* buffer, int direction) override;

  // At most max - 1 characters and a zero; the length copied.
  int GetText(char* buffer, int max);
  void SetText(const char* text);
  void Clear();
};

class TEditControl : public TStaticControl {
 public:
  TEditControl(TWindowBase* parent, int32_t id, const char* title, int x, int y, int w, int h, uint16_t textLen,
               bool multiLine);
  ~TEditControl() override;

  TValidator* Validator = nullptr;  // owned
  uint16_t MaxLength = 0;           // EM_LIMITTEXT, 0 for none

  const char* ClassName() override;
  bool Dispatch(TMessage& msg) override;
  void AfterCreate() override;
  bool CanClose() override;
  uint16_t TransferData(void* buffer, int direction) override;

  // ---- appended operations, in slot order ----
  virtual bool IsContentValid(bool reportError);
  virtual void CmCut(TMessage& msg);
  virtual void CmCopy(TMessage& msg);
  virtual void CmPaste(TMessage& msg);
  virtual void CmDeleteSelection(TMessage& msg);
  virtual void CmClear(TMessage& msg);
  virtual void CmUndo(TMessage& msg);
  virtual void OnChar(TMessage& msg);
  virtual void OnKeyDown(TMessage& msg);
  virtual void OnGetDlgCode(TMessage& msg);
  virtual void OnKillFocus(TMessage& msg);

  bool IsMultiLine() const;
  int LineCount();
  bool SetSelection(int start, int end);
  void GetSelection(int& start, int& end);
  // Disposes the previous validator and keeps the new one.
  void SetValidator(TValidator* validator);

 private:
  // The validator applies to single-line edits only.
  TValidator* ActiveValidator() const;
  ShortStr CurrentText();
  bool CaretAtEnd();
};

class TScrollBarControl : public TControl {
 public:
  // A horizontal bar with h 0 gets the system height, a vertical one with
  // w 0 the system width.
  TScrollBarControl(TWindowBase* parent, int32_t id, int x, int y, int w, int h, bool horizontal);

  int32_t LineStep = 1;
  int32_t PageStep = 10;

  const char* ClassName() override;
  bool Dispatch(TMessage& msg) override;
  void AfterCreate() override;
  uint16_t TransferData(void* buffer, int direction) override;

  // ---- appended operations, in slot order ----
  virtual void SbLineUp(TMessage& msg);
  virtual void SbLineDown(TMessage& msg);
  virtual void SbPageUp(TMessage& msg);
  virtual void SbPageDown(TMessage& msg);
  virtual void SbThumbPosition(TMessage& msg);
  virtual void SbThumbTrack(TMessage& msg);
  virtual void SbTop(TMessage& msg);
  virtual void SbBottom(TMessage& msg);

  // Unchanged on failure.
  void GetRange(int32_t& min, int32_t& max, int32_t& page);
  // -1 on failure.
  int32_t GetPosition();
  void SetRange(int32_t min, int32_t max, int32_t page);
  void SetPosition(int32_t position);
  // Moves by delta when it is not 0; answers the position.
  int32_t DeltaPos(int32_t delta);
};
