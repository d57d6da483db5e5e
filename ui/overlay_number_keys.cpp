// Number and sum keystrokes of the in-place editors.
#include "ui/overlay_number_keys.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/number_text.h"
#include "core/text_ops.h"
#include "ui/number_entry.h"
#include "ui/value_fields.h"

namespace {

// Works out what a keystroke, Delete or a paste does to a number or sum text held in a
// TNumberEditText. The edit functions cut and insert raw characters with Replace, count the digits
// left of the caret, and let Reformat run the text through FormatNumberText and put the caret
// behind the same number of digits. The caret is tracked by digits and not by index because group
// characters come and go while formatting. Values enter through the two Format...Value functions
// and leave through the two Parse functions, where sums stay integer hundredths.
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsPoint(char c) { return c == '.' || c == ','; }

// Decimals that can be typed: sums have hundredths only.
int TypedFraction(const TNumberEditRules& rules) {
  return std::min(TypedDecimals(rules.Decimals), rules.Money ? 2 : kMostTypedDecimals);
}

// An exponent sends a text down its own path in FormatNumberText, where it is neither grouped nor
// given fixed decimals.
bool HasExponent(const ShortStr& text) {
  for (char c : text.View())
    if (c == 'E' || c == 'e') return true;
  return false;
}

// Digits, an optional leading "-" and at most one point.
bool PlainNumberSyntax(std::string_view s) {
  size_t i = (!s.empty() && s[0] == '-') ? 1 : 0;
  int points = 0;
  for (; i < s.size(); ++i) {
    if (IsPoint(s[i])) {
      if (++points > 1) return false;
    } else if (!IsDigit(s[i])) {
      return false;
    }
  }
  return true;
}

// Brings a shown text to the form the readers take: control characters and group characters go,
// "," becomes ".". The group test comes first, so a "," that serves as GroupChar is dropped and
// not turned into a point.
ShortStr WithoutGroups(const TNumberEditRules& rules, const ShortStr& text) {
  ShortStr out;
  for (char c : text.View())
    if (static_cast<unsigned char>(c) >= 32 && c != rules.GroupChar) out += IsPoint(c) ? '.' : c;
  return out;
}

// Digits before position that stay when the text is formatted: leading
// zeros of the whole part in front of another digit go.
int SignificantDigitsBefore(const ShortStr& text, int position) {
  int n = 0;
  bool leading = true;
  for (int i = 0; i < std::min(position, text.Length()); ++i) {
    const char c = text[i];
    if (!IsDigit(c)) {
      if (IsPoint(c)) leading = false;
      continue;
    }
    if (leading && c == '0' && i + 1 < text.Length() && IsDigit(text[i + 1])) continue;
    leading = false;
    ++n;
  }
  return n;
}

bool HasSelection(const TNumberEditText& edit) { return edit.SelStart != edit.SelEnd; }

// Collapses the selection to a caret behind the inserted text, so callers read SelStart afterwards
// for the new position.
void Replace(TNumberEditText& edit, int from, int to, std::string_view with) {
  std::string s(edit.Text.View());
  s.replace(size_t(from), size_t(to - from), with);
  edit.Text = ShortStr(s);
  edit.SelStart = edit.SelEnd = from + int(with.size());
}

// Re-formats and puts the caret after count digits (or behind the point);
// false leaves edit as it was.
bool Reformat(const TNumberEditRules& rules, TNumberEditText& edit, int count, char stop = 0) {
  ShortStr text = edit.Text;
  if (!FormatNumberText(rules, text)) return false;
  edit.Text = text;
  edit.SelStart = edit.SelEnd = PlaceCaretAfterDigits(text, stop, count);
  return true;
}

}  // namespace

// True when the point key only moves the caret to the fraction, either for a set number of
// decimals or by the jump option; Money plays no part here.
bool FixedDecimals(const TNumberEditRules& rules) { return rules.Decimals != 255 || rules.PointJumps; }

