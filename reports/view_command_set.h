// The command set of a window's menu as its window sees it: the set's items
// stand in the main menu while the window is active (or focused), the
// view's actions take it out of the menu while they run, and the window
// marks its items and names its link items.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

class TViewCommandSet {
 public:
  virtual ~TViewCommandSet() = default;
  virtual void Activate() = 0;
  virtual void Deactivate() = 0;
  virtual void CheckMenuItemDeep(uint16_t command, bool checked) = 0;
  // The text of the item of a command, in the popup or one of its submenus.
  virtual void SetMenuItemTextDeep(uint16_t /*command*/, const std::string& /*text*/) {}
  // The main-menu popup that holds the set's items; nil when none.
  virtual HMENU MenuPopup() const { return nullptr; }
};
