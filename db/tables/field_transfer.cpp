// Field transfer by name: one Put serves the engine buffer (direct writes
// and key searches) and the SQL name/value pairs; Gets read the buffer.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/code_page.h"
#include "core/number_text.h"
#include "core/text_ops.h"
#include "db/engine/bde_engine.h"
#include "db/engine/bde_fields.h"
#include "db/engine/bde_result.h"
#include "db/tables/db_table.h"
#include "db/tables/money_text.h"
#include "db/tables/sql_literal.h"

namespace {

// Moves typed values between the program and table fields looked up by name. A typed put looks at
// c.Pairs first: when set, it appends a name and value for an SQL statement and leaves the record
// buffer alone. Otherwise it converts the value to the field's engine form and writes it into
// c.Buffer through the cursor. Gets work from c.Buffer, with the field descriptor deciding how the
// bytes are read. An unknown field, a missing buffer or an engine refusal comes back as false.
constexpr int kRawTextMax = 256;

// The pair is filled where it stands: every field of every row written
// comes through here.
TSqlPair& AddPair(TPositionContext& c, const ShortStr& name) {
  TSqlPair& pair = c.Pairs->emplace_back();
  pair.Name.Assign(name.View(), BDE_MAXNAME);
  return pair;
}

// Number and text are both stored, and SqlLiteralOf later picks one by kind: the number for whole
// and money values, the text for the rest.
void AddPair(TPositionContext& c, const ShortStr& name, uint16_t kind, int64_t number, std::string_view text = {}) {
  TSqlValue& value = AddPair(c, name).Value;
  value.Kind = kind;
  value.Number = number;
  value.Text.assign(text);
}

// A cursor given in the context wins over the table's own, so the same buffer code also serves
// records read through another cursor.
hBdeCur CursorOf(TDbTable& t, TPositionContext& c) { return c.Cursor ? c.Cursor : t.Cursor0(); }

// Field numbers start at 1 and FieldDescs at 0, so field 3 is FieldDescs[2]. Field 0, which
// callers treat as name not found, gives null.
const BdeFieldDesc* Desc(TDbTable& t, uint16_t field) {
  return field >= 1 && field <= t.FieldDescs.size() ? &t.FieldDescs[field - 1] : nullptr;
}

// The field's value as the engine gives it, in a buffer sized from the
// field's own descriptor (a table's fields are not trusted to be what their
// names promise).
bool ReadField(TDbTable& t, TPositionContext& c, uint16_t field, std::vector<uint8_t>& out, uint8_t& blank) {
  const BdeFieldDesc* d = Desc(t, field);
  if (!d || !c.Buffer) return false;
  // Zero filling means that bytes the engine leaves unwritten read as zeros, not as remains of an
  // earlier value.
  out.assign(FieldReadSize(*d), 0);
  hBdeCur cursor = CursorOf(t, c);
  return t.DbCheck(BdeGuarded([&] { return Bde().BdeGetField(cursor, field, c.Buffer, out.data(), &blank); }));
}

bool PutRaw(TDbTable& t, TPositionContext& c, uint16_t field, const void* value) {
  hBdeCur cursor = CursorOf(t, c);
  return t.DbCheck(BdeGuarded([&] { return Bde().BdePutField(cursor, field, c.Buffer, value); }));
}

// dBASE number fields go through the file's text with translation off; the
// cursor is left in field translation afterwards.
class UntranslatedScope {
 public:
  explicit UntranslatedScope(hBdeCur cursor) : cursor_(cursor) {
    BdeGuarded([&] { return Bde().BdeSetProp(cursor_, BDE_PROP_CUR_XLTMODE, BDE_XLT_NONE); });
  }
  // Restoring in the destructor also covers early returns, such as a failed read in GetMoneyField.
  // Otherwise later reads on this cursor would get file text where they expect translated values.
  ~UntranslatedScope() { BdeGuarded([&] { return Bde().BdeSetProp(cursor_, BDE_PROP_CUR_XLTMODE, BDE_XLT_FIELD); }); }

 private:
  hBdeCur cursor_;
};

}  // namespace

std::string SqlLiteralOf(const TSqlValue& value) {
  switch (value.Kind) {
    case BDE_PARAM_TEXT: return SqlLiteral(value.Text, '\'');
    case BDE_PARAM_WHOLE: return std::to_string(value.Number);
    case BDE_PARAM_MONEY: return MoneyToPlainText(value.Number);
  }
  // Other kinds go out unquoted, such as the BDE_PARAM_NUMBER text that PutFloatField has already
  // formatted. Outside text must therefore be stored as BDE_PARAM_TEXT to be quoted.
  return value.Text;
}

