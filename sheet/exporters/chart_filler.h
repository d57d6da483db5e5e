// Fills one embedded chart of the office suite from the task model's chart:
// diagram type, data, titles, legend, data captions, axes, lines and
// symbols. Setup builds the whole chart; UpdateData replaces only the data
// of a chart that already has its diagram (charts of a template).
#pragma once

#include "sheet/otk/chart_document.h"

namespace tblx {

class IChart;
class IChartValues;

class ChartFiller {
 public:
  ChartFiller(const otk::ServiceManager& serviceManager, const otk::ChartDocument& chart)
      : serviceManager_(serviceManager), chart_(chart) {}

  void Setup(const IChart& chart) const;
  void UpdateData(const IChartValues& values) const;

  void SetData(const IChartValues& values, const otk::Diagram& diagram) const;
  void SetMainTitle(const IChart& chart) const;
  void SetLegend(const IChart& chart) const;
  void SetDataRowFonts(const IChart& chart, const otk::Diagram& diagram) const;
  void SetupXAxis(const IChart& chart, const otk::Diagram& diagram) const;
  void SetupYAxis(const IChart& chart, const otk::Diagram& diagram) const;
  void SetupYAxisWithSecondary(const IChart& chart, const otk::Diagram& diagram) const;
  void SetupZAxis(const IChart& chart, const otk::Diagram& diagram) const;
  void SetLinesAndSymbols(const IChart& chart, const otk::Diagram& diagram) const;

 private:
  void SetupCommon(const IChart& chart, const otk::Diagram& diagram) const;
  void SetupAxis(const IChart& chart, const otk::Diagram& diagram, int index, bool secondary,
                 bool stopWhenAbsent) const;

  otk::ServiceManager serviceManager_;
  otk::ChartDocument chart_;
};

}  // namespace tblx
