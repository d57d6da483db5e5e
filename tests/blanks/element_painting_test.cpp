// Drawing and pixel hits of the frame, the page break, images, buttons,
// check boxes and the chart placeholder, painted into a white bitmap
// through simple cell metrics: 8 by 16 pixel cells, column 1
// at x 10 and line 1 at y 20.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <optional>
#include <vector>
#include <string>

#include "blanks/elements/button_element.h"
#include "blanks/elements/chart_element.h"
#include "blanks/elements/checkbox_element.h"
#include "blanks/elements/frame_element.h"
#include "blanks/elements/image_element.h"
#include "blanks/elements/page_break_element.h"
#include "blanks/model/cell_metrics.h"
#include "blanks/model/field_element.h"
#include "white_canvas.h"

namespace {

class GridMetrics : public TCellMetrics {
public:
    POINT CellToPixels(int column, int line) const override { return {10 + (column - 1) * 8, 20 + (line - 1) * 16}; }
    SIZE CellsToPixels(int columns, int lines) const override { return {columns * 8, lines * 16}; }
    int LineHeight() const override { return 16; }
    int CharWidth() const override { return 8; }
};

class NoOwner : public TElementOwner {
public:
    bool FormatInfo(int&, int&) const override { return false; }
};

using Canvas = TWhiteCanvas<640, 200>;

const GridMetrics Metrics;

TEST(FramePainting, OutlineRunsThroughTheCellMiddlesOfItsOwnLines)
{
    NoOwner owner;
    TFrameElement frame(&owner, 2, 2, 3, 2);
    Canvas canvas;
    frame.Paint(canvas.Dc(), Metrics);
    // Column 2 starts at x 18: its middle is 22; column 4's middle is 38.
    // Line 2 starts at y 36, line 4 at 68: the top and the bottom run 7
    // pixels below them, through those lines and not through lines 1 and 5
    // around the frame.
    for (auto [x, y] : {std::pair{22, 43}, {38, 43}, {38, 75}, {22, 75}, {30, 43}, {22, 50}, {38, 60}, {30, 75}})
        EXPECT_TRUE(canvas.Black(x, y)) << x << "," << y;
    for (auto [x, y] : {std::pair{21, 43}, {23, 44}, {30, 50}, {39, 50}, {30, 76}, {22, 42}})
        EXPECT_FALSE(canvas.Black(x, y)) << x << "," << y;
    for (int y = 20; y < 36; ++y)
        EXPECT_FALSE(canvas.Black(30, y)) << "line 1 stays clear at " << y;
    for (int y = 84; y < 100; ++y)
        EXPECT_FALSE(canvas.Black(30, y)) << "line 5 stays clear at " << y;

    // The page metrics draw the same way; without an owner nothing is drawn.
    Canvas page;
    frame.PaintAux(page.Dc(), Metrics);
    EXPECT_EQ(page.BlackCount(), canvas.BlackCount());
    TFrameElement lonely(nullptr, 2, 2, 3, 2);
    Canvas empty;
    lonely.Paint(empty.Dc(), Metrics);
    EXPECT_EQ(empty.BlackCount(), 0);
}

TEST(FramePainting, LineWidthsNestOutlinesAndTwoIsOnePixelNarrower)
{
    NoOwner owner;
    int rightmost[4] = {};
    int bottom[4] = {};
    for (int lw = 1; lw <= 3; ++lw) {
        TFrameElement frame(&owner, 2, 2, 3, 2);
        frame.SetLineWidth(std::uint8_t(lw));
        Canvas canvas;
        frame.Paint(canvas.Dc(), Metrics);
        rightmost[lw] = canvas.RightmostBlack(50);
        for (int y = Canvas::H - 1; y >= 0; --y)
            if (canvas.Black(30, y)) {
                bottom[lw] = y;
                break;
            }
        // lw outlines side by side on the left.
        int left = 0;
        for (int x = 15; x < 30; ++x)
            left += canvas.Black(x, 50);
        EXPECT_EQ(left, lw);
    }
    EXPECT_EQ(rightmost[1], 38);
    EXPECT_EQ(rightmost[2], 38);
    EXPECT_EQ(rightmost[3], 39);
    EXPECT_EQ(bottom[1], 75);
    EXPECT_EQ(bottom[2], 75);
    EXPECT_EQ(bottom[3], 76);
}

TEST(FramePainting, OneColumnFrameIsOneVerticalLineAndZeroHeightIsOneRule)
{
    NoOwner owner;
    TFrameElement narrow(&owner, 2, 2, 1, 2);
    Canvas canvas;
    narrow.Paint(canvas.Dc(), Metrics);
    EXPECT_TRUE(canvas.Black(22, 50));
    EXPECT_EQ(canvas.RightmostBlack(50), 22);
    TFrameElement flat(&owner, 2, 2, 3, 0);
    Canvas line;
    flat.Paint(line.Dc(), Metrics);
    for (int x : {22, 30, 38})
        EXPECT_TRUE(line.Black(x, 43)) << x;
    EXPECT_FALSE(line.Black(30, 42));
    EXPECT_FALSE(line.Black(30, 44));
}

TEST(FramePainting, OnlyTheBorderBandIsHit)
{
    NoOwner owner;
    TFrameElement frame(&owner, 2, 2, 4, 3);
    EXPECT_FALSE(frame.ContainsPixel(30, 60, Metrics));   // inside
    EXPECT_TRUE(frame.ContainsPixel(20, 60, Metrics));    // left side
    EXPECT_TRUE(frame.ContainsPixel(45, 60, Metrics));    // right side
    EXPECT_TRUE(frame.ContainsPixel(30, 43, Metrics));    // top
    EXPECT_TRUE(frame.ContainsPixel(30, 91, Metrics));    // bottom
    EXPECT_FALSE(frame.ContainsPixel(60, 60, Metrics));   // outside
    EXPECT_FALSE(frame.ContainsPixel(30, 40, Metrics));   // above
    EXPECT_FALSE(frame.ContainsPixel(30, 94, Metrics));   // below

    RECT r{100, 100, 200, 200};
    frame.SetLineWidth(3);
    frame.AdjustRepaintRect(r);
    EXPECT_EQ(r.left, 99);
    EXPECT_EQ(r.bottom, 201);
    frame.SetLineWidth(2);
    r = {100, 100, 200, 200};
    frame.AdjustRepaintRect(r);
    EXPECT_EQ(r.top, 99);
    EXPECT_EQ(r.right, 200);
}

// A field is a cell with its source in it: the window-frame outline one
// pixel inside the cells, a raised edge for input and a sunken one for
// output, the face in the button colour or the output field's own colour;
// it paints after the other elements. The tracker frame of a field reaches
// the outer edges of its first and last column.
TEST(FieldPainting, CellWithItsSourceRaisedForInputSunkenForOutput)
{
    NoOwner owner;
    struct Case { std::uint8_t kind; std::optional<std::uint32_t> back; COLORREF face, topLeft, bottomRight; };
    const COLORREF light = GetSysColor(COLOR_BTNHIGHLIGHT), dark = GetSysColor(COLOR_BTNSHADOW);
    for (const Case& c : {Case{kFieldInput, std::nullopt, GetSysColor(COLOR_BTNFACE), light, dark},
                          Case{kFieldOutput, RGB(0, 200, 0), RGB(0, 200, 0), dark, light}}) {
        TFieldElement field(&owner, 2, 2, 8, 1);
        FieldSetSource(field, "WWWW");
        field.FieldKind = c.kind;
        field.BackColor = c.back;
        EXPECT_TRUE(field.PaintLast());
        Canvas canvas;
        SelectObject(canvas.Dc(), GetStockObject(SYSTEM_FIXED_FONT));
        field.Paint(canvas.Dc(), Metrics);
        // Cells 2..9 of line 2: x 18..81, y 36..51; the outline 19..80 and 35..52.
        EXPECT_EQ(canvas.Pixel(19, 44), GetSysColor(COLOR_WINDOWFRAME) & 0xFFFFFF) << int(c.kind);
        EXPECT_EQ(canvas.Pixel(80, 44), GetSysColor(COLOR_WINDOWFRAME) & 0xFFFFFF);
        EXPECT_EQ(canvas.Pixel(40, 35), GetSysColor(COLOR_WINDOWFRAME) & 0xFFFFFF);
        EXPECT_EQ(canvas.Pixel(20, 44), c.topLeft & 0xFFFFFF);
        EXPECT_EQ(canvas.Pixel(79, 44), c.bottomRight & 0xFFFFFF);
        EXPECT_EQ(canvas.Pixel(76, 44), c.face & 0xFFFFFF);
        // The source is written from 4 pixels in.
        int ink = 0;
        for (int y = 37; y < 51; ++y)
            for (int x = 23; x < 60; ++x)
                ink += canvas.Black(x, y);
        EXPECT_GT(ink, 20) << int(c.kind);
        EXPECT_FALSE(canvas.Black(30, 60)) << "nothing below the cell";
    }
    RECT margins{0, 0, 0, 0};
    TFieldElement field(&owner, 2, 2, 8, 1);
    field.HandleMargins(margins, Metrics);
    EXPECT_EQ((std::vector<LONG>{margins.left, margins.top, margins.right, margins.bottom}),
              (std::vector<LONG>{-3, 0, 3, 0}));
}

TEST(PageBreakPainting, DashDotDotLineAboveItsLineAndHitsNearIt)
{
    NoOwner owner;
    TPageBreakElement page(&owner, 3);
    Canvas canvas;
    page.Paint(canvas.Dc(), Metrics);
    // Line 3 starts at y 52: the break runs at 52 + 8 - 16 - 1 = 43 from
    // the middle of column 1 to the canvas edge.
    int onLine = 0;
    for (int x = 14; x < Canvas::W; ++x)
        onLine += canvas.Black(x, 43);
    EXPECT_GT(onLine, Canvas::W / 3);
    EXPECT_LT(onLine, Canvas::W - 14);   // broken, not solid
    EXPECT_FALSE(canvas.Black(13, 43));
    EXPECT_EQ(canvas.BlackCount(), onLine);
    // Nothing on the printed page.
    Canvas printed;
    page.PaintAux(printed.Dc(), Metrics);
    EXPECT_EQ(printed.BlackCount(), 0);

    EXPECT_TRUE(page.ContainsPixel(500, 41, Metrics));
    EXPECT_TRUE(page.ContainsPixel(0, 45, Metrics));
    EXPECT_FALSE(page.ContainsPixel(500, 46, Metrics));
    EXPECT_FALSE(page.ContainsPixel(500, 40, Metrics));
    TPageBreakElement lonely(nullptr, 3);
    EXPECT_FALSE(lonely.ContainsPixel(500, 43, Metrics));
}

constexpr std::uint32_t kRed = 0xFF0000, kBlue = 0x0000FF;

// A 4 by 2 bitmap file, left half red, right half blue.
std::string WriteSampleBitmap()
{
    char folder[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, folder);
    const std::string path = std::string(folder) + "blank_image_sample.bmp";
    const int rowBytes = 12;   // 4 pixels of 3 bytes
    BITMAPFILEHEADER file{};
    BITMAPINFOHEADER info{};
    info.biSize = sizeof info;
    info.biWidth = 4;
    info.biHeight = 2;
    info.biPlanes = 1;
    info.biBitCount = 24;
    file.bfType = 0x4D42;
    file.bfOffBits = sizeof file + sizeof info;
    file.bfSize = file.bfOffBits + 2 * rowBytes;
    FILE* out = std::fopen(path.c_str(), "wb");
    std::fwrite(&file, sizeof file, 1, out);
    std::fwrite(&info, sizeof info, 1, out);
    const unsigned char row[rowBytes] = {0, 0, 255, 0, 0, 255, 255, 0, 0, 255, 0, 0};   // BGR
    std::fwrite(row, rowBytes, 1, out);
    std::fwrite(row, rowBytes, 1, out);
    std::fclose(out);
    return path;
}

int CountOf(const Canvas& canvas, std::uint32_t colour)
{
    int n = 0;
    for (int y = 0; y < Canvas::H; ++y)
        for (int x = 0; x < Canvas::W; ++x)
            n += canvas.Pixel(x, y) == colour;
    return n;
}

// Cells 5..14 and lines 3..5: the rectangle runs from (42, 43) to (121, 108).
TEST(ImagePainting, CentredStretchedAndTurnedPictures)
{
    NoOwner owner;
    TImageElement image(&owner, 5, 3);
    image.ShownFile = image.StoredFile = WriteSampleBitmap();
    {
        Canvas canvas;
        image.Paint(canvas.Dc(), Metrics);
        // Centred: 42 + (79 - 4) / 2 = 79 and 43 + (65 - 2) / 2 = 74.
        EXPECT_EQ(canvas.Pixel(79, 74), kRed);
        EXPECT_EQ(canvas.Pixel(80, 75), kRed);
        EXPECT_EQ(canvas.Pixel(81, 74), kBlue);
        EXPECT_EQ(canvas.Pixel(82, 75), kBlue);
        EXPECT_EQ(CountOf(canvas, kRed), 4);
    }
    image.Stretch = 1;
    {
        Canvas canvas;
        image.Paint(canvas.Dc(), Metrics);
        EXPECT_EQ(canvas.Pixel(50, 60), kRed);
        EXPECT_EQ(canvas.Pixel(110, 60), kBlue);
        // Clipped to the picture area inside the rectangle.
        EXPECT_EQ(canvas.Pixel(43, 60), 0xFFFFFFu);
        EXPECT_EQ(canvas.Pixel(44, 60), kRed);
    }
    image.Orientation = 2;
    {
        Canvas canvas;
        image.Paint(canvas.Dc(), Metrics);
        EXPECT_EQ(canvas.Pixel(50, 60), kBlue);
        EXPECT_EQ(canvas.Pixel(110, 60), kRed);
    }
    // Stretched quarter turns fill the rectangle. (This Wine's blits do not
    // turn their content under a world transform, so only the covered area
    // is checked here.)
    for (int turn : {1, 3}) {
        image.Orientation = std::uint8_t(turn);
        Canvas canvas;
        image.Paint(canvas.Dc(), Metrics);
        for (auto [x, y] : {std::pair{50, 50}, {115, 50}, {50, 100}, {115, 100}})
            EXPECT_NE(canvas.Pixel(x, y), 0xFFFFFFu) << turn << ": " << x << "," << y;
        EXPECT_EQ(canvas.Pixel(43, 60), 0xFFFFFFu);
    }
    // Not stretched, turned a quarter: 2 wide and 4 high, centred.
    image.Orientation = 1;
    image.Stretch = 0;
    {
        Canvas canvas;
        image.Paint(canvas.Dc(), Metrics);
        EXPECT_EQ(CountOf(canvas, kRed), 4);
        EXPECT_EQ(CountOf(canvas, kBlue), 4);
    }
}

// The blank's code gives the image another file: the next paint shows it,
// not the picture loaded before.
TEST(ImagePainting, AnotherFileGivenByTheBlanksCodeShowsAtTheNextPaint)
{
    NoOwner owner;
    TImageElement image(&owner, 5, 3);
    image.ShownFile = image.StoredFile = WriteSampleBitmap();
    {
        Canvas canvas;
        image.Paint(canvas.Dc(), Metrics);
        EXPECT_EQ(CountOf(canvas, kRed), 4);
    }
    ImageSetFileName(image, "no such picture.bmp");
    Canvas canvas;
    image.Paint(canvas.Dc(), Metrics);
    EXPECT_EQ(CountOf(canvas, kRed), 0);
    EXPECT_GT(canvas.BlackCount(), 20);  // the missing file's name
}

TEST(ImagePainting, PrintOnlyPictureShowsOnThePageAndAMissingFileShowsItsName)
{
    NoOwner owner;
    TImageElement image(&owner, 5, 3);
    image.ShownFile = image.StoredFile = WriteSampleBitmap();
    image.PrintOnly = 1;
    image.Framed = 1;
    Canvas screen, page;
    image.Paint(screen.Dc(), Metrics);
    image.PaintAux(page.Dc(), Metrics);
    EXPECT_EQ(CountOf(screen, kRed), 0);
    EXPECT_EQ(CountOf(page, kRed), 4);
    // The frame shows on both.
    EXPECT_NE(screen.Pixel(42, 43), 0xFFFFFFu);
    EXPECT_NE(screen.Pixel(121, 108), 0xFFFFFFu);

    TImageElement missing(&owner, 5, 3);
    missing.ShownFile = "no such picture.bmp";
    EXPECT_FALSE(missing.Refresh());
    Canvas text, printed;
    missing.Paint(text.Dc(), Metrics);
    missing.PrintOnly = 1;
    missing.PaintAux(printed.Dc(), Metrics);
    // The file text, inside the picture area only.
    EXPECT_GT(text.BlackCount(), 20);
    EXPECT_GT(printed.BlackCount(), 20);
    for (int y = 0; y < Canvas::H; ++y)
        for (int x = 0; x < Canvas::W; ++x)
            if (text.Black(x, y)) {
                ASSERT_GE(x, 44);
                ASSERT_LT(x, 120);
                ASSERT_GE(y, 45);
                ASSERT_LT(y, 107);
            }
}

}  // namespace

