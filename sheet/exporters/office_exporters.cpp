// Factories of the Word, Calc and Writer exporters. The Excel exporter has
// its own file.
#include "sheet/exporters/calc_exporter.h"
#include "sheet/exporters/word_exporter.h"
#include "sheet/exporters/writer_exporter.h"
#include "sheet/tasks/exporter.h"

namespace tblx {

std::unique_ptr<IExporter> MakeWordExporter() { return std::make_unique<WordExporter>(); }
std::unique_ptr<IExporter> MakeOOoCalcExporter() { return std::make_unique<OOoCalcExporter>(); }
std::unique_ptr<IExporter> MakeOOoWriterExporter() { return std::make_unique<OOoWriterExporter>(); }

}  // namespace tblx
