// What the document editors ask of the shell: the edit popup, help (also
// on a word), find in files, the links under the caret, printing, the
// pictures of buttons (the plug-in's images), the viewer of the blank
// editor's F9 and its archive lookup, the program's options word and the
// extension actions with their keys. Their menu command sets are bound in
// menu_set_bindings.cpp.
#include "app/editor_bindings.h"

#include <string>

#include "app/accounting_app.h"
#include "app/menu_files.h"
#include "app/blank_help.h"
#include "app/blank_file_lookup.h"
#include "app/env_plugin.h"
#include "app/env_plugin_files.h"
#include "app/main_window.h"
#include "app/ext_actions.h"
#include "app/file_options.h"
#include "app/menu_operations.h"
#include "app/office_detection.h"
#include "app/recent_lists.h"
#include "app/script_programs.h"
#include "app/shell_options.h"
#include "app/help_system.h"
#include "app/shell_services.h"
#include "app/window_menu_sets.h"
#include "blanks/editor/blank_editor.h"
#include "blanks/editor/universal_editor.h"
#include "blanks/elements/element_picture.h"
#include "blanks/archive_window/archive_viewer_link.h"
#include "blanks/viewer/blank_printing.h"
#include "blanks/viewer/blank_table_export.h"
#include "blanks/viewer/viewing_machine.h"
#include "editors/caret_links.h"
#include "editors/document_program.h"
#include "editors/typical_ops_kind.h"
#include "editors/editor_services.h"
#include "editors/find_commands.h"
#include "editors/find_tools_editor.h"
#include "editors/lib_editor.h"
#include "editors/program_set_export.h"
#include "editors/source_opening.h"
#include "editors/text_exchange.h"
#include "editors/text_doc_kind.h"
#include "editors/text_doc_kinds.h"
#include "editors/adv_edit_frame.h"
#include "editors/textpane_binding.h"
#include "editors/text_pane_shell.h"
#include "script/runtime/script_host.h"
#include "ui/application_base.h"
#include "reports/page_setup.h"
#include "reports/page_view.h"
#include "reports/print_job.h"
#include "reports/print_preview.h"

namespace {

// The page title is the caption of the window showing the document.
std::string EditorTitle(const TUniversalEditor& editor) {
  char text[256] = {};
  HWND frame = GetParent(editor.HWnd);
  if (frame == nullptr || GetWindowTextA(frame, text, sizeof text) == 0) GetWindowTextA(editor.HWnd, text, sizeof text);
  return text;
}

}  // namespace

