// What windows and dialogs below the account windows ask of an account list
// (the chart of accounts, the statements, the account chooser): its current
// account and moving it to a code. The list views answer through
// TAccountListSource; a window that holds no such list answers nothing.
#pragma once

#include <memory>

#include "core/short_str.h"

class TAccountRecord;
class TWindowBase;

class TAccountListSource {
 public:
  virtual ~TAccountListSource() noexcept(false) = default;
  // The account of the current row; nil on no row, a missing account or
  // one the user may not read.
  virtual std::unique_ptr<TAccountRecord> ListCurrentAccount() = 0;
  // Moves the list to the code's level and row; false when it has no row.
  virtual bool ListGoToCode(const ShortStr& code) = 0;
};

// The list of the window: the window itself, or the list among its child
// windows; nil when it shows none.
TAccountListSource* AccountListOfWindow(TWindowBase* window);
// The current account of the window's account list (nil as above).
std::unique_ptr<TAccountRecord> AccountListCurrentAccount(TWindowBase* window);
