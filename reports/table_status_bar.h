// The status bar a table window may make for its table view: a strip of
// sunken panes showing the view's status items (the search text, the row
// position, the sum of the selection). It records itself in the view, asks
// the view for its items while the view exists, and the view repaints it
// whenever the items change.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

class TTableView;

class TTableStatusBar {
 public:
  // A child window of parent along its client area's bottom edge.
  TTableStatusBar(HWND parent, TTableView* view);
  ~TTableStatusBar();
  TTableStatusBar(const TTableStatusBar&) = delete;
  TTableStatusBar& operator=(const TTableStatusBar&) = delete;

  HWND Handle() const { return window_; }
  // The items shown: the view's status line, none once the view is gone.
  std::vector<std::string> Items() const;
  // Redraws at once (the view calls it when its items change).
  void Repaint();
  // Height that shows one line of items.
  static int Height();

  // Called by the view's destructor.
  void ForgetView() { view_ = nullptr; }
  // The items of the last paint (what the user saw).
  const std::vector<std::string>& PaintedItems() const { return painted_; }

 private:
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  void Paint(HDC dc);

  HWND window_ = nullptr;
  TTableView* view_ = nullptr;
  void PaintPanes(HDC dc, const RECT& client);
  std::vector<std::string> painted_;
};

// Repaints the view's status bar when it has one.
void TableViewRepaintStatus(TTableView* view);
