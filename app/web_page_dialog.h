// TWebPageDialog: a page shown in the plug-in's browser inside a built
// dialog, with an OK button and the About help topic.
#pragma once

#include <cstdint>
#include <string>

#include "ui/dialog.h"

// The browser's host window: the plug-in's browser fills it. A browser that
// cannot be made fails the window's creation.
class TWebBrowserControl : public TWindow {
 public:
  // Covers lines by columns of the parent dialog's grid from its first
  // column and line.
  TWebBrowserControl(TWindowBase* parent, int lines, int columns, std::string address);

  const char* ClassName() override { return "WBCtl"; }
  void OnCreate(TMessage& msg) override;
  void OnSize(TMessage& msg) override;
  void OnDestroy(TMessage& msg) override;

  // The plug-in's browser handle; 0 before creation.
  int32_t Browser() const { return browser_; }
  // Whether the browser took the address.
  bool Loaded() const { return loaded_; }

 private:
  std::string address_;
  int32_t browser_ = 0;
  bool loaded_ = false;
};

// Called once the dialog's controls exist (tests drive the dialog from it).
extern void (*WebPageDialogShownHook)(TDialog& dialog);

class TWebPageDialog : public TDialog {
 public:
  TWebPageDialog(TWindowBase* parent, const char* templateName, int width, int height, const char* title,
                 uint8_t barKind, int lines, int columns, std::string address);

  // Shows the page at the address modally; nil parent: the main window.
  // The dialog's result, 2 when it could not be shown.
  static int Create(TWindowBase* parent, int lines, int columns, const std::string& address, const std::string& title);

  bool BuildControls() override;
  void SetupControls() override;

  TWebBrowserControl* Control = nullptr;  // owned by the dialog's children

 private:
  int lines_, columns_;
  std::string address_;
};
