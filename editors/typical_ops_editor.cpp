// The typical-operations editor and its frame.
#include "editors/typical_ops_editor.h"

#include "blanks/editor/blank_editor.h"
#include "core/app_ini.h"
#include "core/res_text.h"
#include "editors/editor_commands.h"
#include "editors/text_pane_shell.h"
#include "editors/typical_ops_kind.h"
#include "ui/window_base.h"

namespace {

// Fits the library text editor to the file of typical operations, where commands act on the
// operation at the caret line. CommandEnabled and HandleCommand both find it through
// OperationAtCaret, which asks TypicalOpsServices by file name and line. Commands that work on the
// operations save modified text first, because the services receive a file name and not the text
// in the window. Service entries may be empty, so each is tested before its call. Commands without
// a case here go on to TLibEditor, and the frame creates the editor and attaches it to itself.
enum : std::uint16_t { kTextTypicalOps = 14617 };
enum : std::uint16_t { kCmdBatchCompile = 1017 };
constexpr int kTypicalOpsHelp = 703;
constexpr WPARAM kTextWindowKind = 4;

bool SourceAction(std::uint16_t command) { return command >= kCmdFirstSourceAction && command <= kCmdLastSourceAction; }

}  // namespace

TTypicalOperationsEditor::TTypicalOperationsEditor(TWindowBase* parent, const std::string& fileName)
    : TLibEditor(parent, true, LoadResString(kTextTypicalOps).Str(), fileName)
{
    // AfterSave writes this same field back to the program's settings.
    WindowsCodePage = TypicalOpsInWindowsCodePage();
    HelpContext = kTypicalOpsHelp;
}

// True also when there was nothing to save; a false from Save stops the command that asked.
bool TTypicalOperationsEditor::SaveWhenModified() { return !Document.Modified || Save(); }

bool TTypicalOperationsEditor::OperationAtCaret(bool& hasCode)
{
    hasCode = false;
    const bool found = TypicalOpsServices.OperationAtLine &&
                       TypicalOpsServices.OperationAtLine(FileName, CaretLine, hasCode);
    // The service may have set the flag before failing, so it is cleared and hasCode is true only
    // for an operation that was found.
    if (!found)
        hasCode = false;
    return found;
}

bool TTypicalOperationsEditor::CommandEnabled(uint16_t command)
{
    if (SourceAction(command))
        return true;
    bool hasCode = false;
    switch (command) {
    case kCmdBatchCompile:
    case cmChooseRoutine: return true;
    // Running needs just an operation at the caret, while compiling and exporting also need it to
    // have code.
    case cmCompileAndRun: return OperationAtCaret(hasCode);
    case cmCompileSource:
    case cmExportProgramSet: return OperationAtCaret(hasCode) && hasCode;
    case cmFileOptions: return false;
    default: return TLibEditor::CommandEnabled(command);
    }
}

bool TTypicalOperationsEditor::HandleCommand(uint16_t command)
{
    // Source actions run on the text as it stands, without the save that the operation commands
    // make.
    if (SourceAction(command)) {
        if (BlankEditorHooks.RunSourceTextAction)
            BlankEditorHooks.RunSourceTextAction(HWnd, command, FileName, CaretLine, CaretColumn);
        return true;
    }
    bool hasCode = false;
    switch (command) {
    case cmCompileSource:
        if (SaveWhenModified() && TypicalOpsServices.EditOperation && OperationAtCaret(hasCode) && hasCode)
            TypicalOpsServices.EditOperation(HWnd, FileName, CaretLine);
        // True even when the save failed or no operation was found: the command counts as handled
        // and does not reach TLibEditor.
        return true;
    case cmCompileAndRun:
        if (SaveWhenModified() && TypicalOpsServices.RunOperation && OperationAtCaret(hasCode))
            TypicalOpsServices.RunOperation(HWnd, FileName, CaretLine);
        return true;
    case cmChooseRoutine: {
        int line = 0;
        // The line starts at 0 and only a value above 0 moves the caret, so a cancelled choice
        // leaves it in place.
        if (TypicalOpsServices.ChooseOperation && TypicalOpsServices.ChooseOperation(HWnd, FileName, line) && line > 0)
            SetCaret(1, line, true);
        return true;
    }
    case kCmdBatchCompile:
        if (SaveWhenModified() && TypicalOpsServices.CompileOperations)
            TypicalOpsServices.CompileOperations(FileName);
        return true;
    case cmExportProgramSet:
        if (SaveWhenModified() && TypicalOpsServices.ExportOperationProgram && OperationAtCaret(hasCode) && hasCode)
            TypicalOpsServices.ExportOperationProgram(Parent, FileName, CaretLine);
        return true;
    // Swallowed here to match its disabled state, so the base class does not act on it.
    case cmFileOptions: return true;
    default: return TLibEditor::HandleCommand(command);
    }
}

