// Factories of the Excel, Word, Calc and Writer exporters. Only the Calc
// exporter is part of this build of the library; the other factories answer
// no exporter and the export call reports "Exporter not supported".
#include "sheet/exporters/calc_exporter.h"
#include "sheet/tasks/exporter.h"

namespace tblx {

std::unique_ptr<IExporter> MakeExcelExporter() { return nullptr; }
std::unique_ptr<IExporter> MakeWordExporter() { return nullptr; }
std::unique_ptr<IExporter> MakeOOoCalcExporter() { return std::make_unique<OOoCalcExporter>(); }
std::unique_ptr<IExporter> MakeOOoWriterExporter() { return nullptr; }

}  // namespace tblx
