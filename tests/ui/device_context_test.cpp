// The device context object, logical font conversions and BMP files read as
// device-independent bitmaps, hostile ones included.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "ui/device_context.h"
#include "ui/dib.h"
#include "ui/log_font.h"

namespace {

void PutWord(std::vector<uint8_t>& b, size_t at, uint32_t v) { b[at] = uint8_t(v), b[at + 1] = uint8_t(v >> 8); }
void PutDWord(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
}

// A bottom-up BMP of width x height at the depth, pixels left zero.
std::vector<uint8_t> Bmp(int width, int height, int bits, int colours) {
  const size_t row = ((size_t(width) * bits + 31) / 32) * 4;
  const size_t offset = 14 + 40 + 4 * size_t(colours);
  std::vector<uint8_t> b(offset + row * size_t(height));
  b[0] = 'B', b[1] = 'M';
  PutDWord(b, 2, uint32_t(b.size()));
  PutDWord(b, 10, uint32_t(offset));
  PutDWord(b, 14, 40);
  PutDWord(b, 18, uint32_t(width));
  PutDWord(b, 22, uint32_t(height));
  PutWord(b, 26, 1);
  PutWord(b, 28, uint32_t(bits));
  for (int i = 0; i < colours; ++i) PutDWord(b, 54 + 4 * size_t(i), i == 0 ? 0x00FFFFFF : 0);
  return b;
}

}  // namespace

TEST(DeviceContext, StateIsSavedOnceAndTheWindowContextReleased) {
  TDeviceContext screen = TDeviceContext::CreateForWindow(nullptr);
  ASSERT_TRUE(screen.IsValid());
  EXPECT_TRUE(screen.PushState());
  EXPECT_FALSE(screen.PushState());
  EXPECT_TRUE(screen.PopState());
  EXPECT_FALSE(screen.PopState());

  TEXTMETRICA metrics{};
  EXPECT_TRUE(screen.GetTextMetrics(nullptr, metrics));
  EXPECT_GT(metrics.tmHeight, 0);
  const uint32_t extent = screen.TextExtent("Abc", 3);
  EXPECT_GT(extent & 0xFFFF, 0u);
  EXPECT_EQ(extent >> 16, uint32_t(metrics.tmHeight));
  EXPECT_EQ(screen.TextExtent(nullptr, 3), 0u);
  EXPECT_EQ(screen.TextExtent("Abc", -1), 0u);

  HDC memory = CreateCompatibleDC(nullptr);
  {
    TDeviceContext wrapped = TDeviceContext::CreateForDC(memory);
    EXPECT_EQ(wrapped.Handle(), memory);
  }
  // A wrapped context stays the caller's.
  EXPECT_NE(GetDeviceCaps(memory, LOGPIXELSX), 0);
  DeleteDC(memory);
}

TEST(DeviceContext, FrameDrawsTheOutlineWithItsOwnPen) {
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 20, 20);
  ReleaseDC(nullptr, screen);
  HGDIOBJ old = SelectObject(memory, bitmap);
  PatBlt(memory, 0, 0, 20, 20, WHITENESS);
  TDeviceContext dc = TDeviceContext::CreateForDC(memory);
  HGDIOBJ pen = GetCurrentObject(memory, OBJ_PEN);
  EXPECT_TRUE(dc.DrawFrame(2, 2, 10, 12, nullptr, RGB(255, 0, 0)));
  EXPECT_EQ(GetCurrentObject(memory, OBJ_PEN), pen);
  EXPECT_EQ(GetPixel(memory, 6, 2), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(memory, 2, 7), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(memory, 6, 7), RGB(255, 255, 255));
  SelectObject(memory, old);
  DeleteObject(bitmap);
  DeleteDC(memory);
}

