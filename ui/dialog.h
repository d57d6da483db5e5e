// Dialogs. TDialogBase runs a dialog from a named template, modal or
// modeless, with the object's thunk as its dialog procedure. TDialog adds
// what the program's dialogs share: a title kept until the window exists, a
// help context, push buttons with an optional bar at the bottom or at the
// right, dialogs built at run time on the character grid from the empty
// template (controls with caption labels, automatic ids from 301), the
// keyboard rules (Enter moves to the next field, arrows, hot keys of bar
// buttons), light grey read-only edits, centring, context help, forwarding
// of owner-draw requests to the controls, and an update lock that batches
// re-layouts.
//
// Results: 1 OK, 2 Cancel, 6 Yes, 7 No, or whatever a dialog passes to
// EndModal. A dialog that cannot be created answers -1 from Execute.
#pragma once

#include <cstdint>
#include <string>

#include "core/option_blocks.h"
#include "core/item_collection.h"
#include "core/short_str.h"
#include "ui/controls.h"
#include "ui/window_base.h"

// The two dialog templates of the program's resources.
inline constexpr const char* kBuiltDialogTemplate = "LVEMPTDIALOG";
inline constexpr const char* kChildDialogTemplate = "LVCHILDDIALOG";

// Automatic control ids of built dialogs start here.
inline constexpr int32_t kFirstAutoControlId = 301;
// The dialog's Help command.
inline constexpr uint16_t kCmDialogHelp = 901;
// The private message that asks a window for its help context.
inline constexpr UINT kMsgHelpContext = WM_USER + 503;

// BarKind.
inline constexpr uint8_t bkNone = 0;
inline constexpr uint8_t bkBottom = 1;
inline constexpr uint8_t bkRight = 2;

// Mask bits of TDialog::AddStandardButtons (caption text, command).
inline constexpr uint16_t sbYes = 0x0010;      // 12128, 6
inline constexpr uint16_t sbNo = 0x0020;       // 12129, 7
inline constexpr uint16_t sbOk = 0x0040;       // 12130, 1, the default button
inline constexpr uint16_t sbOk2 = 0x0080;      // 12131, 1
inline constexpr uint16_t sbCancel = 0x0100;   // 12132, 2
inline constexpr uint16_t sb115 = 0x0200;      // 12133, 115
inline constexpr uint16_t sbOk3 = 0x0400;      // 12134, 1
inline constexpr uint16_t sbCancel2 = 0x0800;  // 12135, 2
inline constexpr uint16_t sbHelp = 0x1000;     // 12136, 901
inline constexpr uint16_t sbOk4 = 0x2000;      // 12137, 1

// Flags of TDialogButton.
inline constexpr uint16_t dbDefault = 0x0001;
inline constexpr uint16_t dbEndsDialog = 0x0002;
inline constexpr uint16_t dbMultiLine = 0x0004;

// Program-wide interface options: the interface option byte of the program
// options (core/option_blocks.h), which the settings dialog keeps; bit 0:
// Enter moves to the next field of a dialog.
inline constexpr uint8_t ioEnterMovesFocus = kInterfaceEnterMovesFocus;
inline uint8_t& InterfaceOptionFlags() { return OptionBlocks.Program->InterfaceByte; }

// The help system, which lives in the application shell; each entry does
// nothing while it is nil.
struct DialogHelpServices {
  void (*ShowTopic)(int16_t helpContext) = nullptr;
  void (*ShowContents)() = nullptr;
  void (*ShowControlHelp)(HWND control, uint32_t contextId) = nullptr;
};
extern DialogHelpServices DialogHelp;

class TDialogBase : public TWindowBase {
 public:
  // Clears the auto-create flag; a nil template name is allowed.
  TDialogBase(TWindowBase* parent, const char* templateName);
  ~TDialogBase() override;

  std::string TemplateName;
  LPARAM Param = 0;
  bool IsModal = false;
  // A double click on a radio item of a button group confirms the dialog.
  bool ConfirmOnDoubleClick = false;
  bool EnterMovesFocus = true;

