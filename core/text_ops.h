// The text-operation library over ShortStr (code page 1251): case, comparison,
// padding and trimming, replacement, formatting, words, line breaking, word
// wrap and name masks. Results too long for their target are cut at 255 (or
// at the maximum given), never refused; positions are 1-based, 0 = not found.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/short_str.h"

// ---- case and comparison ---------------------------------------------------

// a-z and the Cyrillic small letters (0xE0-0xFF) to capitals; small yo (0xB8)
// to capital yo (0xA8). LoCaseChar is the inverse.
char UpCaseChar(char ch) noexcept;
char LoCaseChar(char ch) noexcept;
ShortStr UpperShort(const ShortStr& text) noexcept;
ShortStr LowerShort(const ShortStr& text) noexcept;
// Without the yo rule: 0xB8 stays.
char UpCaseCharBasic(char ch) noexcept;
ShortStr UpCaseShortBasic(const ShortStr& text) noexcept;

// 1, 0 or -1: common length byte-wise (unsigned), then the lengths.
int CompareShort(const ShortStr& a, const ShortStr& b) noexcept;
int CompareShortNoCase(const ShortStr& a, const ShortStr& b) noexcept;
// Upper-cased, with "/" taken as "\".
int ComparePaths(const ShortStr& a, const ShortStr& b) noexcept;
void SlashesToBackslashes(ShortStr& text) noexcept;
int CompareInt(std::int32_t a, std::int32_t b) noexcept;
int CompareInt2(std::int32_t a, std::int32_t b) noexcept;
int CompareWord(std::uint16_t a, std::uint16_t b) noexcept;

// ---- building and trimming -------------------------------------------------

ShortStr CharString(char ch, int count) noexcept;
ShortStr PadRight(const ShortStr& text, char ch, int width) noexcept;
ShortStr PadRightBlank(const ShortStr& text, int width) noexcept;
ShortStr PadLeft(const ShortStr& text, char ch, int width) noexcept;
ShortStr PadLeftBlank(const ShortStr& text, int width) noexcept;
// At offset (width - length) div 2 in a field of ch; longer texts unchanged.
ShortStr CenterShort(const ShortStr& text, char ch, int width) noexcept;
// Cut to width first, then centred with blanks.
ShortStr CenterBlank(const ShortStr& text, int width) noexcept;
// Blanks (code 32) only.
ShortStr TrimLeftShort(const ShortStr& text) noexcept;
ShortStr TrimRightShort(const ShortStr& text) noexcept;
ShortStr TrimShort(const ShortStr& text) noexcept;
void ReplaceChar(char from, char to, ShortStr& text) noexcept;
int CountChar(const ShortStr& text, char ch) noexcept;
// Display width of a caption with a "~" hot-key mark.
int CountNonTilde(const ShortStr& text) noexcept;
// Removes every "&" and "~".
ShortStr StripMenuMarks(const ShortStr& text) noexcept;
// First "~" to "&", further "~" removed.
ShortStr TildeToAmpersand(const ShortStr& text) noexcept;
ShortStr CrToBlank(const ShortStr& text) noexcept;
ShortStr LfToCrLf(const ShortStr& text) noexcept;
ShortStr CrLfToLf(const ShortStr& text) noexcept;
void AppendShortMax(ShortStr& dest, int max, const ShortStr& text) noexcept;
// The text before its first "." (all of it when there is none).
ShortStr CutAtDot(const ShortStr& text) noexcept;
// ="text" with inner double quotes doubled: the formula form under which
// spreadsheet exports keep a value as text.
ShortStr DoubleQuotes(const ShortStr& text) noexcept;
// First position at or after start (1-based) where sub occurs; 0 when absent
// or when either text is empty.
int PosFrom(const ShortStr& sub, const ShortStr& text, int start) noexcept;
// Replaces every occurrence of find by repl; the text ends up cut at max.
// False when nothing was replaced (also when find equals repl).
bool ReplaceInShort(ShortStr& text, int max, const ShortStr& find, const ShortStr& repl, bool ignoreCase) noexcept;
// Unless exact, text and find are upper-cased first and the upper-cased text
// is the result.
void ReplaceAllShort(ShortStr& text, const ShortStr& find, const ShortStr& repl, bool exact) noexcept;
// printf-like: each "%s" (with optional "-", width and ".precision") takes the
// next argument, "%%" is a percent sign; other "%" sequences are copied as
// they stand, so a pattern can never read more than the given arguments.
ShortStr FormatShort1(const ShortStr& pattern, const ShortStr& a1) noexcept;
ShortStr FormatShort2(const ShortStr& pattern, const ShortStr& a1, const ShortStr& a2) noexcept;
ShortStr FormatShort3(const ShortStr& pattern, const ShortStr& a1, const ShortStr& a2, const ShortStr& a3) noexcept;
ShortStr IntToShort(std::int32_t n) noexcept;
ShortStr ByteToHex(std::uint8_t value) noexcept;
ShortStr WordToHex(std::uint16_t value) noexcept;
ShortStr HandleToHex(std::uint32_t value) noexcept;
ShortStr HandleToHexText(const void* handle) noexcept;

// ---- words and lines -------------------------------------------------------

// Number of maximal runs of characters outside the set.
int CountWords(const ShortStr& text, const CharSet& separators) noexcept;
// The n-th such run (1-based) and its starting position; empty word and
// position 0 when there are fewer.
void GetWordN(int n, const ShortStr& text, const CharSet& separators, int& position, ShortStr& word) noexcept;
// Splits before the last CR, LF or blank not beyond width + 1 (that character
// goes to neither part), else hard after width characters.
void SplitAtBreak(const ShortStr& text, int width, ShortStr& rest, ShortStr& first) noexcept;
// Parts as SplitAtBreak (a CR within the width always ends a part), joined
// with CR; count is the number of parts (at least 1).
void BreakLines(const ShortStr& text, int width, int& count, ShortStr& result) noexcept;
// First line of at most width (widths by CountNonTilde) and the rest; with
// justify, blanks are spread into the first line when a rest remains.
void WrapText(const ShortStr& text, ShortStr& first, ShortStr& rest, int width, bool justify) noexcept;

// ---- name masks ("a;b*;*.txt", "*" = any run) ------------------------------

// 0 no mask matches, 1 a mask with "*" matches, 2 an exact name matches.
int MatchMaskList(const ShortStr& name, const ShortStr& masks) noexcept;
int MatchMaskListCase(const ShortStr& name, const ShortStr& masks, bool ignoreCase) noexcept;
bool HasMaskChars(const ShortStr& text) noexcept;
// True for nullptr (or a dead pointer) and for exactly "*".
bool IsAllMask(HeapStr mask) noexcept;
