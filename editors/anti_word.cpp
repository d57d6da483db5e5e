// The plain text editor and its frame.
#include "editors/anti_word.h"

#include <algorithm>

#include "core/buf_file_stream.h"
#include "core/file_utils.h"
#include "core/message_box.h"
#include "core/path_names.h"
#include "core/res_text.h"
#include "core/text_ops.h"
#include "script/compiler/compiled_library.h"
#include "script/runtime/name_items.h"
#include "ui/file_dialogs.h"

// Edits plain text files in the Windows or the DOS code page. Names come from the system dialogs,
// or from this hook when it is set, and the filter chosen there decides the code page. Loading and
// saving both go through RunExchange, which moves lines between the disk and Document and may turn
// the editor read-only. OpenFile, Save and SaveAs set the name, code page and flags around that
// call, and their order decides which file an unsaved text goes to. The frame adds the code page
// and file name to the status line.
TextFileDialogRunner RunTextFileDialog = nullptr;

namespace {

enum : std::uint16_t {
    kTextSaveQuestion = 10008,
    kTextSaveQuestionEnd = 10009,
    kTextOpenTitle = 10099,
    kTextSaveTitle = 10100,
    kTextWindowsFiles = 10107,
    kTextTxtMask = 10108,
    kTextAllFiles = 10109,
    kTextAllMask = 10110,
    kTextReadOnlyStart = 10150,
    kTextReadOnlyEnd = 10151,
    kTextDosFiles = 10341,
    kTextWindowsPane = 10342,
    kTextDosPane = 10343,
};

// "Закрытые библиотеки": the compiled libraries' filter.
constexpr const char* kCompiledLibrariesFilter =
    "\xC7\xE0\xEA\xF0\xFB\xF2\xFB\xE5 \xE1\xE8\xE1\xEB\xE8\xEE\xF2\xE5\xEA\xE8";

// The filters: Windows text, DOS text, compiled libraries when asked, all
// files; the first means the Windows code page.
std::string TextFileFilters(bool compiledLibraries)
{
    std::string filters;
    // Each entry is a name and a mask, both ended by a zero character, and one more zero ends the
    // list. The order is a contract: callers read the code page and the compiled form from the
    // entry's number, counted from 1.
    for (auto [name, mask] : {std::pair{kTextWindowsFiles, kTextTxtMask}, std::pair{kTextDosFiles, kTextTxtMask}}) {
        filters += ResText(name) + '\0' + ResText(mask) + '\0';
    }
    if (compiledLibraries)
        filters += std::string(kCompiledLibrariesFilter) + '\0' + "*.lvc" + '\0';
    filters += ResText(kTextAllFiles) + '\0' + ResText(kTextAllMask) + '\0';
    return filters + '\0';
}

// The dialog over the filters; the filter chosen (from 1) in filter.
bool RunChooserDialog(HWND owner, bool open, bool compiledLibraries, std::string& fileName, DWORD& filter)
{
    const std::string filters = TextFileFilters(compiledLibraries);
    const std::string title = ResText(open ? kTextOpenTitle : kTextSaveTitle);
    // The dialog starts at the name given (the editor's file).
    char name[256] = {};
    // Cuts a longer name to 255 characters and always ends it with a zero.
    lstrcpynA(name, fileName.c_str(), sizeof name);
    OPENFILENAMEA request{};
    request.lStructSize = sizeof request;
    request.hwndOwner = owner;
    request.lpstrFilter = filters.c_str();
    request.nFilterIndex = 1;
    request.lpstrFile = name;
    request.nMaxFile = sizeof name;
    request.lpstrTitle = title.c_str();
    request.Flags = OFN_NOCHANGEDIR | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY |
                    (open ? 0 : OFN_OVERWRITEPROMPT);
    const bool chosen = RunTextFileDialog ? RunTextFileDialog(request, open)
                                          : open ? OpenFileDialog(request) : SaveFileDialog(request);
    // A dialog confirmed with an empty name counts as cancelled; fileName and filter keep their
    // values.
    if (!chosen || !*name)
        return false;
    fileName = std::string(name, strnlen(name, sizeof name - 1));
    filter = request.nFilterIndex;
    return true;
}

}  // namespace

bool RunTextFileChooser(HWND owner, bool open, std::string& fileName, bool& windowsCodePage)
{
    DWORD filter = 1;
    if (!RunChooserDialog(owner, open, false, fileName, filter))
        return false;
    // Filter 1 is Windows text. DOS text (2) and all files (3) both mean the DOS code page.
    windowsCodePage = filter <= 1;
    return true;
}

