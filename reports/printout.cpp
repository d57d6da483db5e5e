// The printout's page mapping and device queries.
#include "reports/printout.h"

#include <algorithm>

#include "reports/page_setup.h"

namespace {

// Logical units per inch.
constexpr int kLogicalPerInch = 96;

}  // namespace

// A null document name becomes an empty string. PrinterDC stays null until SetPrinterDC, and until
// then the size queries answer 0 x 0.
TPrintout::TPrintout(TWindowBase* owner, TPageSetup* pageSetup, const char* documentName)
    : Owner(owner), DocumentName(documentName ? documentName : ""), PageSetup(pageSetup) {}

bool TPrintout::GetPageRange(int& minimum, int& maximum) {
  minimum = 1;
  maximum = -1;
  return true;
}

SIZE TPrintout::PageSizePixels() {
  return PrinterDC ? SIZE{GetDeviceCaps(PrinterDC, HORZRES), GetDeviceCaps(PrinterDC, VERTRES)} : SIZE{0, 0};
}

SIZE TPrintout::PageSizeMm() {
  return PrinterDC ? SIZE{GetDeviceCaps(PrinterDC, HORZSIZE), GetDeviceCaps(PrinterDC, VERTSIZE)} : SIZE{0, 0};
}

SIZE TPrintout::Resolution() {
  return PrinterDC ? SIZE{GetDeviceCaps(PrinterDC, LOGPIXELSX), GetDeviceCaps(PrinterDC, LOGPIXELSY)} : SIZE{0, 0};
}

// Every call needs a matching EndPageDC, even when missing sizes end it early: the contexts are
// saved before that test, and PageExtent then keeps its former value.
void TPrintout::BeginPageDC(HDC target, SIZE pageSize) {
  const bool otherTarget = target != nullptr && target != PrinterDC;
  // State 0 means not saved yet, so a repeated call does not stack a second save.
  if (PrinterDC && PrinterState == 0) PrinterState = SaveDC(PrinterDC);
  if (otherTarget && TargetState == 0) TargetState = SaveDC(target);

  const SIZE pixels = PageSizePixels(), dpi = Resolution(), mm = PageSizeMm();
  if (pixels.cx <= 0 || pixels.cy <= 0 || dpi.cx <= 0 || dpi.cy <= 0) return;
  // The whole page in logical units: 4960 pixels at 600 dpi give 794.
  SIZE extent{MulDiv(pixels.cx, kLogicalPerInch, dpi.cx), MulDiv(pixels.cy, kLogicalPerInch, dpi.cy)};
  if (PageSetup && PageSetup->Scale > 0) {
    // A scale of 200 halves the extent, 794 to 397, so each unit covers twice the pixels.
    extent.cx = MulDiv(extent.cx, 100, PageSetup->Scale);
    extent.cy = MulDiv(extent.cy, 100, PageSetup->Scale);
  }
  RECT margins{0, 0, 0, 0};
  if (PageSetup && mm.cx > 0 && mm.cy > 0) {
    // Millimetres to pixels: 20 mm of 210 on 4960 pixels is 472. Right and bottom are held to what
    // left and top leave, so PageExtent cannot turn negative.
    margins.left = std::min<LONG>(pixels.cx, MulDiv(PageSetup->Left, pixels.cx, mm.cx));
    margins.top = std::min<LONG>(pixels.cy, MulDiv(PageSetup->Top, pixels.cy, mm.cy));
    margins.right = std::min<LONG>(pixels.cx - margins.left, MulDiv(PageSetup->Right, pixels.cx, mm.cx));
    margins.bottom = std::min<LONG>(pixels.cy - margins.top, MulDiv(PageSetup->Bottom, pixels.cy, mm.cy));
  }
  if (PrinterDC) {
    // The mode goes first, because GDI ignores extents set under a fixed mode such as MM_TEXT.
    SetMapMode(PrinterDC, MM_ANISOTROPIC);
    SetWindowExtEx(PrinterDC, extent.cx, extent.cy, nullptr);
    SetViewportExtEx(PrinterDC, pixels.cx, pixels.cy, nullptr);
  }
  HDC drawn = otherTarget ? target : PrinterDC;
  POINT origin{margins.left, margins.top};
  if (otherTarget) {
    SetMapMode(target, MM_ANISOTROPIC);
    SetWindowExtEx(target, extent.cx, extent.cy, nullptr);
    SetViewportExtEx(target, pageSize.cx, pageSize.cy, nullptr);
    // Printer pixels to target pixels: a margin of 472 of 4960 becomes 59 on a 620 pixel page.
    origin = POINT{MulDiv(margins.left, pageSize.cx, pixels.cx), MulDiv(margins.top, pageSize.cy, pixels.cy)};
  }
  PageExtent = SIZE{MulDiv(pixels.cx - margins.left - margins.right, extent.cx, pixels.cx),
                    MulDiv(pixels.cy - margins.top - margins.bottom, extent.cy, pixels.cy)};
  if (drawn) {
    SetWindowOrgEx(drawn, 0, 0, nullptr);
    SetViewportOrgEx(drawn, origin.x, origin.y, nullptr);
  }
}

void TPrintout::EndPageDC(HDC target) {
  if (target && target != PrinterDC && TargetState != 0) RestoreDC(target, TargetState);
  if (PrinterDC && PrinterState != 0) RestoreDC(PrinterDC, PrinterState);
  // Cleared so that the next BeginPageDC saves afresh.
  TargetState = PrinterState = 0;
}
