// dBASE files whose columns are not known in advance: files exchanged with
// other programs, work tables of scripts and the chart's and journal's
// exchange files. The table learns its columns from the file (or takes them
// from its caller or a derived type) and reads and writes rows as field
// records, which keep one typed value per column by name.
#pragma once

#include <cstdint>
#include <vector>

#include "accounting/typed_value.h"
#include "db/tables/bde_table.h"

// The waiters of the chart's and journal's exchange tables: reading a
// table, writing one.
inline constexpr uint16_t kTextReadingExchangeTable = 14346;
inline constexpr uint16_t kTextWritingExchangeTable = 14347;

// One column of an exchange table.
struct TExchangeField {
  ShortStr Name;  // upper case, at most 31 characters
  ValueType Kind = TypeNone;  // number, string, date or logical
  uint8_t Size = 0;
  uint8_t Decimals = 0;
  bool SmallInteger = false;  // a 16-bit integer column
};

inline TExchangeField ExchangeColumn(const char* name, ValueType kind, uint8_t size, uint8_t decimals) {
  TExchangeField field;
  field.Name = ShortStr(name);
  field.Kind = kind;
  field.Size = size;
  field.Decimals = decimals;
  return field;
}

class TExchangeTable;

// A row of an exchange table: values sorted by their upper-case names.
class TFieldRecord : public TDbRecord {
 public:
  static constexpr size_t kNameLimit = 31;

  TFieldRecord() = default;
  // The row at the context, one value per column; nil when a number, date
  // or logical column cannot be read.
  static TFieldRecord* CreateFromRead(TExchangeTable& table, TPositionContext& context);

  bool SetValue(const ShortStr& name, const ValueBuffer& value, ValueType kind);
  // False with the kind's default (0, 1 January 1980, empty) for a missing
  // name or a value of another kind.
  bool GetValue(const ShortStr& name, ValueBuffer& value, ValueType kind) const;
  bool WriteFields(TDbTable* table, TPositionContext& context) override;
  // Sums in hundredths; a missing value reads as 0.
  bool SetMoney(const ShortStr& name, int64_t hundredths);
  int64_t GetMoney(const ShortStr& name) const;

  int32_t Row = -1;
  TTypedValueList Values{5, 1};
  bool ValuesChanged = false;

 private:
  bool StoreValue(const ShortStr& name, const ValueBuffer& value, ValueType kind);
};

// The name as records keep it: upper case, cut to 31 characters.
ShortStr ExchangeFieldName(const ShortStr& name);

class TExchangeTable : public TBdeTable {
 public:
  enum Mode : uint8_t { kOpenExisting = 0, kCreateWhenMissing = 1, kCreateAnew = 2, kReadOnly = 3 };

  // Modes 0 and 3 open the file at once (mode 0 also takes its columns);
  // Failed tells whether that open failed.
  TExchangeTable(hBdeDb database, const ShortStr& name, uint8_t mode);

  // The fixed columns of a derived table; none in the base.
  virtual std::vector<TExchangeField> ExchangeFieldList() { return {}; }

  bool Prepare();
  bool AddField(const ShortStr& name, ValueType kind, uint8_t decimals, uint8_t size);
  ValueType FieldKind(const ShortStr& name) const;
  const TExchangeField* FindField(const ShortStr& name) const;
  int32_t RowCount();
  bool SetRow(int32_t row);
  int32_t Row() const { return RowCounter; }
  // Owned by the caller; nil beyond the last row.
  TFieldRecord* ReadRow();
  TFieldRecord* NextRow();
  bool AppendRow(TFieldRecord& record);
  bool UpdateRow(TFieldRecord& record);
  TFieldRecord* NewBlankRecord() { return new TFieldRecord; }
  // One empty value per column, dates today.
  TFieldRecord* NewRecordWithFields();
  bool SortRows(const std::vector<ShortStr>& names, int lastIndex);
  // Copies every row but skipRow (0-based; -1 keeps them all) with the
  // columns of the field list, added ones too, into a new file of that
  // name beside this one, and puts it in this file's place only when the
  // copy is whole; the table then reads its file again. On failure the
  // file is as it was and the new one is gone.
  bool RewriteFile(const ShortStr& siblingName, int32_t skipRow);
  const std::vector<TExchangeField>& FieldInfoList() const { return Fields; }

  TDbRecord* NewRecord(TPositionContext& context) override;
  TFieldDef* FieldDescriptors() override;

  bool Failed = false;

 private:
  void ColumnsFromFile();

  int32_t RowCounter = 0;
  std::vector<TExchangeField> Fields;
  uint8_t ModeValue = kOpenExisting;
  bool Prepared = false;
};
