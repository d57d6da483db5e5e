// The blank editor's frame: loading before the window, its status line and
// its messages.
#include "blanks/editor/blank_editor_frame.h"

#include "blanks/editor/formulae_window.h"

#include "core/path_names.h"
#include "core/res_text.h"
#include "core/text_ops.h"
#include "ui/application_base.h"

namespace {

constexpr std::uint16_t kTextBlankEditorIcon = 10002;  // lvBlankEditorIcon

bool SamePath(const std::string& a, const std::string& b)
{
    // An empty path matches nothing, not even another empty one. Other paths are compared in
    // expanded form without regard to case, so a relative and a full spelling of one file agree.
    if (a.empty() || b.empty())
        return false;
    ShortStr fullA, fullB;
    ExpandPath(ShortStr(a), fullA);
    ExpandPath(ShortStr(b), fullB);
    return CompareShortNoCase(fullA, fullB) == 0;
}

}  // namespace

TBlankEditorFrame::TBlankEditorFrame(TWindowBase* parent, const std::string& fileName, bool importMode)
    : TUniEditorFrame(parent, nullptr), ImportMode(importMode)
{
    Editor = new TBlankEditor(this, fileName, importMode);
}

// Creates no editor of its own, so Editor may be null and the methods below test for it.
TBlankEditorFrame::TBlankEditorFrame(TWindowBase* parent, std::nullptr_t) : TUniEditorFrame(parent, nullptr) {}

void TBlankEditorFrame::FillClassInfo(WNDCLASSEXA& info)
{
    TUniEditorFrame::FillClassInfo(info);
    const ShortStr icon = LoadResString(kTextBlankEditorIcon);
    // If the icon cannot be loaded, the one set by the base class stays.
    if (HICON loaded = LoadIconA(GetModuleHandleA(nullptr), std::string(icon.View()).c_str()))
        info.hIcon = loaded;
    // Windows sends double-click messages only to window classes with this style.
    info.style |= CS_DBLCLKS;
}

bool TBlankEditorFrame::CreateHandle()
{
    TBlankEditor* editor = BlankEditor();
    if (editor == nullptr || Status != wsReady)
        return TUniEditorFrame::CreateHandle();
    // The file is read before any window exists, so a failed read cancels the frame without
    // showing one. A blank already loaded is not read again, and a read-only result goes on as
    // usual.
    if (editor->LoadState != lsLoaded && editor->LoadFromFile() == loFailed) {
        Status = wsCancelled;
        return false;
    }
    return TUniEditorFrame::CreateHandle();
}

std::vector<TStatusPane> TBlankEditorFrame::StatusPanes()
{
    std::vector<TStatusPane> panes = TUniEditorFrame::StatusPanes();
    // The last pane of the base class is overwritten with the file path, so the base must keep a
    // pane there for it.
    if (!panes.empty() && Editor != nullptr)
        panes.back().Text = " " + Editor->FileName + " ";
    return panes;
}

LRESULT TBlankEditorFrame::AnswerFileOpenQuery(WPARAM kind, const char* fileName)
{
    // Only the blank editor's own query kind is answered; it is passed to the base as kind 1, and
    // any other kind gets 0.
    if (kind != kBlankEditorQueryKind)
        return 0;
    return TUniEditorFrame::AnswerFileOpenQuery(1, fileName);
}

LRESULT TBlankEditorFrame::FindElementRequest(WPARAM value, char* text)
{
    if (text == nullptr)
        return 0;
    TFindElementRecord record{static_cast<std::int32_t>(value), std::string(text)};
    // The receiver owns the text, which must come from new[]. It is copied into the record and
    // freed before the editor is checked, so the early return below does not leak it.
    delete[] text;
    if (Editor == nullptr || Editor->HWnd == nullptr)
        return 0;
    // The record lives on this stack, so the pointer is set only around the call. The command must
    // be sent, not posted: it has to finish and fill in Found before the pointer is cleared.
    BlankEditor()->PendingFind = &record;
    SendMessageA(Editor->HWnd, WM_COMMAND, cmGoToElement, 0);
    BlankEditor()->PendingFind = nullptr;
    return record.Found ? 1 : 0;
}

LRESULT TBlankEditorFrame::GoToPositionRequest(int column, int line)
{
    if (Editor == nullptr || Editor->HWnd == nullptr)
        return 0;
    Editor->SetCaret(column, line);
    // An answer of 1 means the position was passed to the editor, not that anything was found
    // there.
    return 1;
}

bool TBlankEditorFrame::Dispatch(TMessage& msg)
{
    switch (msg.Message) {
    case WM_COMMAND:
        // Only the editor of the blank named by the broadcast closes, unasked.
        if (LOWORD(msg.WParam) == cmCloseBlankEditor) {
            const char* path = reinterpret_cast<const char*>(msg.LParam);
            if (Editor != nullptr && path != nullptr && SamePath(path, Editor->FileName)) {
                // Clearing the flag first keeps the close from asking about unsaved changes. The
                // close is posted, so the window outlives the handling of this broadcast.
                Editor->SetModified(false);
                PostMessageA(HWnd, WM_CLOSE, 0, 0);
            }
            msg.Result = 0;
            return true;
        }
        return TUniEditorFrame::Dispatch(msg);
    case kFindElementMessage:
        msg.Result = FindElementRequest(msg.WParam, reinterpret_cast<char*>(msg.LParam));
        return true;
    case kGoToPositionRequestMessage:
        msg.Result = GoToPositionRequest(static_cast<int>(msg.WParam), static_cast<int>(msg.LParam));
        return true;
    case kForwardToFormulaeMessage:
        // The position is the formulae's: the window opens and goes there.
        if (Editor != nullptr && Editor->HWnd != nullptr) {
            // Sent rather than posted, so the command has run before the next line looks for the
            // formulae window.
            SendMessageA(Editor->HWnd, WM_COMMAND, cmShowFormulae, 0);
            if (TBlankEditor* editor = BlankEditor(); editor->FormulaeWindow)
                if (HWND formulae = editor->FormulaeWindow->WindowHandle(); formulae && formulae != HWnd)
                    PostMessageA(formulae, kForwardToFormulaeMessage, msg.WParam, msg.LParam);
        }
        msg.Result = 0;
        return true;
    default: return TUniEditorFrame::Dispatch(msg);
    }
}

TBlankEditorFrame* FindBlankEditorOf(const std::string& fileName)
{
    TWindowBase* client = Application && Application->MainWindow ? Application->MainWindow->ClientWindow() : nullptr;
    if (client == nullptr || client->HWnd == nullptr)
        return nullptr;
    // Each child window is asked in turn whether it has the file open. One that says yes but is
    // not a blank editor frame is passed over, and the search goes on.
    for (HWND child = GetWindow(client->HWnd, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        if (SendMessageA(child, kFileOpenQueryMessage, kBlankEditorQueryKind, reinterpret_cast<LPARAM>(fileName.c_str())) ==
            kFileIsOpenHere)
            if (auto* frame = dynamic_cast<TBlankEditorFrame*>(WindowObjectFromHandle(child)))
                return frame;
    return nullptr;
}
