// What the application shell asks of the accounting windows: the
// typical-operations list, and the statement, record, filter and
// typical-operation windows. Until those windows are built they are not
// available (nil, with a notice to the user).
#pragma once

#include <windows.h>

#include <cstdint>

#include "accounting/turnover_data.h"
#include "core/day_number.h"
#include "core/short_str.h"

class TWindowBase;

void LoadTypicalOperationsList();
int TypicalOperationsCount();

// The statement below the account (at the top with atTop set) for the
// working period.
TWindowBase* OpenTurnoverStatement(const ShortStr& account, uint8_t atTop);
TWindowBase* OpenBalanceStatement(const ShortStr& account, uint8_t atTop);
// Moves an account or statement window's list to the account.
bool AccountWindowGoTo(TWindowBase* window, const ShortStr& account);
// The list of the typical operations of a file in the main window: the
// hook chooses one of them and runs it.
bool OpenTypicalOperationsListWindow(const ShortStr& file);
extern bool (*TypicalOperationsListHook)(const ShortStr& file);
