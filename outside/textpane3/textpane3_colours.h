// The control's colours of the colouring codes, shared by the control and
// the settings dialog's sample.
#pragma once

#include <windows.h>

#include <cstdint>

inline COLORREF TextPaneCodeColour(uint16_t code) {
  switch (code) {
    case 3: return RGB(0, 0, 192);     // keywords and functions
    case 4: return RGB(128, 0, 0);     // symbols
    case 5: return RGB(0, 128, 128);   // strings
    case 6: return RGB(160, 0, 160);   // numbers, dates, times
    case 7: return RGB(0, 128, 0);     // comments
    case 8: return RGB(0, 96, 128);    // words inside strings
    case 9: return RGB(192, 64, 0);    // SQL keywords inside strings
    case 100: return RGB(128, 64, 0);  // definitions and requisites
    default: return RGB(0, 0, 0);
  }
}
