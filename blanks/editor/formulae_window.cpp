// The formulae window and its link to the blank editor.
#include "blanks/editor/formulae_window.h"

#include <memory>

#include "blanks/editor/blank_editor.h"
#include "blanks/editor/highlight_flags.h"
#include "blanks/model/blank_header.h"
#include "core/res_text.h"

namespace {

constexpr std::uint16_t kTextFormulaeIcon = 10003;     // lvBlankFormulIcon
constexpr std::uint16_t kTextFormulaeCaption = 10085;  // "Формульный раздел - "
constexpr std::uint16_t kTextSourceActionFirst = 47501, kTextSourceActionLast = 47551;
// The extension-action kinds whose keys the window takes first.
constexpr int kBlankEditorActionKind = 4, kSourceTextActionKind = 5;

}  // namespace

// ---- the editor

TBlankFormulae::TBlankFormulae(TWindowBase* parent, TBlankEditor* blankEditor)
    : TUniversalEditor(parent), BlankEditor(blankEditor)
{
    Style = WS_CHILD | WS_VSCROLL | WS_HSCROLL;
    HelpContext = 1231;
    HighlightFlags = hfAll;
    TextOnly = true;
    // Without a blank editor the window works as an ordinary text editor, and the methods below
    // fall back to the base class or do nothing.
    if (blankEditor != nullptr) {
        ReadOnly = blankEditor->ReadOnly;
        FileName = blankEditor->FileName;
        // The formulae are shown in the blank's own font.
        UseLogFont(blankEditor->Font);
    }
}

TBlankFormulae::~TBlankFormulae() noexcept(false)
{
    // The pointer is cleared before the call, so nothing that runs inside CloseFormulae finds the
    // link still set. When the link has already cut the connection, the blank editor is not called
    // at all. The destructor is noexcept(false), so an exception from that call can leave it.
    if (TBlankEditor* blank = BlankEditor) {
        BlankEditor = nullptr;
        blank->CloseFormulae(*this);
    }
}

std::string TBlankFormulae::DocumentPath() { return BlankEditor ? BlankEditor->FileName : FileName; }

void TBlankFormulae::LoadFromBlank()
{
    if (BlankEditor == nullptr)
        return;
    // From here on the window edits its own lines; the blank sees the changes only after
    // StoreToBlank.
    Document.Lines = BlankEditor->Blank.Formulae;
    Document.LongestLine = 0;
    // The longest line is worked out afresh, counting one column past the text: a line of 10
    // characters gives 11.
    for (const TTextLine& line : Document.Lines)
        RaiseLongestLine(static_cast<int>(line.Text().size()) + 1);
    Document.PackLists();
    // Cleared last, so that freshly loaded text counts as unchanged.
    Document.Modified = false;
}

void TBlankFormulae::StoreToBlank()
{
    if (BlankEditor != nullptr)
        BlankEditor->Blank.Formulae = Document.Lines;
}

// Only ever raises the blank's mark. Clearing it here would lose changes made in the blank itself.
void TBlankFormulae::SyncBlankModified()
{
    if (BlankEditor != nullptr && (Document.Modified || BlankEditor->Document.Modified))
        BlankEditor->SetModified(true);
}

bool TBlankFormulae::HandleCommand(uint16_t command)
{
    TBlankEditor* blank = BlankEditor;
    if (blank == nullptr)
        return TUniversalEditor::HandleCommand(command);
    bool handled = true;
    if ((command >= cmBlankExtActionFirst && command <= cmBlankExtActionLast) || command == cmCompileInViewer ||
        command == cmFillInViewer || command == cmCompilerSettings || command == cmExportLibrarySet ||
        command == cmShowInExplorer || command == cmLegalReference) {
        // The blank editor's answer is ignored: these commands count as handled here whatever it
        // did with them.
        blank->HandleCommand(command);
    } else if (command >= kTextSourceActionFirst && command <= kTextSourceActionLast) {
        // The blank's file name goes with the caret of this window, since the position lies in the
        // formulae text. Without a hook the command is still reported as handled.
        if (BlankEditorHooks.RunSourceTextAction)
            BlankEditorHooks.RunSourceTextAction(HWnd, command, blank->FileName, CaretLine, CaretColumn);
    } else if (command == cmSaveChanged) {
        // In a read-only window the command is swallowed and nothing is saved.
        if (!ReadOnly) {
            blank->HandleCommand(cmSaveChanged);
            // The blank's own mark tells whether the save went through. If it is still set, this
            // copy stays modified too and the save can be tried again.
            if (!blank->Document.Modified)
                SetModified(false);
        }
    } else {
        handled = TUniversalEditor::HandleCommand(command);
    }
    // The editor may be gone when the command closed the blank.
    if (BlankEditor != nullptr)
        SyncBlankModified();
    return handled;
}

