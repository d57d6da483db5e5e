// The outside editor control in a program window: the subclassed control,
// its commands and keys, file handling and the file watch.
#include "editors/text_pane_editor.h"

#include <algorithm>
#include <set>

#include <windowsx.h>

#include "blanks/editor/editor_hooks.h"
#include "blanks/editor/universal_editor.h"
#include "core/message_box.h"
#include "core/path_names.h"
#include "core/res_text.h"
#include "editors/caret_links.h"
#include "editors/editor_commands.h"
#include "editors/find_commands.h"
#include "editors/find_tools.h"
#include "editors/seekpane_binding.h"
#include "editors/text_pane_printout.h"
#include "script/compiler/compiled_library.h"
#include "script/compiler/script_library.h"
#include "script/runtime/name_items.h"
#include "ui/application_base.h"
#include "ui/doc_window.h"
#include "ui/window_base.h"

namespace {

// Identifiers passed to ResText for message, status pane and menu texts; the numbers have to match
// the program's text table.
enum : uint16_t {
  kTextNewEncodingQuestion = 10449,
  kTextNotFoundStart = 10123,
  kTextNotFoundEnd = 10124,
  kTextFileChangedOutside = 15334,
  kTextWindowsPane = 10342,
  kTextDosPane = 10343,
  kTextOpenFileItem = 15174, kTextGoToDefinitionItem = 15263, kTextOpenInShellItem = 15324,
  kTextFindReferencesItem = 15381,
};

// Handle's key cases send several of these as bare numbers (1019, 1020, 1023, 1027, 1040, 1042,
// 1043), so a number changed here has to be changed there too. The positions 1051 to 1060 form one
// unbroken range, because the code tests it by its two ends and subtracts the first to get an
// index.
enum : uint16_t {
  kCmdSelectAll = 170, kCmdRedo = 171, kCmdFindInFiles = 172,
  kCmdOpenLinkedLibrary = 1016, kCmdOpenDescription = 1019, kCmdShowInShell = 1020, kCmdOpenLinkedFile = 1023,
  kCmdOpenSecondDescription = 1027, kCmdGoToRoutine = 1013,
  kCmdActionWithCaret = 1040, kCmdClearPositions = 1041, kCmdRememberPosition = 1042, kCmdBackToPosition = 1043,
  kCmdFirstPosition = 1051, kCmdLastPosition = 1060, kCmdEditorSettings = 3543,
  kCmdCut = 24320, kCmdCopy = 24321, kCmdPaste = 24322, kCmdUndo = 24325, kCmdFind = 24326, kCmdReplace = 24327,
  kCmdSettingsChanged = 50666,
  kCmdPrintWithDialog = 65310, kCmdPreview = 65312, kCmdPrint = 65313,
};

std::wstring Wide(const std::string& ansi) { return AnsiToWide(ansi); }

// On failure the caller's time is left untouched, so a caller has to look at the result before
// using it.
bool LastWriteTime(const std::string& file, FILETIME& time) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExA(file.c_str(), GetFileExInfoStandard, &data)) return false;
  time = data.ftLastWriteTime;
  return true;
}

// An all-zero stamp stands for "no time known"; CheckFileChanged then leaves the file alone.
bool IsZero(const FILETIME& time) { return time.dwLowDateTime == 0 && time.dwHighDateTime == 0; }

std::string WithExtension(const std::string& file, const char* extension) {
  ShortStr out;
  ForceFileExt(ShortStr(file), ShortStr(extension), out);
  return std::string(out.View());
}

// The program's text: CR becomes LF (the control splits lines on either).
std::wstring ControlText(std::string text) {
  // The text is taken by value, so the replacement does not reach the caller's string.
  std::replace(text.begin(), text.end(), '\r', '\n');
  return Wide(text);
}

}  // namespace

namespace {
// Addresses of the editors that exist now, entered by the constructor and removed by the
// destructor.
std::set<const TTextPaneEditor*> LiveEditors;
}  // namespace

// Hooks the program may fill in. Any of them can be empty, so the code here tests a hook before
// calling it.
TTextPaneShell TextPaneShell;

TTextPaneEditor::TTextPaneEditor(TTextPaneLib& lib, const std::string& fileName, TTextDocKind* kind)
    : lib_(lib), fileName_(fileName), kind_(kind) {
  LiveEditors.insert(this);
}

