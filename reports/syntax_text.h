// Output of monospaced, syntax-coloured lines: a text with a fixed advance
// per character, and a line drawn in runs of character kinds, each run in
// its kind's font style and colours.
#pragma once

#include <windows.h>

#include <cstdint>

// Character kinds and the flags that switch them on.
enum : int { ckOther = 0, ckComment = 4, ckWord = 5, ckSign = 6, ckNumber = 7 };
enum : uint32_t { kfWords = 0x10, kfSigns = 0x20, kfNumbers = 0x40, kfComments = 0x100 };

struct TSyntaxStyle {
  COLORREF Text = 0, Back = 0;
  bool DefaultText = true, DefaultBack = true;  // the window's colours
  bool Bold = false, Italic = false, Underline = false;
};
// The styles by kind (0 to 7).
struct TSyntaxSettings {
  TSyntaxStyle Kinds[8];
};

// The kind of a character, looking at the one after it; 0 for a kind whose
// flag is off.
int CharKind(unsigned char c, unsigned char next, uint32_t flags);
// count -1: up to the nul.
void DrawSpacedText(HDC dc, int x, int y, int count, const char* text, int advance);
// Selects the kind's font and colours; answers the font selected before.
HFONT SelectSyntaxStyle(HDC dc, int advance, int kind, const TSyntaxSettings& settings, const LOGFONTA& base,
                        HFONT defaultFont);
void RestoreSyntaxStyle(HDC dc, HFONT defaultFont, HFONT previous);
// False when the line holds a line comment.
bool DrawSyntaxText(HDC dc, int x, int y, int fixedKind, const LOGFONTA& base, HFONT defaultFont,
                    const TSyntaxSettings& settings, uint32_t kindFlags, int count, const char* text, int advance);
