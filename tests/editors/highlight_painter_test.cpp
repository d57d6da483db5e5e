// Syntax colouring of a line: the class every character is painted in, for
// the flags of the editors, and the pixels the painter puts on a bitmap.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "core/app_ini.h"
#include "editors/highlight_painter.h"
#include "editors/highlight_scheme.h"
#include "editors/syntax_words.h"
#include "tests/core/cp1251.h"

namespace {

class HighlightPainterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char folder[MAX_PATH] = {};
        GetTempPathA(sizeof folder, folder);
        path = std::string(folder) + "lv_painter_" + std::to_string(GetCurrentProcessId()) + ".snx";
        std::ofstream(path, std::ios::binary)
            << Cp1251("[KEYWORDS]\nЕСЛИ\nТО\nIF\n[FUNCTIONS]\nСТР\n[FIELD]\nдокумент\n[SLANG]\nSELECT\n[MACRO]\nНДС\n");
        ASSERT_TRUE(LoadSyntaxWords(path));
    }
    void TearDown() override
    {
        FreeSyntaxWords();
        SetProgramHighlightScheme(nullptr);
        DeleteFileA(path.c_str());
    }
    // One character per class: 0-9, then A for 10; "plain" without colouring.
    static std::string Classes(const std::string& text, std::uint16_t flags, const THighlightScheme* scheme = nullptr)
    {
        const auto classes = HighlightCharClasses(text, flags, scheme);
        if (!classes)
            return "plain";
        std::string out;
        for (std::uint8_t c : *classes)
            out += c < 10 ? static_cast<char>('0' + c) : static_cast<char>('A' + c - 10);
        return out;
    }
    std::string path;
};

TEST_F(HighlightPainterTest, EveryCharacterGetsTheClassOfItsWordOrKind)
{
    const struct {
        const char* utf8;
        std::uint16_t flags;
        const char* classes;
    } cases[] = {
        // keywords bold, x Latin, "=" a symbol, 1 a number, the comment to the end
        {"ЕСЛИ x = 1 ТО // сумма", hfAll,       "1111050603011044444444"},
        {"12.5", hfAll,                         "3363"},          // two numbers around a symbol
        {"a/b", hfAll,                          "565"},
        {"a//b", hfAll,                         "5444"},
        {"x1 = 12", hfAll,                      "5706033"},       // a digit in a word is a digit
        {"СТР(документ.НДС)", hfAll,            "2226888888886AAA6"},
        {"SELECT select", hfAll,                "9999990555555"},
        {"IF \"x\" 'y'", hfAll,                 "1100500050"},    // quotes are neither words nor symbols
        {"a_b$c% \tq", hfAll,                   "505050005"},
        // the blank editor: no words, letters one by one, Cyrillic plain
        {"ЕСЛИ IF 12 // x", hfCharacters,       "000005507706605"},
        {"IF 12 // x", 0x0001,                  "1103300000"},  // words only
        {"a // b", hfComments,                  "004444"},
        {"a // b", hfAll & ~hfComments,         "506605"},
    };
    for (const auto& c : cases) {
        const std::string text = Cp1251(c.utf8);
        EXPECT_EQ(Classes(text, c.flags), c.classes) << c.utf8 << " flags " << c.flags;
    }
}

TEST_F(HighlightPainterTest, PlainWithoutFlagsOrWithColouringOff)
{
    EXPECT_EQ(Classes("IF x", 0), "plain");
    EXPECT_EQ(Classes("IF x", 0x0400), "plain");
    THighlightScheme off;
    off.UseHighlight = false;
    EXPECT_EQ(Classes("IF x", hfAll, &off), "plain");
    SetProgramHighlightScheme(&off);
    EXPECT_EQ(Classes("IF x", hfAll), "plain");
    THighlightScheme on;
    EXPECT_EQ(Classes("IF x", hfAll, &on), "1105");  // a window's own scheme wins
}

TEST_F(HighlightPainterTest, AKeywordEndingInTheLastColumnIsAKeywordToTheEnd)
{
    const std::string line = std::string(252, ' ') + "IF";
    const auto classes = HighlightCharClasses(line + " more", hfAll, nullptr);
    ASSERT_TRUE(classes);
    ASSERT_EQ(classes->size(), 255u);  // a line holds 255 columns
    EXPECT_EQ((*classes)[252], hcKeyword);
    EXPECT_EQ((*classes)[253], hcKeyword);
    EXPECT_EQ((*classes)[254], hcPlain);
}

