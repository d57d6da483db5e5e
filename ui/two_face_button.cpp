// The two-face 3D button.
#include "ui/two_face_button.h"

#include "core/draw_helpers.h"

namespace {

// Draws a button from a prepared bitmap with a raised and a sunken face, and sends its command to
// the parent on release. BuildFaces() renders both faces through the virtual DrawContent(),
// embossing them when disabled; Paint() and Redraw() only copy one of them. The mouse handlers
// change PressedLook and Down, whose difference chooses the face, and ShownDown remembers the last
// choice to spare needless copying. Size and enabled state are baked into the bitmap, so a change
// of either needs a rebuild before the next paint.
void Path(HDC dc, COLORREF color, int dx, std::initializer_list<POINT> points) {
  HPEN pen = CreatePen(PS_SOLID, 1, color);
  HGDIOBJ old = SelectObject(dc, pen);
  auto it = points.begin();
  MoveToEx(dc, it->x + dx, it->y, nullptr);
  for (++it; it != points.end(); ++it) LineTo(dc, it->x + dx, it->y);
  SelectObject(dc, old);
  DeleteObject(pen);
}

}  // namespace

void EmbossArea(HDC dc, int x, int y, int w, int h) {
  auto walk = [&](int col, int row) {
    bool flag = false;
    for (; col < w && row < h; ++col, ++row) {
      COLORREF c = GetPixel(dc, x + col, y + row);
      // Only blue is divided by 3: (60, 30, 27) gives 60 + 30 + 9 = 99 and is dark, (60, 30, 30)
      // gives 100 and is light.
      bool light = GetRValue(c) + GetGValue(c) + GetBValue(c) / 3 >= 100;
      if (!light) {
        SetPixel(dc, x + col, y + row, RGB(128, 128, 128));
        flag = true;
      } else {
        SetPixel(dc, x + col, y + row, flag ? RGB(255, 255, 255) : RGB(192, 192, 192));
        flag = false;
      }
    }
  };
  // Diagonals from the top row, then from the left column without its first pixel, visit each
  // pixel exactly once. A second visit would judge colours already rewritten.
  for (int col = 0; col < w; ++col) walk(col, 0);
  for (int row = 1; row < h; ++row) walk(0, row);
}

TTwoFaceButton::TTwoFaceButton(TWindowBase* parent, int32_t commandId) : TWindow(parent, "") {
  Style = WS_CHILD | WS_VISIBLE;
  IdOrMenu = uintptr_t(uint32_t(commandId));
}

TTwoFaceButton::~TTwoFaceButton() {
  if (HWnd) DestroyHandle();
  if (Faces) DeleteObject(Faces);
}

const char* TTwoFaceButton::ClassName() { return "Tabcal"; }

void TTwoFaceButton::FillClassInfo(WNDCLASSEXA& info) {
  TWindow::FillClassInfo(info);
  // Without a class brush Windows doesn't erase before painting; the bitmap covers the face, so
  // erasing would only flicker.
  info.hbrBackground = nullptr;
}

void TTwoFaceButton::AfterCreate() {
  TWindow::AfterCreate();
  RECT r{};
  GetClientRect(HWnd, &r);
  // The faces need the real client size, hence they are built only once the window exists.
  FaceWidth = r.right;
  FaceHeight = r.bottom;
  BuildFaces();
  SetDown(Down, true);
  ShowWindow(HWnd, SW_SHOW);
}

void TTwoFaceButton::DrawContent(HDC dc, int width, int height) {
  RECT r{0, 0, width, height};
  FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
}

