// ChartValues_impl_ and its building from lvmain's ChartDataRecord.
#include "sheet/tasks/chart_values.h"

#include <cstdint>
#include <stdexcept>

#include "sheet/tasks/record_arrays.h"
#include "sheet/tasks/text_convert.h"

namespace tblx {
namespace {

// The sign has to be tested before the cast, as -1 would otherwise turn into the largest size_t
// value.
size_t StorageSize(int count) {
  if (count < 0) throw std::length_error("cannot create std::vector larger than max_size()");
  return static_cast<size_t>(count);
}

// columns x rows without wrapping around on a 32-bit size_t.
size_t CellCount(int columns, int rows) {
  size_t c = StorageSize(columns), r = StorageSize(rows);
  // Dividing avoids the very overflow being tested for, and the test of r prevents a division by
  // zero. With a 32-bit size_t and 65536 rows the limit is 8191 columns; 8192 would need exactly
  // 2^32 bytes, which wraps to 0.
  if (r != 0 && c > SIZE_MAX / sizeof(double) / r) throw std::length_error("chart data table too large");
  return c * r;
}

bool InRange(int index, int count) { return index >= 0 && index < count; }

// The constructor runs first and throws on negative or excessive counts, so the loops below work
// only with counts that have storage behind them.
template <typename C>
std::unique_ptr<ChartValues_impl_> Build(const ChartDataRecordT<C>& record) {
  auto values = std::make_unique<ChartValues_impl_>(record.columnCount, record.rowCount);
  int columns = record.columnCount, rows = record.rowCount;
  // A null entry within the array leaves just that one name empty.
  for (int c = 0; c < columns; ++c)
    if (const C* name = RecordEntryOr<const C*>(record.columnNames, c, nullptr))
      values->SetColumnName(c, WideFromRecordText(name));
  for (int r = 0; r < rows; ++r)
    if (const C* name = RecordEntryOr<const C*>(record.rowNames, r, nullptr))
      values->SetRowName(r, WideFromRecordText(name));
  // The record is laid out row after row with the column count as stride: with 3 columns, column 1
  // of row 2 is entry 2 * 3 + 1 = 7.
  if (record.values)
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < columns; ++c)
        values->SetValue(c, r, record.values[static_cast<size_t>(r) * columns + c]);
  return values;
}

}  // namespace

ChartValues_impl_::ChartValues_impl_(int columns, int rows)
    : columns_(columns),
      rows_(rows),
      columnNames_(StorageSize(columns)),
      rowNames_(StorageSize(rows)),
      values_(CellCount(columns, rows), 0.0) {}

std::wstring ChartValues_impl_::ColumnName(int column) const {
  return InRange(column, columns_) ? columnNames_[column] : std::wstring();
}

std::wstring ChartValues_impl_::RowName(int row) const {
  return InRange(row, rows_) ? rowNames_[row] : std::wstring();
}

// Both indices need their own test, because a wrong column can still hit a valid entry: with 3
// columns, column 3 of row 0 would give entry 3, the first value of row 1.
double ChartValues_impl_::Value(int column, int row) const {
  return InRange(column, columns_) && InRange(row, rows_) ? values_[static_cast<size_t>(row) * columns_ + column]
                                                          : 0.0;
}

std::unique_ptr<ChartValues_impl_> MakeChartValuesW(const ChartDataRecordW& record) { return Build(record); }
std::unique_ptr<ChartValues_impl_> MakeChartValuesA(const ChartDataRecordA& record) { return Build(record); }

}  // namespace tblx
