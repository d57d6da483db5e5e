// Factories of the spreadsheet back ends. The Excel and Calc back ends are
// not part of this build, so both answer no back end and the spreadsheet
// interface reports "Application not supported.".
#include "sheet/spreadsheet/policy.h"

namespace tblx {

std::unique_ptr<ISpreadSheetPolicy> MakeMsExcelSpreadSheetPolicy() { return nullptr; }
std::unique_ptr<ISpreadSheetPolicy> MakeOOoCalcSpreadSheetPolicy() { return nullptr; }

}  // namespace tblx
