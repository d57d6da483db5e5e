// Acting in Wine's real common file dialogs as the user would: a thread
// timer finds the dialog of the thread by its class and runs a step in it.
#pragma once

#include <windows.h>
#include <dlgs.h>

#include <functional>
#include <string>

namespace file_dialog_step {

constexpr int kPollMs = 50;
constexpr int kPollLimit = 400;  // 20 seconds under emulation

// ---- running a step inside a common dialog ----

inline BOOL CALLBACK FindDialogOfThread(HWND window, LPARAM data) {
  char cls[16] = {};
  GetClassNameA(window, cls, sizeof cls);
  if (std::string(cls) == "#32770" && IsWindowVisible(window)) {
    *reinterpret_cast<HWND*>(data) = window;
    return FALSE;
  }
  return TRUE;
}

inline HWND ThreadDialog() {
  HWND found = nullptr;
  EnumThreadWindows(GetCurrentThreadId(), &FindDialogOfThread, reinterpret_cast<LPARAM>(&found));
  return found;
}

// The step runs once the dialog is there (polled from a thread timer,
// which the dialog's own loop dispatches); a dialog that never comes ends
// the polling after the limit.
struct DialogStep {
  static inline std::function<void(HWND)> Step;
  static inline int Polls = 0;
  static inline bool Ran = false;
  explicit DialogStep(std::function<void(HWND)> step) {
    Step = std::move(step);
    Polls = 0;
    Ran = false;
    SetTimer(nullptr, 0, kPollMs, &Tick);
  }
  static void CALLBACK Tick(HWND, UINT, UINT_PTR id, DWORD) {
    HWND dialog = ThreadDialog();
    // The explorer dialog fills its list after it shows: give it a few rounds.
    if ((!dialog || Polls < 6) && ++Polls < kPollLimit) return;
    KillTimer(nullptr, id);
    if (!dialog) return;
    Ran = true;
    Step(dialog);
  }
};

// Types the name into the file-name field (a combo box in the explorer
// dialog, an edit in older ones) and confirms.
inline void ChooseName(HWND dialog, const std::string& name) {
  SetDlgItemTextA(dialog, GetDlgItem(dialog, cmb13) ? cmb13 : edt1, name.c_str());
  PostMessageA(dialog, WM_COMMAND, IDOK, 0);
}

}  // namespace file_dialog_step
