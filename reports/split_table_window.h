// TSplitTableWindow: a table window with a second table view under the
// first, each with its status bar; the user drags the bar between them.
// The lower pane's height is not stored; the lower view keeps its own
// settings under its own name.
#pragma once

#include "reports/table_window.h"

class TSplitTableWindow : public TTableWindow {
 public:
  // lowerRows < 0: one pane; 0: the lower pane collapsed to its status bar.
  TSplitTableWindow(TWindowBase* parent, uint8_t kind, const char* title, int lowerRows);
  ~TSplitTableWindow() override;

  // T derives from TSplitTableWindow with the constructor (parent, kind,
  // title, lowerRows, args...).
  template <class T, class... Args>
  static T* CreateSplit(const char* title, int lowerRows, void* owner, Args&&... args) {
    return TTableWindow::Create<T>(nullptr, twSplit, owner, title, lowerRows, std::forward<Args>(args)...);
  }

  TTableView* LowerView = nullptr;
  std::unique_ptr<TTableStatusBar> LowerStatusBar;
  HCURSOR SplitCursor = nullptr;
  HDC DragDC = nullptr;
  int32_t SplitY = -1;
  int32_t LowerHeight = 0;
  uint8_t Dragging = 0;
  int LowerRows = -1;

  bool Init(void* owner) override;
  bool Dispatch(TMessage& msg) override;
  void AfterCreate() override;
  void Layout(int width, int height) override;
  void SavePlacement() override;
  void LoadPlacement() override;

  // ---- appended operations, in slot order ----
  virtual TTableView* MakeLowerView(void* owner) = 0;
  void OnKeyDown(TMessage& msg) override;
  virtual void OnSetCursor(TMessage& msg);
  virtual void OnMouseMove(TMessage& msg);
  virtual void OnLButtonUp(TMessage& msg);

  // The y of the bar line in client coordinates.
  int BarLine();

 private:
  void DrawDragLine(int y);
  void LayoutClient();
};