// The painter on a 24-bit bitmap: every cell is in its class's colours.
class PaintedBitmap {
public:
    PaintedBitmap(int width, int height)
        : Dc(CreateCompatibleDC(nullptr)), Width(width)
    {
        BITMAPINFO info{};
        info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        Bitmap = CreateDIBSection(Dc, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&Bits), nullptr, 0);
        Old = SelectObject(Dc, Bitmap);
        RECT all{0, 0, width, height};
        FillRect(Dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    }
    ~PaintedBitmap()
    {
        SelectObject(Dc, Old);
        DeleteObject(Bitmap);
        DeleteDC(Dc);
    }
    // Colours seen inside the cell, as COLORREF values.
    std::vector<COLORREF> CellColors(int cell, int cellWidth, int height)
    {
        GdiFlush();
        std::vector<COLORREF> seen;
        for (int y = 0; y < height; ++y)
            for (int x = cell * cellWidth; x < (cell + 1) * cellWidth; ++x) {
                const std::uint32_t pixel = Bits[y * Width + x];
                const COLORREF color = RGB((pixel >> 16) & 255, (pixel >> 8) & 255, pixel & 255);
                if (std::find(seen.begin(), seen.end(), color) == seen.end())
                    seen.push_back(color);
            }
        return seen;
    }
    HDC Dc;
    int Width;
    HBITMAP Bitmap = nullptr;
    HGDIOBJ Old = nullptr;
    std::uint32_t* Bits = nullptr;
};

TEST_F(HighlightPainterTest, PaintsEachRunInItsClassColours)
{
    LOGFONTA record{};
    record.lfHeight = -16;
    record.lfCharSet = RUSSIAN_CHARSET;
    record.lfPitchAndFamily = FIXED_PITCH;
    record.lfQuality = NONANTIALIASED_QUALITY;  // exact colours on the glyphs
    lstrcpyA(record.lfFaceName, "Courier New");
    HFONT font = CreateFontIndirectA(&record);
    constexpr int kCell = 10, kHeight = 20;
    const std::string text = "x 12 // c";
    PaintedBitmap bitmap(kCell * 12, kHeight);
    SelectObject(bitmap.Dc, font);
    ASSERT_TRUE(DrawHighlightedText(bitmap.Dc, 0, 0, record, font, nullptr, hfAll, 100, text.c_str(), kCell));
    auto has = [&](int cell, COLORREF color) {
        const auto colors = bitmap.CellColors(cell, kCell, kHeight);
        return std::find(colors.begin(), colors.end(), color) != colors.end();
    };
    const COLORREF window = GetSysColor(COLOR_WINDOW);
    EXPECT_TRUE(has(0, RGB(0, 0, 255)));      // x, Latin
    EXPECT_TRUE(has(1, window));              // the blank between, on the window colour
    EXPECT_TRUE(has(2, RGB(255, 0, 0)));      // 12
    EXPECT_TRUE(has(3, RGB(255, 0, 0)));
    for (int cell = 5; cell <= 8; ++cell)     // from the slashes on: green, on the window colour
        EXPECT_TRUE(has(cell, window)) << cell;
    EXPECT_TRUE(has(5, RGB(0, 128, 0)));
    EXPECT_TRUE(has(8, RGB(0, 128, 0)));
    EXPECT_FALSE(has(0, RGB(255, 0, 0)));
    const auto beyond = bitmap.CellColors(10, kCell, kHeight);  // nothing past the text
    EXPECT_EQ(beyond, std::vector<COLORREF>{RGB(0, 0, 0)});
    EXPECT_TRUE(DrawHighlightedText(bitmap.Dc, 0, 0, record, font, nullptr, hfAll, 0, text.c_str(), kCell));
    EXPECT_TRUE(DrawHighlightedText(bitmap.Dc, 0, 0, record, font, nullptr, hfAll, 5, nullptr, kCell));
    DeleteObject(font);
}

}  // namespace
