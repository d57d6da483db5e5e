// Words, quoted strings and links under the caret of an editor line: what
// the editors' link keys (Ctrl+O, Ctrl+E, Ctrl+D) jump to. Columns are
// 1-based character positions; a line has at most 255 characters. Results
// are empty when nothing was found.
//
// Links name a routine or a typical operation:
//   star link          *~name("library", "routine(...)")   or *#...
//   typical operation  ТИПОВАЯ_ОПЕРАЦИЯ("<file> name")
//   bracket link       ["library"].name[.name]
//   colon link         :("library", "routine")
// A library without extension gets "LVL", a typical-operations file "TOP".
#pragma once

#include <bitset>
#include <string>

#include "core/short_str.h"

using TCharSet = std::bitset<256>;

// Controls, blank and punctuation, every code page 1251 character below
// the Cyrillic capital А (Ё and ё among them): word characters are the
// digits, Latin letters, "_" and the letters 192-255.
const TCharSet& WordSeparators();

void WordAtOrBefore(int column, const ShortStr& line, const TCharSet& separators, ShortStr& word);
// The word with start < column < start + length (so never the first
// character of a word, never a word of one character).
void WordAround(int column, const ShortStr& line, const TCharSet& separators, ShortStr& word);
// One character per position: "_" outside quotes, "(" an opening quote, "t"
// inside, ")" a closing quote, "qq" a doubled quote inside.
std::string QuoteMask(const ShortStr& line, char quote);
void QuotedTextAt(int column, char quote, const ShortStr& line, ShortStr& text);
// Double- or single-quoted, the shorter content winning (single on a tie).
void QuotedStringAt(int column, const ShortStr& line, ShortStr& text);
bool LinkAtColumn(int column, const ShortStr& line, ShortStr& file, ShortStr& routine);
bool PlainWordAt(int column, const ShortStr& line, ShortStr& file, ShortStr& word);

// The syntax word list's lookup (keywords and built-ins); non-zero: a
// syntax word, never offered as a routine. The syntax file's word list.
extern int (*SyntaxWordLookup)(const ShortStr& word);

inline constexpr std::uint16_t kTextTypicalOperationBuiltin = 17270;
