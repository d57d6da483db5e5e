// The typical-operations document kind of the outside editor windows.
#include "editors/typical_ops_kind.h"

#include "blanks/editor/blank_editor.h"
#include "core/app_ini.h"
#include "core/path_names.h"
#include "core/res_text.h"
#include "core/text_ops.h"
#include "editors/adv_edit_frame.h"
#include "editors/lib_editor.h"
#include "editors/source_opening.h"
#include "editors/text_pane_editor.h"
#include "editors/text_pane_shell.h"
#include "editors/textpane_binding.h"
#include "script/runtime/script_host.h"
#include "ui/application_base.h"
#include "ui/file_dialogs.h"
#include "ui/service_pending.h"
#include "ui/window_base.h"

// Runs the editing commands of a typical-operations file shown in an outside editor window by
// handing them to a table of service functions. The table's entries start as null and are tested
// before each call, so a command without its service shows a notice or does nothing. The services
// get a file name and a line rather than the text, which is why compiling, running and exporting
// save a changed text first. The TipOpANSI option links saving and opening: FileSaved stores the
// code page, and DefaultEncoding and the file dialog read it back.
TTypicalOpsServices TypicalOpsServices;

namespace {

enum : uint16_t {
  kTextSaveTypicalOps = 14616,
  kTextTypicalOps = 14617, kTextAllFilesWindows = 14901, kTextAllFilesDos = 14902,
};
// The source actions are one unbroken range, both ends included, tested by comparison rather than
// listed in the switches.
enum : uint16_t {
  kCmdBatchCompile = 1017,
  kCmdFirstSourceAction = 47501, kCmdLastSourceAction = 47551,
};

std::string Text(uint16_t id) { return std::string(LoadResString(id).View()); }

HWND OwnerOf(const TTextDocKind& kind) { return kind.Frame ? kind.Frame->HWnd : nullptr; }

// MF_BYCOMMAND finds the item by its command number, in submenus too. Without a main window or a
// menu nothing happens.
void GreyMainMenuItem(uint16_t command, bool enabled) {
  HWND main = MainWindowHandle();
  if (HMENU menu = main ? GetMenu(main) : nullptr)
    EnableMenuItem(menu, command, MF_BYCOMMAND | (enabled ? MF_ENABLED : MF_GRAYED));
}

}  // namespace

bool TypicalOpsInWindowsCodePage() { return AppIniReadBool(ShortStr("Options"), ShortStr("TipOpANSI"), false); }

// On cancel both fileName and encoding keep the caller's values, as they are assigned only after
// the dialog succeeds.
bool TypicalOpsFileDialog(HWND owner, bool save, std::string& fileName, int32_t& encoding) {
  // The entry added last is shown first.
  TStringNode* filters = AddFileFilter(LoadResString(kTextAllFilesDos), ShortStr("*"), nullptr);
  filters = AddFileFilter(LoadResString(kTextAllFilesWindows), ShortStr("*"), filters);
  filters = AddFileFilter(LoadResString(kTextTypicalOpsFiles), ShortStr("TOP"), filters);
  // Filters count from 1 in the order shown: 1 is TOP, 2 all files in Windows, 3 all files in DOS.
  // The switch below depends on the order of the AddFileFilter calls above.
  int filter = 1;
  ShortStr name(fileName);
  TWindowBase* ownerObject = owner ? WindowObjectFromHandle(owner) : nullptr;
  if (!RunFileDialog(ownerObject, LoadResString(save ? kTextSaveTypicalOps : kTextOpenTypicalOps), filters, filter,
                     save ? fdSave : fdOpenExisting, name))
    return false;
  ShortStr full;
  ExpandPath(name, full);
  fileName = UpperShort(full).Str();
  // The two all-files filters state the code page outright; the TOP filter says nothing of it, so
  // the stored option decides.
  switch (filter) {
    case 2: encoding = kEncodingWindows; break;
    case 3: encoding = kEncodingDos; break;
    default: encoding = TypicalOpsInWindowsCodePage() ? kEncodingWindows : kEncodingDos; break;
  }
  return true;
}

std::string TTypicalOpsKind::Title(const std::string& fileName) {
  ShortStr name;
  ExtractNamePart(ShortStr(fileName), name);
  return Text(kTextTypicalOps) + " - " + name.Str();
}

int32_t TTypicalOpsKind::DefaultEncoding() {
  return TypicalOpsInWindowsCodePage() ? kEncodingWindows : kEncodingDos;
}

// True means the file on disk may be used: the text was unchanged or has just been saved. Without
// an editor the answer is false.
bool TTypicalOpsKind::SaveWhenModified() { return Editor && (!Editor->IsModified() || Editor->Save()); }

