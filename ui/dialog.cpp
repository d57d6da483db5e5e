// Dialogs: modal and modeless runs over a template, the dispatch of the
// dialog procedure, the keyboard rules, the button bar and the building of
// dialogs on the character grid.
#include "ui/dialog.h"

#include <algorithm>
#include <cstring>
#include <cstdio>

#include "core/message_box.h"
#include "core/res_text.h"
#include "core/std_fonts.h"
#include "core/text_ops.h"
#include "ui/application_base.h"
#include "ui/theme.h"

// Runs dialogs modally through Execute or modelessly through CreateHandle, and builds their
// controls on a grid of character sizes. In both cases WM_INITDIALOG arrives before the creating
// call returns, and OnInitDialog stores the handle, attaches the object and calls AfterCreate.
// Adding controls enlarges the client size, and Center turns that size into the window's size and
// place. Commands pass through OnCommand, which runs Relayout and then bar button actions.
// UpdateLock holds Relayout back while many controls change. DialogHelp holds the help callbacks,
// which are tested before use.
DialogHelpServices DialogHelp;

namespace {

// The TDialogBase constructor stores this function in ExecuteModalDialog. A window that is not a
// dialog answers -1.
int ExecuteDialogObject(TWindowBase* window) {
  auto* dialog = dynamic_cast<TDialogBase*>(window);
  return dialog ? dialog->Execute() : -1;
}

// The parent a dialog runs over: the one given when it is a live window
// with a handle, else the main window, else none.
TWindowBase* DialogParent(TWindowBase* parent) {
  if (IsValidPointer(parent) && parent->HWnd) return parent;
  if (IsValidPointer(Application) && IsValidPointer(Application->MainWindow) && Application->MainWindow->HWnd)
    return Application->MainWindow;
  return nullptr;
}

// If the class name can't be read the buffer stays empty and matches no real name. Names of 64
// characters or more are cut and do not match either.
bool HasClass(HWND window, const char* name, bool ignoreCase) {
  char buffer[64] = {};
  GetClassNameA(window, buffer, sizeof buffer);
  return ignoreCase ? lstrcmpiA(buffer, name) == 0 : std::strcmp(buffer, name) == 0;
}

// Standard buttons: mask bit, caption text, command.
struct StandardButton {
  uint16_t Bit;
  uint16_t TextId;
  uint16_t Command;
};
// AddStandardButtons walks this table from the top, so its order is the order in the bar, whatever
// the mask looks like. Several entries share IDOK; BarButtonWithCommand then finds the one added
// first.
constexpr StandardButton kStandardButtons[] = {
    {sbYes, 12128, IDYES},   {sbNo, 12129, IDNO},         {sbOk, 12130, IDOK},   {sbOk2, 12131, IDOK},
    {sbCancel, 12132, IDCANCEL}, {sb115, 12133, 115},     {sbOk3, 12134, IDOK},  {sbCancel2, 12135, IDCANCEL},
    {sbHelp, 12136, kCmDialogHelp}, {sbOk4, 12137, IDOK},
};

// The button type is a number in the low four bits, not a set of flags, so the whole group is
// compared.
bool IsOwnerDrawButton(HWND button) { return (GetWindowLongA(button, GWL_STYLE) & 0x0F) == BS_OWNERDRAW; }

}  // namespace

// ------------------------------------------------------------ TDialogBase --

TDialogBase::TDialogBase(TWindowBase* parent, const char* templateName) : TWindowBase(parent) {
  ClearAutoCreate();
  if (templateName) TemplateName = templateName;
  ExecuteModalDialog = &ExecuteDialogObject;
}

TDialogBase::~TDialogBase() {}

// For a dialog procedure 0 means not handled, and the dialog manager then does its default work.
void TDialogBase::DefaultProc(TMessage& msg) { msg.Result = 0; }

uint32_t TDialogBase::Id() { return uint32_t(-1); }

// Dialogs never register a class: the dialog manager's class serves.
void TDialogBase::FillClassInfo(WNDCLASSEXA&) {}

bool TDialogBase::Dispatch(TMessage& msg) {
  switch (msg.Message) {
    case WM_CLOSE: OnClose(msg); return true;
    case WM_QUERYENDSESSION: OnQueryEndSession(msg); return true;
    case WM_INITDIALOG: OnInitDialog(msg); return true;
    case kMsgFieldInvalid: OnFieldInvalid(msg); return true;
    case ChildIdNumber(IDOK): Ok(msg); return true;
    case ChildIdNumber(IDCANCEL): Cancel(msg); return true;
    default: return TWindowBase::Dispatch(msg);
  }
}

// A dialog procedure hands back a message's value through DWLP_MSGRESULT, while its own return
// value only says that the message was handled. That is why Result becomes TRUE and not value.
void TDialogBase::SetDialogResult(TMessage& msg, LRESULT value) {
  if (msg.Receiver) SetWindowLongPtrA(msg.Receiver, DWLP_MSGRESULT, value);
  msg.Result = TRUE;
}

bool TDialogBase::CreateHandle() {
  if (Status != wsReady) return false;
  ClearAutoCreate();
  SetFlag(wfKeyboardNavigation, true);
  IsModal = false;
  HWND parentHandle = Parent ? Parent->HWnd : nullptr;
  HWND handle = CreateDialogParamA(ProgramInstance(), TemplateName.empty() ? nullptr : TemplateName.c_str(),
                                   parentHandle, reinterpret_cast<DLGPROC>(Thunk), Param);
  if (!handle) {
    // WM_INITDIALOG has already run inside the call, so Status may carry a more exact failure by
    // now; it is not overwritten.
    if (Status == wsReady) Status = wsCreateFailed;
    HWnd = nullptr;
    return false;
  }
  HWnd = handle;
  // A window can exist although its children failed, so the handle alone does not prove success.
  return Status == wsReady;
}

