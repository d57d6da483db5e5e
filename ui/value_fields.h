// Ready-made value fields of the accounting dialogs: the input fields with
// a fixed range, format and button action for one kind of value.
//
//   field                  bytes   record
//   TNumericValueField     10      80-bit float
//   TMoneyValueField       8       signed 64-bit count of hundredths
//   TBigIntValueField      8       64-bit float
//   TDoubleValueField      8       64-bit float
//   TDateValueField        2       DayNumber (calendar on the button)
//   TTimeValueField        4       DaySeconds
//   TStringValueField      51      account code (the account chooser)
//   TIntValueField         len+1   account codes separated by ";"
//   TTextValueField        256     text
//   TByteValueField        1       1 to 255, spin bar
//   TRangedNumberField     2       1 to 10, spin bar
//   TTypeChoiceField       2       index of one of the eight value kinds
#pragma once

#include <cstdint>
#include <string>

#include "ui/input_fields.h"
#include "ui/list_fields.h"

// First of the eight texts of the value kinds.
inline constexpr uint16_t kTextFirstValueKind = 14523;
inline constexpr uint16_t kTextAccountNotFound = 14306;
inline constexpr uint16_t kTextChooseAccount = 14422;
inline constexpr int kAccountCodeLength = 50;

class TNumericValueField : public TNumberField {
 public:
  TNumericValueField(TDialog* dialog, int column, int line, uint16_t options, uint8_t decimals, long double minimum,
                     long double maximum, bool grouping);
  uint16_t DataSize() override;
  void SetData(const void* buffer) override;
  void GetData(void* buffer) override;
  bool HasButton() override;
  bool Step(bool up) override;
  bool ButtonAction(ShortStr& text) override;
};

class TMoneyValueField : public TNumericValueField {
 public:
  TMoneyValueField(TDialog* dialog, int column, int line);
  uint16_t DataSize() override;
  void SetData(const void* buffer) override;
  void GetData(void* buffer) override;
  // The shown text as an exact count of hundredths; false when it is no
  // number.
  bool GetHundredths(int64_t& hundredths);
};

// Decimals of money fields: 2 with the amounts-with-kopecks number option,
// whole units otherwise.
uint8_t MoneyFieldDecimals();

class TBigIntValueField : public TNumericValueField {
 public:
  TBigIntValueField(TDialog* dialog, int column, int line);
  uint16_t DataSize() override;
  void SetData(const void* buffer) override;
  void GetData(void* buffer) override;

 protected:
  // A 64-bit float field of another length and range.
  TBigIntValueField(TDialog* dialog, int column, int line, uint8_t length, long double limit);
};

class TDoubleValueField : public TBigIntValueField {
 public:
  TDoubleValueField(TDialog* dialog, int column, int line);
};

class TDateValueField : public TDateField {
 public:
  TDateValueField(TDialog* dialog, int column, int line, const char* title);
  std::string Title;
  bool ButtonAction(ShortStr& text) override;
};

class TTimeValueField : public TTimeField {
 public:
  TTimeValueField(TDialog* dialog, int column, int line, const char* title);
  std::string Title;
};

// An account code: checked on OK, chosen with the drop button.
class TStringValueField : public TInputField {
 public:
  TStringValueField(TDialog* dialog, int column, int line, bool requireLeaf, const char* title, int width);
  bool RequireLeaf = false;
  std::string Title;
  bool ValidateText(ShortStr& text) override;
  bool ButtonAction(ShortStr& text) override;
};

// Account codes separated by ";"; the add button chooses one more.
class TIntValueField : public TInputField {
 public:
  TIntValueField(TDialog* dialog, int column, int line, int width, uint16_t options);
  bool ButtonAction(ShortStr& text) override;
};

class TTextValueField : public TInputField {
 public:
  TTextValueField(TDialog* dialog, int column, int line, int limit);
};

class TByteValueField : public TNumberField {
 public:
  TByteValueField(TDialog* dialog, int column, int line);
  uint16_t DataSize() override;
  void SetData(const void* buffer) override;
  void GetData(void* buffer) override;
};

class TRangedNumberField : public TNumberField {
 public:
  TRangedNumberField(TDialog* dialog, int column, int line);
};

class TTypeChoiceField : public TComboField {
 public:
  TTypeChoiceField(TDialog* dialog, int column, int line);
};

// Money text: digits, an optional "-" and at most MoneyFieldDecimals decimals
// after "."; hundredths exact, false for anything else.
bool MoneyTextToHundredths(const ShortStr& text, int64_t& hundredths);