int DigitsBefore(const ShortStr& text, int position) {
  int n = 0;
  for (int i = 0; i < std::min(position, text.Length()); ++i)
    if (IsDigit(text[i])) ++n;
  return n;
}

// A stop character that is found wins over count; if it is missing, count decides. For "12 345"
// and count 3 the result is 4, behind the 3, as the blank is passed over uncounted. A count larger
// than the digits present gives the end of the text.
int PlaceCaretAfterDigits(const ShortStr& text, char stop, int count) {
  if (stop) {
    for (int i = 0; i < text.Length(); ++i)
      if (text[i] == stop) return i + 1;
  }
  if (count <= 0) {
    // In front of the first digit (behind a "-").
    for (int i = 0; i < text.Length(); ++i)
      if (IsDigit(text[i])) return i;
    return text.Length();
  }
  for (int i = 0; i < text.Length(); ++i)
    if (IsDigit(text[i]) && --count == 0) return i + 1;
  return text.Length();
}

int LastDecimalPoint(const ShortStr& text) {
  for (int i = text.Length() - 1; i >= 0; --i)
    if (text[i] == '.') return i;
  return -1;
}

// Works on a copy and assigns text only on success, which is what lets callers keep the old text
// after a refusal. Emptied texts count as zero: "" becomes "0" and "-" becomes "-0".
bool FormatNumberText(const TNumberEditRules& rules, ShortStr& text) {
  ShortStr plain = WithoutGroups(rules, text);
  if (plain.Empty()) plain = "0";
  if (plain == "-") plain = "-0";
  if (!rules.Money && HasExponent(plain)) {
    double v = 0;
    if (!ShortToFloat(plain, v) || !std::isfinite(v)) return false;
    plain.CutAt(kOverlayNumberLimit);
    text = plain;
    return true;
  }
  if (!PlainNumberSyntax(plain.View())) return false;
  // Only tests that the sum can be read; the hundredths are thrown away and the text itself goes
  // on to be formatted.
  if (rules.Money) {
    int64_t hundredths = 0;
    if (!MoneyTextToHundredths(plain, hundredths)) return false;
  } else {
    ShortStr probe = plain;
    // A number whose point was just typed, such as "12.", is tested as "12".
    if (probe[probe.Length() - 1] == '.') probe.CutAt(probe.Length() - 1);
    double v = 0;
    if (!ShortToFloat(probe, v) || !std::isfinite(v)) return false;
  }
  NumberFormat format;
  format.Decimals = rules.Decimals;
  format.Grouping = rules.Grouping;
  format.GroupChar = rules.GroupChar;
  format.MaxLength = kOverlayNumberLimit;
  // A dummy for NormalizeNumberText; Reformat places the real caret from its digit count.
  int caret = 0;
  NormalizeNumberText(plain, caret, format);
  plain.CutAt(kOverlayNumberLimit);
  text = plain;
  return true;
}

ShortStr FormatNumberValue(const TNumberEditRules& rules, double value) {
  if (!std::isfinite(value)) return ShortStr("0");
  ShortStr out;
  FloatToTextEx(kFreeWidth, rules.Decimals, rules.Decimals, value, 0, false, out);
  out = TrimShort(out);
  if (!FormatNumberText(rules, out)) out = "0";
  return out;
}

