// TSelectDialog: a dialog that shows one list control, which a descendant
// makes, in the top-left grid cell, with the standard buttons below. Bar
// buttons that do not end the dialog are passed on to the list window as
// WM_COMMAND, and the dialog closes only when the list agrees.
//
// The program's resources have no separate selection template: the dialog
// is built on the empty template with a first grid of 30 characters by 5
// lines and grows to its list.
#pragma once

#include <cstdint>
#include <string>

#include "ui/dialog.h"

// The find command of the selection dialogs' extra bar button.
inline constexpr uint16_t kCmSelectFind = 24326;
// Its caption.
inline constexpr uint16_t kTextSelectFind = 12138;

class TSelectDialog : public TDialog {
 public:
  // withButtons: OK, Cancel and the find button. argument goes to MakeList.
  TSelectDialog(TWindowBase* parent, const char* templateName, int width, int height, const char* title,
                uint8_t barKind, void* argument, bool withButtons);

  // Nil when the dialog or its list cannot be made. T derives from
  // TSelectDialog with its constructor's arguments; extra arguments follow.
  template <class T, class... Args>
  static T* Create(TWindowBase* parent, void* argument, const char* title, Args&&... args);
  template <class T, class... Args>
  static T* CreateWithButtons(TWindowBase* parent, void* argument, const char* title, Args&&... args);

  TWindow* List = nullptr;  // the list control, a child of the dialog
  void* Argument = nullptr;
  bool WithButtons = false;

  // ---- inherited ----
  bool BuildControls() override;
  void OnBarButton(uint16_t& command) override;
  bool CanClose() override;

  // ---- appended operations, in slot order ----
  virtual TWindow* MakeList(void* argument) = 0;
  virtual int VisibleRows();
  // A text shown above the list; none when empty.
  virtual std::string ListLabel();
  // The pixel size of the list showing that many rows; the list's own
  // window type knows it (the default: 30 characters by rows grid lines).
  virtual SIZE ListExtent(TWindow* list, int rows);
};

template <class T, class... Args>
T* TSelectDialog::Create(TWindowBase* parent, void* argument, const char* title, Args&&... args) {
  return TDialog::CreateBuilt<T>(parent, 30, 5, title, bkBottom, argument, false, std::forward<Args>(args)...);
}

template <class T, class... Args>
T* TSelectDialog::CreateWithButtons(TWindowBase* parent, void* argument, const char* title, Args&&... args) {
  return TDialog::CreateBuilt<T>(parent, 30, 5, title, bkBottom, argument, true, std::forward<Args>(args)...);
}
