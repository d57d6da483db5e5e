// The binding of the outside find and output-pane control seekpane3.dll: the
// module with its 14 entries resolved by name, and thin owners of its find
// environment and of a pane. Every call into the control is preceded by the
// environment plug-in's envManageState. Texts given to the control are
// UTF-16, made from the program's ANSI code page.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <string_view>

#include "outside/seekpane3/seekpane3.h"

class TSeekPaneLib {
 public:
  // Nil without the plug-in's envManageState, without the module or when
  // any entry is missing.
  static std::unique_ptr<TSeekPaneLib> Create(const char* fileName);
  ~TSeekPaneLib();
  TSeekPaneLib(const TSeekPaneLib&) = delete;
  TSeekPaneLib& operator=(const TSeekPaneLib&) = delete;

  void ManageState() const;

  FfcCreateEnvProc CreateEnv = nullptr;
  FfcDestroyEnvProc DestroyEnv = nullptr;
  FfcSetEnvPropProc SetEnvProp = nullptr;
  FfcGetEnvPropProc GetEnvProp = nullptr;
  FfcEnvEventProc EnvEvent = nullptr;
  FfcCreateOutputProc CreateOutput = nullptr;
  FfcCreateChildOutputProc CreateChildOutput = nullptr;
  FfcDestroyOutputProc DestroyOutput = nullptr;
  FfcSetOutPropProc SetOutProp = nullptr;
  FfcGetOutPropProc GetOutProp = nullptr;
  FfcRegOutputAttrProc RegOutputAttr = nullptr;
  FfcOutputTextProc OutputText = nullptr;
  FfcGoFindProc GoFind = nullptr;
  FfcGoSilentFindProc GoSilentFind = nullptr;

 private:
  TSeekPaneLib() = default;
  bool ResolveEntries();
  HMODULE module_ = nullptr;
};

class TFindEnv {
 public:
  static std::unique_ptr<TFindEnv> Create(const TSeekPaneLib& lib);
  ~TFindEnv();
  TFindEnv(const TFindEnv&) = delete;
  TFindEnv& operator=(const TFindEnv&) = delete;

  bool SetProp(int property, const void* value) const;
  bool GetProp(int property, void* result) const;
  bool Event(int event, const void* data, void* result) const;
  bool GoFind() const;
  bool GoSilentFind(const TSeekSilentRequest& request) const;
  void* Handle() const { return handle_; }

 private:
  TFindEnv(const TSeekPaneLib& lib, void* handle) : lib_(lib), handle_(handle) {}
  const TSeekPaneLib& lib_;
  void* handle_;
};

class TFindOutput {
 public:
  static std::unique_ptr<TFindOutput> Create(const TSeekPaneLib& lib, const TSeekPaneRecord& record);
  ~TFindOutput();
  TFindOutput(const TFindOutput&) = delete;
  TFindOutput& operator=(const TFindOutput&) = delete;

  bool SetProp(int property, const void* value) const;
  bool GetProp(int property, void* result) const;
  bool OutputText(const std::wstring& text, uint32_t attribute) const;
  void* Handle() const { return handle_; }

 private:
  TFindOutput(const TSeekPaneLib& lib, void* handle) : lib_(lib), handle_(handle) {}
  const TSeekPaneLib& lib_;
  void* handle_;
};

// Texts between the program's ANSI code page and the control's UTF-16.
std::wstring AnsiToWide(std::string_view text);
std::string WideToAnsi(const wchar_t* text);
