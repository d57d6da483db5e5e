// Describing and exporting computed charts.
#include "reports/chart_export.h"

#include "core/message_box.h"
#include "core/res_text.h"
#include "core/std_fonts.h"
#include "core/text_ops.h"

namespace {

// A standard font record without a face name counts as not set, and the default for that index
// takes its place.
LOGFONTA StdFontRecord(int index)
{
    const LOGFONTA &record = StdFontRecs[index];
    return record.lfFaceName[0] ? record : DefaultStdFontRec(index);
}

} // namespace

std::unique_ptr<TChartDescription> DescribeComputedChart(const TChartDefinition &definition, const TChartDoc &chart)
{
    auto description = std::make_unique<TChartDescription>();
    const int shown = chart.ShownCount();
    description->SetTitle(definition.Name);
    description->SetType(definition.Style.OfficeType);
    int flags = definition.Style.OfficeFlags;
    // With fewer than two shown series the legend is dropped, whatever the style says; flags 140
    // become 132.
    if (shown < 2)
        flags &= ~int(kOfficeFlagLegend);
    description->AddFlags(flags);
    description->AddAxisFlags(0, definition.Style.XAxisFlags);
    description->AddAxisFlags(1, definition.Style.YAxisFlags);
    if (!chart.UnitText.empty())
        description->SetAxisTitle(1, chart.UnitText);
    const LOGFONTA header = StdFontRecord(sfChartHdr), axes = StdFontRecord(sfChartXY),
                   legend = StdFontRecord(sfChartLeg);
    // Each call adds its own font entry: title 0, legend 1, data 2, then two for each axis, seven
    // in all.
    description->SetTitleFont(header);
    description->SetLegendFont(legend);
    description->SetDataFont(axes);
    for (int axis : {0, 1}) {
        description->SetAxisTitleFont(axis, axes);
        description->SetAxisFont(axis, axes);
    }

    // Hidden items are squeezed out, so k is the place in the table and items[k] the chart's own
    // item number. With item 1 of three hidden, places 0 and 1 hold items 0 and 2.
    std::vector<int> items;
    for (int item = 0; item < chart.ItemCount(); ++item)
        if (chart.Shown(item))
            items.push_back(item);
    const int orientation = chart.Orientation();
    // A chart with nothing to plot still returns its description with title, fonts and axes, only
    // without data.
    if (items.empty() || (orientation == 0 && chart.PointCount() == 0))
        return description;
    const int n = int(items.size());
    // Orientation 0 makes a column of each series and a row of each point; 1 puts the series side
    // by side in a single row; otherwise they stand as named rows of one column.
    std::unique_ptr<TChartDataTable> data = orientation == 0   ? TChartDataTable::Create(n, chart.PointCount())
                                            : orientation == 1 ? TChartDataTable::Create(n, 1)
                                                               : TChartDataTable::Create(1, n);
    if (!data)
        return description;
    for (int k = 0; k < n; ++k) {
        const int item = items[std::size_t(k)];
        double value = 0;
        if (orientation == 0) {
            data->SetColumnName(k, chart.ItemName(item));
            for (int point = 0; point < chart.PointCount(); ++point) {
                // Point labels are the same for every series, so the first pass alone writes them.
                if (k == 0)
                    data->SetRowName(point, chart.PointLabel(point));
                // The reset matters because the result of Value is not checked: a call that leaves
                // the variable alone then gives 0, not the previous point's number.
                value = 0;
                chart.Value(point, item, value);
                data->SetValue(k, point, value);
            }
        } else if (orientation == 1) {
            data->SetColumnName(k, chart.ItemName(item));
            chart.Value(0, item, value);
            data->SetValue(k, 0, value);
        } else {
            data->SetRowName(k, chart.ItemName(item));
            chart.Value(0, item, value);
            data->SetValue(0, k, value);
        }
    }
    description->SetData(std::move(data));
    return description;
}

const char *ChartTargetApplication(std::uint8_t target)
{
    switch (target) {
    case kChartTargetExcel: return "EXCEL";
    case kChartTargetWord: return "WORD";
    case kChartTargetCalc: return "OPENOFFICE CALC";
    case kChartTargetWriter: return "OPENOFFICE WRITER";
    default: return "DEFAULT";
    }
}

bool ExportChartRecord(HWND parent, std::uint8_t target, TChartDescription &description)
{
    // The record points into the description, which must therefore stay unchanged and alive until
    // the export call returns.
    const TExportChart &record = description.Flatten();
    const int result = SheetExportChart(ChartTargetApplication(target), parent, &record,
                                        SheetExportOptions.empty() ? nullptr : SheetExportOptions.c_str());
    // A cancel also returns false, but without a message, as the user already knows.
    if (result != 0 && result != kSheetCancelled)
        ShowErrorBox(nullptr, FormatShort1(LoadResString(kTextChartExportFailed), ShortStr(std::to_string(result))).View());
    return result == 0;
}

bool ExportChartToOffice(const TChartDefinition &definition, HWND parent)
{
    auto chart = TChartDoc::Create(nullptr, TChartDefRef::Create(&definition));
    // Compute has to succeed before the description is made, because that reads the shown items,
    // points and values from the chart.
    if (!chart || !chart->Compute())
        return false;
    auto description = DescribeComputedChart(chart->Definition(), *chart);
    return description && ExportChartRecord(parent, definition.Style.Target, *description);
}
