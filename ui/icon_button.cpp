// Button images loaded through the plug-in's image functions, and the icon
// button that lays out its image and caption.
#include "ui/icon_button.h"

#include <algorithm>
#include <cstring>

#include "core/std_fonts.h"
#include "core/text_ops.h"

// Loads button images from files through this table of functions and lays them out beside or above
// a button's caption. An image is read at its first GetSize or Draw, which calls the kind's Load
// and so LoadScaled, and it owns the handle it gets. Entries of the table may be null; an image
// that cannot be loaded or drawn is replaced by a crossed box. TIconButton owns one image, uses
// its size for fitting and layout, and draws it after the caption.
ButtonImageServices ButtonImageFunctions;

// ------------------------------------------------------------ TButtonImage --

SIZE TButtonImage::GetSize() {
  if (!Loaded) Load();
  return SIZE{Width, Height};
}

void TButtonImage::Draw(HDC dc, const RECT& rect, bool plain, UINT state) {
  if (!Loaded) Load();
  // Saves the clip region along with the selected objects; the RestoreDC at the end undoes the
  // clipping and the brush selected for the placeholder.
  int saved = SaveDC(dc);
  IntersectClipRect(dc, rect.left, rect.top, rect.right, rect.bottom);
  // False means nothing was drawn, because the handle or the drawing function is missing; a box
  // with both diagonals then stands in, grey when disabled.
  if (!DrawImage(dc, rect, plain, state)) {
    bool disabled = (state & ODS_DISABLED) != 0;
    HPEN pen = disabled ? CreatePen(PS_SOLID, 1, GetSysColor(COLOR_GRAYTEXT)) : nullptr;
    HGDIOBJ old = SelectObject(dc, pen ? static_cast<HGDIOBJ>(pen) : GetStockObject(BLACK_PEN));
    SelectObject(dc, GetStockObject(NULL_BRUSH));
    Rectangle(dc, rect.left, rect.top, rect.right, rect.bottom);
    MoveToEx(dc, rect.left, rect.top, nullptr);
    LineTo(dc, rect.right - 1, rect.bottom - 1);
    MoveToEx(dc, rect.right - 1, rect.top, nullptr);
    LineTo(dc, rect.left, rect.bottom - 1);
    // The pen has to leave the device context before it can be deleted.
    SelectObject(dc, old);
    if (pen) DeleteObject(pen);
  }
  RestoreDC(dc, saved);
}

void TButtonImage::Load() {}

// Loads up to twice: first with size 0, 0 to measure the image, then, when the screen is not at 96
// dpi, again at the scaled size. If the second load fails, the scaled size stays and Draw fills it
// with the placeholder.
void TButtonImage::LoadScaled(int kind, bool snapToIconSizes) {
  // Set before loading, so a file that fails is not tried again at each paint.
  Loaded = true;
  LoadFromFile(0, 0);
  Width = Height = 0;
  if (Handle && ButtonImageFunctions.GetSize) {
    int w = 0, h = 0;
    ButtonImageFunctions.GetSize(Handle, kind, w, h);
    Width = w;
    Height = h;
  }
  if (!Handle || Width <= 0 || Height <= 0) {
    // Nothing loaded: the placeholder's size.
    Width = Height = ScaleForDpiY(16);
    return;
  }
  if (GetScreenDpiY() == 96) return;
  // Tested on the measured size, before scaling, since a scaled standard size need not be standard
  // itself.
  bool standard = IsStdIconSize(SIZE{Width, Height});
  int w = ScaleForDpiY(Width);
  int h = ScaleForDpiY(Height);
  // Both sides follow the scaled width, so the result is square.
  if (snapToIconSizes && standard) w = h = NearestStdIconSize(w);
  LoadFromFile(w, h);
  Width = w;
  Height = h;
}

// --------------------------------------------------------------- the kinds --

TIconImage::~TIconImage() noexcept(false) {
  if (Handle) DestroyIcon(static_cast<HICON>(Handle));
}

