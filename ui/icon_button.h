// The themed button that shows an icon or a bitmap loaded from a file
// beside or above its caption: the buttons that blanks and scripts put on
// their forms. Images are loaded, measured and drawn by the environment
// plug-in's image functions, reached through ButtonImageFunctions (the
// application shell fills them in when it binds the plug-in; unset, nothing
// loads and a placeholder cross is drawn).
#pragma once

#include <windows.h>

#include <cstdint>

#include "core/root_object.h"
#include "core/short_str.h"
#include "ui/theme.h"

// Image kinds of the plug-in's functions.
inline constexpr int ikBitmap = 0;
inline constexpr int ikIcon = 1;
// Drawing modes: enabled, disabled plain, disabled themed.
inline constexpr int imEnabled = 0;
inline constexpr int imDisabledPlain = 1;
inline constexpr int imDisabledThemed = 2;

struct ButtonImageServices {
  // Width and height 0 and 0 load the natural size; nil when it fails.
  HANDLE (*LoadFile)(const ShortStr& fileName, int kind, int width, int height) = nullptr;
  void (*GetSize)(HANDLE image, int kind, int& width, int& height) = nullptr;
  void (*Draw)(HANDLE image, HDC dc, int kind, const RECT& rect, int mode) = nullptr;
};
extern ButtonImageServices ButtonImageFunctions;

class TButtonImage : public TRootObject {
 public:
  explicit TButtonImage(const ShortStr& fileName) : FileName(fileName) {}

  bool Loaded = false;
  int32_t Width = 0, Height = 0;
  HANDLE Handle = nullptr;
  ShortStr FileName;

  // ---- virtual operations, in slot order (after the destructor) ----
  // Loads on first use.
  virtual SIZE GetSize();
  // Clipped to the rectangle; a placeholder cross when nothing draws.
  virtual void Draw(HDC dc, const RECT& rect, bool plain, UINT state);
  // False when there is nothing to draw.
  virtual bool DrawImage(HDC dc, const RECT& rect, bool plain, UINT state) = 0;
  virtual void Load();
  virtual void LoadFromFile(int width, int height) = 0;

 protected:
  // Natural size, then on a screen that is not 96 dots per inch the size
  // scaled (snapped to the standard icon sizes when asked) and the image
  // loaded again at it.
  void LoadScaled(int kind, bool snapToIconSizes);
};

class TIconImage : public TButtonImage {
 public:
  using TButtonImage::TButtonImage;
  ~TIconImage() noexcept(false) override;
  bool DrawImage(HDC dc, const RECT& rect, bool plain, UINT state) override;
  void Load() override;
  void LoadFromFile(int width, int height) override;
};

class TBitmapImage : public TButtonImage {
 public:
  using TButtonImage::TButtonImage;
  ~TBitmapImage() noexcept(false) override;
  bool DrawImage(HDC dc, const RECT& rect, bool plain, UINT state) override;
  void Load() override;
  void LoadFromFile(int width, int height) override;
};

// An icon for an "ICO" file name (any case), a bitmap for any other.
TButtonImage* NewButtonImage(const ShortStr& fileName);

class TIconButton : public TThemedButton {
 public:
  // Nil when the image object cannot be made.
  static TIconButton* Create(TWindowBase* parent, const ShortStr& imageFile, bool vertical, int32_t id,
                             uint16_t command, uint16_t flags, const char* caption, const RECT& rect);
  // The rectangle from the caption on the dialog's grid, then grown to fit
  // the image.
  static TIconButton* CreateFitted(TDialog* parent, const ShortStr& imageFile, bool vertical, int32_t id,
                                   const char* caption, int column, int line);
  ~TIconButton() override;

  TButtonImage* Image = nullptr;  // owned
  bool Vertical = false;

  void DrawContent(HDC dc, const RECT& rect, UINT state) override;
  // The image and caption rectangles inside a content rectangle.
  void LayOut(const RECT& content, RECT& image, RECT& caption);

 private:
  TIconButton(TWindowBase* parent, const RECT& rect, const char* caption, int32_t id, uint16_t command,
              uint16_t flags);
  bool HasCaption();
};
