// Cell borders in Excel: the three property setters that serve a single
// Border and a whole Borders collection alike, and the record of a border
// the table step clears once it knows no neighbour draws it.
#pragma once

#include <cstdint>

#include "sheet/exporters/excel_calls.h"

namespace tblx {

// Each takes its own reference and value and lets both go before it
// returns, also when it fails; a null border raises E_POINTER, sending
// nothing.
void SetExcelBorderColor(DispatchRef border, Variant value);
void SetExcelBorderLineStyle(DispatchRef border, Variant value);
void SetExcelBorderWeight(DispatchRef border, Variant value);

// Excel border indexes the table step uses.
enum ExcelBorderIndex : int32_t { kEdgeLeft = 7, kEdgeTop = 8, kEdgeBottom = 9, kEdgeRight = 10 };
constexpr int32_t kLineStyleNone = -4142;

class ExcelBorderReset {
 public:
  ExcelBorderReset(DispatchRef range, int32_t index) : range_(std::move(range)), index_(index) {}
  // LineStyle of the range's border at the index := none.
  void Apply() const;
  int32_t index() const { return index_; }

 private:
  DispatchRef range_;
  int32_t index_;
};

}  // namespace tblx