void TTwoFaceButton::BuildFaces() {
  if (!HWnd) return;
  // Read from the window style, which Windows has already updated when it sends WM_ENABLE.
  Enabled = (GetWindowLongA(HWnd, GWL_STYLE) & WS_DISABLED) == 0;
  if (Faces) DeleteObject(Faces);
  // d is the left edge of the sunken face. With w = 20 the bitmap is 41 wide: raised face in
  // columns 0 to 19, column 20 unused, sunken face in 21 to 40.
  const int w = FaceWidth, h = FaceHeight, d = w + 1;
  HDC screen = GetDC(nullptr);
  Faces = CreateCompatibleBitmap(screen, 2 * w + 1, h);
  HDC faces = CreateCompatibleDC(screen);
  HDC content = CreateCompatibleDC(screen);
  HBITMAP contentBitmap = CreateCompatibleBitmap(screen, w > 4 ? w - 4 : 1, h > 4 ? h - 4 : 1);
  HGDIOBJ oldFaces = SelectObject(faces, Faces);
  HGDIOBJ oldContent = SelectObject(content, contentBitmap);
  RECT all{0, 0, 2 * w + 1, h};
  FillRect(faces, &all, GetSysColorBrush(COLOR_BTNFACE));
  DrawContent(content, w - 4, h - 4);
  BitBlt(faces, 2, 2, w - 4, h - 4, content, 0, 0, SRCCOPY);
  // The sunken content sits one pixel further right and down and loses its last column and row, so
  // that it seems to move when pressed.
  BitBlt(faces, d + 3, 3, w - 5, h - 5, content, 0, 0, SRCCOPY);
  if (!Enabled) {
    EmbossArea(faces, 2, 2, w - 4, h - 4);
    EmbossArea(faces, d + 3, 3, w - 5, h - 5);
  }
  const COLORREF black = RGB(0, 0, 0), white = RGB(255, 255, 255), light = RGB(223, 223, 223),
                 grey = RGB(128, 128, 128), silver = RGB(192, 192, 192);
  // LineTo leaves out its end point, so a path to x = -1 still colours column 0. Later edges
  // overwrite shared corners, which makes the order of these calls matter.
  Path(faces, black, 0, {{w - 1, 0}, {w - 1, h - 1}, {-1, h - 1}});
  Path(faces, white, 0, {{w - 2, 0}, {0, 0}, {0, h - 1}});
  Path(faces, light, 0, {{w - 2, 1}, {1, 1}, {1, h - 2}});
  Path(faces, grey, 0, {{1, h - 2}, {w - 2, h - 2}, {w - 2, 0}});
  Path(faces, black, d, {{w - 2, 1}, {1, 1}, {1, h - 2}});
  Path(faces, white, d, {{w - 1, 0}, {w - 1, h - 1}, {-1, h - 1}});
  Path(faces, light, d, {{1, h - 2}, {w - 2, h - 2}, {w - 2, 0}});
  Path(faces, grey, d, {{w - 2, 0}, {0, 0}, {0, h - 1}});
  Path(faces, silver, d, {{w - 3, 2}, {2, 2}, {2, h - 2}});
  SelectObject(content, oldContent);
  // Faces must leave this context before Paint() or Redraw() selects it, as a bitmap can be in
  // only one context at a time.
  SelectObject(faces, oldFaces);
  DeleteObject(contentBitmap);
  DeleteDC(content);
  DeleteDC(faces);
  ReleaseDC(nullptr, screen);
}

void TTwoFaceButton::Redraw(bool force) {
  bool wantDown = WantsDownFace();
  // Before there is a window or bitmap only the choice is recorded.
  if (!HWnd || !Faces) {
    ShownDown = wantDown;
    return;
  }
  if (force || wantDown != ShownDown) {
    HDC dc = GetDC(HWnd);
    HDC memory = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(memory, Faces);
    BitBlt(dc, 0, 0, FaceWidth, FaceHeight, memory, wantDown ? FaceWidth + 1 : 0, 0, SRCCOPY);
    SelectObject(memory, old);
    DeleteDC(memory);
    ReleaseDC(HWnd, dc);
  }
  ShownDown = wantDown;
}

void TTwoFaceButton::SetDown(bool value, bool force) {
  Down = value;
  Redraw(force);
}

void TTwoFaceButton::SetSize() {
  // The new faces are ready before MoveWindow() repaints with them.
  FaceWidth = W;
  FaceHeight = H;
  BuildFaces();
  if (HWnd) MoveWindow(HWnd, X, Y, W, H, TRUE);
}

