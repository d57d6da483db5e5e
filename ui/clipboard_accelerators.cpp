// The clipboard keys: copy, cut and paste as the framework's standard
// commands, which edit controls receive renumbered (0xFF01, 0xFF00, 0xFF02).
#include "ui/clipboard_accelerators.h"

#include "ui/message.h"

HACCEL ClipboardAccelTable = nullptr;

void InitClipboardAccelerators() {
  // Virtual-key entries: a character entry would ignore the Ctrl flag and
  // fire on a typed capital "C", while Ctrl+C (character 3) never matched.
  ACCEL entries[] = {
      {FVIRTKEY | FCONTROL, 'C', cmCopy},
      {FVIRTKEY | FCONTROL, 'X', cmCut},
      {FVIRTKEY | FCONTROL, 'V', cmPaste},
  };
  ClipboardAccelTable = CreateAcceleratorTableA(entries, 3);
}

bool TranslateClipboardAccelerators(HWND window, MSG& msg) {
  return ClipboardAccelTable && TranslateAcceleratorA(window, ClipboardAccelTable, &msg);
}
