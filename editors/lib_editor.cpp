// The library editor and its frame.
#include "editors/lib_editor.h"

#include "editors/text_pane_shell.h"

#include "core/message_box.h"
#include "core/path_names.h"
#include "core/res_text.h"
#include "blanks/editor/blank_editor.h"
#include "editors/editor_commands.h"
#include "editors/highlight_painter.h"
#include "editors/program_set_export.h"
#include "editors/source_opening.h"
#include "script/compiler/compiled_library.h"
#include "script/compiler/compiler_settings_dialog.h"
#include "script/runtime/name_items.h"

TLibEditorServices LibEditorServices;

bool ScriptFileInWindowsCodePage(bool sourceProgram, const std::string& file)
{
    return !LibEditorServices.InWindowsCodePage || LibEditorServices.InWindowsCodePage(sourceProgram, file);
}

namespace {
constexpr std::uint16_t kTextLibraryEditor = 10249;
constexpr std::uint16_t kTextOpenFileTitle = 14754;
constexpr std::uint16_t kTextNewCodePageQuestion = 10449;
constexpr int kLibraryEditorHelp = 4000;
constexpr WPARAM kTextWindowKind = 4;
}  // namespace

TLibEditor::TLibEditor(TWindowBase* parent, bool sourceProgram, const std::string& title, const std::string& fileName)
    : TAntiWord(parent, fileName), SourceProgram(sourceProgram)
{
    EditorTitle = sourceProgram && !title.empty() ? title : LoadResString(kTextLibraryEditor).Str();
    WindowsCodePage = ScriptFileInWindowsCodePage(sourceProgram, fileName);
    MustExist = false;
    HighlightFlags = hfAll;
    HelpContext = kLibraryEditorHelp;
}

void TLibEditor::AfterCreate()
{
    TAntiWord::AfterCreate();
    UpdateCaption();
}

std::string TLibEditor::NamePart() const
{
    ShortStr name;
    ExtractNamePart(ShortStr(FileName), name);
    return name.Str();
}

void TLibEditor::UpdateCaption()
{
    if (!HWnd)
        return;
    const std::string caption = EditorTitle + " - " + NamePart();
    if (auto* frame = dynamic_cast<TWindow*>(Parent))
        frame->SetTitle(caption.c_str());
}

bool TLibEditor::HandleCommand(uint16_t command)
{
    // The source-text extension actions get the file and the caret's place.
    if (command >= kCmdFirstSourceAction && command <= kCmdLastSourceAction) {
        if (BlankEditorHooks.RunSourceTextAction)
            BlankEditorHooks.RunSourceTextAction(HWnd, command, FileName, CaretLine, CaretColumn);
        return true;
    }
    switch (command) {
    case cmCompilerSettings:
        // The program-wide settings (written when the program ends).
        if (SourceProgram)
            ::EditCompilerSettings(this, CompilerConfig.Settings);
        return true;
    // In a library F9 checks it, as the outside editor's library windows
    // do: one key for "is this right" in either window of a library.
    case cmCompileSource:
        if (SourceProgram) {
            if (LibEditorServices.CompileSource)
                LibEditorServices.CompileSource(HWnd, FileName, NamePart());
        } else if (LibEditorServices.CheckLibrary && (!Document.Modified || Save())) {
            // The check reads the file: what is typed is saved first.
            LibEditorServices.CheckLibrary(HWnd, FileName);
        }
        return true;
    case cmCompileAndRun:
        if (SourceProgram && LibEditorServices.CompileAndRun)
            LibEditorServices.CompileAndRun(HWnd, FileName, NamePart());
        return true;
    case cmExportProgramSet:
        ExportProgramSet(this, FileName);
        return true;
    case cmFileOptions: EditFileOptions(); return true;
    case cmChooseRoutine: {
        if (SourceProgram)
            return true;
        std::uint16_t line = 0;
        if (ChooseRoutineLine(this, FileName, static_cast<std::uint16_t>(CaretLine), line) && line > 0)
            SetCaret(1, line, true);
        return true;
    }
    default: return TAntiWord::HandleCommand(command);
    }
}

