// Keystrokes of the in-place number and sum edits, without a window: the
// text and caret before, the key, the text and caret after.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "ui/overlay_number_keys.h"

namespace {

// "|" marks the caret, "[" and "]" a selection.
TNumberEditText Parse(const std::string& marked) {
  // The marks are not copied into the text, so each position is the length collected so far:
  // "12|3" gives the text 123 with both ends at 2, and "[0]" gives 0 with the selection from 0 to
  // 1.
  TNumberEditText edit;
  std::string text;
  for (char c : marked) {
    if (c == '|') edit.SelStart = edit.SelEnd = int(text.size());
    else if (c == '[') edit.SelStart = int(text.size());
    else if (c == ']') edit.SelEnd = int(text.size());
    else text += c;
  }
  edit.Text = ShortStr(text);
  return edit;
}

// The inverse of Parse, so an expected state can be written in the same notation as the starting
// one.
std::string Show(const TNumberEditText& edit) {
  std::string text(edit.Text.View());
  if (edit.SelStart == edit.SelEnd) return text.insert(size_t(edit.SelStart), "|");
  // The closing mark goes in first; inserting the opening one earlier in the text would shift
  // SelEnd by one.
  text.insert(size_t(edit.SelEnd), "]");
  return text.insert(size_t(edit.SelStart), "[");
}

TNumberEditRules Free() { return {}; }
TNumberEditRules Fixed2() {
  TNumberEditRules r;
  r.Decimals = 2;
  return r;
}
TNumberEditRules Grouped() {
  TNumberEditRules r;
  r.Grouping = true;
  return r;
}
TNumberEditRules Jumping() {
  TNumberEditRules r;
  r.PointJumps = true;
  return r;
}
// Decimals is left at its default: the limit of two places has to come from Money itself, as the
// last row of the key table checks.
TNumberEditRules Money() {
  TNumberEditRules r;
  r.Money = true;
  r.Grouping = true;
  return r;
}

}  // namespace

TEST(OverlayNumberKeysTest, TypingKeepsTheTypedFraction) {
  // The whole 0 is selected, as in a field just entered, so the first digit replaces it.
  TNumberEditText edit = Parse("[0]");
  std::vector<std::string> shown;
  for (char c : std::string("12.50")) {
    EXPECT_EQ(NumberEditChar(Free(), edit, c), NumberKeyAnswer::Handled);
    shown.push_back(std::string(edit.Text.View()));
  }
  // The text is compared after each key because reformatting it as a number would lose the point
  // of "12." and the last zero of "12.50".
  EXPECT_EQ(shown, (std::vector<std::string>{"1", "12", "12.", "12.5", "12.50"}));
  EXPECT_EQ(Show(edit), "12.50|");
}

