// The pumps that long operations run between their steps.
#include "ui/message_pumps.h"

#include "ui/application_base.h"

namespace {

bool Filtered(MSG& msg) { return Application && Application->FilterMessage(msg); }

void TranslateAndDispatch(MSG& msg) {
  TranslateMessage(&msg);
  DispatchMessageA(&msg);
}

// WM_SETCURSOR shows the wait cursor and input is dropped: the user cannot
// start new work while the operation runs. True when the message was used up.
bool SwallowedWhileBusy(const MSG& msg) {
  if (msg.message == WM_SETCURSOR) {
    SetCursor(LoadCursorA(nullptr, IDC_WAIT));
    return true;
  }
  return IsInputMessage(msg.message);
}

// A quit message taken here would be lost to the main loop, which would then
// never end: it is put back and the pump stops.
bool KeptQuit(const MSG& msg) {
  if (msg.message != WM_QUIT) return false;
  PostQuitMessage(int(msg.wParam));
  return true;
}

}  // namespace

bool IsInputMessage(UINT message) {
  return (message >= 0x0100 && message <= 0x0108) || (message >= 0x0200 && message <= 0x0209) ||
         (message >= 0x00A0 && message <= 0x00A9) || message == WM_TIMER;
}

void PumpOneMessage() {
  MSG msg{};
  if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE) && !KeptQuit(msg) && !Filtered(msg))
    TranslateAndDispatch(msg);
}

void DrainMessages() {
  MSG msg{};
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (KeptQuit(msg) || Filtered(msg)) return;
    TranslateAndDispatch(msg);
  }
}

void DrainMessagesBusy() {
  MSG msg{};
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (KeptQuit(msg)) return;
    if (SwallowedWhileBusy(msg) || Filtered(msg)) continue;
    TranslateAndDispatch(msg);
  }
}

void PumpMessagesFor(uint32_t milliseconds) {
  const DWORD start = GetTickCount();
  do {
    MSG msg{};
    if (!PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLEVENTS);
      continue;
    }
    if (KeptQuit(msg)) return;
    if (!SwallowedWhileBusy(msg)) TranslateAndDispatch(msg);
  } while (GetTickCount() - start < milliseconds);
}
