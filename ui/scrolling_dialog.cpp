/*
 * Scrolls a dialog by moving its child windows one by one. PlaceControl records each control with
 * its home position and hands it to the dialog; SetupControls then sets the bar's range and does a
 * first forced ScrollTo, so the controls have to be placed before it. Later scrolling starts at
 * the bar in OnVScroll, or at a focused field in OnCommand, which finds the row with RowOf and
 * calls EnsureVisible. Positions are computed from HomeY and TopRow, not from the last place, so
 * repeated scrolling adds up no drift.
 */
#include "ui/scrolling_dialog.h"

#include <algorithm>

#include "ui/field_buttons.h"
#include "ui/input_fields.h"

namespace {

constexpr std::int32_t kScrollBarId = 299;

// The control and the windows that travel with it.
template <class Action>
void ForRowWindows(const TScrollRow& row, Action action) {
  action(row.Control);
  // Without the caption flag the control moves alone, even if it has a label or buttons.
  if (!row.HasCaption) return;
  if (IsValidPointer(row.Control->Label)) action(row.Control->Label);
  if (auto* input = dynamic_cast<TInputField*>(row.Control)) {
    if (input->Button) action(input->Button);
    if (input->Spin) action(input->Spin);
  }
}

}  // namespace

TScrollingDialog* TScrollingDialog::Create(TWindowBase* parent, int visibleRows, bool scrolling, const char* title) {
  // Ten visible rows ask for 13 grid lines; zero or fewer count as one row and ask for 4.
  const int lines = scrolling ? std::max(visibleRows, 1) + 3 : 5;
  return TDialog::CreateBuilt<TScrollingDialog>(parent, 30, lines, title, bkBottom, visibleRows, scrolling);
}

TScrollingDialog::TScrollingDialog(TWindowBase* parent, const char* templateName, int width, int height,
                                   const char* title, uint8_t barKind, int visibleRows, bool scrolling)
    : TDialog(parent, templateName, width, height, title, barKind), Scrolling(scrolling) {
  // A plain dialog, or one whose base failed, keeps a null ScrollBar, which the scrolling methods
  // test for.
  if (!Scrolling || Status != wsReady) return;
  VisibleRows = std::max(visibleRows, 1);
  ClientHeight = RowHeight() * height;
  // The nothrow form gives null when memory runs out, and the failure is then reported through
  // Status.
  ScrollBar = new (std::nothrow) TScrollBarControl(this, kScrollBarId, 0, 0, 0, ClientHeight, false);
  if (!ScrollBar) {
    Status = wsCreateFailed;
    return;
  }
  // Keeps the bar out of the Tab order, so Tab goes from field to field.
  ScrollBar->Style &= ~DWORD(WS_TABSTOP);
  ScrollBarWidth = ScrollBar->W;
}

TScrollingDialog::~TScrollingDialog() = default;

// The multiplication has to come first, as 12 / 8 alone would be 1 in integers. CharHeight 16 and
// LineGap 4 give 24 + 4 = 28.
int TScrollingDialog::RowHeight() const { return CharHeight * 12 / 8 + LineGap; }

bool TScrollingDialog::PlaceControl(TWindow* control, int column, bool barButton, bool hasCaption, int line) {
  if (!IsValidPointer(control)) return false;
  TScrollRow row{column - 1, std::max(line - 1, 0), control, hasCaption, control->Y};
  // The upper bound puts a control after those already in the same cell, so equal cells keep the
  // order of placing.
  auto at = std::upper_bound(Rows.begin(), Rows.end(), row, [](const TScrollRow& a, const TScrollRow& b) {
    return a.Row != b.Row ? a.Row < b.Row : a.Column < b.Column;
  });
  // The insertion may move the vector's elements, so pointers got from RowOf do not outlive it.
  Rows.insert(at, row);
  LastRow = std::max(LastRow, row.Row);
  auto* button = barButton ? dynamic_cast<TDialogButton*>(control) : nullptr;
  return button ? InsertBarButton(button) : AddControl(control, nullptr);
}

void TScrollingDialog::MoveRow(const TScrollRow& row, int y) {
  // One distance serves the whole row, so its windows keep their offsets: a control at 84 with its
  // label at 64, sent to -100, takes the label to -120.
  const int dy = y - row.Control->Y;
  if (dy == 0) return;
  ForRowWindows(row, [&](TWindow* window) {
    window->Y += dy;
    if (window->HWnd) SetWindowPos(window->HWnd, nullptr, window->X, window->Y, 0, 0, SWP_NOSIZE | SWP_NOZORDER |
                                                                                        SWP_NOACTIVATE);
  });
}

