// The page view over a small test document, syntax-coloured output, and
// pages rendered into BMP files.
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "core/global_memory_stream.h"
#include "reports/page_view.h"
#include "reports/printer_settings.h"
#include "reports/syntax_text.h"
#include "test_printer.h"

namespace {

// A positioned element: a page break, or a filled box.
class TestElement : public IEditorElement {
 public:
  TestElement(uint8_t kind, POINT at, SIZE extent, COLORREF colour = 0) : kind_(kind), at_(at), extent_(extent), colour_(colour) {}
  POINT Position() override { return at_; }
  SIZE Extent() override { return extent_; }
  uint8_t Kind() override { return kind_; }
  bool MeetsPage(int32_t firstColumn, int32_t firstLine, int32_t lastLine, int32_t endColumn) override {
    return at_.x < endColumn && at_.x + extent_.cx > firstColumn && at_.y <= lastLine && at_.y + extent_.cy >= firstLine;
  }
  void DrawOnPage(HDC dc, IUniversalEditor& editor) override {
    const POINT p = editor.PixelsOfTextPos(at_.x, at_.y);
    const SIZE s = editor.PixelsOfTextSize(extent_.cx, extent_.cy);
    HBRUSH brush = CreateSolidBrush(colour_);
    RECT r{p.x, p.y, p.x + s.cx, p.y + s.cy};
    FillRect(dc, &r, brush);
    DeleteObject(brush);
    ++Drawn;
  }
  int Drawn = 0;

 private:
  uint8_t kind_;
  POINT at_;
  SIZE extent_;
  COLORREF colour_;
};

// Text lines with elements, drawn in a fixed-pitch font.
class TestDocument : public IUniversalEditor {
 public:
  explicit TestDocument(std::vector<std::string> lines) : Lines(std::move(lines)) {
    Window = CreateWindowExA(0, "STATIC", "doc", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    Font = LOGFONTA{};
    Font.lfHeight = -13;
    Font.lfPitchAndFamily = FIXED_PITCH | FF_MODERN;
    lstrcpyA(Font.lfFaceName, "Courier New");
    HDC screen = GetDC(nullptr);
    HFONT font = CreateFontIndirectA(&Font);
    HGDIOBJ old = SelectObject(screen, font);
    GetTextMetricsA(screen, &Metrics);
    SelectObject(screen, old);
    DeleteObject(font);
    ReleaseDC(nullptr, screen);
    LineSpacing = Metrics.tmHeight + TextLineGap;
    MetricsChanged();
  }
  ~TestDocument() { DestroyWindow(Window); }

  std::vector<std::string> Lines;
  std::vector<std::unique_ptr<TestElement>> Elements;
  HWND Window = nullptr;
  int Notified = 0;

  HWND EditorWindow() override { return Window; }
  DWORD EditorStyle() override { return 0; }
  void SetEditorStyle(DWORD) override {}
  int32_t LineCount() override { return int32_t(Lines.size()); }
  void DrawLine(HDC dc, int32_t line) override {
    const POINT at = PixelsOfTextPos(0, line);
    const std::string& text = Lines[size_t(line - 1)];
    TextOutA(dc, at.x, at.y, text.c_str(), int(text.size()));
  }
  void MetricsChanged() override {
    ColumnWidth = Metrics.tmAveCharWidth;
    TextHeight = Metrics.tmHeight;
  }
  int32_t PrintElementCount() override { return int32_t(Elements.size()); }
  IEditorElement* PrintElementAt(int32_t i) override { return Elements[size_t(i)].get(); }
  std::string LineText(int32_t line) override { return Lines[size_t(line - 1)]; }
  void TrimLineEnd(int32_t line, bool) override {
    std::string& text = Lines[size_t(line - 1)];
    text.erase(text.find_last_not_of(' ') + 1);
  }
  void PrintNotification(int) override { ++Notified; }
};

std::vector<std::string> Numbered(int count) {
  std::vector<std::string> lines;
  for (int i = 1; i <= count; ++i) lines.push_back("line " + std::to_string(i) + "   ");
  return lines;
}

class PageViews : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { Installed = test_printer::Install(); }
  void SetUp() override { ASSERT_TRUE(Installed); }
  // The view on the printer's context.
  void Attach(TPageView& view) {
    dc = PrinterSettings().GetDC(nullptr, false, nullptr);
    ASSERT_TRUE(dc);
    view.SetPrinterDC(dc);
  }
  void TearDown() override {
    if (dc) DeleteDC(dc);
  }
  static inline bool Installed = false;
  HDC dc = nullptr;
};

std::string Spans(const TPageView& view) {
  std::string text;
  for (const TPageRect& p : view.Layout->Pages)
    text += std::to_string(p.FirstLine) + "-" + std::to_string(p.LastLine) + "@" + std::to_string(p.FirstColumn) + " ";
  return text;
}

}  // namespace

