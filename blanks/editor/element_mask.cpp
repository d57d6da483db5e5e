// Element masks and the conversions between text indexes and columns.
#include "blanks/editor/element_mask.h"

#include <algorithm>

#include <string>

#include "blanks/model/text_line.h"

// Delegating to the default constructor zeroes the cells first, so each element only adds marks
// and overlapping ones do no harm. Empty list slots are skipped.
TElementMask::TElementMask(const TElementList& elements, int line) : TElementMask()
{
    for (const auto& element : elements)
        if (element)
            element->MarkColumns(Cells.data(), Columns, line, Covered);
}

// Walks right until index free cells have been passed. With columns 1 to 3 covered, index 1 gives
// column 4; index 0 gives 0. Columns past 254 count as free, so the loop ends for any index.
int TElementMask::TextIndexToColumn(int index) const
{
    int column = 0;
    for (int free = 0; free < index;) {
        ++column;
        if (!IsCovered(column))
            ++free;
    }
    return column;
}

int TElementMask::ColumnToTextIndex(int column) const
{
    int free = 0;
    for (int c = 1; c <= column; ++c)
        if (!IsCovered(c))
            ++free;
    return free;
}

void InsertCoveredBlanks(TTextLine& line, const TElementMask& mask)
{
    std::string text = line.Text();
    std::size_t at = 0;
    for (int column = 1; column <= TElementMask::Columns; ++column) {
        if (mask.IsCovered(column)) {
            text.insert(at++, 1, ' ');
        } else {
            // Only a free cell can end the loop, which is why a covered run touching the end of
            // the text has been filled by then.
            if (at >= text.size())
                break;
            ++at;
        }
    }
    line.SetText(text);
}

std::string SpreadOverMask(std::string text, const TElementMask& mask, char fill)
{
    for (int column = 1; column <= TElementMask::Columns; ++column)
        if (mask.IsCovered(column))
            text.insert(std::min(text.size(), static_cast<std::size_t>(column - 1)), 1, fill);
    return text;
}
