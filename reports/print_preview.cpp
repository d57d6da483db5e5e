// The print preview window: a toolbar of buttons, the page pane with the
// page, and a status line.
#include "reports/print_preview.h"

#include <commctrl.h>

#include <algorithm>
#include <memory>
#include <string>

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

int LastPreviewZoom = 0;

namespace {

constexpr char kFrameClass[] = "LvPrintPrevFrame";
constexpr char kPaneClass[] = "LvPrintPrev";
constexpr char kPageClass[] = "LvPreviewPage";
constexpr uint16_t kTextScale = 13028, kTextPage = 13026, kTextOf = 13027;
constexpr int kButtonHeight = 24, kGap = 5, kRoom = 10, kLargestStep = 50;

// Buttons with a caption text show it; the others a sign (their text is
// the tool tip's).
struct TButtonDef {
  uint16_t Command, Caption;
  const char* Sign;
};
constexpr TButtonDef kButtons[] = {
    {cmPreviewFirst, 0, "|<"},         {cmPreviewPrevious, 0, "<"},         {cmPreviewNext, 0, ">"},
    {cmPreviewLast, 0, ">|"},          {cmPreviewPrint, 13017, nullptr},    {cmPreviewPrintCurrent, 13019, nullptr},
    {cmPreviewPrintDialog, 13038, nullptr}, {cmPreviewSetup, 13021, nullptr}, {cmPreviewClose, 13023, nullptr},
    {cmPreviewHelp, 0, "?"},
};

struct TPreview : TPreviewState {
  std::unique_ptr<TPrintout> Printout;
  TWindowBase* Owner = nullptr;
  HDC PrinterDC = nullptr;
  SIZE PagePixels{0, 0};
  POINT Scroll{0, 0};
  bool Printing = false;
  HWND Main = nullptr;
  bool MainWasEnabled = false;
};

TPreview* Of(HWND window) { return reinterpret_cast<TPreview*>(GetWindowLongPtrA(window, GWLP_USERDATA)); }

void UpdateStatus(TPreview& p) {
  std::string text = ResText(kTextScale) + ":  " + std::to_string(p.Printout->PageSetup ? p.Printout->PageSetup->Scale : 100) +
                     " %    " + ResText(kTextPage) + " " + std::to_string(p.CurrentPage) + " " + ResText(kTextOf) + " " +
                     std::to_string(p.PageCount);
  SetWindowTextA(p.Status, text.c_str());
  EnableWindow(GetDlgItem(p.Frame, cmPreviewFirst), p.CurrentPage > 1);
  EnableWindow(GetDlgItem(p.Frame, cmPreviewPrevious), p.CurrentPage > 1);
  EnableWindow(GetDlgItem(p.Frame, cmPreviewNext), p.CurrentPage < p.PageCount);
  EnableWindow(GetDlgItem(p.Frame, cmPreviewLast), p.CurrentPage < p.PageCount);
}

// A fresh printer context, the page's screen size, its place in the pane
// and the pages.
void LayOut(TPreview& p) {
  if (p.PrinterDC) DeleteDC(p.PrinterDC);
  p.PrinterDC = PrinterSettings().GetDC(p.Frame, false, p.Printout->PageSetup);
  p.Printout->SetPrinterDC(p.PrinterDC);
  const SIZE paper = PrinterSettings().PaperSizeMm();
  HDC screen = GetDC(nullptr);
  const int dpiX = GetDeviceCaps(screen, LOGPIXELSX), dpiY = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  SIZE page{MulDiv(paper.cx, dpiX * 10, 254), MulDiv(paper.cy, dpiY * 10, 254)};
  RECT client;
  GetClientRect(p.Pane, &client);
  const int zoom = kPreviewZooms[p.ZoomIndex];
  if (zoom == 0) {
    page = SIZE{MulDiv(client.bottom - kRoom, paper.cx, paper.cy), client.bottom - kRoom};
    if (page.cx > client.right - kRoom) page = SIZE{client.right - kRoom, MulDiv(client.right - kRoom, paper.cy, paper.cx)};
  } else {
    page = SIZE{MulDiv(page.cx, zoom, 100), MulDiv(page.cy, zoom, 100)};
  }
  page.cx = std::max(1L, page.cx), page.cy = std::max(1L, page.cy);
  p.PagePixels = page;
  for (int round = 0; round < 3; ++round) {
    GetClientRect(p.Pane, &client);
    SCROLLINFO info{sizeof info, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 0, 0, 0, 0};
    info.nMax = page.cx + kRoom, info.nPage = static_cast<UINT>(client.right + 1);
    p.Scroll.x = std::clamp<LONG>(p.Scroll.x, 0, std::max(0L, page.cx + kRoom - client.right));
    info.nPos = p.Scroll.x;
    SetScrollInfo(p.Pane, SB_HORZ, &info, TRUE);
    info.nMax = page.cy + kRoom, info.nPage = static_cast<UINT>(client.bottom + 1);
    p.Scroll.y = std::clamp<LONG>(p.Scroll.y, 0, std::max(0L, page.cy + kRoom - client.bottom));
    info.nPos = p.Scroll.y;
    SetScrollInfo(p.Pane, SB_VERT, &info, TRUE);
  }
  GetClientRect(p.Pane, &client);
  const int x = std::max(0L, (client.right - page.cx) / 2 - kGap), y = std::max(0L, (client.bottom - page.cy) / 2 - kGap);
  MoveWindow(p.Page, x + kGap - p.Scroll.x, y + kGap - p.Scroll.y, page.cx, page.cy, TRUE);
  p.Printout->ResetPages();
  p.PageCount = std::max(1, p.Printout->PageCount());
  p.CurrentPage = std::clamp(p.CurrentPage, 1, p.PageCount);
  UpdateStatus(p);
  InvalidateRect(p.Page, nullptr, TRUE);
}

void LayOutFrame(TPreview& p) {
  RECT client;
  GetClientRect(p.Frame, &client);
  SendMessageA(p.Status, WM_SIZE, 0, 0);
  RECT status;
  GetWindowRect(p.Status, &status);
  const int statusHeight = status.bottom - status.top;
  MoveWindow(p.Pane, 0, kButtonHeight + 2, client.right, std::max(0L, client.bottom - kButtonHeight - 2 - statusHeight), TRUE);
}

void GoTo(TPreview& p, int page) {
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
  job.Run(p.Owner, p.Printout.get(), nullptr, last, first);
  p.Printing = false;
  LayOut(p);
}

void Scroll(TPreview& p, int bar, int delta) {
  (bar == SB_HORZ ? p.Scroll.x : p.Scroll.y) += delta;
  LayOut(p);
}

void Command(TPreview& p, uint16_t command) {
  if (p.Printing && command != cmPreviewClose) return;
  switch (command) {
    case cmPreviewFirst: GoTo(p, 1); break;
    case cmPreviewPrevious: GoTo(p, p.CurrentPage - 1); break;
    case cmPreviewNext: GoTo(p, p.CurrentPage + 1); break;
    case cmPreviewLast: GoTo(p, p.PageCount); break;
    case cmPreviewPrint: PrintPages(p, std::max(1, p.Printout->CurrentPage()), p.PageCount); break;
    case cmPreviewPrintCurrent: PrintPages(p, p.CurrentPage, p.CurrentPage); break;
    case cmPreviewPrintDialog: {
      TPrintOptions options;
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
      const TPageSetup before = *p.Printout->PageSetup;
      RunPageSetupDialog(nullptr, *p.Printout->PageSetup, false);
      LayOut(p);
      if (!PageSetupEqual(before, *p.Printout->PageSetup)) p.Printout->PageSetupChanged();
      break;
    }
    case cmPreviewZoom: {
      const int choice = static_cast<int>(SendMessageA(p.ZoomBox, CB_GETCURSEL, 0, 0));
      if (choice >= 0 && choice < static_cast<int>(std::size(kPreviewZooms))) {
        p.ZoomIndex = LastPreviewZoom = choice;
        p.Scroll = POINT{0, 0};
        LayOut(p);
      }
      break;
    }
    case cmPreviewClose: DestroyWindow(p.Frame); break;
    case cmPreviewHelp:
      if (DialogHelp.ShowTopic) DialogHelp.ShowTopic(kHelpPrintPreview);
      break;
    default: break;
  }
}

bool Key(TPreview& p, WPARAM key) {
  switch (key) {
    case VK_HOME: Command(p, cmPreviewFirst); return true;
    case VK_PRIOR: Command(p, cmPreviewPrevious); return true;
    case VK_NEXT: Command(p, cmPreviewNext); return true;
    case VK_END: Command(p, cmPreviewLast); return true;
    case VK_ESCAPE: Command(p, cmPreviewClose); return true;
    case VK_LEFT: Scroll(p, SB_HORZ, -kLargestStep); return true;
    case VK_RIGHT: Scroll(p, SB_HORZ, kLargestStep); return true;
    case VK_UP: Scroll(p, SB_VERT, -kLargestStep); return true;
    case VK_DOWN: Scroll(p, SB_VERT, kLargestStep); return true;
    default: return false;
  }
}

void PaintPage(TPreview& p, HDC dc) {
  RECT rect;
  GetClientRect(p.Page, &rect);
  if (!p.PrinterDC) return;
  const SIZE paper = PrinterSettings().PaperSizeMm();
  const SIZE printable{GetDeviceCaps(p.PrinterDC, HORZSIZE), GetDeviceCaps(p.PrinterDC, VERTSIZE)};
  const SIZE size{MulDiv(rect.right, std::min(printable.cx, paper.cx), paper.cx),
                  MulDiv(rect.bottom, std::min(printable.cy, paper.cy), paper.cy)};
  if (size.cx <= 0 || size.cy <= 0) return;
  HDC memory = CreateCompatibleDC(dc);
  HBITMAP bitmap = CreateCompatibleBitmap(dc, size.cx, size.cy);
  HGDIOBJ old = SelectObject(memory, bitmap);
  PatBlt(memory, 0, 0, size.cx, size.cy, WHITENESS);
  p.Printout->BeginPageDC(memory, size);
  p.Printout->PrintPage(memory, p.CurrentPage, 0, RECT{0, 0, 0, 0});
  p.Printout->EndPageDC(memory);
  BitBlt(dc, (rect.right - size.cx) / 2, (rect.bottom - size.cy) / 2, size.cx, size.cy, memory, 0, 0, SRCCOPY);
  SelectObject(memory, old);
  DeleteObject(bitmap);
  DeleteDC(memory);
}

LRESULT CALLBACK PageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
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
      case SB_LINEUP: case SB_PAGEUP: Scroll(*p, bar, -kLargestStep); break;
      case SB_LINEDOWN: case SB_PAGEDOWN: Scroll(*p, bar, kLargestStep); break;
      case SB_THUMBTRACK: case SB_THUMBPOSITION:
        (bar == SB_HORZ ? p->Scroll.x : p->Scroll.y) = HIWORD(wParam);
        LayOut(*p);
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
      if (p && (LOWORD(wParam) != cmPreviewZoom || HIWORD(wParam) == CBN_SELCHANGE)) Command(*p, LOWORD(wParam));
      if (p && p->Frame && IsWindow(window) && LOWORD(wParam) != cmPreviewZoom) SetFocus(window);
      return 0;
    case WM_KEYDOWN:
      if (p && Key(*p, wParam)) return 0;
      break;
    case WM_MOUSEWHEEL:
      if (p) Scroll(*p, SB_VERT, GET_WHEEL_DELTA_WPARAM(wParam) > 0 ? -kLargestStep : kLargestStep);
      return 0;
    case WM_SIZE:
      if (p && p->Pane) {
        LayOutFrame(*p);
        LayOut(*p);
      }
      break;
    case WM_HELP:
      return TRUE;
    case WM_DESTROY:
      if (p) {
        if (p->Main && IsWindow(p->Main)) EnableWindow(p->Main, p->MainWasEnabled);
        if (auto* table = p->Printout.get()) table->SetPrinterDC(nullptr);
        if (p->PrinterDC) DeleteDC(p->PrinterDC);
        SetWindowLongPtrA(window, GWLP_USERDATA, 0);
        delete p;
      }
      break;
    default: break;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

void RegisterClasses() {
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

const TPreviewState* PreviewStateOf(HWND frame) {
  char name[32] = {};
  GetClassNameA(frame, name, sizeof name);
  return std::string(name) == kFrameClass ? Of(frame) : nullptr;
}

HWND ShowPrintPreview(TWindowBase* owner, TPrintout* printout) {
  std::unique_ptr<TPrintout> owned(printout);
  if (!printout) return nullptr;
  RegisterClasses();
  InitCommonControls();
  auto* p = new TPreview;
  p->Printout = std::move(owned);
  p->Owner = owner ? owner : p->Printout->Owner;
  p->ZoomIndex = LastPreviewZoom;
  p->Main = MainWindowHandle();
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
  SetWindowLongPtrA(p->Frame, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(p));
  SetWindowContextHelpId(p->Frame, kHelpPrintPreview);
  HFONT font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  int x = 2;
  for (const TButtonDef& b : kButtons) {
    const std::string caption = b.Sign ? std::string(b.Sign) : ResText(b.Caption);
    HDC dc = GetDC(p->Frame);
    HGDIOBJ old = SelectObject(dc, font);
    SIZE extent{};
    GetTextExtentPoint32A(dc, caption.c_str(), static_cast<int>(caption.size()), &extent);
    SelectObject(dc, old);
    ReleaseDC(p->Frame, dc);
    HWND button = CreateWindowExA(0, "BUTTON", caption.c_str(), WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, x, 1,
                                  extent.cx + 12, kButtonHeight, p->Frame,
                                  reinterpret_cast<HMENU>(static_cast<INT_PTR>(b.Command)), nullptr, nullptr);
    SendMessageA(button, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    x += extent.cx + 14;
  }
  const std::string zoomLabel = ResText(kTextScale) + ":  ";
  HWND label = CreateWindowExA(0, "STATIC", zoomLabel.c_str(), WS_CHILD | WS_VISIBLE, x + 6, 5, 70, 18, p->Frame,
                               nullptr, nullptr, nullptr);
  SendMessageA(label, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  p->ZoomBox = CreateWindowExA(0, "COMBOBOX", "", WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST | WS_VSCROLL, x + 80, 1, 130,
                               200, p->Frame, reinterpret_cast<HMENU>(static_cast<INT_PTR>(cmPreviewZoom)), nullptr,
                               nullptr);
  SendMessageA(p->ZoomBox, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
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
