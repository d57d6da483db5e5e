// TApplicationBase: main window creation, the message loop with its filter
// and idle step, modal runs and the program-wide application pointer.
#include "ui/application_base.h"

#include <exception>

#include "core/app_ini.h"
#include "core/message_box.h"
#include "ui/clipboard_accelerators.h"
#include "ui/fpu_faults.h"
#include "ui/window_base.h"
#include "ui/window_procedures.h"

TApplicationBase* Application = nullptr;
ModalExecuteFunction ExecuteModalDialog = nullptr;
PreTranslateFunction PluginPreTranslate = nullptr;

namespace {

TApplicationBase* LiveApplication() { return IsValidPointer(Application) ? Application : nullptr; }

// What the message boxes and the INI helpers of core need to know about the
// windows; core cannot see the framework's types.
void InstallCoreServices() {
  BoxWindows.WindowHandleOf = [](TRootObject* window) -> HWND {
    auto* object = dynamic_cast<TWindowBase*>(window);
    return object ? object->HWnd : nullptr;
  };
  BoxWindows.IsMainWindowObject = [](TRootObject* window) {
    TApplicationBase* app = LiveApplication();
    return app && app->MainWindow && window == static_cast<TRootObject*>(app->MainWindow);
  };
  BoxWindows.MainWindowHandle = &MainWindowHandle;
  BoxWindows.ApplicationName = []() -> std::string {
    TApplicationBase* app = LiveApplication();
    return app ? app->Name : std::string();
  };
  AppIniNameQuery = [](ShortStr& name) {
    name = ShortStr();
    if (TApplicationBase* app = LiveApplication()) app->IniFileName(name);
  };
  AppPrivateIniNameQuery = [](ShortStr& name) {
    name = ShortStr();
    if (TApplicationBase* app = LiveApplication()) app->PrivateIniFileName(name);
  };
}

}  // namespace

TApplicationBase::TApplicationBase(const char* name) : Name(name ? name : "") {
  Application = this;
  InstallCoreServices();
}

TApplicationBase::~TApplicationBase() {
  // Normally the main window has closed itself; after a quit message from
  // elsewhere it is still here and goes with the application.
  DisposeObject(MainWindow);
  if (Application == this) Application = nullptr;
}

void TApplicationBase::Init() {
  // There is never a previous instance under 32-bit Windows.
  FirstInstanceInit();
  if (Status == 0) InstanceInit();
}

void TApplicationBase::FirstInstanceInit() {}

void TApplicationBase::InstanceInit() {
  InitMainWindow();
  bool cancelled = false;
  MainWindow = CreateWindowObject(MainWindow, cancelled);
  if (IsValidPointer(MainWindow))
    ShowWindow(MainWindow->HWnd, ShowCommand);
  else
    Status = wsNoMainWindow;
}

void TApplicationBase::InitMainWindow() {}

void TApplicationBase::Run() {
  if (Status != 0)
    ReportError(Status);
  else
    MessageLoop();
}

void TApplicationBase::MessageLoop() {
  MSG msg{};
  for (;;) {
    try {
      // Looked at before every take, so a request made while the loop
      // waited is acted on after the next message.
      if (CloseRequested) {
        CloseRequested = false;
        if (MainWindow && MainWindow->HWnd) PostMessageA(MainWindow->HWnd, WM_CLOSE, 0, 0);
      }
      if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) break;
        if (!FilterMessage(msg)) {
          TranslateMessage(&msg);
          DispatchMessageA(&msg);
        }
      } else if (!IdleAction()) {
        WaitMessage();
      }
    } catch (const ESilentAbort&) {
      // The silent abort ends an operation without a word.
    } catch (const std::exception& error) {
      if (OnHandlerFailure) OnHandlerFailure(nullptr, msg.message, error.what());
    } catch (...) {
      if (OnHandlerFailure) OnHandlerFailure(nullptr, msg.message, nullptr);
    }
    // Faults of the filter or the idle step; those of handlers were told
    // by the window procedure already.
    ReportPendingFpuFault();
  }
  Status = int32_t(msg.wParam);
}

