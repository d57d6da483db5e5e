/*
 * Draws and handles a 4 by 4 grid of fixed colours in which one cell is the text colour and one
 * the background, plus a sample, a text label and a wrapper of the system dialog. Mouse and keys
 * change the cells and then call Changed, which repaints and notifies the parent at once, so the
 * state must be set before that call. Painting and hit testing both take their geometry from
 * CellSize and so stay in step. Colours enter through SetColors, snapped to the palette, and leave
 * through GetColors.
 */
#include "ui/color_chooser.h"

#include <commdlg.h>

#include "core/draw_helpers.h"
#include "core/process_utils.h"
#include "ui/dialog_utils.h"

namespace {

// Indexed by row, then column, both from 0, while TPaletteCell counts from 1.
constexpr COLORREF kPalette[4][4] = {
    {RGB(0, 0, 0), RGB(128, 0, 0), RGB(0, 128, 0), RGB(128, 128, 0)},
    {RGB(0, 0, 128), RGB(128, 0, 128), RGB(0, 128, 128), RGB(192, 192, 192)},
    {RGB(128, 128, 128), RGB(255, 0, 0), RGB(0, 255, 0), RGB(255, 255, 0)},
    {RGB(0, 0, 255), RGB(255, 0, 255), RGB(0, 255, 255), RGB(255, 255, 255)},
};
constexpr const char* kTextMarker = "\xD2";  // "Т"
constexpr const char* kBackMarker = "\xD4";  // "Ф"

int Clamp14(int v) { return v < 1 ? 1 : v > 4 ? 4 : v; }

// The window takes the block of grid cells of its parent, or a fixed block
// without one.
void PlaceOnGrid(TWindow& window, TWindowBase* parent, int column, int line, int width, int height) {
  RECT r{0, 0, 100, 100};
  // An invalid parent counts as none, which leaves the block of 100 by 100 at 0, 0.
  if (parent && parent->IsValid()) parent->GridRect(column, line, width, height, false, r);
  window.X = r.left;
  window.Y = r.top;
  window.W = r.right - r.left;
  window.H = r.bottom - r.top;
}

// Takes ownership of the brush and deletes it, so a shared or system brush must not be passed
// here.
void FillWithBrush(HDC dc, const RECT& r, HBRUSH brush) {
  FillRect(dc, &r, brush);
  DeleteObject(brush);
}

COLORREF g_customColours[16] = {};

}  // namespace

// Out-of-range cells are clamped, not refused: column 0, row 9 reads column 1, row 4, which is
// RGB(0, 0, 255).
COLORREF PaletteColor(TPaletteCell cell) { return kPalette[Clamp14(cell.Row) - 1][Clamp14(cell.Column) - 1]; }

// RGB(200, 10, 10) is 5384 from RGB(128, 0, 0) but 3225 from RGB(255, 0, 0), so it gives column 2,
// row 3. The largest possible distance, 3 * 255 * 255, fits easily in 32 bits.
TPaletteCell NearestPaletteCell(COLORREF colour) {
  TPaletteCell best;
  int32_t bestDistance = INT32_MAX;
  for (int row = 1; row <= 4; ++row)
    for (int column = 1; column <= 4; ++column) {
      const COLORREF p = kPalette[row - 1][column - 1];
      const int32_t dr = GetRValue(p) - GetRValue(colour), dg = GetGValue(p) - GetGValue(colour),
                    db = GetBValue(p) - GetBValue(colour);
      const int32_t distance = dr * dr + dg * dg + db * db;
      if (distance < bestDistance) {
        bestDistance = distance;
        best = {column, row};
      }
    }
  return best;
}

// ------------------------------------------------------------- chooser --

TColorChooser::TColorChooser(TWindowBase* parent, int height, int width, int line, int column)
    : TWindow(parent, nullptr) {
  PlaceOnGrid(*this, parent, column, line, width, height);
  // Four whole cells and the frame.
  int cellWidth = 0, cellHeight = 0;
  // PlaceOnGrid must come first: with no window yet, CellSize works from the W and H it set. The
  // size is then cut down to a multiple of the cell size plus 4.
  CellSize(cellWidth, cellHeight);
  W = 4 * cellWidth + 4;
  H = 4 * cellHeight + 4;
  Style = WS_CHILD | WS_VISIBLE | WS_BORDER | WS_GROUP | WS_TABSTOP;
  ExStyle = WS_EX_CLIENTEDGE;
  IdOrMenu = uintptr_t(uint32_t(kAutoControlId));
  EnableTransfer();
}

