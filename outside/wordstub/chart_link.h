// Embedded charts are Excel's: their workbook comes from the Excel
// stand-in (lvexcel.dll beside this module), filled with the chart's data
// from the document and giving them back when it is deactivated.
#pragma once

#include <windows.h>
#include <oaidl.h>

#include <cstdint>

namespace lvword {

// The workbook of the chart shape (a new reference); refuses when the
// Excel stand-in is not there.
IDispatch* ChartWorkbook(int32_t document, int32_t shape);

}  // namespace lvword
