// What the account windows (statements, record windows, funds movement) ask
// of the shell above them: the global posting filter and the
// legal-reference link (which the journal's views use too). The shell fills
// these at start-up; unset, the filter is left alone and the link is off.
// The program options word they follow is the first options word of the
// settings (core/option_blocks.h).
#pragma once

#include <windows.h>

#include <cstdint>

#include "core/option_blocks.h"
#include "core/short_str.h"

// Bits of the first options word the account windows read.
inline constexpr uint16_t kOptionNameColumnMask = kFirstNameColumnMask;
inline constexpr uint16_t kOptionNoQuantities = kFirstNoQuantities;
inline constexpr uint16_t kOptionSubAccountLevels = kFirstSubAccountLevels;  // down to the deepest level
inline constexpr uint16_t kOptionKeepEmptyRows = kFirstKeepEmptyRows;
inline constexpr uint16_t kOptionMovementVertLines = kFirstMovementVertLines;  // the funds movement's own
inline constexpr uint16_t kOptionShowAllAccounts = kFirstShowAllAccounts;
inline constexpr uint16_t kOptionVertLines = kFirstVertLines;  // grid lines of the account windows
inline constexpr uint16_t kOptionHorzLines = kFirstHorzLines;
inline constexpr uint16_t kOptionPeriodReloads = kFirstPeriodReloads;  // 50053 reloads the statements
inline constexpr uint16_t kOptionAnalyticChoice = kFirstAnalyticChoice;  // and a window's second code filters

struct TAccountWindowShell {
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