void BindEditorHooks() {
  LibEditorServices.CompileSource = [](HWND owner, const std::string& file, const std::string& name) {
    return CompileSourceFile(owner, ShortStr(file), ShortStr(name), false, true);
  };
  LibEditorServices.CompileAndRun = [](HWND owner, const std::string& file, const std::string& name) {
    return CompileAndRunSource(owner, ShortStr(file), ShortStr(name), false);
  };
  RememberOpenedSource = [](const std::string& path) { AddRecentSource(path); };
  // A log's size comes from the environment plug-in.
  LogFileSize = [](const std::string& path, std::uint64_t& size) { return PluginFileSize(ShortStr(path), size); };
  LibEditorServices.CheckLibrary = [](HWND owner, const std::string& file) {
    return CompileLibraryAndReport(owner, ShortStr(file));
  };
  // Script files keep their code page in their file options.
  LibEditorServices.EditFileOptions = [](HWND owner, bool sourceProgram, const std::string& file, bool& windows) {
    return sourceProgram ? EditSourceFileOptions(owner, ShortStr(file), windows)
                         : EditLibraryFileOptions(owner, ShortStr(file), windows);
  };
  LibEditorServices.ChooseSourceFile = &ChooseSourceFile;
  LibEditorServices.InWindowsCodePage = [](bool sourceProgram, const std::string& file) {
    uint32_t options = 0;
    ShortStr prefix;
    return SourceFileOptions(sourceProgram ? kFileKindSource : kFileKindLibrary, ShortStr(file), options, prefix) &&
           (options & kOptionWindowsCodePage) != 0;
  };
  ScriptHost.OpenLogFile = [](const ShortStr& path, bool oem) { return OpenLogFile(path.Str(), oem, nullptr); };
  PictureServices.Load = [](const std::string& path, bool icon, int width, int height) {
    return PluginImgLoadFile(ShortStr(path), icon ? 1 : 0, width, height);
  };
  PictureServices.Size = [](HANDLE image, bool icon, int& width, int& height) {
    PluginImgGetSize(image, icon ? 1 : 0, width, height);
  };
  PictureServices.Draw = [](HANDLE image, HDC dc, bool icon, const RECT& rect, int state) {
    PluginImgDraw(image, dc, icon ? 1 : 0, rect, state);
  };
  EditorHooks.Popup = [](TUniversalEditor& editor, POINT screen) { ShowEditPopupMenu(editor.HWnd, screen); };
  EditorHooks.Help = [](int context) { RunHelpCommand(static_cast<int16_t>(context)); };
  EditorHooks.HelpOnWord = [](const std::string& word) { ShowKeywordHelp(word.c_str()); };
  EditorHooks.FindInFiles = [](const std::string& word) {
    TAccountingApp* app = AccountingApp();
    FindInFiles(app != nullptr ? app->MainFrame() : nullptr, ShortStr(word));
  };
  // The words and links under the caret, and what they open.
  EditorHooks.QuotedStringAt = [](const std::string& line, int column, std::string& text) {
    ShortStr found;
    QuotedStringAt(column, ShortStr(line), found);
    text = found.Str();
    return !text.empty();
  };
  EditorHooks.LinkAtColumn = [](const std::string& line, int column, std::string& file, std::string& routine) {
    ShortStr foundFile, foundRoutine;
    const bool found = LinkAtColumn(column, ShortStr(line), foundFile, foundRoutine);
    file = foundFile.Str();
    routine = foundRoutine.Str();
    return found;
  };
  EditorHooks.PlainWordAt = [](const std::string& line, int column, std::string& word) {
    ShortStr file, found;
    const bool any = PlainWordAt(column, ShortStr(line), file, found);
    word = found.Str();
    return any;
  };
  EditorHooks.OpenFile = [](const std::string& name, bool inShell) {
    OpenFileAtCaret(CleanCaretFileName(ShortStr(name)), inShell);
  };
  EditorHooks.OpenRoutine = [](const std::string& librarySource, const std::string& routine, bool ownDocument) {
    OpenRoutineLink(MainWindowHandle(), ShortStr(librarySource), ShortStr(routine), ownDocument);
  };
  // A word outside quotes names a variable of the document's own library.
  EditorHooks.OpenOperation = [](const std::string& word, const std::string& librarySource) {
    OpenVariableLink(MainWindowHandle(), ShortStr(librarySource), ShortStr(word), true);
  };
  EditorHooks.OpenInExplorer = [](const std::string& path) { OpenInExplorer(ShortStr(path)); };
  EditorHooks.Print = [](TUniversalEditor& editor, bool withDialog) {
    const std::string title = EditorTitle(editor);
    TPageView view(&editor, -1, ProgramPageSetup, title.c_str());
    TPrintJob job;
    job.Print(&editor, &view, withDialog);
    SetFocus(editor.HWnd);
  };
  EditorHooks.PrintPreview = [](TUniversalEditor& editor) {
    const std::string title = EditorTitle(editor);
    ShowPrintPreview(&editor, new TPageView(&editor, -1, ProgramPageSetup, title.c_str()));
  };
  // Text files opened without a code page follow the text editor's option word.
  TextFileServices.TextFilesInDos = [] { return (ShellSettings.ProgramOptions.EditorOptions & kEditorTextFilesInDos) != 0; };
  TextFileServices.SetTextFilesInDos = [](bool dos) {
    uint16_t& options = ShellSettings.ProgramOptions.EditorOptions;
    options = dos ? uint16_t(options | kEditorTextFilesInDos) : uint16_t(options & ~kEditorTextFilesInDos);
  };
  // With the outside editor in use, text files open in its window of the
  // text-file kind.
  TextFileServices.OpenInOutsideEditor = [](const std::string& file, bool remember, int mode,
                                            const TTextPosition* position) {
    return UseOutsideEditor() && OpenFileInEditorFrame(std::make_unique<TTextFileKind>(remember, mode), file, position);
  };
  BlankEditorHooks.OpenViewer = &OpenViewerForEditor;
  InstallDocumentPrograms();
  BlankEditorHooks.ExportProgramSet = &ExportProgramSet;
  ViewerHooks.ExportBlankReport = [](TViewingMachine& viewer, const std::string& applicationWord) {
    ExportBlankReport(viewer, applicationWord, "");
  };
  PrintProgramHooks.OfficeExport = [](TViewingMachine& viewer, int kind) { ExportBlankKind(viewer, kind); };
  BlankEditorHooks.RunTextExchange = [](TBlankEditor& editor, const std::string& fileName, std::uint16_t mode,
                                        int format, const TExchangeOptions& options) {
    return RunTextExchange(editor, fileName, mode, format, options);
  };
  OutsideEditorOption = [] { return (ShellSettings.ProgramOptions.OptionFlags & kOptionOwnTextEditor) == 0; };
  ViewerHooks.ArchiveWindow = [](TViewingMachine& viewer, const std::string& file, bool show) {
    RunViewerArchive(viewer, file, show);
  };
  BlankEditorHooks.OpenLibraryFunction = [](const std::string& library, const std::string& function) {
    OpenRoutineLink(nullptr, ShortStr(library), ShortStr(function), false);
  };
  ViewerHooks.ShowHelp = &ShowBlankHelpFile;
  ViewerHooks.BlankEventCommand = &BlankEventOfCommand;
  ViewerHooks.RunSetupProgram = [](HWND owner, const std::string& program, const std::string& title) {
    return RunSourceProgram(owner, ShortStr(program), ShortStr(title));
  };
  // The suite can be driven when its service manager is registered.
  ViewerHooks.OfficeSuiteAvailable = [] {
    CLSID suite{};
    return SUCCEEDED(CLSIDFromProgID(L"com.sun.star.ServiceManager", &suite));
  };
  // The print program stands for Word and Excel as the main menu's office
  // detection found them.
  PrintProgramHooks.Enabled = &PrintThroughOfficeAvailable;
  ViewerHooks.WordAvailable = &IsWordAvailable;
  ViewerHooks.ExcelAvailable = &IsExcelAvailable;
  ViewerHooks.FindArchiveFile = [](const std::string& name, bool mayBeNew) {
    // A name without an extension is the archive file of that name.
    std::string file = name;
    const std::size_t slash = file.find_last_of("\\/");
    if (file.find('.', slash == std::string::npos ? 0 : slash) == std::string::npos) file += ".BAR";
    ShortStr found;
    FindArchiveFile(ShortStr(file), !mayBeNew, found);
    return found.Str();
  };
  BlankEditorHooks.RunExtAction = [](HWND window, int kind, uint16_t command, const std::string& fileName,
                                     const std::string& section, const std::string& title) {
    const std::string call = BlankEditorExtActionCall(kind, command, fileName, section, title);
    if (!call.empty()) RunProgramByName(window, ShortStr(call));
  };
  BlankEditorHooks.RunShortcut = &ExecExtActionShortcut;
  // The blank editor's options: fixed-pitch document fonts (bit 0, of the
  // general options word) and the question about repeated output fields
  // (bit 11, of the first options word, where the general options word's
  // bit 11 is another setting).
  BlankEditorHooks.BlankOptions = [] {
    return std::uint32_t((GeneralOptions() & kGeneralFixedPitchFonts) | (FirstOptionsWord() & kFirstUniqueFieldNames));
  };
  BlankEditorHooks.RunSourceTextAction = [](HWND window, uint16_t command, const std::string& fileName, int line,
                                            int column) {
    RunSourceTextExtAction(window, command, fileName, line, column);
  };
  BindTextPaneShell();
}

