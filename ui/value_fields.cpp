// The value fields of the accounting dialogs.
#include "ui/value_fields.h"

#include "ui/account_list_field.h"

#include <cmath>
#include <cstring>
#include <cstdio>
#include <algorithm>

#include "core/date_text.h"
#include "core/message_box.h"
#include "core/number_text.h"
#include "core/res_text.h"
#include "core/text_ops.h"
#include "ui/calendar.h"
#include "ui/dialog.h"
#include "ui/field_services.h"
#include "ui/service_pending.h"

namespace {

// Moves typed values between the text of a dialog control and the caller's fixed-size record. A
// field's SetData formats the record into the control and GetData reads the text back, with
// DataSize naming the bytes both copy. Money travels as a whole count of hundredths from end to
// end, while the other amounts go through a float. Button actions work on a copy of the text,
// offer it to the calendar, calculator or account chooser, and write it back only when that
// reports success. Calculator and account lookups come through FieldHelpers, whose entries may be
// unset; the user then gets ShowServicePending and the action fails.
constexpr long double kMoneyLimit = 999999999999999.99L;
constexpr long double kBigIntLimit = 99999999999999.0L;

// Read while a money or 64-bit float field is constructed, so a later change of the flag does not
// alter the grouping already passed to the base class.
bool MoneyGrouping() { return (NumberFormatFlags() & 0x01) != 0; }

ShortStr ChooserTitle(const std::string& title) {
  ShortStr t = title.empty() ? LoadResString(kTextChooseAccount) : ShortStr(title);
  t.CutAt(79);
  return t;
}

// On entry code is the account the chooser is offered, on success the one picked. False covers
// both a chooser that did not succeed and one that is not installed, so callers must not use code
// after it.
bool ChooseAccount(TDialog* dialog, const ShortStr& title, ShortStr& code, bool requireLeaf) {
  if (!FieldHelpers.SelectAccount) {
    ShowServicePending();
    return false;
  }
  return FieldHelpers.SelectAccount(dialog, title, code, requireLeaf);
}

}  // namespace

uint8_t MoneyFieldDecimals() { return (NumberFormatFlags() & kNumberMoneyDecimals) ? 2 : 0; }

// Parses without a float. "-1,234.5" loses its comma and sign, gives whole 1234 and cents 5, which
// becomes 50, and ends as -123450. Two decimals are accepted whatever MoneyFieldDecimals says, and
// further ones only when zero: "1.500" is 150, "1.505" fails. On failure hundredths keeps its old
// value.
bool MoneyTextToHundredths(const ShortStr& text, int64_t& hundredths) {
  std::string s;
  char group = GetDigitGroupChar();
  const ShortStr trimmed = TrimShort(text);  // a local: the view must not outlive it
  for (char c : trimmed.View())
    if (c != group && c != ',') s += c;
  bool negative = !s.empty() && s[0] == '-';
  if (negative) s.erase(0, 1);
  if (s.empty()) return false;
  int64_t whole = 0, cents = 0;
  // -1 means no point seen yet; from 0 up it counts the decimals read. That is how a second point
  // is noticed and refused.
  int decimals = -1;
  for (char c : s) {
    if (c == '.') {
      if (decimals >= 0) return false;
      decimals = 0;
      continue;
    }
    if (c < '0' || c > '9') return false;
    if (decimals < 0) {
      if (whole > (INT64_MAX - 9) / 1000) return false;
      whole = whole * 10 + (c - '0');
    } else if (decimals < 2) {
      cents = cents * 10 + (c - '0');
      ++decimals;
    } else if (c != '0') {
      return false;  // no hundredth of a kopeck
    }
  }
  // A single decimal is tenths: the 5 of "1.5" has to count as 50 hundredths.
  if (decimals == 1) cents *= 10;
  hundredths = whole * 100 + cents;
  // The sign is applied to the finished count, because a whole part of 0 could not carry it:
  // "-0.50" must give -50.
  if (negative) hundredths = -hundredths;
  return true;
}

