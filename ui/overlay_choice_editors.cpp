// The choice overlay editors: the chosen item's text painted over the
// cell, Space stepping through the enabled items, a popup menu of them.
#include <algorithm>
#include <string>

#include "ui/field_items.h"
#include "ui/overlay_editors.h"
#include "ui/two_face_button.h"

// Shows one item of a choice field as painted text over its cell and writes the picked item back.
// Space, a double click and the popup menu change the pick through Choose, which keeps Chosen and
// ChosenText in step and repaints; PaintInside draws ChosenText and StoreValue hands both to the
// owner. The combo variant adds a button that stays pressed while the menu is open. The menu runs
// modally and the editor can be destroyed meanwhile, so the alive flag is tested before members
// are used again.
TChoiceOverlayEditor::TChoiceOverlayEditor(TWindow* view, TCellEditor* owner)
    : TOverlayEditor(view, owner), TextColor(GetSysColor(COLOR_HIGHLIGHTTEXT)), BackColor(GetSysColor(COLOR_WINDOW)) {
  Font = owner ? owner->ViewFont() : nullptr;
}

TChoiceOverlayEditor::~TChoiceOverlayEditor() {
  if (Brush) DeleteObject(Brush);
}

void TChoiceOverlayEditor::AfterCreate() {
  TOverlayEditor::AfterCreate();
  if (NoRoom) return;
  const int index = Owner ? int(Owner->GetCellValue().First) : -1;
  Choose(index);
  // Taken after Choose, so OpenedAt holds the clamped index and not the cell's raw value.
  OpenedAt = Chosen;
}

int TChoiceOverlayEditor::ChoiceCount() {
  auto* choice = dynamic_cast<TChoiceItem*>(Item);
  return choice ? std::clamp<int>(choice->AddedCount, 0, int(choice->Options.size())) : 0;
}

bool TChoiceOverlayEditor::ChoiceEnabled(int index) {
  auto* choice = dynamic_cast<TChoiceItem*>(Item);
  // The mask has one bit per item and is read for 16 items at most: a mask of 5 enables items 0
  // and 2. The index test also keeps the shift in range.
  return choice && index >= 0 && index < 16 && (choice->EnabledMask >> index & 1);
}

int TChoiceOverlayEditor::StepChoice(bool back) {
  const int count = ChoiceCount();
  for (int step = 1; step <= count; ++step) {
    // With nothing chosen, stepping forward starts at item 0 and stepping back at the last one.
    // With 3 items and item 0 chosen, one step back gives (0 - 1 + 3) % 3 = 2. The last step lands
    // on the current item again, so a lone enabled item stays chosen.
    const int index = ((Chosen < 0 ? (back ? 0 : -1) : Chosen) + (back ? -step : step) % count + count) % count;
    if (ChoiceEnabled(index)) return index;
  }
  return -1;
}

void TChoiceOverlayEditor::Choose(int index) {
  const int count = ChoiceCount();
  if (count == 0 || index < 0) {
    Chosen = -1;
    ChosenText = ShortStr();
  } else {
    // An index past the end falls to the last item: 7 of 3 items becomes 2. The cast below holds
    // because ChoiceCount is above 0 only for a TChoiceItem.
    Chosen = std::min(index, count - 1);
    ChosenText = ShortStr(static_cast<TChoiceItem*>(Item)->Options[size_t(Chosen)].Text);
  }
  if (HWnd) InvalidateRect(HWnd, nullptr, FALSE);
}

void TChoiceOverlayEditor::StoreValue() {
  TCellEditor* owner = Owner;
  if (!owner) return;
  owner->SetCellText(ChosenText);
  // With no choice the text is emptied but the cell value is left as it was. Finish destroys the
  // editor, so it has to come last.
  if (Chosen >= 0) owner->SetCellValue(TCellValue{uint32_t(Chosen), 0});
  Finish();
}

void TChoiceOverlayEditor::OnKeyDown(TMessage& msg) {
  if (msg.WParam == VK_SPACE) {
    StopIdleTimer();
    // With no enabled item Space does nothing.
    const int next = StepChoice(GetKeyState(VK_SHIFT) < 0);
    if (next >= 0) Choose(next);
    return;
  }
  if (msg.WParam == VK_F2) {
    ShowChoiceMenu(false);
    return;
  }
  TOverlayEditor::OnKeyDown(msg);
}

