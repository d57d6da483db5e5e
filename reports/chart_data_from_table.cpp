// A table substitution as chart data.
#include "reports/chart_data_from_table.h"

#include <cmath>

#include "core/number_text.h"

std::unique_ptr<TChartDataTable> ChartDataFromTable(const TTableSubst &table)
{
    // Column 0 holds the row names, so 4 columns give 3 series; a table without columns gives -1,
    // which Create refuses with nil.
    const int series = table.ColumnCount() - 1;
    const int rows = int(table.Rows.size());
    auto data = TChartDataTable::Create(series, rows);
    if (!data)
        return nullptr;
    for (int k = 1; k <= series; ++k)
        if (const std::string *name = table.ColumnName(k))
            data->SetColumnName(k - 1, *name);
    for (int r = 0; r < rows; ++r) {
        // Every cell of the row counts, wherever the row has gaps.
        for (const TSubstCell &cell : table.Rows[std::size_t(r)]) {
            if (cell.Column == 0) {
                data->SetRowName(r, cell.Value);
                continue;
            }
            double value = 0;
            // Text that is no finite number, or a column past the last, leaves the 0 that Create
            // put there; column 1 fills series 0.
            if (cell.Column <= series && ShortToFloat(ShortStr(cell.Value), value) && std::isfinite(value))
                data->SetValue(cell.Column - 1, r, value);
        }
    }
    return data;
}
