// Program-wide input state of the table views.
#include "reports/table_view_modal.h"

#include "core/message_box.h"
#include "reports/table_view.h"

// Nested requests are counted: the first DisableInput clears Allowed and disables one window, and
// the EnableInput that brings the count back to zero undoes both. TakeOverInputState and
// RestoreInputState set the whole record aside and put it back.
TInputState InputState;

bool InputAllowed() { return InputState.Allowed; }

void DisableInput() {
  if (++InputState.DisableCount != 1) return;
  InputState.Allowed = false;
  HWND main = BoxWindows.MainWindowHandle ? BoxWindows.MainWindowHandle() : nullptr;
  HWND target = nullptr;
  if (main && IsWindowEnabled(main))
    target = main;
  else if (ActiveTableView && ActiveTableView->HWnd)
    target = TableViewFrame(ActiveTableView);
  if (target) {
    EnableWindow(target, FALSE);
    InputState.DisabledWindow = target;
  }
}

void EnableInput() {
  // A surplus call leaves the count at zero, so the next DisableInput still counts as the first.
  if (InputState.DisableCount <= 0) {
    InputState.DisableCount = 0;
    return;
  }
  if (--InputState.DisableCount != 0) return;
  InputState.Allowed = true;
  // The window may have been destroyed in the meantime.
  if (InputState.DisabledWindow && IsWindow(InputState.DisabledWindow)) EnableWindow(InputState.DisabledWindow, TRUE);
  InputState.DisabledWindow = nullptr;
}

TInputState TakeOverInputState() {
  TInputState taken = InputState;
  InputState = TInputState{};
  return taken;
}

void RestoreInputState(const TInputState& state) { InputState = state; }

void TableViewUnitInit() { InputState = TInputState{}; }
