/*
 * Finds the account list that belongs to a window and asks it for its current account. The window
 * object itself is tried first, then the windows below its handle, and the first list found is
 * used. Where no list turns up, the callers get null.
 */
#include "accounting/account_list.h"

#include <windows.h>

#include "accounting/chart_of_accounts.h"
#include "ui/window_base.h"

namespace {

// The cast gives null for a window of another kind as well as for a null object.
TAccountListSource* ListOfHandle(HWND handle) {
  return dynamic_cast<TAccountListSource*>(WindowObjectFromHandle(handle));
}

// Depth first over the child windows (the list sits inside its frame).
TAccountListSource* ListBelow(HWND parent) {
  for (HWND child = GetWindow(parent, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
    if (TAccountListSource* list = ListOfHandle(child)) return list;
    if (TAccountListSource* list = ListBelow(child)) return list;
  }
  return nullptr;
}

}  // namespace

TAccountListSource* AccountListOfWindow(TWindowBase* window) {
  if (window == nullptr) return nullptr;
  if (auto* list = dynamic_cast<TAccountListSource*>(window)) return list;
  return window->HWnd != nullptr ? ListBelow(window->HWnd) : nullptr;
}

std::unique_ptr<TAccountRecord> AccountListCurrentAccount(TWindowBase* window) {
  TAccountListSource* list = AccountListOfWindow(window);
  return list != nullptr ? list->ListCurrentAccount() : nullptr;
}
