// Cutting an editor's text into pages and drawing one page.
#include "reports/page_view.h"

#include <algorithm>
#include <set>

#include "core/res_text.h"
#include "core/stream_base.h"
#include "core/text_ops.h"
#include "reports/printer_settings.h"
#include "ui/waiter.h"

// Cuts an editor's text into pages and draws one of them, on a device context or into a bitmap
// file. CountPages measures how many lines and columns fit, collects the lines with their elements
// and cuts them into rectangles kept in Layout, where PrintPage looks up its page. BeginPageDC
// puts the print font's measures into the editor itself and EndPageDC gives it back its own, so
// the two belong in pairs. The bitmap class takes the same path with a memory context in the
// printer's place.
TPageView::TPageView(IUniversalEditor* editor, int currentPage, const TPageSetup& pageSetup, const char* title)
    : TPrintout(nullptr, nullptr, title), Editor(editor), Setup(pageSetup), StartPage(currentPage) {
  PageSetup = &Setup;
  if (editor) EditorWindow = editor->EditorWindow();
  ClipRegion = CreateRectRgn(0, 0, 1, 1);
}

TPageView::~TPageView() noexcept(false) {
  Layout.reset();
  if (ClipRegion) DeleteObject(ClipRegion);
  if (Font) DeleteObject(Font);
}

// Text metrics describe the font selected in dc, so the print font must be selected before this
// call.
void TPageView::RefreshPrintMetrics(HDC dc) {
  TEXTMETRICA metrics{};
  GetTextMetricsA(dc, &metrics);
  Editor->Metrics = metrics;
  Editor->LineSpacing = metrics.tmHeight + Editor->TextLineGap;
  Editor->MetricsChanged();
  Editor->UpdatePageScroller();
}

void TPageView::BeginPageDC(HDC target, SIZE pageSize) {
  TPrintout::BeginPageDC(target, pageSize);
  if (!Editor) return;
  // Saved on the first call only: a repeated begin would otherwise store the print measures over
  // the editor's own.
  if (!printing_) {
    saved_ = TEditorMeasures::Of(*Editor);
    printing_ = true;
  }
  const LOGFONTA record = Editor->PrintFont();
  if (Font) DeleteObject(Font);
  Font = CreateFontIndirectA(&record);
  HDC page = target ? target : PrinterDC;
  SavedPageFont = page ? static_cast<HFONT>(SelectObject(page, Font)) : nullptr;
  SavedInfoFont = PrinterDC && PrinterDC != page ? static_cast<HFONT>(SelectObject(PrinterDC, Font)) : nullptr;
  if (page) RefreshPrintMetrics(page);
  // Makes room for the page number: the page loses one text line and the origin moves down by it.
  // LPtoDP includes the current origin, so the shift is a difference: points at 100 and 120 give
  // 20.
  if ((Setup.Flags & psShowPages) && page) {
    PageExtent.cy -= Editor->TextHeight;
    POINT shift[2] = {{0, 0}, {0, Editor->TextHeight}};
    LPtoDP(page, shift, 2);
    POINT origin;
    GetViewportOrgEx(page, &origin);
    SetViewportOrgEx(page, origin.x, origin.y + (shift[1].y - shift[0].y), nullptr);
  }
  if (IElementRenderer* renderer = Editor->ElementRenderer()) renderer->BeginPrinting();
}

void TPageView::EndPageDC(HDC target) {
  HDC page = target ? target : PrinterDC;
  // The former fonts go back first, because a GDI font must not be deleted while it is selected in
  // a context.
  if (page && SavedPageFont) SelectObject(page, SavedPageFont);
  if (PrinterDC && SavedInfoFont) SelectObject(PrinterDC, SavedInfoFont);
  SavedPageFont = SavedInfoFont = nullptr;
  if (Font) DeleteObject(Font);
  Font = nullptr;
  if (Editor) {
    if (IElementRenderer* renderer = Editor->ElementRenderer()) renderer->EndPrinting();
    if (printing_) {
      saved_.RestoreTo(*Editor);
      printing_ = false;
    }
  }
  TPrintout::EndPageDC(target);
}

