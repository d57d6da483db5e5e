// TEditorScroller: the universal editor's scroller. Its page is measured in
// text cells, its automatic scroll is the editor's edge scroll, and it can
// jump to a position clamped to the range, shown in smooth steps.
#pragma once

#include <windows.h>

#include <functional>
#include <vector>

#include "ui/scroller.h"

// The positions a smooth move from one scroll position to another passes
// through, the target last.
std::vector<POINT> SmoothScrollSteps(POINT from, POINT to);
// The scroll that brings the pointer back when it leaves the text area:
// y above top + 4 or below bottom - 4 scrolls by a tenth of the distance in
// lines, at least one line, at most a page; x likewise.
POINT EdgeScrollDelta(POINT pointer, const RECT& area, POINT lineStep, POINT page);

class TEditorScroller : public TScroller {
public:
    // pageOf converts the client rectangle into visible columns and lines;
    // edgeScroll runs the editor's automatic scroll.
    TEditorScroller(TWindow* window, bool smooth, std::function<SIZE()> pageOf, std::function<void()> edgeScroll);

    bool Smooth;
    // Each step the scroller shows; tests look at them.
    std::function<void(POINT)> OnStep;

    void SetPageSize() override;
    void AutoScroll() override;
    // Scrolls to (x, y) limited to 0..range - page.
    virtual void ClampedScrollTo(int32_t x, int32_t y);

private:
    std::function<SIZE()> pageOf_;
    std::function<void()> edgeScroll_;
};
