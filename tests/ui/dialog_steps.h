// Drives a real dialog from inside its modal loop: the steps run one after
// another from a timer once the dialog has shown itself (hand Shown to the
// dialog's shown hook); when none is left the dialog is cancelled.
#pragma once

#include <windows.h>

#include <functional>
#include <vector>

class TDialog;

template <class Dialog>
struct TDialogSteps {
  static inline std::vector<std::function<void(Dialog&)>> Steps;
  static inline size_t Next = 0;
  static inline Dialog* Current = nullptr;

  static void Start(std::vector<std::function<void(Dialog&)>> steps) {
    Steps = std::move(steps);
    Next = 0;
  }
  static void Shown(TDialog& dialog) {
    Current = static_cast<Dialog*>(&dialog);
    SetTimer(nullptr, 0, 20, &Run);
  }
  static void CALLBACK Run(HWND, UINT, UINT_PTR id, DWORD) {
    KillTimer(nullptr, id);
    if (Next < Steps.size()) {
      Steps[Next++](*Current);
      SetTimer(nullptr, 0, 20, &Run);
    } else {
      PostMessageA(Current->HWnd, WM_COMMAND, IDCANCEL, 0);
    }
  }
};
