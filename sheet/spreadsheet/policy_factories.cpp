// Factories of the spreadsheet back ends, both built in. A test program may
// install its own factory in place of both.
#include "sheet/spreadsheet/calc_policy.h"
#include "sheet/spreadsheet/excel_policy.h"
#include "sheet/spreadsheet/policy.h"

#include "sheet/tasks/app_table.h"

namespace tblx {
namespace {

SpreadSheetPolicyFactory g_factory = nullptr;

std::unique_ptr<ISpreadSheetPolicy> FromFactory(int appId) {
  return std::unique_ptr<ISpreadSheetPolicy>(g_factory ? g_factory(appId) : nullptr);
}

}  // namespace

std::unique_ptr<ISpreadSheetPolicy> MakeMsExcelSpreadSheetPolicy() {
  return g_factory ? FromFactory(kAppExcel) : NewMsExcelSpreadSheetPolicy();
}
std::unique_ptr<ISpreadSheetPolicy> MakeOOoCalcSpreadSheetPolicy() {
  return g_factory ? FromFactory(kAppCalc) : NewOOoCalcSpreadSheetPolicy();
}

void SetSpreadSheetPolicyFactory(SpreadSheetPolicyFactory factory) { g_factory = factory; }

}  // namespace tblx

extern "C" void __stdcall lvsheet_SetSpreadSheetPolicyFactory(tblx::SpreadSheetPolicyFactory factory) {
  tblx::SetSpreadSheetPolicyFactory(factory);
}
