// Field access and value conversions on engine cursors.
#include "db/engine/bde_fields.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/date_text.h"
#include "core/message_box.h"
#include "core/res_text.h"
#include "core/text_ops.h"
#include "db/engine/bde_engine.h"
#include "db/engine/bde_result.h"

namespace {

// Reads and writes field values on open engine cursors and converts between the engine's forms and
// the program's integers, day numbers, money and text. Field access starts from a descriptor: the
// by-number methods look it up through GetFieldDescs and hand over to the Desc methods, which
// callers holding a descriptor can use directly. Engine calls run under BdeGuarded; where a
// failure should be shown, the code then goes through Checked, while the date conversions fall
// back to an empty date without that check. Floating and BCD numbers of dBASE tables are read
// along a path of their own, as text.
bool Checked(uint16_t rc) { return CheckBdeResult(rc); }

// The descriptor of one field, or false.
bool FieldDesc(hBdeCur cursor, uint16_t field, BdeFieldDesc& out) {
  std::vector<BdeFieldDesc> descs;
  // Field numbers start at 1 and the vector at 0, so field 3 is descs[2]. Zero and numbers past
  // the end are refused before the index is formed.
  if (field == 0 || !GetFieldDescs(cursor, descs) || field > descs.size()) return false;
  out = descs[field - 1];
  return true;
}

bool IsFloatStored(uint16_t type) { return type == BDE_FLD_FLOAT || type == BDE_FLD_BCD; }

}  // namespace

size_t FieldReadSize(const BdeFieldDesc& desc) {
  // A width of zero or below counts as none, so the cast cannot turn a negative into a huge size.
  size_t width = desc.units1 > 0 ? size_t(desc.units1) : 0;
  return std::max<size_t>({desc.length, width, BDE_BCD_SIZE}) + 8;
}

namespace {

// Switches the cursor's translate mode for a while and puts the old one back.
class TranslateModeScope {
 public:
  TranslateModeScope(hBdeCur cursor, uint32_t mode) : cursor_(cursor) {
    uint32_t old = 0;
    uint16_t len = 0;
    // The mode is switched only when the old one could be read and differs; otherwise changed_
    // stays false and the destructor has nothing to undo. A failed switch is not reported, and the
    // read then runs in the mode already set.
    if (BdeGuarded([&] { return Bde().BdeGetProp(cursor, BDE_PROP_CUR_XLTMODE, &old, sizeof old, &len); }) == BDE_OK &&
        old != mode) {
      old_ = old;
      changed_ = BdeGuarded([&] { return Bde().BdeSetProp(cursor, BDE_PROP_CUR_XLTMODE, mode); }) == BDE_OK;
    }
  }
  ~TranslateModeScope() {
    // Runs on each way out of the reading method, early returns included. BdeGuarded is noexcept,
    // so no exception can leave the destructor.
    if (changed_) BdeGuarded([&] { return Bde().BdeSetProp(cursor_, BDE_PROP_CUR_XLTMODE, old_); });
  }

 private:
  hBdeCur cursor_;
  uint32_t old_ = 0;
  bool changed_ = false;
};

ShortStr TableNameOf(hBdeCur cursor) {
  BdeCursorProps props{};
  return GetCursorProps(cursor, props) ? ShortStr(props.tableName) : ShortStr();
}

// Converts into a local buffer and replaces text only after a call that succeeded without loss, so
// on false the caller still has its original text.
bool ConvertChecked(hBdeCur cursor, ShortStr& text, bool warn, bool toAnsi) {
  char out[2 * 256 + 4] = {};
  uint8_t loss = 0;
  std::string in = text.Str();
  uint16_t rc = BdeGuarded([&] {
    return toAnsi ? Bde().BdeNativeToAnsi(cursor, out, sizeof out, in.c_str(), static_cast<uint32_t>(in.size()), &loss)
                  : Bde().BdeAnsiToNative(cursor, out, sizeof out, in.c_str(), static_cast<uint32_t>(in.size()), &loss);
  });
  if (!CheckBdeResult(rc)) return false;
  if (loss) {
    if (warn) {
      // show what would be kept: for writing, the text converted back
      ShortStr shown = toAnsi ? ShortStr(out) : text;
      if (!toAnsi) {
        char back[2 * 256 + 4] = {};
        uint8_t ignored = 0;
        // The converted text is in the table's character set and cannot be shown as it is. If
        // converting it back fails, the box shows the text as the caller gave it.
        if (BdeGuarded([&] {
              return Bde().BdeNativeToAnsi(cursor, back, sizeof back, out, static_cast<uint32_t>(strlen(out)), &ignored);
            }) == BDE_OK)
          shown = ShortStr(back);
      }
      ShowWarningBox(nullptr, FormatShort2(LoadResString(kTextDataLoss), shown, TableNameOf(cursor)).View());
    }
    return false;
  }
  text = ShortStr(out);
  return true;
}

}  // namespace