  // ---- operations inherited from TWindowBase ----
  void DefaultProc(TMessage& msg) override;
  bool Dispatch(TMessage& msg) override;
  uint32_t Id() override;
  bool CreateHandle() override;
  void FillClassInfo(WNDCLASSEXA& info) override;
  void OnClose(TMessage& msg) override;
  void OnQueryEndSession(TMessage& msg) override;

  // ---- appended operations, in slot order ----
  virtual int Execute();
  virtual void EndModal(int result);
  virtual void Ok(TMessage& msg);
  virtual void Cancel(TMessage& msg);
  virtual void OnInitDialog(TMessage& msg);
  virtual void OnFieldInvalid(TMessage& msg);

  // A result for a message whose answer the dialog manager takes from the
  // dialog's result slot rather than from the dialog procedure.
  void SetDialogResult(TMessage& msg, LRESULT value);
};

class TDialogButton;

class TDialog : public TDialogBase {
 public:
  // A nil, invalid or handle-less parent is replaced by the main window.
  // width and height: the client size in grid characters and lines.
  // BuildControls answering false leaves Status wsCreateFailed; use the
  // factories, which answer nil then.
  TDialog(TWindowBase* parent, const char* templateName, int width, int height, const char* title,
          uint8_t barKind);
  ~TDialog() override;

  // Runs BuildControls; false when it failed (the dialog is then disposed
  // by the factories below).
  bool Build();
  // Dialogs built at run time: T is TDialog or a derived type whose
  // constructor has TDialog's arguments after the parent. Nil when
  // building failed.
  template <class T = TDialog, class... Args>
  static T* CreateBuilt(TWindowBase* parent, int width, int height, const char* title, uint8_t barKind,
                        Args&&... args);
  template <class T = TDialog, class... Args>
  static T* CreateBuiltDefault(TWindowBase* parent, const char* title, uint8_t barKind, Args&&... args);

  int16_t HelpContext = 0;
  int32_t ClientWidth = 0, ClientHeight = 0;
  TItemCollection* ButtonList = nullptr;  // owns the push buttons
  HeapStr Title = nullptr;                // kept until the handle exists
  int32_t DlgFrameX = 0, DlgFrameY = 0;
  int32_t UpdateLock = 0;
  int32_t CaptionHeight = 0;
  int32_t FirstFocusId = -1;
  int32_t NextAutoId = kFirstAutoControlId;
  uint8_t BarKind = bkNone;
  bool RelayoutPending = false;
  bool Created = false;
  COLORREF ReadOnlyColor = RGB(220, 220, 220);
  HBRUSH ReadOnlyBrush = nullptr;
  bool IsChild = false;
  bool FocusCuesShown = false;
  bool FitTitle = true;

  // ---- operations inherited ----
  bool Dispatch(TMessage& msg) override;
  void AfterCreate() override;
  void OnCommand(TMessage& msg) override;
  void Ok(TMessage& msg) override;
  void Cancel(TMessage& msg) override;
  void OnInitDialog(TMessage& msg) override;
  HFONT DefaultFont() override;
  void FitControl(TWindowBase* control, bool withBar) override;
  void RegisterControl(TWindowBase* control) override;

  // ---- appended operations, in slot order ----
  virtual bool BuildControls();
  virtual void SetupControls();
  virtual void UpdateControls();
  // A bar button that does not end the dialog; the handler may set command
  // to 0.
  virtual void OnBarButton(uint16_t& command);
  virtual bool CanCancel();
  virtual void OnHelpCommand();
  virtual void OnSysKeyDown(TMessage& msg);
  virtual void OnKeyDown(TMessage& msg);
  virtual void OnSetFont(TMessage& msg);
  virtual void OnMeasureItem(TMessage& msg);
  virtual void OnDrawItem(TMessage& msg);
  virtual void OnCtlColorStatic(TMessage& msg);
  virtual void OnHelpContextQuery(TMessage& msg);
  virtual void SetData(void* buffer);
  virtual void GetData(void* buffer);
  virtual uint16_t DataSize();
  virtual void EnableBarButton(uint16_t command, bool enable);
  virtual bool ValidateData();

