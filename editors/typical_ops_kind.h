// A typical-operations file in an outside editor window: the operation at
// the caret line is edited (F9), run, exported or checked through the
// typical-operations services; the file is compiled in a batch; saving
// keeps the program's TipOpANSI option in step with the file's code page.
#pragma once

#include <cstdint>
#include <string>

#include "editors/text_doc_kind.h"
#include "ui/dialog_utils.h"

// Texts of the file dialog that opens a typical-operations file.
enum : std::uint16_t { kTextTypicalOpsFiles = 14614, kTextOpenTypicalOps = 14615 };

// What the kind asks of the typical operations; unbound entries tell the
// user the service is not available yet (the lookup finds nothing).
struct TTypicalOpsServices {
  // The operation holding a line (from 1) of a file; hasCode when it has
  // a program.
  bool (*OperationAtLine)(const std::string& file, int line, bool& hasCode) = nullptr;
  void (*EditOperation)(HWND owner, const std::string& file, int line) = nullptr;
  void (*RunOperation)(HWND owner, const std::string& file, int line) = nullptr;
  // The line (from 1) of the operation the user chose in the file.
  bool (*ChooseOperation)(HWND owner, const std::string& file, int& line) = nullptr;
  void (*ExportOperationProgram)(TWindowBase* window, const std::string& file, int line) = nullptr;
  void (*ReloadOperations)() = nullptr;
  // The batch compile of the file's operations with the default options.
  void (*CompileOperations)(const std::string& file) = nullptr;
};
extern TTypicalOpsServices TypicalOpsServices;

class TTypicalOpsKind : public TTextDocKind {
 public:
  std::string Title(const std::string& fileName) override;
  uint16_t HelpContext() override { return 703; }
  int ActionMenuSet() override { return 5; }
  bool CommandEnabled(uint16_t command) override;
  bool HandleCommand(uint16_t command) override;
  void KeyPressed(WPARAM key) override;
  void SysKeyPressed(WPARAM key) override;
  bool CanClose() override { return AskSaveChanges(Editor); }
  int32_t DefaultEncoding() override;
  bool ShortLines() override { return true; }
  bool OpenDialog(std::string& fileName, int32_t& encoding) override;
  bool SaveAsDialog(std::string& fileName, int32_t& encoding) override;
  void FileSaved() override;
  bool WatchFile() override { return true; }

 private:
  bool SaveWhenModified();
  // The operation at the caret line; greys the main menu's 1012 and 1022
  // when it has no program.
  bool OperationAtCaret(bool& hasCode);
};

// The program's [Options] TipOpANSI: typical-operations files in the
// Windows code page.
bool TypicalOpsInWindowsCodePage();

// The open and save dialogs of typical-operations files (filters: the
// files' own, all files in Windows, all files in DOS); the name comes back
// full and upper-cased.
bool TypicalOpsFileDialog(HWND owner, bool save, std::string& fileName, int32_t& encoding);

// Opens a typical-operations file in an outside editor window (or moves the
// open one) at the position; false when the outside editor is not in use
// or the window could not load the file.
bool OpenTypicalOpsInOutsideEditor(const std::string& path, const TTextPosition* position);
