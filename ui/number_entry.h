// The text rules of number fields, kept apart from the window so that the
// field and its tests share them: the normalised form of a typed number,
// the caret kept at its distance from the point, and the reading of a
// pasted number where "," may be the decimal point.
#pragma once

#include <cstdint>

#include "core/short_str.h"

// Decimals of a number field: 255 free (0 to 6 typed), 0 none, 1 to 254
// that many shown (at most 6 typed).
inline constexpr uint8_t kFreeDecimals = 255;
inline constexpr int kMostTypedDecimals = 6;
// Number texts never grow beyond this.
inline constexpr int kNumberTextLimit = 31;

struct NumberFormat {
  uint8_t Decimals = kFreeDecimals;
  bool Grouping = false;
  int MaxLength = kNumberTextLimit;
  char GroupChar = ' ';
};

// Decimals that can be typed: min(Decimals, 6).
int TypedDecimals(uint8_t decimals);

// Rewrites text into the field's form (see the field for the rules) and
// moves caret (0-based, before that character) to the same distance from
// the point.
void NormalizeNumberText(ShortStr& text, int& caret, const NumberFormat& format);

// A pasted text turned into plain digits, an optional "-" and at most one
// ".": a single "," without a point is the decimal point; commas before a
// point, or several commas, are accepted only as groups of three digits.
// False (refused) for anything else: two points, a comma after the point,
// letters, or a comma that could be either.
bool ReadPastedNumber(const ShortStr& pasted, char groupChar, ShortStr& out);