bool TApplicationBase::FilterMessage(MSG& msg) {
  if (PluginPreTranslate && PluginPreTranslate(MainWindowHandle(), msg)) return true;
  return DialogMessage(msg) || TranslateMdiAccelerators(msg) || TranslateAccelerators(msg);
}

bool TApplicationBase::DialogMessage(MSG& msg) {
  HWND window = KeyboardHandlerWindow();
  if (!window) return false;
  return IsDialogMessageA(window, &msg) || TranslateClipboardAccelerators(window, msg);
}

bool TApplicationBase::TranslateAccelerators(MSG& msg) {
  return AccelTable && MainWindow && MainWindow->HWnd &&
         TranslateAcceleratorA(MainWindow->HWnd, AccelTable, &msg);
}

bool TApplicationBase::TranslateMdiAccelerators(MSG& msg) {
  TWindowBase* client = MainWindow ? MainWindow->ClientWindow() : nullptr;
  return client && client->HWnd && TranslateMDISysAccel(client->HWnd, &msg);
}

TWindowBase* TApplicationBase::CheckObject(TWindowBase* object) {
  if (!object) return nullptr;
  if (object->Status == 0) return object;
  ReportError(object->Status);
  DisposeObject(object);
  return nullptr;
}

TWindowBase* TApplicationBase::CreateWindowObject(TWindowBase* window, bool& cancelled) {
  cancelled = false;
  if (!CheckObject(window)) return nullptr;
  if (window->CreateHandle()) return window;
  // The window has told the user already when it cancelled itself.
  if (window->Status == wsCancelled)
    cancelled = true;
  else
    ReportError(window->Status);
  DisposeObject(window);
  return nullptr;
}

int TApplicationBase::RunModal(TWindowBase* dialog) {
  if (!CheckObject(dialog)) return IDCANCEL;
  int result = ExecuteModalDialog ? ExecuteModalDialog(dialog) : -1;
  if (result < 0) {
    ReportError(result);
    result = IDCANCEL;
  }
  DisposeObject(dialog);
  return result;
}

void TApplicationBase::ReportError(int32_t) {}

bool TApplicationBase::CanClose() { return !MainWindow || MainWindow->CanClose(); }

void TApplicationBase::IniFileName(ShortStr& name) { name = ShortStr(); }

void TApplicationBase::PrivateIniFileName(ShortStr& name) { name = ShortStr(); }

bool TApplicationBase::IdleAction() { return false; }

HWND TApplicationBase::KeyboardHandlerWindow() {
  if (KeyboardHandler && KeyboardHandler->HWnd) return KeyboardHandler->HWnd;
  HWND main = MainWindowHandle();
  // A disabled main window means a modal dialog runs its own loop.
  if (!main || !IsWindowEnabled(main)) return nullptr;
  HWND active = GetActiveWindow();
  if (active && active != main && (GetWindowLongA(active, GWL_STYLE) & WS_POPUP)) return active;
  return nullptr;
}

void TApplicationBase::RequestClose(uint16_t command) {
  CloseRequested = true;
  CloseCommand = command;
}

uint16_t TApplicationBase::TakeCloseCommand() {
  uint16_t command = CloseCommand;
  CloseCommand = 0;
  return command;
}

void TApplicationBase::ModuleFileName(ShortStr& name) {
  char path[MAX_PATH + 1] = {};
  DWORD length = GetModuleFileNameA(nullptr, path, ShortStr::MaxLength + 1);
  name = ShortStr(std::string_view(path, length > ShortStr::MaxLength ? ShortStr::MaxLength : length));
}

HWND MainWindowHandle() {
  TApplicationBase* app = LiveApplication();
  if (!app || !IsValidPointer(app->MainWindow)) return nullptr;
  HWND handle = app->MainWindow->HWnd;
  return handle && IsWindow(handle) ? handle : nullptr;
}

bool IsWindowsVersion6OrLater() {
  OSVERSIONINFOA info{};
  info.dwOSVersionInfoSize = sizeof info;
  return GetVersionExA(&info) && info.dwMajorVersion >= 6;
}