bool GetCursorProps(hBdeCur cursor, BdeCursorProps& props) {
  props = BdeCursorProps{};
  return Checked(BdeGuarded([&] { return Bde().BdeGetCursorProps(cursor, &props); }));
}

bool GetFieldDescs(hBdeCur cursor, std::vector<BdeFieldDesc>& out) {
  out.clear();
  BdeCursorProps props{};
  if (!GetCursorProps(cursor, props)) return false;
  out.resize(props.fieldCount);
  // A cursor without fields is a success with an empty list; returning here avoids handing the
  // engine the data pointer of an empty vector.
  if (props.fieldCount == 0) return true;
  if (!Checked(BdeGuarded([&] { return Bde().BdeGetFieldDescs(cursor, out.data()); }))) {
    out.clear();
    return false;
  }
  return true;
}

uint16_t FieldNumberByName(hBdeCur cursor, const ShortStr& name) {
  std::vector<BdeFieldDesc> descs;
  // A failed read answers 0 just as an absent name does; the box already shown is the difference.
  if (!GetFieldDescs(cursor, descs)) return 0;
  ShortStr wanted = UpperShort(name);
  for (const BdeFieldDesc& d : descs)
    if (UpperShort(ShortStr(d.name)) == wanted) return d.fieldNum;
  return 0;
}

uint32_t CursorRecordCount(hBdeCur cursor) {
  uint32_t count = 0;
  // 0 can mean an empty table or a failed call, so callers cannot tell the two apart from the
  // number.
  return Checked(BdeGuarded([&] { return Bde().BdeGetRecordCount(cursor, &count); })) ? count : 0;
}

bool AllocRecordBuffer(hBdeCur cursor, std::vector<uint8_t>& buffer) {
  BdeCursorProps props{};
  if (!GetCursorProps(cursor, props)) return false;
  // A record size of 0 still gives one byte, so data() points at real storage.
  buffer.assign(props.recordSize ? props.recordSize : 1, 0);
  return true;
}

bool IsNotDbaseDriver(const ShortStr& driverName) { return UpperShort(driverName) != "DBASE"; }

bool CursorIsNotDbase(hBdeCur cursor) {
  BdeCursorProps props{};
  // The result is not tested. GetCursorProps clears props first, so if the failed call filled in
  // no driver type, the empty name counts as not dBASE.
  GetCursorProps(cursor, props);
  return IsNotDbaseDriver(ShortStr(props.driverType));
}

bool GetIntField(bool notDbase, hBdeCur cursor, uint16_t field, int32_t& value, const void* buffer) {
  value = 0;
  BdeFieldDesc desc{};
  if (!FieldDesc(cursor, field, desc)) return false;
  return GetIntFieldDesc(notDbase, cursor, desc, value, buffer);
}

