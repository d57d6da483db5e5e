// The outside editor's document window and its status bar.
#include "editors/adv_edit_frame.h"

#include <algorithm>

#include "blanks/editor/uni_editor_frame.h"
#include "core/path_names.h"
#include "core/res_text.h"
#include "core/text_ops.h"
#include "editors/source_opening.h"
#include "ui/application_base.h"

namespace {

// Gives an outside text control an MDI document window with a status bar under it. The frame owns
// both the document kind and the editor, and the editor keeps asking the kind, so their lifetimes
// are tied. Opening runs in steps: the constructor makes the editor object, AfterCreate makes its
// control and sets loaded_, and OpenFileInEditorFrame drops a frame that fails at either step.
// After that Dispatch passes focus, commands, inserted text and go-to requests on to the control,
// and leaves the rest to TDocWindow.
enum : uint16_t { kTextChanged = 10235, kTextOverwrite = 10236, kTextNumLock = 10241, kTextCapsLock = 10242 };

}  // namespace

// The title is asked through the parameter before kind moves into kind_, so kind must not be null
// here. Create may leave editor_ null; OpenFileInEditorFrame checks for that before it makes a
// window.
TAdvEditFrame::TAdvEditFrame(TWindowBase* parent, const std::string& fileName, std::unique_ptr<TTextDocKind> kind)
    : TDocWindow(parent, kind->Title(fileName).c_str()), kind_(std::move(kind)) {
  Style = WS_CLIPCHILDREN | WS_CAPTION | WS_THICKFRAME | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
  kind_->AttachFrame(this);
  Kind = kind_->WindowKind();
  editor_ = TTextPaneEditor::Create(fileName, kind_.get());
}

TAdvEditFrame::~TAdvEditFrame() noexcept(false) {
  editor_.reset();  // the control goes before the kind it asks
  kind_.reset();
}

void TAdvEditFrame::FillClassInfo(WNDCLASSEXA& info) {
  TDocWindow::FillClassInfo(info);
  // The icon set by the base class stays when the kind's icon resource cannot be loaded.
  if (HICON icon = LoadIconA(GetModuleHandleA(nullptr), kind_->IconName().c_str())) info.hIcon = icon;
  info.style |= CS_DBLCLKS;
}

void TAdvEditFrame::AfterCreate() {
  TDocWindow::AfterCreate();
  // The status bar comes first because CreateControl takes its handle. StatusPanes can be asked
  // before the control exists and then returns no panes.
  statusBar_ = CreateStatusBar(HWnd, [this] { return StatusPanes(); });
  if (editor_ && editor_->CreateControl(HWnd, statusBar_)) {
    // Set only once the control exists. Until then Dispatch treats the editor as absent and
    // CommandEnabled answers false.
    loaded_ = true;
    ShowWindow(editor_->ControlWindow(), SW_SHOW);
  }
  RECT client{};
  GetClientRect(HWnd, &client);
  // A WM_SIZE that arrived during creation found no children to place, so the layout is done once
  // more here.
  Layout(client.right, client.bottom);
}

void TAdvEditFrame::Layout(int width, int height) {
  const int bar = statusBar_ ? StatusBarHeight(statusBar_) : 0;
  // Clamped at zero for a client area lower than the bar. With height 300 and a bar of 20 the
  // editor gets 280 and the bar starts at 280.
  if (editor_ && editor_->ControlWindow()) MoveWindow(editor_->ControlWindow(), 0, 0, width, std::max(height - bar, 0), TRUE);
  if (statusBar_) MoveWindow(statusBar_, 0, height - bar, width, bar, TRUE);
}

std::vector<TStatusPane> TAdvEditFrame::StatusPanes() {
  std::vector<TStatusPane> panes;
  const TTextPaneEditor* e = editor_.get();
  if (e == nullptr || e->ControlWindow() == nullptr) return panes;
  panes.push_back({e->CaretLine() < 0 ? " "
                                      : " " + std::to_string(e->CaretColumn() + 1) + ":" +
                                            std::to_string(e->CaretLine() + 1) + " ",
                   8});
  panes.push_back({e->IsModified() ? ResText(kTextChanged) : " ", 11});
  panes.push_back({e->InsertMode() ? " " : ResText(kTextOverwrite), 6});
  // The low bit of GetKeyState is the toggle state, not whether the key is held down.
  panes.push_back({GetKeyState(VK_NUMLOCK) & 1 ? ResText(kTextNumLock) : " ", 7});
  panes.push_back({GetKeyState(VK_CAPITAL) & 1 ? ResText(kTextCapsLock) : " ", 7});
  panes.push_back({e->EncodingPaneText(), 6});
  panes.push_back({e->FileName(), 65736});
  return panes;
}

bool TAdvEditFrame::CanClose() { return kind_->CanClose(); }

bool TAdvEditFrame::CommandEnabled(uint16_t command) { return editor_ && loaded_ && editor_->CommandEnabled(command); }

int16_t TAdvEditFrame::HelpId() { return int16_t(kind_->HelpContext()); }

uint16_t TAdvEditFrame::WindowKind() { return kind_->WindowKind(); }

