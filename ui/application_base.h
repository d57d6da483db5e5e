// TApplicationBase: the base of the program's application object. It holds
// the main window, the accelerator table and the close request, makes and
// shows the main window, runs the program's one message loop with its
// filter and idle step, and runs windows and dialogs with uniform error
// reporting.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "core/root_object.h"
#include "core/short_str.h"

class TWindowBase;

class TApplicationBase : public TRootObject {
 public:
  // Stores the name and becomes the program-wide Application. Making the
  // main window is left to Init, because the virtual operations of the
  // derived type only answer once its constructor has finished.
  explicit TApplicationBase(const char* name);
  ~TApplicationBase() override;

  // FirstInstanceInit, then, while Status is 0, InstanceInit. The derived
  // type's factory calls it once the object is complete.
  void Init();

  // 0 ready; wsNoMainWindow; other negative values are window statuses.
  // After the loop: the quit message's word parameter.
  int32_t Status = 0;
  std::string Name;
  TWindowBase* MainWindow = nullptr;
  HACCEL AccelTable = nullptr;  // translated for the main window
  TWindowBase* KeyboardHandler = nullptr;
  uint16_t CloseCommand = 0;
  bool CloseRequested = false;
  // The show command of the main window's first show: the one given to the
  // process unless the main window's settings chose another.
  int ShowCommand = SW_SHOWDEFAULT;

  // ---- virtual operations, in slot order ----
  virtual void FirstInstanceInit();
  virtual void InstanceInit();
  // Constructs the main window object into MainWindow.
  virtual void InitMainWindow();
  virtual void Run();
  virtual void MessageLoop();
  // True when the message was consumed before translation.
  virtual bool FilterMessage(MSG& msg);
  virtual bool DialogMessage(MSG& msg);
  virtual bool TranslateAccelerators(MSG& msg);
  virtual bool TranslateMdiAccelerators(MSG& msg);
  // The window when its handle exists, else nil (the object is gone then).
  // cancelled: the window cancelled its own creation after telling the user.
  virtual TWindowBase* CreateWindowObject(TWindowBase* window, bool& cancelled);
  // Runs a dialog modally and disposes it; its result, 2 when it cannot run.
  virtual int RunModal(TWindowBase* dialog);
  // The object when its Status is 0; else reported, disposed and nil.
  virtual TWindowBase* CheckObject(TWindowBase* object);
  virtual void ReportError(int32_t status);
  virtual bool CanClose();
  virtual void IniFileName(ShortStr& name);
  virtual void PrivateIniFileName(ShortStr& name);
  // True when it did work (the loop then looks for messages again).
  virtual bool IdleAction();

  void SetKeyboardHandler(TWindowBase* window) { KeyboardHandler = window; }
  HWND KeyboardHandlerWindow();
  void RequestClose(uint16_t command);
  uint16_t TakeCloseCommand();
  static void ModuleFileName(ShortStr& name);
};

// The one application object; nil before it is made and after it is gone.
extern TApplicationBase* Application;

// The main window's handle when there is a live one, else nil.
HWND MainWindowHandle();
bool IsWindowsVersion6OrLater();

// Runs a dialog's modal execution; installed by the dialogs of the framework
// (a window object that is not a dialog cannot run modally: -1).
using ModalExecuteFunction = int (*)(TWindowBase* dialog);
extern ModalExecuteFunction ExecuteModalDialog;

// The environment plug-in's pre-translation, bound when the plug-in is
// loaded; nil until then, and the filter begins with the dialog keys.
using PreTranslateFunction = bool (*)(HWND mainWindow, MSG& msg);
extern PreTranslateFunction PluginPreTranslate;
