// The chart model of a chart task: kind, flags, title, fonts, axes and the
// data table, built once from lvmain's ChartRecord (charts have no task XML
// form) and then only read by the exporters. The chart owns its parts;
// titles and axes are never destroyed through their interfaces.
#pragma once

#include <memory>
#include <string>

#include "sheet/tasks/cell_parts.h"
#include "sheet/tasks/chart_values.h"
#include "sheet/tasks/records.h"

namespace tblx {

// IChart::Type: -1 not loaded, 0 column, 1 pie, 2 XY scatter, 3 area,
// 4 doughnut, 5 line, 6 radar. How kind and flags become the target
// application's chart type is each exporter's mapping.
enum ChartFlags {
  kChart3D = 1,
  kChartStacked = 2,
  kChartLines = 4,
  kChartLegend = 8,
  kChartLabelText = 16,
  kChartLabelValue = 32,
  kChartLabelPercent = 64,
  kChartMarkers = 128,
};

class IChartTitle {
 public:
  virtual const std::wstring& Text() const = 0;
  virtual IFont* Font() const = 0;  // from the chart's own font list, or null
  virtual int Flags() const = 0;

 protected:
  ~IChartTitle() = default;
};

class IChartAxis {
 public:
  virtual IChartTitle* Title() const = 0;
  virtual int Flags() const = 0;  // 1 major grid lines, 2 secondary grid lines
  virtual IFont* Font() const = 0;

 protected:
  ~IChartAxis() = default;
};

class IChart {
 public:
  virtual ~IChart() = default;
  virtual void LoadRecordW(const ChartRecordW* record) = 0;
  virtual void LoadRecordA(const ChartRecordA* record) = 0;
  virtual int Type() const = 0;
  virtual int Flags() const = 0;
  virtual IChartTitle* Title() const = 0;
  virtual IFont* LegendFont() const = 0;
  virtual IFont* DataFont() const = 0;
  virtual int AxisCount() const = 0;
  virtual IChartAxis* Axis(int index) const = 0;  // 0 X, 1 Y, 2 Z; null out of range
  virtual IChartValues* Values() const = 0;
};

// An empty chart (type -1) for the chart task to load once.
std::unique_ptr<IChart> CreateChart();

}  // namespace tblx
