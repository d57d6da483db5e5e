// The control's settings blob: font face, font size and tab width. The
// control and the environment plug-in's settings dialog both read and write
// it; the program only keeps it. A blob that is not exactly this record
// with sane values reads as the defaults.
#pragma once

#include <cstdint>
#include <cstring>
#include <cwchar>

#pragma pack(push, 1)
struct TTextPaneTune {
  uint32_t Magic = kMagic;
  uint32_t Size = sizeof(TTextPaneTune);
  int32_t PointSize = 10;
  int32_t TabWidth = 4;
  wchar_t FontFace[32] = L"Courier New";

  static constexpr uint32_t kMagic = 0x314E5054;  // "TPN1"
};
#pragma pack(pop)
static_assert(sizeof(TTextPaneTune) == 80);

inline constexpr int32_t kTextPaneMinPoints = 6, kTextPaneMaxPoints = 72;
inline constexpr int32_t kTextPaneMinTab = 1, kTextPaneMaxTab = 16;

// True when the block holds a valid record (copied into tune); false leaves
// tune at the defaults.
inline bool ReadTextPaneTune(const void* data, uint32_t size, TTextPaneTune& tune) {
  tune = TTextPaneTune{};
  if (data == nullptr || size != sizeof(TTextPaneTune)) return false;
  TTextPaneTune read;
  std::memcpy(&read, data, sizeof read);
  const bool terminated = std::wmemchr(read.FontFace, L'\0', 32) != nullptr;
  if (read.Magic != TTextPaneTune::kMagic || read.Size != sizeof(TTextPaneTune) || !terminated ||
      read.FontFace[0] == 0 || read.PointSize < kTextPaneMinPoints || read.PointSize > kTextPaneMaxPoints ||
      read.TabWidth < kTextPaneMinTab || read.TabWidth > kTextPaneMaxTab)
    return false;
  tune = read;
  return true;
}