bool TDbTable::NumbersAsFileText(const TPositionContext& c) const {
  if (DriverKind != kDriverDbase) return false;
  const hBdeCur cursor = c.Cursor ? c.Cursor : Cursors[0];
  // One of the table's own cursors is settled by DriverKind alone. Any other cursor may belong to
  // a different driver, so it is checked itself.
  if (std::find(std::begin(Cursors), std::end(Cursors), cursor) != std::end(Cursors)) return true;
  return !CursorIsNotDbase(cursor);
}

bool TDbTable::TableCharsetIsOem() {
  BdeCursorProps props{};
  // With no open cursor, or when its properties cannot be read, the driver decides: dBASE counts
  // as OEM and other drivers do not.
  if (!Cursors[0] || !GetCursorProps(Cursors[0], props)) return DriverKind == kDriverDbase;
  return UpperShort(ShortStr(props.languageDriver)).View().find("866") != std::string_view::npos;
}

bool TDbTable::GetFieldRaw(TPositionContext& c, const ShortStr& name, uint16_t size, void* out) {
  // Clearing first leaves the output defined on failure and pads a short field: with size 10 and 4
  // bytes read, the last 6 stay zero.
  memset(out, 0, size);
  uint16_t field = FieldNumber(name);
  const BdeFieldDesc* d = Desc(*this, field);
  if (!d || !c.Buffer) return false;
  std::vector<uint8_t> raw;
  uint8_t blank = 0;
  if (!ReadField(*this, c, field, raw, blank)) return false;
  memcpy(out, raw.data(), std::min<size_t>(size, raw.size()));
  return true;
}

// The bytes are passed on unconverted and without a length, so the caller must supply them in the
// field's engine form. Unlike the typed puts, this one does not look at c.Pairs.
bool TDbTable::PutFieldRaw(TPositionContext& c, const ShortStr& name, const void* bytes) {
  uint16_t field = FieldNumber(name);
  if (!field || !c.Buffer) return false;
  return PutRaw(*this, c, field, bytes);
}

bool TDbTable::GetStringField(TPositionContext& c, const ShortStr& name, ShortStr& out) {
  out = ShortStr();
  uint16_t field = FieldNumber(name);
  const BdeFieldDesc* d = Desc(*this, field);
  if (!d || d->fieldType != BDE_FLD_STRING) return false;
  std::vector<uint8_t> raw;
  uint8_t blank = 0;
  if (!ReadField(*this, c, field, raw, blank)) return false;
  const char* text = reinterpret_cast<const char*>(raw.data());
  // The scan is bounded by the bytes read, so a text that fills the buffer without a terminator is
  // not overrun.
  out = ShortStr(std::string_view(text, strnlen(text, std::min<size_t>(raw.size(), kRawTextMax))));
  if (Flags & kTableOem) {
    OemToAnsiShort(out);
    return true;
  }
  if (!NativeToAnsiChecked(CursorOf(*this, c), out, WarnOnLoss != 0)) {
    // Clearing the flag after the first failure makes later reads pass false for the warning, so
    // one bad table does not warn at every record.
    WarnOnLoss = 0;
    return false;
  }
  return true;
}

bool TDbTable::PutStringField(TPositionContext& c, const ShortStr& name, const ShortStr& text) {
  if (c.Pairs) {
    // Statements are read in code page 1251 and translated by the engine
    // into the table's character set. A table whose strings are kept in 866
    // over a 1251 character set (reads convert them from 866) gets its
    // literal in 866 too, so that SQL and record writes store the same.
    if ((Flags & kTableOem) && !TableCharsetIsOem()) {
      ShortStr oem = text;
      AnsiToOemShort(oem);
      AddPair(c, name, BDE_PARAM_TEXT, 0, oem.View());
    } else {
      AddPair(c, name, BDE_PARAM_TEXT, 0, text.View());
    }
    return true;
  }
  ShortStr value = text;
  uint16_t field = FieldNumber(name);
  if (!field || !c.Buffer) return false;
  // Exactly one conversion applies: a kTableOem table is converted here, any other by its cursor's
  // character set. When the latter fails, the put stops before the buffer is changed.
  if (Flags & kTableOem) AnsiToOemShort(value);
  else if (!AnsiToNativeChecked(CursorOf(*this, c), value, true)) return false;
  std::string s = value.Str();
  // PutRaw passes no length, so the text must be zero-terminated, which c_str() ensures.
  return PutRaw(*this, c, field, s.c_str());
}

