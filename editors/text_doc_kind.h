// What an outside editor window holds: a document kind tells the window its
// title, encodings, dialogs and the commands the editor does not know
// itself. The base answers as a plain file document in the DOS code page.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

class TTextPaneEditor;
class TWindowBase;

// Encoding codes of the editor (passed to the control).
enum : int32_t {
  kEncodingWindows = 1,
  kEncodingDos = 3,
  kEncodingUnicode = 5,
  kEncodingCompiledLibrary = 100,  // a save-as choice only
};

class TTextDocKind {
 public:
  virtual ~TTextDocKind() = default;
  void AttachFrame(TWindowBase* frame) { Frame = frame; }
  void AttachEditor(TTextPaneEditor* editor) { Editor = editor; }

  virtual std::string Title(const std::string& fileName) { return fileName; }
  virtual std::string IconName();
  virtual uint16_t WindowKind() { return 0; }
  virtual uint16_t HelpContext() { return 0; }
  // The main menu's command set of the window (TTextPaneShell); 0: none.
  virtual int ActionMenuSet() { return 0; }
  // Whether the set's compile items are enabled (asked as it turns on).
  virtual bool CompileItemsEnabled() { return true; }
  virtual bool UsesColouring() { return true; }
  virtual bool ControlFlag() { return false; }
  virtual bool CommandEnabled(uint16_t) { return false; }
  virtual bool HandleCommand(uint16_t) { return false; }
  virtual void KeyPressed(WPARAM) {}
  virtual void SysKeyPressed(WPARAM) {}
  virtual bool CanClose() { return true; }
  virtual void ControlDestroyed() {}
  virtual bool IsFileDocument() { return true; }
  virtual bool StandardFileCommands() { return true; }
  virtual int32_t DefaultEncoding() { return kEncodingDos; }
  virtual bool DetectEncoding() { return false; }
  virtual int32_t FileEncoding(const std::string&) { return kEncodingDos; }
  virtual bool AskForMissingFile() { return false; }
  virtual bool ShortLines() { return false; }
  virtual bool OpenDialog(std::string&, int32_t&) { return false; }
  virtual bool SaveAsDialog(std::string&, int32_t&) { return false; }
  virtual void FileOpened() {}
  virtual void FileSaved() {}
  virtual bool WatchFile() { return false; }

  TWindowBase* Frame = nullptr;
  TTextPaneEditor* Editor = nullptr;
};

// The save question of the file kinds: Yes saves (closing only when the
// save succeeded), No allows closing, Cancel refuses; a text without
// changes closes at once.
bool AskSaveChanges(TTextPaneEditor* editor);

// The system's open and save dialogs over text files, owned by the editor's
// control window; the chosen filter gives the encoding (the first Windows,
// the others DOS).
bool OpenTextFileDialog(TTextPaneEditor* editor, std::string& fileName, int32_t& encoding);
bool SaveTextFileDialog(TTextPaneEditor* editor, std::string& fileName, int32_t& encoding);