// ---------------------------------------------------- buttons, check boxes --

TEST(ButtonPainting, RectangleAndLayoutOfPictureAndCaption)
{
    TBlankElement element(nullptr, 2, 2, 10, 2);
    // Column 2 at x 18, line 2 at y 36, A 16: half a line above and below.
    const RECT rect = ButtonRect(element, Metrics);
    EXPECT_EQ(rect.left, 19);
    EXPECT_EQ(rect.right, 98);
    EXPECT_EQ(rect.top, 36 + 8 - 16 - 1);
    EXPECT_EQ(rect.bottom, 36 + 32 + 16 - 8 + 2);

    struct Case {
        const char* what;
        bool vertical, emptyCaption;
        RECT picture, caption;
    } cases[] = {
        // The area inside 6 pixels is 6..94 by 6..54; the picture 16 by 16.
        {"left of the caption", false, false, {6, 22, 22, 38}, {26, 4, 96, 56}},
        {"above the caption", true, false, {42, 6, 58, 22}, {4, 26, 96, 56}},
        {"alone, centred", false, true, {42, 22, 58, 38}, {62, 4, 96, 56}},
        {"alone above, centred", true, true, {42, 22, 58, 38}, {4, 42, 96, 56}},
    };
    for (const Case& c : cases) {
        RECT picture{}, caption{};
        ButtonLayout(RECT{0, 0, 100, 60}, SIZE{16, 16}, c.vertical, c.emptyCaption, picture, caption);
        EXPECT_TRUE(EqualRect(&picture, &c.picture)) << c.what << ": picture " << picture.left << ","
                                                     << picture.top << "," << picture.right << "," << picture.bottom;
        EXPECT_TRUE(EqualRect(&caption, &c.caption)) << c.what << ": caption " << caption.left << ","
                                                     << caption.top << "," << caption.right << "," << caption.bottom;
    }
}

