/*
 * Holds the hooks the shell fills in, and wraps the options word and some hooks so that callers
 * need no null tests.
 */
#include "reports/account_window_shell.h"

#include "reports/table_view.h"

TAccountWindowShell AccountWindowShell;

uint16_t AccountWindowOptions() { return FirstOptionsWord(); }

bool AccountWindowOption(uint16_t bit) { return (AccountWindowOptions() & bit) != 0; }

uint16_t AccountWindowGridStyle() {
  return uint16_t((AccountWindowOption(kOptionVertLines) ? tvsVertLines : 0) |
                  (AccountWindowOption(kOptionHorzLines) ? tvsHorzLines : 0));
}

bool OpenLegalReferenceAt(HWND window) {
  return AccountWindowShell.LegalRefOpenWindowText != nullptr && AccountWindowShell.LegalRefOpenWindowText(window);
}

void RestoreTemporaryFilter() {
  // Does nothing while the hook is unset, so closing windows can call it freely.
  if (AccountWindowShell.RestoreFilter) AccountWindowShell.RestoreFilter();
}