const char* TColorChooser::ClassName() { return "zelChooseColor"; }

void TColorChooser::FillClassInfo(WNDCLASSEXA& info) {
  TWindow::FillClassInfo(info);
  // A class background given as a system colour has to be the colour index plus 1.
  info.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
}

// Measures the whole window, borders included, and takes the borders off again. With 1-pixel
// borders and no extra, a width of 100 gives (100 - 2 - 2) / 4 = 24.
void TColorChooser::CellSize(int& width, int& height) {
  int w = W, h = H;
  if (HWnd) {
    RECT r{};
    GetWindowRect(HWnd, &r);
    w = r.right - r.left;
    h = r.bottom - r.top;
  }
  const int extra = GetWindowsKind() > 5 ? 4 : 0;
  width = (w - 2 * GetSystemMetrics(SM_CXBORDER) - 2 - extra) / 4;
  height = (h - 2 * GetSystemMetrics(SM_CYBORDER) - 2 - extra) / 4;
  // CellAt divides by these sizes, so they must not reach 0.
  if (width < 1) width = 1;
  if (height < 1) height = 1;
}

// Leaves a 2-pixel gap between cells: at a cell width of 24, column 3 runs from 50 up to, but not
// including, 72.
RECT TColorChooser::CellRect(TPaletteCell cell) {
  int cw = 0, ch = 0;
  CellSize(cw, ch);
  const int left = (cell.Column - 1) * cw + 2, top = (cell.Row - 1) * ch + 2;
  return RECT{left, top, left + cw - 2, top + ch - 2};
}

// The gap after a cell counts as part of it: at width 24, x = 73 gives 71 / 24 + 1 = 3. Points
// beyond the grid go to the nearest edge cell.
TPaletteCell TColorChooser::CellAt(int x, int y) {
  int cw = 0, ch = 0;
  CellSize(cw, ch);
  return {Clamp14((x - 2) / cw + 1), Clamp14((y - 2) / ch + 1)};
}

// A choice switched off by NoText or NoBack shows no mark, though its cell is still remembered.
std::string TColorChooser::CellMarker(TPaletteCell cell) const {
  if (TextCell == BackCell && !NoText && !NoBack) return cell == TextCell ? std::string(kTextMarker) + kBackMarker : "";
  std::string marker;
  if (cell == TextCell && !NoText) marker += kTextMarker;
  if (cell == BackCell && !NoBack) marker += kBackMarker;
  return marker;
}

void TColorChooser::Paint(HDC dc, PAINTSTRUCT&) {
  HFONT font = Parent ? Parent->DefaultFont() : nullptr;
  HGDIOBJ oldFont = font ? SelectObject(dc, font) : nullptr;
  SetBkMode(dc, TRANSPARENT);
  for (int row = 1; row <= 4; ++row)
    for (int column = 1; column <= 4; ++column) {
      const TPaletteCell cell{column, row};
      const RECT r = CellRect(cell);
      RECT swatch = r;
      InflateRect(&swatch, -6, -6);
      const COLORREF colour = PaletteColor(cell);
      HBRUSH brush = CreateSolidBrush(colour);
      HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_WINDOWFRAME));
      HGDIOBJ oldBrush = SelectObject(dc, brush), oldPen = SelectObject(dc, pen);
      Rectangle(dc, swatch.left, swatch.top, swatch.right, swatch.bottom);
      // The old objects go back in first, because a brush or pen must not be deleted while
      // selected into a device context.
      SelectObject(dc, oldBrush);
      SelectObject(dc, oldPen);
      DeleteObject(brush);
      DeleteObject(pen);
      // Shadow at the top left and highlight at the bottom right make the cell look sunken.
      DrawCorner(dc, GetSysColor(COLOR_BTNSHADOW), r.left, r.bottom - 1, r.left, r.top, r.right - 1, r.top);
      DrawCorner(dc, GetSysColor(COLOR_BTNHIGHLIGHT), r.right - 1, r.top + 1, r.right - 1, r.bottom - 1, r.left, r.bottom - 1);
      const std::string marker = CellMarker(cell);
      if (!marker.empty()) {
        SetTextColor(dc, ColourSquareSum(colour) < 49153 ? RGB(255, 255, 255) : RGB(0, 0, 0));
        SIZE size{};
        GetTextExtentPoint32A(dc, marker.c_str(), int(marker.size()), &size);
        const int x = (swatch.left + swatch.right - size.cx) / 2, y = (swatch.top + swatch.bottom - size.cy) / 2;
        // Clipping keeps a marker wider or taller than the swatch from spilling over the cell's
        // edges.
        ExtTextOutA(dc, x, y, ETO_CLIPPED, &swatch, marker.c_str(), UINT(marker.size()), nullptr);
      }
    }
  if (HasFocus) {
    // The focus frame lies between the cell's edge lines and the swatch, which is inset by 6, so
    // it covers neither.
    RECT f = CellRect(FocusCell);
    InflateRect(&f, -3, -3);
    --f.right;
    --f.bottom;
    HBRUSH frame = CreateSolidBrush(GetSysColor(COLOR_WINDOWFRAME));
    FrameRect(dc, &f, frame);
    DeleteObject(frame);
  }
  if (oldFont) SelectObject(dc, oldFont);
}

