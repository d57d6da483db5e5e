// The document kinds of the outside editor windows.
#include "editors/text_doc_kinds.h"

#include <algorithm>

#include "blanks/editor/blank_editor.h"
#include "core/path_names.h"
#include "core/res_text.h"
#include "core/text_ops.h"
#include "editors/anti_word.h"
#include "script/compiler/compiler_settings_dialog.h"
#include "editors/editor_commands.h"
#include "editors/find_tools_editor.h"
#include "editors/lib_editor.h"
#include "editors/program_set_export.h"
#include "editors/routine_choice.h"
#include "editors/source_opening.h"
#include "editors/text_pane_editor.h"
#include "editors/text_pane_shell.h"
#include "script/runtime/script_host.h"
#include "ui/window_base.h"


namespace {

enum : uint16_t {
  kTextLibraryEditor = 10249,
  kTextCompilation = 22027,
  kTextTextEditor = 14618,
};
// Both log range tests, in CommandEnabled and HandleCommand, take the two ends inclusively, so
// 47450 and 47500 are themselves actions. Change the bounds here and the two methods stay in step.
enum : uint16_t {
  kCmdClearLog = 24323, kCmdClearLogToo = 24329,
  kCmdFirstLogAction = 47450, kCmdLastLogAction = 47500,
};

std::string NamePartOf(const std::string& file) {
  ShortStr name;
  ExtractNamePart(ShortStr(file), name);
  return std::string(name.View());
}

// Gives a null owner as long as AttachFrame has not set a frame, so the services called with it
// may receive null.
HWND OwnerOf(const TTextDocKind& kind) { return kind.Frame ? kind.Frame->HWnd : nullptr; }

// Strips blanks and tabs, no other characters. A text of blanks alone must return before substr,
// which would throw for a start of npos. For "  a b " the first kept index is 2 and the last is 4,
// so 4 - 2 + 1 = 3 characters remain: "a b".
std::string Trim(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Copies the text as it stands in the editor, unsaved changes included, so a directive just typed
// counts before the file is written.
std::vector<std::string> EditorLines(const TTextPaneEditor& editor) {
  std::vector<std::string> lines;
  const int32_t count = editor.LineCount();
  for (int32_t i = 0; i < count; ++i) lines.push_back(editor.LineText(i));
  return lines;
}

// A "#RUN:" name as a script source: the source folder and ".SRC" when the
// name has none, expanded to a full path.
std::string RunProgramPath(const std::string& name) {
  ShortStr path(name), withExtension;
  DefaultFileExt(path, ShortStr("SRC"), withExtension);
  std::string file(withExtension.View());
  // A name with a backslash, slash or colon already says where it lies and skips the source
  // folder. A bare "TEST" becomes "TEST.SRC" and, with the folder "C:\SRC", "C:\SRC\TEST.SRC"; the
  // backslash is added when the folder does not end in one.
  if (file.find_first_of("\\/:") == std::string::npos && ScriptHost.SourceFolder) {
    ShortStr folder;
    ScriptHost.SourceFolder(folder);
    std::string prefix(folder.View());
    if (!prefix.empty() && prefix.back() != '\\') prefix += '\\';
    file = prefix + file;
  }
  ShortStr full;
  ExpandPath(ShortStr(file), full);
  return std::string(full.View());
}

}  // namespace

// Searches an upper-case copy, so "#run:" is found too, and the name comes back in upper case. The
// line // main #run: "my prog" x gives MY PROG: the text behind the mark is trimmed, the opening
// quote dropped and the rest cut at the next quote.
std::string FindRunDirective(const std::vector<std::string>& lines) {
  for (const std::string& raw : lines) {
    const std::string line = Trim(raw);
    // A blank line ends the search as well, because its trimmed text does not begin with "//".
    if (line.compare(0, 2, "//") != 0) return {};
    std::string rest = line.substr(2);
    std::string upper(UpperShort(ShortStr(rest)).View());
    const size_t mark = upper.find("#RUN:");
    if (mark == std::string::npos) continue;
    // The 5 is the length of "#RUN:". The first line with the mark decides: if no name follows,
    // the result is empty and later lines are not looked at.
    std::string name = Trim(upper.substr(mark + 5));
    if (!name.empty() && name.front() == '"') {
      name.erase(0, 1);
      // Without a closing quote find gives npos, and substr then keeps the whole rest. An unquoted
      // name also runs to the end of the line, inner blanks included.
      name = name.substr(0, name.find('"'));
    }
    return name;
  }
  return {};
}

// ---- the source kinds ----

std::string TSourceKindBase::NamePart() const { return Editor ? NamePartOf(Editor->FileName()) : std::string(); }

// True means the file on disk can be used: either nothing was changed, or the save succeeded.
// Without an editor it is false, so the compile commands stop there.
bool TSourceKindBase::SaveWhenModified() { return Editor && (!Editor->IsModified() || Editor->Save()); }

bool TSourceKindBase::CommandEnabled(uint16_t command) {
  if (command >= kCmdFirstSourceAction && command <= kCmdLastSourceAction) return true;
  switch (command) {
    // A library is checked routine by routine.
    case cmCompileSource: return SourceProgram() || LibEditorServices.CheckLibrary != nullptr;
    case cmChooseRoutine: return !SourceProgram();
    case cmExportProgramSet: return SourceProgram();
    // For a library this scans the text at each query, so the command turns on and off as the
    // directive is typed or removed.
    case cmCompileAndRun: return SourceProgram() || (Editor && !FindRunDirective(EditorLines(*Editor)).empty());
    case cmFileOptions: return LibEditorServices.EditFileOptions != nullptr;
    case cmCompilerSettings: return SourceProgram();
    default: return false;
  }
}

// True tells the caller that the command belongs to this kind, not that it succeeded: a failed
// save or an absent service also returns true. False is left for unknown commands and for a kind
// without an editor.
bool TSourceKindBase::HandleCommand(uint16_t command) {
  if (Editor == nullptr) return false;
  const std::string file = Editor->FileName();
  if (command >= kCmdFirstSourceAction && command <= kCmdLastSourceAction) {
    // The source-text extension action with the file and the caret place (from 1).
    if (BlankEditorHooks.RunSourceTextAction)
      BlankEditorHooks.RunSourceTextAction(OwnerOf(*this), command, file, Editor->CaretLine() + 1,
                                           Editor->CaretColumn() + 1);
    return true;
  }
  switch (command) {
    case cmCompilerSettings:
      // The program-wide settings (written when the program ends).
      if (SourceProgram()) EditCompilerSettings(Frame, CompilerConfig.Settings);
      return true;
    case cmCompileSource:
      // The compile services get a file name rather than the text, so the changes must reach the
      // disk first; a failed save ends the command before an outdated file is compiled.
      if (!SaveWhenModified()) return true;
      if (SourceProgram()) {
        if (LibEditorServices.CompileSource) LibEditorServices.CompileSource(OwnerOf(*this), file, NamePart());
      } else if (LibEditorServices.CheckLibrary) {
        LibEditorServices.CheckLibrary(OwnerOf(*this), file);
      }
      return true;
    case cmExportProgramSet:
      if (SourceProgram()) ExportProgramSet(Frame, file);
      return true;
    case cmFileOptions: {
      // A changed code page re-encodes the text (saving first, asking).
      const bool windows = Editor->Encoding() == kEncodingWindows;
      // The dialog starts from the present code page and may change chosen. The text is converted
      // when the dialog was accepted and the choice differs: DOS text with Windows chosen has
      // windows false and chosen true, so SetEncoding gets kEncodingWindows. Equal values leave
      // the text alone.
      bool chosen = windows;
      if (LibEditorServices.EditFileOptions &&
          LibEditorServices.EditFileOptions(OwnerOf(*this), SourceProgram(), file, chosen) && chosen != windows)
        Editor->SetEncoding(chosen ? kEncodingWindows : kEncodingDos);
      return true;
    }
    case cmChooseRoutine: {
      if (SourceProgram() || !ChooseRoutineLine) return true;
      uint16_t line = 0;
      // The routine chooser counts lines from 1 and the editor from 0, hence + 1 on the way in and
      // - 1 on the way out. A line of 0 means no place to go to, so the caret stays.
      if (ChooseRoutineLine(Frame, file, uint16_t(Editor->CaretLine() + 1), line) && line > 0)
        Editor->GoTo(-1, int32_t(line) - 1);
      return true;
    }
    case cmCompileAndRun: {
      if (!SaveWhenModified() || !LibEditorServices.CompileAndRun) return true;
      if (SourceProgram()) {
        LibEditorServices.CompileAndRun(OwnerOf(*this), file, NamePart());
        return true;
      }
      // A library cannot be run itself: the program named in its "#RUN:" line is run in its place,
      // after the library was saved above. The name part passed on is that of the program, not of
      // the library.
      const std::string name = FindRunDirective(EditorLines(*Editor));
      if (name.empty()) return true;
      const std::string program = RunProgramPath(name);
      LibEditorServices.CompileAndRun(OwnerOf(*this), program, NamePartOf(program));
      return true;
    }
    default: return false;
  }
}

// F9 goes straight to the compile command without asking CommandEnabled, so the checks inside
// HandleCommand have to stand on their own. Other keys take the same shortcut path as the system
// keys.
void TSourceKindBase::KeyPressed(WPARAM key) {
  if (key == VK_F9) HandleCommand(cmCompileSource);
  else SysKeyPressed(key);
}

void TSourceKindBase::SysKeyPressed(WPARAM key) {
  if (TextPaneShell.RunShortcut) TextPaneShell.RunShortcut(OwnerOf(*this), kShortcutsSourceText, uint16_t(key));
}

int32_t TSourceKindBase::FileEncoding(const std::string& file) {
  return ScriptFileInWindowsCodePage(SourceProgram(), file) ? kEncodingWindows : kEncodingDos;
}

bool TSourceKindBase::CanClose() { return AskSaveChanges(Editor); }

// The path is collected in a local and handed over on success, so a cancelled dialog leaves
// fileName and encoding as they were. The encoding comes from FileEncoding for the chosen file,
// not from a dialog filter.
bool TSourceKindBase::OpenDialog(std::string& fileName, int32_t& encoding) {
  // Script sources from the source-file dialog, libraries from the library one.
  std::string path;
  const bool chosen = SourceProgram() ? LibEditorServices.ChooseSourceFile &&
                                            LibEditorServices.ChooseSourceFile(Frame, path)
                                      : ChooseLibrarySource(Frame, "", path);
  if (!chosen || Trim(path).empty()) return false;
  fileName = path;
  encoding = FileEncoding(path);
  return true;
}

bool TSourceKindBase::SaveAsDialog(std::string& fileName, int32_t& encoding) {
  return SaveTextFileDialog(Editor, fileName, encoding);
}

bool TLibrarySourceKind::SaveAsDialog(std::string& fileName, int32_t& encoding) {
  // Filter 1 the Windows code page, 3 the compiled library (the window
  // keeps its file), the others DOS.
  bool windows = encoding == kEncodingWindows, compiled = false;
  std::string name = fileName;
  if (!RunLibrarySaveChooser(Editor ? Editor->ControlWindow() : nullptr, name, windows, compiled)) return false;
  fileName = name;
  // The compiled choice is tested first and wins over the windows flag, whatever that flag holds.
  encoding = compiled ? kEncodingCompiledLibrary : windows ? kEncodingWindows : kEncodingDos;
  return true;
}

std::string TLibrarySourceKind::Title(const std::string& fileName) {
  return ResText(kTextLibraryEditor) + " - " + NamePartOf(fileName);
}

void TLibrarySourceKind::FileSaved() {
  // A compiled library beside the source follows every save.
  if (Editor == nullptr) return;
  ShortStr compiled;
  ForceFileExt(ShortStr(Editor->FileName()), ShortStr("lvc"), compiled);
  // The file's presence is the switch: for "A.TXT" an existing "A.lvc" is written anew, and where
  // there is none, none is made.
  if (GetFileAttributesA(compiled.Str().c_str()) != INVALID_FILE_ATTRIBUTES)
    Editor->SaveAsCompiledLibrary(compiled.Str());
}

std::string TScriptSourceKind::Title(const std::string& fileName) {
  return ResText(kTextCompilation) + " - " + NamePartOf(fileName);
}

// ---- logs and views ----

std::string TLogFileKind::Title(const std::string& fileName) { return NamePartOf(fileName); }

bool TLogFileKind::CommandEnabled(uint16_t command) {
  if (command >= kCmdFirstLogAction && command <= kCmdLastLogAction) return true;
  switch (command) {
    // A log is not compiled; this command is enabled because HandleCommand uses it to read the log
    // again.
    case kCmdClearLog: case kCmdClearLogToo: case cmCompileAndRun: return true;
    case kCmdOpenOther: case kCmdSave: case kCmdSaveAs: return false;
    default: return false;
  }
}

bool TLogFileKind::HandleCommand(uint16_t command) {
  if (Editor == nullptr) return false;
  if (command >= kCmdFirstLogAction && command <= kCmdLastLogAction) {
    // The action gets the file, the caret line's text and the caret place (from 1).
    if (TextPaneShell.RunLogViewAction)
      TextPaneShell.RunLogViewAction(OwnerOf(*this), command, Editor->FileName(), Editor->LineText(Editor->CaretLine()),
                                     Editor->CaretLine() + 1, Editor->CaretColumn() + 1);
    return true;
  }
  switch (command) {
    case kCmdClearLog:
    case kCmdClearLogToo:
      // LoadText empties just the editor, so the empty text is then written over the log file.
      // Clearing the modified mark last keeps CanClose from asking about it.
      Editor->LoadText("");
      Editor->SaveFile(Editor->FileName(), Editor->Encoding());
      Editor->SetModified(false);
      return true;
    case cmCompileAndRun:  // run: read the log again
      Editor->LoadFile(Editor->FileName(), Editor->Encoding());
      // Called by hand to bring the caret back to the last line after the reload.
      FileOpened();
      return true;
    default: return false;
  }
}

void TLogFileKind::KeyPressed(WPARAM key) {
  if (TextPaneShell.RunShortcut) TextPaneShell.RunShortcut(OwnerOf(*this), kShortcutsLogView, uint16_t(key));
}

bool TLogFileKind::CanClose() { return AskSaveChanges(Editor); }

void TLogFileKind::FileOpened() {
  if (Editor) Editor->GoTo(0, std::max(0, Editor->LineCount() - 1));
}

bool TTextViewKind::CanClose() { return AskSaveChanges(Editor); }

// ---- plain text files ----

std::string TTextFileKind::Title(const std::string& fileName) {
  return ResText(kTextTextEditor) + " - " + NamePartOf(fileName);
}

int32_t TTextFileKind::DefaultEncoding() {
  switch (mode_) {
    case 1: return kEncodingWindows;
    case 2: return kEncodingDos;
    case 3: return kEncodingUnicode;
    // Mode 0 and any unlisted mode follow the program option; if the option cannot be asked, the
    // answer is Windows.
    default:
      return TextFileServices.TextFilesInDos && TextFileServices.TextFilesInDos() ? kEncodingDos : kEncodingWindows;
  }
}

bool TTextFileKind::CanClose() {
  if (Editor != nullptr) {
    // The same choices as the find tools' own text editor keeps.
    if (remember_ && !Editor->FileName().empty()) {
      ShortStr relative;
      RelativeToCurrentDir(ShortStr(Editor->FileName()), relative);
      RememberTextFile(relative.Str());
    }
    // Only mode 0 takes its encoding from the program option, so only that mode writes it back; a
    // window opened with a fixed encoding must not change the user's default.
    if (mode_ == 0 && TextFileServices.SetTextFilesInDos)
      TextFileServices.SetTextFilesInDos(Editor->Encoding() == kEncodingDos);
  }
  return AskSaveChanges(Editor);
}

bool TTextFileKind::OpenDialog(std::string& fileName, int32_t& encoding) {
  return OpenTextFileDialog(Editor, fileName, encoding);
}

bool TTextFileKind::SaveAsDialog(std::string& fileName, int32_t& encoding) {
  return SaveTextFileDialog(Editor, fileName, encoding);
}
