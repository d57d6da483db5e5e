// Opening sources, libraries, logs and text files in text windows.
#include "editors/source_opening.h"

#include <shellapi.h>

#include "core/file_utils.h"
#include "core/message_box.h"
#include "core/path_names.h"
#include "core/process_utils.h"
#include "core/res_text.h"
#include "core/text_ops.h"
#include "editors/adv_edit_frame.h"
#include "editors/anti_word.h"
#include "editors/find_commands.h"
#include "editors/highlight_painter.h"
#include "editors/lib_editor.h"
#include "editors/text_doc_kinds.h"
#include "editors/textpane_binding.h"
#include "script/compiler/script_library.h"
#include "script/runtime/name_items.h"
#include "script/runtime/script_host.h"
#include "ui/application_base.h"
#include "ui/file_dialogs.h"
#include "ui/window_base.h"

namespace {

// Finds the text window that shows a file, or makes one. An opening request first asks the frames
// that exist, and a frame that claims the file is only sent the position. Otherwise
// UseOutsideEditor chooses between OpenFileInEditorFrame and the program's own frames, which are
// built here and handed to CreateTextFrame. A log passes a size check before that and may go to a
// separate viewer program. RememberOpenedSource and LogFileSize are hooks that start as nil and
// are tested before each call.
enum : std::uint16_t {
    kTextLibraryEditorTitle = 10249,
    kTextLibraryNotOpened = 10250,
    kTextNoLogViewer = 15406,
    kTextLibrarySources = 14755,
    kTextAllFiles = 14757,
};

std::string Text(std::uint16_t id) { return std::string(LoadResString(id).View()); }

// Travels through the enumeration's LPARAM: Path goes in, Frame comes back and stays nullptr when
// no window claims the file.
struct TFound {
    std::string Path;
    HWND Frame = nullptr;
};

// Returning FALSE ends the enumeration, so the first frame that claims the file wins.
BOOL CALLBACK AskWindow(HWND window, LPARAM data)
{
    auto& found = *reinterpret_cast<TFound*>(data);
    TWindowBase* object = WindowObjectFromHandle(window);
    if (!dynamic_cast<TUniEditorFrame*>(object) && !IsAdvEditFrame(object))
        return TRUE;
    // SendMessageA returns only after the window has answered, so the pointer into found.Path
    // stays valid for the whole query.
    if (SendMessageA(window, kFileOpenQueryMessage, 1, reinterpret_cast<LPARAM>(found.Path.c_str())) ==
        kFileIsOpenHere) {
        found.Frame = window;
        return FALSE;
    }
    return TRUE;
}

// Opens a text frame at the position; nullptr when it cannot be created.
HWND OpenTextFrame(const std::string& path, const std::string& title, bool windowsCodePage, bool readOnly,
                   std::uint16_t highlight, const TTextPosition* position)
{
    class TOpenedFrame : public TAntiWordFrame {
    public:
        TOpenedFrame(TWindowBase* parent, const std::string& title, TAntiWord*& editor)
            : TAntiWordFrame(parent, title, TLater{})
        {
            // The editor pointer goes out through the reference parameter, so that OpenTextFrame
            // can set the file name and flags before any window is created.
            Attach(editor = new TAntiWord(this, ""));
        }
    };
    // A view never makes the file it was asked to show.
    if (readOnly && !FileExistsShort(ShortStr(path))) {
        ShowErrorBox(nullptr, Text(kTextFileNotFound) + " " + path);
        return nullptr;
    }
    TAntiWord* editor = nullptr;
    auto* frame = new TOpenedFrame(TextWindowParent(), title.empty() ? path : title, editor);
    editor->FileName = path;
    editor->WindowsCodePage = windowsCodePage;
    editor->MustExist = false;
    editor->HighlightFlags = highlight;
    // After a failure neither frame nor editor may be touched, since CreateTextFrame has disposed
    // of them.
    if (!CreateTextFrame(frame))
        return nullptr;
    // Joined with "or", so that an editor which became read-only while it was created is not made
    // writable again.
    editor->ReadOnly = editor->ReadOnly || readOnly;
    SendGoToPosition(frame->HWnd, position);
    return frame->HWnd;
}

// True means the file is already on screen and the caller must not open a second window for it.
bool MoveOpenWindow(const std::string& path, const TTextPosition* position)
{
    HWND frame = FindTextWindow(path);
    if (frame)
        SendGoToPosition(frame, position);
    return frame != nullptr;
}

}  // namespace

const char* LogViewerProgram = "lvlogview.exe";