TEST(LogFonts, BothLayoutsCarryEveryFieldAndTheComparisonLooksAtSix) {
  TLogFont16 narrow;
  narrow.Height = -13, narrow.Width = 6, narrow.Escapement = 900, narrow.Orientation = 900, narrow.Weight = 700;
  narrow.Italic = 1, narrow.Underline = 1, narrow.StrikeOut = 0, narrow.CharSet = 204;
  narrow.OutPrecision = 3, narrow.ClipPrecision = 2, narrow.Quality = 1, narrow.PitchAndFamily = 49;
  std::strcpy(narrow.FaceName, "Courier New");
  LOGFONTA wide;
  LogFont16ToLogFont(narrow, wide);
  EXPECT_EQ(wide.lfHeight, -13);
  EXPECT_EQ(wide.lfEscapement, 900);
  EXPECT_EQ(wide.lfPitchAndFamily, 49);
  TLogFont16 back;
  LogFontToLogFont16(wide, back);
  EXPECT_EQ(LogFont16ToBytes(back), LogFont16ToBytes(narrow));
  const TLogFont16Bytes bytes = LogFont16ToBytes(narrow);
  EXPECT_EQ(bytes[0], 0xF3);  // -13
  EXPECT_EQ(bytes[13], 204);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data() + 18)), "Courier New");
  EXPECT_EQ(LogFont16ToBytes(LogFont16FromBytes(bytes)), bytes);

  // A face name filling all 32 bytes keeps 31 and its nul.
  TLogFont16Bytes full = bytes;
  std::memset(full.data() + 18, 'W', 32);
  EXPECT_EQ(std::strlen(LogFont16FromBytes(full).FaceName), 31u);

  LOGFONTA other = wide;
  std::strcpy(other.lfFaceName, "COURIER NEW");
  other.lfWidth = 99, other.lfQuality = 4;
  EXPECT_TRUE(SameLogFont(wide, other));
  LONG LOGFONTA::*numbers[] = {&LOGFONTA::lfHeight, &LOGFONTA::lfWeight};
  for (auto field : numbers) {
    LOGFONTA changed = wide;
    ++(changed.*field);
    EXPECT_FALSE(SameLogFont(wide, changed));
  }
  BYTE LOGFONTA::*flags[] = {&LOGFONTA::lfItalic, &LOGFONTA::lfUnderline, &LOGFONTA::lfStrikeOut,
                             &LOGFONTA::lfCharSet};
  for (auto field : flags) {
    LOGFONTA changed = wide;
    ++(changed.*field);
    EXPECT_FALSE(SameLogFont(wide, changed));
  }
}

TEST(Dib, ReadsWellFormedFilesWithTheirPalettes) {
  struct Case {
    int width, height, bits, colours, expectedColours;
    bool palette;
  } cases[] = {
      {9, 5, 1, 2, 2, true},
      {3, 4, 8, 256, 256, true},
      {5, 3, 24, 0, 0, false},  // no colour table, no palette
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bits);
    const std::vector<uint8_t> bytes = Bmp(c.width, c.height, c.bits, c.colours);
    auto dib = TDib::CreateFromBytes(bytes.data(), bytes.size());
    ASSERT_TRUE(dib);
    EXPECT_EQ(dib->Width(), c.width);
    EXPECT_EQ(dib->Height(), c.height);
    EXPECT_EQ(dib->ColorCount(), c.expectedColours);
    EXPECT_EQ(dib->Palette != nullptr, c.palette);
    EXPECT_EQ(dib->Bits(), dib->Data + 54 + 4 * c.colours);
    HDC memory = CreateCompatibleDC(nullptr);
    HBITMAP target = CreateCompatibleBitmap(memory, 16, 16);
    HGDIOBJ old = SelectObject(memory, target);
    EXPECT_TRUE(dib->Draw(memory, 0, 0, 0, 0));
    SelectObject(memory, old);
    DeleteObject(target);
    DeleteDC(memory);
  }

  char folder[MAX_PATH];
  GetTempPathA(MAX_PATH, folder);
  const std::string path = std::string(folder) + "lv_dib_test.bmp";
  const std::vector<uint8_t> bytes = Bmp(4, 2, 24, 0);
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD written = 0;
  WriteFile(file, bytes.data(), DWORD(bytes.size()), &written, nullptr);
  CloseHandle(file);
  EXPECT_TRUE(TDib::Create(path.c_str()));
  DeleteFileA(path.c_str());
  EXPECT_FALSE(TDib::Create(path.c_str()));
  EXPECT_FALSE(TDib::Create(nullptr));
}