TEST_F(PageViews, PageBreaksAndPagesAcross) {
  TPageSetup setup;
  PageSetupDefault(setup, true);
  {
    TestDocument doc(Numbered(15));
    doc.Elements.push_back(std::make_unique<TestElement>(kPageBreakElement, POINT{0, 10}, SIZE{1, 1}));
    TPageView view(&doc, -1, setup, "doc");
    Attach(view);
    EXPECT_EQ(view.PageCount(), 2);
    EXPECT_EQ(Spans(view), "1-9@0 10-15@0 ");
    EXPECT_EQ(doc.Lines[0], "line 1");  // trailing blanks gone
  }
  {
    TestDocument probe(Numbered(1));
    TPageView metrics(&probe, -1, setup, "doc");
    Attach(metrics);
    EXPECT_EQ(metrics.CountPages(true), 0);
    const int across = metrics.ColumnsPerPage;
    ASSERT_GT(across, 10);
    std::vector<std::string> lines = Numbered(6);
    lines[1] = std::string(size_t(3 * across - 5), 'w');
    TestDocument doc(lines);
    doc.Elements.push_back(std::make_unique<TestElement>(kPageBreakElement, POINT{0, 5}, SIZE{1, 1}));
    TPageView view(&doc, -1, setup, "doc");
    view.SetPrinterDC(dc);
    EXPECT_EQ(view.PageCount(), 4);
    const std::string a = std::to_string(across), b = std::to_string(2 * across);
    EXPECT_EQ(Spans(view), "1-4@0 1-4@" + a + " 1-4@" + b + " 5-6@0 ");
  }
}

TEST_F(PageViews, TheLineThatFillsAPageCountsForItsWidth) {
  TPageSetup setup;
  PageSetupDefault(setup, true);
  TestDocument probe(Numbered(1));
  TPageView metrics(&probe, -1, setup, "doc");
  Attach(metrics);
  metrics.CountPages(true);
  std::vector<std::string> lines = Numbered(metrics.LinesPerPage);
  lines.back() = std::string(size_t(metrics.ColumnsPerPage + 3), 'w');
  TestDocument doc(lines);
  TPageView view(&doc, -1, setup, "doc");
  view.SetPrinterDC(dc);
  EXPECT_EQ(view.PageCount(), 2);
}

TEST(SyntaxText, CharacterKinds) {
  const uint32_t all = kfWords | kfSigns | kfNumbers | kfComments;
  struct Case {
    char c, next;
    uint32_t flags;
    int kind;
  } cases[] = {
      {'a', 0, all, ckWord},    {'Z', 0, all, ckWord},    {'7', 0, all, ckNumber}, {'+', 0, all, ckSign},
      {'/', '/', all, ckComment}, {'/', 'x', all, ckSign}, {'/', '/', all & ~kfComments, ckSign},
      {'$', 0, all, ckOther},   {'%', 0, all, ckOther},   {'_', 0, all, ckOther},  {'"', 0, all, ckOther},
      {'\'', 0, all, ckOther},  {'a', 0, kfSigns, ckOther}, {'7', 0, kfWords, ckOther},
      {'\xC0', 0, all, ckOther},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CharKind(static_cast<unsigned char>(c.c), static_cast<unsigned char>(c.next), c.flags), c.kind) << c.c;
}