bool GetIntFieldDesc(bool notDbase, hBdeCur cursor, const BdeFieldDesc& desc, int32_t& value, const void* buffer) {
  value = 0;
  uint16_t field = desc.fieldNum;
  uint8_t blank = 0;
  // room for whatever the field holds: its own length or its text form
  std::vector<uint8_t> raw(FieldReadSize(desc), 0);
  // Two paths: binary values for other drivers and for dBASE fields not stored as float or BCD,
  // text for the rest. In both, a blank field is a success with value 0.
  if (notDbase || !IsFloatStored(desc.fieldType)) {
    // a failed read is no value; only a blank field reads as 0
    if (!Checked(BdeGuarded([&] { return Bde().BdeGetField(cursor, field, buffer, raw.data(), &blank); }))) return false;
    if (blank) return true;
    if (desc.fieldType == BDE_FLD_INT16 || desc.fieldType == BDE_FLD_UINT16) {
      int16_t v16;
      memcpy(&v16, raw.data(), 2);
      // The same two bytes read differently by type: 0xFFFF is -1 as signed and 65535 as unsigned.
      value = desc.fieldType == BDE_FLD_INT16 ? v16 : static_cast<uint16_t>(v16);
    } else if (desc.fieldType == BDE_FLD_FLOAT) {
      double d;
      memcpy(&d, raw.data(), 8);
      // The range is tested before rounding, because a NaN, an infinity or too large a number has
      // no int32_t form. Fractions are then rounded half away from zero: 2.5 gives 3 and -2.5
      // gives -3.
      if (!std::isfinite(d) || std::fabs(d) > 2147483647.0) return false;
      value = static_cast<int32_t>(std::llround(d));
    } else if (desc.fieldType == BDE_FLD_INT32 || desc.fieldType == BDE_FLD_UINT32) {
      memcpy(&value, raw.data(), 4);
    } else {
      return false;  // not a number field
    }
    return true;
  }
  // dBASE numbers are read as the file's text, without translation
  TranslateModeScope scope(cursor, BDE_XLT_NONE);
  if (!Checked(BdeGuarded([&] { return Bde().BdeGetField(cursor, field, buffer, raw.data(), &blank); }))) return false;
  // The text ends at the first zero byte or after 32 characters, whichever comes first, so it need
  // not be terminated.
  std::string s(reinterpret_cast<const char*>(raw.data()), strnlen(reinterpret_cast<const char*>(raw.data()), 32));
  size_t first = s.find_first_not_of(' ');
  if (blank || first == std::string::npos) return true;
  s = s.substr(first, s.find_last_not_of(' ') - first + 1);
  char* end = nullptr;
  double d = strtod(s.c_str(), &end);
  // The whole trimmed text must be one integral number: "  42 " gives 42 and "12.0" gives 12,
  // while "12a" and "12.5" are refused. Unlike the binary path, this one does not round.
  if (end != s.c_str() + s.size() || d != std::floor(d) || std::fabs(d) > 2147483647.0) return false;
  value = static_cast<int32_t>(d);
  return true;
}

bool GetIntFieldOf(hBdeCur cursor, uint16_t field, const void* buffer, int32_t& value) {
  return GetIntField(CursorIsNotDbase(cursor), cursor, field, value, buffer);
}

bool PutIntField(bool notDbase, hBdeCur cursor, uint16_t field, int32_t value, void* buffer) {
  BdeFieldDesc desc{};
  if (!FieldDesc(cursor, field, desc)) return false;
  return PutIntFieldDesc(notDbase, cursor, desc, value, buffer);
}

bool PutIntFieldDesc(bool notDbase, hBdeCur cursor, const BdeFieldDesc& desc, int32_t value, void* buffer) {
  uint16_t field = desc.fieldNum;
  uint8_t raw[8] = {};
  // These fields take the value as an 8-byte double, the largest form written here, which is why
  // raw has eight bytes.
  if (desc.fieldType == BDE_FLD_FLOAT || (!notDbase && IsFloatStored(desc.fieldType))) {
    double d = value;
    memcpy(raw, &d, 8);
  } else if (desc.fieldType == BDE_FLD_INT16 || desc.fieldType == BDE_FLD_UINT16) {
    // Only the low 16 bits are stored, so the caller must keep the value in the field's range:
    // 70000 would be written as 4464.
    int16_t v16 = static_cast<int16_t>(value);
    memcpy(raw, &v16, 2);
  } else {
    memcpy(raw, &value, 4);
  }
  return Checked(BdeGuarded([&] { return Bde().BdePutField(cursor, field, buffer, raw); }));
}