bool TBlankFormulae::CommandEnabled(uint16_t command)
{
    if (BlankEditor == nullptr)
        return TUniversalEditor::CommandEnabled(command);
    // One span from the first blank action to the last source-text action, so a number lying
    // between the two ranges is enabled as well.
    if (command >= cmBlankExtActionFirst && command <= kTextSourceActionLast)
        return true;
    switch (command) {
    case cmInsertElement:
    case 132:
    case cmDeleteElement:
    case cmSaveAs: return false;
    // A change on either side enables saving, because the command saves the blank as a whole.
    case cmSaveChanged: return !ReadOnly && (Document.Modified || BlankEditor->Document.Modified);
    case cmShowInExplorer:
    case cmFillInViewer: return true;
    case cmLegalReference: return BlankEditor->HasLegalReference;
    default: return TUniversalEditor::CommandEnabled(command);
    }
}

// Escape and F9 are tested before the bound actions, so a shortcut on either cannot replace them
// here; F9 with no blank editor goes on like any other key. A key taken by an action does not
// reach the base editor.
void TBlankFormulae::WMKeyDown(TMessage& msg)
{
    if (msg.WParam == VK_ESCAPE) {
        KeyHandled = true;
        return;
    }
    if (msg.WParam == VK_F9 && BlankEditor != nullptr) {
        BlankEditor->RunInViewer(false);
        return;
    }
    if (RunActionShortcut(static_cast<std::uint16_t>(msg.WParam))) {
        KeyHandled = true;
        return;
    }
    TUniversalEditor::WMKeyDown(msg);
    // Must follow the base call, since a key such as Delete may only then have set this editor's
    // modified mark.
    SyncBlankModified();
}

// The source-text actions are asked only when no blank action took the key. Without a hook the
// answer is false and the key is handled as usual.
bool TBlankFormulae::RunActionShortcut(std::uint16_t key)
{
    // The blank editor's actions, then the source-text ones.
    return BlankEditorHooks.RunShortcut && (BlankEditorHooks.RunShortcut(HWnd, kBlankEditorActionKind, key) ||
                                            BlankEditorHooks.RunShortcut(HWnd, kSourceTextActionKind, key));
}

bool TBlankFormulae::Dispatch(TMessage& msg)
{
    // Windows sends keys pressed with Alt as WM_SYSKEYDOWN, so WMKeyDown does not see them.
    // Shortcuts are not run while ButtonDown is set.
    if (msg.Message == WM_SYSKEYDOWN && !ButtonDown && RunActionShortcut(static_cast<std::uint16_t>(msg.WParam)))
        return true;
    return TUniversalEditor::Dispatch(msg);
}

void TBlankFormulae::WMChar(TMessage& msg)
{
    TUniversalEditor::WMChar(msg);
    SyncBlankModified();
}

// ---- the frame

TBlankFormulaeFrame::TBlankFormulaeFrame(TWindowBase* parent, TBlankEditor* blankEditor)
    : TUniEditorFrame(parent, nullptr)
{
    // Editor must hold a TBlankFormulae, because Formulae() casts it without a check.
    auto* formulae = new TBlankFormulae(this, blankEditor);
    Editor = formulae;
    std::string caption(LoadResString(kTextFormulaeCaption).View());
    if (blankEditor != nullptr) {
        formulae->LoadFromBlank();
        caption += BlankTitleText(blankEditor->Blank.Header);
    }
    Title = caption;
}