void TScrollingDialog::ScrollTo(std::int32_t row, bool force) {
  // With LastRow 20 and VisibleRows 8 the top row runs from 0 to 12; if all rows fit, the limit is
  // negative and becomes 0.
  row = std::max(0, std::min(row, LastRow - VisibleRows));
  // SetupControls needs force, because TopRow is already 0 when it asks for row 0.
  if (!force && row == TopRow) return;
  TopRow = row;
  for (const TScrollRow& r : Rows) {
    // Both ends are included: with TopRow 3 and VisibleRows 8, rows 3 to 11 stay and row 12 is
    // hidden. The area repainted below counts the same extra row.
    const bool hidden = r.Row < TopRow || r.Row > TopRow + VisibleRows;
    MoveRow(r, hidden ? kHiddenRowY : r.HomeY - RowHeight() * TopRow);
  }
  if (HWnd) {
    RECT area{0, 0, ScrollBar && ScrollBar->HWnd ? ScrollBar->X : ClientWidth, RowHeight() * (VisibleRows + 1) + 4};
    InvalidateRect(HWnd, &area, TRUE);
  }
  if (ScrollBar) ScrollBar->SetPosition(TopRow);
}

void TScrollingDialog::EnsureVisible(const TScrollRow& row) {
  // Scrolls no further than needed: for row 15 with TopRow 2 and VisibleRows 8 the new top is 7,
  // which makes row 15 the last one kept.
  if (row.Row > TopRow + VisibleRows)
    ScrollTo(row.Row - VisibleRows, false);
  else if (row.Row < TopRow)
    ScrollTo(row.Row, false);
}

const TScrollRow* TScrollingDialog::RowOf(HWND window) const {
  for (const TScrollRow& r : Rows) {
    const TScrollRow* found = nullptr;
    ForRowWindows(r, [&](TWindow* w) {
      // The handle test keeps a null argument from matching a window that is not created yet.
      if (w->HWnd && w->HWnd == window) found = &r;
    });
    if (found) return found;
  }
  return nullptr;
}

void TScrollingDialog::OnVScroll(TMessage& msg) {
  if (!Scrolling || !ScrollBar) {
    TDialog::OnVScroll(msg);
    return;
  }
  const std::int32_t position = ScrollBar->GetPosition();
  switch (LOWORD(msg.WParam)) {
    case SB_LINEUP: ScrollTo(position - 1, false); break;
    case SB_LINEDOWN: ScrollTo(position + 1, false); break;
    // Page keys go to the ends, not by a page.
    case SB_PAGEUP:
    case SB_TOP: ScrollTo(0, false); break;
    case SB_PAGEDOWN:
    case SB_BOTTOM: ScrollTo(LastRow - VisibleRows, false); break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: ScrollTo(std::int32_t(std::int16_t(HIWORD(msg.WParam))), false); break;
    default: TDialog::OnVScroll(msg); return;
  }
  msg.Result = 0;
}

void TScrollingDialog::OnCommand(TMessage& msg) {
  const auto from = reinterpret_cast<HWND>(msg.LParam);
  const WORD code = HIWORD(msg.WParam);
  // The focus test leaves the view alone when the program changes the text of a field the user is
  // not in.
  if (Scrolling && from && (code == EN_SETFOCUS || code == EN_CHANGE) && from == GetFocus())
    if (const TScrollRow* row = RowOf(from)) EnsureVisible(*row);
  TDialog::OnCommand(msg);
}

void TScrollingDialog::FitControl(TWindowBase* control, bool withBar) {
  if (!Scrolling) {
    TDialog::FitControl(control, withBar);
    return;
  }
  // The height is fixed to the rows shown; only the width grows.
  auto* window = dynamic_cast<TWindow*>(control);
  if (!window) return;
  // X 40, W 200, CharWidth 8 and a 16-pixel bar ask for 40 + 200 + 12 + 16 = 268; a narrower
  // control leaves the width as it is.
  ClientWidth = std::max<int>(ClientWidth, window->X + window->W + CharWidth * 3 / 2 + ScrollBarWidth);
}

void TScrollingDialog::SetupControls() {
  TDialog::SetupControls();
  if (!Scrolling || !ScrollBar) return;
  ScrollBar->SetRange(0, std::max(LastRow - 1, 0), VisibleRows);
  ScrollTo(0, true);
  // The bar takes its own room at the right, beside the widest row.
  RECT frame{};
  GetWindowRect(HWnd, &frame);
  SetWindowPos(HWnd, nullptr, 0, 0, frame.right - frame.left + ScrollBarWidth, frame.bottom - frame.top,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  // Read after the resize, so that the bar goes to the new right edge.
  RECT client{};
  GetClientRect(HWnd, &client);
  ScrollBar->X = client.right - ScrollBarWidth;
  ScrollBar->Y = 0;
  if (ScrollBar->HWnd)
    SetWindowPos(ScrollBar->HWnd, nullptr, ScrollBar->X, 0, ScrollBarWidth, ScrollBar->H, SWP_NOZORDER | SWP_NOACTIVATE);
}
