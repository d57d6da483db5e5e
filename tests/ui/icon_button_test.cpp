// Icon buttons: images reloaded at the screen's resolution (snapped to the
// standard icon sizes), the placeholder when nothing loads, and the layout
// of image and caption. The plug-in's image functions are stood in for.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "core/std_fonts.h"
#include "ui/icon_button.h"

namespace {

// Drives icon buttons and their images with fake load, size and draw functions, so no image file
// is read and the results depend only on the numbers set here. FakeLoad records the size asked
// for, FakeSize answers from the latest record, and FakeDraw only counts, so the three share
// global state that SetUp must reset before each test. The tests set a screen resolution first,
// then create an image or a button and check the loads, sizes and rectangles that follow.
std::vector<std::pair<int, int>> Loads;
SIZE Natural{32, 32};
bool LoadFails = false;

HANDLE FakeLoad(const ShortStr&, int, int width, int height) {
  Loads.push_back({width, height});
  // The record is pushed first, so the first handle is 0x101; the number is never null and differs
  // for each load.
  return LoadFails ? nullptr : reinterpret_cast<HANDLE>(uintptr_t(0x100 + Loads.size()));
}
void FakeSize(HANDLE, int, int& width, int& height) {
  // A requested width of 0 means the image's own size. This reads the last load, so a load must
  // come before any size query.
  bool natural = Loads.back().first == 0;
  width = natural ? Natural.cx : Loads.back().first;
  height = natural ? Natural.cy : Loads.back().second;
}
int Draws = 0;
void FakeDraw(HANDLE, HDC, int, const RECT&, int) { ++Draws; }

class IconButtons : public ::testing::Test {
 protected:
  void SetUp() override {
    Loads.clear();
    Natural = SIZE{32, 32};
    LoadFails = false;
    Draws = 0;
    ButtonImageFunctions = {&FakeLoad, &FakeSize, &FakeDraw};
  }
  void TearDown() override {
    // The function table and the resolution override are global and would otherwise carry over
    // into the next test.
    ButtonImageFunctions = {};
    SetScreenDpiOverride(0, 0);
  }
};

TEST_F(IconButtons, StandardIconAt120DotsIsReloadedAtTheNearestStandardSize) {
  SetScreenDpiOverride(120, 120);
  TButtonImage* image = NewButtonImage("Save.ico");
  ASSERT_NE(dynamic_cast<TIconImage*>(image), nullptr);
  SIZE size = image->GetSize();
  EXPECT_EQ(size.cx, 40);
  EXPECT_EQ(size.cy, 40);
  // The first load, at 0 by 0, finds the natural 32; the second asks for 32 * 120 / 96 = 40.
  EXPECT_EQ(Loads, (std::vector<std::pair<int, int>>{{0, 0}, {40, 40}}));
  image->GetSize();
  EXPECT_EQ(Loads.size(), 2u);  // loaded once
  DisposeObject(image);
}

TEST_F(IconButtons, OddSizesAreScaledAndBitmapsNeverSnapped) {
  SetScreenDpiOverride(120, 120);
  Natural = SIZE{30, 20};
  TButtonImage* icon = NewButtonImage("odd.ICO");
  // 30 * 1.25 is 37.5, rounded up to 38, and 20 * 1.25 is 25.
  EXPECT_EQ(icon->GetSize().cx, 38);
  EXPECT_EQ(icon->GetSize().cy, 25);
  Loads.clear();
  Natural = SIZE{24, 24};
  TButtonImage* bitmap = NewButtonImage("picture.bmp");
  ASSERT_NE(dynamic_cast<TBitmapImage*>(bitmap), nullptr);
  EXPECT_EQ(bitmap->GetSize().cx, 30);  // 24 scaled, not the standard 32
  DisposeObject(icon);
  DisposeObject(bitmap);
}

TEST_F(IconButtons, AtNinetySixDotsTheNaturalSizeIsKept) {
  SetScreenDpiOverride(96, 96);
  TButtonImage* image = NewButtonImage("a.ico");
  EXPECT_EQ(image->GetSize().cx, 32);
  EXPECT_EQ(Loads.size(), 1u);
  DisposeObject(image);
}

TEST_F(IconButtons, ImageThatDoesNotLoadDrawsAPlaceholderOfSixteenPixels) {
  SetScreenDpiOverride(96, 96);
  LoadFails = true;
  TButtonImage* image = NewButtonImage("missing.ico");
  EXPECT_EQ(image->GetSize().cx, 16);
  EXPECT_EQ(image->Handle, nullptr);
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP surface = CreateCompatibleBitmap(screen, 20, 20);
  ReleaseDC(nullptr, screen);
  // The old bitmap is kept because a bitmap still selected into a device context cannot be
  // deleted.
  HGDIOBJ old = SelectObject(dc, surface);
  PatBlt(dc, 0, 0, 20, 20, WHITENESS);
  image->Draw(dc, RECT{0, 0, 16, 16}, true, 0);
  EXPECT_EQ(Draws, 0);
  EXPECT_EQ(GetPixel(dc, 0, 0), RGB(0, 0, 0));    // the outline
  EXPECT_EQ(GetPixel(dc, 8, 8), RGB(0, 0, 0));    // the diagonals cross
  // At y = 3 the diagonals pass near x = 3 and x = 12, so this point inside the outline stays
  // white.
  EXPECT_EQ(GetPixel(dc, 8, 3), RGB(255, 255, 255));
  EXPECT_EQ(GetPixel(dc, 17, 17), RGB(255, 255, 255));  // clipped to the rectangle
  SelectObject(dc, old);
  DeleteObject(surface);
  DeleteDC(dc);
  DisposeObject(image);
}

TEST_F(IconButtons, EmptyCaptionCentresTheImageBothWaysAndFittingGrowsTheButton) {
  SetScreenDpiOverride(96, 96);
  auto* d = TDialog::CreateBuiltDefault(nullptr, "icons", bkNone);
  TIconButton* plain = TIconButton::CreateFitted(d, "i.ico", false, 140, "", 1, 1);
  ASSERT_NE(plain, nullptr);
  RECT image{}, caption{};
  plain->LayOut(RECT{0, 0, 100, 60}, image, caption);
  // Centred: (100 - 32) / 2 = 34 across and (60 - 32) / 2 = 14 down.
  EXPECT_EQ(image.left, 34);
  EXPECT_EQ(image.right, 66);
  EXPECT_EQ(image.top, 14);
  EXPECT_EQ(image.bottom, 46);
  EXPECT_EQ(plain->W, 2 * d->CharWidth + 32 + d->LeftMargin);
  EXPECT_EQ(plain->H, d->CharHeight + 32 + d->TopMargin + d->LineGap);

  TIconButton* beside = TIconButton::CreateFitted(d, "i.ico", false, 141, "Print", 1, 3);
  beside->LayOut(RECT{0, 0, 200, 60}, image, caption);
  // 6 pixels of margin, 32 of image and a gap of 4 put the caption at 42; the image above its
  // caption keeps the same distances vertically.
  EXPECT_EQ(image.left, 6);
  EXPECT_EQ(image.right, 38);
  EXPECT_EQ(caption.left, 42);
  RECT grid{};
  // Five letters of "Print" and four more columns; the image's 32 pixels are added to that width.
  d->GridRect(1, 3, 5 + 4, 1, false, grid);
  EXPECT_EQ(beside->W, grid.right - grid.left + 32);

  TIconButton* above = TIconButton::CreateFitted(d, "i.ico", true, 142, "Print", 1, 5);
  above->LayOut(RECT{0, 0, 100, 80}, image, caption);
  EXPECT_EQ(image.top, 6);
  EXPECT_EQ(image.bottom, 38);
  EXPECT_EQ(caption.top, 42);
  EXPECT_EQ(above->H, 2 * d->CharHeight + 32);
  for (TIconButton* b : {plain, beside, above}) d->AddControlEx(b, nullptr, false, 0, false);
  ASSERT_TRUE(d->CreateHandle());
  RedrawWindow(d->HWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  EXPECT_GE(Draws, 3);
  DisposeObject(d);
}

}  // namespace