// Builds the text from integers alone. With one decimal 1995 becomes 2000 and shows 20.0; with
// none it shows 20. Halves round away from zero, because the sign is taken off first.
ShortStr FormatHundredthsValue(const TNumberEditRules& rules, int64_t hundredths) {
  const bool negative = hundredths < 0;
  // Negating in unsigned arithmetic also covers the lowest int64_t, whose positive value would not
  // fit the signed type.
  uint64_t magnitude = negative ? 0 - uint64_t(hundredths) : uint64_t(hundredths);
  const int decimals = rules.Decimals == 255 ? 2 : std::min<int>(rules.Decimals, 6);
  if (decimals == 1) magnitude = (magnitude + 5) / 10 * 10;
  if (decimals == 0) magnitude = (magnitude + 50) / 100 * 100;
  std::string fraction = std::to_string(magnitude % 100);
  if (fraction.size() < 2) fraction.insert(0, "0");
  // Free decimals drop trailing zeros, so 1250 gives 12.5 and 1200 gives 12; a set number of
  // decimals cuts or pads the two digits instead.
  if (rules.Decimals == 255)
    while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
  else
    fraction.resize(size_t(decimals), '0');
  // The sign is tested after rounding: -4 hundredths at one decimal round to 0 and show no "-".
  std::string text = (negative && magnitude ? "-" : "") + std::to_string(magnitude / 100);
  if (!fraction.empty()) text += "." + fraction;
  ShortStr out(text);
  FormatNumberText(rules, out);
  return out;
}

bool ParseNumberText(const TNumberEditRules& rules, const ShortStr& text, double& value) {
  ShortStr plain = WithoutGroups(rules, text);
  return !plain.Empty() && ShortToFloat(plain, value) && std::isfinite(value);
}

// The syntax test keeps exponents out, which ParseNumberText lets through to ShortToFloat.
bool ParseHundredthsText(const TNumberEditRules& rules, const ShortStr& text, int64_t& hundredths) {
  ShortStr plain = WithoutGroups(rules, text);
  return PlainNumberSyntax(plain.View()) && MoneyTextToHundredths(plain, hundredths);
}

NumberKeyAnswer NumberEditChar(const TNumberEditRules& rules, TNumberEditText& edit, char c) {
  const TNumberEditText before = edit;
  const int caret = edit.SelStart;
  const int digitsBefore = DigitsBefore(edit.Text, caret);
  // Answers Handled even when the text is put back, so a key whose result cannot be formatted does
  // nothing and gives no beep.
  auto undoOnFailure = [&](bool ok) {
    if (!ok) edit = before;
    return NumberKeyAnswer::Handled;
  };
  if (c == '\b') {
    if (caret == 0 || HasSelection(edit)) {
      Replace(edit, edit.SelStart, edit.SelEnd, "");
      return undoOnFailure(Reformat(rules, edit, SignificantDigitsBefore(edit.Text, edit.SelStart)));
    }
    int at = caret - 1;
    const char gone = edit.Text[at];
    // Taking out a separator alone would remove no digit, so the digit before it goes: Backspace
    // behind the blank of "1 234" leaves "234".
    if ((gone == rules.GroupChar || (gone == '.' && rules.Decimals != 255)) && at > 0) --at;
    Replace(edit, at, at + 1, "");
    return undoOnFailure(Reformat(rules, edit, SignificantDigitsBefore(edit.Text, at)));
  }
  if (c == '+') {
    if (edit.Text.Length() > 0 && edit.Text[0] == '-') Replace(edit, 0, 1, "");
    edit.SelStart = edit.SelEnd = PlaceCaretAfterDigits(edit.Text, 0, digitsBefore);
    return NumberKeyAnswer::Handled;
  }
  if (IsPoint(c)) {
    if (FixedDecimals(rules)) {
      if (LastDecimalPoint(edit.Text) < 0) edit.Text += '.';
      edit.SelStart = edit.SelEnd = LastDecimalPoint(edit.Text) + 1;
      return NumberKeyAnswer::Handled;
    }
    Replace(edit, edit.SelStart, edit.SelEnd, ".");
    std::string s;
    // Keeps only the point just typed, which Replace left at SelStart - 1: a point typed at the
    // end of "1.5" gives "15.".
    for (int i = 0; i < edit.Text.Length(); ++i)
      if (!IsPoint(edit.Text[i]) || i == edit.SelStart - 1) s += edit.Text[i];
    edit.Text = ShortStr(s);
    return undoOnFailure(Reformat(rules, edit, 0, '.'));
  }
  if (c == '-') {
    // With everything selected "-" starts a new negative number; otherwise the sign goes to the
    // front wherever the caret is, and a second "-" changes nothing.
    if (edit.SelStart == 0 && edit.SelEnd == edit.Text.Length() && edit.Text.Length() > 0) {
      edit.Text = "-";
      return undoOnFailure(Reformat(rules, edit, 1));
    }
    if (!edit.Text.Empty() && edit.Text[0] != '-') {
      Replace(edit, 0, 0, "-");
      edit.SelStart = edit.SelEnd = PlaceCaretAfterDigits(edit.Text, 0, digitsBefore);
    }
    return NumberKeyAnswer::Handled;
  }
  if (IsDigit(c)) {
    const int point = LastDecimalPoint(edit.Text);
    // Digits between the point and the caret. With a limit of 2, a digit at the end of "1.25"
    // beeps, while one typed behind the 2 is inserted and the formatting settles the length.
    const int fractionBefore = point >= 0 && caret > point ? DigitsBefore(edit.Text, caret) - DigitsBefore(edit.Text, point) : 0;
    if (point >= 0 && !HasSelection(edit) && fractionBefore >= TypedFraction(rules)) return NumberKeyAnswer::Beep;
    // Typing 7 in front of "0.50" gives "70.50" and then "7.50".
    const bool atLeadingZero = !HasSelection(edit) && caret == 0 && edit.Text.Length() > 0 && edit.Text[0] == '0';
    Replace(edit, edit.SelStart, edit.SelEnd, std::string(1, c));
    if (atLeadingZero) Replace(edit, 1, 2, "");  // the typed digit replaces the leading 0
    return undoOnFailure(Reformat(rules, edit, SignificantDigitsBefore(edit.Text, atLeadingZero ? 1 : edit.SelStart)));
  }
  if (c == '\t') return NumberKeyAnswer::Dropped;
  if (static_cast<unsigned char>(c) < 32) return NumberKeyAnswer::Default;
  return NumberKeyAnswer::Beep;
}

