// Options of script library and source files, kept by the environment
// plug-in in description files named after a group prefix in the library
// folder: reading and storing them, the options dialog for one file or
// several, the code page bit that decides how a source is read, and the
// selections of files by options.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/short_str.h"
#include "ui/dialog.h"

class TComboField;

// File kinds.
enum : int { kFileKindLibrary = 1, kFileKindSource = 2 };
// Set: the file is in code page 1251, clear: 866.
inline constexpr uint32_t kOptionWindowsCodePage = 0x01;
// The bits each dialog edits.
inline constexpr uint32_t kLibraryDialogBits = 0xFF;
inline constexpr uint32_t kSourceDialogBits = kOptionWindowsCodePage;
inline constexpr size_t kLongestPrefix = 31;

// The name under which the plug-in knows a file: a library inside the
// library folder, a source inside the source folder, else the name part;
// upper case, "\" between folders.
ShortStr FileOptionsName(int kind, const ShortStr& name);
// Where files of a kind are chosen: the library folder, the full source
// folder, else empty.
ShortStr FileOptionsFolder(int kind);

bool SourceFileOptions(int kind, const ShortStr& name, uint32_t& options, ShortStr& prefix);
bool SetSourceFileOptions(int kind, const ShortStr& name, uint32_t options, const ShortStr& prefix);
// A source program's options; 0 when they cannot be read.
uint32_t SourceFileOption(const ShortStr& name);
// Stores them; a failure shows text 15342 with the file and the
// description file.
bool StoreFileOptions(HWND window, int kind, const ShortStr& name, const ShortStr& prefix, uint32_t options);
// The plug-in's prefixes in its order; one empty text when there are none.
std::vector<std::string> FileOptionPrefixes();
// The files of a kind whose options masked equal value.
bool SelectFilesByOption(int kind, uint32_t mask, uint32_t value, std::vector<std::string>& files);

// The file group choice of a kind in its folder (the plug-in's dialog);
// tests put their own.
extern bool (*SelectFileGroup)(HWND owner, int kind, std::vector<std::string>& files);

// What several files have in common: a bit on which all agree keeps the
// first file's value, others are 0; the prefix when all have the same.
struct TFileOptionsValue {
  uint32_t Options = 0;
  std::string Prefix;
};
TFileOptionsValue CommonFileOptions(const std::vector<TFileOptionsValue>& files);

#pragma pack(push, 1)
struct TFileOptionsRecord {
  uint16_t LibraryCheck = 0;   // none, bit 8, bit 4, both
  uint16_t LibraryCalls = 0;   // bit 0x10, bit 0x20, neither
  uint16_t LibraryFlags = 0;   // 0x02, 0x40, 0x80 as bits 0, 1, 2
  uint16_t CodePage = 0;       // 1: code page 1251
  uint8_t Prefix[kLongestPrefix + 1] = {};
};
#pragma pack(pop)

class TFileOptionsDialog : public TDialog {
 public:
  TFileOptionsDialog(TWindowBase* parent, const char* templateName, int width, int height, const char* title,
                     uint8_t barKind, bool library)
      : TDialog(parent, templateName, width, height, title, barKind), Library(library) {}
  bool Library = false;
  TComboField* CodePageField = nullptr;
  TComboField* PrefixField = nullptr;

  bool BuildControls() override;
  bool CanClose() override;
  // The record the dialog transfers (the library choices only for libraries).
  static void ToRecord(uint32_t options, const std::string& prefix, TFileOptionsRecord& record);
  static uint32_t FromRecord(const TFileOptionsRecord& record, uint32_t options, bool library, std::string& prefix);
};

// The dialog over options and prefix; false on Cancel. title: the file's
// name or the number of files.
bool RunFileOptionsDialog(HWND window, int kind, const std::string& title, uint32_t& options, std::string& prefix);
// One file: its dialog and the store; windowsCodePage comes back from the
// final options. False on Cancel or a failed store.
bool EditLibraryFileOptions(HWND window, const ShortStr& name, bool& windowsCodePage);
bool EditSourceFileOptions(HWND window, const ShortStr& name, bool& windowsCodePage);
// Commands 13613 (libraries) and 13614 (sources): the files the user picks
// in the kind's folder, the dialog over one or their common options, the
// result stored to each (the first failure stops).
void FileOptionsCommand(int kind, HWND window);
