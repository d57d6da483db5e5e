// The formulae kind and link of the outside editor.
#include "editors/formulae_kind.h"

#include "blanks/editor/blank_editor.h"
#include "blanks/model/blank_header.h"
#include "core/res_text.h"
#include "editors/adv_edit_frame.h"
#include "editors/outside_formulae.h"
#include "editors/source_opening.h"
#include "editors/text_pane_shell.h"
#include "editors/textpane_binding.h"

namespace {

// Shows a blank's formulae in an outside editor window and brings the edited text back. The link
// builds the frame around a document kind and loads the lines as one text; from then on the kind
// answers the window's titles, keys and commands by calling the blank editor. Edited text returns
// by one of two ways: TakeBack copies it while the window is open, or ControlDestroyed hands it
// over as the window goes. Close detaches the kind first, which shuts the second way, so edits
// wanted after Close must be taken back before it.
enum : uint16_t { kTextFormulaeCaption = 10085, kTextFormulaeIcon = 10003 };
enum : uint16_t { kCmdCompilerSettings = 1009, kCmdCompile = 1012, kCmdSave = 24333, kCmdRun = 50011 };
enum : uint16_t { kCmdLegalReference = 50016 };
// The blank editor's extension actions, then the source-text ones.
enum : uint16_t { kFirstBlankAction = 47450, kLastBlankAction = 47500, kFirstSourceAction = 47501, kLastSourceAction = 47551 };

std::vector<TTextLine> EditorLines(const TTextPaneEditor& editor) {
  std::vector<TTextLine> lines;
  for (int32_t i = 0; i < editor.LineCount(); ++i) lines.emplace_back(editor.LineText(i));
  return lines;
}

class TOutsideFormulaeLink : public TFormulaeLink {
 public:
  explicit TOutsideFormulaeLink(TBlankEditor& owner) : owner_(owner) {}
  ~TOutsideFormulaeLink() override = default;

  // A window that was destroyed on its own leaves window_ set, so the handle is tested with
  // IsWindow on each request.
  HWND WindowHandle() override { return window_ && IsWindow(window_) ? window_ : nullptr; }
  bool Open() override {
    auto kind = std::make_unique<TFormulaeKind>(&owner_);
    // The raw pointer is taken before the kind moves into the frame, because Close needs it to
    // detach the blank.
    kind_ = kind.get();
    TWindowBase* blankFrame = owner_.Parent;
    // The new window becomes a sibling of the blank's frame; a blank without a frame, or whose
    // frame has no parent, uses the general parent for text windows.
    TWindowBase* parent = blankFrame != nullptr && blankFrame->Parent != nullptr ? blankFrame->Parent : TextWindowParent();
    auto* frame = new TAdvEditFrame(parent, owner_.FileName, std::move(kind));
    if (frame->Editor() == nullptr) {
      // No window has been created at this point, so the object is disposed directly instead of
      // being sent WM_CLOSE.
      TWindowBase* disposed = frame;
      DisposeObject(disposed);
      return false;
    }
    window_ = CreateTextFrame(frame);
    if (window_ == nullptr) return false;
    frame_ = frame;
    // Close detaches the kind before closing, so a text that failed to load can't replace the
    // blank's formulae.
    if (!frame->Loaded()) {
      Close();
      return false;
    }
    // The lines as one text, each ended by a line feed but the last: the
    // control shows a final line feed as one more, empty line, which would
    // come back as a new formulae line every time the window is opened and
    // closed.
    std::string text;
    // Two lines "a=1" and "b=2" give "a=1\nb=2"; a blank without formulae gives an empty text,
    // which pop_back must not touch.
    for (const TTextLine& line : owner_.Blank.Formulae) text += line.Text() + "\n";
    if (!text.empty()) text.pop_back();
    frame->Editor()->LoadText(text);
    // Loading must not count as an edit, or closing an untouched window would hand its lines back
    // as changed.
    frame->Editor()->SetModified(false);
    return true;
  }
  void Close() override {
    // The handle is read before window_ is cleared, and both steps precede WM_CLOSE: SendMessage
    // returns only after the window has handled it, and calls to the link made meanwhile already
    // find no window.
    HWND window = WindowHandle();
    if (kind_) kind_->Detach();
    window_ = nullptr;
    if (window) SendMessageA(window, WM_CLOSE, 0, 0);
  }
  void Activate() override {
    HWND window = WindowHandle();
    if (window == nullptr) return;
    if (IsIconic(window)) ShowWindow(window, SW_RESTORE);
    HWND client = GetParent(window);
    // An MDI child is activated through its client window, which keeps track of the active child;
    // any other window is just raised.
    if (client != nullptr && (GetWindowLongA(window, GWL_EXSTYLE) & WS_EX_MDICHILD))
      SendMessageA(client, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(window), 0);
    else
      BringWindowToTop(window);
    if (TTextPaneEditor* editor = Editor()) SetFocus(editor->ControlWindow());
  }
  void TakeBack() override {
    // Replaces the whole list; without a live window the formulae stay as they were.
    if (TTextPaneEditor* editor = Editor()) owner_.Blank.Formulae = EditorLines(*editor);
  }
  bool IsModified() override {
    TTextPaneEditor* editor = Editor();
    return editor != nullptr && editor->IsModified();
  }
  void SetModified(bool modified) override {
    if (TTextPaneEditor* editor = Editor()) editor->SetModified(modified);
  }

