// Field records and exchange tables on the database layer's direct dBASE
// access.
#include "accounting/exchange_table.h"

#include <cmath>
#include <cstring>
#include <memory>

#include "accounting/money.h"
#include "core/message_box.h"
#include "core/path_names.h"
#include "core/res_text.h"
#include "core/text_ops.h"
#include "db/engine/bde_engine.h"
#include "db/engine/bde_fields.h"
#include "db/engine/table_structure.h"

namespace {

// Reads and writes dBASE rows as records that hold one typed value per column name. Prepare is the
// gate: it opens or creates the file and replaces the column list with what the file really has,
// and reading, appending, updating, sorting and rewriting go through it first. That column list
// then drives both directions, CreateFromRead filling a record from the cursor's buffer and
// WriteFields putting one back. Columns for a new file must therefore be added before Prepare
// runs; columns added afterwards exist only in the list until RewriteFile builds a file with them.
// RowCounter is the 0-based position that SetRow, NextRow, AppendRow and UpdateRow share.
constexpr uint16_t kTextUnsupportedField = 14709;
constexpr DayNumber kDefaultDay = 29219;  // 1 January 1980

// Number columns of two decimals hold sums: they go through the file's
// decimal text as exact hundredths, never through a binary float.
bool IsMoneyColumn(const TExchangeField& field) {
  return field.Kind == TypeNumber && !field.SmallInteger && field.Decimals == 2;
}

void DefaultValue(ValueBuffer& value, ValueType kind) {
  value.Clear();
  if (kind == TypeDate) value.SetDate(kDefaultDay);
}

}  // namespace

// Lists and lookups compare names in this form, so two names that agree in their first 31
// characters, whatever their case, are the same column.
ShortStr ExchangeFieldName(const ShortStr& name) {
  ShortStr upper = UpperShort(name);
  if (upper.View().size() <= TFieldRecord::kNameLimit) return upper;
  return ShortStr(upper.View().substr(0, TFieldRecord::kNameLimit));
}

// ---- field records -----------------------------------------------------------

bool TFieldRecord::StoreValue(const ShortStr& name, const ValueBuffer& value, ValueType kind) {
  // An existing entry is overwritten in place and a new one joins the list only after it took its
  // value, so a failed call never adds a half-made entry.
  const ShortStr key = ExchangeFieldName(name);
  if (TTypedValue* existing = Values.Find(key.View())) return existing->SetValue(value, kind);
  TTypedValue* fresh = TTypedValue::Create(key.View(), kind);
  if (!fresh) return false;
  if (!fresh->SetValue(value, kind)) {
    DisposeObject(fresh);
    return false;
  }
  Values.AddItem(fresh);
  return true;
}

// Marks the record as changed, which StoreValue leaves to its caller: a row just read from the
// file goes through StoreValue and so counts as unchanged.
bool TFieldRecord::SetValue(const ShortStr& name, const ValueBuffer& value, ValueType kind) {
  if (!StoreValue(name, value, kind)) return false;
  ValuesChanged = true;
  return true;
}

bool TFieldRecord::SetMoney(const ShortStr& name, Money hundredths) {
  ValueBuffer value;
  // 1234 hundredths are kept as the number 12.34; GetMoney turns them back into 1234.
  value.SetNumber(static_cast<long double>(hundredths) / 100.0L);
  return SetValue(name, value, TypeNumber);
}

Money TFieldRecord::GetMoney(const ShortStr& name) const {
  ValueBuffer value;
  GetValue(name, value, TypeNumber);
  return MoneyToHundredths(value.Number());
}

bool TFieldRecord::GetValue(const ShortStr& name, ValueBuffer& value, ValueType kind) const {
  const TTypedValue* found = const_cast<TTypedValueList&>(Values).Find(ExchangeFieldName(name).View());
  if (found) {
    // A copy of the wanted kind, because the text fallback below still has to test the caller's
    // kind.
    ValueType type = kind;
    if (TypedValueGetValue(*found, value, type)) return true;
    // Other kinds than the wanted one read as their text.
    if (IsStringKind(kind)) {
      ValueBuffer own;
      found->GetValue(own, type);
      ShortStr text;
      ValueToText(own, type, text);
      value.Clear();
      value.Text = text;
      return true;
    }
  }
  // The value is filled even when the result is false, so callers that ignore the result, such as
  // WriteFields and GetMoney, still get something usable.
  DefaultValue(value, kind);
  return false;
}

