// The colour chooser: the nearest palette cell, the markers of the text and
// background cells, the wrap of the arrow keys, choices by mouse and by the
// letter keys with the parent's notification, the transfer record; the
// sample and its "RGB: " label.
#include <gtest/gtest.h>

#include <windows.h>

#include <vector>

#include "core/res_text.h"
#include "outside/lvlocale/lvlocale.h"
#include "tests/core/cp1251.h"
#include "ui/color_chooser.h"
#include "tests/ui/window_picture.h"
#include "ui/dialog.h"

namespace {

std::vector<WPARAM> g_choices;

class TChooserHost : public TDialog {
 public:
  using TDialog::TDialog;
  TColorChooser* Chooser = nullptr;
  bool Dispatch(TMessage& msg) override {
    if (msg.Message == kMsgColorChoiceChanged) {
      EXPECT_EQ(msg.LParam, LPARAM(Chooser));
      g_choices.push_back(msg.WParam);
      return true;
    }
    return TDialog::Dispatch(msg);
  }
};

void Drain() {
  MSG msg;
  for (int i = 0; i < 50 && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE); ++i) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}

class ColorChooserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LoadLibraryA(LVLOCALE_FILE_NAME);
    InitLocaleModule();
    g_choices.clear();
    host = TDialog::CreateBuilt<TChooserHost>(nullptr, 30, 8, "colours", bkNone);
    ASSERT_NE(host, nullptr);
    host->Chooser = new TColorChooser(host, 6, 16, 1, 1);
    ASSERT_TRUE(host->AddControlEx(host->Chooser, nullptr, false, 0, false));
    sample = new TColorSample(host, 1, 6, 2, 20);
    ASSERT_TRUE(host->AddControlEx(sample, nullptr, false, 0, false));
    label = new TRgbLabel(host, 4, 20);
    ASSERT_TRUE(host->AddControlEx(label, nullptr, false, 0, false));
    ASSERT_TRUE(host->CreateHandle());
    ShowWindow(host->HWnd, SW_SHOW);
    g_choices.clear();
  }
  void TearDown() override { DisposeObject(host); }
  TChooserHost* host = nullptr;
  TColorSample* sample = nullptr;
  TRgbLabel* label = nullptr;
};

TEST(ColorPalette, NearestCellByTheSumOfSquares) {
  const struct {
    COLORREF Colour;
    TPaletteCell Cell;
  } cases[] = {
      {RGB(250, 250, 250), {4, 4}}, {RGB(100, 100, 100), {1, 3}}, {RGB(0, 0, 0), {1, 1}},
      {RGB(200, 10, 10), {2, 3}},   {RGB(190, 190, 190), {4, 2}}, {RGB(64, 0, 0), {1, 1}},  // tie: the first
  };
  for (const auto& c : cases) {
    EXPECT_EQ(NearestPaletteCell(c.Colour), c.Cell) << std::hex << c.Colour;
    EXPECT_EQ(PaletteColor(c.Cell), PaletteColor(NearestPaletteCell(PaletteColor(c.Cell))));
  }
}

TEST_F(ColorChooserTest, MarkersOfTheTextAndBackgroundCells) {
  TColorChooser& c = *host->Chooser;
  const std::string t = Cp1251("Т"), f = Cp1251("Ф");
  TColorChoice choice{RGB(255, 0, 0), RGB(255, 0, 0), 0, 0};
  c.SetColors(choice);
  EXPECT_EQ(c.CellMarker({2, 3}), t + f);
  EXPECT_EQ(c.CellMarker({1, 1}), "");
  choice.NoText = 1;
  c.SetColors(choice);
  EXPECT_EQ(c.CellMarker({2, 3}), f);
  EXPECT_EQ(g_choices.back(), 1u);
  choice = {RGB(0, 0, 0), RGB(255, 255, 255), 0, 1};
  c.SetColors(choice);
  EXPECT_EQ(c.CellMarker({1, 1}), t);
  EXPECT_EQ(c.CellMarker({4, 4}), "");
  EXPECT_EQ(g_choices.back(), 0x100u);
  // Reading back gives the palette colours and leaves the flags.
  TColorChoice out{1, 2, 7, 9};
  c.GetColors(out);
  EXPECT_EQ(out.Text, RGB(0, 0, 0));
  EXPECT_EQ(out.Back, RGB(255, 255, 255));
  EXPECT_EQ(out.NoText, 7);
  EXPECT_EQ(out.NoBack, 9);
}

