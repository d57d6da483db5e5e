// The dialogs through which the user saves the accounting data to a file
// or loads them from one: kind 0 the chart of accounts with its opening
// balances, 1 the journal, 2 a whole data set in an older exchange file.
#pragma once

#include <cstdint>

// option: the journal's shown transactions only (kind 1).
void ExportDataFileDialog(uint8_t kind, uint8_t option);
// 1 when a file was loaded, 0 otherwise.
int LoadDataFileDialog(uint8_t kind);
