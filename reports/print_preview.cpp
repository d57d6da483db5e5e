// The print preview window: a toolbar of buttons, the page pane with the
// page, and a status line.
#include "reports/print_preview.h"

#include <commctrl.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/message_box.h"
#include "core/res_text.h"
#include "core/text_ops.h"
#include "reports/page_setup.h"
#include "reports/page_setup_dialog.h"
#include "reports/print_job.h"
#include "reports/printer_settings.h"
#include "reports/printout.h"
#include "ui/application_base.h"
#include "ui/dialog.h"
#include "ui/window_base.h"

// Shows a printout in a frame window of its own that runs alongside the program's message loop.
// ShowPrintPreview builds one TPreview and hangs it on the frame's user data, where the window
// procedures of frame, pane and page find it again. Buttons, the zoom box, page keys and closing
// go through Command, while arrows, wheel and scroll bars go straight to Scroll or PlacePage.
// LayOut is the central step: it renews the printer context, sizes the page and recounts the
// pages, and has to run after anything that changes paper, zoom or window size. WM_DESTROY ends it
// all and frees the TPreview.
int LastPreviewZoom = 0;

namespace {

constexpr char kFrameClass[] = "LvPrintPrevFrame";
constexpr char kPaneClass[] = "LvPrintPrev";
constexpr char kPageClass[] = "LvPreviewPage";
constexpr uint16_t kTextScale = 13028, kTextPage = 13026, kTextOf = 13027;
// kRoom is twice kGap, so a page scrolled to either end still shows a gap of kGap beside it.
constexpr int kButtonHeight = 24, kGap = 5, kRoom = 10, kLargestStep = 50;

// The toolbar: buttons with a caption text show it, the others a sign; every
// button has its tool tip text; 0 is a separator.
struct TButtonDef {
  uint16_t Command, Tip, Caption;
  const char* Sign;
};
// The position in this table also selects the text in TPreview::Captions, and the closing
// separator is used to measure how wide the toolbar became.
constexpr TButtonDef kButtons[] = {
    {cmPreviewFirst, 13013, 0, "|<"},
    {cmPreviewPrevious, 13014, 0, "<"},
    {cmPreviewNext, 13015, 0, ">"},
    {cmPreviewLast, 13016, 0, ">|"},
    {0, 0, 0, nullptr},
    {cmPreviewPrint, 13018, 13017, nullptr},
    {cmPreviewPrintCurrent, 13020, 13019, nullptr},
    {cmPreviewPrintDialog, 13039, 13038, nullptr},
    {0, 0, 0, nullptr},
    {cmPreviewSetup, 13022, 13021, nullptr},
    {0, 0, 0, nullptr},
    {cmPreviewClose, 13024, 13023, nullptr},
    {0, 0, 0, nullptr},
    {cmPreviewHelp, 13025, 0, "?"},
    {0, 0, 0, nullptr},
};

// The tool tip text of a command; 0 for none.
uint16_t TipOf(uint16_t command) {
  for (const TButtonDef& b : kButtons)
    if (b.Command != 0 && b.Command == command) return b.Tip;
  return 0;
}

// One open preview. It belongs to its frame window and is deleted in the frame's WM_DESTROY, or by
// ShowPrintPreview if the frame cannot be made. The base part is what PreviewStateOf hands out.
struct TPreview : TPreviewState {
  std::unique_ptr<TPrintout> Printout;
  TWindowBase* Owner = nullptr;
  // Owned here and only lent to the printout; LayOut replaces it and WM_DESTROY deletes it. Null
  // when no context could be had, and then nothing is painted or printed.
  HDC PrinterDC = nullptr;
  SIZE PagePixels{0, 0};
  // Pixels by which the page is shifted left and up. Callers may push it past the ends, because
  // PlacePage clamps it.
  POINT Scroll{0, 0};
  POINT Step{kLargestStep, kLargestStep};  // one scroll step of each bar
  HWND Toolbar = nullptr;
  std::vector<std::string> Captions;  // the buttons' texts, kept while they show
  std::string Tip;  // the tool tip text being shown
  // Set while a print job, its dialog included, works with the printout; Command does nothing
  // during that time.
  bool Printing = false;
  HWND Main = nullptr;
  // The main window's state before the preview disabled it, so that closing restores that state
  // and does not simply enable it.
  bool MainWasEnabled = false;
};

// Null while the frame is still being created and again once WM_DESTROY has cleared the user data,
// so the window procedures have to test the result.
TPreview* Of(HWND window) { return reinterpret_cast<TPreview*>(GetWindowLongPtrA(window, GWLP_USERDATA)); }

void UpdateStatus(TPreview& p) {
  // The percentage is the scale of the page setup, 100 without one, and not the zoom of the
  // preview.
  std::string text = ResText(kTextScale) + ":  " + std::to_string(p.Printout->PageSetup ? p.Printout->PageSetup->Scale : 100) +
                     " %    " + ResText(kTextPage) + " " + std::to_string(p.CurrentPage) + " " + ResText(kTextOf) + " " +
                     std::to_string(p.PageCount);
  SetWindowTextA(p.Status, text.c_str());
  const auto enable = [&](uint16_t command, bool on) {
    SendMessageA(p.Toolbar, TB_ENABLEBUTTON, command, MAKELPARAM(on ? TRUE : FALSE, 0));
  };
  // On page 1 of 3 the first two go grey and the last two stay on; with a single page all four are
  // grey.
  enable(cmPreviewFirst, p.CurrentPage > 1);
  enable(cmPreviewPrevious, p.CurrentPage > 1);
  enable(cmPreviewNext, p.CurrentPage < p.PageCount);
  enable(cmPreviewLast, p.CurrentPage < p.PageCount);
}

// The scroll step of a range: the range halved until at most the largest
// step, at least 1.
int StepOf(int range) {
  // A range of 820 goes 410, 205, 102, 51, 25 and gives 25; a range of 40 stays 40, and 0 gives 1.
  int step = std::max(1, range);
  while (step > kLargestStep) step /= 2;
  return std::max(1, step);
}

// The page window at the scroll offsets, clamped to the ranges.
void PlacePage(TPreview& p) {
  RECT client;
  GetClientRect(p.Pane, &client);
  const SIZE page = p.PagePixels;
  // A page 800 wide in a pane of 600 can scroll 800 + 10 - 600 = 210 pixels. The inner maximum
  // keeps the upper bound from falling below 0, which std::clamp does not allow.
  p.Scroll.x = std::clamp<LONG>(p.Scroll.x, 0, std::max(0L, page.cx + kRoom - client.right));
  p.Scroll.y = std::clamp<LONG>(p.Scroll.y, 0, std::max(0L, page.cy + kRoom - client.bottom));
  SetScrollPos(p.Pane, SB_HORZ, p.Scroll.x, TRUE);
  SetScrollPos(p.Pane, SB_VERT, p.Scroll.y, TRUE);
  // Centres a page smaller than the pane: 400 in 600 gives 200 / 2 - 5 = 95, and kGap added below
  // puts it at 100. A larger page gets 0 here and starts at the gap, less the scroll offset.
  const int x = std::max(0L, (client.right - page.cx) / 2 - kGap), y = std::max(0L, (client.bottom - page.cy) / 2 - kGap);
  MoveWindow(p.Page, x + kGap - p.Scroll.x, y + kGap - p.Scroll.y, page.cx, page.cy, TRUE);
}

// A fresh printer context, the page's screen size, its place in the pane
// and the pages.
void LayOut(TPreview& p) {
  if (p.PrinterDC) DeleteDC(p.PrinterDC);
  p.PrinterDC = PrinterSettings().GetDC(p.Frame, false, p.Printout->PageSetup);
  p.Printout->SetPrinterDC(p.PrinterDC);
  // Must come after GetDC, which writes the page setup's orientation into the device mode; the
  // paper size is read from there and swapped for landscape.
  const SIZE paper = PrinterSettings().PaperSizeMm();
  HDC screen = GetDC(nullptr);
  const int dpiX = GetDeviceCaps(screen, LOGPIXELSX), dpiY = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  // Millimetres at 25.6 to the inch, as the page has always been shown.
  SIZE page{MulDiv(paper.cx, dpiX * 10, 256), MulDiv(paper.cy, dpiY * 10, 256)};
  RECT client;
  GetClientRect(p.Pane, &client);
  const int zoom = kPreviewZooms[p.ZoomIndex];
  if (zoom == 0) {
    // Fits the height first and the width only if needed. In a pane of 600 by 500, paper of 210 by
    // 297 becomes 346 by 490. Paper of 297 by 210 would be 693 wide, more than 590, so it becomes
    // 590 by 417.
    page = SIZE{MulDiv(client.bottom - kRoom, paper.cx, paper.cy), client.bottom - kRoom};
    if (page.cx > client.right - kRoom) page = SIZE{client.right - kRoom, MulDiv(client.right - kRoom, paper.cy, paper.cx)};
  } else {
    // On a 96 dpi screen 210 mm are 788 pixels, and a zoom of 150 makes that 1182.
    page = SIZE{MulDiv(page.cx, zoom, 100), MulDiv(page.cy, zoom, 100)};
  }
  // A very small pane gives a fitted size of 0 or less; one pixel keeps the later steps working
  // with a real size.
  page.cx = std::max(1L, page.cx), page.cy = std::max(1L, page.cy);
  p.PagePixels = page;
  // Setting a range can show or hide a scroll bar, which changes the client area and with it the
  // other bar's range, so the measuring is repeated to let both settle.
  for (int round = 0; round < 3; ++round) {
    GetClientRect(p.Pane, &client);
    SCROLLINFO info{sizeof info, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 0, 0, 0, 0};
    // Windows lets a bar reach nMax - nPage + 1, which with these values is page + kRoom - client,
    // the same limit the offset is clamped to. The bar goes away when the page with its room fits.
    info.nMax = page.cx + kRoom, info.nPage = static_cast<UINT>(client.right + 1);
    p.Scroll.x = std::clamp<LONG>(p.Scroll.x, 0, std::max(0L, page.cx + kRoom - client.right));
    info.nPos = p.Scroll.x;
    SetScrollInfo(p.Pane, SB_HORZ, &info, TRUE);
    info.nMax = page.cy + kRoom, info.nPage = static_cast<UINT>(client.bottom + 1);
    p.Scroll.y = std::clamp<LONG>(p.Scroll.y, 0, std::max(0L, page.cy + kRoom - client.bottom));
    info.nPos = p.Scroll.y;
    SetScrollInfo(p.Pane, SB_VERT, &info, TRUE);
  }
  p.Step = POINT{StepOf(page.cx + kRoom), StepOf(page.cy + kRoom)};
  PlacePage(p);
  // The pages are counted afresh for the new context. An empty printout counts as one page, and
  // someone on page 7 of a document that now has 5 lands on page 5.
  p.Printout->ResetPages();
  p.PageCount = std::max(1, p.Printout->PageCount());
  p.CurrentPage = std::clamp(p.CurrentPage, 1, p.PageCount);
  UpdateStatus(p);
  InvalidateRect(p.Page, nullptr, TRUE);
}

void LayOutFrame(TPreview& p) {
  RECT client;
  GetClientRect(p.Frame, &client);
  // The status bar places itself along the bottom edge when it gets WM_SIZE, so this has to
  // precede measuring its height.
  SendMessageA(p.Status, WM_SIZE, 0, 0);
  RECT status;
  GetWindowRect(p.Status, &status);
  const int statusHeight = status.bottom - status.top;
  // The pane takes what lies between toolbar and status bar. Callers run LayOut afterwards, since
  // the page size depends on the pane.
  MoveWindow(p.Pane, 0, kButtonHeight + 2, client.right, std::max(0L, client.bottom - kButtonHeight - 2 - statusHeight), TRUE);
}

void GoTo(TPreview& p, int page) {
  // The keys get here even when the matching button is grey, so Home on page 1 ends in the beep.
  if (page < 1 || page > p.PageCount || page == p.CurrentPage) {
    SystemBeep(MB_OK);
    return;
  }
  p.CurrentPage = page;
  UpdateStatus(p);
  InvalidateRect(p.Page, nullptr, TRUE);
}

void PrintPages(TPreview& p, int first, int last) {
  if (p.Printing || !p.PrinterDC) return;
  p.Printing = true;
  TPrintJob job;
  // Run takes the last page before the first, the reverse of this function's own order.
  job.Run(p.Owner, p.Printout.get(), nullptr, last, first);
  p.Printing = false;
  LayOut(p);
}

// Scrolling only moves the page: the pages stay as they are.
void Scroll(TPreview& p, int bar, int steps) {
  (bar == SB_HORZ ? p.Scroll.x : p.Scroll.y) += steps * (bar == SB_HORZ ? p.Step.x : p.Step.y);
  PlacePage(p);
}

void Command(TPreview& p, uint16_t command) {
  // The print job uses the printout until it returns: nothing, closing
  // included, runs meanwhile.
  if (p.Printing) return;
  switch (command) {
    case cmPreviewFirst: GoTo(p, 1); break;
    case cmPreviewPrevious: GoTo(p, p.CurrentPage - 1); break;
    case cmPreviewNext: GoTo(p, p.CurrentPage + 1); break;
    case cmPreviewLast: GoTo(p, p.PageCount); break;
    // Starts at the printout's own current page, not the one shown in the preview, and runs to the
    // end; a current page of 0 or less means page 1.
    case cmPreviewPrint: PrintPages(p, std::max(1, p.Printout->CurrentPage()), p.PageCount); break;
    case cmPreviewPrintCurrent: PrintPages(p, p.CurrentPage, p.CurrentPage); break;
    case cmPreviewPrintDialog: {
      TPrintOptions options;
      // The options carry the page being shown as first and last page, while the arguments of
      // Print pass the whole document, 1 to PageCount.
      options.FirstPage = options.LastPage = p.CurrentPage;
      TPrintJob job;
      p.Printing = true;
      job.Print(p.Owner, p.Printout.get(), &options, 1, p.PageCount, p.PageCount, true);
      p.Printing = false;
      LayOut(p);
      break;
    }
    case cmPreviewSetup: {
      if (!p.Printout->PageSetup) break;
      // The dialog edits the printout's setup in place, so a copy is needed to tell afterwards
      // whether anything changed. The layout is redone either way, but the printout is told only
      // of a real change.
      const TPageSetup before = *p.Printout->PageSetup;
      RunPageSetupDialog(nullptr, *p.Printout->PageSetup, false);
      LayOut(p);
      if (!PageSetupEqual(before, *p.Printout->PageSetup)) p.Printout->PageSetupChanged();
      break;
    }
    case cmPreviewZoom: {
      // The combo box answers -1 when nothing is selected, which the range test drops.
      const int choice = static_cast<int>(SendMessageA(p.ZoomBox, CB_GETCURSEL, 0, 0));
      if (choice >= 0 && choice < static_cast<int>(std::size(kPreviewZooms))) {
        p.ZoomIndex = LastPreviewZoom = choice;
        // The old offsets were measured on a page of another size.
        p.Scroll = POINT{0, 0};
        LayOut(p);
      }
      break;
    }
    // DestroyWindow sends WM_DESTROY before it returns, and p is deleted there, so nothing after
    // it in this function uses p.
    case cmPreviewClose:
      // A pagination that runs stops first; the close comes again after it.
      if (p.Printout->StopPaginating()) PostMessageA(p.Frame, WM_COMMAND, cmPreviewClose, 0);
      else DestroyWindow(p.Frame);
      break;
    case cmPreviewHelp:
      if (DialogHelp.ShowTopic) DialogHelp.ShowTopic(kHelpPrintPreview);
      break;
    default: break;
  }
}

// True means the key is used up, even if Command ignored it because a job is running. Page Up and
// Page Down turn pages; only the arrows scroll.
bool Key(TPreview& p, WPARAM key) {
  switch (key) {
    case VK_HOME: Command(p, cmPreviewFirst); return true;
    case VK_PRIOR: Command(p, cmPreviewPrevious); return true;
    case VK_NEXT: Command(p, cmPreviewNext); return true;
    case VK_END: Command(p, cmPreviewLast); return true;
    case VK_ESCAPE: Command(p, cmPreviewClose); return true;
    case VK_F1: Command(p, cmPreviewHelp); return true;
    case VK_LEFT: Scroll(p, SB_HORZ, -1); return true;
    case VK_RIGHT: Scroll(p, SB_HORZ, 1); return true;
    case VK_UP: Scroll(p, SB_VERT, -1); return true;
    case VK_DOWN: Scroll(p, SB_VERT, 1); return true;
    default: return false;
  }
}

void PaintPage(TPreview& p, HDC dc) {
  RECT rect;
  GetClientRect(p.Page, &rect);
  if (!p.PrinterDC) return;
  const SIZE paper = PrinterSettings().PaperSizeMm();
  const SIZE printable{GetDeviceCaps(p.PrinterDC, HORZSIZE), GetDeviceCaps(p.PrinterDC, VERTSIZE)};
  // The bitmap covers just the printable part of the paper. With a window 420 wide, paper of 210
  // mm and a printable width of 200 mm it is 400 wide, and the copy below leaves 10 pixels on each
  // side. The minimum keeps it within the paper if the driver reports more.
  const SIZE size{MulDiv(rect.right, std::min(printable.cx, paper.cx), paper.cx),
                  MulDiv(rect.bottom, std::min(printable.cy, paper.cy), paper.cy)};
  if (size.cx <= 0 || size.cy <= 0) return;
  HDC memory = CreateCompatibleDC(dc);
  // Made from the window's context, because a new memory context holds a monochrome bitmap and
  // would give a page without colours.
  HBITMAP bitmap = CreateCompatibleBitmap(dc, size.cx, size.cy);
  HGDIOBJ old = SelectObject(memory, bitmap);
  // A new bitmap has undefined contents, and the printout draws only its own marks.
  PatBlt(memory, 0, 0, size.cx, size.cy, WHITENESS);
  p.Printout->BeginPageDC(memory, size);
  p.Printout->PrintPage(memory, p.CurrentPage, 0, RECT{0, 0, 0, 0});
  p.Printout->EndPageDC(memory);
  BitBlt(dc, (rect.right - size.cx) / 2, (rect.bottom - size.cy) / 2, size.cx, size.cy, memory, 0, 0, SRCCOPY);
  // The bitmap has to leave the context before it is deleted, since GDI does not delete a selected
  // one.
  SelectObject(memory, old);
  DeleteObject(bitmap);
  DeleteDC(memory);
}

LRESULT CALLBACK PageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // The page lies in the pane and the pane in the frame, hence two parents up.
  TPreview* p = Of(GetParent(GetParent(window)));
  if (message == WM_PAINT && p) {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    PaintPage(*p, dc);
    EndPaint(window, &paint);
    return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

LRESULT CALLBACK PaneProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  TPreview* p = Of(GetParent(window));
  if (p && (message == WM_HSCROLL || message == WM_VSCROLL)) {
    const int bar = message == WM_HSCROLL ? SB_HORZ : SB_VERT;
    switch (LOWORD(wParam)) {
      // The codes for left and right have the same values as those for up and down, so one switch
      // serves both bars. A click in the shaft moves one step, just like an arrow.
      case SB_LINEUP: case SB_PAGEUP: Scroll(*p, bar, -1); break;
      case SB_LINEDOWN: case SB_PAGEDOWN: Scroll(*p, bar, 1); break;
      // The message carries the thumb position in 16 bits, already in pixels because the range is.
      case SB_THUMBTRACK: case SB_THUMBPOSITION:
        (bar == SB_HORZ ? p->Scroll.x : p->Scroll.y) = HIWORD(wParam);
        PlacePage(*p);
        break;
      default: break;
    }
    return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

LRESULT CALLBACK FrameProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  TPreview* p = Of(window);
  switch (message) {
    case WM_COMMAND:
      // The zoom box reports opening, closing and focus under the same command number; only a
      // changed selection counts.
      if (p && (LOWORD(wParam) != cmPreviewZoom || HIWORD(wParam) == CBN_SELCHANGE)) Command(*p, LOWORD(wParam));
      if (p && p->Frame && IsWindow(window) && LOWORD(wParam) != cmPreviewZoom) SetFocus(window);
      return 0;
    case WM_KEYDOWN:
      if (p && Key(*p, wParam)) return 0;
      break;
    case WM_MOUSEWHEEL:
      // One step for each message, whatever its size: a delta of 120 moves up one step, and -240
      // moves down one.
      if (p) Scroll(*p, SB_VERT, GET_WHEEL_DELTA_WPARAM(wParam) > 0 ? -1 : 1);
      return 0;
    case WM_SIZE:
      // Sizes also arrive before the child windows exist. LayOutFrame goes first because LayOut
      // measures the pane.
      if (p && p->Pane) {
        LayOutFrame(*p);
        LayOut(*p);
      }
      break;
    case WM_HELP:
      if (p) Command(*p, cmPreviewHelp);
      return TRUE;
    case WM_NOTIFY: {
      auto* header = reinterpret_cast<NMHDR*>(lParam);
      if (p && header && header->code == TTN_GETDISPINFOA) {
        auto* info = reinterpret_cast<NMTTDISPINFOA*>(lParam);
        const uint16_t tip = TipOf(uint16_t(info->hdr.idFrom));
        // Kept in the preview because the tool tip control reads the text after this handler has
        // returned.
        p->Tip = tip ? ResText(tip) : std::string();
        info->lpszText = const_cast<char*>(p->Tip.c_str());
        info->hinst = nullptr;
        return 0;
      }
      break;
    }
    case WM_CLOSE:
      if (p) {
        // Goes through Command so that closing is ignored during a print job; returning 0 keeps
        // the default handling from destroying the frame.
        Command(*p, cmPreviewClose);
        return 0;
      }
      break;
    case WM_DESTROY:
      if (p) {
        if (p->Main && IsWindow(p->Main)) EnableWindow(p->Main, p->MainWasEnabled);
        // The printout lets go of the context before it is deleted, because the printout itself
        // lives until the delete below.
        if (auto* table = p->Printout.get()) table->SetPrinterDC(nullptr);
        if (p->PrinterDC) DeleteDC(p->PrinterDC);
        // The child windows and the frame still get messages after this one, and must find null
        // and not the deleted preview.
        SetWindowLongPtrA(window, GWLP_USERDATA, 0);
        delete p;
      }
      break;
    default: break;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

void RegisterClasses() {
  // A class name can be registered only once per process, so later previews skip this.
  static bool done = false;
  if (done) return;
  done = true;
  WNDCLASSEXA info{sizeof info};
  info.hInstance = GetModuleHandleA(nullptr);
  info.hCursor = LoadCursor(nullptr, IDC_ARROW);
  info.lpfnWndProc = &FrameProc;
  info.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
  info.lpszClassName = kFrameClass;
  RegisterClassExA(&info);
  info.lpfnWndProc = &PaneProc;
  info.hbrBackground = GetSysColorBrush(COLOR_APPWORKSPACE);
  info.lpszClassName = kPaneClass;
  RegisterClassExA(&info);
  info.lpfnWndProc = &PageProc;
  info.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  info.lpszClassName = kPageClass;
  RegisterClassExA(&info);
}

}  // namespace

// The class name is checked first because other windows may keep something quite different in
// their user data. The answer is valid until the frame is destroyed.
const TPreviewState* PreviewStateOf(HWND frame) {
  char name[32] = {};
  GetClassNameA(frame, name, sizeof name);
  return std::string(name) == kFrameClass ? Of(frame) : nullptr;
}

HWND ShowPrintPreview(TWindowBase* owner, TPrintout* printout) {
  // Ownership is taken before anything can fail, so the early returns free the printout too.
  std::unique_ptr<TPrintout> owned(printout);
  if (!printout) return nullptr;
  RegisterClasses();
  InitCommonControls();
  auto* p = new TPreview;
  p->Printout = std::move(owned);
  p->Owner = owner ? owner : p->Printout->Owner;
  p->ZoomIndex = LastPreviewZoom;
  p->Main = MainWindowHandle();
  // Covers the main window's client area, converted to screen coordinates; without a main window
  // it is 800 by 600 at the top left of the screen.
  RECT area{0, 0, 800, 600};
  if (p->Main) {
    GetClientRect(p->Main, &area);
    MapWindowPoints(p->Main, nullptr, reinterpret_cast<POINT*>(&area), 2);
  }
  const std::string title = p->Printout->DocumentName;
  p->Frame = CreateWindowExA(0, kFrameClass, title.c_str(), WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, area.left, area.top,
                             area.right - area.left, area.bottom - area.top, p->Main, nullptr, GetModuleHandleA(nullptr),
                             nullptr);
  if (!p->Frame) {
    delete p;
    return nullptr;
  }
  // Only now do the window procedures see the preview; messages sent during creation were handled
  // without it.
  SetWindowLongPtrA(p->Frame, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(p));
  SetWindowContextHelpId(p->Frame, kHelpPrintPreview);
  HFONT font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  p->Toolbar = CreateWindowExA(0, TOOLBARCLASSNAMEA, "", WS_CHILD | WS_VISIBLE | TBSTYLE_FLAT | TBSTYLE_TOOLTIPS |
                               TBSTYLE_LIST | CCS_NODIVIDER | CCS_NORESIZE, 0, 0, 10, kButtonHeight + 2, p->Frame,
                               nullptr, nullptr, nullptr);
  // The toolbar needs the structure size before it is given any buttons.
  SendMessageA(p->Toolbar, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
  SendMessageA(p->Toolbar, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  SendMessageA(p->Toolbar, TB_SETBITMAPSIZE, 0, MAKELPARAM(0, 0));
  std::vector<std::string>& captions = p->Captions;
  // Separators get an empty entry so that the index matches kButtons. The list is completed before
  // the loop below takes pointers into it, as growing it could move the texts.
  for (const TButtonDef& b : kButtons) captions.push_back(b.Sign ? std::string(b.Sign) : b.Caption ? ResText(b.Caption) : "");
  std::vector<TBBUTTON> buttons;
  for (size_t i = 0; i < std::size(kButtons); ++i) {
    const TButtonDef& b = kButtons[i];
    TBBUTTON button{};
    button.iBitmap = I_IMAGENONE;
    button.idCommand = b.Command;
    button.fsState = TBSTATE_ENABLED;
    button.fsStyle = b.Command ? BYTE(BTNS_BUTTON | BTNS_AUTOSIZE | BTNS_SHOWTEXT) : BYTE(BTNS_SEP);
    button.iString = b.Command ? reinterpret_cast<INT_PTR>(captions[i].c_str()) : 0;
    buttons.push_back(button);
  }
  SendMessageA(p->Toolbar, TB_ADDBUTTONSA, buttons.size(), reinterpret_cast<LPARAM>(buttons.data()));
  SendMessageA(p->Toolbar, TB_AUTOSIZE, 0, 0);
  RECT last{};
  // The right edge of the last separator is the natural width of the toolbar; label and zoom box
  // are placed from there.
  SendMessageA(p->Toolbar, TB_GETITEMRECT, buttons.size() - 1, reinterpret_cast<LPARAM>(&last));
  int x = last.right + 2;
  MoveWindow(p->Toolbar, 0, 0, x, kButtonHeight + 2, FALSE);
  const std::string zoomLabel = ResText(kTextScale) + ":  ";
  HWND label = CreateWindowExA(0, "STATIC", zoomLabel.c_str(), WS_CHILD | WS_VISIBLE, x + 6, 5, 70, 18, p->Frame,
                               nullptr, nullptr, nullptr);
  SendMessageA(label, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  p->ZoomBox = CreateWindowExA(0, "COMBOBOX", "", WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST | WS_VSCROLL, x + 80, 1, 130,
                               200, p->Frame, reinterpret_cast<HMENU>(static_cast<INT_PTR>(cmPreviewZoom)), nullptr,
                               nullptr);
  SendMessageA(p->ZoomBox, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  // Five texts for the five entries of kPreviewZooms. The selected index is used directly as
  // ZoomIndex, so number and order of both must agree.
  for (uint16_t id = 13029; id <= 13033; ++id)
    SendMessageA(p->ZoomBox, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(ResText(id).c_str()));
  SendMessageA(p->ZoomBox, CB_SETCURSEL, static_cast<WPARAM>(p->ZoomIndex), 0);
  p->Status = CreateWindowExA(0, STATUSCLASSNAMEA, "", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, p->Frame, nullptr, nullptr,
                              nullptr);
  p->Pane = CreateWindowExA(WS_EX_CLIENTEDGE, kPaneClass, "", WS_CHILD | WS_VISIBLE | WS_HSCROLL | WS_VSCROLL |
                            WS_CLIPCHILDREN, 0, 0, 10, 10, p->Frame, nullptr, nullptr, nullptr);
  p->Page = CreateWindowExA(0, kPageClass, "", WS_CHILD | WS_VISIBLE | WS_BORDER, 0, 0, 10, 10, p->Pane, nullptr,
                            nullptr, nullptr);
  const int current = p->Printout->CurrentPage();
  p->CurrentPage = current > 0 ? current : 1;
  // The pane is still 10 by 10 here and needs its real size before LayOut fits the page into it.
  LayOutFrame(*p);
  LayOut(*p);
  if (p->Main) {
    p->MainWasEnabled = IsWindowEnabled(p->Main);
    EnableWindow(p->Main, FALSE);
  }
  ShowWindow(p->Frame, SW_SHOWNORMAL);
  SetFocus(p->Frame);
  return p->Frame;
}
