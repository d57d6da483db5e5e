// The drag tracker over a small text editor: XOR frames that leave no
// trace, the least frame size and the cursor kept by the minimum size.
#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "text_lines_editor.h"
#include "ui/dialog_utils.h"
#include "ui/drag_tracker.h"

namespace {

// Compares snapshots of the editor's client area, taken pixel by pixel, to see what the tracker
// draws and whether it removes it all again. The fixture puts an editor into a host window and
// sets a tracker on it; the tests give bounds in text cells and drive the tracker through show,
// drag, drop and hide. Pixels are matched by index, so snapshots can be compared only while the
// editor keeps its size.
std::vector<COLORREF> Pixels(HWND window) {
  RECT client{};
  GetClientRect(window, &client);
  HDC dc = GetDC(window);
  std::vector<COLORREF> pixels;
  for (int y = 0; y < client.bottom; ++y)
    for (int x = 0; x < client.right; ++x) pixels.push_back(GetPixel(dc, x, y));
  ReleaseDC(window, dc);
  return pixels;
}

size_t Differences(const std::vector<COLORREF>& a, const std::vector<COLORREF>& b) {
  size_t n = 0;
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) n += a[i] != b[i];
  return n;
}

class WideRenderer : public IElementRenderer {
 public:
  int MinimumWidth() override { return 4; }
  int MinimumHeight() override { return 2; }
};

class DragTrackerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host = std::make_unique<TWindow>(nullptr, "tracker");
    host->Style = WS_OVERLAPPEDWINDOW | WS_VISIBLE;
    host->X = 20;
    host->Y = 20;
    host->W = 360;
    host->H = 200;
    ASSERT_TRUE(host->CreateHandle());
    editor = new TextLinesEditor(host.get(), {"Счёт 60", "Сумма 1 000", "Дата"}, 120);
    ASSERT_TRUE(editor->CreateHandle());
    // Paints the text now; otherwise the painting could still be pending when the first snapshot
    // is taken.
    UpdateWindow(editor->HWnd);
    tracker = std::make_unique<TDragTracker>(editor);
  }
  void TearDown() override {
    // The cursor clip is shared by the whole desktop, so it is lifted here even if a test stopped
    // in mid-drag. The tracker goes before the host because it works on the editor inside it.
    ClipCursor(nullptr);
    tracker.reset();
    host.reset();
  }
  std::unique_ptr<TWindow> host;
  TextLinesEditor* editor = nullptr;
  std::unique_ptr<TDragTracker> tracker;
};

}  // namespace

TEST_F(DragTrackerTest, ShowingTwiceDrawsNothingAndHidingRestores) {
  const std::vector<COLORREF> before = Pixels(editor->HWnd);
  tracker->SetBounds(RECT{2, 1, 10, 2});
  tracker->Show(nullptr, dtShow, nullptr);
  const std::vector<COLORREF> shown = Pixels(editor->HWnd);
  EXPECT_GT(Differences(before, shown), 30u);
  EXPECT_EQ(tracker->State, dtsShown);
  // Inverting the same frame again would erase it, so a repeated show must leave the pixels alone.
  tracker->Show(nullptr, dtShow, nullptr);
  EXPECT_EQ(Differences(shown, Pixels(editor->HWnd)), 0u);

  tracker->Show(nullptr, dtDrag, nullptr);
  EXPECT_EQ(tracker->State, dtsDragging);
  const std::vector<COLORREF> dragging = Pixels(editor->HWnd);
  EXPECT_NE(Differences(before, dragging), 0u);  // the dotted frame
  tracker->MoveTo(RECT{4, 2, 12, 3}, nullptr, nullptr);
  EXPECT_EQ(tracker->State, dtsDragging);
  tracker->Show(nullptr, dtDrop, nullptr);
  EXPECT_EQ(tracker->State, dtsShown);
  tracker->Show(nullptr, dtHide, nullptr);
  EXPECT_EQ(tracker->State, dtsHidden);
  // The frame has moved since it was first drawn, so equality also means that nothing stayed
  // behind at the old bounds.
  EXPECT_EQ(Differences(before, Pixels(editor->HWnd)), 0u);
}

TEST_F(DragTrackerTest, AOneCharacterElementGetsAtLeastTheHandles) {
  const RECT r = tracker->PixelRect(RECT{3, 1, 4, 1}, nullptr);
  EXPECT_GE(r.right - r.left, 2 * kTrackerHandleSize / 2);
  EXPECT_GE(r.bottom - r.top, 2 * kTrackerHandleSize / 2);
  EXPECT_EQ(GetTrackerHandleSize().cx, 6);
}

TEST_F(DragTrackerTest, TheBottomRightHandleStopsAtTheMinimumSize) {
  WideRenderer renderer;
  tracker->SetBounds(RECT{2, 1, 12, 3});
  tracker->Show(nullptr, dtShow, &renderer);
  // The zone under the bottom-right handle is the one grabbed.
  const RECT handle = tracker->Zone[dzBottomRight]->Rect;
  tracker->Zones->HitTest(handle.left + 1, handle.top + 1);
  ASSERT_EQ(tracker->Zones->HitZone, dzBottomRight);
  EXPECT_NE(tracker->SetCursorAt(handle.left + 1, handle.top + 1), nullptr);
  tracker->Show(nullptr, dtDrag, &renderer);
  RECT clip{};
  GetClipCursor(&clip);
  const RECT frame = tracker->PixelRect(tracker->Bounds, &renderer);
  POINT topLeft{frame.left, frame.top};
  ClientToScreen(editor->HWnd, &topLeft);
  const SIZE least = TextSizeToPixels(*editor, 4, 2);
  // The grabbed corner may come no closer to the top left one than the renderer's minimum of 4 by
  // 2 cells, so the clip begins there. The clip is in screen coordinates, hence the conversion of
  // the frame corner above.
  EXPECT_EQ(clip.left, topLeft.x + least.cx);
  EXPECT_EQ(clip.top, topLeft.y + least.cy);
  tracker->Show(nullptr, dtDrop, &renderer);
  GetClipCursor(&clip);
  EXPECT_EQ(clip.right - clip.left, GetSystemMetrics(SM_CXSCREEN));
}