bool TChoiceOverlayEditor::Dispatch(TMessage& msg) {
  switch (msg.Message) {
    // There is no inner edit to pass the focus to, so the editor window keeps it and receives the
    // keys itself.
    case WM_SETFOCUS: msg.Result = 0; return true;
    case WM_RBUTTONDOWN: ShowChoiceMenu(true); return true;
    case WM_LBUTTONDBLCLK: {
      StopIdleTimer();
      const int next = StepChoice(false);
      if (next >= 0) Choose(next);
      return true;
    }
    default: return TOverlayEditor::Dispatch(msg);
  }
}

bool TChoiceOverlayEditor::DoCommand(uint16_t command) {
  if (command >= kFirstChoiceCommand && command < kFirstChoiceCommand + 16) {
    Choose(command - kFirstChoiceCommand);
    return true;
  }
  return TOverlayEditor::DoCommand(command);
}

void TChoiceOverlayEditor::ShowChoiceMenu(bool atMouse) {
  StopIdleTimer();
  if (FlagOf(kFlagOwnerChooser)) {
    RunOwnerChooser(6);
    return;
  }
  HMENU menu = CreatePopupMenu();
  auto* choice = dynamic_cast<TChoiceItem*>(Item);
  for (int i = 0; i < ChoiceCount(); ++i) {
    UINT flags = MF_STRING | (ChoiceEnabled(i) ? MF_ENABLED : MF_GRAYED) | (i == Chosen ? MF_CHECKED : 0);
    AppendMenuA(menu, flags, kFirstChoiceCommand + i, choice->Options[size_t(i)].Text.c_str());
  }
  RECT r{};
  GetWindowRect(HWnd, &r);
  POINT at{r.right, r.bottom};
  if (atMouse) GetCursorPos(&at);
  // The menu can move the focus, and Busy keeps OnFocusLeft from storing or committing the cell
  // meanwhile.
  Busy = true;
  std::shared_ptr<bool> alive = Alive();
  const int command = OverlayPopupMenu(menu, HWnd, at);
  DestroyMenu(menu);
  if (!*alive) return;
  Busy = false;
  if (command) DoCommand(uint16_t(command));
}

void TChoiceOverlayEditor::SetBackColor(COLORREF color) {
  if (color == BackColor) return;
  BackColor = color;
  if (Brush) DeleteObject(Brush);
  // PaintInside makes the brush again in the new colour when it finds none.
  Brush = nullptr;
  if (HWnd) InvalidateRect(HWnd, nullptr, FALSE);
}

void TChoiceOverlayEditor::PaintInside(HDC dc, const RECT& inside) {
  if (!Brush) Brush = CreateSolidBrush(BackColor);
  FillRect(dc, &inside, Brush);
  RECT text = inside;
  text.right -= ButtonWidth;
  if (!ChosenText.Empty()) {
    HBRUSH highlight = GetSysColorBrush(COLOR_HIGHLIGHT);
    FillRect(dc, &text, highlight);
  }
  text.left += 2;
  HGDIOBJ old = Font ? SelectObject(dc, Font) : nullptr;
  SetTextColor(dc, TextColor);
  SetBkMode(dc, TRANSPARENT);
  DrawTextA(dc, ChosenText.Str().c_str(), ChosenText.Length(), &text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  if (old) SelectObject(dc, old);
}

// ------------------------------------------------------------------ combo --

void TChoiceComboOverlayEditor::AfterCreate() {
  // The button must exist before the base runs, because the base calls Reposition, which creates
  // the button's window.
  MakeButton(false);
  TChoiceOverlayEditor::AfterCreate();
}

void TChoiceComboOverlayEditor::Reposition() {
  TChoiceOverlayEditor::Reposition();
  if (NoRoom || !HWnd || !Button) return;
  RECT client{};
  GetClientRect(HWnd, &client);
  // The button takes at most half of the editor: 20 pixels wide normally, but 15 in a client area
  // of 30.
  const int width = std::min<int>(std::max(OverlayButtonWidth(), 0), client.right / 2);
  ButtonWidth = width;
  Button->X = client.right - width;
  Button->Y = 0;
  Button->W = width;
  Button->H = client.bottom;
  if (!Button->HWnd) Button->CreateHandle();
  else MoveWindow(Button->HWnd, Button->X, 0, width, client.bottom, TRUE);
}

void TChoiceComboOverlayEditor::ShowChoiceMenu(bool atMouse) {
  if (Button) Button->SetDown(true, true);
  std::shared_ptr<bool> alive = Alive();
  TChoiceOverlayEditor::ShowChoiceMenu(atMouse);
  if (*alive && Button) Button->SetDown(false, true);
}
