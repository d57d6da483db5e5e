// The progress window a script shows while it runs: a small modeless window
// over the program's main window with the title as its caption, the text
// below, and a button with which the user asks the script to stop. Each
// update handles the window's pending messages, so that it paints and sees
// the button while the script keeps the thread busy.
#include <windows.h>

#include <new>

#include "outside/lvplug8/lvplug8.h"
#include "outside/lvplug8/lvplug8_state.h"
#include "outside/textpane3/dialog_template.h"

namespace {

enum : WORD { kTextId = 101 };

struct TProgress {
  HWND Window = nullptr;
  bool Cancelled = false;
};

INT_PTR CALLBACK ProgressProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* progress = reinterpret_cast<TProgress*>(GetWindowLongPtrW(window, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG:
      SetWindowLongPtrW(window, DWLP_USER, lParam);
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDCANCEL && progress) {
        progress->Cancelled = true;
        EnableWindow(GetDlgItem(window, IDCANCEL), FALSE);
        return TRUE;
      }
      break;
    case WM_CLOSE:
      // Closing asks to stop; the window goes with the run.
      if (progress) progress->Cancelled = true;
      return TRUE;
  }
  return FALSE;
}

HWND CreateProgressWindow(TProgress& progress, HWND owner) {
  TDialogTemplate form(L"", 220, 58);
  form.Item(L"STATIC", L"", SS_LEFT | SS_NOPREFIX, 7, 7, 206, 24, kTextId);
  form.Item(L"BUTTON", L"Прервать", BS_PUSHBUTTON | WS_TABSTOP, 163, 37, 50, 14, IDCANCEL);
  return CreateDialogIndirectParamW(PluginModule(), form.Get(), owner, ProgressProc,
                                    reinterpret_cast<LPARAM>(&progress));
}

void HandlePendingMessages(HWND window) {
  MSG message;
  while (IsWindow(window) && PeekMessageA(&message, window, 0, 0, PM_REMOVE))
    if (!IsDialogMessageA(window, &message)) {
      TranslateMessage(&message);
      DispatchMessageA(&message);
    }
}

}  // namespace

// A handle of a progress window not yet shown; 0 when memory is short.
extern "C" DWORD_PTR WINAPI envProgressWinAlloc() {
  return reinterpret_cast<DWORD_PTR>(new (std::nothrow) TProgress);
}

// Shows the window (made on the first update) with the two texts; 0 when
// the user asked to stop, or for a handle of 0.
extern "C" int WINAPI envProgressWinUpdate(DWORD_PTR handle, HWND mainWindow, const char* title, const char* text) {
  auto* progress = reinterpret_cast<TProgress*>(handle);
  if (!progress) return 0;
  if (!progress->Window || !IsWindow(progress->Window)) {
    progress->Window = CreateProgressWindow(*progress, IsWindow(mainWindow) ? mainWindow : nullptr);
    if (!progress->Window) return progress->Cancelled ? 0 : 1;
  }
  SetWindowTextA(progress->Window, title ? title : "");
  SetDlgItemTextA(progress->Window, kTextId, text ? text : "");
  if (!IsWindowVisible(progress->Window)) ShowWindow(progress->Window, SW_SHOWNOACTIVATE);
  UpdateWindow(progress->Window);
  HandlePendingMessages(progress->Window);
  return progress->Cancelled ? 0 : 1;
}

extern "C" void WINAPI envProgressWinFree(DWORD_PTR handle) {
  auto* progress = reinterpret_cast<TProgress*>(handle);
  if (!progress) return;
  if (progress->Window && IsWindow(progress->Window)) DestroyWindow(progress->Window);
  delete progress;
}