NumberKeyAnswer NumberEditDeleteKey(const TNumberEditRules& rules, TNumberEditText& edit) {
  const TNumberEditText before = edit;
  if (HasSelection(edit)) {
    Replace(edit, edit.SelStart, edit.SelEnd, "");
  } else if (edit.SelStart < edit.Text.Length()) {
    int at = edit.SelStart;
    const char c = edit.Text[at];
    // Mirrors Backspace: at a separator the digit behind it is deleted, so Delete in front of the
    // blank of "1 234" leaves "134".
    if ((c == rules.GroupChar || (c == '.' && rules.Decimals != 255)) && at + 1 < edit.Text.Length()) ++at;
    Replace(edit, at, at + 1, "");
  }
  // Counted before an emptied text gets its "0", so the caret ends in front of that zero and the
  // next digit typed replaces it.
  const int count = SignificantDigitsBefore(edit.Text, edit.SelStart);
  if (edit.Text.Empty()) edit.Text = "0";
  if (!Reformat(rules, edit, count)) edit = before;
  return NumberKeyAnswer::Handled;
}

bool NumberEditPaste(const TNumberEditRules& rules, TNumberEditText& edit, const ShortStr& clipboard) {
  for (int i = 0; i < std::min(clipboard.Length(), kPasteCheckLength); ++i) {
    const unsigned char c = static_cast<unsigned char>(clipboard[i]);
    if (!(c == ' ' || c == ',' || c == '-' || c == '.' || IsDigit(char(c)) || c == 0xA0)) return false;
  }
  ShortStr number;
  if (!ReadPastedNumber(clipboard, rules.GroupChar, number)) return false;
  // Edits a copy, so a result that cannot be formatted leaves text and selection alone.
  TNumberEditText pasted = edit;
  Replace(pasted, pasted.SelStart, pasted.SelEnd, number.View());
  if (!Reformat(rules, pasted, SignificantDigitsBefore(pasted.Text, pasted.SelStart))) return false;
  edit = pasted;
  return true;
}