// Line n is kept at index n - 1. Elements are spread over the lines first, since rendering a line
// needs the elements on it.
void TPageView::BuildLines() {
  Layout = std::make_unique<TPageLayout>();
  const int32_t count = Editor->LineCount();
  Layout->Lines.resize(static_cast<size_t>(std::max(0, count)));
  for (int32_t i = 0; i < Editor->PrintElementCount(); ++i) {
    IEditorElement* element = Editor->PrintElementAt(i);
    if (!element) continue;
    const POINT at = element->Position();
    if (at.y < 1 || at.y > count) continue;
    // A page break only marks its line and is not kept for drawing; CountPages ends the page
    // before that line.
    if (element->Kind() == kPageBreakElement) {
      Layout->Lines[static_cast<size_t>(at.y - 1)].PageBreak = true;
      continue;
    }
    const int32_t last = std::min<int32_t>(count, at.y + element->Extent().cy);
    for (int32_t line = at.y; line <= last; ++line) Layout->Lines[static_cast<size_t>(line - 1)].Elements.push_back(element);
  }
  for (int32_t n = 1; n <= count; ++n) {
    TPageLine& line = Layout->Lines[static_cast<size_t>(n - 1)];
    Editor->TrimLineEnd(n, false);
    line.Text = Editor->RenderLineForPrinting(n, line.Elements);
    line.Width = Editor->TextColumns(line.Text);
    for (IEditorElement* element : line.Elements)
      if (element->CountsForWidth()) line.Width = std::max<int32_t>(line.Width, element->Position().x + element->Extent().cx);
  }
}

// With metricsOnly the result is 0 and just LinesPerPage and ColumnsPerPage are set. Both are
// measured between begin and end, where the editor has the print measures.
int TPageView::CountPages(bool metricsOnly) {
  if (!Editor || !PrinterDC) return 0;
  BeginPageDC(PrinterDC, PageSizePixels());
  const int32_t height = PageExtent.cy - Editor->Margins.top;
  const int32_t width = PageExtent.cx - Editor->Margins.left;
  const int32_t pitch = std::max<int32_t>(1, Editor->LineSpacing);
  // A remainder of 2 or less costs one line: height 1000 gives 20 lines at pitch 49, but 19 at
  // pitch 50.
  LinesPerPage = std::max<int32_t>(1, height / pitch - (height % pitch <= 2 ? 1 : 0));
  ColumnsPerPage = std::max<int32_t>(1, width / std::max<int32_t>(1, Editor->ColumnWidth));
  EndPageDC(PrinterDC);
  if (metricsOnly) return 0;

  BuildLines();
  const int32_t count = static_cast<int32_t>(Layout->Lines.size());
  int32_t blockLines = 0, across = 1;
  // Turns a block of lines into pages side by side, so pages are numbered across before down. With
  // 80 columns a page, a block two across covers columns 0 to 80 and 80 to 160.
  auto endBlock = [&](int32_t last) {
    for (int32_t c = 0; c < across; ++c) {
      TPageRect page;
      page.FirstLine = last - blockLines + 1, page.LastLine = last;
      page.FirstColumn = c * ColumnsPerPage, page.EndColumn = (c + 1) * ColumnsPerPage;
      Layout->Pages.push_back(std::move(page));
    }
    blockLines = 0, across = 1;
  };
  for (int32_t n = 1; n <= count; ++n) {
    const TPageLine& line = Layout->Lines[static_cast<size_t>(n - 1)];
    ++blockLines;
    // The line that fills the block counts too, so no text is cut off.
    across = std::max(across, (line.Width + ColumnsPerPage - 1) / ColumnsPerPage);
    const bool nextBreaks = n < count && Layout->Lines[static_cast<size_t>(n)].PageBreak;
    if (blockLines >= LinesPerPage || nextBreaks) endBlock(n);
  }
  if (blockLines > 0) endBlock(count);
  for (TPageRect& page : Layout->Pages) {
    // An element stands on several lines but is listed once a page; the set starts anew, so an
    // element crossing a page border appears on both pages.
    std::set<IEditorElement*> seen;
    for (int32_t n = page.FirstLine; n <= page.LastLine; ++n)
      for (IEditorElement* element : Layout->Lines[static_cast<size_t>(n - 1)].Elements) {
        if (!seen.insert(element).second) continue;
        if (!element->MeetsPage(page.FirstColumn, page.FirstLine, page.LastLine, page.EndColumn)) continue;
        (element->DrawnLate() ? page.LateElements : page.Elements).push_back(element);
      }
  }
  return static_cast<int>(Layout->Pages.size());
}