  // ---- running ----
  // A page inside its parent (the child template), created modeless.
  bool CreateChild();
  // Modeless: CloseWindow; modal: ends with 1 after CanClose and reading
  // the controls.
  void CloseDialog();
  void EndWithNo();

  // ---- title ----
  void SetTitle(const char* title);
  ShortStr GetTitle();
  void SetFitTitle(bool on);

  // ---- building on the grid ----
  // The caption (may hold "~" for the mnemonic) stands above the control;
  // room for the bar is kept.
  bool AddControl(TWindow* control, const char* caption);
  bool AddControlEx(TWindow* control, const char* caption, bool labelBeside, int labelColumns, bool withBar);
  TDialogButton* AddBarButton(const char* caption, uint16_t command, uint16_t flags);
  bool AddStandardButtons(uint16_t mask);
  TDialogButton* AddGridButton(int column, int line, int width, int height, const char* caption,
                               uint16_t command);
  TDialogButton* AddMultiLineButton(int column, int line, const char* caption, uint16_t command);
  bool InsertBarButton(TDialogButton* button);
  bool AddButtonToBar(TDialogButton* button);
  void GrowToInclude(int right, int bottom, bool withBar);
  void LimitControlSize(TWindow* control);
  int ButtonWidth() const;
  int ButtonHeight() const;
  // The line pitch of the grid: one and a half character heights.
  int LinePitch() const;

  // ---- buttons and focus ----
  void EnableControl(TWindowBase* control, bool enable);
  void PressBarButton(uint16_t command, bool pressed);
  void FocusFirst();
  void NextTabItem(bool previous);
  bool HandleBarKey(uint16_t key);
  TDialogButton* BarButtonWithCommand(uint16_t command);
  TDialogButton* ButtonOfHandle(HWND handle);
  void ButtonListInfo(TItemCollection*& list, uint8_t& barKind);

  // ---- update lock ----
  void BeginUpdate();
  void EndUpdate();
  void Relayout();
  void Center();
};

class TDialogButton : public TPushButtonControl {
 public:
  // flags: dbDefault, dbEndsDialog, dbMultiLine.
  TDialogButton(TWindowBase* parent, const RECT& rect, const char* caption, int32_t id, uint16_t hotKey,
                uint16_t command, uint16_t flags);

  uint16_t HotKey = 0;
  uint16_t Command = 0;
  bool InBar = false;
  bool IsDefault = false;
  bool EndsDialog = false;

  bool Dispatch(TMessage& msg) override;
};

class TMultiLineButton : public TDialogButton {
 public:
  // At the grid block of width characters and one line; two character
  // heights high, or one per caption line with dbMultiLine.
  TMultiLineButton(TDialog* parent, int column, int line, int width, const char* caption, int32_t id,
                   uint16_t command, uint16_t flags);
};

class TControlLabel : public TStaticControl {
 public:
  TControlLabel(TWindowBase* parent, const char* text, int x, int y, int w, int h, TWindow* labelled);

  uint32_t LabelledId = 0;
  TWindow* LabelledControl = nullptr;

  // Moves itself in the z-order to just before its control, so that its
  // mnemonic focuses the control.
  void AfterCreate() override;
};

// Message boxes owned by window objects: owned by the object's handle, or
// by the main window when the owner is not valid; the window that had the
// focus gets it back.
int ShowMessageBoxNoOwner(TWindowBase* owner, const char* text, const char* caption, UINT flags);

template <class T, class... Args>
T* TDialog::CreateBuilt(TWindowBase* parent, int width, int height, const char* title, uint8_t barKind,
                        Args&&... args) {
  T* dialog = new (std::nothrow)
      T(parent, kBuiltDialogTemplate, width, height, title, barKind, std::forward<Args>(args)...);
  if (!dialog) return nullptr;
  if (!dialog->Build()) {
    DisposeObject(dialog);
    return nullptr;
  }
  return dialog;
}

template <class T, class... Args>
T* TDialog::CreateBuiltDefault(TWindowBase* parent, const char* title, uint8_t barKind, Args&&... args) {
  return CreateBuilt<T>(parent, 30, 5, title, barKind, std::forward<Args>(args)...);
}