// Compares the address and does not follow the pointer, so it may be asked about an editor that is
// already gone.
bool TTextPaneEditor::IsLive(const TTextPaneEditor* editor) { return LiveEditors.count(editor) != 0; }

bool TTextPaneEditor::HasSelection() const { return lib_.GetMode(handle_, kTextPaneHasSelection) == 1; }

// All the record's rectangles get the same page, and All and SelectionOnly are set as opposites.
// The control keeps printing state between calls: this comes first, then PrintPage, then
// PrintingOver.
int32_t TTextPaneEditor::PreparePrinting(HDC dc, const RECT& page, bool selectionOnly) const {
  TTextPanePrint record{};
  record.Dc = dc;
  for (RECT& r : record.Page) r = page;
  record.All = selectionOnly ? 0 : 1;
  record.SelectionOnly = selectionOnly ? 1 : 0;
  return lib_.PreparePrinting(handle_, record);
}

bool TTextPaneEditor::PrintPage(HDC dc, int page) const { return lib_.PrintPage(handle_, dc, uint32_t(page)); }

void TTextPaneEditor::PrintingOver() const { lib_.PrintingOver(handle_); }

// The kind is told of the editor before its encoding is asked for. The editor holds the kind as a
// plain pointer and still calls it while the window is being destroyed, so the kind has to live at
// least that long.
std::unique_ptr<TTextPaneEditor> TTextPaneEditor::Create(const std::string& fileName, TTextDocKind* kind) {
  TTextPaneLib* lib = ProgramTextPaneLib();
  if (lib == nullptr || kind == nullptr) return nullptr;
  std::unique_ptr<TTextPaneEditor> editor(new TTextPaneEditor(*lib, fileName, kind));
  kind->AttachEditor(editor.get());
  editor->encoding_ = editor->DocumentEncoding();
  // Without a colour context CreateControl passes no colouring record, and the control gets no
  // callback.
  if (kind->UsesColouring()) editor->colour_ = NewColourContext();
  return editor;
}

// The address leaves the live set first, so IsLive already answers no while the control is being
// torn down. DestroyCtrl is called in the body, while the members the window procedure uses still
// exist.
TTextPaneEditor::~TTextPaneEditor() {
  LiveEditors.erase(this);
  if (handle_ != nullptr) lib_.DestroyCtrl(handle_);
}

// The file itself is examined just when the kind wants detection, the document is a file and it
// has a name; otherwise the kind's default applies.
int32_t TTextPaneEditor::DocumentEncoding() const {
  if (kind_->DetectEncoding() && kind_->IsFileDocument() && !fileName_.empty()) return kind_->FileEncoding(fileName_);
  return kind_->DefaultEncoding();
}

// Makes the control, subclasses its window, starts the file watch and the menu set, and loads the
// document last, so that the load already runs with everything in place. After a failure the
// handle stays set and the destructor releases it.
bool TTextPaneEditor::CreateControl(HWND owner, HWND statusWindow) {
  owner_ = owner;
  status_ = statusWindow;
  const RECT rect{};
  // Kinds with short lines lower the last limit from 512 to 255.
  const uint32_t limits[3] = {300, 512, kind_->ShortLines() ? 255u : 512u};
  const TTextPaneBlock tune = TuneSettingsBlock();
  // The callback's context is the object owned by colour_, which therefore has to stay in place as
  // long as the control may call back. The other pointers in the record are to locals of this
  // method.
  const TTextPaneColouring colouring{&TextPaneColourCallback, colour_.get()};
  const TTextPaneCreate record{owner, &rect, 0, kind_->ControlFlag() ? 1u : 0u, &tune,
                               colour_ ? &colouring : nullptr, 2, limits};
  handle_ = lib_.CreateCtrl(record);
  if (handle_ == nullptr) return false;
  window_ = lib_.GetHWND(handle_);
  if (window_ == nullptr) return false;
  // The former procedure is kept because Handle passes on to it whatever it does not answer
  // itself, and WM_NCDESTROY puts it back.
  controlProc_ = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrA(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&TTextPaneEditor::WindowProc)));
  // WindowProc finds the editor through this value; until it is set, messages go to
  // DefWindowProcA.
  SetWindowLongPtrA(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  if (kind_->WatchFile()) timer_ = SetTimer(window_, kFileWatchTimer, kFileWatchPeriodMs, nullptr);
  if (kind_->ActionMenuSet() != 0 && TextPaneShell.CreateMenuSet)
    menu_ = TextPaneShell.CreateMenuSet(kind_->ActionMenuSet(), window_, *kind_);
  return LoadInitial();
}