bool RunLibrarySaveChooser(HWND owner, std::string& fileName, bool& windowsCodePage, bool& compiledLibrary)
{
    // The file's name without its extension, in its folder.
    std::string name = fileName;
    const std::size_t dot = name.rfind('.');
    // A dot followed by a separator belongs to a folder: "C:\a.b\lib" stays whole, while
    // "C:\a.b\lib.txt" becomes "C:\a.b\lib".
    if (dot != std::string::npos && name.find_first_of("\\/:", dot) == std::string::npos)
        name.resize(dot);
    DWORD filter = 1;
    if (!RunChooserDialog(owner, false, true, name, filter))
        return false;
    fileName = name;
    windowsCodePage = filter <= 1;
    // Entry 3 is the compiled form only because this dialog was asked for with compiled libraries;
    // otherwise 3 is all files.
    compiledLibrary = filter == 3;
    return true;
}

// ---- TAntiWord --------------------------------------------------------------------------

TAntiWord::TAntiWord(TWindowBase* parent, const std::string& fileName)
    : TUniversalEditor(parent)
{
    // Only the name is kept here; the file is read in AfterCreate, so a variant can still set
    // MustExist and the code page.
    FileName = fileName;
    TextOnly = true;
}

bool TAntiWord::OpenDialog(std::string& fileName, bool& windowsCodePage)
{
    return RunTextFileChooser(HWnd, true, fileName, windowsCodePage);
}

bool TAntiWord::SaveDialog(std::string& fileName, bool& windowsCodePage, bool& compiledLibrary)
{
    // This dialog has no compiled entry. The compiled branch of SaveAs is for variants that
    // override SaveDialog.
    compiledLibrary = false;
    return RunTextFileChooser(HWnd, false, fileName, windowsCodePage);
}

bool TAntiWord::RunExchange(const std::string& fileName, int format)
{
    // The previous job goes first, so after a failure Exchange is null rather than a job for
    // another file.
    Exchange.reset();
    int openResult = orOpened;
    auto job = TTextExchange::Create(Document, fileName, FileModeReadWrite, openResult);
    if (!job)
        return false;
    const bool reading = format == xfReadWindows || format == xfReadDos;
    // A file that opens only for reading can still be loaded, with editing blocked; a write to it
    // stops here.
    if (openResult == orReadOnly) {
        ShowMessageBox(this, ResText(kTextReadOnlyStart) + fileName + ResText(kTextReadOnlyEnd), BoxInfo);
        ReadOnly = true;
        if (!reading)
            return false;
    }
    if (!job->Run(format))
        return false;
    // A line too long for the editor came in empty: saving would lose it.
    if (reading && job->LinesCut && !ReadOnly) {
        ShowMessageBox(this, ResText(kTextReadOnlyStart) + fileName + ResText(kTextReadOnlyEnd), BoxInfo);
        ReadOnly = true;
    }
    Exchange = std::move(job);
    return true;
}

void TAntiWord::AfterCreate()
{
    TUniversalEditor::AfterCreate();
    // With MustExist false the exchange runs without looking for the file. If the file is missing
    // or cannot be read, the open dialog follows, and cancelling it closes the frame.
    if (!MustExist || FileExistsShort(ShortStr(FileName))) {
        if (RunExchange(FileName, ReadFormat())) {
            ResetView();
            return;
        }
    }
    OpenFile(true);
}

void TAntiWord::ResetView()
{
    Mode = emText;
    CurrentElement = nullptr;
    RemoveSelection();
    SetModified(false);
    UpdateScroller();
    SetCaret(1, 1, true);
    if (HWnd)
        InvalidateRect(HWnd, nullptr, TRUE);
    StatusChanged();
}

bool TAntiWord::OpenFile(bool closeOnCancel)
{
    std::string name;
    bool windows = WindowsCodePage;
    if (!OpenDialog(name, windows)) {
        // Posted rather than sent, because this can run inside AfterCreate: the frame closes only
        // after the creation has returned.
        if (closeOnCancel && HWnd)
            PostMessageA(GetParent(HWnd), WM_CLOSE, 0, 0);
        return false;
    }
    // Must come before the name and code page change, because CanClose may call Save, which has to
    // write the old text to the old file.
    if (Document.Modified && !CanClose())
        return false;
    WindowsCodePage = windows;
    FileName = name;
    // Read-only belonged to the previous file; RunExchange sets it again if the new one needs it.
    ReadOnly = false;
    const bool read = RunExchange(FileName, ReadFormat());
    if (read)
        AfterLoad();
    ResetView();
    UpdateCaption();  // the new name, read or not
    return read;
}

// Keeps the name, code page and read-only state, and does not ask about unsaved changes.
bool TAntiWord::Reload()
{
    const bool read = RunExchange(FileName, ReadFormat());
    if (read)
        AfterLoad();
    ResetView();
    return read;
}

