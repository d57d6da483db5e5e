// Syntax-coloured text output.
#include "reports/syntax_text.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/std_fonts.h"

namespace {

// Draws a line of text on a fixed character grid, coloured by character kind. The text is cut into
// runs of equal kind, and each run selects its style, draws and restores the font before the next
// begins. A comment takes the whole rest of the text and makes the drawing call answer false.
// Colours set for a run stay in the device context.
bool IsSign(unsigned char c) {
  return c == 0x21 || c == 0x23 || c == 0x26 || (c >= 0x28 && c <= 0x2F) || (c >= 0x3A && c <= 0x40) ||
         (c >= 0x5B && c <= 0x5E) || c == 0x60 || (c >= 0x7B && c <= 0x7E);
}

void DrawRun(HDC dc, int x, int y, int kind, const LOGFONTA& base, HFONT defaultFont, const TSyntaxSettings& settings,
             const char* text, int count, int advance) {
  HFONT previous = SelectSyntaxStyle(dc, advance, kind, settings, base, defaultFont);
  DrawSpacedText(dc, x, y, count, text, advance);
  RestoreSyntaxStyle(dc, defaultFont, previous);
}

}  // namespace

// A kind switched off in the flags falls back to ckOther. A slash not followed by another is an
// ordinary sign.
int CharKind(unsigned char c, unsigned char next, uint32_t flags) {
  if (c == '/' && next == '/' && (flags & kfComments)) return ckComment;
  if (c >= '0' && c <= '9') return (flags & kfNumbers) ? ckNumber : ckOther;
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return (flags & kfWords) ? ckWord : ckOther;
  if (IsSign(c)) return (flags & kfSigns) ? ckSign : ckOther;
  return ckOther;
}

void DrawSpacedText(HDC dc, int x, int y, int count, const char* text, int advance) {
  if (!text) return;
  if (count < 0) count = static_cast<int>(std::strlen(text));
  if (count == 0) return;
  // A fixed advance per character keeps the grid whatever the font's own widths, so the character
  // at index i starts at x + advance * i.
  std::vector<INT> spacing(static_cast<size_t>(count), advance);
  ExtTextOutA(dc, x, y, 0, nullptr, text, static_cast<UINT>(count), spacing.data());
}

HFONT SelectSyntaxStyle(HDC dc, int advance, int kind, const TSyntaxSettings& settings, const LOGFONTA& base,
                        HFONT defaultFont) {
  const TSyntaxStyle& style = settings.Kinds[kind & 7];
  SetTextColor(dc, style.DefaultText ? GetSysColor(COLOR_WINDOWTEXT) : style.Text);
  SetBkColor(dc, style.DefaultBack ? GetSysColor(COLOR_WINDOW) : style.Back);
  // Plain text takes the style's colours but ignores its bold, italic and underline.
  if (kind == ckOther) return static_cast<HFONT>(SelectObject(dc, defaultFont));
  LOGFONTA record = base;
  ScaleFontRecForDpi(record);
  record.lfWidth = advance;
  if (style.Bold) record.lfWeight = FW_BOLD;
  record.lfItalic = style.Italic;
  record.lfUnderline = style.Underline;
  HFONT font = CreateFontIndirectA(&record);
  return static_cast<HFONT>(SelectObject(dc, font ? font : defaultFont));
}

// The old font goes back first because a font still selected must not be deleted. The shared
// default font is kept.
void RestoreSyntaxStyle(HDC dc, HFONT defaultFont, HFONT previous) {
  HGDIOBJ taken = SelectObject(dc, previous);
  if (taken && taken != defaultFont) DeleteObject(taken);
}

bool DrawSyntaxText(HDC dc, int x, int y, int fixedKind, const LOGFONTA& base, HFONT defaultFont,
                    const TSyntaxSettings& settings, uint32_t kindFlags, int count, const char* text, int advance) {
  if (!text || count <= 0) return true;
  // The text must end in a zero even when count is given, as its length caps the count.
  count = std::min<int>(count, static_cast<int>(std::strlen(text)));
  if (fixedKind != 0) {
    DrawRun(dc, x, y, fixedKind, base, defaultFont, settings, text, count, advance);
    return true;
  }
  int start = 0;
  int kind = CharKind(static_cast<unsigned char>(text[0]), count > 1 ? static_cast<unsigned char>(text[1]) : 0, kindFlags);
  for (int i = 0; i < count; ++i) {
    const int k = CharKind(static_cast<unsigned char>(text[i]), i + 1 < count ? static_cast<unsigned char>(text[i + 1]) : 0,
                           kindFlags);
    // With words and comments on, ab//c draws ab at x and //c at x + 2 * advance.
    if (k == ckComment) {
      if (i > start) DrawRun(dc, x + advance * start, y, kind, base, defaultFont, settings, text + start, i - start, advance);
      DrawRun(dc, x + advance * i, y, ckComment, base, defaultFont, settings, text + i, count - i, advance);
      return false;
    }
    if (k != kind) {
      DrawRun(dc, x + advance * start, y, kind, base, defaultFont, settings, text + start, i - start, advance);
      start = i;
      kind = k;
    }
  }
  // The last run has no change of kind to end it; start is below count, so it is never empty.
  DrawRun(dc, x + advance * start, y, kind, base, defaultFont, settings, text + start, count - start, advance);
  return true;
}