bool TLibEditor::OpenDialog(std::string& fileName, bool& windowsCodePage)
{
    std::string path;
    const bool chosen = SourceProgram ? LibEditorServices.ChooseSourceFile &&
                                            LibEditorServices.ChooseSourceFile(this, path)
                                      : ChooseLibrarySource(this, ResText(kTextOpenFileTitle), path);
    if (!chosen || path.find_first_not_of(' ') == std::string::npos)
        return false;
    fileName = path;
    windowsCodePage = ScriptFileInWindowsCodePage(SourceProgram, path);
    return true;
}

bool TLibEditor::SaveDialog(std::string& fileName, bool& windowsCodePage, bool& compiledLibrary)
{
    if (SourceProgram)
        return TAntiWord::SaveDialog(fileName, windowsCodePage, compiledLibrary);
    fileName = FileName;
    windowsCodePage = WindowsCodePage;
    compiledLibrary = false;
    return RunLibrarySaveChooser(HWnd, fileName, windowsCodePage, compiledLibrary);
}

bool TLibEditor::CommandEnabled(uint16_t command)
{
    if (command >= kCmdFirstSourceAction && command <= kCmdLastSourceAction)
        return true;
    switch (command) {
    case cmCompilerSettings: return SourceProgram;
    case cmCompileAndRun: return SourceProgram;
    // A library is checked routine by routine.
    case cmCompileSource: return SourceProgram || LibEditorServices.CheckLibrary != nullptr;
    case cmChooseRoutine: return !SourceProgram;
    case cmExportProgramSet: return true;
    case cmFileOptions: return LibEditorServices.EditFileOptions != nullptr;
    default: return TAntiWord::CommandEnabled(command);
    }
}

void TLibEditor::WMKeyDown(TMessage& msg)
{
    const bool ctrl = GetKeyState(VK_CONTROL) < 0;
    if (msg.WParam == VK_F9) {
        KeyHandled = true;
        HandleCommand(cmCompileSource);
        return;
    }
    if (msg.WParam == VK_TAB && ctrl && !SourceProgram) {
        KeyHandled = true;
        HandleCommand(cmChooseRoutine);
        return;
    }
    if (RunActionShortcut(static_cast<std::uint16_t>(msg.WParam))) {
        KeyHandled = true;
        return;
    }
    TAntiWord::WMKeyDown(msg);
}

bool TLibEditor::FormulaeLines(std::vector<std::string>& lines)
{
    for (const TTextLine& line : Document.Lines)
        lines.push_back(line.Text());
    return true;
}

bool TLibEditor::RunActionShortcut(std::uint16_t key)
{
    // The source-text extension actions bound to a key.
    return TextPaneShell.RunShortcut && TextPaneShell.RunShortcut(HWnd, kShortcutsSourceText, key);
}

bool TLibEditor::Dispatch(TMessage& msg)
{
    if (msg.Message == WM_SYSKEYDOWN && !ButtonDown && RunActionShortcut(static_cast<std::uint16_t>(msg.WParam)))
        return true;
    return TAntiWord::Dispatch(msg);
}

void TLibEditor::EditFileOptions()
{
    bool windows = WindowsCodePage;
    if (!LibEditorServices.EditFileOptions || !LibEditorServices.EditFileOptions(HWnd, SourceProgram, FileName, windows) ||
        windows == WindowsCodePage)
        return;
    if (Document.Modified && !Save())
        return;
    WindowsCodePage = windows;
    if (AskYesNo(this, LoadResString(kTextNewCodePageQuestion).View(), BoxQuestion))
        Save();
    Reload();
}

void TLibEditor::AfterSave()
{
    // A compiled library beside the source follows every save.
    ShortStr compiled;
    ForceFileExt(ShortStr(FileName), ShortStr("lvc"), compiled);
    if (GetFileAttributesA(compiled.Str().c_str()) == INVALID_FILE_ATTRIBUTES)
        return;
    TNameList lines(10, 10);
    for (const TTextLine& line : Document.Lines)
        lines.AddItem(CreateNameItem(line.Text()));
    WriteCompiledLibrary(compiled, &lines);
}

TLibEditorFrame::TLibEditorFrame(TWindowBase* parent, bool sourceProgram, const std::string& title,
                                 const std::string& fileName)
    : TAntiWordFrame(parent, title, TLater{})
{
    Attach(new TLibEditor(this, sourceProgram, title, fileName));
}

LRESULT TLibEditorFrame::AnswerFileOpenQuery(WPARAM kind, const char* fileName)
{
    return TAntiWordFrame::AnswerFileOpenQuery(kind == kTextWindowKind ? 1 : kind, fileName);
}