void TTypicalOperationsEditor::WMKeyDown(TMessage& msg)
{
    const bool ctrl = GetKeyState(VK_CONTROL) < 0;
    // F9 and Ctrl+Tab are tested before the extension shortcuts, so an extension action cannot
    // take them over. Tab without Ctrl goes on to the tests below.
    if (msg.WParam == VK_F9) {
        KeyHandled = true;
        HandleCommand(cmCompileSource);
        return;
    }
    if (msg.WParam == VK_TAB && ctrl) {
        KeyHandled = true;
        HandleCommand(cmChooseRoutine);
        return;
    }
    // The extension actions' shortcuts come before the editor's own keys.
    if (TextPaneShell.RunShortcut && TextPaneShell.RunShortcut(HWnd, kShortcutsSourceText, uint16_t(msg.WParam))) {
        KeyHandled = true;
        return;
    }
    // The call names TAntiWord directly, so key handling that TLibEditor may define is passed
    // over.
    TAntiWord::WMKeyDown(msg);
}

void TTypicalOperationsEditor::AfterSave()
{
    // Written before the reload, so a reload that reads this setting finds the code page the file
    // was just saved in.
    AppIniWriteBool(ShortStr("Options"), ShortStr("TipOpANSI"), WindowsCodePage);
    if (TypicalOpsServices.ReloadOperations)
        TypicalOpsServices.ReloadOperations();
}

bool TTypicalOperationsEditor::OpenDialog(std::string& fileName, bool& windowsCodePage)
{
    // The encoding goes into the dialog as the current choice and comes back as the user's;
    // windowsCodePage is set only on acceptance.
    std::int32_t encoding = WindowsCodePage ? kEncodingWindows : kEncodingDos;
    if (!TypicalOpsFileDialog(HWnd, false, fileName, encoding))
        return false;
    windowsCodePage = encoding == kEncodingWindows;
    return true;
}

bool TTypicalOperationsEditor::SaveDialog(std::string& fileName, bool& windowsCodePage, bool& compiledLibrary)
{
    // Set before the dialog opens, so the caller gets a definite value even on cancel; this editor
    // does not save as a compiled library.
    compiledLibrary = false;
    fileName = FileName;
    std::int32_t encoding = WindowsCodePage ? kEncodingWindows : kEncodingDos;
    if (!TypicalOpsFileDialog(HWnd, true, fileName, encoding))
        return false;
    windowsCodePage = encoding == kEncodingWindows;
    return true;
}

TTypicalOperationsEditorFrame::TTypicalOperationsEditorFrame(TWindowBase* parent, const std::string& fileName)
    : TAntiWordFrame(parent, LoadResString(kTextTypicalOps).Str(), TLater{})
{
    Attach(new TTypicalOperationsEditor(this, fileName));
}

LRESULT TTypicalOperationsEditorFrame::AnswerFileOpenQuery(WPARAM kind, const char* fileName)
{
    // Kind 4 is passed to the base class as kind 1, and other kinds go through unchanged.
    return TAntiWordFrame::AnswerFileOpenQuery(kind == kTextWindowKind ? 1 : kind, fileName);
}