// A document that is not a file counts as loaded at once. For a missing file the kind may ask for
// another name; cancelling that dialog makes the whole creation fail.
bool TTextPaneEditor::LoadInitial() {
  if (!kind_->IsFileDocument()) return true;
  if (kind_->AskForMissingFile() && GetFileAttributesA(fileName_.c_str()) == INVALID_FILE_ATTRIBUTES) {
    std::string name = fileName_;
    int32_t encoding = encoding_;
    if (!kind_->OpenDialog(name, encoding)) return false;
    fileName_ = name, encoding_ = encoding;
  }
  if (!LoadFile(fileName_, encoding_)) return false;
  kind_->FileOpened();
  return true;
}

// Does not change fileName_: callers that open another file set it after success. A failed load
// leaves encoding, modified state and time stamp as they were.
bool TTextPaneEditor::LoadFile(const std::string& fileName, int32_t encoding) {
  if (fileName.empty()) return false;
  if (GetFileAttributesA(fileName.c_str()) == INVALID_FILE_ATTRIBUTES) {
    // A missing file is created empty, so that the control has something to open. CREATE_NEW fails
    // if the file has appeared meanwhile, so existing contents are not truncated.
    HANDLE made = CreateFileA(fileName.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (made != INVALID_HANDLE_VALUE) CloseHandle(made);
  }
  int32_t read = encoding;
  if (!lib_.LoadFile(handle_, Wide(fileName), read)) return false;
  // The value is taken from the variable handed to the load, not from the parameter.
  encoding_ = read;
  modified_ = false;
  if (kind_->WatchFile()) RememberFileTime(fileName);
  RepaintStatus();
  return true;
}

// Writes and renews the stamp, so that the watch does not take the program's own save for an
// outside change. The modified state and the name are left to the callers.
bool TTextPaneEditor::SaveFile(const std::string& fileName, int32_t encoding) {
  if (!lib_.SaveFile(handle_, Wide(fileName), encoding)) return false;
  if (kind_->WatchFile()) RememberFileTime(fileName);
  return true;
}

// The stamp of the file just read or written: under Save As or Open other
// the window's name follows only afterwards.
void TTextPaneEditor::RememberFileTime(const std::string& fileName) {
  // When the time can't be read the stamp becomes zero, which suspends the watch until a later
  // load or save sets it.
  if (!LastWriteTime(fileName, fileTime_)) fileTime_ = FILETIME{};
}

void TTextPaneEditor::SetModified(bool modified) {
  modified_ = modified;
  RepaintStatus();
}

// Edits are first written in the old encoding, because the reload below replaces the control's
// text. Yes then writes the same text in the new encoding; No leaves the bytes on disk and the
// reload reads them as the new encoding. No is the default button.
void TTextPaneEditor::SetEncoding(int32_t encoding) {
  if (encoding == encoding_) return;
  if (modified_) SaveFile(fileName_, encoding_);
  encoding_ = encoding;
  if (ShowMessageBox(kind_->Frame, ResText(kTextNewEncodingQuestion), BoxQuestion | BoxYesNo | BoxDefaultSecond) == IDYES)
    SaveFile(fileName_, encoding_);
  LoadFile(fileName_, encoding_);
  modified_ = false;
  RepaintStatus();
}

void TTextPaneEditor::GoTo(int32_t column, int32_t line) {
  int32_t currentColumn = 0, currentLine = 0;
  lib_.GetPosition(handle_, currentColumn, currentLine);
  if (column < 0) column = currentColumn;
  if (line < 0) line = currentLine;
  line = std::min(line, std::max(0, LineCount() - 1));
  // This call takes the line first, while GetPosition and GoTo itself take the column first.
  lib_.SetCaretPosition(handle_, line, column);
}

bool TTextPaneEditor::InsertMode() const { return lib_.GetMode(handle_, kTextPaneInsertMode) == 1; }

int32_t TTextPaneEditor::LineCount() const { return lib_.GetLineCount(handle_); }

// The limit counts characters after the conversion to 8-bit text. A line the control can't give
// comes back as an empty string, the same as an empty line.
std::string TTextPaneEditor::LineText(int32_t line, std::size_t limit) const {
  std::wstring text;
  if (!lib_.GetLine(handle_, line, false, text)) return {};
  std::string ansi = WideToAnsi(text.c_str());
  if (ansi.size() > limit) ansi.resize(limit);
  return ansi;
}

// The encoding goes back to the document's own, even when the load fails; the modified state is
// not touched.
bool TTextPaneEditor::LoadText(const std::string& text) {
  const bool loaded = lib_.LoadText(handle_, ControlText(text));
  encoding_ = DocumentEncoding();
  RepaintStatus();
  return loaded;
}

bool TTextPaneEditor::InsertText(const std::string& text) {
  const bool inserted = lib_.InsertText(handle_, ControlText(text));
  RepaintStatus();
  return inserted;
}

bool TTextPaneEditor::Save() {
  // The copy is made before saving, so the ".bak" holds the previous contents from disk. FALSE
  // lets it replace an older one, and a failed copy does not stop the save.
  CopyFileA(fileName_.c_str(), WithExtension(fileName_, "bak").c_str(), FALSE);
  if (!SaveFile(fileName_, encoding_)) return false;
  modified_ = false;
  kind_->FileSaved();
  RepaintStatus();
  return true;
}

bool TTextPaneEditor::SaveAs() {
  std::string name = fileName_;
  int32_t encoding = encoding_;
  if (!kind_->SaveAsDialog(name, encoding)) return false;
  // This value is not a text encoding but a choice of output. The library is written beside the
  // document, whose name, encoding and modified state stay as they were.
  if (encoding == kEncodingCompiledLibrary) {
    ShortStr target;
    DefaultFileExt(ShortStr(name), ShortStr("lvc"), target);
    return SaveAsCompiledLibrary(std::string(target.View()));
  }
  if (!SaveFile(name, encoding)) return false;
  // Name and encoding change after a successful write, so a failure leaves the document tied to
  // its old file. The title below is built from the new name.
  fileName_ = name, encoding_ = encoding;
  modified_ = false;
  kind_->FileSaved();
  if (kind_->Frame && kind_->Frame->HWnd) SetWindowTextA(kind_->Frame->HWnd, kind_->Title(fileName_).c_str());
  RepaintStatus();
  return true;
}

bool TTextPaneEditor::OpenOther() {
  std::string name = fileName_;
  int32_t encoding = encoding_;
  if (!kind_->OpenDialog(name, encoding)) return false;
  if (!LoadFile(name, encoding)) return false;
  // The encoding needs no copying here, since LoadFile has already set it.
  fileName_ = name;
  kind_->FileOpened();
  if (kind_->Frame && kind_->Frame->HWnd) SetWindowTextA(kind_->Frame->HWnd, kind_->Title(fileName_).c_str());
  RepaintStatus();
  return true;
}

bool TTextPaneEditor::SaveAsCompiledLibrary(const std::string& fileName) {
  TNameList lines(10, 10);
  const int32_t count = LineCount();
  // Lines are read with LineText's default limit, so an item has at most 255 characters.
  for (int32_t line = 0; line < count; ++line) lines.AddItem(CreateNameItem(LineText(line)));
  return WriteCompiledLibrary(ShortStr(fileName), &lines);
}

void TTextPaneEditor::ReloadSettings() { lib_.ReloadTuneSettings(handle_, TuneSettingsBlock()); }

// Runs on the watch timer and acts when the file on disk is newer than the remembered stamp; an
// equal or older time is ignored. Unmodified text is reloaded without a question.
void TTextPaneEditor::CheckFileChanged() {
  if (!kind_->WatchFile() || IsZero(fileTime_)) return;
  FILETIME now{};
  if (!LastWriteTime(fileName_, now) || CompareFileTime(&now, &fileTime_) <= 0) return;
  // The new time is taken over before asking, so after a No the same change is not asked about
  // again on the next tick.
  fileTime_ = now;
  // The question runs its own loop: no second tick meanwhile.
  KillTimer(window_, kFileWatchTimer);
  const bool reload =
      !modified_ || ShowMessageBox(kind_->Frame, ResText(kTextFileChangedOutside), BoxQuestion | BoxYesNo) == IDYES;
  if (reload) {
    // The control's present text goes to the ".bak" before the load replaces it, so edits given up
    // by a Yes can still be found there.
    lib_.SaveFile(handle_, Wide(WithExtension(fileName_, "bak")), encoding_);
    LoadFile(fileName_, encoding_);
  }
  timer_ = SetTimer(window_, kFileWatchTimer, kFileWatchPeriodMs, nullptr);
}

// Command codes here are the control's own, not the program's menu command numbers.
bool TTextPaneEditor::Exec(int32_t code) { return lib_.ExecCommand(handle_, code); }
bool TTextPaneEditor::CanExec(int32_t code) const { return lib_.CanExecCommand(handle_, code); }

std::string TTextPaneEditor::EncodingPaneText() const {
  switch (encoding_) {
    case kEncodingWindows: return ResText(kTextWindowsPane);
    case kEncodingDos: return ResText(kTextDosPane);
    case 2: case 4: case kEncodingUnicode: return "UNI";
    default: return "?";
  }
}

// Marks the status window for repainting; an editor made without one is allowed.
void TTextPaneEditor::RepaintStatus() const {
  if (status_ != nullptr) InvalidateRect(status_, nullptr, TRUE);
}

namespace {

// The caret's line and column (1-based) for the link readers; a long line
// is read in a window of 255 characters that keeps the caret at 127.
std::string CaretLineForLinks(const TTextPaneEditor& editor, int& column) {
  constexpr int kWindow = 255, kCaretAt = 127;
  std::string line = editor.LineText(editor.CaretLine(), std::string::npos);
  column = editor.CaretColumn() + 1;
  if (static_cast<int>(line.size()) <= kWindow) return line;
  // For a line of 600 characters with the caret at column 400, start is 400 - 127 = 273 and the
  // column becomes 127 in the piece that begins at index 273. At column 50 start is 0 and the
  // column stays 50.
  const int start = std::max(column - kCaretAt, 0);
  column -= start;
  // The start is held to the line's length because substr throws when it begins past the end, and
  // the caret may stand beyond the text.
  return line.substr(std::min<std::size_t>(start, line.size()), kWindow);
}

}  // namespace

// Answers whether a menu item is usable now. For the link commands it also rewrites the item's
// text with the name under the caret, so asking has a visible effect. Commands not known here go
// to the document's kind.
bool TTextPaneEditor::CommandEnabled(uint16_t command) {
  const bool file = kind_->IsFileDocument();
  int column = 0;
  std::string a, b;
  switch (command) {
    case kCmdSelectAll: return CanExec(kTextPaneSelectAll);
    case kCmdRedo: return CanExec(kTextPaneRedo);
    case kCmdFindInFiles: return FileFindReady();
    case kCmdOpenLinkedFile: {
      const std::string line = CaretLineForLinks(*this, column);
      if (!EditorHooks.QuotedStringAt || !EditorHooks.QuotedStringAt(line, column, a) || a.empty()) return false;
      NameMenuItem(command, kTextOpenInShellItem, a, "Ctrl+E");
      return true;
    }
    case kCmdOpenLinkedLibrary: {
      // A link naming a library that has a source.
      const std::string line = CaretLineForLinks(*this, column);
      if (!EditorHooks.LinkAtColumn || !EditorHooks.LinkAtColumn(line, column, a, b) || a.empty() ||
          !HasLibrarySource(ShortStr(a)))
        return false;
      NameMenuItem(command, kTextOpenFileItem, a, "Ctrl+O");
      return true;
    }
    case kCmdOpenDescription: {
      // A routine of a library with a source (no library named: this one).
      const std::string line = CaretLineForLinks(*this, column);
      if (!EditorHooks.LinkAtColumn || !EditorHooks.LinkAtColumn(line, column, a, b) ||
          !HasLibrarySource(ShortStr(a.empty() ? fileName_ : a)))
        return false;
      NameMenuItem(command, kTextGoToDefinitionItem, b, "Ctrl+D");
      return true;
    }
    case kCmdOpenSecondDescription: {
      const std::string line = CaretLineForLinks(*this, column);
      if (!EditorHooks.PlainWordAt || !EditorHooks.PlainWordAt(line, column, a) || !HasLibrarySource(ShortStr(fileName_)))
        return false;
      NameMenuItem(command, kTextFindReferencesItem, a, "Ctrl+Shift+D");
      return true;
    }
    // No document kind answers for the caret action itself: asked of the
    // kinds alone its item would stay grey while its key runs it. It is
    // usable where the plug-in can take the caret's place.
    case kCmdActionWithCaret: return PositionOperation(2, true);
    case kCmdClearPositions:
      if (menu_ && TextPaneShell.RefreshPositions) TextPaneShell.RefreshPositions(*menu_);
      // In PositionOperation, codes 1 to 3 ask whether something can be done and 4 to 8 do it: 1
      // goes with 4, 2 with 5 and 7, and 3 with 6.
      return PositionOperation(1, false);
    case kCmdRememberPosition: return PositionOperation(2, true);
    case kCmdBackToPosition: return PositionOperation(3, true);
    case kCmdShowInShell: return true;
    case kCmdEditorSettings: return true;
    case kCmdPrintWithDialog: case kCmdPrint: case kCmdPreview: return true;
    case kCmdCut: return CanExec(kTextPaneCut);
    case kCmdCopy: return CanExec(kTextPaneCopy);
    case kCmdPaste: return CanExec(kTextPanePaste);
    case kCmdUndo: return CanExec(kTextPaneUndo);
    case kCmdFind: return CanExec(kTextPaneFind);
    case kCmdReplace: return CanExec(kTextPaneReplace);
    case kCmdOpenOther:
    case kCmdSaveAs: return file && kind_->StandardFileCommands() ? true : kind_->CommandEnabled(command);
    // For file documents with the standard commands, Save is usable just while there are unsaved
    // changes.
    case kCmdSave: return file && kind_->StandardFileCommands() ? modified_ : kind_->CommandEnabled(command);
    default:
      // The remembered positions are items of the plug-in's list; it answers for a missing one.
      if (command >= kCmdFirstPosition && command <= kCmdLastPosition) return TextPaneShell.PositionOperation != nullptr;
      return kind_->CommandEnabled(command);
  }
}

// The result tells whether the command was recognised, not whether it succeeded: the comma
// expressions drop the outcome and return true. This keeps a cancelled or failed command from
// being passed on to the control as well.
bool TTextPaneEditor::HandleCommand(uint16_t command) {
  const bool file = kind_->IsFileDocument();
  int column = 0;
  std::string a, b;
  switch (command) {
    case kCmdSelectAll: return Exec(kTextPaneSelectAll), true;
    case kCmdRedo: return Exec(kTextPaneRedo), true;
    case kCmdUndo: return Exec(kTextPaneUndo), true;
    case kCmdCut: return Exec(kTextPaneCut), true;
    case kCmdCopy: return Exec(kTextPaneCopy), true;
    case kCmdPaste: return Exec(kTextPanePaste), true;
    case kCmdFind: return Exec(kTextPaneFind), true;
    case kCmdReplace: return Exec(kTextPaneReplace), true;
    case kCmdFindInFiles: {
      std::wstring selected;
      // The search starts from the selected text; with nothing selected it takes the word around
      // the caret.
      std::string word = lib_.GetLine(handle_, 0, true, selected) && !selected.empty() ? WideToAnsi(selected.c_str()) : "";
      if (word.empty()) {
        const std::string line = CaretLineForLinks(*this, column);
        ShortStr around;
        WordAround(column, ShortStr(line), WordSeparators(), around);
        word = std::string(around.View());
      }
      StartFileFind(window_, ShortStr(word));
      return true;
    }
    case kCmdOpenLinkedFile: {
      const std::string line = CaretLineForLinks(*this, column);
      if (EditorHooks.QuotedStringAt && EditorHooks.OpenFile && EditorHooks.QuotedStringAt(line, column, a))
        EditorHooks.OpenFile(a, false);
      return true;
    }
    case kCmdOpenLinkedLibrary:
    case kCmdOpenDescription: {
      const std::string line = CaretLineForLinks(*this, column);
      if (EditorHooks.LinkAtColumn && EditorHooks.OpenRoutine && EditorHooks.LinkAtColumn(line, column, a, b)) {
        ShortStr source;
        // A link without a library name leads to this document's own library source.
        LibrarySourceName(ShortStr(a.empty() ? fileName_ : a), source);
        if (command == kCmdOpenLinkedLibrary && EditorHooks.OpenFile) EditorHooks.OpenFile(std::string(source.View()), false);
        else EditorHooks.OpenRoutine(std::string(source.View()), b, a.empty());
      }
      return true;
    }
    case kCmdOpenSecondDescription: {
      const std::string line = CaretLineForLinks(*this, column);
      if (EditorHooks.PlainWordAt && EditorHooks.OpenOperation && EditorHooks.PlainWordAt(line, column, a))
        EditorHooks.OpenOperation(a, fileName_);
      return true;
    }
    case kCmdShowInShell: OpenInExplorer(ShortStr(fileName_)); return true;
    case kCmdActionWithCaret: return PositionOperation(7, true), true;
    case kCmdClearPositions: return PositionOperation(4, false), true;
    case kCmdRememberPosition: return PositionOperation(5, true), true;
    case kCmdBackToPosition: return PositionOperation(6, true), true;
    case kCmdEditorSettings: EditTuneSettings(owner_); return true;
    case kCmdSettingsChanged: ReloadSettings(); return true;
    case kCmdPrintWithDialog: PrintTextPane(*this, kind_->Frame, true); return true;
    case kCmdPrint: PrintTextPane(*this, kind_->Frame, false); return true;
    case kCmdPreview: PreviewTextPane(*this, kind_->Frame); return true;
    case kCmdOpenOther:
      if (file) return OpenOther(), true;
      return kind_->HandleCommand(command);
    case kCmdSave:
      if (file) return Save(), true;
      return kind_->HandleCommand(command);
    case kCmdSaveAs:
      if (file) return SaveAs(), true;
      return kind_->HandleCommand(command);
    default:
      if (command >= kCmdFirstPosition && command <= kCmdLastPosition)
        return PositionOperation(8, true, command - kCmdFirstPosition), true;
      return kind_->HandleCommand(command);
  }
}

void TTextPaneEditor::NameMenuItem(uint16_t command, uint16_t textId, const std::string& name, const char* key) {
  if (menu_ && TextPaneShell.SetMenuItemText) TextPaneShell.SetMenuItemText(*menu_, command, LinkItemText(textId, name, key));
}

// With no place wanted, the hook gets a null file name and -1 for column and line. Without the
// hook the answer is false, which greys the items that ask through here.
bool TTextPaneEditor::PositionOperation(int operation, bool withPlace, int value) {
  if (!TextPaneShell.PositionOperation) return false;
  if (!withPlace) return TextPaneShell.PositionOperation(operation, nullptr, -1, -1, value);
  // The place is read from the control at this moment, not from the caret values kept from its
  // notices.
  int32_t column = 0, line = 0;
  if (handle_ != nullptr) lib_.GetPosition(handle_, column, line);
  return TextPaneShell.PositionOperation(operation, &fileName_, column, line, value);
}

// The steps run in a fixed order: move the caret, paste there, then start the caret action, so the
// later ones work at the new place.
void TTextPaneEditor::GoToPositionMessage(WPARAM flags, LPARAM position) {
  if (flags & 1) {
    lib_.SetCaretPosition(handle_, std::max(0, LineCount() - 1), 0);
  } else {
    const int line = HIWORD(position);
    int column = LOWORD(position);
    if (line != 0 && column == 0) column = 1;  // a line without a column: its start
    if (line != 0 && column != 0) GoTo(column - 1, line - 1);
  }
  if ((flags & 2) && CanExec(kTextPanePaste)) Exec(kTextPanePaste);
  // Posted, not called, so the action runs after this message has been answered.
  if (flags & 4) PostMessageA(window_, WM_COMMAND, kCmdActionWithCaret, 0);
}

void TTextPaneEditor::NoticeFromControl(WPARAM changed, LPARAM position) {
  if (changed != 0) modified_ = true;
  if (position == -1) {
    caretColumn_ = caretLine_ = -1;
  } else {
    caretColumn_ = HIWORD(position);
    caretLine_ = LOWORD(position);
  }
  RepaintStatus();
}

// The caption is the main window's title and stays empty without a main window. Any answer other
// than Retry gives 0.
LRESULT SearchNotFoundPrompt(HWND owner, const wchar_t* text) {
  const std::string message = ResText(kTextNotFoundStart) + WideToAnsi(text) + ResText(kTextNotFoundEnd);
  char caption[256] = {};
  if (HWND main = MainWindowHandle()) GetWindowTextA(main, caption, sizeof caption);
  const int answer = BoxFunction(owner, message.c_str(), caption, MB_RETRYCANCEL | MB_ICONINFORMATION);
  return answer == IDRETRY ? 1 : 0;
}

// The editor is absent before CreateControl stores it and after WM_NCDESTROY clears it; such
// messages get the system's default handling.
LRESULT CALLBACK TTextPaneEditor::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* editor = reinterpret_cast<TTextPaneEditor*>(GetWindowLongPtrA(window, GWLP_USERDATA));
  if (editor == nullptr) return DefWindowProcA(window, message, wParam, lParam);
  return editor->Handle(message, wParam, lParam);
}

