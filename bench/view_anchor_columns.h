// The columns of a table view as the list view anchor of the painting
// benchmarks takes them: the header texts and the pixel widths the view
// paints.
#pragma once

#include <vector>

#include "bench/list_view_anchor.h"
#include "reports/table_view.h"

namespace bench {

inline std::vector<TAnchorColumn> AnchorColumnsOf(TTableView* view)
{
    std::vector<TAnchorColumn> columns;
    for (int c = 0; c < view->ColumnCount(); ++c)
        columns.push_back({TableViewShownCellText(view, c, kHeaderRow).Str(), TableViewColumnWidth(view, c)});
    return columns;
}

}  // namespace bench