bool TDbTable::GetDateField(TPositionContext& c, const ShortStr& name, DayNumber& out) {
  out = kNoDate;
  uint16_t field = FieldNumber(name);
  const BdeFieldDesc* d = Desc(*this, field);
  if (!d || d->fieldType != BDE_FLD_DATE) return false;
  std::vector<uint8_t> raw;
  uint8_t blank = 0;
  if (!ReadField(*this, c, field, raw, blank)) return false;
  int32_t date = 0;
  memcpy(&date, raw.data(), sizeof date);
  out = blank ? kNoDate : EngineDateToDay(date);
  // A blank date and a failed read both return false here. Callers that must tell them apart use
  // ReadDateField.
  return out != kNoDate;
}

bool TDbTable::ReadDateField(TPositionContext& c, const ShortStr& name, DayNumber& out) {
  out = kNoDate;
  uint16_t field = FieldNumber(name);
  const BdeFieldDesc* d = Desc(*this, field);
  if (!d || d->fieldType != BDE_FLD_DATE) return false;
  std::vector<uint8_t> raw;
  uint8_t blank = 0;
  if (!ReadField(*this, c, field, raw, blank)) return false;
  // A blank field is a successful read with out left at kNoDate, so false means that the read
  // failed or the stored value is no date.
  if (blank) return true;
  int32_t date = 0;
  memcpy(&date, raw.data(), sizeof date);
  out = EngineDateToDay(date);
  return out != kNoDate;
}

bool TDbTable::PutDateField(TPositionContext& c, const ShortStr& name, DayNumber day) {
  if (c.Pairs) {
    ShortStr text;
    BdeDatePicture(day, text);
    AddPair(c, name, BDE_PARAM_TEXT, 0, text.View());
    return true;
  }
  uint16_t field = FieldNumber(name);
  if (!field || !c.Buffer) return false;
  int32_t date = DayToEngineDate(day);
  // An engine date of 0 stands for no date and is sent as a null pointer, which the BDE takes as a
  // request to blank the field.
  return PutRaw(*this, c, field, date ? static_cast<const void*>(&date) : nullptr);
}

bool TDbTable::GetIntFieldByName(TPositionContext& c, const ShortStr& name, int32_t& out) {
  out = 0;
  const BdeFieldDesc* d = Desc(*this, FieldNumber(name));
  if (!d || !c.Buffer) return false;
  return GetIntFieldDesc(!NumbersAsFileText(c), CursorOf(*this, c), *d, out, c.Buffer);
}

bool TDbTable::PutIntFieldByName(TPositionContext& c, const ShortStr& name, int32_t value) {
  if (c.Pairs) {
    AddPair(c, name, BDE_PARAM_WHOLE, value);
    return true;
  }
  const BdeFieldDesc* d = Desc(*this, FieldNumber(name));
  if (!d || !c.Buffer) return false;
  return PutIntFieldDesc(!NumbersAsFileText(c), CursorOf(*this, c), *d, value, c.Buffer);
}

bool TDbTable::GetSmallIntField(TPositionContext& c, const ShortStr& name, int16_t& out) {
  int32_t value = 0;
  bool ok = GetIntFieldByName(c, name, value);
  // The low 16 bits are kept as they are, so 65535 written by PutWordField comes back as -1 with
  // the same bits.
  out = ok ? static_cast<int16_t>(value & 0xFFFF) : 0;
  return ok;
}

// Paradox keeps the 16-bit value, dBASE a number: PutIntField goes by the
// field's type either way.
bool TDbTable::PutWordField(TPositionContext& c, const ShortStr& name, uint16_t value) {
  return PutIntFieldByName(c, name, value);
}

