// TDocWindow: answers the main window's private messages through virtual
// operations that document windows override.
#include "ui/doc_window.h"

#include <algorithm>
#include <cstring>

// Turns the main window's private queries into calls of virtual methods and puts their answers in
// msg.Result; other messages go on to TWindow. The defaults enable no command, give no hint and
// report the Kind and HelpIdValue fields, so a derived window overrides only what differs. A hint
// query without a buffer is answered 0 before HintText is called.
bool TDocWindow::Dispatch(TMessage& msg) {
  switch (msg.Message) {
    case kMsgCommandEnabled: msg.Result = CommandEnabled(msg.WParamLo()) ? 1 : 0; return true;
    case kMsgHelpId: msg.Result = HelpId(); return true;
    case kMsgWindowKind: msg.Result = WindowKind(); return true;
    case kMsgHintText:
      msg.Result = msg.LParam ? HintText(msg.WParamLo(), reinterpret_cast<char*>(msg.LParam)) : 0;
      return true;
    case kMsgWantsCommands: msg.Result = WantsCommands() ? 1 : 0; return true;
    default: return TWindow::Dispatch(msg);
  }
}

bool TDocWindow::CommandEnabled(uint16_t) { return false; }
int16_t TDocWindow::HelpId() { return HelpIdValue; }
uint16_t TDocWindow::WindowKind() { return Kind; }
int TDocWindow::HintText(uint16_t, char*) { return 0; }
bool TDocWindow::WantsCommands() { return false; }

POINT TDocWindow::ContextMenuPoint() {
  POINT point{1, 1};
  if (HWnd) ClientToScreen(HWnd, &point);
  return point;
}

int CopyHintText(const ShortStr& text, char* buffer) {
  // One byte is kept for the terminator, so at most 255 characters are copied.
  const int length = std::min(text.Length(), kHintBufferSize - 1);
  std::memcpy(buffer, text.Text(), size_t(length));
  buffer[length] = '\0';
  return length;
}