void TIconImage::LoadFromFile(int width, int height) {
  // The second load of LoadScaled comes through here too, so the handle of the first must be
  // released. The assignment below then always replaces it, with null when there is no loader, and
  // the destructor cannot free it twice.
  if (Handle) DestroyIcon(static_cast<HICON>(Handle));
  Handle = ButtonImageFunctions.LoadFile ? ButtonImageFunctions.LoadFile(FileName, ikIcon, width, height) : nullptr;
}

void TIconImage::Load() { LoadScaled(ikIcon, true); }

// The plain flag matters only for a disabled icon, where it picks between two drawing modes;
// TBitmapImage ignores it.
bool TIconImage::DrawImage(HDC dc, const RECT& rect, bool plain, UINT state) {
  if (!Handle || !ButtonImageFunctions.Draw) return false;
  int mode = (state & ODS_DISABLED) ? (plain ? imDisabledPlain : imDisabledThemed) : imEnabled;
  ButtonImageFunctions.Draw(Handle, dc, ikIcon, rect, mode);
  return true;
}

TBitmapImage::~TBitmapImage() noexcept(false) {
  if (Handle) DeleteObject(Handle);
}

void TBitmapImage::LoadFromFile(int width, int height) {
  if (Handle) DeleteObject(Handle);
  Handle = ButtonImageFunctions.LoadFile ? ButtonImageFunctions.LoadFile(FileName, ikBitmap, width, height) : nullptr;
}

// Bitmaps take the exact scaled size, without snapping to icon sizes.
void TBitmapImage::Load() { LoadScaled(ikBitmap, false); }

bool TBitmapImage::DrawImage(HDC dc, const RECT& rect, bool, UINT state) {
  if (!Handle || !ButtonImageFunctions.Draw) return false;
  ButtonImageFunctions.Draw(Handle, dc, ikBitmap, rect, (state & ODS_DISABLED) ? imDisabledThemed : imEnabled);
  return true;
}

// Only the text after the last dot counts, in any case: "a.b.ico" makes an icon. Any other
// extension, or none, makes a bitmap. The file is not opened here, so null means only that memory
// ran out.
TButtonImage* NewButtonImage(const ShortStr& fileName) {
  std::string_view name = fileName.View();
  size_t dot = name.rfind('.');
  ShortStr extension = UpperShort(ShortStr(dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1)));
  if (extension == "ICO") return new (std::nothrow) TIconImage(fileName);
  return new (std::nothrow) TBitmapImage(fileName);
}

// ------------------------------------------------------------- TIconButton --

TIconButton::TIconButton(TWindowBase* parent, const RECT& rect, const char* caption, int32_t id, uint16_t command,
                         uint16_t flags)
    : TThemedButton(parent, rect, caption, id, 0, command, flags) {}

TIconButton::~TIconButton() {
  // The image goes before the window.
  DisposeObject(Image);
}

TIconButton* TIconButton::Create(TWindowBase* parent, const ShortStr& imageFile, bool vertical, int32_t id,
                                 uint16_t command, uint16_t flags, const char* caption, const RECT& rect) {
  auto* button = new (std::nothrow) TIconButton(parent, rect, caption, id, command, flags);
  if (!button) return nullptr;
  button->Vertical = vertical;
  button->Image = NewButtonImage(imageFile);
  // A button returned by Create always has an image object, which CreateFitted relies on when it
  // asks for the size.
  if (!button->Image) {
    DisposeObject(button);
    return nullptr;
  }
  return button;
}

