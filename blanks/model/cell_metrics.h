// The pixel geometry in which elements are drawn and hit: the editor's
// screen metrics or the printed page's. The universal editor answers it
// from its font, scroll position and page settings.
#pragma once

#include <windows.h>

class TCellMetrics {
public:
    virtual ~TCellMetrics() = default;
    // The pixel position of the cell (column, line).
    virtual POINT CellToPixels(int column, int line) const = 0;
    // The pixel extent of that many columns and lines.
    virtual SIZE CellsToPixels(int columns, int lines) const = 0;
    // A: the height of a line; C: the average character width.
    virtual int LineHeight() const = 0;
    virtual int CharWidth() const = 0;
    // The pixels between lines (the editor's line gap); 0 on a page.
    virtual int LineGap() const { return 0; }
};