TFieldRecord* TFieldRecord::CreateFromRead(TExchangeTable& table, TPositionContext& context) {
  // Owned here until the last column is stored; an early return on a failed column frees the
  // partly filled record.
  auto record = std::make_unique<TFieldRecord>();
  record->Table = &table;
  for (const TExchangeField& field : table.FieldInfoList()) {
    ValueBuffer value;
    bool read = true;
    switch (field.Kind) {
      case TypeNumber: {
        // Field numbers count from 1 and 0 means not found, hence the minus one. The type in the
        // file, not the column's kind, decides how the raw bytes are read below.
        const uint16_t number = table.FieldNumber(field.Name);
        const uint16_t type = number ? table.FieldDescs[number - 1].fieldType : 0;
        if (IsMoneyColumn(field)) {
          // Sums read from their decimal text, exact to the hundredth.
          Money hundredths = 0;
          read = table.GetMoneyField(context, field.Name, hundredths);
          value.SetNumber(static_cast<long double>(hundredths) / 100.0L);
          break;
        }
        // Eight bytes hold the widest number handled here. The bytes are copied out by memcpy
        // because the buffer has no guaranteed alignment for the wider types.
        uint8_t raw[8] = {};
        read = table.GetFieldRaw(context, field.Name, sizeof raw, raw);
        long double x = 0;
        if (type == BDE_FLD_INT16) { int16_t v; std::memcpy(&v, raw, 2); x = v; }
        else if (type == BDE_FLD_UINT16) { uint16_t v; std::memcpy(&v, raw, 2); x = v; }
        else if (type == BDE_FLD_INT32) { int32_t v; std::memcpy(&v, raw, 4); x = v; }
        else if (type == BDE_FLD_UINT32) { uint32_t v; std::memcpy(&v, raw, 4); x = v; }
        else { double v; std::memcpy(&v, raw, 8); x = std::isfinite(v) ? v : 0; }
        value.SetNumber(x);
        break;
      }
      // The result of the read is not looked at, so a text column that cannot be read does not
      // discard the row as the other kinds do.
      case TypeString:
        table.GetStringField(context, field.Name, value.Text);
        break;
      case TypeDate: {
        DayNumber day = kNoDate;
        // A blank date is no failure: it reads as no date.
        read = table.ReadDateField(context, field.Name, day);
        value.SetDate(day);
        break;
      }
      case TypeLogical: {
        bool flag = false;
        read = table.GetLogicalField(context, field.Name, flag);
        value.SetLogical(flag);
        break;
      }
      default:
        break;
    }
    if (!read || !record->StoreValue(field.Name, value, field.Kind)) return nullptr;
  }
  return record.release();
}

// Writes a value for every column of the table's list, not only for those the record holds: a
// column without a value gets its kind's default, a date 1 January 1980. To change one column of a
// row, start from the record read from it.
bool TFieldRecord::WriteFields(TDbTable* table, TPositionContext& context) {
  if (!TDbRecord::WriteFields(table, context)) return false;
  auto* exchange = dynamic_cast<TExchangeTable*>(table);
  if (!exchange) return false;
  for (const TExchangeField& field : exchange->FieldInfoList()) {
    ValueBuffer value;
    GetValue(field.Name, value, field.Kind);
    bool put = true;
    switch (field.Kind) {
      case TypeNumber:
        if (field.SmallInteger) {
          const long double x = value.Number();
          // Clamped before the conversion, as a larger number does not fit 16 bits: 40000 is
          // written as 32767. In between, halves round away from zero, 2.5 to 3 and -2.5 to -3.
          const int16_t small = x >= 32767.0L ? int16_t(32767) : x <= -32768.0L ? int16_t(-32768) : int16_t(std::lround(double(x)));
          put = exchange->PutFieldRaw(context, field.Name, &small);
        } else if (IsMoneyColumn(field)) {
          put = exchange->PutMoneyField(context, field.Name, MoneyToHundredths(value.Number()));
        } else {
          put = exchange->PutFloatField(context, field.Name, double(value.Number()));
        }
        break;
      case TypeString:
        // A text longer than its column is cut by the engine; the rest goes on.
        exchange->PutStringField(context, field.Name, value.Text);
        break;
      case TypeDate:
        put = exchange->PutDateField(context, field.Name, value.Date());
        break;
      case TypeLogical:
        put = exchange->PutLogicalField(context, field.Name, value.Logical());
        break;
      default:
        break;
    }
    if (!put) return false;
  }
  // Reached only when each column was put; after a failure the record still counts as changed.
  ValuesChanged = false;
  return true;
}

