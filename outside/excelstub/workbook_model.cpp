#include "outside/excelstub/workbook_model.h"

#include <atomic>
#include <cmath>

namespace lvexcel {

uint64_t NextStamp() {
  static std::atomic<uint64_t> stamp{0};
  return ++stamp;
}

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

double PointsOfColumnWidth(double characters) {
  if (characters <= 0) return 0;
  return (std::floor(characters * 7 + 0.5) + 5) * 0.75;
}

double RoundedColumnWidth(double characters) { return std::floor(characters * 256 + 0.5) / 256; }

bool AcceptableSheetName(const std::wstring& name) {
  if (name.empty() || name.size() > 31) return false;
  for (wchar_t c : name)
    if (c == L':' || c == L'\\' || c == L'/' || c == L'?' || c == L'*' || c == L'[' || c == L']')
      return false;
  return true;
}

}  // namespace lvexcel