// Counts once and then answers from Layout, so later changes to the text show only after Layout is
// dropped.
int TPageView::PageCount() {
  if (Layout) return static_cast<int>(Layout->Pages.size());
  return std::max(0, CountPages(false));
}

bool TPageView::HasPage(int page) { return page >= 1 && page <= PageCount(); }

void TPageView::PrintPage(HDC dc, int number, uint32_t, const RECT&) {
  if (!Editor || !EditorWindow || !HasPage(number)) return;
  const TPageRect& page = Layout->Pages[static_cast<size_t>(number - 1)];
  // Set before the positions below are asked for; the column is already zero-based, the line is
  // not.
  Editor->ViewOrigin = POINT{page.FirstColumn, page.FirstLine - 1};
  const POINT at = Editor->PixelsOfTextPos(page.FirstColumn, page.FirstLine);
  const SIZE size = Editor->PixelsOfTextSize(ColumnsPerPage, page.LastLine - page.FirstLine + 1);
  RECT area{at.x, at.y, std::min<LONG>(at.x + size.cx + 2, PageExtent.cx), std::min<LONG>(at.y + size.cy + 2, PageExtent.cy)};
  if (Setup.Flags & psShowPages) {
    ShortStr text = LoadResString(kTextPageNumber);
    text += " ";
    text += IntToShort(number);
    // Bottom alignment at y 0 puts the number above the origin, in the strip that BeginPageDC left
    // free.
    SetTextAlign(dc, TA_BOTTOM | TA_RIGHT);
    const std::string shown(text.View());
    TextOutA(dc, PageExtent.cx, 0, shown.c_str(), static_cast<int>(shown.size()));
    SetTextAlign(dc, TA_TOP | TA_LEFT);
  }
  // Clip regions are in device units while the area is in logical ones.
  POINT corners[2] = {{area.left, area.top}, {area.right, area.bottom}};
  LPtoDP(dc, corners, 2);
  SetRectRgn(ClipRegion, corners[0].x, corners[0].y, corners[1].x, corners[1].y);
  SelectClipRgn(dc, ClipRegion);
  SetBkMode(dc, TRANSPARENT);
  DrawEditorLines(*Editor, dc, page.FirstLine, false, true, page.LastLine);
  for (IEditorElement* element : page.Elements) element->DrawOnPage(dc, *Editor);
  for (IEditorElement* element : page.LateElements) element->DrawOnPage(dc, *Editor);
  SelectClipRgn(dc, nullptr);
  Editor->PrintNotification(1);
}

// ---- the page bitmap ----

namespace {

constexpr uint32_t kFileHeaderSize = 14, kInfoHeaderSize = 40;

// For values of 0 and up: 1001 with step 4 gives 1004, and 1000 stays.
int RoundUp(int value, int step) { return (value + step - 1) / step * step; }

}  // namespace

TPageBitmap::TPageBitmap(IUniversalEditor* editor, const char* text)
    : TPageView(editor, -1, ProgramPageSetup, (std::string(LoadResString(kTextBitmapOutput).View()) + " " + (text ? text : "")).c_str()) {}

SIZE TPageBitmap::PageSizeMm() { return PrinterSettings().PaperSizeMm(); }

// Works in tenths of a millimetre, 254 to the inch: 827 pixels over 210 mm give 100. Render must
// have set the bitmap size before.
SIZE TPageBitmap::Resolution() {
  const SIZE mm = PageSizeMm();
  return SIZE{MulDiv(BitmapWidth, 254, std::max(1L, mm.cx * 10)), MulDiv(BitmapHeight, 254, std::max(1L, mm.cy * 10))};
}