// ---- exchange tables ------------------------------------------------------------

namespace {

// kCreateAnew carries the create-if-missing flag as well, so it differs from kCreateWhenMissing
// only by kTableAlwaysCreate.
uint16_t ModeFlags(uint8_t mode) {
  uint16_t flags = kTableDirect | kTableDbase | kTableNoOpen;
  switch (mode) {
    case TExchangeTable::kCreateWhenMissing: return flags | kTableCreateIfMissing;
    case TExchangeTable::kCreateAnew: return flags | kTableCreateIfMissing | kTableAlwaysCreate;
    case TExchangeTable::kReadOnly: return flags | kTableReadOnly;
    default: return flags;
  }
}

}  // namespace

// The two creating modes do nothing here, which leaves the caller time to add columns before
// Prepare makes the file. A read-only table is opened but not yet prepared; its columns are taken
// at the first Prepare.
TExchangeTable::TExchangeTable(hBdeDb database, const ShortStr& name, uint8_t mode)
    : TBdeTable(database, name, ModeFlags(mode)), ModeValue(mode) {
  if (mode == kOpenExisting) {
    Failed = !Prepare();
  } else if (mode == kReadOnly) {
    Failed = !Open(false);
  }
}

// Rebuilds the list from the open file and drops whatever AddField put there. A column of an
// unsupported type is reported and left out, so the list can be shorter than FieldDescs;
// RewriteFile relies on that difference.
void TExchangeTable::ColumnsFromFile() {
  Fields.clear();
  for (const BdeFieldDesc& desc : FieldDescs) {
    TExchangeField field;
    field.Name = ExchangeFieldName(ShortStr(desc.name));
    field.Size = uint8_t(desc.units1);
    field.Decimals = uint8_t(desc.units2);
    switch (desc.fieldType) {
      case BDE_FLD_STRING: field.Kind = TypeString; break;
      case BDE_FLD_DATE: field.Kind = TypeDate; break;
      case BDE_FLD_LOGICAL: field.Kind = TypeLogical; break;
      case BDE_FLD_INT16:
      case BDE_FLD_UINT16:
        field.Kind = TypeNumber;
        field.SmallInteger = true;
        break;
      case BDE_FLD_INT32:
      case BDE_FLD_FLOAT:
      case BDE_FLD_UINT32: field.Kind = TypeNumber; break;
      default:
        ShowInfoBox(nullptr, (LoadResString(kTextUnsupportedField) + " " + field.Name.View()).View());
        continue;
    }
    Fields.push_back(field);
  }
}

bool TExchangeTable::Prepare() {
  if (Prepared) return true;
  // A cursor may already be open, as in read-only mode; then only the columns are still to be
  // taken.
  if (!Cursor0() && !Open(ModeValue == kCreateWhenMissing || ModeValue == kCreateAnew)) return false;
  ColumnsFromFile();
  Prepared = true;
  // Made anew once: opening it again keeps its rows.
  if (ModeValue == kCreateAnew) {
    // Flags must follow the mode, since they were worked out from it in the constructor; otherwise
    // the next open would still carry kTableAlwaysCreate.
    ModeValue = kCreateWhenMissing;
    Flags = ModeFlags(ModeValue);
  }
  return true;
}

// Changes the list only, not the file. False for a name already there after upper-casing and
// cutting.
bool TExchangeTable::AddField(const ShortStr& name, ValueType kind, uint8_t decimals, uint8_t size) {
  if (FindField(name)) return false;
  TExchangeField field;
  field.Name = ExchangeFieldName(name);
  field.Kind = kind;
  field.Size = size;
  field.Decimals = decimals;
  Fields.push_back(field);
  return true;
}