TEST(OverlayNumberKeysTest, KeyTable) {
  // Group spaces are not characters of their own to the user. Backspace in "1 |234" passes over
  // the space and removes the 1, leaving 234; Delete in "1| 234" passes over it and removes the 2,
  // leaving 134, which needs no space any more.
  struct Case {
    const char* name;
    TNumberEditRules rules;
    const char* before;
    char key;  // 0x7F: the Delete key
    NumberKeyAnswer answer;
    const char* after;
  } const cases[] = {
      {"a digit past two fixed decimals", Fixed2(), "12.50|", '7', NumberKeyAnswer::Beep, "12.50|"},
      {"a digit into fixed decimals", Fixed2(), "12.5|0", '7', NumberKeyAnswer::Handled, "12.57|"},
      {"comma with the entry option", Jumping(), "1234|", ',', NumberKeyAnswer::Handled, "1234.|"},
      {"point jumps with fixed decimals", Fixed2(), "1|2.00", '.', NumberKeyAnswer::Handled, "12.|00"},
      {"free point moves", Free(), "1.2|5", '.', NumberKeyAnswer::Handled, "12.|5"},
      {"backspace after a group space", Grouped(), "1 |234", '\b', NumberKeyAnswer::Handled, "|234"},
      {"backspace regroups", Grouped(), "12 345|", '\b', NumberKeyAnswer::Handled, "1 234|"},
      {"minus over the whole text", Free(), "[12.5]", '-', NumberKeyAnswer::Handled, "-0|"},
      {"minus in front", Free(), "12|3", '-', NumberKeyAnswer::Handled, "-12|3"},
      {"plus drops the minus", Free(), "-12|3", '+', NumberKeyAnswer::Handled, "12|3"},
      {"a digit replaces a leading zero", Free(), "|0", '5', NumberKeyAnswer::Handled, "5|"},
      {"digits group as typed", Grouped(), "123|", '4', NumberKeyAnswer::Handled, "1 234|"},
      {"a letter beeps", Free(), "12|", 'x', NumberKeyAnswer::Beep, "12|"},
      {"tab is dropped", Free(), "12|", '\t', NumberKeyAnswer::Dropped, "12|"},
      {"delete skips a group space", Grouped(), "1| 234", 0x7F, NumberKeyAnswer::Handled, "1|34"},
      {"delete of everything leaves 0", Free(), "[7]", 0x7F, NumberKeyAnswer::Handled, "|0"},
      {"sums take hundredths only", Money(), "1.25|", '1', NumberKeyAnswer::Beep, "1.25|"},
  };
  for (const Case& c : cases) {
    TNumberEditText edit = Parse(c.before);
    const NumberKeyAnswer answer =
        c.key == 0x7F ? NumberEditDeleteKey(c.rules, edit) : NumberEditChar(c.rules, edit, c.key);
    EXPECT_EQ(answer, c.answer) << c.name;
    // Also checked for keys that beep or are dropped, which must leave text, caret and selection
    // as they were.
    EXPECT_EQ(Show(edit), c.after) << c.name;
  }
}

TEST(OverlayNumberKeysTest, PasteTakesACommaAsThePoint) {
  struct Case {
    const char* clipboard;
    bool pasted;
    const char* after;
  } const cases[] = {
      {"12 345,67", true, "12 345.67|"},
      {"12a", false, "[0]"},
      {"1.2.3", false, "[0]"},
  };
  for (const Case& c : cases) {
    TNumberEditText edit = Parse("[0]");
    // A refused paste returns false and keeps even the selection, so the field still reads "[0]".
    // The accepted one turns the comma into a point and puts the caret at the end.
    EXPECT_EQ(NumberEditPaste(Money(), edit, ShortStr(c.clipboard)), c.pasted) << c.clipboard;
    EXPECT_EQ(Show(edit), c.after) << c.clipboard;
  }
  int64_t hundredths = 0;
  EXPECT_TRUE(ParseHundredthsText(Money(), ShortStr("12 345.67"), hundredths));
  // 12345.67 counted in hundredths; the group space is skipped in parsing.
  EXPECT_EQ(hundredths, 1234567);
}

TEST(OverlayNumberKeysTest, SumsStayExactHundredths) {
  // Above 2^53, about 9.007 * 10^15, a double holds only even whole numbers, so this odd value
  // would change if it passed through one on the way to text or back.
  const int64_t big = 12345678901234567;  // 123 456 789 012 345.67
  const ShortStr shown = FormatHundredthsValue(Money(), big);
  EXPECT_EQ(shown, ShortStr("123 456 789 012 345.67"));
  int64_t back = 0;
  EXPECT_TRUE(ParseHundredthsText(Money(), shown, back));
  EXPECT_EQ(back, big);
  // The whole part of -5 / 100 is 0 and carries no sign, so the minus must be kept separately, and
  // the 5 needs a zero before it.
  EXPECT_EQ(FormatHundredthsValue(Money(), -5), ShortStr("-0.05"));
  // A value that is no number opens as 0.
  EXPECT_EQ(FormatNumberValue(Free(), std::numeric_limits<double>::quiet_NaN()), ShortStr("0"));
}
