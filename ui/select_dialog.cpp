// The selection dialog.
#include "ui/select_dialog.h"

#include <algorithm>

#include "core/res_text.h"

TSelectDialog::TSelectDialog(TWindowBase* parent, const char* templateName, int width, int height,
                             const char* title, uint8_t barKind, void* argument, bool withButtons)
    : TDialog(parent, templateName, width, height, title, barKind), Argument(argument), WithButtons(withButtons) {}

int TSelectDialog::VisibleRows() { return 15; }
std::string TSelectDialog::ListLabel() { return std::string(); }

SIZE TSelectDialog::ListExtent(TWindow*, int rows) { return SIZE{30 * CharWidth, rows * LinePitch()}; }

bool TSelectDialog::BuildControls() {
  // MakeList is pure virtual and so cannot be called from the constructor; the list is made here,
  // and null fails the build.
  List = MakeList(Argument);
  if (List == nullptr) return false;
  // A descendant asking for fewer than five rows still gets the room of five.
  const SIZE extent = ListExtent(List, std::max(VisibleRows(), 5));
  // A label takes the first grid line.
  const std::string label = ListLabel();
  RECT cell{};
  GridRect(1, label.empty() ? 1 : 2, 1, 1, false, cell);
  List->X = cell.left;
  List->Y = cell.top;
  List->W = extent.cx;
  List->H = extent.cy;
  LimitControlSize(List);
  if (!AddControl(List, label.empty() ? nullptr : label.c_str())) return false;
  if (!WithButtons) return true;
  // The find button is tried only after OK and Cancel were added, and a failure of either step
  // fails the build.
  return AddStandardButtons(sbOk | sbCancel) &&
         AddBarButton(LoadResString(kTextSelectFind).Str().c_str(), kCmSelectFind, 0) != nullptr;
}

void TSelectDialog::OnBarButton(uint16_t& command) {
  // SendMessageA returns after the list has handled the command. Command 0 is not forwarded, and
  // command itself is left unchanged for the caller.
  if (command != 0 && List != nullptr && List->HWnd != nullptr) SendMessageA(List->HWnd, WM_COMMAND, command, 0);
}

bool TSelectDialog::CanClose() {
  // The dialog's own check comes first; if it refuses, the list is not asked.
  if (!TDialog::CanClose()) return false;
  return List == nullptr || List->CanClose();
}