const TExchangeField* TExchangeTable::FindField(const ShortStr& name) const {
  const ShortStr key = ExchangeFieldName(name);
  for (const TExchangeField& field : Fields)
    if (field.Name == key) return &field;
  return nullptr;
}

ValueType TExchangeTable::FieldKind(const ShortStr& name) const {
  const TExchangeField* field = FindField(name);
  return field ? field->Kind : TypeNone;
}

// A table that cannot be prepared counts as empty, so a result of 0 does not prove that the file
// was opened.
int32_t TExchangeTable::RowCount() { return Prepare() ? int32_t(GetRecordCount()) : 0; }

bool TExchangeTable::SetRow(int32_t row) {
  // Going to the start needs no row count, so it does not open or create the file before its
  // columns are complete.
  if (!Prepared && row <= 0) {
    RowCounter = row;
    return true;
  }
  // A row equal to the count is accepted: it is the position behind the last row, where ReadRow
  // gives nil.
  if (row > RowCount()) return false;
  RowCounter = row;
  return true;
}

TFieldRecord* TExchangeTable::ReadRow() {
  if (!Prepare() || RowCounter < 0 || RowCounter >= RowCount()) return nullptr;
  // The cast rests on NewRecord, which builds nothing but field records for this table.
  return static_cast<TFieldRecord*>(FetchRecordAt(RowCounter, 0));
}

TFieldRecord* TExchangeTable::NextRow() {
  TFieldRecord* record = ReadRow();
  // The record remembers its own row while the counter moves on: from 3, the record gets Row 3 and
  // the counter becomes 4. On nil the counter stays where it was.
  if (record) record->Row = RowCounter++;
  return record;
}

bool TExchangeTable::AppendRow(TFieldRecord& record) {
  if (!Prepare()) return false;
  // The count before appending is the 0-based row of the new record: with 5 rows present it
  // becomes row 5. The counter then stands on that row, not behind it.
  const int32_t before = RowCount();
  if (AppendRecord(&record) != kInsertOk) return false;
  record.Row = before;
  RowCounter = before;
  return true;
}

bool TExchangeTable::UpdateRow(TFieldRecord& record) {
  if (!Prepare()) return false;
  // A record from NextRow carries its row, so it is updated there although the counter has moved
  // on. One without a row goes to the counter's position.
  const int32_t row = record.Row == -1 ? RowCounter : record.Row;
  if (row < 0 || row >= RowCount()) return false;
  hBdeCur cursor = Cursor0();
  std::vector<uint8_t> buffer;
  if (!AllocRecordBuffer(cursor, buffer)) return false;
  // The engine's begin position lies before the first record, so the relative step is row + 1: row
  // 0 is one step. The old row is read into the buffer first, and columns outside the list keep
  // their bytes when it is written back.
  BdeGuarded([&] { return Bde().BdeSetToBegin(cursor); });
  if (!DbCheck(BdeGuarded([&] { return Bde().BdeGetRelativeRecord(cursor, row + 1, BDE_NOLOCK, buffer.data(), nullptr); })))
    return false;
  TPositionContext context;
  context.Cursor = cursor;
  context.Buffer = buffer.data();
  if (!record.WriteFields(this, context)) return false;
  const bool written = DbCheck(BdeGuarded([&] { return Bde().BdeModifyRecord(cursor, buffer.data(), 1); }));
  Flush();
  return written;
}

TFieldRecord* TExchangeTable::NewRecordWithFields() {
  Prepare();
  auto* record = new TFieldRecord;
  for (const TExchangeField& field : Fields) {
    ValueBuffer value;
    if (field.Kind == TypeDate) value.SetDate(Today());
    record->SetValue(field.Name, value, field.Kind);
  }
  // SetValue marked the record as changed for each column; the blank row starts out unchanged.
  record->ValuesChanged = false;
  return record;
}

bool TExchangeTable::SortRows(const std::vector<ShortStr>& names, int lastIndex) {
  if (!Prepare()) return false;
  // Cached records belong to row positions that the sort is about to change.
  FlushRecordCache();
  return SortInPlace(names, lastIndex);
}

