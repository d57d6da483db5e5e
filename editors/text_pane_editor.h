// The program's object around one outside editor control: the control
// window (subclassed for the program's keys and messages), the document's
// file and encoding, the caret and modified state the control reports,
// saving with a ".bak" copy, re-encoding, watching the file on disk
// (timer 1212) and the editing commands.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>

#include "editors/text_doc_kind.h"
#include "editors/text_pane_shell.h"
#include "editors/textpane_binding.h"
#include "editors/textpane_colouring.h"

inline constexpr UINT_PTR kFileWatchTimer = 1212;
inline constexpr UINT kFileWatchPeriodMs = 1000;

class TTextPaneEditor {
 public:
  // Nil without the binding or without a kind.
  static std::unique_ptr<TTextPaneEditor> Create(const std::string& fileName, TTextDocKind* kind);
  ~TTextPaneEditor();
  TTextPaneEditor(const TTextPaneEditor&) = delete;
  TTextPaneEditor& operator=(const TTextPaneEditor&) = delete;

  // Makes the control in the owner window and loads the document; false
  // when either fails.
  bool CreateControl(HWND owner, HWND statusWindow);
  bool LoadInitial();
  bool LoadFile(const std::string& fileName, int32_t encoding);
  bool SaveFile(const std::string& fileName, int32_t encoding);

  const std::string& FileName() const { return fileName_; }
  int32_t Encoding() const { return encoding_; }
  int32_t CaretColumn() const { return caretColumn_; }
  int32_t CaretLine() const { return caretLine_; }
  bool IsModified() const { return modified_; }
  void SetModified(bool modified);
  void SetEncoding(int32_t encoding);
  int32_t DocumentEncoding() const;
  // 0-based; a negative value keeps the current column or line.
  void GoTo(int32_t column, int32_t line);
  bool InsertMode() const;
  int32_t LineCount() const;
  // A line as 8-bit text of at most 255 characters.
  // The line's text in the program's code page, cut to limit characters.
  std::string LineText(int32_t line, std::size_t limit = 255) const;
  bool LoadText(const std::string& text);
  bool InsertText(const std::string& text);
  bool Save();
  bool SaveAs();
  bool OpenOther();
  // Every line in order, as a compiled library (".lvc" added when the name
  // has no extension).
  bool SaveAsCompiledLibrary(const std::string& fileName);
  void ReloadSettings();
  void CheckFileChanged();
  HWND ControlWindow() const { return window_; }
  bool HasSelection() const;
  // Printing through the control: the page count for the page rectangle
  // (logical units of the device context), each page, the end.
  int32_t PreparePrinting(HDC dc, const RECT& page, bool selectionOnly) const;
  bool PrintPage(HDC dc, int page) const;
  void PrintingOver() const;
  // A printout may outlive its window (the preview): it asks first.
  static bool IsLive(const TTextPaneEditor* editor);
  TTextDocKind* Kind() const { return kind_; }

  bool CommandEnabled(uint16_t command);
  bool HandleCommand(uint16_t command);
  // Message 2052: 1-based line (high word) and column (low word); flags
  // 1 last line, 2 paste, 4 post command 1040.
  void GoToPositionMessage(WPARAM flags, LPARAM position);
  void RepaintStatus() const;
  std::string EncodingPaneText() const;
  // The window's command set in the main menu (nil: none).
  TViewCommandSet* MenuSet() const { return menu_.get(); }

 private:
  TTextPaneEditor(TTextPaneLib& lib, const std::string& fileName, TTextDocKind* kind);
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);
  void RememberFileTime(const std::string& fileName);
  bool Exec(int32_t code);
  bool CanExec(int32_t code) const;
  // The link commands' menu texts name what the caret is on.
  void NameMenuItem(uint16_t command, uint16_t textId, const std::string& name, const char* key);
  bool PositionOperation(int operation, bool withPlace, int value = 0);

  TTextPaneLib& lib_;
  void* handle_ = nullptr;
  HWND window_ = nullptr;
  HWND owner_ = nullptr;
  HWND status_ = nullptr;
  std::string fileName_;
  int32_t encoding_ = kEncodingDos;
  int32_t caretColumn_ = -1, caretLine_ = -1;
  bool modified_ = false;
  WNDPROC controlProc_ = nullptr;
  TTextDocKind* kind_ = nullptr;
  std::unique_ptr<TColourContext> colour_;
  FILETIME fileTime_{};
  UINT_PTR timer_ = 0;
  std::unique_ptr<TViewCommandSet> menu_;
  friend class TAdvEditFrame;
  void NoticeFromControl(WPARAM changed, LPARAM position);
};

// The answer to a search that found nothing (message 32991): Retry (1)
// searches again from the start.
LRESULT SearchNotFoundPrompt(HWND owner, const wchar_t* text);