TEST(Dib, RefusesFilesWhosePartsDoNotFit) {
  const std::vector<uint8_t> good = Bmp(8, 4, 8, 256);
  struct Case {
    const char* name;
    size_t at;
    uint32_t value;
    int width;  // 2 or 4 bytes
  } cases[] = {
      {"not BM", 0, 'X', 1},
      {"compressed", 30, BI_RLE8, 4},
      {"header size past the end", 14, 0x7FFFFFF0, 4},
      {"header size too small", 14, 12, 4},
      {"pixel offset past the end", 10, uint32_t(good.size()), 4},
      {"pixel offset inside the headers", 10, 20, 4},
      {"rows past the end", 22, 5, 4},
      {"huge width", 18, 0x7FFFFFFF, 4},
      {"negative width", 18, 0xFFFFFFF8, 4},
      {"colour count past the end", 46, 100000, 4},
      {"depth 7", 28, 7, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> bytes = good;
    if (c.width == 1) bytes[c.at] = uint8_t(c.value);
    else if (c.width == 2) PutWord(bytes, c.at, c.value);
    else PutDWord(bytes, c.at, c.value);
    EXPECT_FALSE(TDib::CreateFromBytes(bytes.data(), bytes.size()));
  }
  std::vector<uint8_t> cut = good;
  cut.pop_back();
  EXPECT_FALSE(TDib::CreateFromBytes(cut.data(), cut.size()));
  EXPECT_FALSE(TDib::CreateFromBytes(good.data(), 20));
}

TEST(Dib, FuzzedFilesGiveABitmapOnlyWhenItFits) {
  std::mt19937 random(41);
  const std::vector<uint8_t> seeds[] = {Bmp(13, 7, 1, 2), Bmp(6, 5, 24, 0), Bmp(4, 3, 4, 16)};
  HDC memory = CreateCompatibleDC(nullptr);
  HBITMAP target = CreateCompatibleBitmap(memory, 32, 32);
  HGDIOBJ old = SelectObject(memory, target);
  int made = 0, refused = 0;
  for (int round = 0; round < 600; ++round) {
    std::vector<uint8_t> bytes = seeds[random() % 3];
    for (int i = 0, n = 1 + int(random() % 4); i < n && !bytes.empty(); ++i) {
      const size_t at = random() % bytes.size();
      switch (random() % 3) {
        case 0: bytes[at] = uint8_t(random()); break;
        case 1: bytes.resize(at); break;
        default: {
          static constexpr uint32_t kExtremes[] = {0, 1, 0x7FFF, 0xFFFF, 0x7FFFFFFF, 0xFFFFFFFF};
          const uint32_t v = kExtremes[random() % 6];
          for (size_t k = 0; k < 4 && at + k < bytes.size(); ++k) bytes[at + k] = uint8_t(v >> (8 * k));
        }
      }
    }
    auto dib = TDib::CreateFromBytes(bytes.data(), bytes.size());
    if (!dib) {
      ++refused;
      continue;
    }
    ++made;
    // What the bitmap reads (headers, colour table, every row) lies in the file.
    auto field = [&](size_t at, size_t width) {
      uint64_t v = 0;
      for (size_t k = 0; k < width; ++k) v |= uint64_t(bytes.at(at + k)) << (8 * k);
      return v;
    };
    const uint64_t infoSize = field(14, 4), offset = field(10, 4), used = field(46, 4), bits = field(28, 2);
    const int64_t width = int32_t(field(18, 4)), height = int32_t(field(22, 4));
    const uint64_t colours = used ? used : bits <= 8 ? uint64_t(1) << bits : 0;
    const uint64_t rows = uint64_t(height < 0 ? -height : height);
    const uint64_t rowBytes = (uint64_t(width) * bits + 31) / 32 * 4;
    EXPECT_GT(width, 0);
    EXPECT_GT(rows, 0u);
    EXPECT_LE(14 + infoSize + colours * 4, bytes.size()) << round;
    EXPECT_GE(offset, 14 + infoSize) << round;
    EXPECT_LE(offset + rowBytes * rows, bytes.size()) << round;
    EXPECT_EQ(dib->Width(), width);
    EXPECT_TRUE(dib->Draw(memory, 0, 0, 0, 0)) << round;
  }
  // the mutations leave some files whole and break others
  EXPECT_GT(made, 20);
  EXPECT_GT(refused, 20);
  SelectObject(memory, old);
  DeleteObject(target);
  DeleteDC(memory);
}