// ---------------------------------------------------------- number values --

TNumericValueField::TNumericValueField(TDialog* dialog, int column, int line, uint16_t options, uint8_t decimals,
                                       long double minimum, long double maximum, bool grouping)
    : TNumberField(dialog, column, line, uint16_t(options & ~ifSpin), decimals, minimum, maximum, grouping, true) {}

uint16_t TNumericValueField::DataSize() { return 10; }

void TNumericValueField::SetData(const void* buffer) {
  long double v = 0;
  // Ten bytes are the 80-bit float itself; any padding the compiler adds to long double is not
  // part of the record. This needs a compiler whose long double is that format.
  std::memcpy(&v, buffer, 10);
  SetValue(v);
}

void TNumericValueField::GetData(void* buffer) {
  long double v = 0;
  GetValue(v);
  std::memcpy(buffer, &v, 10);
}

bool TNumericValueField::HasButton() { return false; }
// Goes with the constructor, which clears ifSpin from the options: there is nothing to step, and
// the value stays as it is.
bool TNumericValueField::Step(bool) { return false; }

// Commas are taken out before the text goes to the calculator. The calculator works on the copy t,
// so a false result leaves the field's text as it was.
bool TNumericValueField::ButtonAction(ShortStr& text) {
  std::string plain;
  for (char c : text.View())
    if (c != ',') plain += c;
  ShortStr t(plain);
  if (!FieldHelpers.OpenCalculatorForField) {
    ShowServicePending();
    return false;
  }
  if (!FieldHelpers.OpenCalculatorForField(this, t, 255)) return false;
  text = t;
  return true;
}

TMoneyValueField::TMoneyValueField(TDialog* dialog, int column, int line)
    : TNumericValueField(dialog, column, line, 23, MoneyFieldDecimals(), -kMoneyLimit, kMoneyLimit, MoneyGrouping()) {}

uint16_t TMoneyValueField::DataSize() { return 8; }

// Reads the window text directly rather than through GetValue, so no float touches the sum.
// Without a window the buffer stays empty, the parse fails and hundredths is left alone.
bool TMoneyValueField::GetHundredths(int64_t& hundredths) {
  char raw[256] = {};
  if (HWnd) GetWindowTextA(HWnd, raw, sizeof raw);
  return MoneyTextToHundredths(ShortStr(raw), hundredths);
}

// With two decimals 123405 becomes "1234.05"; with none 120050 becomes "1200.5" and 120000 plain
// "1200". The magnitude is negated as unsigned because the lowest int64 has no positive
// counterpart.
void TMoneyValueField::SetData(const void* buffer) {
  int64_t h = 0;
  std::memcpy(&h, buffer, 8);
  // Written from the exact count, never through a float.
  uint64_t magnitude = h < 0 ? uint64_t(0) - uint64_t(h) : uint64_t(h);
  std::string text = std::to_string(magnitude / 100);
  char cents[4];
  std::snprintf(cents, sizeof cents, "%02u", unsigned(magnitude % 100));
  if (Decimals > 0) {
    text += '.';
    text += cents;
    for (int i = 2; i < Decimals; ++i) text += '0';
  } else if (magnitude % 100 != 0) {
    // whole units are typed, but a stored sum keeps its kopecks until then
    std::string part = cents;
    // One zero at most can go, since "00" never enters this branch: "50" becomes "5", while "05"
    // stays.
    if (part.back() == '0') part.pop_back();
    text += '.' + part;
  }
  // Added last so that sums below one unit keep their sign: -5 has whole part 0 and becomes
  // "-0.05".
  if (h < 0) text.insert(0, 1, '-');
  if (HWnd) {
    ShortStr shown(text);
    int caret = 0;
    NumberFormat format = Format();
    if (Decimals == 0) format.Decimals = kFreeDecimals;  // the kopecks above stay shown
    NormalizeNumberText(shown, caret, format);
    SetWindowTextA(HWnd, shown.Str().c_str());
  } else {
    Title = text;
  }
}

