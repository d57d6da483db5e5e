// The spreadsheet back end (policy) behind a spreadsheet handle, and the
// factories the environment creates it through. Its operations join with
// the Excel and Calc back ends; the environment only creates and hands on.
#pragma once

#include <memory>

namespace tblx {

class ISpreadSheetPolicy {
 public:
  virtual ~ISpreadSheetPolicy() = default;
};

// Each answers no back end while the library is built without it.
std::unique_ptr<ISpreadSheetPolicy> MakeMsExcelSpreadSheetPolicy();
std::unique_ptr<ISpreadSheetPolicy> MakeOOoCalcSpreadSheetPolicy();

}  // namespace tblx
