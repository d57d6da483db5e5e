// Drives a real dialog from inside its modal loop: the steps run one after
// another from a timer once the dialog has shown itself (hand Shown to the
// dialog's shown hook); when none is left the dialog is cancelled.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "ui/dialog.h"

template <class Dialog>
struct TDialogSteps {
  static inline std::vector<std::function<void(Dialog&)>> Steps;
  static inline size_t Next = 0;
  static inline Dialog* Current = nullptr;
  static inline HWND CurrentWindow = nullptr;
  // The timer of the next step; a new start drops it, so that a timer left
  // from an earlier dialog cannot run the new steps early.
  static inline UINT_PTR Pending = 0;

  static void Start(std::vector<std::function<void(Dialog&)>> steps) {
    Stop();
    Steps = std::move(steps);
    Next = 0;
  }
  static void Stop() {
    if (Pending != 0) KillTimer(nullptr, Pending);
    Pending = 0;
  }
  static void Shown(TDialog& dialog) {
    Current = static_cast<Dialog*>(&dialog);
    CurrentWindow = dialog.HWnd;
    Pending = SetTimer(nullptr, 0, 20, &Run);
  }
  static void CALLBACK Run(HWND, UINT, UINT_PTR id, DWORD) {
    KillTimer(nullptr, id);
    if (id == Pending) Pending = 0;
    if (Next < Steps.size()) {
      Steps[Next++](*Current);
      Pending = SetTimer(nullptr, 0, 20, &Run);
    } else if (IsWindow(CurrentWindow)) {
      PostMessageA(CurrentWindow, WM_COMMAND, IDCANCEL, 0);
    }
  }
};

// Presses the dialog's OK button. A posted IDOK would only move the focus on
// while Enter moves it; the button's click closes the dialog. Cancel follows
// either way, so that a dialog OK did not close ends all the same. False when
// the dialog has no enabled OK.
inline bool PressOkThenCancel(TDialog& dialog) {
  TDialogButton* ok = dialog.BarButtonWithCommand(IDOK);
  const bool pressed = ok != nullptr && ok->HWnd != nullptr && IsWindowEnabled(ok->HWnd);
  if (pressed) PostMessageA(ok->HWnd, BM_CLICK, 0, 0);
  PostMessageA(dialog.HWnd, WM_COMMAND, IDCANCEL, 0);
  return pressed;
}

// A limit for a test that drives modal windows: once it has passed, the test
// fails and every dialog of the thread is cancelled, again each period until
// the limit is taken away, so that a window left open ends instead of hanging.
class TModalDeadline {
 public:
  explicit TModalDeadline(UINT milliseconds) : timer_(SetTimer(nullptr, 0, milliseconds, &Expired)) {
    passed_ = false;
  }
  ~TModalDeadline() { KillTimer(nullptr, timer_); }
  TModalDeadline(const TModalDeadline&) = delete;
  TModalDeadline& operator=(const TModalDeadline&) = delete;
  static bool Passed() { return passed_; }

 private:
  static inline bool passed_ = false;
  UINT_PTR timer_;

  static BOOL CALLBACK CancelDialog(HWND window, LPARAM) {
    char name[16] = {};
    if (GetClassNameA(window, name, sizeof name) && std::strcmp(name, "#32770") == 0)
      PostMessageA(window, WM_COMMAND, IDCANCEL, 0);
    return TRUE;
  }
  static void CALLBACK Expired(HWND, UINT, UINT_PTR, DWORD) {
    if (!passed_) ADD_FAILURE() << "a modal window was still open when the time limit passed";
    passed_ = true;
    EnumThreadWindows(GetCurrentThreadId(), &CancelDialog, 0);
  }
};
