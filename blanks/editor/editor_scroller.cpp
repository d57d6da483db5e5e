// Smooth, clamped and edge scrolling of the universal editor.
#include "blanks/editor/editor_scroller.h"

#include <algorithm>

// Computes scroll positions and carries them out. ClampedScrollTo limits the target to the range
// and walks through the steps of SmoothScrollSteps, or jumps at once when Smooth is off.
// EdgeScrollDelta only calculates a distance and leaves the scrolling to its caller, while
// AutoScroll passes the scroller's automatic scroll to the callback given at construction.
std::vector<POINT> SmoothScrollSteps(POINT from, POINT to)
{
    std::vector<POINT> steps;
    const int dx = (to.x - from.x) / 2, dy = (to.y - from.y) / 2;
    auto add = [&](POINT p) {
        const POINT last = steps.empty() ? from : steps.back();
        if ((p.x != to.x || p.y != to.y) && (last.x != p.x || last.y != p.y))
            steps.push_back(p);
    };
    add(POINT{from.x + dx / 4, from.y + dy / 4});
    add(POINT{from.x + dx / 2, from.y + dy / 2});
    // From 0 to 80 dx is 40 and the positions are 10, 20, 60, 70, 75 and 80. A move of one cell
    // leaves only the target.
    for (int divisor : {2, 4, 8}) {
        if (dx / divisor == 0 && dy / divisor == 0)
            break;
        add(POINT{to.x - dx / divisor, to.y - dy / divisor});
    }
    steps.push_back(to);
    return steps;
}

namespace {

int EdgeDelta(int at, int low, int high, int line, int page)
{
    if (at < low + 4)
        return std::clamp((at - low) / 10 * line, -page, -line);
    if (at > high - 4)
        return std::clamp((at - high) / 10 * line, line, page);
    return 0;
}

}  // namespace

POINT EdgeScrollDelta(POINT pointer, const RECT& area, POINT lineStep, POINT page)
{
    // std::clamp needs ordered limits, so a page smaller than the line step is raised to it.
    return POINT{EdgeDelta(pointer.x, area.left, area.right, lineStep.x, std::max(page.x, lineStep.x)),
                 EdgeDelta(pointer.y, area.top, area.bottom, lineStep.y, std::max(page.y, lineStep.y))};
}

TEditorScroller::TEditorScroller(TWindow* window, bool smooth, std::function<SIZE()> pageOf,
                                 std::function<void()> edgeScroll)
    : TScroller(window, 10, 10, 1, 1), Smooth(smooth), pageOf_(std::move(pageOf)), edgeScroll_(std::move(edgeScroll))
{
}

void TEditorScroller::SetPageSize()
{
    TScroller::SetPageSize();
    if (pageOf_) {
        const SIZE page = pageOf_();
        // At least one cell, even when the window shows none.
        XPage = std::max<int32_t>(page.cx, 1);
        YPage = std::max<int32_t>(page.cy, 1);
    }
}

void TEditorScroller::AutoScroll()
{
    if (edgeScroll_)
        edgeScroll_();
}

void TEditorScroller::ClampedScrollTo(int32_t x, int32_t y)
{
    // A page larger than the range makes the limit negative, and the outer max turns it into 0.
    x = std::max(0, std::min(x, XRange - XPage));
    y = std::max(0, std::min(y, YRange - YPage));
    if (x == XPos && y == YPos)
        return;
    const std::vector<POINT> steps = Smooth ? SmoothScrollSteps(POINT{XPos, YPos}, POINT{x, y})
                                            : std::vector<POINT>{POINT{x, y}};
    for (POINT step : steps) {
        if (OnStep)
            OnStep(step);
        ScrollTo(step.x, step.y);
    }
}
