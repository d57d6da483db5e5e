// Factories of the Word, Calc and Writer exporters. These automation
// exporters are not part of this build of the library, so each factory
// answers no exporter and the export call reports "Exporter not supported".
// The Excel exporter has its own file.
#include "sheet/tasks/exporter.h"

namespace tblx {

std::unique_ptr<IExporter> MakeWordExporter() { return nullptr; }
std::unique_ptr<IExporter> MakeOOoCalcExporter() { return nullptr; }
std::unique_ptr<IExporter> MakeOOoWriterExporter() { return nullptr; }

}  // namespace tblx