HWND CreateTextFrame(TWindowBase* frame)
{
    if (Application) {
        // The result of OpenWindowEx decides, not the pointer passed in: nullptr means that there
        // is no window to return.
        TWindowBase* opened = OpenWindowEx(frame, true);
        return opened ? opened->HWnd : nullptr;
    }
    if (!frame->CreateHandle()) {
        TWindowBase* disposed = frame;
        DisposeObject(disposed);
        return nullptr;
    }
    ShowWindow(frame->HWnd, SW_SHOW);
    return frame->HWnd;
}

TWindowBase* TextWindowParent()
{
    return Application && Application->MainWindow ? Application->MainWindow->ClientWindow() : nullptr;
}

// Looks where TextWindowParent puts new frames: among the windows below the MDI client, or among
// the calling thread's top-level windows when there is no client or it has no handle yet. The two
// must stay in step, or open files would not be found.
HWND FindTextWindow(const std::string& path)
{
    TFound found{path};
    if (TWindowBase* parent = TextWindowParent(); parent && parent->HWnd)
        EnumChildWindows(parent->HWnd, AskWindow, reinterpret_cast<LPARAM>(&found));
    else
        EnumThreadWindows(GetCurrentThreadId(), AskWindow, reinterpret_cast<LPARAM>(&found));
    return found.Frame;
}

// The extension is compared in upper case, so "a.lvc" is caught as well. Other files go on with an
// empty title and scriptProgram false, which gives them TLibrarySourceKind in the outside editor.
bool OpenSourceFile(const std::string& path, const TTextPosition* position)
{
    ShortStr extension;
    GetFileExt(ShortStr(path), extension);
    if (UpperShort(extension) == ShortStr("LVC"))
        return true;
    return OpenTextFileEditor(path, "", false, position);
}

bool OpenLibrarySource(const std::string& path, const std::string& title, const TTextPosition* position)
{
    return OpenTextFileEditor(path, title, true, position);
}

void (*RememberOpenedSource)(const std::string& path) = nullptr;

namespace {

bool OpenSourceWindow(const std::string& path, const std::string& title, bool scriptProgram,
                      const TTextPosition* position)
{
    // OpenInLibraryEditor looks for an open window itself, so this branch comes before the search
    // below.
    if (!UseOutsideEditor())
        return OpenInLibraryEditor(path, title, scriptProgram, position);
    if (MoveOpenWindow(path, position))
        return true;
    std::unique_ptr<TTextDocKind> kind;
    if (scriptProgram)
        kind = std::make_unique<TScriptSourceKind>();
    else
        kind = std::make_unique<TLibrarySourceKind>();
    return OpenFileInEditorFrame(std::move(kind), path, position);
}

}  // namespace

bool OpenTextFileEditor(const std::string& path, const std::string& title, bool scriptProgram,
                        const TTextPosition* position)
{
    const bool opened = OpenSourceWindow(path, title, scriptProgram, position);
    // Runs also when an open window was merely moved to the position, but not after a failure. A
    // direct call of OpenInLibraryEditor does not come through here.
    if (opened && RememberOpenedSource)
        RememberOpenedSource(path);
    return opened;
}

bool OpenInLibraryEditor(const std::string& path, const std::string& title, bool scriptProgram,
                         const TTextPosition* position)
{
    if (MoveOpenWindow(path, position))
        return true;
    // CreateTextFrame takes over the new frame and disposes of it on failure, so only the error
    // box is left to do here.
    if (HWND frame = CreateTextFrame(
            new TLibEditorFrame(TextWindowParent(), scriptProgram, title.empty() ? Text(kTextLibraryEditorTitle) : title,
                                path))) {
        SendGoToPosition(frame, position);
        return true;
    }
    ShowErrorBox(nullptr, Text(kTextLibraryNotOpened) + path + ".");
    return false;
}

bool (*LogFileSize)(const std::string& path, std::uint64_t& size) = nullptr;

bool OpenLogFile(const std::string& path, bool oem, const TTextPosition* position)
{
    std::uint64_t size = 0;
    // When the hook is set its answer is final; the file system is asked only without one. If the
    // size stays unknown, the limit below is not applied.
    bool known = LogFileSize != nullptr && LogFileSize(path, size);
    if (LogFileSize == nullptr) {
        WIN32_FILE_ATTRIBUTE_DATA data{};
        known = GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data);
        // The high half is widened before the shift, because shifting a 32-bit value by 32 is
        // undefined. High 1 and low 0 give 4294967296.
        size = (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    }
    // A log of exactly 33554432 bytes still opens here, one byte more goes to the viewer. The test
    // precedes the window search, so a log that has outgrown the limit goes to the viewer even
    // while a window shows it.
    if (known && size > std::uint64_t(kLargestOpenedLog)) {
        LaunchLogViewer(path, oem);
        return false;
    }
    // Declared at function level because position may point to it until the last call below.
    TTextPosition lastLine;
    lastLine.Third = gtLastLine;
    if (!position)
        position = &lastLine;
    if (MoveOpenWindow(path, position))
        return true;
    if (UseOutsideEditor())
        return OpenFileInEditorFrame(std::make_unique<TLogFileKind>(oem), path, position);
    return OpenTextFrame(path, path, !oem, true, 0, position) != nullptr;
}

