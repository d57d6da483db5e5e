// The keystrokes of the in-place number and sum edits, kept apart from the
// edit window so the rules can be tried without one: every handled key
// edits the text, re-formats it (digit groups, the field's decimals) and
// puts the caret back after the same digits.
//
// Sums never pass through a double: their text is checked and read as
// exact hundredths (MoneyTextToHundredths), so 123 456 789 012 345.67 stays
// exact. A pasted "," is the decimal point, as a typed one is.
#pragma once

#include <cstdint>

#include "core/short_str.h"

// Number texts of the in-place edits never grow beyond this.
inline constexpr int kOverlayNumberLimit = 30;
// Characters of a pasted text that are looked at.
inline constexpr int kPasteCheckLength = 21;

struct TNumberEditRules {
  uint8_t Decimals = 255;  // 255 free
  bool Grouping = false;
  char GroupChar = ' ';
  bool Money = false;         // a sum: exact hundredths, no exponent
  bool PointJumps = false;    // the number-entry option: "," or "." jumps to the fraction
};

struct TNumberEditText {
  ShortStr Text;
  int SelStart = 0, SelEnd = 0;  // caret when equal
};

enum class NumberKeyAnswer {
  Handled,  // text and caret changed (or kept) by the rule
  Beep,     // refused with a beep, nothing changed
  Dropped,  // refused silently (Tab)
  Default,  // the edit's own handling (other control characters)
};

// The decimals the edit works with: a sum never has more than two.
bool FixedDecimals(const TNumberEditRules& rules);
// Re-formats text in place; false (text unchanged) when it is no number.
bool FormatNumberText(const TNumberEditRules& rules, ShortStr& text);
// The shown text of a cell's value. A value that is not finite shows "0".
ShortStr FormatNumberValue(const TNumberEditRules& rules, double value);
ShortStr FormatHundredthsValue(const TNumberEditRules& rules, int64_t hundredths);
// The value of a shown text; false when it is no number.
bool ParseNumberText(const TNumberEditRules& rules, const ShortStr& text, double& value);
bool ParseHundredthsText(const TNumberEditRules& rules, const ShortStr& text, int64_t& hundredths);

NumberKeyAnswer NumberEditChar(const TNumberEditRules& rules, TNumberEditText& edit, char c);
NumberKeyAnswer NumberEditDeleteKey(const TNumberEditRules& rules, TNumberEditText& edit);
// False (nothing pasted) unless the clipboard text's first characters are
// blanks, ",", "-", ".", digits or 0xA0 and the whole reads as a number.
bool NumberEditPaste(const TNumberEditRules& rules, TNumberEditText& edit, const ShortStr& clipboard);

// The caret operations of number texts.
int DigitsBefore(const ShortStr& text, int position);
int PlaceCaretAfterDigits(const ShortStr& text, char stop, int count);
int LastDecimalPoint(const ShortStr& text);
