// The document kinds of the outside editor windows: library sources, script
// source programs, log files, read-only text views and plain text files.
#pragma once

#include <string>
#include <vector>

#include "editors/text_doc_kind.h"

// The program named by the leading comment lines of a library source:
// "// ... #RUN: name" (or "#RUN: \"name\""), looked for only while lines
// begin with "//"; empty when there is none.
std::string FindRunDirective(const std::vector<std::string>& lines);

class TSourceKindBase : public TTextDocKind {
 public:
  uint16_t HelpContext() override { return 4000; }
  bool CommandEnabled(uint16_t command) override;
  bool HandleCommand(uint16_t command) override;
  void KeyPressed(WPARAM key) override;
  void SysKeyPressed(WPARAM key) override;
  bool CanClose() override;
  bool DetectEncoding() override { return true; }
  int32_t FileEncoding(const std::string& file) override;
  bool ShortLines() override { return true; }
  bool OpenDialog(std::string& fileName, int32_t& encoding) override;
  bool SaveAsDialog(std::string& fileName, int32_t& encoding) override;
  bool WatchFile() override { return true; }

 protected:
  virtual bool SourceProgram() const = 0;
  std::string NamePart() const;
  bool SaveWhenModified();
};

class TLibrarySourceKind : public TSourceKindBase {
 public:
  std::string Title(const std::string& fileName) override;
  int ActionMenuSet() override { return 6; }
  void FileSaved() override;
  // The text filters with compiled libraries third.
  bool SaveAsDialog(std::string& fileName, int32_t& encoding) override;

 protected:
  bool SourceProgram() const override { return false; }
};

class TScriptSourceKind : public TSourceKindBase {
 public:
  std::string Title(const std::string& fileName) override;
  // The library editor's set with the compile state: compile, compiler
  // settings, program set export and file options.
  int ActionMenuSet() override { return 8; }

 protected:
  bool SourceProgram() const override { return true; }
};

class TLogFileKind : public TTextDocKind {
 public:
  explicit TLogFileKind(bool dos) : dos_(dos) {}
  std::string Title(const std::string& fileName) override;
  uint16_t HelpContext() override { return 4000; }
  int ActionMenuSet() override { return 7; }
  bool CommandEnabled(uint16_t command) override;
  bool HandleCommand(uint16_t command) override;
  void KeyPressed(WPARAM key) override;
  void SysKeyPressed(WPARAM key) override { KeyPressed(key); }
  bool CanClose() override;
  bool StandardFileCommands() override { return false; }
  int32_t DefaultEncoding() override { return dos_ ? kEncodingDos : kEncodingWindows; }
  void FileOpened() override;

 private:
  bool dos_;
};

class TTextViewKind : public TTextDocKind {
 public:
  TTextViewKind(std::string title, bool dos) : title_(std::move(title)), dos_(dos) {}
  std::string Title(const std::string&) override { return title_; }
  uint16_t HelpContext() override { return 1405; }
  bool UsesColouring() override { return false; }
  bool ControlFlag() override { return true; }
  bool CanClose() override;
  bool StandardFileCommands() override { return false; }
  int32_t DefaultEncoding() override { return dos_ ? kEncodingDos : kEncodingWindows; }

 private:
  std::string title_;
  bool dos_;
};

class TTextFileKind : public TTextDocKind {
 public:
  // Encoding mode: 0 by the program option, 1 Windows, 2 DOS, 3 Unicode.
  TTextFileKind(bool remember, int encodingMode) : remember_(remember), mode_(encodingMode) {}
  std::string Title(const std::string& fileName) override;
  uint16_t HelpContext() override { return 1008; }
  int ActionMenuSet() override { return 4; }
  bool UsesColouring() override { return false; }
  bool CanClose() override;
  int32_t DefaultEncoding() override;
  bool AskForMissingFile() override { return true; }
  bool OpenDialog(std::string& fileName, int32_t& encoding) override;
  bool SaveAsDialog(std::string& fileName, int32_t& encoding) override;

 private:
  bool remember_;
  int mode_;
};

