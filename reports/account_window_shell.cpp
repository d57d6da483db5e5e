#include "reports/account_window_shell.h"

TAccountWindowShell AccountWindowShell;

uint16_t AccountWindowOptions() { return AccountWindowShell.OptionsWord ? AccountWindowShell.OptionsWord() : 0; }

bool AccountWindowOption(uint16_t bit) { return (AccountWindowOptions() & bit) != 0; }

void RestoreTemporaryFilter() {
  if (AccountWindowShell.RestoreFilter) AccountWindowShell.RestoreFilter();
}
