// The data table a chart plots: each column one series named by its column
// name, each row one category named by its row name. Used by the chart model
// and by chart substitutions, which own it; never destroyed through
// IChartValues.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "sheet/tasks/records.h"

namespace tblx {

class IChartValues {
 public:
  virtual int ColumnCount() const = 0;
  virtual int RowCount() const = 0;
  virtual std::wstring ColumnName(int column) const = 0;  // empty out of range
  virtual std::wstring RowName(int row) const = 0;
  virtual double Value(int column, int row) const = 0;    // 0.0 out of range

 protected:
  ~IChartValues() = default;
};

class ChartValues_impl_ final : public IChartValues {
 public:
  // A negative count fails with std::length_error, as a storage request
  // of that size would.
  ChartValues_impl_(int columns, int rows);

  int ColumnCount() const override { return columns_; }
  int RowCount() const override { return rows_; }
  std::wstring ColumnName(int column) const override;
  std::wstring RowName(int row) const override;
  double Value(int column, int row) const override;

  void SetColumnName(int column, std::wstring name) { columnNames_[column] = std::move(name); }
  void SetRowName(int row, std::wstring name) { rowNames_[row] = std::move(name); }
  void SetValue(int column, int row, double value) { values_[static_cast<size_t>(row) * columns_ + column] = value; }

 private:
  int columns_, rows_;
  std::vector<std::wstring> columnNames_;
  std::vector<std::wstring> rowNames_;
  std::vector<double> values_;  // row after row
};

// From a ChartDataRecord. An absent name array leaves the names empty and
// an absent value array the values 0.0: nothing beyond the record is read.
std::unique_ptr<ChartValues_impl_> MakeChartValuesW(const ChartDataRecordW& record);
std::unique_ptr<ChartValues_impl_> MakeChartValuesA(const ChartDataRecordA& record);
inline std::unique_ptr<ChartValues_impl_> MakeChartValues(const ChartDataRecordW& r) { return MakeChartValuesW(r); }
inline std::unique_ptr<ChartValues_impl_> MakeChartValues(const ChartDataRecordA& r) { return MakeChartValuesA(r); }

}  // namespace tblx
