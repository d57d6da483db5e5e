// Charts in Calc: a chart export builds one embedded chart on a new sheet,
// a chart template fill replaces the data of charts the template holds.
// The chart contents themselves are the chart filler's.
#include "sheet/exporters/calc_exporter.h"
#include "sheet/exporters/calc_shapes.h"
#include "sheet/exporters/chart_filler.h"
#include "sheet/exporters/export_texts.h"
#include "sheet/spreadsheet/export_error.h"
#include "sheet/tasks/chart.h"
#include "sheet/tasks/chart_subst.h"
#include "sheet/tasks/number_text.h"
#include "sheet/tasks/task.h"

namespace tblx {
namespace {

constexpr unsigned kPreparingChartsText = 1015;
constexpr unsigned kChartSheetText = 1021;

// 150 mm x 90 mm.
constexpr otk::Size kChartSize = {15000, 9000};

otk::ChartDocument ChartOf(const otk::OLE2Shape& shape, const otk::ServiceManager& serviceManager) {
  otk::DispatchRef model = shape.getModel();
  return otk::ChartDocument(model.get(), serviceManager);
}

}  // namespace

void OOoCalcExporter::ExportChart(IChartTask& task) {
  SetStatusText(kPreparingChartsText);
  MakeSession();
  NewDocument(*session_, LoadResourceText(kChartSheetText));
  otk::Spreadsheet sheet = session_->CurrentSheet();
  if (!sheet.IsValid()) throw export_error(kResultFailed, "export failed");
  otk::OLE2Shape shape = otk::OLE2Shape::Create(serviceManager_, session_->Document());
  sheet.getDrawPage().add(shape);
  shape.setSize(kChartSize);
  shape.setCLSID(kChartClassId);
  otk::ChartDocument chart = ChartOf(shape, serviceManager_);
  if (!chart.IsValid() || !task.Chart()) throw export_error(kResultFailed, "export failed");
  CheckCancel();
  ChartFiller(serviceManager_, chart).Setup(*task.Chart());
  Save(*task.Options());
}

void OOoCalcExporter::FillChartTemplate(IFillChartTask& task) {
  const IChartSubstSet* substitutions = task.ChartSubstSet();
  const int count = substitutions ? substitutions->Count() : 0;
  MakeSession();
  OpenTemplate(*session_, task.TemplatePath(), count > 0);
  if (count > 0) {
    SetStatusText(kFillingText);
    for (int i = 0; i < count; ++i) {
      SetStatusPosition((i + 1) * 100 / count);
      const IChartSubst* substitution = substitutions->Item(i);
      if (!substitution || substitution->Tag().empty()) continue;
      otk::Spreadsheet sheet = session_->CurrentSheet();
      if (!sheet.IsValid()) throw export_error(kResultFailed, "export failed");
      otk::OLE2Shape shape = FindChartShape(sheet, substitution->Tag());
      if (!shape.IsValid()) continue;
      otk::ChartDocument chart = ChartOf(shape, serviceManager_);
      // A substitution without a data table leaves its chart as it is.
      if (chart.IsValid() && substitution->Values())
        ChartFiller(serviceManager_, chart).UpdateData(*substitution->Values());
      CheckCancel();
    }
  }
  Save(*task.Options());
}

}  // namespace tblx
