/*
 * Works out, from the sparse data a Sheet holds, which format, size and position apply to a cell,
 * and classifies Excel chart types and sheet names. NextStamp numbers puts in rising order, and
 * Effective compares those numbers to find the latest. Columns and rows without an entry take the
 * standard size, on which LeftOf and TopOf build their offsets.
 */
#include "outside/excelstub/workbook_model.h"

#include <atomic>
#include <cmath>

namespace lvexcel {

uint64_t NextStamp() {
  static std::atomic<uint64_t> stamp{0};
  return ++stamp;
}

// The cell's own entry is the first candidate and a layer replaces it only with a higher stamp, so
// a cell put after a wide put keeps its value. Null means nothing was put there.
const PropValue* Sheet::Effective(int32_t row, int32_t column, Prop prop) const {
  const PropValue* found = nullptr;
  auto cell = cells.find({row, column});
  if (cell != cells.end()) {
    auto own = cell->second.props.find(prop);
    if (own != cell->second.props.end()) found = &own->second;
  }
  for (const Layer& layer : layers)
    if (layer.prop == prop && layer.rect.Holds(row, column) &&
        (!found || layer.value.stamp > found->stamp))
      found = &layer.value;
  return found;
}

double Sheet::ColumnWidth(int32_t column) const {
  auto found = columnWidths.find(column);
  return found == columnWidths.end() ? kStandardColumnWidth : found->second;
}

double Sheet::RowHeight(int32_t row) const {
  auto found = rowHeights.find(row);
  return found == rowHeights.end() ? kStandardRowHeight : found->second;
}

double Sheet::LeftOf(int32_t column) const {
  double points = 0;
  for (int32_t c = 1; c < column; ++c) points += PointsOfColumnWidth(ColumnWidth(c));
  return points;
}

double Sheet::TopOf(int32_t row) const {
  double points = (row - 1) * kStandardRowHeight;
  // Corrects the standard heights for the rows set above: with row 1 at 20 points, row 3 begins at
  // 25.5 + 7.25 = 32.75.
  for (const auto& [r, height] : rowHeights)
    if (r < row) points += height - kStandardRowHeight;
  return points;
}

double PointsOfColumnWidth(double characters) {
  if (characters <= 0) return 0;
  // The standard 8.43 characters round to 59 pixels; 5 more make 64, so 48 points.
  return (std::floor(characters * 7 + 0.5) + 5) * 0.75;
}

double RoundedColumnWidth(double characters) { return std::floor(characters * 256 + 0.5) / 256; }

ChartFamily FamilyOf(int32_t t) {
  switch (t) {
    case 51: case 52: case 53: case 54: case 55: case 57: case 58: case 59: case 60: case 61: case 62:
      return ChartFamily::kBar;
    case 5: case -4102: case 69: case 70: return ChartFamily::kPie;
    case -4169: case 72: case 73: case 74: case 75: return ChartFamily::kScatter;
    case 1: case 76: case 77: case 78: case 79: case -4098: return ChartFamily::kArea;
    case -4120: case 80: return ChartFamily::kDoughnut;
    case 4: case 63: case 64: case 65: case 66: case 67: case -4101: return ChartFamily::kLine;
    case 81: case 82: case -4151: return ChartFamily::kRadar;
    default: return ChartFamily::kUnknown;
  }
}

bool IsThreeD(int32_t t) {
  return t == 54 || t == 55 || t == -4102 || t == 70 || t == -4098 || t == 78 || t == 79 || t == -4101;
}

bool AcceptableSheetName(const std::wstring& name) {
  if (name.empty() || name.size() > 31) return false;
  for (wchar_t c : name)
    if (c == L':' || c == L'\\' || c == L'/' || c == L'?' || c == L'*' || c == L'[' || c == L']')
      return false;
  return true;
}

}  // namespace lvexcel