void BindTextPaneShell() {
  // The editors' position commands go to the plug-in's list.
  EditorHooks.RunAction = [](int operation, const TEditorActionRecord* record, int value) {
    if (record == nullptr) return RunPluginRpOperation(operation, nullptr, value);
    const TPositionRecord place{record->DocumentPath, record->Column, record->Line};
    return RunPluginRpOperation(operation, &place, value);
  };
  // The outside editor has undo; the kind tells the compile state when the set turns on.
  TextPaneShell.CreateMenuSet = [](int set, HWND owner, TTextDocKind& kind) -> std::unique_ptr<TViewCommandSet> {
    return CreateWindowMenuSet(set, owner, [&kind] {
      TMenuSetState state;
      state.UndoItems = true;
      state.CompileEnabled = kind.CompileItemsEnabled();
      return state;
    });
  };
  TextPaneShell.SetMenuItemText = [](TViewCommandSet& set, uint16_t command, const std::string& text) {
    static_cast<TExtActionMenu&>(set).SetMenuItemTextDeep(command, text);
  };
  TextPaneShell.MenuSetPopup = [](TViewCommandSet& set) { return static_cast<TExtActionMenu&>(set).Popup(); };
  TextPaneShell.RefreshPositions = [](TViewCommandSet& set) { RefreshPositionList(static_cast<TExtActionMenu&>(set)); };
  TextPaneShell.ShowEditPopup = &ShowEditPopupMenu;
  TextPaneShell.PositionOperation = [](int operation, const std::string* file, int column, int line, int value) {
    if (file == nullptr) return RunPluginRpOperation(operation, nullptr, value);
    const TPositionRecord place{*file, column, line};
    return RunPluginRpOperation(operation, &place, value);
  };
  TextPaneShell.RunLogViewAction = [](HWND window, uint16_t command, const std::string& file, const std::string& text,
                                      int line, int column) { return RunLogViewExtAction(window, command, file, text, line, column); };
  TextPaneShell.RunShortcut = [](HWND window, int kind, uint16_t key) { return ExecExtActionShortcut(window, kind, key); };
}