// Returns when the dialog has ended, with the value given to EndDialog. An object that is not
// ready answers its Status without opening a window.
int TDialogBase::Execute() {
  if (Status != wsReady) return Status;
  ClearAutoCreate();
  SetFlag(wfKeyboardNavigation, true);
  IsModal = true;
  // Kept and put back after the run, so that the window that handled the keyboard before the
  // dialog does so again.
  TWindowBase* savedHandler = Application ? Application->KeyboardHandler : nullptr;
  HWND parentHandle = Parent ? Parent->HWnd : nullptr;
  INT_PTR result = DialogBoxParamA(ProgramInstance(), TemplateName.empty() ? nullptr : TemplateName.c_str(),
                                   parentHandle, reinterpret_cast<DLGPROC>(Thunk), Param);
  if (Application) Application->KeyboardHandler = savedHandler;
  // -1 comes from DialogBoxParam failing and also from OnInitDialog giving up. In the second case
  // Status is already set and is kept.
  if (result == -1 && Status == wsReady) Status = wsCreateFailed;
  HWnd = nullptr;
  IsModal = false;
  return int(result);
}

void TDialogBase::EndModal(int result) {
  // Does nothing for a modeless dialog, which goes through CloseWindow instead.
  if (!IsModal || !HWnd) return;
  // The same object may run again: its children are made anew then.
  ForEachChild([](TWindowBase* child) {
    if (child->HWnd) child->SetAutoCreate();
  });
  // EndDialog only marks the modal loop as finished; the window goes after the current handler
  // returns, and Execute then clears HWnd.
  EndDialog(HWnd, result);
}

void TDialogBase::Ok(TMessage&) {
  // With the option on and Shift up, Enter works like Tab until the next stop is the OK button. In
  // a dialog with two edits followed by OK, Enter in the first moves to the second, and Enter in
  // the second carries on below.
  if (EnterMovesFocus && GetKeyState(VK_SHIFT) >= 0 && (InterfaceOptionFlags() & ioEnterMovesFocus) && HWnd) {
    HWND focus = GetFocus();
    if (focus && IsChild(HWnd, focus) && GetDlgCtrlID(focus) != IDOK) {
      HWND next = GetNextDlgTabItem(HWnd, focus, FALSE);
      if (next && GetDlgCtrlID(next) != IDOK) {
        PostMessageA(HWnd, WM_NEXTDLGCTL, 0, 0);
        return;
      }
    }
  }
  if (IsModal) {
    // The data is read only after all contents were accepted, and before EndModal, while the
    // controls still have their windows.
    if (CanClose()) {
      TransferAll(tdGetData);
      EndModal(IDOK);
    }
  } else {
    CloseWindow();
  }
}

// Contents are neither checked nor transferred for a modal dialog here, so invalid fields do not
// keep the user from leaving.
void TDialogBase::Cancel(TMessage&) {
  if (IsModal)
    EndModal(IDCANCEL);
  else
    CloseWindow();
}

void TDialogBase::OnClose(TMessage& msg) { Cancel(msg); }

// Turned round compared with a window procedure: 0 leaves the message to the dialog manager, whose
// default lets the session end, while 1 claims it as handled.
void TDialogBase::OnQueryEndSession(TMessage& msg) { msg.Result = CanClose() ? 0 : 1; }

void TDialogBase::OnInitDialog(TMessage& msg) {
  // The creating call has not returned yet, so the handle must be taken from the message;
  // AfterCreate already needs it.
  HWnd = msg.Receiver;
  if (!WindowObjectFromHandle(HWnd)) AttachWindowObject(HWnd, this);
  AfterCreate();
  msg.Result = 1;
  // Children that could not be made end the dialog at once.
  if (Status != wsReady) {
    if (IsModal)
      EndDialog(HWnd, -1);
  }
}

// Completes what TEditControl::OnKillFocus began. The field gets the focus while
// ValidateOnFocusLoss is still off, so the control that loses it now is not checked in turn; two
// invalid edits would otherwise pass the focus back and forth. Checking is switched on again only
// after the error was shown.
void TDialogBase::OnFieldInvalid(TMessage& msg) {
  auto field = reinterpret_cast<HWND>(msg.WParam);
  // The message was posted, so the field may have been destroyed in the meantime.
  if (field && IsWindow(field)) {
    SetFocus(field);
    if (auto* edit = dynamic_cast<TEditControl*>(WindowObjectFromHandle(field))) edit->IsContentValid(true);
  }
  ValidateOnFocusLoss = true;
  msg.Result = 0;
}

// ---------------------------------------------------------------- TDialog --

TDialog::TDialog(TWindowBase* parent, const char* templateName, int width, int height, const char* title,
                 uint8_t barKind)
    : TDialogBase(DialogParent(parent), templateName) {
  // The title waits here until there is a window; AfterCreate moves it there and disposes this
  // copy.
  Title = NewHeapStr(title ? title : "");
  ButtonList = new (std::nothrow) TItemCollection(1, 1);
  BarKind = barKind;
  DlgFrameX = GetSystemMetrics(SM_CXDLGFRAME);
  DlgFrameY = GetSystemMetrics(SM_CYDLGFRAME);
  CaptionHeight = GetSystemMetrics(SM_CYCAPTION);
  // Measured again now that DefaultFont answers the dialog font.
  MeasureFont();
  RECT block{};
  // Turns the requested size from grid units into pixels. This is the starting size; GrowToInclude
  // only ever enlarges it.
  GridRect(0, 0, width, height, false, block);
  ClientWidth = block.right;
  ClientHeight = block.bottom;
  ReadOnlyBrush = CreateSolidBrush(ReadOnlyColor);
  if (!ButtonList && Status == wsReady) Status = wsCreateFailed;
}