bool TDbTable::GetMoneyField(TPositionContext& c, const ShortStr& name, int64_t& out) {
  out = 0;
  uint16_t field = FieldNumber(name);
  const BdeFieldDesc* d = Desc(*this, field);
  if (!d || !c.Buffer) return false;
  hBdeCur cursor = CursorOf(*this, c);
  uint8_t blank = 0;
  if (NumbersAsFileText(c) && (d->fieldType == BDE_FLD_FLOAT || d->fieldType == BDE_FLD_BCD)) {
    // The scope must be open before ReadField, because the translation mode decides whether the
    // buffer receives digits or a binary number.
    UntranslatedScope scope(cursor);
    std::vector<uint8_t> raw;
    if (!ReadField(*this, c, field, raw, blank)) return false;
    const char* text = reinterpret_cast<const char*>(raw.data());
    std::string_view v(text, strnlen(text, 32));
    // An all-blank number field is empty, which counts as success with zero. MoneyFromText would
    // refuse such text.
    if (v.find_first_not_of(' ') == std::string_view::npos) return true;
    return MoneyFromText(v, out);
  }
  std::vector<uint8_t> raw;
  if (!ReadField(*this, c, field, raw, blank)) return false;
  if (blank) return true;
  if (d->fieldType == BDE_FLD_BCD) return BcdToMoney(raw.data(), out);
  if (d->fieldType == BDE_FLD_FLOAT) {
    double value;
    memcpy(&value, raw.data(), 8);
    // The limit keeps the product below in range: 9.0e16 times 100 is 9.0e18, just under the
    // int64_t maximum of about 9.22e18.
    if (!std::isfinite(value) || std::fabs(value) > 9.0e16) return false;
    // Rounding is needed because a product can land just below the whole hundredth: 0.29 * 100.0
    // gives 28.999999999999996, which must become 29.
    out = std::llround(value * 100.0);
    return true;
  }
  int32_t whole = 0;
  if (!GetIntFieldDesc(!NumbersAsFileText(c), cursor, *d, whole, c.Buffer)) return false;
  // Whole-number fields hold full units, so 12 becomes 1200. Widening before the multiplication
  // avoids a 32-bit overflow.
  out = int64_t(whole) * 100;
  return true;
}

bool TDbTable::PutMoneyField(TPositionContext& c, const ShortStr& name, int64_t hundredths) {
  if (c.Pairs) {
    AddPair(c, name, BDE_PARAM_MONEY, hundredths);
    return true;
  }
  uint16_t field = FieldNumber(name);
  const BdeFieldDesc* d = Desc(*this, field);
  if (!d || !c.Buffer) return false;
  hBdeCur cursor = CursorOf(*this, c);
  if (NumbersAsFileText(c) && (d->fieldType == BDE_FLD_FLOAT || d->fieldType == BDE_FLD_BCD)) {
    std::string text = MoneyToFieldText(hundredths, d->units1, d->units2);
    // Empty text means the amount does not fit the field's width or decimals. Leaving here keeps
    // the old field value and does not touch the translation mode.
    if (text.empty()) return false;
    UntranslatedScope scope(cursor);
    return PutRaw(*this, c, field, text.c_str());
  }
  if (d->fieldType == BDE_FLD_BCD) {
    uint8_t bcd[BDE_BCD_SIZE];
    // A value that cannot be converted with the field's decimals is refused before anything is
    // written.
    if (!MoneyToBcd(bcd, uint16_t(d->units2), hundredths)) return false;
    return PutRaw(*this, c, field, bcd);
  }
  double value = double(hundredths) / 100.0;
  return PutRaw(*this, c, field, &value);
}

bool TDbTable::PutFloatField(TPositionContext& c, const ShortStr& name, double value) {
  if (c.Pairs) {
    // A whole quantity (the usual one) is its digits, as the plain format
    // prints every whole number below 10^15 (-0 as 0), without the trip
    // through printf.
    if (std::fabs(value) < 1e15 && std::trunc(value) == value) {
      AddPair(c, name, BDE_PARAM_WHOLE, static_cast<long long>(value));
    } else {
      ShortStr plain;
      FloatToTextPlain(plain, value);
      AddPair(c, name, BDE_PARAM_NUMBER, 0, plain.View());
    }
    return true;
  }
  uint16_t field = FieldNumber(name);
  if (!field || !c.Buffer) return false;
  return PutRaw(*this, c, field, &value);
}

bool TDbTable::GetLogicalField(TPositionContext& c, const ShortStr& name, bool& out) {
  out = false;
  std::vector<uint8_t> raw;
  uint8_t blank = 0;
  if (!ReadField(*this, c, FieldNumber(name), raw, blank)) return false;
  // A nonzero bit in either byte of the 16-bit logical counts as true. A blank field gives false
  // but is still a successful read.
  out = !blank && (raw[0] | raw[1]) != 0;
  return true;
}

bool TDbTable::PutLogicalField(TPositionContext& c, const ShortStr& name, bool flag) {
  if (c.Pairs) {
    AddPair(c, name, BDE_PARAM_TEXT, 0, flag ? "T" : "F");
    return true;
  }
  uint16_t field = FieldNumber(name);
  if (!field || !c.Buffer) return false;
  // The engine's logical is 16 bits wide. Passing the address of the one-byte bool would let it
  // read past the variable.
  int16_t value = flag ? 1 : 0;
  return PutRaw(*this, c, field, &value);
}