TEST(SyntaxText, RunsTakeTheirKindsColours) {
  TSyntaxSettings settings;
  const COLORREF word = RGB(255, 0, 0), comment = RGB(0, 160, 0), sign = RGB(0, 0, 255);
  settings.Kinds[ckWord].Text = word, settings.Kinds[ckWord].DefaultText = false;
  settings.Kinds[ckComment].Text = comment, settings.Kinds[ckComment].DefaultText = false;
  settings.Kinds[ckSign].Text = sign, settings.Kinds[ckSign].DefaultText = false;
  LOGFONTA base{};
  base.lfHeight = -20;
  base.lfWeight = FW_BOLD;
  lstrcpyA(base.lfFaceName, "Courier New");
  HFONT defaultFont = CreateFontIndirectA(&base);
  constexpr int kAdvance = 16;
  struct Case {
    uint32_t flags;
    bool answer;
    COLORREF cells[4];
  } cases[] = {
      {kfWords | kfSigns | kfComments, false, {word, comment, comment, comment}},
      {kfWords | kfSigns, true, {word, sign, sign, word}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 4 * kAdvance, 30);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(memory, bitmap);
    PatBlt(memory, 0, 0, 4 * kAdvance, 30, WHITENESS);
    SetBkMode(memory, TRANSPARENT);
    EXPECT_EQ(DrawSyntaxText(memory, 0, 0, 0, base, defaultFont, settings, c.flags, 4, "a//b", kAdvance), c.answer);
    for (int cell = 0; cell < 4; ++cell) {
      bool found = false;
      for (int x = cell * kAdvance; x < (cell + 1) * kAdvance && !found; ++x)
        for (int y = 0; y < 30 && !found; ++y) found = GetPixel(memory, x, y) == c.cells[cell];
      EXPECT_TRUE(found) << "cell " << cell;
    }
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
  }
  DeleteObject(defaultFont);
}

TEST_F(PageViews, PageBitmapsAtOneHundredDotsPerInch) {
  TestDocument doc(Numbered(3));
  doc.Elements.push_back(std::make_unique<TestElement>(1, POINT{2, 2}, SIZE{6, 2}, RGB(255, 0, 0)));
  struct Case {
    bool monochrome;
    int32_t width, height;
    uint32_t offset;
    uint16_t bits;
    uint32_t perMetre;  // of the bitmap over the paper: 100 and 101 dots per inch
  } cases[] = {{false, 828, 1172, 58, 24, 3937}, {true, 832, 1184, 62, 1, 3976}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.monochrome);
    TPageBitmap bitmap(&doc, "test");
    int pages = 0;
    std::unique_ptr<TGlobalMemoryStream> stream(TGlobalMemoryStream::Init(0, 4096));
    ASSERT_TRUE(bitmap.Render(stream.get(), 1, 100, c.monochrome, &pages));
    EXPECT_EQ(pages, 1);
    ASSERT_TRUE(bitmap.Render(stream.get(), 1, 100, c.monochrome, nullptr));
    std::vector<uint8_t> bytes(size_t(stream->Size()));
    stream->Seek(0);
    for (size_t at = 0; at < bytes.size(); at += 60000)
      stream->Read(bytes.data() + at, uint16_t(std::min<size_t>(60000, bytes.size() - at)));
    auto dword = [&](size_t at) { return uint32_t(bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | bytes[at + 3] << 24); };
    EXPECT_EQ(bytes[0], 'B');
    EXPECT_EQ(dword(2), bytes.size());
    EXPECT_EQ(dword(10), c.offset);
    EXPECT_EQ(int32_t(dword(18)), c.width);
    EXPECT_EQ(int32_t(dword(22)), c.height);
    EXPECT_EQ(bytes[28], c.bits);
    EXPECT_EQ(dword(38), c.perMetre);  // pixels per metre
    EXPECT_EQ(dword(42), c.perMetre);
    const size_t row = c.monochrome ? size_t(c.width / 8) : size_t(c.width) * 3;
    EXPECT_EQ(bytes.size(), c.offset + row * size_t(c.height));
    if (c.monochrome) {
      EXPECT_EQ(dword(54), 0x00FFFFFFu);
      EXPECT_EQ(dword(58), 0u);
      bool black = false;  // the text's pixels
      for (size_t at = c.offset; at < bytes.size() && !black; ++at) black = bytes[at] != 0;
      EXPECT_TRUE(black);
    } else {
      bool red = false;
      for (size_t at = c.offset; at + 2 < bytes.size() && !red; at += 3)
        red = bytes[at] == 0 && bytes[at + 1] == 0 && bytes[at + 2] == 255;
      EXPECT_TRUE(red);
      // The bottom row comes first: the page's last row is white.
      EXPECT_EQ(bytes[c.offset], 255);
    }
  }
}