void TBlankFormulaeFrame::FillClassInfo(WNDCLASSEXA& info)
{
    TUniEditorFrame::FillClassInfo(info);
    const ShortStr icon = LoadResString(kTextFormulaeIcon);
    // If the icon cannot be loaded, the one set by the base class stays.
    if (HICON loaded = LoadIconA(GetModuleHandleA(nullptr), std::string(icon.View()).c_str()))
        info.hIcon = loaded;
}

// ---- the link

HWND TBuiltinFormulaeLink::WindowHandle() { return Frame ? Frame->HWnd : nullptr; }

bool TBuiltinFormulaeLink::Open()
{
    // Beside the blank editor: a child of the same MDI client (or top-level).
    TWindowBase* blankFrame = owner_.Parent;
    // The parent of the blank's frame, not the frame itself, so the two windows become siblings.
    TWindowBase* parent = blankFrame != nullptr ? blankFrame->Parent : nullptr;
    auto* frame = new TBlankFormulaeFrame(parent, &owner_);
    // With no common parent the window stands alone and needs a caption, borders and a size of its
    // own.
    if (parent == nullptr) {
        frame->Style |= WS_OVERLAPPEDWINDOW;
        frame->X = frame->Y = CW_USEDEFAULT;
        frame->W = 600;
        frame->H = 400;
    }
    if (!frame->CreateHandle()) {
        // Cut before the delete, so the editor's destructor does not report a closing to the blank
        // editor for a window that never opened. Frame is set only on success.
        frame->Formulae()->BlankEditor = nullptr;
        delete frame;
        return false;
    }
    ShowWindow(frame->HWnd, SW_SHOW);
    Frame = frame;
    return true;
}

// Both ends of the link are cut before the window is closed, so the editor's destructor does not
// call back into the blank editor. The text is not stored here: a caller that wants to keep it has
// to call TakeBack first, as afterwards Frame is null and TakeBack does nothing.
void TBuiltinFormulaeLink::Close()
{
    TBlankFormulaeFrame* frame = Frame;
    Frame = nullptr;
    if (frame == nullptr)
        return;
    frame->Formulae()->BlankEditor = nullptr;
    if (frame->HWnd != nullptr)
        SendMessageA(frame->HWnd, WM_CLOSE, 0, 0);
}

void TBuiltinFormulaeLink::Activate()
{
    if (Frame == nullptr || Frame->HWnd == nullptr)
        return;
    // A minimised window would otherwise be activated but stay an icon.
    if (IsIconic(Frame->HWnd))
        ShowWindow(Frame->HWnd, SW_RESTORE);
    // An MDI child is activated by a message to its client window; a top-level window is simply
    // raised.
    if (Frame->Parent != nullptr && Frame->Parent->HWnd != nullptr && Frame->Parent->IsMdiClient())
        SendMessageA(Frame->Parent->HWnd, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(Frame->HWnd), 0);
    else
        BringWindowToTop(Frame->HWnd);
    if (Frame->Editor && Frame->Editor->HWnd)
        SetFocus(Frame->Editor->HWnd);
}

void TBuiltinFormulaeLink::TakeBack()
{
    if (Frame != nullptr)
        Frame->Formulae()->StoreToBlank();
}

// Reports this copy's mark alone, without the blank's; false while no window is open.
bool TBuiltinFormulaeLink::IsModified() { return Frame != nullptr && Frame->Formulae()->Document.Modified; }

void TBuiltinFormulaeLink::SetModified(bool modified)
{
    if (Frame != nullptr)
        Frame->Formulae()->SetModified(modified);
}

std::unique_ptr<TFormulaeLink> (*OutsideFormulaeLink)(TBlankEditor& owner) = nullptr;

// The outside link is asked first on each call; an empty answer leads to the built-in one, so the
// result is never null.
std::unique_ptr<TFormulaeLink> CreateFormulaeLink(TBlankEditor& owner)
{
    if (OutsideFormulaeLink)
        if (std::unique_ptr<TFormulaeLink> link = OutsideFormulaeLink(owner))
            return link;
    return std::make_unique<TBuiltinFormulaeLink>(owner);
}