void TColorChooser::Redraw() {
  if (HWnd) InvalidateRect(HWnd, nullptr, TRUE);
}

// SendMessageA returns only after the parent has handled the message, so the parent may read or
// alter the chooser during this call.
void TColorChooser::Changed() {
  Redraw();
  if (Parent && Parent->IsValid() && Parent->HWnd)
    SendMessageA(Parent->HWnd, kMsgColorChoiceChanged, WPARAM((NoText ? 1 : 0) | (NoBack ? 0x100 : 0)),
                 LPARAM(this));
}

bool TColorChooser::Dispatch(TMessage& msg) {
  switch (msg.Message) {
    case WM_SETFOCUS:
      HasFocus = true;
      Redraw();
      DefaultProc(msg);
      return true;
    case WM_KILLFOCUS:
      HasFocus = false;
      Redraw();
      DefaultProc(msg);
      return true;
    case WM_MOUSEACTIVATE:
      // A child window does not get the focus from a click by itself. MA_ACTIVATE lets the same
      // click go on to choose a cell.
      if (GetFocus() != HWnd) SetFocus(HWnd);
      msg.Result = MA_ACTIVATE;
      return true;
    // Without this answer a dialog would use the arrow keys itself to move between controls.
    case WM_GETDLGCODE: msg.Result = DLGC_WANTARROWS | DLGC_WANTCHARS; return true;
    case WM_KEYDOWN: OnKeyDown(msg); return true;
    case WM_RBUTTONDOWN: OnRButtonDown(msg); return true;
    default: return TWindow::Dispatch(msg);
  }
}

void TColorChooser::OnLButtonDown(TMessage& msg) {
  // The casts to short keep negative coordinates negative, so CellAt clamps them to the first
  // column or row.
  TextCell = FocusCell = CellAt(short(LOWORD(msg.LParam)), short(HIWORD(msg.LParam)));
  NoText = false;
  Changed();
  msg.Result = 0;
}

void TColorChooser::OnRButtonDown(TMessage& msg) {
  BackCell = FocusCell = CellAt(short(LOWORD(msg.LParam)), short(HIWORD(msg.LParam)));
  NoBack = false;
  Changed();
  msg.Result = 0;
}

// Arrows and space move only the focus cell, without notifying the parent; the two letter keys
// make that cell the text or background choice.
void TColorChooser::OnKeyDown(TMessage& msg) {
  const UINT key = UINT(msg.WParam);
  int step = 0;
  bool byColumns = false;
  switch (key) {
    case VK_SPACE: step = (GetKeyState(VK_SHIFT) < 0) ? -1 : 1; break;
    case VK_LEFT: step = -1; break;
    case VK_RIGHT: step = 1; break;
    case VK_UP: step = -1, byColumns = true; break;
    case VK_DOWN: step = 1, byColumns = true; break;
    case 0x4E:  // the key of "Т"
      TextCell = FocusCell;
      NoText = false;
      Changed();
      return;
    case 0x41:  // the key of "Ф"
      BackCell = FocusCell;
      NoBack = false;
      Changed();
      return;
    default: DefaultProc(msg); return;
  }
  const int major = byColumns ? FocusCell.Column - 1 : FocusCell.Row - 1;
  const int minor = byColumns ? FocusCell.Row - 1 : FocusCell.Column - 1;
  // Cells are numbered 0 to 15 along rows, or along columns for up and down, and wrap at both
  // ends. Right from column 4, row 1 gives 4, which is column 1, row 2; down from column 1, row 4
  // gives column 2, row 1. Adding 16 turns -1 into 15.
  const int number = ((major * 4 + minor + step) % 16 + 16) % 16;
  const TPaletteCell moved = byColumns ? TPaletteCell{number / 4 + 1, number % 4 + 1}
                                       : TPaletteCell{number % 4 + 1, number / 4 + 1};
  if (!(moved == FocusCell)) {
    FocusCell = moved;
    Redraw();
  }
}