// With pageCount given it only counts the pages at this resolution and writes nothing, though a
// stream is still required.
bool TPageBitmap::Render(TBaseStream* stream, int page, int dpi, bool monochrome, int* pageCount) {
  if (!stream || dpi <= 0) return false;
  const SIZE mm = PageSizeMm();
  // Bitmap file rows fill whole 4-byte units. Widths in steps of 32 one-bit or 4 three-byte pixels
  // do so without padding: 827 becomes 832 (104 bytes) or 828 (2484 bytes).
  const int step = monochrome ? 32 : 4;
  const int width = RoundUp(MulDiv(mm.cx, dpi * 10, 254), step), height = RoundUp(MulDiv(mm.cy, dpi * 10, 254), step);
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  if (!memory) {
    ReleaseDC(nullptr, screen);
    return false;
  }
  BitmapWidth = width, BitmapHeight = height;
  // The memory context serves as the printer from here on, and each way out must put the former
  // one back.
  HDC savedPrinter = PrinterDC;
  SetPrinterDC(memory);
  if (pageCount) {
    ResetPages();
    *pageCount = PageCount();
    SetPrinterDC(savedPrinter);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return true;
  }
  // Made from the screen context, since a fresh memory context would give a monochrome bitmap.
  HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
  ReleaseDC(nullptr, screen);
  if (!bitmap) {
    SetPrinterDC(savedPrinter);
    DeleteDC(memory);
    return false;
  }
  HGDIOBJ oldBitmap = SelectObject(memory, bitmap);
  // One unit larger on each side, so the outline falls outside and the page is left white.
  Rectangle(memory, -1, -1, width + 1, height + 1);
  ResetPages();
  BeginPageDC(memory, SIZE{width, height});
  PrintPage(memory, page, pfText | pfGraphics, RECT{0, 0, width, height});
  EndPageDC(memory);
  // GetDIBits requires that the bitmap is not selected in a context.
  SelectObject(memory, oldBitmap);

  // The pixels, top row first, three bytes blue, green, red.
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  info.bmiHeader.biCompression = BI_RGB;
  std::vector<uint8_t> pixels(static_cast<size_t>(width) * 3 * static_cast<size_t>(height));
  const bool read = GetDIBits(memory, bitmap, 0, static_cast<UINT>(height), pixels.data(), &info, DIB_RGB_COLORS) == height;
  DeleteObject(bitmap);
  DeleteDC(memory);
  SetPrinterDC(savedPrinter);
  if (!read) return false;

  TWaiter* waiter = ShowWaiter(10, 0, 0x6000);
  // The 24-bit form carries one colour entry too, so the pixels start at 58, or at 62 in
  // monochrome.
  const uint32_t offset = kFileHeaderSize + kInfoHeaderSize + 4 * (monochrome ? 2 : 1);
  // The pixels per metre of the drawing device: the bitmap over the paper.
  const SIZE perInch = Resolution();
  const int32_t perMetreX = MulDiv(perInch.cx, 3937, 100), perMetreY = MulDiv(perInch.cy, 3937, 100);
  stream->Seek(0);
  stream->WriteByte('B'), stream->WriteByte('M');
  stream->WriteDWord(0);  // the file size, written last
  stream->WriteWord(0), stream->WriteWord(0);
  stream->WriteDWord(offset);
  stream->WriteDWord(kInfoHeaderSize);
  // A positive height means the bottom row comes first, which is why the loop below runs upwards.
  stream->WriteInt32(width), stream->WriteInt32(height);
  stream->WriteWord(1), stream->WriteWord(monochrome ? 1 : 24);
  stream->WriteDWord(0), stream->WriteDWord(0);
  stream->WriteInt32(perMetreX), stream->WriteInt32(perMetreY);
  stream->WriteDWord(monochrome ? 0 : 1), stream->WriteDWord(0);  // colours used, important
  // Entry 0 is white and entry 1 black, so a set bit is a dark pixel.
  stream->WriteDWord(0x00FFFFFF);
  if (monochrome) stream->WriteDWord(0);
  std::vector<uint8_t> row(static_cast<size_t>(monochrome ? width / 8 : width * 3));
  for (int y = height - 1; y >= 0; --y) {
    const uint8_t* source = pixels.data() + static_cast<size_t>(y) * width * 3;
    if (monochrome) {
      std::fill(row.begin(), row.end(), 0);
      for (int x = 0; x < width; ++x) {
        const uint32_t b = source[3 * x], g = source[3 * x + 1], r = source[3 * x + 2];
        // The limit splits grey in the middle: 127 gives 48387 and turns black, 128 gives 49152
        // and stays white. Pixel 10 sets bit 0x20 of byte 1.
        if (r * r + g * g + b * b <= 0xBFFF) row[static_cast<size_t>(x / 8)] |= static_cast<uint8_t>(0x80 >> (x % 8));
      }
    } else {
      std::copy(source, source + width * 3, row.begin());
    }
    stream->Write(row.data(), static_cast<uint16_t>(row.size()));
  }
  // Cuts off what a longer earlier content left behind; the position is then the file size,
  // written at offset 2.
  stream->Truncate();
  const int32_t size = stream->Position();
  stream->Seek(2);
  stream->WriteInt32(size);
  DisposeObject(waiter);
  return stream->Status == StreamOk;
}
