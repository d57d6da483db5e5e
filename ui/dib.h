// A device-independent bitmap read from a BMP file and drawn with its
// palette. The file is checked before anything trusts it: a file whose
// headers, colour table or pixel rows do not fit inside it gives no bitmap.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>

#include "core/root_object.h"

class TDib : public TRootObject {
 public:
  HGLOBAL Memory = nullptr;        // the whole file, locked while the object lives
  const uint8_t* Data = nullptr;   // file header (14), information header, colours, pixels
  HPALETTE Palette = nullptr;

  // Nil when the file cannot be read or is no usable bitmap.
  static std::unique_ptr<TDib> Create(const char* fileName);
  // The same over a file's bytes.
  static std::unique_ptr<TDib> CreateFromBytes(const void* bytes, size_t size);
  ~TDib() noexcept(false) override;

  // Uncompressed "BM" whose parts all lie inside the file.
  bool IsValid() const;
  // The used-colour count, else 2, 16 or 256 by depth, else 0.
  int ColorCount() const;
  int Width() const;
  int Height() const;
  const BITMAPINFOHEADER& Info() const;
  const uint8_t* Bits() const;
  // Width or height of 0 or less: the bitmap's own size.
  bool Draw(HDC dc, int x, int y, int w, int h) const;

 private:
  TDib() = default;
  bool LoadFromBytes(const void* bytes, size_t size);
  void CreatePalette();
  size_t size_ = 0;
};
