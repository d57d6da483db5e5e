// The command set of a window's menu as a table view sees it: the view's
// actions take it out of the menu while they run and mark its items. The
// application's window menu sets are such sets.
#pragma once

#include <cstdint>

class TViewCommandSet {
 public:
  virtual ~TViewCommandSet() = default;
  virtual void Activate() = 0;
  virtual void Deactivate() = 0;
  virtual void CheckMenuItemDeep(uint16_t command, bool checked) = 0;
};
