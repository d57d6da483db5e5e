// Elements on printed pages.
#include "blanks/editor/printed_element.h"

#include <algorithm>

#include "blanks/model/blank_element.h"
#include "blanks/model/cell_metrics.h"

namespace {

// The page view's grid while it prints: the editor's print metrics.
class TPageCellMetrics : public TCellMetrics {
public:
    // Lets an element's painting code, written against TCellMetrics, work in the page's measures.
    // The editor is only referred to and must outlive this object.
    explicit TPageCellMetrics(IUniversalEditor& editor) : editor_(editor) {}
    POINT CellToPixels(int column, int line) const override { return editor_.PixelsOfTextPos(column, line); }
    SIZE CellsToPixels(int columns, int lines) const override { return editor_.PixelsOfTextSize(columns, lines); }
    int LineHeight() const override { return editor_.LineSpacing; }
    int CharWidth() const override { return editor_.ColumnWidth; }

private:
    IUniversalEditor& editor_;
};

}  // namespace

// Only the column is shifted: an element at X = 1 stands at page column 0, while lines keep their
// numbers.
POINT TPrintedElement::Position() { return POINT{element_.X - 1, element_.Y}; }
SIZE TPrintedElement::Extent() { return SIZE{element_.Width, element_.Height}; }
std::uint8_t TPrintedElement::Kind() { return static_cast<std::uint8_t>(element_.Kind); }
bool TPrintedElement::DrawnLate() { return element_.PaintLast(); }

bool TPrintedElement::MeetsPage(std::int32_t firstColumn, std::int32_t firstLine, std::int32_t lastLine,
                                std::int32_t endColumn)
{
    // The right edge is exclusive, the bottom line inclusive. X = 5 with width 3 gives 4 and 7, so
    // the element meets a page starting at column 6 but not one starting at 7. An element without
    // width or height still counts as one cell.
    const int left = element_.X - 1, right = left + std::max(element_.Width, 1);
    const int top = element_.Y, bottom = top + std::max(element_.Height, 1) - 1;
    return right > firstColumn && left < endColumn && bottom >= firstLine && top <= lastLine;
}

// The metrics are a temporary that lives only until PaintAux returns.
void TPrintedElement::DrawOnPage(HDC dc, IUniversalEditor& editor) { element_.PaintAux(dc, TPageCellMetrics(editor)); }
