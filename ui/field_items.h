// Field items: the typed values that stand for the controls of a parameter
// page embedded in a table view, which the host reads and writes cell by
// cell. Seven kinds, each with its transfer size and its check before the
// page is applied; and the packing of three small numbers into one 32-bit
// value for the in-place editors.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "core/root_object.h"
#include "core/short_str.h"

// Answers of TFieldItem::Check.
inline constexpr int kItemValid = 0;
inline constexpr int kItemInvalid = 1;
inline constexpr int kItemReported = 2;

inline constexpr uint16_t kTextAccountHasSubAccounts = 14254;
inline constexpr uint16_t kTextBadWordValue = 14638;
inline constexpr uint16_t kTextRequiredEmpty = 15075;
inline constexpr uint16_t kTextBadLongValue = 15091;
inline constexpr uint32_t kItemStateInvalid = 0x80000000u;

enum class FieldItemKind : int32_t { Choice = 0, Real = 1, Text = 2, Currency = 3, Word = 4, Account = 5, Long = 6 };

class TFieldItem : public TRootObject {
 public:
  TFieldItem(int32_t row, int32_t cellPart) : CellPart(cellPart), Row(row) {}

  uint8_t Enabled = 1;
  int32_t CellPart = 0;
  int32_t Row = 0;
  int32_t MaxLength = 254;
  int32_t HostAttribute1 = 1;
  int32_t HostAttribute2 = 254;
  int32_t TextStart = 0;
  uint32_t HostColor = 0x00FFFFFF;
  uint8_t HostFlags[5] = {};

  virtual uint16_t DataSize() = 0;
  virtual FieldItemKind Kind() = 0;
  virtual void SetData(const void* buffer) = 0;
  virtual void GetData(void* buffer) = 0;
  virtual int Check(bool report) { (void)report; return kItemValid; }

 protected:
  // kItemReported after showing the text (when asked to report), else
  // kItemInvalid.
  static int Invalid(bool report, std::string_view text);
};

struct TChoiceOption {
  std::string Caption, Text;
};

class TChoiceItem : public TFieldItem {
 public:
  TChoiceItem(int32_t row, int32_t cellPart, int32_t count, bool flagged = false);
  uint16_t EnabledMask = 0;
  uint16_t Selected = 0;
  int32_t OptionCount = 0;
  int32_t AddedCount = 0;
  std::array<TChoiceOption, 16> Options;

  uint16_t DataSize() override { return 2; }
  FieldItemKind Kind() override { return FieldItemKind::Choice; }
  void SetData(const void* buffer) override;
  void GetData(void* buffer) override;
  // The new option's index; -1 when 16 exist.
  int AddOption(const ShortStr& caption, const ShortStr& text);
  void EnableOptions(uint16_t mask, bool enable);
};

class TNumberItem : public TFieldItem {
 public:
  TNumberItem(int32_t row, int32_t cellPart, int32_t width, uint8_t decimals, double minimum, double maximum,
              uint8_t padMode, bool grouping);
  uint8_t Decimals = 255;
  uint8_t PadMode = 0;
  double Minimum = 0, Maximum = 0;
  uint8_t Grouping = 0;
  uint16_t DataSize() override { return 8; }
};

class TRealItem : public TNumberItem {
 public:
  using TNumberItem::TNumberItem;
  double Value = 0;
  FieldItemKind Kind() override { return FieldItemKind::Real; }
  void SetData(const void* buffer) override;
  void GetData(void* buffer) override;
};

class TCurrencyItem : public TNumberItem {
 public:
  using TNumberItem::TNumberItem;
  int64_t Value = 0;  // hundredths
  FieldItemKind Kind() override { return FieldItemKind::Currency; }
  void SetData(const void* buffer) override;
  void GetData(void* buffer) override;
};

class TTextItem : public TFieldItem {
 public:
  TTextItem(int32_t row, int32_t cellPart, int32_t maxLength, bool flagged = false);
  ShortStr Text, ShownText;
  uint16_t EmptyMessage = 0, EmptyShownMessage = 0;
  uint16_t DataSize() override { return uint16_t(MaxLength); }
  FieldItemKind Kind() override { return FieldItemKind::Text; }
  void SetData(const void* buffer) override;
  void GetData(void* buffer) override;
  void SetText(const ShortStr& text);
  int Check(bool report) override;
};

class TRequiredTextItem : public TTextItem {
 public:
  using TTextItem::TTextItem;
  int Check(bool report) override;
};

class TAccountItem : public TTextItem {
 public:
  TAccountItem(int32_t row, int32_t cellPart) : TTextItem(row, cellPart, 50) {}
  FieldItemKind Kind() override { return FieldItemKind::Account; }
  int Check(bool report) override;
};

class TWordItem : public TFieldItem {
 public:
  // dates and times of these kinds lay their parts out from the left
  TWordItem(int32_t row, int32_t cellPart) : TFieldItem(row, cellPart) { HostFlags[1] = 1; }
  uint16_t Value = 0;
  uint32_t State = 0;
  uint16_t DataSize() override { return 2; }
  FieldItemKind Kind() override { return FieldItemKind::Word; }
  void SetData(const void* buffer) override;
  void GetData(void* buffer) override;
  int Check(bool report) override;
};

class TLongItem : public TFieldItem {
 public:
  // dates and times of these kinds lay their parts out from the left
  TLongItem(int32_t row, int32_t cellPart) : TFieldItem(row, cellPart) { HostFlags[1] = 1; }
  int32_t Value = 0;
  uint32_t State = 0;
  uint16_t DataSize() override { return 4; }
  FieldItemKind Kind() override { return FieldItemKind::Long; }
  void SetData(const void* buffer) override;
  void GetData(void* buffer) override;
  int Check(bool report) override;
};

uint32_t PackMarkedTriple(uint8_t a, uint8_t b, uint16_t c);
// True when bit 31 is set.
bool UnpackMarkedTriple(uint32_t v, uint8_t& a, uint8_t& b, uint16_t& c);
uint32_t PackByteTriple(uint8_t a, uint8_t b, uint8_t c);
// True when v is negative.
bool UnpackByteTriple(uint32_t v, uint8_t& a, uint8_t& b, uint8_t& c);