TEST_F(ColorChooserTest, ArrowKeysWrapAndLettersChoose) {
  TColorChooser& c = *host->Chooser;
  SetFocus(c.HWnd);
  const struct {
    TPaletteCell From;
    UINT Key;
    TPaletteCell To;
  } cases[] = {
      {{4, 4}, VK_RIGHT, {1, 1}}, {{4, 4}, VK_DOWN, {1, 1}}, {{1, 1}, VK_LEFT, {4, 4}}, {{1, 1}, VK_UP, {4, 4}},
      {{4, 1}, VK_RIGHT, {1, 2}}, {{1, 4}, VK_DOWN, {2, 1}}, {{2, 2}, VK_SPACE, {3, 2}},
  };
  for (const auto& k : cases) {
    c.FocusCell = k.From;
    PostMessageA(c.HWnd, WM_KEYDOWN, k.Key, 0);
    Drain();
    EXPECT_EQ(c.FocusCell, k.To) << k.Key;
  }
  c.FocusCell = {3, 2};
  c.NoBack = true;
  PostMessageA(c.HWnd, WM_KEYDOWN, 0x41, 0);  // background here
  Drain();
  EXPECT_EQ(c.BackCell, (TPaletteCell{3, 2}));
  EXPECT_FALSE(c.NoBack);
  ASSERT_FALSE(g_choices.empty());
  EXPECT_EQ(g_choices.back(), 0u);
  PostMessageA(c.HWnd, WM_KEYDOWN, 0x4E, 0);  // and the text too
  Drain();
  EXPECT_EQ(c.TextCell, (TPaletteCell{3, 2}));
  EXPECT_EQ(c.CellMarker({3, 2}), Cp1251("ТФ"));
  SaveDialogPictureIfAsked(host->HWnd, "color_chooser.bmp");
}

TEST_F(ColorChooserTest, ClicksChooseTheCellUnderThePoint) {
  TColorChooser& c = *host->Chooser;
  const RECT cell = c.CellRect({3, 4});
  const LPARAM at = MAKELPARAM((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2);
  PostMessageA(c.HWnd, WM_LBUTTONDOWN, MK_LBUTTON, at);
  PostMessageA(c.HWnd, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(1, 1));
  Drain();
  EXPECT_EQ(c.TextCell, (TPaletteCell{3, 4}));
  EXPECT_EQ(c.BackCell, (TPaletteCell{1, 1}));
  EXPECT_EQ(c.FocusCell, (TPaletteCell{1, 1}));
  EXPECT_EQ(g_choices.size(), 2u);
  // Far outside still lands on a cell.
  EXPECT_EQ(c.CellAt(-50, 5000), (TPaletteCell{1, 4}));
}

TEST_F(ColorChooserTest, SampleAndLabelShowTheColour) {
  sample->SetColor(RGB(1, 2, 3));
  label->SetColor(RGB(10, 200, 255));
  char text[40] = {};
  GetWindowTextA(label->HWnd, text, sizeof text);
  EXPECT_STREQ(text, "RGB: 10, 200, 255");
  UpdateWindow(sample->HWnd);
  HDC dc = GetDC(sample->HWnd);
  EXPECT_EQ(GetPixel(dc, 2, 2), RGB(1, 2, 3));
  ReleaseDC(sample->HWnd, dc);
}

}  // namespace