// Sizes the button from its caption first and then makes room for the image. A caption "Save\rall
// files" has 2 lines and a widest line of 9, so it asks for 13 columns and a height of 3 character
// heights.
TIconButton* TIconButton::CreateFitted(TDialog* parent, const ShortStr& imageFile, bool vertical, int32_t id,
                                       const char* caption, int column, int line) {
  std::string text = caption ? caption : "";
  int lines = 1, widest = 0, current = 0;
  for (char ch : text) {
    if (ch == '\r') {
      ++lines;
      current = 0;
    } else {
      widest = std::max(widest, ++current);
    }
  }
  int width = widest + (text.empty() ? 0 : 4);
  RECT rect{};
  parent->GridRect(column, line, width, 1, false, rect);
  rect.bottom = rect.top + parent->CharHeight * (lines + 1);
  TIconButton* button = Create(parent, imageFile, vertical, id, uint16_t(id), 0, caption, rect);
  if (!button) return nullptr;
  // This first GetSize loads the image, so W and H below use its size after DPI scaling.
  SIZE image = button->Image->GetSize();
  int fullW = 2 * parent->CharWidth + image.cx + parent->LeftMargin;
  int fullH = parent->CharHeight + image.cy + parent->TopMargin + parent->LineGap;
  // The image adds to the caption's extent along the stacking direction; across it, the button
  // only grows if the image with its margins needs more. Without a caption the image alone sets
  // the extent along that direction.
  if (vertical) {
    button->W = std::max<int>(button->W, fullW);
    if (!text.empty())
      button->H += image.cy;
    else
      button->H = fullH;
  } else {
    if (text.empty())
      button->W = fullW;
    else
      button->W += image.cx;
    button->H = std::max<int>(button->H, fullH);
  }
  return button;
}

bool TIconButton::HasCaption() {
  // Once the window exists its own text decides, so a caption changed later is respected; before
  // that only Title is known.
  if (HWnd) return GetWindowTextLengthA(HWnd) > 0;
  return !Title.empty();
}

// For a vertical button with content 100 by 60, a 32 by 32 image, a caption and unscaled margins
// of 6 and 4, the image gets (34, 6)-(66, 38) and the caption (4, 42)-(96, 56).
void TIconButton::LayOut(const RECT& content, RECT& image, RECT& caption) {
  int m6 = ScaleForDpiY(6), m4 = ScaleForDpiY(4);
  image = content;
  InflateRect(&image, -m6, -m6);
  SIZE size = Image ? Image->GetSize() : SIZE{0, 0};
  int w = size.cx, h = size.cy;
  bool text = HasCaption();
  caption = content;
  if (Vertical) {
    // An image larger than the inset area keeps that area as its rectangle, and Draw clips to it.
    if (w < image.right - image.left) {
      image.left += (image.right - image.left - w) / 2;
      image.right = image.left + w;
    }
    if (h < image.bottom - image.top) {
      // Without a caption the image is centred; with one it stays at the top so that the caption
      // gets the rest.
      if (!text) {
        image.top += (image.bottom - image.top - h) / 2;
        image.bottom = image.top + h;
      } else {
        image.bottom = image.top + h;
      }
    }
    caption.top = image.bottom + m4;
    caption.left += m4;
    caption.right -= m4;
    caption.bottom -= m4;
  } else {
    // The same scheme turned sideways: centred in height, and at the left edge when a caption
    // follows. The example above gives the image (6, 14)-(38, 46) and the caption (42, 4)-(96,
    // 56).
    if (h < image.bottom - image.top) {
      image.top += (image.bottom - image.top - h) / 2;
      image.bottom = image.top + h;
    }
    if (w < image.right - image.left) {
      if (!text) {
        image.left += (image.right - image.left - w) / 2;
        image.right = image.left + w;
      } else {
        image.right = image.left + w;
      }
    }
    caption.left = image.right + m4;
    caption.top += m4;
    caption.right -= m4;
    caption.bottom -= m4;
  }
}

void TIconButton::DrawContent(HDC dc, const RECT& rect, UINT state) {
  RECT image{}, caption{};
  LayOut(rect, image, caption);
  // The base class gets only the caption's rectangle, so its text keeps clear of the image.
  TThemedButton::DrawContent(dc, caption, state);
  if (Image) Image->Draw(dc, image, Plain, state);
}