uint16_t TColorChooser::DataSize() { return sizeof(TColorChoice); }

// The parent is notified twice; during the first message the text choice is new while the
// background is still the old one.
void TColorChooser::SetColors(const TColorChoice& choice) {
  TextCell = NearestPaletteCell(choice.Text);
  NoText = choice.NoText != 0;
  Changed();
  BackCell = NearestPaletteCell(choice.Back);
  NoBack = choice.NoBack != 0;
  Changed();
}

void TColorChooser::GetColors(TColorChoice& choice) {
  choice.Text = PaletteColor(TextCell);
  choice.Back = PaletteColor(BackCell);
}

// The size is returned even for a null buffer or another direction, so a caller can ask for it
// without moving data.
uint16_t TColorChooser::TransferData(void* buffer, int direction) {
  if (buffer) {
    auto* choice = static_cast<TColorChoice*>(buffer);
    if (direction == tdGetData)
      GetColors(*choice);
    else if (direction == tdSetData)
      SetColors(*choice);
  }
  return DataSize();
}

// -------------------------------------------------------------- sample --

TColorSample::TColorSample(TWindowBase* parent, int height, int width, int line, int column)
    : TWindow(parent, nullptr) {
  PlaceOnGrid(*this, parent, column, line, width, height);
  Style = WS_CHILD | WS_VISIBLE | WS_BORDER;
  IdOrMenu = uintptr_t(uint32_t(kAutoControlId));
}

const char* TColorSample::ClassName() { return "lvColorSample"; }

void TColorSample::FillClassInfo(WNDCLASSEXA& info) {
  TWindow::FillClassInfo(info);
  info.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
}

bool TColorSample::Dispatch(TMessage& msg) {
  if (msg.Message == WM_ENABLE) {
    DefaultProc(msg);
    // Paint looks different when disabled, so a change of state needs a repaint; it fills the
    // whole client area, so no erase is needed.
    InvalidateRect(HWnd, nullptr, FALSE);
    return true;
  }
  return TWindow::Dispatch(msg);
}

void TColorSample::Paint(HDC dc, PAINTSTRUCT&) {
  RECT client{};
  GetClientRect(HWnd, &client);
  if (IsWindowEnabled(HWnd)) {
    FillWithBrush(dc, client, CreateSolidBrush(Color));
    return;
  }
  // The system owns this brush, so it is filled directly and not through FillWithBrush, which
  // would delete it.
  FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
  // The gaps of a hatch brush are filled with the device context's background colour, so it is set
  // to the face colour for the fill.
  const COLORREF oldBack = SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
  FillWithBrush(dc, client, CreateHatchBrush(HS_DIAGCROSS, RGB(0, 0, 0)));
  SetBkColor(dc, oldBack);
}

// Before the window exists the colour is just stored, and the first paint uses it.
void TColorSample::SetColor(COLORREF colour) {
  Color = colour;
  if (HWnd) InvalidateRect(HWnd, nullptr, FALSE);
}

// --------------------------------------------------------------- label --

TRgbLabel::TRgbLabel(TWindowBase* parent, int line, int column)
    : TStaticControl(parent, kAutoControlId, "", 0, 0, 0, 0, 0) {
  // The base is built with an empty rectangle; the real place, 20 characters by 1 line, is set
  // here.
  PlaceOnGrid(*this, parent, column, line, 20, 1);
  ExStyle |= WS_EX_CLIENTEDGE;
  DisableTransfer();
}

std::string RgbText(COLORREF c) {
  return "RGB: " + std::to_string(GetRValue(c)) + ", " + std::to_string(GetGValue(c)) + ", " +
         std::to_string(GetBValue(c));
}

void TRgbLabel::SetColor(COLORREF colour) { SetText(RgbText(colour).c_str()); }

// The dialog opens on the caller's colour, which stays unchanged when the user cancels or the
// dialog fails; both return false.
bool PickColor(HWND owner, COLORREF& colour) {
  CHOOSECOLORA choice{};
  choice.lStructSize = sizeof choice;
  choice.hwndOwner = owner;
  choice.rgbResult = colour;
  choice.lpCustColors = g_customColours;
  choice.Flags = CC_FULLOPEN | CC_RGBINIT;
  if (!ChooseColorA(&choice)) return false;
  colour = choice.rgbResult;
  return true;
}
