// Two-face buttons: a lone button sends a command on a release inside it
// and none on a release outside; group buttons toggle and raise the
// group's other down button; disabling rebuilds the faces embossed.
#include <gtest/gtest.h>

#include <vector>

#include "ui/two_face_button.h"

namespace {

class CommandSink : public TWindow {
 public:
  CommandSink() : TWindow(nullptr, "sink") {
    Style = WS_OVERLAPPED;
    X = 0;
    Y = 0;
    W = 200;
    H = 100;
  }
  std::vector<int> Commands;
  bool Dispatch(TMessage& msg) override {
    if (msg.Message == WM_COMMAND && msg.LParam) {
      Commands.push_back(LOWORD(msg.WParam));
      msg.Result = 0;
      return true;
    }
    return TWindow::Dispatch(msg);
  }
};

TTwoFaceButton* MakeButton(CommandSink& sink, int id, int x) {
  auto* b = new TTwoFaceButton(&sink, id);
  b->X = x;
  b->Y = 0;
  b->W = 20;
  b->H = 16;
  return b;
}

void Click(TTwoFaceButton* b, int x, int y) {
  SendMessageA(b->HWnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
  SendMessageA(b->HWnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x, y));
  SendMessageA(b->HWnd, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
}

TEST(TwoFaceButtons, LonePushAndStickyGroup) {
  auto* sink = new CommandSink;
  TTwoFaceButton* lone = MakeButton(*sink, 11, 0);
  TTwoFaceButton* a = MakeButton(*sink, 21, 30);
  TTwoFaceButton* b = MakeButton(*sink, 22, 60);
  a->Group = b;
  b->Group = a;
  ASSERT_TRUE(sink->CreateHandle());
  ASSERT_NE(lone->Faces, nullptr);
  BITMAP info{};
  GetObjectA(lone->Faces, sizeof info, &info);
  EXPECT_EQ(info.bmWidth, 2 * 20 + 1);
  EXPECT_EQ(info.bmHeight, 16);

  Click(lone, 5, 5);
  EXPECT_EQ(sink->Commands, (std::vector<int>{11}));
  EXPECT_FALSE(lone->Down);
  // Pressed, moved out (left of the button counts as outside) and released: nothing.
  SendMessageA(lone->HWnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
  SendMessageA(lone->HWnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(uint16_t(-3), 5));
  EXPECT_FALSE(lone->PressedLook);
  SendMessageA(lone->HWnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(4, 5));
  EXPECT_TRUE(lone->PressedLook);  // back in: the pressed face again
  SendMessageA(lone->HWnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(40, 5));
  SendMessageA(lone->HWnd, WM_LBUTTONUP, 0, MAKELPARAM(40, 5));
  EXPECT_EQ(sink->Commands.size(), 1u);

  sink->Commands.clear();
  Click(a, 5, 5);
  EXPECT_TRUE(a->Down);
  EXPECT_EQ(sink->Commands, (std::vector<int>{21}));
  Click(b, 5, 5);  // b goes down and raises a
  EXPECT_TRUE(b->Down);
  EXPECT_FALSE(a->Down);
  EXPECT_EQ(sink->Commands, (std::vector<int>{21, 21, 22}));
  Click(b, 5, 5);  // the down button clicked again comes up: one command
  EXPECT_FALSE(b->Down);
  EXPECT_EQ(sink->Commands, (std::vector<int>{21, 21, 22, 22}));

  EnableWindow(lone->HWnd, FALSE);
  EXPECT_FALSE(lone->Enabled);
  EnableWindow(lone->HWnd, TRUE);
  EXPECT_TRUE(lone->Enabled);
  DisposeObject(sink);
}

TEST(TwoFaceButtons, EmbossTurnsDarkPixelsGreyAndLightsTheirDiagonal) {
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 3, 3);
  HGDIOBJ old = SelectObject(dc, bitmap);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x) SetPixel(dc, x, y, RGB(255, 255, 255));
  SetPixel(dc, 0, 0, RGB(0, 0, 0));
  EmbossArea(dc, 0, 0, 3, 3);
  EXPECT_EQ(GetPixel(dc, 0, 0), RGB(128, 128, 128));
  EXPECT_EQ(GetPixel(dc, 1, 1), RGB(255, 255, 255));
  EXPECT_EQ(GetPixel(dc, 2, 2), RGB(192, 192, 192));
  EXPECT_EQ(GetPixel(dc, 1, 0), RGB(192, 192, 192));
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
}

}  // namespace