bool TAdvEditFrame::Dispatch(TMessage& msg) {
  // Null until loading succeeded, so the cases below need only one test to ignore messages that
  // come too early.
  TTextPaneEditor* editor = loaded_ ? editor_.get() : nullptr;
  switch (msg.Message) {
    case WM_SIZE:
      Layout(LOWORD(msg.LParam), HIWORD(msg.LParam));
      return TDocWindow::Dispatch(msg);
    case WM_SETFOCUS:
      if (editor && editor->ControlWindow()) SetFocus(editor->ControlWindow());
      return true;
    case WM_MDIACTIVATE:
      TDocWindow::Dispatch(msg);
      // Both the window losing activation and the one gaining it get this message; lParam names
      // the one gaining it, and only that frame may take the focus.
      if (editor && editor->ControlWindow() && reinterpret_cast<HWND>(msg.LParam) == HWnd)
        SetFocus(editor->ControlWindow());
      return true;
    case WM_GETMINMAXINFO: {
      // The default procedure fills the structure first; only the minimum tracking size is then
      // replaced.
      DefaultProc(msg);
      reinterpret_cast<MINMAXINFO*>(msg.LParam)->ptMinTrackSize = POINT{kFrameMinWidth, kFrameMinHeight};
      msg.Result = 0;
      return true;
    }
    case WM_COMMAND:
      // A zero lParam marks a menu or accelerator command rather than a control's notification.
      // Commands the editor declines go on to the base class.
      if (editor && msg.LParam == 0 && editor->HandleCommand(LOWORD(msg.WParam))) {
        msg.Result = 0;
        return true;
      }
      return TDocWindow::Dispatch(msg);
    case kFileOpenQueryMessage: {
      msg.Result = 0;
      const char* asked = reinterpret_cast<const char*>(msg.LParam);
      // The result stays 0, "not open here", for other query kinds, an empty name or an editor
      // without a file.
      if ((msg.WParam == 1 || msg.WParam == 4) && editor && asked && *asked && !editor->FileName().empty()) {
        ShortStr askedFull, ownFull;
        // Both names are expanded before the comparison without case, so a relative and a full
        // path to one file match.
        ExpandPath(ShortStr(asked), askedFull);
        ExpandPath(ShortStr(editor->FileName()), ownFull);
        if (CompareShortNoCase(askedFull, ownFull) == 0) msg.Result = kFileIsOpenHere;
      }
      return true;
    }
    case kInsertTextMessage:
      msg.Result = editor && msg.LParam && editor->InsertText(reinterpret_cast<const char*>(msg.LParam)) ? 1 : 0;
      return true;
    case kForwardGoToMessage:
      if (editor && editor->ControlWindow()) {
        // The order matters: restore and activate the frame, then focus the control, and only then
        // send the position, so that the jump happens in a visible, active window.
        if (IsIconic(HWnd)) ShowWindow(HWnd, SW_RESTORE);
        if (HWND client = GetParent(HWnd); client && Application && Application->MainWindow &&
                                          Application->MainWindow->ClientWindow() &&
                                          Application->MainWindow->ClientWindow()->HWnd == client)
          SendMessageA(client, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(HWnd), 0);
        BringWindowToTop(HWnd);
        SetFocus(editor->ControlWindow());
        SendMessageA(editor->ControlWindow(), kGoToPositionMessage, msg.WParam, msg.LParam);
      }
      msg.Result = 0;
      return true;
    case kTextPaneCaretNotice:
      if (editor) editor->NoticeFromControl(msg.WParam, msg.LParam);
      msg.Result = 0;
      return true;
    case kTextPaneNotFoundNotice:
      msg.Result = SearchNotFoundPrompt(reinterpret_cast<HWND>(msg.WParam), reinterpret_cast<const wchar_t*>(msg.LParam));
      return true;
    default:
      return TDocWindow::Dispatch(msg);
  }
}

bool IsAdvEditFrame(TWindowBase* window) {
  // The pointer is tested before dynamic_cast, which has to read the object to learn its type.
  return window != nullptr && IsValidPointer(window) && dynamic_cast<TAdvEditFrame*>(window) != nullptr;
}

bool OpenFileInEditorFrame(std::unique_ptr<TTextDocKind> kind, const std::string& fileName,
                           const TTextPosition* position) {
  if (!kind || !ProgramTextPaneLib()) return false;
  auto* frame = new TAdvEditFrame(TextWindowParent(), fileName, std::move(kind));
  // No window exists yet at this point, so the object is disposed of directly.
  if (frame->Editor() == nullptr) {
    TWindowBase* disposed = frame;
    DisposeObject(disposed);
    return false;
  }
  HWND window = CreateTextFrame(frame);
  if (window == nullptr) return false;
  auto* opened = dynamic_cast<TAdvEditFrame*>(WindowObjectFromHandle(window));
  // CreateTextFrame may return an already open window that belongs to another object. The frame is
  // dereferenced only when it is the one behind the window.
  if (opened == frame && !frame->Loaded()) {
    TWindowBase* client = TextWindowParent();
    // An MDI child has to be destroyed through its client window; DestroyWindow serves only when
    // there is none.
    if (client && client->HWnd) SendMessageA(client->HWnd, WM_MDIDESTROY, reinterpret_cast<WPARAM>(window), 0);
    else DestroyWindow(window);
    return false;
  }
  PostGoToPosition(window, position);
  return true;
}