bool TAntiWord::Save()
{
    ShortStr backup;
    ForceFileExt(ShortStr(FileName), ShortStr("bak"), backup);
    // The copy has to be made before the exchange writes. It replaces an earlier .bak: "a.txt" is
    // kept as "a.bak".
    if (FileExistsShort(ShortStr(FileName)))
        CopyFileA(FileName.c_str(), backup.Str().c_str(), FALSE);
    // On failure the text stays marked as modified, which lets CanClose keep the window.
    if (!RunExchange(FileName, WindowsCodePage ? xfWriteWindows : xfWriteDos))
        return false;
    SetModified(false);
    StatusChanged();
    AfterSave();
    UpdateCaption();  // after Save As, the new name
    return true;
}

bool TAntiWord::SaveAs()
{
    std::string name;
    bool windows = WindowsCodePage, compiled = false;
    if (!SaveDialog(name, windows, compiled))
        return false;
    // The compiled form is an export: the editor keeps its file name, code page and modified mark.
    if (compiled) {
        TNameList lines(10, 10);
        for (const TTextLine& line : Document.Lines)
            lines.AddItem(CreateNameItem(line.Text()));
        ShortStr target;
        DefaultFileExt(ShortStr(name), ShortStr("lvc"), target);
        return WriteCompiledLibrary(target, &lines);
    }
    // Save works from these fields, so they are set first. ReadOnly is cleared because the text
    // now goes to a file of its own.
    WindowsCodePage = windows;
    FileName = name;
    ReadOnly = false;
    return Save();
}

bool TAntiWord::HandleCommand(uint16_t command)
{
    // True means the command was handled here, even if the dialog was cancelled or the save
    // failed.
    switch (command) {
    case cmOpenTextFile: OpenFile(false); return true;
    case cmSaveTextFile: Save(); return true;
    case cmSaveTextFileAs: SaveAs(); return true;
    default: return TUniversalEditor::HandleCommand(command);
    }
}

bool TAntiWord::CommandEnabled(uint16_t command)
{
    // A closed list: open and save as are always on, the listed commands are left to the base
    // class, and everything else is off even where the base would allow it.
    switch (command) {
    case cmOpenTextFile:
    case cmSaveTextFileAs: return true;
    case 170: case 172: case 1016: case 1019: case 1020: case 1023: case 1027:
    case 1041: case 1042: case 1043: case 24320: case 24321: case 24322: case 24326: case 24327:
    case cmSaveTextFile: case 65310: case 65312: case 65313:
        return TUniversalEditor::CommandEnabled(command);
    default: return false;
    }
}

bool TAntiWord::CanClose()
{
    if (!TUniversalEditor::CanClose())
        return false;
    if (!Document.Modified)
        return true;
    const int answer = ShowMessageBox(
        this, ResText(kTextSaveQuestion) + FileName + ResText(kTextSaveQuestionEnd), BoxWarning | BoxYesNoCancel);
    if (answer == IDCANCEL)
        return false;
    // A save that failed keeps the window, so that nothing typed is lost.
    return answer != IDYES || Save();
}

// ---- TAntiWordFrame ---------------------------------------------------------------------

TAntiWordFrame::TAntiWordFrame(TWindowBase* parent, int value, const std::string& title, const std::string& fileName)
    : TAntiWordFrame(parent, title, TLater{})
{
    // A virtual call from a constructor reaches this class's CreateTextEditor, not an override.
    // Variants therefore start from the TLater constructor and attach their own editor.
    Attach(CreateTextEditor(fileName, value));
}

TAntiWordFrame::TAntiWordFrame(TWindowBase* parent, const std::string& title, TLater)
    : TUniEditorFrame(parent, TNoEditor{})
{
    Title = title;
}

void TAntiWordFrame::Attach(TAntiWord* editor)
{
    Editor = editor;
}

TAntiWord* TAntiWordFrame::CreateTextEditor(const std::string& fileName, int)
{
    return new TAntiWord(this, fileName);
}

std::vector<TStatusPane> TAntiWordFrame::StatusPanes()
{
    std::vector<TStatusPane> panes = TUniEditorFrame::StatusPanes();
    auto* editor = dynamic_cast<TAntiWord*>(Editor);
    if (panes.empty() || !editor)
        return panes;
    // The last pane of the base frame is the filler; it gives way to the code page, and the file
    // name is added after it.
    panes.back() = {ResText(editor->WindowsCodePage ? kTextWindowsPane : kTextDosPane), 6};
    panes.push_back({editor->FileName, 65736});
    return panes;
}
