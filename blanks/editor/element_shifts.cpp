// Element shifts after text edits.
#include "blanks/editor/element_shifts.h"

#include <algorithm>
#include <climits>

namespace {

// Turning "no limit" into the largest int lets the box tests treat both ends as ordinary bounds.
constexpr int NoLimit(int end) { return end == 0 ? INT_MAX : end; }

}  // namespace

void ShiftElements(TElementList& elements, int column, int line, int shiftKind, int linesMoved, int columnsMoved,
                   int endLine, int endColumn)
{
    const int right = NoLimit(endColumn), bottom = NoLimit(endLine);
    for (auto& element : elements) {
        if (!element)
            continue;
        TBlankElement& e = *element;
        // The else belongs to the origin test, not to AutoMove: an element that starts in the
        // range but may not move is not stretched instead. With skStretchOnly the origin is not
        // looked at, so such an element can stretch.
        if (shiftKind != skStretchOnly && e.OriginInBox(column, line, right, bottom)) {
            if (e.AutoMove) {
                // Each axis is judged alone: with X = 3 and Y = 9, a move by -3 columns and -1
                // line leaves X at 3 and makes Y 8.
                if (e.X + columnsMoved > 0)
                    e.X += columnsMoved;
                if (e.Y + linesMoved > 0)
                    e.Y += linesMoved;
            }
        } else if (e.AutoExtend && shiftKind != skMoveOnly && e.IntersectsBox(column, line, right, line)) {
            // A height of 5 shortened by 4 lines with a minimum of 2 becomes 2, not 1.
            e.Height = std::max(e.Height + linesMoved, e.MinHeight());
            e.Width = std::max(e.Width + columnsMoved, e.MinWidth());
        }
    }
}

int ElementBottomLine(const TBlankElement& element) { return element.Y + element.Height - 1; }

int ElementsBottomLine(const TElementList& elements)
{
    int bottom = 0;
    for (const auto& element : elements)
        if (element)
            bottom = std::max(bottom, ElementBottomLine(*element));
    return bottom;
}

void ExtendLinesTo(std::vector<TTextLine>& lines, int bottom)
{
    if (bottom > 0 && static_cast<int>(lines.size()) < bottom)
        lines.resize(static_cast<std::size_t>(bottom));
}
