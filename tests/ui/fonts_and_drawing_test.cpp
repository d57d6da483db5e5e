// The standard fonts: defaults, the [Fonts] round trip and its refusals,
// handles scaled for the screen while records stay at 96 dots per inch; the
// resolution conversions and the bitmap placement of the drawing helpers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/app_ini.h"
#include "core/draw_helpers.h"
#include "core/std_fonts.h"

namespace {

// Checks the standard fonts, their stored text form, the size conversions and the bitmap drawing
// against fixed numbers. The fixture redirects AppIniNameQuery to a file in the temp folder, so
// saving and loading do not touch the program's own settings. StdFontRecs and StdFonts are shared
// by the whole process, so the tests that read them begin with InitStdFontRecs. The drawing tests
// need no window: they paint on a Surface in memory and read single pixels back.
class StandardFonts : public ::testing::Test {
 protected:
  void SetUp() override {
    char folder[MAX_PATH] = {};
    GetTempPathA(sizeof folder, folder);
    path = std::string(folder) + "lv_fonts_test.ini";
    // A file left by an earlier run would bring its stored fonts into the defaults test.
    DeleteFileA(path.c_str());
    IniPath = path;
    // Kept before the replacement below, so that TearDown can put the former query back.
    saved = AppIniNameQuery;
    // The lambda captures nothing, which is why the path reaches it through the static IniPath and
    // not through the member.
    AppIniNameQuery = [](ShortStr& name) { name = ShortStr(IniPath); };
  }
  void TearDown() override {
    AppIniNameQuery = saved;
    // A resolution of 120 left behind would upset the conversion tests: 10 points are 13 pixels at
    // 96 dots per inch but 17 at 120.
    SetScreenDpiOverride(0, 0);
    DeleteStdFonts();
    DeleteFileA(path.c_str());
  }
  static inline std::string IniPath;
  std::string path;
  IniNameQuery saved = nullptr;
};

// Negative heights give the character height in pixels without the internal leading. At 96 dots
// per inch -11 stands for 8 points (10.67 rounded), -12 for 9 and -13 for 10.
TEST_F(StandardFonts, DefaultsFollowTheTable) {
  InitStdFontRecs();
  EXPECT_STREQ(StdFontRecs[sfDialogs].lfFaceName, "MS Shell Dlg");
  EXPECT_EQ(StdFontRecs[sfDialogs].lfHeight, -11);
  EXPECT_EQ(StdFontRecs[sfDialogs].lfWeight, 700);
  EXPECT_EQ(StdFontRecs[sfHints].lfWeight, 400);
  EXPECT_EQ(StdFontRecs[sfTables].lfHeight, -13);
  EXPECT_EQ(StdFontRecs[sfChartHdr].lfHeight, -12);
  EXPECT_STREQ(StdFontRecs[sfDocs].lfFaceName, "Courier New");
  EXPECT_EQ(StdFontRecs[sfDocs].lfPitchAndFamily, FIXED_PITCH | FF_MODERN);
  EXPECT_EQ(StdFontRecs[sfDocs].lfOutPrecision, OUT_STRING_PRECIS);
  EXPECT_EQ(StdFontRecs[sfDocs].lfQuality, DRAFT_QUALITY);
  for (const LOGFONTA& record : StdFontRecs) EXPECT_EQ(record.lfCharSet, 204);
  // Only the main fonts have handles after the start.
  EXPECT_NE(StdFonts[sfDialogs], nullptr);
  EXPECT_NE(StdFonts[sfStatus], nullptr);
  EXPECT_NE(StdFonts[sfTables], nullptr);
  EXPECT_EQ(StdFonts[sfHints], nullptr);
}

// The stored text is the face name followed by the 13 numeric LOGFONT fields in the order of the
// structure: height first, weight fifth, italic sixth, pitch and family last.
TEST_F(StandardFonts, RecordsRoundTripThroughTheFontsSection) {
  InitStdFontRecs();
  std::strcpy(StdFontRecs[sfTables].lfFaceName, "Times New Roman");
  StdFontRecs[sfTables].lfHeight = -16;
  StdFontRecs[sfTables].lfItalic = 1;
  SaveStdFonts();
  EXPECT_EQ(AppIniReadString("Fonts", "Tables", "").Str(), "Times New Roman,-16,0,0,0,400,1,0,0,204,0,0,0,2");
  // Puts the defaults back in memory, so the values checked below can only come from the file.
  for (int i = 0; i < kStdFontCount; ++i) StdFontRecs[i] = DefaultStdFontRec(i);
  LoadStdFonts();
  EXPECT_STREQ(StdFontRecs[sfTables].lfFaceName, "Times New Roman");
  EXPECT_EQ(StdFontRecs[sfTables].lfHeight, -16);
  EXPECT_EQ(StdFontRecs[sfTables].lfItalic, 1);
  EXPECT_STREQ(StdFontRecs[sfDocs].lfFaceName, "Courier New");
}

// A record needs the face name and all 13 numbers. The second text has 11 of them and the third
// none, so both are refused.
TEST_F(StandardFonts, BadStoredRecordsLeaveTheDefault) {
  const char* bad[] = {"", "Arial,-13,0,0,0,400,0,0,0,204,0,0", "Arial"};
  for (const char* text : bad) {
    LOGFONTA record = DefaultStdFontRec(sfTables);
    EXPECT_FALSE(FontRecFromText(text, record)) << text;
    EXPECT_EQ(record.lfHeight, -13) << text;
  }
  LOGFONTA record = DefaultStdFontRec(sfTables);
  std::string longFace(40, 'F');
  EXPECT_TRUE(FontRecFromText(longFace + ",-10,0,0,0,700,0,0,0,204,0,0,0,0", record));
  // The face field has 32 bytes, so a name of 40 characters is cut to 31 plus the terminating null
  // instead of being refused.
  EXPECT_EQ(std::string(record.lfFaceName), std::string(31, 'F'));
  EXPECT_EQ(record.lfWeight, 700);
}

// The handle gets -11 * 120 / 96 = -13.75, rounded to -14, while the record keeps -11. Stored
// heights therefore do not depend on the screen they were saved on.
TEST_F(StandardFonts, At120DotsPerInchTheHandleIsScaledAndTheRecordIsNot) {
  InitStdFontRecs();
  SetScreenDpiOverride(120, 120);
  // InitStdFontRecs made this font before the override, so it has to be created again to take the
  // new resolution.
  CreateStdFont(sfDialogs);
  LOGFONTA made{};
  GetObjectA(StdFonts[sfDialogs], sizeof made, &made);
  EXPECT_EQ(made.lfHeight, -14);
  EXPECT_EQ(StdFontRecs[sfDialogs].lfHeight, -11);
  EXPECT_TRUE(IsLargeFontScreen());
  EXPECT_EQ(ScaleForDpiY(16), 20);
}

// Points are 1/72 inch, so tenths of a point times dots per inch over 720 give pixels: 120 * 80 /
// 720 = 13.33, hence -13. The way back at 96 turns 12 pixels into 90 tenths and 13 pixels into
// 9.75, rounded to 10.
TEST(FontSizes, ConversionsAndIconSizes) {
  EXPECT_EQ(PointTenthsToHeight(120, 80), -13);
  EXPECT_EQ(PointTenthsToScreenHeight(100), -13);
  EXPECT_EQ(HeightToPointTenths(-12), 90);
  EXPECT_DOUBLE_EQ(HeightToPoints(-12), 9.0);
  EXPECT_EQ(HeightToPointsRounded(-13), 10);
  struct {
    int n, nearest;
  } cases[] = {{28, 24}, {29, 32}, {100, 100}, {10, 10}, {16, 16}, {72, 64}, {73, 80}};
  // A size halfway between two standard ones goes to the smaller: 28 gives 24 and 72 gives 64,
  // while 29 and 73 go up. Both 10 and 100 come back unchanged.
  for (auto c : cases) EXPECT_EQ(NearestStdIconSize(c.n), c.nearest) << c.n;
  EXPECT_TRUE(IsStdIconSize(SIZE{40, 40}));
  // Both sides have to match; 40 alone would be a standard size.
  EXPECT_FALSE(IsStdIconSize(SIZE{40, 32}));
  EXPECT_FALSE(IsStdIconSize(SIZE{30, 30}));
}

// A memory surface to draw on and read back.
class Surface {
 public:
  Surface(int w, int h) {
    HDC screen = GetDC(nullptr);
    dc = CreateCompatibleDC(screen);
    // Made compatible with the screen and not with the new memory context, which starts with a
    // monochrome bitmap and would lose the colours.
    bitmap = CreateCompatibleBitmap(screen, w, h);
    ReleaseDC(nullptr, screen);
    old = SelectObject(dc, bitmap);
    FillRectColor(dc, RECT{0, 0, w, h}, RGB(255, 255, 255));
  }
  ~Surface() {
    // The bitmap has to leave the context first, since GDI does not delete a bitmap that is still
    // selected.
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
  HDC dc;
  HBITMAP bitmap;
  HGDIOBJ old;
};

// A bitmap of one colour with a differently coloured top-left pixel.
HBITMAP MarkedBitmap(int size, COLORREF fill, COLORREF corner) {
  Surface s(size, size);
  FillRectColor(s.dc, RECT{0, 0, size, size}, fill);
  SetPixel(s.dc, 0, 0, corner);
  // A bitmap can be selected into one context at a time, so it is released here for the helpers
  // that draw from it. The caller owns the returned handle and deletes it.
  SelectObject(s.dc, s.old);
  HBITMAP copy = s.bitmap;
  s.bitmap = CreateCompatibleBitmap(s.dc, 1, 1);  // the surface frees this one instead
  // The context holds its first bitmap again at this point, so old gets the same value back and
  // the destructor works unchanged.
  s.old = SelectObject(s.dc, s.bitmap);
  return copy;
}

// The 10 by 10 rectangle shows bitmap pixels 0 to 9. Right and bottom are exclusive: (14, 14) is
// still blue, while (15, 15) keeps the white of the surface.
TEST(DrawHelpers, LargerBitmapShowsItsTopLeftPartExactlyOverTheRectangle) {
  HBITMAP big = MarkedBitmap(20, RGB(0, 0, 255), RGB(255, 0, 0));
  EXPECT_EQ(GetBitmapSize(big).cx, 20);
  Surface target(30, 30);
  DrawBitmapInRect(target.dc, big, RECT{5, 5, 15, 15});
  EXPECT_EQ(GetPixel(target.dc, 5, 5), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(target.dc, 14, 14), RGB(0, 0, 255));
  EXPECT_EQ(GetPixel(target.dc, 15, 15), RGB(255, 255, 255));
  EXPECT_EQ(GetPixel(target.dc, 4, 4), RGB(255, 255, 255));
  DeleteObject(big);
}

// The margin is (10 - 4) / 2 = 3, so the bitmap covers pixels 3 to 6. The rest of the rectangle
// takes the background colour set in the context.
TEST(DrawHelpers, SmallerBitmapIsCentredAndTheRestFilled) {
  HBITMAP small = MarkedBitmap(4, RGB(0, 128, 0), RGB(255, 0, 0));
  Surface target(30, 30);
  SetBkColor(target.dc, RGB(10, 20, 30));
  DrawBitmapInRect(target.dc, small, RECT{0, 0, 10, 10});
  EXPECT_EQ(GetPixel(target.dc, 3, 3), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(target.dc, 6, 6), RGB(0, 128, 0));
  EXPECT_EQ(GetPixel(target.dc, 0, 0), RGB(10, 20, 30));
  EXPECT_EQ(GetPixel(target.dc, 9, 9), RGB(10, 20, 30));
  // Without a bitmap the whole rectangle takes the background.
  DrawBitmapInRect(target.dc, nullptr, RECT{20, 20, 25, 25});
  EXPECT_EQ(GetPixel(target.dc, 22, 22), RGB(10, 20, 30));
  EXPECT_EQ(GetBitmapSize(nullptr).cx, 0);
  DeleteObject(small);
}

TEST(DrawHelpers, ReplacedColourAndPointFromLParam) {
  HBITMAP bitmap = MarkedBitmap(4, RGB(0, 0, 255), RGB(255, 0, 0));
  // Changes the bitmap itself; the red corner shows that other colours are left alone.
  ReplaceBitmapColor(bitmap, RGB(0, 0, 255), RGB(0, 255, 0));
  Surface target(4, 4);
  DrawBitmapInRect(target.dc, bitmap, RECT{0, 0, 4, 4});
  EXPECT_EQ(GetPixel(target.dc, 0, 0), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(target.dc, 2, 2), RGB(0, 255, 0));
  DeleteObject(bitmap);
  POINT p = LParamToPoint(MAKELPARAM(0xFFFF, 7));
  // The low word is read as unsigned, so 0xFFFF is 65535 and not -1. Negative mouse coordinates do
  // not survive this conversion.
  EXPECT_EQ(p.x, 65535);
  EXPECT_EQ(p.y, 7);
}

}  // namespace

namespace {

// Stored records come from a file anyone may edit: mutated texts must parse
// or be refused, never overrun the record.
TEST(FontRecordText, MutatedTextsAreReadSafely) {
  const std::string valid = "Times New Roman,-16,0,0,0,400,1,0,0,204,0,0,0,2";
  // A fixed seed gives the same texts in each run, so a failure can be repeated.
  uint32_t seed = 12345;
  auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
  for (int round = 0; round < 2000; ++round) {
    std::string text = valid;
    int changes = 1 + int(next() % 4);
    for (int i = 0; i < changes; ++i) {
      // The position may equal the length. That is valid for an insertion, while erasing and
      // replacing check for it first.
      size_t at = next() % (text.size() + 1);
      switch (next() % 3) {
        case 0: text.insert(at, 1, char(next() % 256)); break;
        case 1: if (at < text.size()) text.erase(at, 1); break;
        default: if (at < text.size()) text[at] = char(next() % 256); break;
      }
    }
    // About one round in ten tries nothing but empty fields, far more of them than a record has.
    if (next() % 10 == 0) text = std::string(300, ',');
    LOGFONTA record = DefaultStdFontRec(sfTables);
    if (FontRecFromText(text, record)) EXPECT_LE(std::strlen(record.lfFaceName), 31u);
    // Holds for refused texts as well: the last byte of the face field has to stay null.
    EXPECT_EQ(record.lfFaceName[31], 0);
  }
}

}  // namespace