// Besides looking up the operation, this sets two main menu items from hasCode, so even a plain
// query changes the menu. The answer is true for an operation without a program, so callers that
// need one must test hasCode as well.
bool TTypicalOpsKind::OperationAtCaret(bool& hasCode) {
  hasCode = false;
  const bool found = Editor && TypicalOpsServices.OperationAtLine &&
                     TypicalOpsServices.OperationAtLine(Editor->FileName(), Editor->CaretLine() + 1, hasCode);
  // Drops whatever a failed lookup may have left in hasCode before it reaches the menu.
  if (!found) hasCode = false;
  GreyMainMenuItem(cmCompileSource, hasCode);
  GreyMainMenuItem(cmExportProgramSet, hasCode);
  return found;
}

bool TTypicalOpsKind::CommandEnabled(uint16_t command) {
  if (command >= kCmdFirstSourceAction && command <= kCmdLastSourceAction) return true;
  bool hasCode = false;
  switch (command) {
    case kCmdBatchCompile: return true;
    case cmExportProgramSet:
    // Running is allowed for an operation without a program too, since hasCode is not looked at
    // here.
    case cmCompileAndRun: return OperationAtCaret(hasCode);
    default: return false;
  }
}

// True means the command was dealt with, which includes a failed save or a missing service; false
// is left for commands unknown here and for a missing editor.
bool TTypicalOpsKind::HandleCommand(uint16_t command) {
  if (Editor == nullptr) return false;
  const std::string file = Editor->FileName();
  const int line = Editor->CaretLine() + 1;
  if (command >= kCmdFirstSourceAction && command <= kCmdLastSourceAction) {
    if (BlankEditorHooks.RunSourceTextAction)
      BlankEditorHooks.RunSourceTextAction(OwnerOf(*this), command, file, line, Editor->CaretColumn() + 1);
    return true;
  }
  switch (command) {
    case cmCompileSource:
      // A failed save ends the command, so the service does not work on a file that differs from
      // the text in the window.
      if (!SaveWhenModified()) return true;
      if (TypicalOpsServices.EditOperation) TypicalOpsServices.EditOperation(OwnerOf(*this), file, line);
      else ShowServicePending();
      // Puts the keyboard back into the text once the service returns.
      SetFocus(Editor->ControlWindow());
      return true;
    case cmChooseRoutine: {
      int chosen = 0;
      if (!TypicalOpsServices.ChooseOperation) ShowServicePending();
      else if (TypicalOpsServices.ChooseOperation(OwnerOf(*this), file, chosen) && chosen > 0)
        Editor->GoTo(-1, chosen - 1);
      return true;
    }
    case kCmdBatchCompile:
      if (!SaveWhenModified()) return true;
      if (!TypicalOpsServices.CompileOperations) ShowServicePending();
      else TypicalOpsServices.CompileOperations(file);
      return true;
    case cmExportProgramSet: {
      if (!SaveWhenModified()) return true;
      bool hasCode = false;
      if (!TypicalOpsServices.ExportOperationProgram) ShowServicePending();
      else if (OperationAtCaret(hasCode) && hasCode) TypicalOpsServices.ExportOperationProgram(Frame, file, line);
      return true;
    }
    case cmCompileAndRun:
      if (!SaveWhenModified()) return true;
      if (TypicalOpsServices.RunOperation) TypicalOpsServices.RunOperation(OwnerOf(*this), file, line);
      else ShowServicePending();
      SetFocus(Editor->ControlWindow());
      return true;
    default: return false;
  }
}

// F9 goes straight to HandleCommand without asking CommandEnabled; other keys are tried as
// source-text shortcuts.
void TTypicalOpsKind::KeyPressed(WPARAM key) {
  if (key == VK_F9) HandleCommand(cmCompileSource);
  else SysKeyPressed(key);
}

void TTypicalOpsKind::SysKeyPressed(WPARAM key) {
  if (TextPaneShell.RunShortcut) TextPaneShell.RunShortcut(OwnerOf(*this), kShortcutsSourceText, uint16_t(key));
}

bool TTypicalOpsKind::OpenDialog(std::string& fileName, int32_t& encoding) {
  return TypicalOpsFileDialog(Editor ? Editor->ControlWindow() : nullptr, false, fileName, encoding);
}

bool TTypicalOpsKind::SaveAsDialog(std::string& fileName, int32_t& encoding) {
  return TypicalOpsFileDialog(Editor ? Editor->ControlWindow() : nullptr, true, fileName, encoding);
}

void TTypicalOpsKind::FileSaved() {
  if (Editor == nullptr) return;
  // The option is written before the reload, so a reload that reads it finds the code page of the
  // file just saved.
  AppIniWriteBool(ShortStr("Options"), ShortStr("TipOpANSI"), Editor->Encoding() == kEncodingWindows);
  if (TypicalOpsServices.ReloadOperations) TypicalOpsServices.ReloadOperations();
}

bool OpenTypicalOpsInOutsideEditor(const std::string& path, const TTextPosition* position) {
  if (!UseOutsideEditor()) return false;
  // A file already open is moved to the position instead of getting a second window.
  if (HWND open = FindTextWindow(path)) {
    SendGoToPosition(open, position);
    return true;
  }
  return OpenFileInEditorFrame(std::make_unique<TTypicalOpsKind>(), path, position);
}
