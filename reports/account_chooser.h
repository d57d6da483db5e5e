// The account chooser of dialogs and fields: a selection dialog over the
// chart of accounts (the account tree, embedded), and the lookup that tells
// account fields whether a typed code is an account.
#pragma once

#include <cstdint>

#include "core/short_str.h"

class TWindowBase;

inline constexpr int16_t kHelpSelectAccount = 4202;

// Runs the chooser starting on the code; on OK the chosen account's code.
// requireLeaf: a group is not taken (the dialog stays open).
bool SelectAccountDialog(TWindowBase* parent, const ShortStr& title, ShortStr& code, uint16_t options,
                         bool requireLeaf = false);
// 0 no such account (or not readable), 1 found, 2 found with sub-accounts.
int FindAccountForField(const ShortStr& code);
