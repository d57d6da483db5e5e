// Selection rectangles of both shapes, dragged every way from the anchor.
#include <gtest/gtest.h>

#include "blanks/editor/selection.h"

// Checks how an anchor and a current point become a selection rectangle, and how a moving point is
// held within limits.
TEST(Selection, RectanglesOfBothShapes)
{
    struct Case {
        POINT anchor, current;
        bool block;
        RECT expected;
    } cases[] = {
        {{3, 2}, {10, 5}, false, {3, 2, 10, 5}},
        {{10, 2}, {3, 5}, false, {10, 2, 3, 5}},  // a stream keeps the top line's column left
        {{10, 5}, {3, 2}, false, {3, 2, 10, 5}},
        {{3, 5}, {10, 2}, false, {10, 2, 3, 5}},
        {{10, 4}, {3, 4}, false, {3, 4, 10, 4}},  // one line: ordered
        {{10, 2}, {3, 5}, true, {3, 2, 10, 5}},
        {{10, 5}, {3, 2}, true, {3, 2, 10, 5}},
        {{3, 5}, {10, 2}, true, {3, 2, 10, 5}},
    };
    for (const Case& c : cases) {
        // A stream orders the two points as a whole, by line first, so left may exceed right: 3,5
        // to 10,2 gives 10,2,3,5. A block orders each axis alone and gives 3,2,10,5.
        const RECT r = NormalisedSelection(c.anchor, c.current, c.block);
        EXPECT_TRUE(EqualRect(&r, &c.expected))
            << (c.block ? "block " : "stream ") << c.anchor.x << "," << c.anchor.y << " to " << c.current.x << ","
            << c.current.y << " gives " << r.left << "," << r.top << "," << r.right << "," << r.bottom;
    }
}

TEST(Selection, MovingCollapsesUnlessSelectingAndStaysWithinLimits)
{
    TSelectionPoints selection;
    selection.SetPoint(4, 2);
    selection.MoveCurrent(9, 3, 300, 10);
    const RECT collapsed{9, 3, 9, 3};
    EXPECT_TRUE(EqualRect(&selection.Rect, &collapsed));
    selection.Selecting = true;
    // 400 and 20 are cut to 300 and 10. The rectangle starts at 4,2 again, so the earlier collapse
    // to 9,3 left the anchor alone.
    selection.MoveCurrent(400, 20, 300, 10);
    const RECT limited{4, 2, 300, 10};
    EXPECT_TRUE(EqualRect(&selection.Rect, &limited));
}