// Text that is no number, empty text included, stores 0: GetHundredths then leaves h untouched and
// its result is not passed on.
void TMoneyValueField::GetData(void* buffer) {
  int64_t h = 0;
  GetHundredths(h);
  std::memcpy(buffer, &h, 8);
}

TBigIntValueField::TBigIntValueField(TDialog* dialog, int column, int line)
    : TBigIntValueField(dialog, column, line, 18, kBigIntLimit) {}

TBigIntValueField::TBigIntValueField(TDialog* dialog, int column, int line, uint8_t length, long double limit)
    : TNumericValueField(dialog, column, line, length, kFreeDecimals, -limit, limit, MoneyGrouping()) {}

uint16_t TBigIntValueField::DataSize() { return 8; }

void TBigIntValueField::SetData(const void* buffer) {
  double v = 0;
  std::memcpy(&v, buffer, 8);
  SetValue(v);
}

void TBigIntValueField::GetData(void* buffer) {
  long double v = 0;
  GetValue(v);
  // A double guarantees only 15 significant decimal digits, so longer values may be rounded in the
  // record. TMoneyValueField avoids this with its integer count.
  double d = double(v);
  std::memcpy(buffer, &d, 8);
}

// The length of 23 just holds the lowest value with grouping and two decimals,
// -999,999,999,999,999.99.
TDoubleValueField::TDoubleValueField(TDialog* dialog, int column, int line)
    : TBigIntValueField(dialog, column, line, 23, kMoneyLimit) {}

// ------------------------------------------------------- date and time --

TDateValueField::TDateValueField(TDialog* dialog, int column, int line, const char* title)
    : TDateField(dialog, column, line, true), Title(StripMenuMarks(ShortStr(title ? title : "")).Str()) {}

bool TDateValueField::ButtonAction(ShortStr& text) {
  if (TDateField::ButtonAction(text)) return true;  // Ctrl: today
  // Text that is no date opens the calendar on today instead. A cancelled calendar leaves the text
  // as typed.
  DayNumber date = DateTextToDayNumber(text);
  if (date == kNoDate) date = Today();
  if (!ExecDateDialog(Dialog, date, Title.c_str())) return false;
  DayNumberToDateText(date, text);
  return true;
}

TTimeValueField::TTimeValueField(TDialog* dialog, int column, int line, const char* title)
    : TTimeField(dialog, column, line), Title(StripMenuMarks(ShortStr(title ? title : "")).Str()) {}

// ------------------------------------------------------------- accounts --

TStringValueField::TStringValueField(TDialog* dialog, int column, int line, bool requireLeaf, const char* title,
                                     int width)
    : TInputField(dialog, column, line, width == 0 ? kAccountCodeLength : width, 1, 0x0232),
      RequireLeaf(requireLeaf),
      Title(title ? title : "") {}

bool TStringValueField::ButtonAction(ShortStr& text) {
  ShortStr code = text;
  code.CutAt(kAccountCodeLength);
  if (!ChooseAccount(Dialog, ChooserTitle(Title), code, RequireLeaf)) return false;
  text = code;
  return true;
}

// An unknown code is an error, unless it is empty or ends in "/": then the chooser opens on it. A
// lookup result of 2 is not enough when RequireLeaf is set, so the user has to choose again. Any
// other result passes.
bool TStringValueField::ValidateText(ShortStr& text) {
  if (!FieldHelpers.FindAccount) {
    ShowServicePending();
    return false;
  }
  int found = FieldHelpers.FindAccount(text);
  if (found == 0) {
    // Emptiness is tested first, since an empty text has no last character to index.
    bool groupPrefix = text.Empty() || text[text.Length() - 1] == '/';
    if (!groupPrefix) {
      ShowErrorBox(Dialog, FormatShort1(LoadResString(kTextAccountNotFound), text).View());
      return false;
    }
    ShortStr code = text;
    // Even a successful choice fails this round of checking: the new code is put in the text,
    // PostTab is called, and false is returned.
    if (ChooseAccount(Dialog, ChooserTitle(Title), code, RequireLeaf)) {
      text = code;
      PostTab();
    }
    return false;
  }
  if (found == 2 && RequireLeaf) {
    ShortStr code = text;
    // Brings the code into the "/" form recognised above, unless it already fills all 50
    // characters.
    if (code.Length() < kAccountCodeLength) code += '/';
    if (!ChooseAccount(Dialog, ChooserTitle(Title), code, RequireLeaf)) return false;
    text = code;
  }
  return true;
}