bool PutIntFieldOf(hBdeCur cursor, uint16_t field, int32_t value, void* buffer) {
  return PutIntField(CursorIsNotDbase(cursor), cursor, field, value, buffer);
}

// Writes the value into an initialised key record, searches for it with BdeSetToKey, then fetches
// the next record to land on the match. The search follows the cursor's current index, so that
// index must be the one on the given field.
bool SeekIntKey(bool notDbase, hBdeCur cursor, uint16_t field, int32_t value) {
  std::vector<uint8_t> key;
  if (!AllocRecordBuffer(cursor, key)) return false;
  BdeGuarded([&] { return Bde().BdeInitRecord(cursor, key.data()); });
  if (!PutIntField(notDbase, cursor, field, value, key.data())) return false;
  uint16_t rc = BdeGuarded([&] { return Bde().BdeSetToKey(cursor, BDE_KEY_EQ, 0, 0, 0, key.data()); });
  // Tested before Checked, which has no silent case for this code and would show a box for an
  // ordinary missing key.
  if (rc == BDE_RECNOTFOUND) return false;
  if (!Checked(rc)) return false;
  std::vector<uint8_t> buffer(key.size());
  rc = BdeGuarded([&] { return Bde().BdeGetNextRecord(cursor, BDE_NOLOCK, buffer.data(), nullptr); });
  if (rc == BDE_EOF || rc == BDE_RECNOTFOUND) return false;
  return Checked(rc);
}

int32_t DayToEngineDate(DayNumber day) {
  if (day == kNoDate) return 0;
  int d = 0, m = 0, y = 0;
  DecodeDayNumber(day, d, m, y);
  int32_t date = 0;
  // A day the engine refuses becomes 0, the same value as for no date, and the refusal itself is
  // not shown.
  if (BdeGuarded([&] { return Bde().BdeDateEncode(uint16_t(m), uint16_t(d), int16_t(y), &date); }) != BDE_OK) return 0;
  return date;
}

DayNumber EngineDateToDay(int32_t date) {
  uint16_t m = 0, d = 0;
  int16_t y = 0;
  if (BdeGuarded([&] { return Bde().BdeDateDecode(date, &m, &d, &y); }) != BDE_OK) return kNoDate;
  // Decoding may succeed and still give parts that form no calendar day, so they are checked
  // before EncodeDayNumber sees them.
  if (!IsValidDate(d, m, y)) return kNoDate;
  return EncodeDayNumber(d, m, y);
}

void BdeDatePicture(DayNumber day, ShortStr& out) {
  BdeDateFormat format{};
  // The result is not used: if the call fails and leaves the format zeroed, the picture is
  // "mm/dd/yy".
  BdeGuarded([&] { return Bde().BdeGetDateFormat(&format); });
  // Every date of every row written goes through here: the picture is made
  // once per date format, not once per value (the format's members are all
  // single bytes, so comparing its bytes compares them).
  static_assert(sizeof(BdeDateFormat) == 9, "a date format of single bytes, without padding");
  static BdeDateFormat madeFor{};
  static ShortStr made;
  static bool have = false;
  // The flag is needed because an all-zero format would match the initial madeFor before a picture
  // exists.
  if (!have || std::memcmp(&madeFor, &format, sizeof format) != 0) {
    // With mode 1, a four-digit year and "." as separator, "dd/mm/yy" grows to "dd/mm/yyyy" and
    // then becomes "dd.mm.yyyy".
    std::string picture = format.mode == 1 ? "dd/mm/yy" : format.mode == 2 ? "yy/mm/dd" : "mm/dd/yy";
    if (format.fourDigitYear) picture.insert(picture.find('y'), "yy");
    std::string sep = format.separator[0] ? std::string(format.separator, strnlen(format.separator, 3)) : "/";
    if (sep != "/") {
      std::string replaced;
      // A separator can be up to three characters long, so the picture is rebuilt instead of
      // changed in place.
      for (char c : picture) replaced += c == '/' ? sep : std::string(1, c);
      picture = replaced;
    }
    made = ShortStr(picture);
    madeFor = format;
    have = true;
  }
  FormatDateByPicture(made, day, out);
}

