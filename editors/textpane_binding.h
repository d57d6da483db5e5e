// The binding of the outside text editor control textpane3.dll: its 18
// entries by name, every call bracketed by the plug-in's envManageState and
// the plug-in's floating-point mode; the control's settings blob kept in
// "advedit.cfg"; its settings dialog through the environment plug-in.
// Without the binding the text editors fall back to the program's own.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/save_result.h"
#include "outside/textpane3/textpane3.h"

class TTextPaneLib {
 public:
  // Nil outside the Windows NT family, without the module or when an entry
  // is missing.
  static std::unique_ptr<TTextPaneLib> Create(const char* fileName);
  ~TTextPaneLib();
  TTextPaneLib(const TTextPaneLib&) = delete;
  TTextPaneLib& operator=(const TTextPaneLib&) = delete;

  void* CreateCtrl(const TTextPaneCreate& record) const;
  void DestroyCtrl(void* handle) const;
  HWND GetHWND(void* handle) const;
  bool LoadFile(void* handle, const std::wstring& file, int32_t& encoding) const;
  bool SaveFile(void* handle, const std::wstring& file, int32_t encoding) const;
  bool LoadText(void* handle, const std::wstring& text) const;
  void SetCaretPosition(void* handle, int32_t line, int32_t column) const;
  // Column and line of the caret, 0-based.
  bool GetPosition(void* handle, int32_t& column, int32_t& line) const;
  int32_t GetMode(void* handle, int32_t mode) const;
  bool ExecCommand(void* handle, int32_t command) const;
  bool CanExecCommand(void* handle, int32_t command) const;
  bool InsertText(void* handle, const std::wstring& text) const;
  int32_t GetLineCount(void* handle) const;
  // A line (selection false) or the selected text; false when there is none.
  bool GetLine(void* handle, int32_t line, bool selection, std::wstring& text) const;
  void ReloadTuneSettings(void* handle, const TTextPaneBlock& tune) const;
  int32_t PreparePrinting(void* handle, const TTextPanePrint& record) const;
  bool PrintingOver(void* handle) const;
  bool PrintPage(void* handle, HDC dc, uint32_t page) const;

 private:
  TTextPaneLib() = default;
  bool ResolveEntries();
  HMODULE module_ = nullptr;
  EdCreateCtrlProc createCtrl_ = nullptr;
  EdDestroyCtrlProc destroyCtrl_ = nullptr;
  EdGetHWNDProc getHWND_ = nullptr;
  EdLoadFileProc loadFile_ = nullptr;
  EdSaveFileProc saveFile_ = nullptr;
  EdLoadTextProc loadText_ = nullptr;
  EdSetCaretPositionProc setCaretPosition_ = nullptr;
  EdGetPositionProc getPosition_ = nullptr;
  EdGetModeProc getMode_ = nullptr;
  EdExecCommandProc execCommand_ = nullptr;
  EdCanExecCommandProc canExecCommand_ = nullptr;
  EdInsertTextProc insertText_ = nullptr;
  EdGetLineCountProc getLineCount_ = nullptr;
  EdGetLineProc getLine_ = nullptr;
  EdReloadTuneSettingsProc reloadTuneSettings_ = nullptr;
  EdPreparePrintingProc preparePrinting_ = nullptr;
  EdPrintingOverProc printingOver_ = nullptr;
  EdPrintPageProc printPage_ = nullptr;
};

// The calls into the control and the plug-in's settings entries run inside
// this bracket: envManageState, then the plug-in's floating-point mode;
// the program's mode afterwards.
class TTextPaneBracket {
 public:
  TTextPaneBracket();
  ~TTextPaneBracket();
  TTextPaneBracket(const TTextPaneBracket&) = delete;
  TTextPaneBracket& operator=(const TTextPaneBracket&) = delete;
};

// The module the program binds; tests point it elsewhere to run without.
extern const char* TextPaneFileName;
// The program option "use the outside editor" (on unless the user switched
// it off); the shell points it at its options.
extern bool (*OutsideEditorOption)();

bool CreateTextPaneLib();
void FreeTextPaneLib();
bool TextPaneLoaded();
TTextPaneLib* ProgramTextPaneLib();
// The binding exists and the option is on.
bool UseOutsideEditor();

// The program-wide settings blob and "advedit.cfg" in the current folder.
inline constexpr const char* kTuneSettingsFile = "advedit.cfg";
const std::vector<uint8_t>& TuneSettings();
TTextPaneBlock TuneSettingsBlock();
// Read at start-up (the file, when present, as it stands); written at the
// end when not empty (beside the file, then swapped in).
void ReloadTuneSettings();
TSaveResult StoreTuneSettings();
// The control's settings dialog; on acceptance the new blob and
// notification 50666 to the main window.
void EditTuneSettings(HWND owner);