TIntValueField::TIntValueField(TDialog* dialog, int column, int line, int width, uint16_t options)
    : TInputField(dialog, column, line, width, 1, uint16_t(options | ifAddButton)) {}

TInputField* NewAccountCodeField(TDialog* dialog, int column, int line, bool requireLeaf, const char* title,
                                 int width) {
  // Null when memory runs out, as in NewAccountListField; the caller has to check.
  return new (std::nothrow) TStringValueField(dialog, column, line, requireLeaf, title, width);
}

TInputField* NewAccountListField(TDialog* dialog, int column, int line, int width, uint16_t options) {
  return new (std::nothrow) TIntValueField(dialog, column, line, width, options);
}

// Only the code after the last ";" is offered and replaced: choosing 52 turns "50;51" into
// "50;52". After a closing ";" the choice is appended instead, so "50;" also gives "50;52".
bool TIntValueField::ButtonAction(ShortStr& text) {
  std::string all = text.Str();
  size_t cut = all.rfind(';');
  std::string last = cut == std::string::npos ? all : all.substr(cut + 1);
  ShortStr code(last);
  code.CutAt(kAccountCodeLength);
  if (!ChooseAccount(Dialog, LoadResString(kTextChooseAccount), code, false)) return false;
  if (all.empty() || all.back() == ';')
    all += code.Str();
  else
    all = (cut == std::string::npos ? std::string() : all.substr(0, cut + 1)) + code.Str();
  text = ShortStr(all);
  return true;
}

// ------------------------------------------------------------ the rest --

TTextValueField::TTextValueField(TDialog* dialog, int column, int line, int limit)
    : TInputField(dialog, column, line, 15, 1, 255) {
  // Clamped before narrowing; a negative limit would otherwise wrap to a large unsigned length.
  MaxLength = uint16_t(std::max(0, std::min(limit, 255)));
}

TByteValueField::TByteValueField(TDialog* dialog, int column, int line)
    : TNumberField(dialog, column, line, uint16_t(3 | ifSpin), 0, 1, 255, false, false) {}

uint16_t TByteValueField::DataSize() { return 1; }

void TByteValueField::SetData(const void* buffer) { SetValue(*static_cast<const uint8_t*>(buffer)); }

// Rounds to a whole number before keeping the low byte. In the default rounding mode halves go to
// the even neighbour, so 2.5 stores 2.
void TByteValueField::GetData(void* buffer) {
  long double v = 0;
  GetValue(v);
  *static_cast<uint8_t*>(buffer) = uint8_t(int64_t(std::nearbyint(v)) & 0xFF);
}

TRangedNumberField::TRangedNumberField(TDialog* dialog, int column, int line)
    : TNumberField(dialog, column, line, uint16_t(2 | ifSpin), 0, 1, 10, false, false) {}

TTypeChoiceField::TTypeChoiceField(TDialog* dialog, int column, int line)
    : TComboField(dialog, column, line, 0, 3,
                  [] {
                    TListNode* list = nullptr;
                    // Counts down because each new node takes the list so far as its successor:
                    // text 14523, made last, ends up first and gets index 0.
                    for (int i = 7; i >= 0; --i) list = NewResStringNode(uint16_t(kTextFirstValueKind + i), list);
                    return static_cast<TStringNode*>(list);
                  }(),
                  true, Kind::DropDownList) {}