// Byte 0 holds the digit count; byte 1 holds the decimal places in its low six bits and the sign
// in its top bit. The digits follow two to a byte, high half first. The money stays 0 whenever the
// answer is false.
bool BcdToMoney(const uint8_t* bcd, Money& money) {
  money = 0;
  if (!bcd) return false;
  int precision = bcd[0];
  int places = bcd[1] & 0x3F;
  bool negative = (bcd[1] & 0x80) != 0;
  if (precision > 64) return false;
  std::string digits;
  for (int i = 0; i < precision; ++i) {
    uint8_t b = bcd[2 + i / 2];
    int digit = (i % 2 == 0) ? (b >> 4) : (b & 0x0F);
    if (digit > 9) return false;
    digits += char('0' + digit);
  }
  // to hundredths exactly: places beyond two are rounded off half away from
  // zero, missing places filled with zeros
  bool roundUp = false;
  if (places > 2) {
    size_t keep = digits.size() > size_t(places - 2) ? digits.size() - (places - 2) : 0;
    roundUp = keep < digits.size() && digits[keep] >= '5';
    digits.resize(keep);
  } else {
    // Four digits 1234 with one place mean 123.4; one zero is added and the result is 12340
    // hundredths.
    digits.append(2 - places, '0');
  }
  // Leading zeros go first, so the length test below counts significant digits and a number padded
  // to 32 digits can pass.
  size_t first = digits.find_first_not_of('0');
  digits = first == std::string::npos ? std::string() : digits.substr(first);
  // Nineteen digits, even all nines, fit in uint64_t, so the loop and the increment below cannot
  // wrap.
  if (digits.size() > 19) return false;
  uint64_t value = 0;
  for (char c : digits) value = value * 10 + uint64_t(c - '0');
  if (roundUp) ++value;
  if (value > uint64_t(INT64_MAX)) return false;
  money = negative ? -static_cast<Money>(value) : static_cast<Money>(value);
  return true;
}

// Writes a fixed form of 32 digits, right-aligned with leading zeros. With two places, 12345
// hundredths end in the bytes 01 23 45.
bool MoneyToBcd(uint8_t* bcd, uint16_t places, Money money) {
  if (!bcd || places > 63) return false;
  memset(bcd, 0, BDE_BCD_SIZE);
  bcd[0] = 32;
  bcd[1] = static_cast<uint8_t>(places);
  bool negative = money < 0;
  // Negating in unsigned arithmetic also works for the lowest int64_t, whose positive counterpart
  // does not fit the signed type.
  uint64_t value = negative ? 0ULL - static_cast<uint64_t>(money) : static_cast<uint64_t>(money);
  for (int p = 2; p > places; --p) value = value / 10 + (value % 10 >= 5 ? 1 : 0);
  std::string digits = std::to_string(value);
  if (places > 2) digits.append(places - 2, '0');
  // With 20 places, 18 zeros are appended, which leaves room for 14 digits of value. By now the
  // buffer has been cleared and its header written, so a refusal does not preserve the old
  // contents.
  if (digits.size() > 32) return false;
  digits.insert(0, 32 - digits.size(), '0');
  // The sign is set after rounding, so -30 hundredths written with no places become a plain zero,
  // not a negative one.
  if (negative && value != 0) bcd[1] |= 0x80;
  for (int i = 0; i < 32; i += 2) bcd[2 + i / 2] = uint8_t(((digits[i] - '0') << 4) | (digits[i + 1] - '0'));
  return true;
}

bool NativeToAnsiChecked(hBdeCur cursor, ShortStr& text, bool warn) { return ConvertChecked(cursor, text, warn, true); }
bool AnsiToNativeChecked(hBdeCur cursor, ShortStr& text, bool warn) { return ConvertChecked(cursor, text, warn, false); }