// A 24-bit bottom-up BMP file of one colour.
void WriteBitmapFile(const std::string& path, int w, int h, std::uint32_t rgb)
{
    const int row = (w * 3 + 3) / 4 * 4;
    std::string data(static_cast<std::size_t>(54 + row * h), '\0');
    auto put32 = [&](int at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            data[static_cast<std::size_t>(at + i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    data[0] = 'B';
    data[1] = 'M';
    put32(2, static_cast<std::uint32_t>(data.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, static_cast<std::uint32_t>(w));
    put32(22, static_cast<std::uint32_t>(h));
    data[26] = 1;
    data[28] = 24;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::size_t at = static_cast<std::size_t>(54 + y * row + x * 3);
            data[at] = static_cast<char>(rgb & 0xFF);
            data[at + 1] = static_cast<char>((rgb >> 8) & 0xFF);
            data[at + 2] = static_cast<char>((rgb >> 16) & 0xFF);
        }
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(data.data(), 1, data.size(), file);
    std::fclose(file);
}

// The pictures come through the plug-in's image entries, as the program binds them.
class PluginPictures {
public:
    PluginPictures() : module_(LoadLibraryA("lvplug8.dll")), saved_(PictureServices)
    {
        load_ = reinterpret_cast<decltype(load_)>(reinterpret_cast<void*>(GetProcAddress(module_, "envImgLoadFile")));
        size_ = reinterpret_cast<decltype(size_)>(reinterpret_cast<void*>(GetProcAddress(module_, "envImgGetSize")));
        draw_ = reinterpret_cast<decltype(draw_)>(reinterpret_cast<void*>(GetProcAddress(module_, "envImgDraw")));
        PictureServices.Load = [](const std::string& path, bool icon, int w, int h) {
            return load_(path.c_str(), icon, w, h);
        };
        PictureServices.Size = [](HANDLE image, bool icon, int& w, int& h) { size_(image, icon, &w, &h); };
        PictureServices.Draw = [](HANDLE image, HDC dc, bool icon, const RECT& r, int state) {
            draw_(image, dc, icon, r.left, r.top, r.right - r.left, r.bottom - r.top, state);
        };
    }
    ~PluginPictures()
    {
        PictureServices = saved_;
        FreeLibrary(module_);
    }
    bool Ready() const { return load_ && size_ && draw_; }

private:
    HMODULE module_;
    TPictureServices saved_;
    static inline HANDLE(WINAPI* load_)(const char*, int, int, int) = nullptr;
    static inline void(WINAPI* size_)(HANDLE, int, int*, int*) = nullptr;
    static inline void(WINAPI* draw_)(HANDLE, HDC, int, int, int, int, int, int) = nullptr;
};

TEST(ButtonPainting, PictureFromItsFileElseACrossedPlaceholder)
{
    PluginPictures plugin;
    ASSERT_TRUE(plugin.Ready());
    char folder[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, folder);
    const std::string file = std::string(folder) + "lv_button_picture.bmp";
    WriteBitmapFile(file, 16, 16, 0x0000FF);  // blue
    TButtonElement button(nullptr, 2, 2, 20, 3);
    button.Text.SetText("");
    button.Flags |= TButtonElement::kFlagPicture;
    button.PictureFile.SetText(file);
    Canvas canvas;
    button.Paint(canvas.Dc(), Metrics);
    const RECT rect = ButtonRect(button, Metrics);
    const int cx = (rect.left + rect.right) / 2, cy = (rect.top + rect.bottom) / 2;
    EXPECT_EQ(canvas.Pixel(cx, cy), 0xFFu);  // centred in both ways, bytes as B, G, R
    const SIZE size = button.Picture.PictureSize(file);
    EXPECT_EQ(size.cx, 16);
    EXPECT_EQ(size.cy, 16);

    // A missing file: the crossed frame of 16 pixels, the picture's place kept.
    button.PictureFile.SetText(std::string(folder) + "lv_no_such_picture.bmp");
    Canvas missing;
    button.Paint(missing.Dc(), Metrics);
    EXPECT_TRUE(missing.Black(cx, cy));           // the diagonals cross in the middle
    EXPECT_TRUE(missing.Black(cx - 8, cy - 8));   // the frame's corner
    DeleteFileA(file.c_str());
}

TEST(CheckboxPainting, AlwaysCheckedWithItsCaptionBeside)
{
    TCheckboxElement box(nullptr, 2, 2, 12, 1);
    box.Text.SetText("Согласен");
    Canvas canvas;
    box.Paint(canvas.Dc(), Metrics);
    const RECT rect = ButtonRect(box, Metrics);
    const int side = rect.bottom - rect.top;
    int inBox = 0, inCaption = 0;
    for (int y = rect.top + 2; y < rect.bottom - 2; ++y) {
        for (int x = rect.left + 3; x < rect.left + side - 3; ++x)
            inBox += canvas.Black(x, y);
        for (int x = rect.left + side + 1; x < rect.right; ++x)
            inCaption += canvas.Black(x, y);
    }
    EXPECT_GT(inBox, 5);      // the check mark
    EXPECT_GT(inCaption, 20); // the caption
    EXPECT_NE(canvas.Pixel(rect.right - 2, rect.top + 1), 0xFFFFFFu);  // button face behind it
}

// A chart one line high: two outlines reaching half a line (9 pixels) above
// and below its line, the second 2 pixels inside; the program's chart icon
// 8 pixels in from the corner, cut 4 pixels inside the outer outline.
TEST(ChartPainting, DoubleFrameHalfALineOffAndTheIconInside)
{
    NoOwner owner;
    TChartElement chart(&owner, 2, 2, 3, 1);
    Canvas canvas;
    chart.Paint(canvas.Dc(), Metrics);
    // Line 2 runs from y 36 to 51, columns 2 to 4 from x 18 to 41.
    for (auto [x, y] : {std::pair{30, 27}, {30, 61}, {18, 45}, {41, 45}, {30, 29}, {30, 59}, {20, 45}, {39, 45}})
        EXPECT_TRUE(canvas.Black(x, y)) << x << "," << y;
    for (auto [x, y] : {std::pair{30, 26}, {30, 62}, {30, 28}, {30, 60}, {17, 45}, {19, 45}, {42, 45}})
        EXPECT_FALSE(canvas.Black(x, y)) << x << "," << y;
    // The icon's axis (its column 3) and first bar (blue, columns 8 and 9
    // from row 17), placed at (26, 35); what lies past the cut stays white.
    EXPECT_TRUE(canvas.Black(29, 45));
    EXPECT_EQ(canvas.Pixel(34, 54), 0x143CC8u);
    EXPECT_EQ(canvas.Pixel(29, 58), 0xFFFFFFu);
    EXPECT_EQ(canvas.Pixel(40, 50), 0xFFFFFFu);

    Canvas page;
    chart.PaintAux(page.Dc(), Metrics);
    EXPECT_EQ(page.BlackCount(), canvas.BlackCount());
    TChartElement lonely(nullptr, 2, 2, 3, 1);
    Canvas empty;
    lonely.Paint(empty.Dc(), Metrics);
    EXPECT_EQ(empty.BlackCount(), 0);
}