TDialog::~TDialog() {
  // The handle goes while this type's handlers can still answer.
  DestroyHandle();
  DisposeObject(ButtonList);
  if (ReadOnlyBrush) DeleteObject(ReadOnlyBrush);
  DisposeHeapStr(Title);
}

bool TDialog::Build() { return Status == wsReady && BuildControls(); }

// The defaults below suit a dialog that overrides nothing. SetupControls runs once per window
// creation from AfterCreate, UpdateControls on each Relayout that is not locked, and CanCancel may
// veto Cancel.
bool TDialog::BuildControls() { return true; }
void TDialog::SetupControls() {}
void TDialog::UpdateControls() {}
void TDialog::OnBarButton(uint16_t&) {}
bool TDialog::CanCancel() { return true; }
bool TDialog::ValidateData() { return true; }

void TDialog::OnHelpCommand() {
  if (DialogHelp.ShowTopic) DialogHelp.ShowTopic(HelpContext);
}

// Falls back on the stock GUI font when the standard fonts have none for dialogs.
HFONT TDialog::DefaultFont() {
  HFONT font = StdFont(sfDialogs);
  return font ? font : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

bool TDialog::Dispatch(TMessage& msg) {
  switch (msg.Message) {
    case WM_DRAWITEM: OnDrawItem(msg); return true;
    case WM_MEASUREITEM: OnMeasureItem(msg); return true;
    case WM_SETFONT: OnSetFont(msg); return true;
    case WM_HELP: {
      auto* info = reinterpret_cast<const HELPINFO*>(msg.LParam);
      // A control with its own help id gets its own help; a menu, or a window without an id, leads
      // to the topic of the whole dialog.
      if (info && info->iContextType == HELPINFO_WINDOW && info->dwContextId != 0) {
        if (DialogHelp.ShowControlHelp)
          DialogHelp.ShowControlHelp(static_cast<HWND>(info->hItemHandle), uint32_t(info->dwContextId));
      } else {
        OnHelpCommand();
      }
      msg.Result = 1;
      return true;
    }
    case WM_KEYDOWN: OnKeyDown(msg); return true;
    case WM_SYSKEYDOWN: OnSysKeyDown(msg); return true;
    case WM_INITDIALOG: OnInitDialog(msg); return true;
    case WM_COMMAND: OnCommand(msg); return true;
    case WM_CTLCOLORSTATIC: OnCtlColorStatic(msg); return true;
    case kMsgHelpContext: OnHelpContextQuery(msg); return true;
    case ChildIdNumber(IDCANCEL): Cancel(msg); return true;
    default: return TDialogBase::Dispatch(msg);
  }
}

// The base handler comes first, because it creates the controls; the loop then finds them among
// the dialog's direct children and gives them the font.
void TDialog::OnInitDialog(TMessage& msg) {
  TDialogBase::OnInitDialog(msg);
  HFONT font = DefaultFont();
  for (HWND child = GetWindow(HWnd, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
    SendMessageA(child, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
}

void TDialog::AfterCreate() {
  ReadAllData();
  if (Title) {
    ShortStr title;
    HeapStrToShort(Title, title);
    // Must come before Center, which measures the window's text when FitTitle is set. From here on
    // the window holds the title, and GetTitle reads it there.
    SetWindowTextA(HWnd, title.Str().c_str());
    DisposeHeapStr(Title);
  }
  SetWindowLongA(HWnd, GWL_EXSTYLE, GetWindowLongA(HWnd, GWL_EXSTYLE) | WS_EX_CONTEXTHELP);
  if (IsChild && (ThemeAppProperties() & kStapAllowControls)) ThemeEnableDialogTexture(HWnd, kEtdtEnableTab);
  Center();
  // The lock holds back relayouts that SetupControls causes. RelayoutPending is set by hand, so
  // that EndUpdate runs UpdateControls at least once if no outer lock is held.
  BeginUpdate();
  SetupControls();
  // From now on RegisterControl calls Center for each added control, so that the window grows with
  // it.
  Created = true;
  RelayoutPending = true;
  EndUpdate();
}

void TDialog::OnCommand(TMessage& msg) {
  HWND self = HWnd;
  TWindowBase::OnCommand(msg);
  // A handler may have closed a modeless dialog: nothing of it may be
  // touched then (msg is the caller's record and still readable).
  if (!self || !IsWindow(self) || WindowObjectFromHandle(self) != this) return;
  // read after the renumbering: an accelerator naming a push button has
  // become that button's click
  const WPARAM wParam = msg.WParam;
  const auto from = reinterpret_cast<HWND>(msg.LParam);
  uint16_t code = HIWORD(wParam);
  uint16_t id = LOWORD(wParam);
  // Code 0 covers menu commands and button clicks alike. Help returns early without a relayout.
  if (code == 0) {
    if (id == kCmDialogHelp) {
      if (HelpContext != 0)
        OnHelpCommand();
      else if (DialogHelp.ShowContents)
        DialogHelp.ShowContents();
      return;
    }
    // UpdateControls sees the new state before the button's action runs, because that action may
    // end the dialog.
    Relayout();
    if (TDialogButton* button = from ? ButtonOfHandle(from) : nullptr) {
      uint16_t command = button->Command;
      // Such a button ends the modal run directly, without CanClose or a data transfer.
      if (button->EndsDialog)
        EndModal(command);
      else
        OnBarButton(command);
    }
  } else if (code == 1 || code == 5 || code == EN_CHANGE) {
    Relayout();
  }
}

void TDialog::Ok(TMessage& msg) { TDialogBase::Ok(msg); }

void TDialog::Cancel(TMessage& msg) {
  // WM_CLOSE also arrives here through TDialogBase::OnClose, so CanCancel can keep the dialog open
  // in that case as well.
  if (CanCancel()) TDialogBase::Cancel(msg);
}

void TDialog::OnKeyDown(TMessage& msg) {
  if (HandleBarKey(uint16_t(msg.WParam)))
    msg.Result = 0;
  else
    DefaultProc(msg);
}

void TDialog::OnSysKeyDown(TMessage& msg) {
  // Bit 29 is set while Alt is down. Windows sends WM_SYSKEYDOWN with it clear when no window has
  // the keyboard focus, which is why FocusFirst is called below.
  bool altHeld = (msg.LParam & (1 << 29)) != 0;
  if (altHeld) {
    DefaultProc(msg);
    return;
  }
  if (HandleBarKey(uint16_t(msg.WParam))) {
    msg.Result = 0;
    return;
  }
  FocusFirst();
  DefaultProc(msg);
}

// Not passed to the default handling: the controls get DefaultFont from OnInitDialog, not the font
// that arrives here.
void TDialog::OnSetFont(TMessage& msg) { msg.Result = 0; }

void TDialog::OnMeasureItem(TMessage& msg) {
  auto* item = reinterpret_cast<const MEASUREITEMSTRUCT*>(msg.LParam);
  if (item && item->CtlType != ODT_MENU) {
    // The message goes to the dialog and names the control only by id. The control is looked up
    // and asked with a private message; an answer of 0 means it did not handle the request. Menus
    // have no control and go to the default.
    HWND control = GetDlgItem(HWnd, int(item->CtlID));
    LRESULT answer = control ? SendMessageA(control, kMsgMeasureItem, msg.WParam, msg.LParam) : 0;
    if (answer) {
      msg.Result = answer;
      return;
    }
  }
  DefaultProc(msg);
}

void TDialog::OnDrawItem(TMessage& msg) {
  auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(msg.LParam);
  // The same detour as in OnMeasureItem, with the drawing request.
  if (item && item->CtlType != ODT_MENU) {
    HWND control = GetDlgItem(HWnd, int(item->CtlID));
    LRESULT answer = control ? SendMessageA(control, kMsgDrawItem, msg.WParam, msg.LParam) : 0;
    if (answer) {
      msg.Result = answer;
      return;
    }
  }
  DefaultProc(msg);
}

void TDialog::OnCtlColorStatic(TMessage& msg) {
  auto control = reinterpret_cast<HWND>(msg.LParam);
  LONG style = control ? GetWindowLongA(control, GWL_STYLE) : 0;
  // Read-only and disabled edits ask for their colours with the message for static controls. The
  // enabled read-only ones are picked out here; disabled ones keep the system look.
  if (control && HasClass(control, "Edit", false) && (style & ES_READONLY) && !(style & WS_DISABLED)) {
    SetBkColor(reinterpret_cast<HDC>(msg.WParam), ReadOnlyColor);
    // The system paints with this brush but does not take it over, so the dialog keeps one brush
    // for its whole life and deletes it in the destructor.
    msg.Result = reinterpret_cast<LRESULT>(ReadOnlyBrush);
    return;
  }
  DefaultProc(msg);
}

// The context is answered in two ways, through the pointer when one is given and as the message
// result.
void TDialog::OnHelpContextQuery(TMessage& msg) {
  if (msg.LParam) *reinterpret_cast<int16_t*>(msg.LParam) = HelpContext;
  SetDialogResult(msg, HelpContext);
}

// Lends the caller's buffer to TransferAll and then puts the old pointer back, so the buffer need
// not outlive the call. The lock gathers the relayouts caused by the changing controls into one at
// EndUpdate.
void TDialog::SetData(void* buffer) {
  BeginUpdate();
  void* saved = TransferBuffer;
  TransferBuffer = buffer;
  TransferAll(tdSetData);
  TransferBuffer = saved;
  EndUpdate();
}

void TDialog::GetData(void* buffer) {
  void* saved = TransferBuffer;
  TransferBuffer = buffer;
  TransferAll(tdGetData);
  TransferBuffer = saved;
}

uint16_t TDialog::DataSize() {
  // The record is the sum of the parts of the children that transfer.
  uint32_t size = 0;
  ForEachChild([&](TWindowBase* child) {
    // A null buffer only asks for the size. A check box, a static with TextLen 21 and a scroll bar
    // together give 2 + 21 + 12 = 35.
    if (child->HasFlag(wfTransfer)) size += child->TransferData(nullptr, tdSizeOnly);
  });
  return uint16_t(size);
}

void TDialog::EnableBarButton(uint16_t command, bool enable) {
  if (TDialogButton* button = BarButtonWithCommand(command)) EnableControl(button, enable);
}

// ---------------------------------------------------------------- running --

bool TDialog::CreateChild() {
  TemplateName = kChildDialogTemplate;
  // Must be set before CreateHandle, because AfterCreate and Center read it while the window is
  // being created.
  IsChild = true;
  return CreateHandle();
}

// Unlike Ok this takes no account of the rule that Enter moves the focus.
void TDialog::CloseDialog() {
  if (!IsModal) {
    CloseWindow();
    return;
  }
  if (CanClose()) {
    TransferAll(tdGetData);
    EndModal(IDOK);
  }
}

void TDialog::EndWithNo() { EndModal(IDNO); }

// ------------------------------------------------------------------ title --

void TDialog::SetTitle(const char* title) {
  AssignHeapStr(Title, title ? title : "");
  // With a window the heap copy is needed only for conversion; without one it stays for
  // AfterCreate to use.
  if (HWnd) {
    ShortStr text;
    HeapStrToShort(Title, text);
    SetWindowTextA(HWnd, text.Str().c_str());
    DisposeHeapStr(Title);
  }
}

ShortStr TDialog::GetTitle() {
  if (HWnd) {
    char text[256] = {};
    // An empty window text falls through to the stored title.
    if (GetWindowTextA(HWnd, text, sizeof text) > 0) return ShortStr(text);
  }
  ShortStr stored;
  HeapStrToShort(Title, stored);
  return stored;
}

void TDialog::SetFitTitle(bool on) { FitTitle = on; }

// ------------------------------------------------------------------- grid --

int TDialog::ButtonWidth() const { return CharWidth * 48 / 4; }

int TDialog::ButtonHeight() const { return CharHeight * 15 / 8; }

int TDialog::LinePitch() const { return CharHeight * 12 / 8; }

bool TDialog::AddControl(TWindow* control, const char* caption) {
  return AddControlEx(control, caption, false, 0, true);
}

bool TDialog::AddControlEx(TWindow* control, const char* caption, bool labelBeside, int labelColumns,
                           bool withBar) {
  if (!IsValidPointer(control)) return false;
  // The control is complete before its caption is looked at, so the label below can already use
  // the control's final id.
  FitControl(control, withBar);
  RegisterControl(control);
  if (!caption || !*caption) return true;
  ShortStr text = TildeToAmpersand(ShortStr(caption));
  std::string label = text.Str();
  SIZE extent = TextExtent(label.c_str());
  int width = extent.cx + CharWidth / 2;
  int height = extent.cy;
  int x = 0, y = 0;
  if (labelBeside) {
    // A given number of columns lines the labels up at a common left edge; with 0 the label ends
    // half a character before its control.
    x = labelColumns >= 1 ? control->X - labelColumns * CharWidth : control->X - width - CharWidth / 2;
    // Centred on the line: pitch 24 and text height 16 move it down by 4.
    y = control->Y + std::max(0, LinePitch() - height) / 2;
  } else {
    x = control->X;
    y = control->Y - height - CharHeight / 4;
  }
  auto* caption_ = new (std::nothrow) TControlLabel(this, label.c_str(), x, y, width, height, control);
  // A missing label is not a failure, since the control itself is already registered.
  if (!caption_) return true;
  FitControl(caption_, withBar);
  RegisterControl(caption_);
  control->Label = caption_;
  return true;
}

void TDialog::FitControl(TWindowBase* control, bool withBar) {
  auto* window = dynamic_cast<TWindow*>(control);
  if (!window) return;
  int right = window->X + window->W;
  bool combo = lstrcmpiA(window->ClassName(), "COMBOBOX") == 0;
  // A combo box's height includes its drop-down list.
  int bottom = combo ? window->Y + CharHeight : window->Y + window->H;
  GrowToInclude(right, bottom, withBar);
}

// Only enlarges the client area. With characters of 8 by 16, a bottom bar, right 200 and bottom
// 100, the bar adds 16 + 30, so the area must be at least 212 wide and 154 high. Callers that
// place bar buttons pass false, or the bar's room would be counted twice.
void TDialog::GrowToInclude(int right, int bottom, bool withBar) {
  if (withBar) {
    if (BarKind == bkBottom) bottom += CharHeight + ButtonHeight();
    if (BarKind == bkRight) right += CharWidth + ButtonWidth();
  }
  ClientWidth = std::max(ClientWidth, CharWidth + right + CharWidth / 2);
  ClientHeight = std::max(ClientHeight, CharHeight / 2 + bottom);
}

void TDialog::RegisterControl(TWindowBase* control) {
  auto* window = dynamic_cast<TWindow*>(control);
  if (!window) return;
  if (window->Id() == uint32_t(kAutoControlId)) window->IdOrMenu = uintptr_t(NextAutoId++);
  // The first control registered becomes the one FocusFirst starts from. The number must have been
  // assigned before, because -1 marks here that none is known.
  if (FirstFocusId == -1) FirstFocusId = int32_t(window->Id());
  if (Created) Center();
}

void TDialog::LimitControlSize(TWindow* control) {
  if (!IsValidPointer(control)) return;
  RECT desktop{};
  GetClientRect(GetDesktopWindow(), &desktop);
  // Leaves room for frame and margins on the desktop, and below for the bar if there is one. A
  // control placed too far out gets size 0, not a negative one.
  int allowedWidth = desktop.right - control->X - (CharWidth + DlgFrameX + 3) * 2;
  int allowedHeight = desktop.bottom - control->Y - (CharHeight + 2 * DlgFrameY + CaptionHeight + 6);
  if (BarKind == bkBottom) allowedHeight -= CharHeight + ButtonHeight();
  if (BarKind == bkRight) allowedWidth -= CharWidth + ButtonWidth();
  control->W = std::max(0, std::min<int>(control->W, allowedWidth));
  control->H = std::max(0, std::min<int>(control->H, allowedHeight));
}

TDialogButton* TDialog::AddBarButton(const char* caption, uint16_t command, uint16_t flags) {
  // The corner at 0, 0 leaves the placing to AddButtonToBar, which fills in coordinates below 1.
  RECT rect{0, 0, ButtonWidth(), ButtonHeight()};
  auto* button = new (std::nothrow) TDialogButton(this, rect, caption, kAutoControlId, 0, command, flags);
  if (!button) return nullptr;
  if (!AddButtonToBar(button)) {
    DisposeObject(button);
    return nullptr;
  }
  return button;
}

bool TDialog::AddStandardButtons(uint16_t mask) {
  for (const StandardButton& standard : kStandardButtons) {
    if (!(mask & standard.Bit)) continue;
    RECT rect{0, 0, ButtonWidth(), ButtonHeight()};
    ShortStr caption = LoadResString(standard.TextId);
    // Of the standard buttons only the one for sbOk is made the default button.
    uint16_t flags = standard.Bit == sbOk ? dbDefault : 0;
    auto* button = new (std::nothrow)
        TDialogButton(this, rect, caption.Str().c_str(), standard.Command, 0, standard.Command, flags);
    if (!button) return false;
    // Buttons added before a failure stay in the dialog.
    if (!AddButtonToBar(button)) {
      DisposeObject(button);
      return false;
    }
  }
  return true;
}

TDialogButton* TDialog::AddGridButton(int column, int line, int width, int height, const char* caption,
                                      uint16_t command) {
  RECT rect{};
  GridRect(column, line, width, height, false, rect);
  auto* button = new (std::nothrow) TDialogButton(this, rect, caption, command, 0, command, 0);
  if (!button) return nullptr;
  AddControl(button, nullptr);
  // Listed so that hot keys and commands find it, but InBar is not set, so laying out the bar does
  // not move it.
  if (ButtonList) ButtonList->AddItem(button);
  return button;
}

TDialogButton* TDialog::AddMultiLineButton(int column, int line, const char* caption, uint16_t command) {
  // In grid columns: the caption's length plus four for the margins.
  int width = int(std::strlen(caption ? caption : "")) + 4;
  auto* button = new (std::nothrow) TMultiLineButton(this, column, line, width, caption, kAutoControlId, command, 0);
  if (!button) return nullptr;
  if (!InsertBarButton(button)) {
    DisposeObject(button);
    return nullptr;
  }
  return button;
}

bool TDialog::InsertBarButton(TDialogButton* button) {
  if (!IsValidPointer(button)) return false;
  FitControl(button, false);
  RegisterControl(button);
  if (ButtonList) ButtonList->AddItem(button);
  return true;
}

bool TDialog::AddButtonToBar(TDialogButton* button) {
  if (!button || !ButtonList) return false;
  button->InBar = true;
  int minLeft = ClientWidth, minTop = ClientHeight, maxRight = 0, maxBottom = 0;
  for (int32_t i = 0; i < ButtonList->Count; ++i) {
    auto* b = static_cast<TDialogButton*>(ButtonList->ItemAt(i));
    if (!b->InBar) continue;
    minLeft = std::min<int>(minLeft, b->X);
    minTop = std::min<int>(minTop, b->Y);
    maxRight = std::max<int>(maxRight, b->X + b->W);
    maxBottom = std::max<int>(maxBottom, b->Y + b->H);
  }
  // With no bar button yet, maxRight and maxBottom are 0 and the minimums fall to 0 as well. The
  // equal values are what marks an empty bar below.
  minLeft = std::min(minLeft, maxRight);
  minTop = std::min(minTop, maxBottom);
  if (BarKind == bkBottom) {
    if (minTop >= maxBottom) minTop = ClientHeight - CharHeight / 2 - ButtonHeight();
    GrowToInclude(2 * CharWidth + maxRight + button->W - minLeft, maxBottom, false);
    // Centres the row including the new button. With client width 300, buttons 96 wide and
    // characters 8 wide, the first is placed at 8 and shifted by 98 to 106. For the second the
    // shift is -56, so the two end at 50 and 154.
    int shift = (minLeft + ClientWidth - button->W - maxRight - CharWidth) / 2 - minLeft;
    if (button->X < 1) button->X = CharWidth + maxRight;
    if (button->Y < 1) button->Y = minTop;
    // The new button joins the list before the loop, so that it is shifted together with the
    // others.
    ButtonList->AddItem(button);
    for (int32_t i = 0; i < ButtonList->Count; ++i) {
      auto* b = static_cast<TDialogButton*>(ButtonList->ItemAt(i));
      if (b->InBar) b->X += shift;
    }
  } else if (BarKind == bkRight) {
    if (minLeft >= maxRight) minLeft = ClientWidth - ButtonWidth() - CharWidth;
    if (button->X < 1) button->X = minLeft;
    // A bar on the right grows downwards, with half a character height between the buttons.
    if (button->Y < 1) button->Y = CharHeight / 2 + maxBottom;
    ButtonList->AddItem(button);
  }
  FitControl(button, false);
  RegisterControl(button);
  return true;
}

// ------------------------------------------------------ buttons and focus --

TDialogButton* TDialog::BarButtonWithCommand(uint16_t command) {
  // Command 0 stands for no command, so it does not match the buttons that have none.
  if (command == 0 || !ButtonList) return nullptr;
  for (int32_t i = 0; i < ButtonList->Count; ++i) {
    auto* b = static_cast<TDialogButton*>(ButtonList->ItemAt(i));
    if (b->Command == command) return b;
  }
  return nullptr;
}

TDialogButton* TDialog::ButtonOfHandle(HWND handle) {
  if (!handle || !ButtonList) return nullptr;
  for (int32_t i = 0; i < ButtonList->Count; ++i) {
    auto* b = static_cast<TDialogButton*>(ButtonList->ItemAt(i));
    if (b->HWnd == handle) return b;
  }
  return nullptr;
}

void TDialog::ButtonListInfo(TItemCollection*& list, uint8_t& barKind) {
  list = ButtonList;
  barKind = BarKind;
}

void TDialog::EnableControl(TWindowBase* control, bool enable) {
  auto* window = dynamic_cast<TWindow*>(control);
  if (!window) return;
  if (window->HWnd) {
    // Asked before the control is disabled, because disabling may itself take the focus away.
    // Without a window the state is kept in Style instead.
    bool hadFocus = GetFocus() == window->HWnd;
    EnableWindow(window->HWnd, enable);
    // The focus may not stay on a disabled control.
    if (!enable && hadFocus) FocusFirst();
  } else if (enable) {
    window->Style &= ~DWORD(WS_DISABLED);
  } else {
    window->Style |= WS_DISABLED;
  }
}

void TDialog::PressBarButton(uint16_t command, bool pressed) {
  TDialogButton* button = BarButtonWithCommand(command);
  if (!button || !button->HWnd) return;
  if (!IsWindowEnabled(button->HWnd)) pressed = false;
  // BM_SETSTATE changes only the look and sends no click. A disabled button is shown released.
  SendMessageA(button->HWnd, BM_SETSTATE, pressed ? 4 : 0, 0);
}

// Starts at the first registered control, or at the first child if that one is not found, and
// takes the first that is a visible, enabled tab stop. The search does not wrap round, and the
// focus stays as it is when nothing fits.
void TDialog::FocusFirst() {
  if (!HWnd) return;
  HWND start = FirstFocusId != -1 ? GetDlgItem(HWnd, FirstFocusId) : nullptr;
  if (!start) start = GetWindow(HWnd, GW_CHILD);
  for (HWND h = start; h; h = GetWindow(h, GW_HWNDNEXT)) {
    LONG style = GetWindowLongA(h, GWL_STYLE);
    if ((style & WS_TABSTOP) && (style & WS_VISIBLE) && IsWindowEnabled(h)) {
      SetFocus(h);
      return;
    }
  }
}

void TDialog::NextTabItem(bool previous) {
  if (!HWnd) return;
  // The focus cues are initialised once, at the first move by keyboard.
  if (!FocusCuesShown) {
    SendMessageA(HWnd, WM_UPDATEUISTATE, MAKEWPARAM(UIS_INITIALIZE, 0), 0);
    FocusCuesShown = true;
  }
  HWND focus = GetFocus();
  // The :: is needed because the member IsChild hides the Windows function.
  if (!focus || !::IsChild(HWnd, focus)) {
    PostMessageA(HWnd, WM_NEXTDLGCTL, previous ? 1 : 0, 0);
    return;
  }
  HWND next = GetNextDlgTabItem(HWnd, focus, previous);
  if (!next) return;
  // SetFocus alone does not move the default button's frame, so it is done by hand here.
  // Owner-drawn buttons are left out, because BM_SETSTYLE would replace their type.
  if (ButtonOfHandle(focus) && !IsOwnerDrawButton(focus)) SendMessageA(focus, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
  TDialogButton* nextButton = ButtonOfHandle(next);
  if (nextButton && nextButton->Command != 0) {
    if (!IsOwnerDrawButton(next)) SendMessageA(next, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
  } else if (ButtonList) {
    // The focus goes to something other than a command button, so the frame returns to the
    // dialog's own default button.
    for (int32_t i = 0; i < ButtonList->Count; ++i) {
      auto* b = static_cast<TDialogButton*>(ButtonList->ItemAt(i));
      if (b->IsDefault && b->HWnd && !IsOwnerDrawButton(b->HWnd))
        SendMessageA(b->HWnd, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
    }
  }
  SetFocus(next);
}

// Hot keys come before the arrow keys, so a button whose HotKey is an arrow wins. True tells the
// caller not to pass the key on.
bool TDialog::HandleBarKey(uint16_t key) {
  if (key != 0 && ButtonList) {
    for (int32_t i = 0; i < ButtonList->Count; ++i) {
      auto* b = static_cast<TDialogButton*>(ButtonList->ItemAt(i));
      if (b->HotKey == key && IsValidPointer(b) && b->HWnd && IsWindowEnabled(b->HWnd)) {
        // Imitates a click. It is posted so that the command runs after the key message is
        // finished, as it may close the dialog and destroy the button.
        PostMessageA(HWnd, WM_COMMAND, MAKEWPARAM(LOWORD(b->Id()), 0), reinterpret_cast<LPARAM>(b->HWnd));
        return true;
      }
    }
  }
  switch (key) {
    case VK_LEFT:
    case VK_UP: NextTabItem(true); return true;
    case VK_RIGHT:
    case VK_DOWN: NextTabItem(false); return true;
    default: return false;
  }
}

// ------------------------------------------------------------ update lock --

void TDialog::BeginUpdate() { ++UpdateLock; }

void TDialog::EndUpdate() {
  // An EndUpdate without its BeginUpdate does not drive the count below 0.
  if (UpdateLock > 0) --UpdateLock;
  if (UpdateLock == 0 && RelayoutPending) Relayout();
}

void TDialog::Relayout() {
  if (UpdateLock != 0) {
    RelayoutPending = true;
    return;
  }
  // Raised so that changes made by UpdateControls, which come back as EN_CHANGE, do not start
  // another relayout. They only set RelayoutPending, which is cleared afterwards.
  ++UpdateLock;
  UpdateControls();
  RelayoutPending = false;
  --UpdateLock;
}

// Sets the size as well as the place, which is why it is called again when controls are added to
// an open dialog.
void TDialog::Center() {
  if (!HWnd) return;
  int w = std::max<int>(ClientWidth + 2 * DlgFrameX, GetSystemMetrics(SM_CXMIN));
  int h = std::max<int>(ClientHeight + 2 * DlgFrameY + CaptionHeight, GetSystemMetrics(SM_CYMIN));
  if (FitTitle) {
    char caption[128] = {};
    int length = GetWindowTextA(HWnd, caption, sizeof caption);
    HDC dc = GetWindowDC(HWnd);
    SIZE extent{};
    GetTextExtentPoint32A(dc, caption, length, &extent);
    ReleaseDC(HWnd, dc);
    // Leaves room beside the title for two caption buttons and the frame.
    w = std::max<int>(w, 2 * GetSystemMetrics(SM_CXSIZE) + 2 * DlgFrameX + extent.cx);
  }
  HWND parent = Parent && Parent->HWnd ? Parent->HWnd : nullptr;
  RECT area{};
  GetClientRect(parent ? parent : GetDesktopWindow(), &area);
  POINT corner{std::max<LONG>((area.right - w) / 2, 3), std::max<LONG>((area.bottom - h) / 2, 3)};
  // A child dialog is placed in its parent's client coordinates, so it needs no conversion and no
  // limit to the screen.
  if (!IsChild) {
    if (parent) ClientToScreen(parent, &corner);
    // The lower bound is applied last, so a dialog wider than the screen starts at 0 and keeps its
    // left edge visible.
    corner.x = std::max<LONG>(std::min<LONG>(corner.x, GetSystemMetrics(SM_CXFULLSCREEN) - w - 3), 0);
    corner.y = std::max<LONG>(
        std::min<LONG>(corner.y, GetSystemMetrics(SM_CYFULLSCREEN) + GetSystemMetrics(SM_CYCAPTION) - h - 3), 0);
  }
  MoveWindow(HWnd, corner.x, corner.y, w, h, FALSE);
}

// ---------------------------------------------------------- TDialogButton --

TDialogButton::TDialogButton(TWindowBase* parent, const RECT& rect, const char* caption, int32_t id,
                             uint16_t hotKey, uint16_t command, uint16_t flags)
    : TPushButtonControl(parent, id, caption, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                         (flags & dbDefault) != 0),
      HotKey(hotKey),
      Command(command),
      IsDefault((flags & dbDefault) != 0),
      EndsDialog((flags & dbEndsDialog) != 0) {
  if (flags & dbMultiLine) Style |= BS_MULTILINE;
}

bool TDialogButton::Dispatch(TMessage& msg) {
  if (msg.Message == WM_GETDLGCODE) {
    DefaultProc(msg);
    // Without this the dialog manager would use the arrow keys itself, and they would not arrive
    // as WM_KEYDOWN below.
    msg.Result |= DLGC_WANTARROWS;
    return true;
  }
  if (msg.Message == WM_KEYDOWN) {
    // The dialog gets the key first (hot keys, arrows); the button keeps
    // the keys the dialog does not take, so that Space still presses it.
    auto* dialog = dynamic_cast<TDialog*>(Parent);
    if (dialog && dialog->HandleBarKey(uint16_t(msg.WParam)))
      msg.Result = 0;
    else
      DefaultProc(msg);
    return true;
  }
  return TPushButtonControl::Dispatch(msg);
}

TMultiLineButton::TMultiLineButton(TDialog* parent, int column, int line, int width, const char* caption,
                                   int32_t id, uint16_t command, uint16_t flags)
    : TDialogButton(parent, RECT{}, caption, id, 0, command, flags) {
  RECT rect{};
  parent->GridRect(column, line, width, 1, false, rect);
  // Two lines high by default. With dbMultiLine the carriage returns decide: a caption with one of
  // them has two lines, so with a character height of 16 the button is 32 high.
  int lines = 2;
  if (flags & dbMultiLine) {
    lines = 1;
    for (const char* p = caption ? caption : ""; *p; ++p)
      if (*p == '\r') ++lines;
  }
  X = rect.left;
  Y = rect.top;
  W = rect.right - rect.left;
  H = lines * parent->CharHeight;
}

// ---------------------------------------------------------- TControlLabel --

TControlLabel::TControlLabel(TWindowBase* parent, const char* text, int x, int y, int w, int h, TWindow* labelled)
    : TStaticControl(parent, kAutoControlId, text, x, y, w, h, uint16_t(std::strlen(text ? text : "") + 1)),
      LabelledId(labelled ? labelled->Id() : 0),
      LabelledControl(labelled) {}

// Moves the label directly in front of its control in the window order. A mnemonic in a static
// text passes the focus to the control that follows it, so the wrong one would be reached
// otherwise.
void TControlLabel::AfterCreate() {
  TStaticControl::AfterCreate();
  if (!IsValidPointer(LabelledControl) || !LabelledControl->HWnd || !HWnd) return;
  // Read again, because the control may have received its number after the label was constructed.
  LabelledId = LabelledControl->Id();
  HWND before = GetWindow(LabelledControl->HWnd, GW_HWNDPREV);
  if (before == HWnd) return;
  SetWindowPos(HWnd, before ? before : HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

// ------------------------------------------------------------ message boxes --

int ShowMessageBoxNoOwner(TWindowBase* owner, const char* text, const char* caption, UINT flags) {
  HWND ownerHandle = IsValidPointer(owner) && owner->HWnd ? owner->HWnd : MainWindowHandle();
  HWND focus = GetFocus();
  // The box takes the focus, so the window that had it, or else the active one, is remembered
  // here. It is checked again afterwards, since it may have been destroyed while the box was open.
  if (!focus) focus = GetActiveWindow();
  int result = BoxFunction(ownerHandle, text ? text : "", caption ? caption : "", flags);
  if (focus && IsWindow(focus)) SetFocus(focus);
  return result;
}
