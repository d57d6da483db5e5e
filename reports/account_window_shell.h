// What the account windows (statements, record windows, funds movement) ask
// of the shell above them: the program options word, the global posting
// filter and the legal-reference link (which the journal's views use too).
// The shell fills these at start-up; unset, the options read 0, the filter
// is left alone and the link is off.
#pragma once

#include <windows.h>

#include <cstdint>

#include "core/short_str.h"

// Bits of the first word of the program options the account windows read.
inline constexpr uint16_t kOptionNameColumnMask = 0x0003;
inline constexpr uint16_t kOptionNoQuantities = 0x0004;
inline constexpr uint16_t kOptionKeepEmptyRows = 0x0010;
inline constexpr uint16_t kOptionMovementVertLines = 0x0400;  // the funds movement's own
inline constexpr uint16_t kOptionShowAllAccounts = 0x0020;
inline constexpr uint16_t kOptionVertLines = 0x1000;  // grid lines of the account windows
inline constexpr uint16_t kOptionHorzLines = 0x2000;
inline constexpr uint16_t kOptionPeriodReloads = 0x4000;  // 50053 reloads the statements
inline constexpr uint16_t kOptionAnalyticChoice = 0x8000;  // and a window's second code filters

struct TAccountWindowShell {
  uint16_t (*OptionsWord)() = nullptr;
  // The global filter on the accounts beginning with the code, until
  // RestoreFilter gives the filter its preset back.
  void (*SetTemporaryFilter)(const ShortStr& code) = nullptr;
  void (*RestoreFilter)() = nullptr;
  bool (*MainWindowEnabled)() = nullptr;
  // Whether the legal-reference link knows the text; opening the link at it.
  bool (*LegalRefPresent)(const ShortStr& text) = nullptr;
  void (*LegalRefOpen)(const ShortStr& text) = nullptr;
  // Looks up the text a window offers (its last child's); false when none.
  bool (*LegalRefOpenWindowText)(HWND window) = nullptr;
};
extern TAccountWindowShell AccountWindowShell;

// The command that looks a window's selected text up in the legal reference.
inline constexpr uint16_t cmLegalRefSelectedText = 50016;
bool OpenLegalReferenceAt(HWND window);

uint16_t AccountWindowOptions();
bool AccountWindowOption(uint16_t bit);
// The table-view style bits of the grid lines the options ask for.
uint16_t AccountWindowGridStyle();
// A window closing with a temporary filter gives the preset back.
void RestoreTemporaryFilter();