bool TExchangeTable::RewriteFile(const ShortStr& siblingName, int32_t skipRow) {
  if (!Prepare()) return false;
  ShortStr folder, sibling = siblingName;
  ExtractDirPart(TableName, folder);
  if (!folder.Empty()) {
    AddBackslashOrDrive(folder, folder);
    sibling = ShortStr(folder.Str() + siblingName.Str());
  }
  // With the same name, dropSibling would delete this very file. Case is ignored because Windows
  // file names do not distinguish it.
  if (UpperShort(sibling) == UpperShort(TableName)) return false;
  const int32_t counter = RowCounter;
  const auto dropSibling = [&] {
    BdeGuarded([&] { return Bde().BdeDeleteTable(Database, sibling.Str().c_str(), "DBASE"); });
  };
  // Removes what an earlier run may have left under that name; the result is ignored since usually
  // there is nothing to delete.
  dropSibling();
  bool whole = false;
  {
    TExchangeTable copy(Database, sibling, kCreateAnew);
    // Must come before ColumnsFromFile, which drops added columns from this table's own list. The
    // copy is created from the full list, and rows read without a value for an added column get
    // its default there.
    copy.Fields = Fields;
    // Rows are read with the columns the file has; a file with columns
    // this table cannot carry is not written anew (they would be lost).
    ColumnsFromFile();
    const int32_t rows = RowCount();
    whole = Fields.size() == FieldDescs.size() && copy.Prepare();
    for (int32_t row = 0; whole && row < rows; ++row) {
      TDbRecord* record = FetchRecordAt(row, 0);
      auto* fields = dynamic_cast<TFieldRecord*>(record);
      // The skipped row must still be readable, but it is not appended. With 10 rows and skipRow 3
      // the check below expects 9 rows in the copy; with -1 it expects 10.
      whole = fields != nullptr && (row == skipRow || copy.AppendRow(*fields));
      DisposeObject(record);
    }
    whole = whole && copy.RowCount() == rows - (skipRow >= 0 && skipRow < rows ? 1 : 0);
    copy.Close();
  }
  if (whole) {
    // The engine copies the new file beside this one and replaces it only
    // when that copy is whole; it also forgets what it knew of the old file.
    Close();
    Prepared = false;
    hBdeCur source = 0;
    whole = DbCheck(BdeGuarded([&] {
      return Bde().BdeOpenTable(Database, sibling.Str().c_str(), "DBASE", nullptr, nullptr, 0, BDE_READONLY,
                                BDE_SHARED, BDE_XLT_NONE, 0, &source);
    }));
    if (whole)
      whole = DbCheck(BdeGuarded([&] { return Bde().BdeBatchCopy(source, Database, TableName.Str().c_str(), "DBASE"); }));
    // Closed before dropSibling runs again, as an open cursor would stand in the way of deleting
    // the file.
    if (source) BdeGuarded([&] { return Bde().BdeCloseCursor(&source); });
  }
  dropSibling();
  // The columns are those of the file now in place, new or old.
  Close();
  Prepared = false;
  Fields.clear();
  const bool reopened = Prepare();
  FlushRecordCache();
  // A new field keeps the walk where it was; a deleted row starts it again.
  RowCounter = whole && skipRow < 0 && counter <= RowCount() ? counter : 0;
  return whole && reopened;
}

TDbRecord* TExchangeTable::NewRecord(TPositionContext& context) { return TFieldRecord::CreateFromRead(*this, context); }

TFieldDef* TExchangeTable::FieldDescriptors() {
  std::vector<TExchangeField> columns = Fields.empty() ? ExchangeFieldList() : Fields;
  if (Fields.empty()) Fields = columns;
  TFieldDef* list = nullptr;
  // Walked from the last column to the first, because each new definition is put in front of the
  // list so far; the result is in column order.
  for (auto field = columns.rbegin(); field != columns.rend(); ++field) {
    uint16_t type = 0;
    switch (field->Kind) {
      case TypeNumber: type = BDE_FLD_FLOAT; break;
      case TypeString: type = BDE_FLD_STRING; break;
      case TypeDate: type = BDE_FLD_DATE; break;
      case TypeLogical: type = BDE_FLD_LOGICAL; break;
      default: continue;
    }
    list = NewFieldDef(field->Name, type, field->Size, list, 0, field->Decimals);
  }
  return list;
}
