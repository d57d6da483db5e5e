// Command ids (WM_COMMAND) that the table views and the blank editor answer
// alike: selecting, searching and printing.
#pragma once

#include <cstdint>

enum : uint16_t {
  cmSelectAll = 170,
  cmFindInFiles = 172,
  cmFind = 24326,
  cmReplace = 24327,
  cmPrintPreview = 65312,
  // Prints at once, without the print dialog.
  cmPrintNow = 65313,
};
