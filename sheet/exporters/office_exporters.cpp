// Factories of the Word, Calc and Writer exporters. Of these the Calc and
// Writer exporters are part of this build of the library; the Word factory
// answers no exporter and the export call reports "Exporter not supported".
// The Excel exporter has its own file.
#include "sheet/exporters/calc_exporter.h"
#include "sheet/exporters/writer_exporter.h"
#include "sheet/tasks/exporter.h"

namespace tblx {

std::unique_ptr<IExporter> MakeWordExporter() { return nullptr; }
std::unique_ptr<IExporter> MakeOOoCalcExporter() { return std::make_unique<OOoCalcExporter>(); }
std::unique_ptr<IExporter> MakeOOoWriterExporter() { return std::make_unique<OOoWriterExporter>(); }

}  // namespace tblx