void TTwoFaceButton::Paint(HDC dc, PAINTSTRUCT&) {
  if (!Faces) return;
  HDC memory = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(memory, Faces);
  bool wantDown = WantsDownFace();
  BitBlt(dc, 0, 0, FaceWidth, FaceHeight, memory, wantDown ? FaceWidth + 1 : 0, 0, SRCCOPY);
  SelectObject(memory, old);
  DeleteDC(memory);
  ShownDown = wantDown;
}

bool TTwoFaceButton::Dispatch(TMessage& msg) {
  switch (msg.Message) {
    case WM_ENABLE: OnEnable(msg); return true;
    case WM_MOUSEMOVE: OnMouseMove(msg); return true;
    case WM_LBUTTONUP: OnLButtonUp(msg); return true;
    case WM_KEYDOWN: OnKeyDown(msg); return true;
    default: return TWindow::Dispatch(msg);
  }
}

void TTwoFaceButton::OnLButtonDown(TMessage& msg) {
  msg.Result = 0;
  if (Captured) return;
  Outside = false;
  Captured = true;
  SetCapture(HWnd);
  PressedLook = true;
  Redraw(false);
}

void TTwoFaceButton::OnMouseMove(TMessage& msg) {
  msg.Result = 0;
  if (!Captured) return;
  // Unsigned 16-bit coordinates: left of or above the button is outside too.
  bool outside = LOWORD(msg.LParam) >= uint16_t(FaceWidth) || HIWORD(msg.LParam) >= uint16_t(FaceHeight);
  if (outside != Outside) {
    Outside = outside;
    // Flips only when the edge is crossed, so dragging out shows the face from before the press
    // and dragging back in the pressed one.
    PressedLook = !PressedLook;
    Redraw(false);
  }
}

void TTwoFaceButton::SendCommand() {
  if (Parent && Parent->HWnd)
    SendMessageA(Parent->HWnd, WM_COMMAND, MAKEWPARAM(Id(), 0), reinterpret_cast<LPARAM>(HWnd));
}

void TTwoFaceButton::OnLButtonUp(TMessage& msg) {
  msg.Result = 0;
  if (!Captured) return;
  Captured = false;
  ReleaseCapture();
  PressedLook = false;
  if (!Outside) {
    if (Group) {
      Down = !Down;
      // Marks this button as the end of the ring walk. In a ring A, B, C with B down, releasing A
      // sets A down, raises B and sends B's command, then A's. Releasing a button that was already
      // down raises it, leaving none down.
      Walking = true;
      for (TTwoFaceButton* b = Group; b && !b->Walking; b = b->Group) {
        if (b->Down) {
          b->SetDown(false, true);
          b->SendCommand();
        }
      }
      Walking = false;
    }
    SendCommand();
  }
  // A sticky button usually needs no copy here: while pressed, Down false and PressedLook true
  // chose the sunken face, and now true and false choose it again.
  Redraw(false);
}

void TTwoFaceButton::OnEnable(TMessage& msg) {
  msg.Result = 0;
  BuildFaces();
  if (HWnd) InvalidateRect(HWnd, nullptr, FALSE);
}

void TTwoFaceButton::OnKeyDown(TMessage& msg) {
  if (Parent && Parent->HWnd) msg.Result = SendMessageA(Parent->HWnd, WM_KEYDOWN, msg.WParam, msg.LParam);
}

TTwoFacePictureButton::TTwoFacePictureButton(TWindowBase* parent, HBITMAP picture, int32_t commandId)
    : TTwoFaceButton(parent, commandId), Picture(picture) {}

TTwoFacePictureButton::~TTwoFacePictureButton() {
  // The window goes first, while this class's DrawContent() still applies and the picture still
  // exists.
  if (HWnd) DestroyHandle();
  if (Picture) DeleteObject(Picture);
}

void TTwoFacePictureButton::DrawContent(HDC dc, int width, int height) {
  SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
  RECT r{0, 0, width, height};
  FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
  if (Picture) DrawBitmapOp(dc, Picture, r, SRCCOPY);
}
