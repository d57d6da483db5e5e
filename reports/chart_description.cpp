// The chart description and its data table.
#include "reports/chart_description.h"

#include <cmath>
#include <cstring>
#include <new>

#include "reports/export_records.h"

namespace {

std::string WithLineFeeds(std::string text)
{
    for (char &c : text)
        if (c == '\r')
            c = '\n';
    return text;
}

} // namespace

// All names start as null and all values as 0, so cells that are never set still export as
// numbers. Zero columns or rows are allowed.
std::unique_ptr<TChartDataTable> TChartDataTable::Create(int columns, int rows)
{
    if (columns < 0 || rows < 0)
        return nullptr;
    try {
        auto table = std::make_unique<TChartDataTable>();
        table->ColumnNames.assign(std::size_t(columns), nullptr);
        table->RowNames.assign(std::size_t(rows), nullptr);
        table->Values.assign(std::size_t(columns) * std::size_t(rows), 0.0);
        return table;
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
}

void TChartDataTable::SetColumnName(int column, const std::string &name)
{
    if (column >= 0 && column < Columns())
        ColumnNames[std::size_t(column)] = Texts.emplace_back(WithLineFeeds(name)).c_str();
}

void TChartDataTable::SetRowName(int row, const std::string &name)
{
    if (row >= 0 && row < Rows())
        RowNames[std::size_t(row)] = Texts.emplace_back(WithLineFeeds(name)).c_str();
}

void TChartDataTable::SetValue(int column, int row, double value)
{
    // Values lie row by row: with 3 columns, column 1 of row 2 is at 1 + 2 * 3 = 7.
    if (column >= 0 && column < Columns() && row >= 0 && row < Rows())
        Values[std::size_t(column) + std::size_t(row) * ColumnNames.size()] = value;
}

// Only pointers are handed out, so the table must outlive the record; empty arrays are passed as
// null.
void TChartDataTable::Flatten(TExportChartValues &out) const
{
    out.columnCount = Columns();
    out.rowCount = Rows();
    out.columnNames = Columns() ? ColumnNames.data() : nullptr;
    out.rowNames = Rows() ? RowNames.data() : nullptr;
    out.values = Values.empty() ? nullptr : Values.data();
}

TChartDescription::TChartDescription()
{
    // Here -1 means no font, since 0 is the index of the first font added.
    Record.legendFont = -1;
    Record.dataFont = -1;
}

const char *TChartDescription::Keep(const std::string &text)
{
    // Empty text becomes null, which makes Flatten leave out the title record.
    return text.empty() ? nullptr : Texts.emplace_back(WithLineFeeds(text)).c_str();
}

void TChartDescription::SetTitle(const std::string &text) { Title = Keep(text); }

// Asking for axis 2 first also creates axes 0 and 1 with defaults. The pointer holds only until
// the list grows again, so callers use it at once.
TChartDescription::TAxis *TChartDescription::AxisAt(int axis)
{
    if (axis < 0 || axis > 2)
        return nullptr;
    while (int(Axes.size()) <= axis)
        Axes.emplace_back();
    return &Axes[std::size_t(axis)];
}

void TChartDescription::SetAxisTitle(int axis, const std::string &text)
{
    if (TAxis *a = AxisAt(axis))
        a->Title = Keep(text);
}

void TChartDescription::SetAxisTitleFont(int axis, const LOGFONTA &font)
{
    if (TAxis *a = AxisAt(axis))
        a->TitleFont = AddFont(font);
}

void TChartDescription::AddAxisFlags(int axis, int bits)
{
    if (TAxis *a = AxisAt(axis))
        a->Flags |= bits;
}

void TChartDescription::SetAxisFont(int axis, const LOGFONTA &font)
{
    if (TAxis *a = AxisAt(axis))
        a->Font = AddFont(font);
}

int TChartDescription::AddFont(const LOGFONTA &font)
{
    // The face name may fill its whole array without a closing zero, hence the bounded length.
    // Equal fonts are not merged; each call adds an entry.
    const std::string face(font.lfFaceName, strnlen(font.lfFaceName, LF_FACESIZE));
    Fonts.push_back(ExportFontFromLogFont(font, face.empty() ? nullptr : FaceNames.emplace_back(face).c_str()));
    return int(Fonts.size()) - 1;
}

const TExportChart &TChartDescription::Flatten()
{
    // Both arrays get their full size before any address is taken, because growing them later
    // would leave the axis records pointing at freed memory. Everything is rebuilt from the
    // collected parts, so Flatten can be called again after changes.
    FlatAxisTitles.assign(Axes.size(), TExportChartTitle{});
    FlatAxes.assign(Axes.size(), TExportChartAxis{});
    for (std::size_t i = 0; i < Axes.size(); ++i) {
        FlatAxisTitles[i] = {Axes[i].Title, Axes[i].TitleFont, 0};
        // A title font set without title text has no effect, as the axis then carries no title
        // record.
        FlatAxes[i] = {Axes[i].Title ? &FlatAxisTitles[i] : nullptr, Axes[i].Flags, Axes[i].Font};
    }
    Record.fontCount = int(Fonts.size());
    Record.fonts = Fonts.empty() ? nullptr : Fonts.data();
    Record.axisCount = int(FlatAxes.size());
    Record.axes = FlatAxes.empty() ? nullptr : FlatAxes.data();
    FlatTitle = {Title, TitleFont, 0};
    Record.title = Title ? &FlatTitle : nullptr;
    if (Data)
        Data->Flatten(FlatValues);
    Record.data = Data ? &FlatValues : nullptr;
    return Record;
}