LRESULT TTextPaneEditor::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
  // Copies are taken because WM_NCDESTROY clears window_ and still has to pass the message on.
  const WNDPROC base = controlProc_;
  const HWND window = window_;
  // Key states belong to the message being handled, which lets the WM_CHAR cases tell Shift apart.
  const bool control = GetKeyState(VK_CONTROL) < 0, shift = GetKeyState(VK_SHIFT) < 0, alt = GetKeyState(VK_MENU) < 0;
  switch (message) {
    case WM_KEYDOWN:
      // Ctrl+* remembers the position, with Shift it goes back, and with Shift and Alt it runs the
      // caret action. Ctrl+Alt+* is swallowed without effect.
      if (wParam == VK_MULTIPLY && control) {
        if (shift && alt) HandleCommand(1040);
        else if (shift) HandleCommand(1043);
        else if (!alt) HandleCommand(1042);
        return 0;
      }
      if (wParam == VK_F1 && control) {
        int column = 0;
        ShortStr word;
        const ShortStr line(CaretLineForLinks(*this, column));  // sets the column first
        WordAround(column, line, WordSeparators(), word);
        if (EditorHooks.HelpOnWord) EditorHooks.HelpOnWord(std::string(word.View()));
        return 0;
      }
      {
        // The control handles the key first, so the status repaint and the kind see the state
        // after the key.
        const LRESULT result = CallWindowProcA(base, window, message, wParam, lParam);
        if (wParam == VK_CAPITAL || wParam == VK_INSERT || wParam == VK_NUMLOCK) RepaintStatus();
        else kind_->KeyPressed(wParam);
        return result;
      }
    case WM_SYSKEYDOWN: {
      const LRESULT result = CallWindowProcA(base, window, message, wParam, lParam);
      kind_->SysKeyPressed(wParam);
      return result;
    }
    case WM_CHAR:
      switch (wParam) {
        // Ctrl with a letter arrives as the same control character with or without Shift, so the
        // Shift state picks the command. Returning 0 keeps the character from the control.
        case 0x04: HandleCommand(shift ? 1027 : 1019); return 0;  // Ctrl+D
        case 0x05: HandleCommand(shift ? 1020 : 1023); return 0;  // Ctrl+E
        case 0x09:
          if (!control) break;
          HandleCommand(kCmdGoToRoutine);  // Ctrl+I
          return 0;
        case 0x0F: HandleCommand(kCmdOpenLinkedLibrary); return 0;  // Ctrl+O
        case 0x1A: HandleCommand(shift ? kCmdRedo : kCmdUndo); return 0;  // Ctrl+Z
      }
      break;
    case WM_TIMER:
      // Timers with other numbers are left to the control.
      if (wParam == kFileWatchTimer) {
        CheckFileChanged();
        return 0;
      }
      break;
    case kGoToPositionMessage:
      GoToPositionMessage(wParam, lParam);
      return 0;
    case kMsgCommandEnabled: return CommandEnabled(uint16_t(wParam)) ? 1 : 0;
    case WM_COMMAND:
      // A command that neither the editor nor the kind recognises goes on to the control's own
      // procedure.
      if (HandleCommand(LOWORD(wParam))) return 0;
      break;
    case WM_SETFOCUS: {
      const LRESULT result = CallWindowProcA(base, window, message, wParam, lParam);
      // The window's commands enter the menu after the control has taken the focus, and
      // WM_KILLFOCUS withdraws them before the control loses it.
      if (menu_) menu_->Activate();
      return result;
    }
    case WM_KILLFOCUS:
      if (menu_) menu_->Deactivate();
      break;
    case WM_CONTEXTMENU: {
      // From the keyboard: at the window's client origin.
      POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      if (lParam == -1) {
        at = POINT{0, 0};
        ClientToScreen(window, &at);
      }
      if (TextPaneShell.ShowEditPopup) TextPaneShell.ShowEditPopup(window, at);
      return 0;
    }
    case WM_DESTROY:
      // The menu set was made for this window, so it goes while the window still exists. The
      // message then continues to the control for its own cleanup.
      menu_.reset();
      kind_->ControlDestroyed();
      if (timer_ != 0) KillTimer(window, kFileWatchTimer);
      timer_ = 0;
      break;
    case WM_NCDESTROY: {
      // The control's own procedure is put back and the editor pointer cleared before the last
      // message is passed on, so later calls can't reach this object through the window.
      SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(base));
      SetWindowLongPtrA(window, GWLP_USERDATA, 0);
      window_ = nullptr;
      return CallWindowProcA(base, window, message, wParam, lParam);
    }
  }
  return CallWindowProcA(base, window, message, wParam, lParam);
}
