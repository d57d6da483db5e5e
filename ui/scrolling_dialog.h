// A built dialog that can hold more rows of controls than it shows: the
// controls are placed by grid line and a vertical scroll bar moves them.
// Rows out of sight wait above the client area; page up goes to the first
// row and page down to the last page, and an edit that takes the focus or
// changes is scrolled into view.
#pragma once

#include <cstdint>
#include <vector>

#include "ui/dialog.h"

class TScrollBarControl;

// One placed control of a scrolling dialog.
struct TScrollRow {
  std::int32_t Column = 0;  // grid column - 1
  std::int32_t Row = 0;     // grid line - 1
  TWindow* Control = nullptr;
  bool HasCaption = false;  // its caption and companions move with it
  std::int32_t HomeY = 0;   // its place when the first row is on top
};

// Where hidden rows wait.
inline constexpr int kHiddenRowY = -100;

class TScrollingDialog : public TDialog {
 public:
  // Nil when any part cannot be made. Scrolling: visibleRows rows are shown
  // at once; otherwise the dialog is an ordinary built dialog.
  static TScrollingDialog* Create(TWindowBase* parent, int visibleRows, bool scrolling, const char* title);
  TScrollingDialog(TWindowBase* parent, const char* templateName, int width, int height, const char* title,
                   uint8_t barKind, int visibleRows, bool scrolling);
  ~TScrollingDialog() override;

  std::int32_t TopRow = 0;
  std::int32_t LastRow = 0;
  std::int32_t VisibleRows = 0;
  std::vector<TScrollRow> Rows;  // by row, then column
  TScrollBarControl* ScrollBar = nullptr;
  std::int32_t ScrollBarWidth = 0;
  bool Scrolling = false;

  // Grid column and line count from 1. False when the control cannot be
  // inserted.
  bool PlaceControl(TWindow* control, int column, bool barButton, bool hasCaption, int line);
  void ScrollTo(std::int32_t row, bool force);
  void EnsureVisible(const TScrollRow& row);
  // The row of a control (or of the control owning a companion window).
  const TScrollRow* RowOf(HWND window) const;
  // The grid's line pitch in pixels.
  int RowHeight() const;

  void OnVScroll(TMessage& msg) override;
  void OnCommand(TMessage& msg) override;
  void FitControl(TWindowBase* control, bool withBar) override;
  void SetupControls() override;

 private:
  void MoveRow(const TScrollRow& row, int y);
};
