// Words of zero-terminated texts and the line cutting of the word
// built-ins. A word is a maximal run of characters outside the separator
// set; words are numbered from 1.
#pragma once

#include "core/short_str.h"

// 0 for a nil text.
int CountWordsInText(const char* text, const CharSet& separators);
// A new heap copy (CStrAlloc) of word n; nullptr when there is none.
char* WordOfText(int n, const char* text, const CharSet& separators);
// A new heap text: the part before word n, the replacement and the part
// after it; nullptr when there is no such word or a text is nil.
char* ReplaceWordOfText(int n, const char* text, const CharSet& separators, const char* replacement);
char* NewPCharFromString(const ShortStr& text);

// The first line of at most n characters, broken at the last blank, CR or
// LF up to position n + 1 (that character goes to neither part).
void CutFirstLine(const ShortStr& text, int n, ShortStr& first, ShortStr& rest);
// The text in lines of at most n characters joined by CR; lines counts
// them (at least 1). The result is cut at 255.
void WrapTextLines(const ShortStr& text, int n, ShortStr& result, int& lines);
