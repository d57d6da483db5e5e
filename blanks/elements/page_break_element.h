// The page break (kind 3): printing starts a new page above its line. It is
// always at column 1, 250 columns wide and 0 lines high; only its line
// varies. The stored record is the common one.
#pragma once

#include "blanks/model/blank_element.h"

class TPageBreakElement : public TBlankElement {
public:
    static constexpr int kBreakWidth = 250;

    TPageBreakElement(TElementOwner* owner, std::int32_t y);

    // type "page_break" and a "location" with the single attribute Y.
    bool StoreXml(TBlankXmlCursor& cursor) override;
    bool LoadXml(TBlankXmlCursor& cursor) override;
    int MinWidth() const override { return kBreakWidth; }
    int MinHeight() const override { return 0; }
    int MaxWidth() const override { return kBreakWidth; }
    int MaxHeight() const override { return 0; }
    bool CanMoveHorizontally() const override { return false; }
    bool CanMoveVertically() const override { return true; }
    // Keeps the column at 1 and takes the line.
    bool MoveTo(std::int32_t x, std::int32_t y) override;
    // Its 250 columns do not widen the document.
    bool CountsInWidth() const override { return false; }
    ShortStr TypeName() const override;
    // A dash-dot-dot line half a line above its line; nothing on the page.
    void Paint(HDC dc, const TCellMetrics& screen) override;
    // Within 2 pixels of that line, whatever the column.
    bool ContainsPixel(int x, int y, const TCellMetrics& screen) const override;
    // The frame reaches up to the drawn line, so that a press there drags it.
    void HandleMargins(RECT& margins, const TCellMetrics& screen) const override;
    // A page break has no properties: no dialog, no change.
    bool EditProperties(TWindowBase*, TElementBounds&) override { return false; }
};
