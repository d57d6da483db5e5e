// Logical fonts in their two layouts: the Windows LOGFONTA and the packed
// 16-bit record older files store, and the comparison of two fonts.
#pragma once

#include <windows.h>

#include <array>
#include <cstdint>

// The packed 16-bit record, 50 bytes little-endian:
//   0  five i16: height, width, escapement, orientation, weight
//  10  eight bytes: italic, underline, strike-out, character set,
//      output precision, clip precision, quality, pitch and family
//  18  face name, 32 bytes, nul-terminated
struct TLogFont16 {
  int16_t Height = 0, Width = 0, Escapement = 0, Orientation = 0, Weight = 0;
  uint8_t Italic = 0, Underline = 0, StrikeOut = 0, CharSet = 0;
  uint8_t OutPrecision = 0, ClipPrecision = 0, Quality = 0, PitchAndFamily = 0;
  char FaceName[32] = {};
};
using TLogFont16Bytes = std::array<uint8_t, 50>;

void LogFont16ToLogFont(const TLogFont16& source, LOGFONTA& target);
void LogFontToLogFont16(const LOGFONTA& source, TLogFont16& target);
// The stored byte form, field by field.
TLogFont16 LogFont16FromBytes(const TLogFont16Bytes& bytes);
TLogFont16Bytes LogFont16ToBytes(const TLogFont16& font);

// Height, weight, italic, underline, strike-out, character set and the face
// name (letter case ignored).
bool SameLogFont(const LOGFONTA& a, const LOGFONTA& b);