void LaunchLogViewer(const std::string& path, bool oem)
{
    // Only the viewer beside the program itself: one lying in the data
    // folder is not started.
    char module[MAX_PATH] = {};
    // The result is 0 on failure and MAX_PATH when the path was cut off; in both cases the folder
    // is unknown and viewer starts empty.
    const DWORD length = GetModuleFileNameA(nullptr, module, MAX_PATH);
    std::string viewer(module, length < MAX_PATH ? length : 0);
    // Keeps the folder with its last separator: in "C:\App\main.exe" that is at index 6, so seven
    // characters, "C:\App\", remain. Without a separator npos + 1 is 0 and the bare file name is
    // left, which the length test below keeps from being started.
    viewer = viewer.substr(0, viewer.find_last_of("\\/") + 1) + LogViewerProgram;
    if (length > 0 && length < MAX_PATH && FileExistsShort(ShortStr(viewer))) {
        // Both paths are quoted so that blanks in them do not split the command line.
        RunCommandLine(ShortStr("\"" + viewer + "\" \"" + path + "\"" + (oem ? " /charset=OEM" : "")));
        return;
    }
    // Without the viewer the log is shown in its folder, not opened.
    if (AskYesNo(nullptr, FormatShort1(LoadResString(kTextNoLogViewer), ShortStr(path)).View(), BoxQuestion))
        OpenInExplorer(ShortStr(path));
}

bool OpenTextViewer(const std::string& path, const std::string& title, bool oem, const TTextPosition* position)
{
    if (MoveOpenWindow(path, position))
        return true;
    // OpenTextFrame makes the same check for a missing file itself, so it is needed here only on
    // the way to the outside editor.
    if (UseOutsideEditor()) {
        // A view never makes the file it was asked to show.
        if (!FileExistsShort(ShortStr(path))) {
            ShowErrorBox(nullptr, Text(kTextFileNotFound) + " " + path);
            return false;
        }
        return OpenFileInEditorFrame(std::make_unique<TTextViewKind>(title, oem), path, position);
    }
    return OpenTextFrame(path, title, !oem, true, 0, position) != nullptr;
}

bool ChooseLibrarySource(TWindowBase* owner, const std::string& title, std::string& path)
{
    ShortStr name;
    GetLibrarySourcePath(ShortStr("*"), name);
    TStringNode* filters = AddFileFilter(LoadResString(kTextAllFiles), ShortStr("*"), nullptr);
    // Each new filter is given the list so far as its tail, so the one added last comes first and
    // filter number 1 is the library sources.
    filters = AddFileFilter(LoadResString(kTextLibrarySources), ShortStr("LVL"), filters);
    int filter = 1;
    // On cancel path keeps the caller's value; it is written only at the end.
    if (!RunFileDialog(owner, ShortStr(title), filters, filter, fdOpenOrCreate, name))
        return false;
    ShortStr full;
    ExpandPath(name, full);
    path = UpperShort(full).Str();
    return true;
}

void ListTypicalOpsFiles(TNameList* list)
{
    if (list == nullptr || !ScriptHost.TypicalOpsPath)
        return;
    ShortStr folder;
    ScriptHost.TypicalOpsPath(folder);
    ShortStr full;
    ExpandPath(folder, full);
    std::string base(full.View());
    // A root such as "C:\" already ends in a backslash and must not get a second one.
    if (!base.empty() && base.back() != '\\')
        base += '\\';
    WIN32_FIND_DATAA found{};
    HANDLE search = FindFirstFileA((base + "*.TOP").c_str(), &found);
    // This is also the answer when no file matches; there is then no handle to close.
    if (search == INVALID_HANDLE_VALUE)
        return;
    do {
        // A folder whose name ends in ".TOP" matches the pattern too and is left out here.
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            list->AddItem(CreateNameItem(base + found.cFileName));
    } while (FindNextFileA(search, &found));
    FindClose(search);
}
