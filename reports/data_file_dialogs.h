// The dialogs through which the user saves the accounting data to a file
// or loads them from one: kind 0 the chart of accounts with its opening
// balances, 1 the journal, 2 a whole data set in an older exchange file.
#pragma once

#include <cstdint>
#include <functional>

// option: the journal's shown transactions only (kind 1).
void ExportDataFileDialog(uint8_t kind, uint8_t option);
// 1 when a file was loaded, 0 otherwise.
int LoadDataFileDialog(uint8_t kind);
// After a load, before the start hook runs again: the shell tells the
// windows that depend on the data folders and sets the main title again.
extern std::function<void()> AfterDataFileLoadHook;
