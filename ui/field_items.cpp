// Field items and their checks.
#include "ui/field_items.h"

#include <algorithm>
#include <cstring>

#include "core/message_box.h"
#include "core/res_text.h"
#include "core/text_ops.h"
#include "ui/field_services.h"
#include "ui/service_pending.h"
#include "ui/value_fields.h"

// Holds the values behind input fields, copies them to and from raw record buffers and checks
// them. SetData and GetData move a fixed layout without any test of the buffer, so the record part
// must have the size the item expects. Check returns kItemValid or ends in a shared exit that,
// when report is false, stays silent and returns kItemInvalid, and otherwise shows the message and
// returns kItemReported. The functions at the end pack three small numbers into 32 bits and take
// them apart again.
int TFieldItem::Invalid(bool report, std::string_view text) {
  if (!report) return kItemInvalid;
  ShowErrorBox(nullptr, text);
  return kItemReported;
}

// ----------------------------------------------------------------- choice --

TChoiceItem::TChoiceItem(int32_t row, int32_t cellPart, int32_t count, bool flagged)
    : TFieldItem(row, cellPart), OptionCount(count) {
  int bits = std::clamp(count, 0, 16);
  // One bit per option from bit 0 up: a count of 3 gives 7, and 0 or less gives no enabled option.
  EnabledMask = uint16_t(bits >= 16 ? 0xFFFF : (1u << bits) - 1);
  if (flagged) HostFlags[0] = 1;
}

void TChoiceItem::SetData(const void* buffer) { std::memcpy(&Selected, buffer, 2); }
void TChoiceItem::GetData(void* buffer) { std::memcpy(buffer, &Selected, 2); }

int TChoiceItem::AddOption(const ShortStr& caption, const ShortStr& text) {
  // Returns the new option's index, or -1 once sixteen are stored; OptionCount plays no part here.
  if (AddedCount >= 16) return -1;
  Options[size_t(AddedCount)] = TChoiceOption{caption.Str(), text.Str()};
  return AddedCount++;
}

// Touches only the bits in mask: disabling 5 when the mask is 7 leaves 2.
void TChoiceItem::EnableOptions(uint16_t mask, bool enable) {
  if (enable)
    EnabledMask |= mask;
  else
    EnabledMask &= uint16_t(~mask);
}

// ---------------------------------------------------------------- numbers --

TNumberItem::TNumberItem(int32_t row, int32_t cellPart, int32_t width, uint8_t decimals, double minimum,
                         double maximum, uint8_t padMode, bool grouping)
    : TFieldItem(row, cellPart), Decimals(decimals), PadMode(padMode), Minimum(minimum), Maximum(maximum),
      Grouping(grouping ? 1 : 0) {
  MaxLength = width;
}

// Real and currency items both move eight raw bytes, with no conversion.
void TRealItem::SetData(const void* buffer) { std::memcpy(&Value, buffer, 8); }
void TRealItem::GetData(void* buffer) { std::memcpy(buffer, &Value, 8); }
void TCurrencyItem::SetData(const void* buffer) { std::memcpy(&Value, buffer, 8); }
void TCurrencyItem::GetData(void* buffer) { std::memcpy(buffer, &Value, 8); }

// ------------------------------------------------------------------ texts --

TTextItem::TTextItem(int32_t row, int32_t cellPart, int32_t maxLength, bool flagged) : TFieldItem(row, cellPart) {
  // The record stores the length in one byte, hence the limit of 255.
  MaxLength = std::clamp(maxLength, 0, 255);
  HostAttribute2 = MaxLength;
  if (flagged) HostFlags[0] = 1;
}

void TTextItem::SetText(const ShortStr& text) {
  Text = text;
  Text.CutAt(MaxLength);
  // The shown part starts at TextStart: with 3, ABCDE shows DE. A start at or past the end shows
  // nothing, and a negative one counts as 0. Set TextStart before the text, as the part is worked
  // out here.
  ShownText = TextStart < Text.Length() ? ShortStr(Text.View().substr(size_t(std::max(0, TextStart)))) : ShortStr();
}

