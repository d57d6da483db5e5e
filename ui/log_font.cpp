// Conversions and comparison of logical fonts.
#include "ui/log_font.h"

#include <cstring>

#include "core/short_str.h"

namespace {

// Copies at most 31 characters and always ends with a nul.
void CopyFace(const char* source, size_t sourceSize, char* target, size_t targetSize) {
  const size_t n = strnlen(source, sourceSize < targetSize ? sourceSize : targetSize - 1);
  std::memcpy(target, source, n < targetSize ? n : targetSize - 1);
  std::memset(target + n, 0, targetSize - n);
}

}  // namespace

void LogFont16ToLogFont(const TLogFont16& s, LOGFONTA& t) {
  // Clearing the whole target first means that nothing from an earlier font survives in it.
  t = LOGFONTA{};
  // The 16-bit values widen with their sign, so a height of -13 stays -13 and keeps its meaning of
  // a character height.
  t.lfHeight = s.Height, t.lfWidth = s.Width, t.lfEscapement = s.Escapement, t.lfOrientation = s.Orientation;
  t.lfWeight = s.Weight;
  t.lfItalic = s.Italic, t.lfUnderline = s.Underline, t.lfStrikeOut = s.StrikeOut, t.lfCharSet = s.CharSet;
  t.lfOutPrecision = s.OutPrecision, t.lfClipPrecision = s.ClipPrecision, t.lfQuality = s.Quality;
  t.lfPitchAndFamily = s.PitchAndFamily;
  CopyFace(s.FaceName, sizeof s.FaceName, t.lfFaceName, sizeof t.lfFaceName);
}

void LogFontToLogFont16(const LOGFONTA& s, TLogFont16& t) {
  t = TLogFont16{};
  // Narrowing keeps the low 16 bits, so sizes, angles and weight come back unchanged from
  // LogFont16ToLogFont when they lie between -32768 and 32767.
  t.Height = static_cast<int16_t>(s.lfHeight), t.Width = static_cast<int16_t>(s.lfWidth);
  t.Escapement = static_cast<int16_t>(s.lfEscapement), t.Orientation = static_cast<int16_t>(s.lfOrientation);
  t.Weight = static_cast<int16_t>(s.lfWeight);
  t.Italic = s.lfItalic, t.Underline = s.lfUnderline, t.StrikeOut = s.lfStrikeOut, t.CharSet = s.lfCharSet;
  t.OutPrecision = s.lfOutPrecision, t.ClipPrecision = s.lfClipPrecision, t.Quality = s.lfQuality;
  t.PitchAndFamily = s.lfPitchAndFamily;
  CopyFace(s.lfFaceName, sizeof s.lfFaceName, t.FaceName, sizeof t.FaceName);
}

TLogFont16 LogFont16FromBytes(const TLogFont16Bytes& b) {
  // Joins two bytes, low one first, and restores the sign: F3 FF gives 0xFFF3, which is -13.
  auto word = [&](int at) { return static_cast<int16_t>(b[at] | (b[at + 1] << 8)); };
  TLogFont16 f;
  f.Height = word(0), f.Width = word(2), f.Escapement = word(4), f.Orientation = word(6), f.Weight = word(8);
  // The pointers stand in the order of record bytes 10 to 17; LogFont16ToBytes lists the same
  // fields in the same order, and the two must change together.
  uint8_t* bytes[] = {&f.Italic, &f.Underline, &f.StrikeOut, &f.CharSet,
                      &f.OutPrecision, &f.ClipPrecision, &f.Quality, &f.PitchAndFamily};
  for (int i = 0; i < 8; ++i) *bytes[i] = b[10 + i];
  // The name fills bytes 18 to 49. A stored name without a nul loses its last byte, so that the
  // field still ends with one.
  CopyFace(reinterpret_cast<const char*>(b.data() + 18), 32, f.FaceName, sizeof f.FaceName);
  return f;
}

TLogFont16Bytes LogFont16ToBytes(const TLogFont16& f) {
  TLogFont16Bytes b{};
  const int16_t words[] = {f.Height, f.Width, f.Escapement, f.Orientation, f.Weight};
  for (int i = 0; i < 5; ++i) {
    // Masking after the shift also works for negative values: -13 is stored as F3 FF, which word()
    // above reads back.
    b[2 * i] = static_cast<uint8_t>(words[i] & 0xFF);
    b[2 * i + 1] = static_cast<uint8_t>((words[i] >> 8) & 0xFF);
  }
  const uint8_t bytes[] = {f.Italic, f.Underline, f.StrikeOut, f.CharSet,
                           f.OutPrecision, f.ClipPrecision, f.Quality, f.PitchAndFamily};
  for (int i = 0; i < 8; ++i) b[10 + i] = bytes[i];
  CopyFace(f.FaceName, sizeof f.FaceName, reinterpret_cast<char*>(b.data() + 18), 32);
  return b;
}

bool SameLogFont(const LOGFONTA& a, const LOGFONTA& b) {
  // Heights compare with their sign, so 13 and -13 differ. Width, angles, precisions, quality and
  // pitch are left out: fonts that differ in these alone count as the same.
  return a.lfHeight == b.lfHeight && a.lfWeight == b.lfWeight && a.lfItalic == b.lfItalic &&
         a.lfUnderline == b.lfUnderline && a.lfStrikeOut == b.lfStrikeOut && a.lfCharSet == b.lfCharSet &&
         CStrCompareNoCaseMax(a.lfFaceName, b.lfFaceName, sizeof a.lfFaceName) == 0;
}