 private:
  // The window is checked before frame_, which is not cleared when the window goes.
  TTextPaneEditor* Editor() { return WindowHandle() && frame_ ? frame_->Editor() : nullptr; }
  TBlankEditor& owner_;
  TFormulaeKind* kind_ = nullptr;
  TAdvEditFrame* frame_ = nullptr;
  HWND window_ = nullptr;
};

}  // namespace

std::string TFormulaeKind::Title(const std::string&) {
  std::string title(LoadResString(kTextFormulaeCaption).View());
  if (blank_ != nullptr) title += BlankTitleText(blank_->Blank.Header);
  return title;
}

bool TFormulaeKind::CompileItemsEnabled() { return blank_ != nullptr && BlankUsesCompiler(blank_->Blank.Header); }

std::string TFormulaeKind::IconName() { return std::string(LoadResString(kTextFormulaeIcon).View()); }

bool TFormulaeKind::CommandEnabled(uint16_t command) {
  if (blank_ == nullptr) return false;
  // The two action ranges adjoin (47500, 47501), so one test covers both.
  if (command >= kFirstBlankAction && command <= kLastSourceAction) return true;
  switch (command) {
    // Edits still in this window enable saving even while the blank itself is unchanged.
    case kCmdSave: return (Editor && Editor->IsModified()) || blank_->BlankModified();
    // The blank's own run, compile and compiler settings: commands this
    // window handles, so their items are usable here too.
    case kCmdRun: case kCmdCompile: case kCmdCompilerSettings: return true;
    case kCmdLegalReference: return blank_->HasLegalReference;
    default: return false;
  }
}

bool TFormulaeKind::HandleCommand(uint16_t command) {
  if (blank_ == nullptr) return false;
  if ((command >= kFirstBlankAction && command <= kLastBlankAction) || command == kCmdLegalReference)
    return blank_->HandleCommand(command);
  if (command >= kFirstSourceAction && command <= kLastSourceAction) {
    // The caret place counts from 1.
    if (BlankEditorHooks.RunSourceTextAction && Editor)
      BlankEditorHooks.RunSourceTextAction(Frame ? Frame->HWnd : nullptr, command, blank_->FileName,
                                           Editor->CaretLine() + 1, Editor->CaretColumn() + 1);
    return true;
  }
  switch (command) {
    case kCmdCompilerSettings: blank_->EditCompilerSettings(); return true;
    case kCmdCompile: blank_->RunInViewer(false); return true;
    case kCmdSave: blank_->CommitAndSave(); return true;
    case kCmdRun: blank_->RunInViewer(true); return true;
    default: return false;
  }
}

void TFormulaeKind::KeyPressed(WPARAM key) {
  // F9 compiles directly, without looking at the shortcut tables or CommandEnabled.
  if (key == VK_F9) HandleCommand(kCmdCompile);
  else SysKeyPressed(key);
}

void TFormulaeKind::SysKeyPressed(WPARAM key) {
  // The blank's own shortcuts first, then the source texts'.
  if (!TextPaneShell.RunShortcut) return;
  HWND owner = Frame ? Frame->HWnd : nullptr;
  if (!TextPaneShell.RunShortcut(owner, kShortcutsBlankEditor, uint16_t(key)))
    TextPaneShell.RunShortcut(owner, kShortcutsSourceText, uint16_t(key));
}

void TFormulaeKind::ControlDestroyed() {
  // The pointer is cleared before the blank is called, so the text is handed over at most once,
  // even if closing leads back here. After Detach it is null and nothing is handed over.
  TBlankEditor* blank = blank_;
  blank_ = nullptr;
  if (blank == nullptr || Editor == nullptr) return;
  // The text goes back to the blank (the link goes with the window).
  if (Editor->IsModified()) {
    const std::vector<TTextLine> lines = EditorLines(*Editor);
    blank->CloseFormulae(&lines);
  } else {
    // A null list reports that the window closed without edits.
    blank->CloseFormulae(nullptr);
  }
}

std::unique_ptr<TFormulaeLink> MakeOutsideFormulaeLink(TBlankEditor& owner) {
  if (!UseOutsideEditor()) return nullptr;
  return std::make_unique<TOutsideFormulaeLink>(owner);
}

void InstallOutsideFormulaeLink() { OutsideFormulaeLink = &MakeOutsideFormulaeLink; }
