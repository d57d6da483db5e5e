// The chart of an export built in the suite's chart document: one routine
// per diagram type over a common start (diagram, data, titles, legend,
// captions, data-row fonts).
#include "sheet/exporters/chart_filler.h"

#include <string>
#include <vector>

#include "sheet/exporters/office_helpers.h"
#include "sheet/spreadsheet/export_error.h"
#include "sheet/tasks/chart.h"

namespace tblx {
namespace {

// Indexed directly by the chart's type number, so the order is fixed: type 0 creates the bar
// diagram, type 4 the donut. The range check in Setup has to follow the length of this table.
const wchar_t* const kDiagramServices[7] = {
    L"com.sun.star.chart.BarDiagram",   L"com.sun.star.chart.PieDiagram",
    L"com.sun.star.chart.XYDiagram",    L"com.sun.star.chart.AreaDiagram",
    L"com.sun.star.chart.DonutDiagram", L"com.sun.star.chart.LineDiagram",
    L"com.sun.star.chart.NetDiagram"};

// Presence, main grid, help grid and title properties of axes X, Y and Z.
const wchar_t* const kAxisProperties[3][4] = {
    {L"HasXAxis", L"HasXAxisGrid", L"HasXAxisHelpGrid", L"HasXAxisTitle"},
    {L"HasYAxis", L"HasYAxisGrid", L"HasYAxisHelpGrid", L"HasYAxisTitle"},
    {L"HasZAxis", L"HasZAxisGrid", L"HasZAxisHelpGrid", L"HasZAxisTitle"}};
// Same axis order as the rows of kAxisProperties, since SetupAxis uses one index for these getters
// and the properties: 0 is X, 1 is Y, 2 is Z.
const wchar_t* const kAxisGetters[3] = {L"getXAxis", L"getYAxis", L"getZAxis"};
const wchar_t* const kAxisTitleGetters[3] = {L"getXAxisTitle", L"getYAxisTitle", L"getZAxisTitle"};

// A missing title and one with empty text count alike; a true result also tells the caller that
// the pointer can be dereferenced.
bool HasText(const IChartTitle* title) { return title && !title->Text().empty(); }

}  // namespace

// Creates the diagram for the type, then attaches and fills it through SetupCommon before the
// type's own properties are written. A type outside 0 to 6 returns before anything is changed, so
// data, titles and legend stay as they were too.
void ChartFiller::Setup(const IChart& chart) const {
  const int type = chart.Type();
  if (type < 0 || type > 6) return;  // the suite's own diagram stays
  otk::DispatchRef made = chart_.ServiceCreateInstance(kDiagramServices[type]);
  otk::Diagram diagram(made.get(), serviceManager_);
  SetupCommon(chart, diagram);
  const int flags = chart.Flags();
  auto dim3d = [&] { otk::SetBoolProperty(diagram, L"Dim3D", (flags & kChart3D) != 0); };
  auto stacked = [&] { otk::SetBoolProperty(diagram, L"Stacked", (flags & kChartStacked) != 0); };
  auto axes = [&] {
    SetupXAxis(chart, diagram);
    SetupYAxisWithSecondary(chart, diagram);
    SetupZAxis(chart, diagram);
  };
  // Pie takes only the 3D switch, and donut (type 4) falls to the default with nothing beyond the
  // common setup. Net gets stacking and the plain Y axis, without X, Z or a secondary axis.
  switch (type) {
    case 0:
    case 3:
      dim3d();
      stacked();
      axes();
      break;
    case 1:
      dim3d();
      break;
    case 2:
    case 5:
      dim3d();
      stacked();
      axes();
      SetLinesAndSymbols(chart, diagram);
      break;
    case 6:
      stacked();
      SetupYAxis(chart, diagram);
      break;
    default:
      break;
  }
}

// Attaches the diagram before the data goes in, because SetData reads back from it how the data is
// taken. The data-row fonts come last, as they address one data row for each column that SetData
// delivered.
void ChartFiller::SetupCommon(const IChart& chart, const otk::Diagram& diagram) const {
  chart_.setDiagram(diagram);
  if (const IChartValues* values = chart.Values()) SetData(*values, diagram);
  SetMainTitle(chart);
  SetLegend(chart);
  const int flags = chart.Flags();
  // The label flags add up to one number: value 1, percent 2, text 4, so value with percent gives
  // 3. Without a label flag the property is left unwritten.
  int caption = 0;
  if (flags & kChartLabelValue) caption += 1;
  if (flags & kChartLabelText) caption += 4;
  if (flags & kChartLabelPercent) caption += 2;
  if (caption != 0) otk::SetIntProperty(diagram, L"DataCaption", caption);
  SetDataRowFonts(chart, diagram);
}

void ChartFiller::UpdateData(const IChartValues& values) const {
  otk::DispatchRef current = chart_.getDiagram();
  SetData(values, otk::Diagram(current.get(), serviceManager_));
}

void ChartFiller::SetData(const IChartValues& values, const otk::Diagram& diagram) const {
  otk::DispatchRef data = chart_.getData();
  otk::ChartDataArray array(data.get(), serviceManager_);
  const int columns = values.ColumnCount();
  const int rows = values.RowCount();
  std::vector<std::wstring> columnNames, rowNames;
  // Negative counts are clamped to 0, since converted to a size they would become huge.
  otk::DoubleRows cells(rows > 0 ? rows : 0);
  for (int c = 0; c < columns; ++c) columnNames.push_back(values.ColumnName(c));
  for (int r = 0; r < rows; ++r) {
    rowNames.push_back(values.RowName(r));
    cells[r].reserve(columns > 0 ? columns : 0);
    // Value takes the column first, while the array is built row by row: cells[2][0] holds
    // Value(0, 2).
    for (int c = 0; c < columns; ++c) cells[r].push_back(values.Value(c, r));
  }
  array.setColumnDescriptions(columnNames);
  array.setRowDescriptions(rowNames);
  array.setData(cells);
  // SetDataRowFonts counts one data row per column, so another row source fails the export. The
  // check runs after the data is written; a failure leaves the new data in the document.
  if (otk::GetIntProperty(diagram, L"DataRowSource") != 1)
    throw export_error(kResultFailed, "export failed");
}

void ChartFiller::SetMainTitle(const IChart& chart) const {
  const IChartTitle* title = chart.Title();
  const bool shown = HasText(title);
  otk::SetBoolProperty(chart_, L"HasMainTitle", shown);
  if (!shown) return;
  otk::ChartTitle object = chart_.getTitle();
  otk::SetStringProperty(object, L"String", title->Text());
  if (title->Font()) ApplyFont(*title->Font(), object);
}

void ChartFiller::SetLegend(const IChart& chart) const {
  const bool shown = (chart.Flags() & kChartLegend) != 0;
  otk::SetBoolProperty(chart_, L"HasLegend", shown);
  if (!shown) return;
  otk::ChartLegend legend = chart_.getLegend();
  if (chart.LegendFont()) ApplyFont(*chart.LegendFont(), legend);
}

void ChartFiller::SetDataRowFonts(const IChart& chart, const otk::Diagram& diagram) const {
  const IFont* font = chart.DataFont();
  const IChartValues* values = chart.Values();
  if (!font || !values) return;
  for (int i = 0; i < values->ColumnCount(); ++i)
    ApplyFont(*font, diagram.getDataRowProperties(i));
}

void ChartFiller::SetLinesAndSymbols(const IChart& chart, const otk::Diagram& diagram) const {
  const int flags = chart.Flags();
  otk::SetBoolProperty(diagram, L"Lines", (flags & kChartLines) != 0);
  otk::SetIntProperty(diagram, L"SymbolType", (flags & kChartMarkers) ? -2 : -3);
}

// Unlike Y and Z, an absent X axis does not end the setup: the getters are still asked, and an
// axis object they return gets its font.
void ChartFiller::SetupXAxis(const IChart& chart, const otk::Diagram& diagram) const {
  SetupAxis(chart, diagram, 0, false, false);
}
void ChartFiller::SetupYAxis(const IChart& chart, const otk::Diagram& diagram) const {
  SetupAxis(chart, diagram, 1, false, true);
}
void ChartFiller::SetupYAxisWithSecondary(const IChart& chart, const otk::Diagram& diagram) const {
  SetupAxis(chart, diagram, 1, true, true);
}
void ChartFiller::SetupZAxis(const IChart& chart, const otk::Diagram& diagram) const {
  SetupAxis(chart, diagram, 2, false, true);
}

// Works in two passes: grid and title switches on the diagram, then texts and fonts on the axis
// objects. The switches go first so that the title is already turned on when its object is
// fetched.
void ChartFiller::SetupAxis(const IChart& chart, const otk::Diagram& diagram, int index,
                            bool secondary, bool stopWhenAbsent) const {
  const wchar_t* const* names = kAxisProperties[index];
  const IChartAxis* axis = chart.Axis(index);
  bool present = otk::GetBoolProperty(diagram, names[0]);
  if (present && axis) {
    // Flag value 1 is the main grid and 2 the help grid, so flags of 3 show both.
    otk::SetBoolProperty(diagram, names[1], (axis->Flags() & 1) != 0);
    otk::SetBoolProperty(diagram, names[2], (axis->Flags() & 2) != 0);
    otk::SetBoolProperty(diagram, names[3], HasText(axis->Title()));
  }
  // For Y this return skips the secondary axis as well.
  if (!present && stopWhenAbsent) return;
  otk::ChartAxis axisObject =
      otk::detail::CallWrappedOrNull<otk::ChartAxis>(diagram, kAxisGetters[index]);
  otk::ChartTitle titleObject =
      otk::detail::CallWrappedOrNull<otk::ChartTitle>(diagram, kAxisTitleGetters[index]);
  otk::ChartAxis secondaryAxis;
  if (secondary)
    secondaryAxis = otk::detail::CallWrappedOrNull<otk::ChartAxis>(diagram, L"getSecondaryYAxis");
  if (axisObject.IsValid() && axis) {
    if (HasText(axis->Title())) {
      otk::SetStringProperty(titleObject, L"String", axis->Title()->Text());
      if (axis->Title()->Font()) ApplyFont(*axis->Title()->Font(), titleObject);
    }
    if (axis->Font()) ApplyFont(*axis->Font(), axisObject);
  }
  if (secondaryAxis.IsValid()) {
    // Descriptions of secondary axes sit three places after the primary ones: for Y, index 1, that
    // is Axis(4). Only the font is taken from it.
    const IChartAxis* second = chart.Axis(index + 3);
    if (second && second->Font()) ApplyFont(*second->Font(), secondaryAxis);
  }
}

}  // namespace tblx