// The record part is MaxLength bytes: a ShortStr of at most MaxLength - 1
// characters.
void TTextItem::SetData(const void* buffer) {
  auto* raw = static_cast<const uint8_t*>(buffer);
  // The stored length is not relied on: with MaxLength 10, a length byte of 200 is cut to 9, so
  // reading stays within the ten bytes.
  int length = std::min<int>(raw[0], std::max(0, MaxLength - 1));
  SetText(ShortStr(std::string_view(reinterpret_cast<const char*>(raw + 1), size_t(length))));
}

void TTextItem::GetData(void* buffer) {
  auto* raw = static_cast<uint8_t*>(buffer);
  // Writes the length byte and the characters only; the rest of the record part keeps its old
  // contents.
  int length = std::min(Text.Length(), std::max(0, MaxLength - 1));
  raw[0] = uint8_t(length);
  std::memcpy(raw + 1, Text.Text(), size_t(length));
}

int TTextItem::Check(bool report) {
  // A message number of 0 turns that test off. The second test can fail alone, when the text ends
  // before TextStart.
  if (EmptyMessage && Text.Empty()) return Invalid(report, LoadResString(EmptyMessage).View());
  if (EmptyShownMessage && ShownText.Empty()) return Invalid(report, LoadResString(EmptyShownMessage).View());
  return kItemValid;
}

int TRequiredTextItem::Check(bool report) {
  // Text made up of blanks alone counts as empty too.
  if (TrimShort(Text).Empty()) return Invalid(report, LoadResString(kTextRequiredEmpty).View());
  return kItemValid;
}

int TAccountItem::Check(bool report) {
  // Without a lookup function no account can be confirmed, so the item is never accepted.
  if (!FieldHelpers.FindAccount) {
    if (report) ShowServicePending();
    return report ? kItemReported : kItemInvalid;
  }
  // 0 means not found and 2 that the account has subaccounts; other results pass.
  int found = FieldHelpers.FindAccount(Text);
  if (found == 0) return Invalid(report, FormatShort1(LoadResString(kTextAccountNotFound), Text).View());
  if (found == 2) return Invalid(report, FormatShort1(LoadResString(kTextAccountHasSubAccounts), Text).View());
  return kItemValid;
}

// ---------------------------------------------------------- whole numbers --

void TWordItem::SetData(const void* buffer) { std::memcpy(&Value, buffer, 2); }
void TWordItem::GetData(void* buffer) { std::memcpy(buffer, &Value, 2); }
int TWordItem::Check(bool report) {
  // Relies on the state bit alone and does not look at Value.
  return (State & kItemStateInvalid) ? Invalid(report, LoadResString(kTextBadWordValue).View()) : kItemValid;
}

void TLongItem::SetData(const void* buffer) { std::memcpy(&Value, buffer, 4); }
void TLongItem::GetData(void* buffer) { std::memcpy(buffer, &Value, 4); }
int TLongItem::Check(bool report) {
  return (State & kItemStateInvalid) ? Invalid(report, LoadResString(kTextBadLongValue).View()) : kItemValid;
}

// ---------------------------------------------------------------- packing --

uint32_t PackMarkedTriple(uint8_t a, uint8_t b, uint16_t c) {
  // The top bit is the mark, so a keeps only its lower seven bits: 1, 2, 3 gives 0x81020003.
  return 0x80000000u | (uint32_t(a & 0x7F) << 24) | (uint32_t(b) << 16) | c;
}

// Fills the three outputs even when the mark is absent, so test the result before using them.
bool UnpackMarkedTriple(uint32_t v, uint8_t& a, uint8_t& b, uint16_t& c) {
  a = uint8_t((v >> 24) & 0x7F);
  b = uint8_t((v >> 16) & 0xFF);
  c = uint16_t(v & 0xFFFF);
  return (v & 0x80000000u) != 0;
}

// 1, 2, 3 gives 0x00010203; the top byte stays zero.
uint32_t PackByteTriple(uint8_t a, uint8_t b, uint8_t c) { return (uint32_t(a) << 16) | (uint32_t(b) << 8) | c; }

bool UnpackByteTriple(uint32_t v, uint8_t& a, uint8_t& b, uint8_t& c) {
  a = uint8_t((v >> 16) & 0xFF);
  b = uint8_t((v >> 8) & 0xFF);
  c = uint8_t(v & 0xFF);
  // True when the top bit is set, which PackByteTriple never does.
  return int32_t(v) < 0;
}
