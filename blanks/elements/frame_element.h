// The frame (kind 1): a rectangle of one to three pixel lines over the text.
// Only its border counts as the frame; its inside stays ordinary text. The
// stored record is the common one, the line width in its style byte.
#pragma once

#include "blanks/model/blank_element.h"

class TFrameElement : public TBlankElement {
public:
    TFrameElement(TElementOwner* owner, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height);

    // 1 to 3 stay; 0 and above 3 become 1, on setting and on reading.
    void SetLineWidth(std::uint8_t width);
    std::uint8_t LineWidth() const;

    // type "frame", location, "width" text, "editor_stop", "auto_extend",
    // "auto_move" states.
    bool StoreXml(TBlankXmlCursor& cursor) override;
    bool LoadXml(TBlankXmlCursor& cursor) override;
    int MinHeight() const override { return 0; }
    void MarkColumns(std::uint8_t* mask, int length, int line, std::uint8_t marker) const override;
    void NeighbourCell(int& column, int& line, int direction) const override;
    bool ContainsCell(int column, int line) const override;
    // A block that the frame strictly surrounds does not hold the frame.
    bool InSelection(const int* box, bool partial, bool block) const override;
    ShortStr TypeName() const override;
    // The tracker frame follows the outlines: wider lines widen it.
    void HandleMargins(RECT& margins, const TCellMetrics& screen) const override;

    // The frame parameters: the editing options and the line width (what
    // the frame dialog edits); the owner is marked modified.
    std::uint16_t OptionWord() const { return EditingOptionWord(); }
    void ApplyParameters(std::uint16_t options, std::int32_t lineWidth);
    // lw nested one-pixel outlines: the sides through the middle of the
    // first and last column, the top and bottom through the middle of the
    // first line and of the line below the last.
    void Paint(HDC dc, const TCellMetrics& screen) override;
    void PaintAux(HDC dc, const TCellMetrics& page) override;
    // Only the border band hits; the inside is text.
    bool ContainsPixel(int x, int y, const TCellMetrics& screen) const override;
    bool WideRightHandle() const override { return true; }
    // Widens a repaint rectangle by the line width.
    void AdjustRepaintRect(RECT& rect) const;
    // The frame parameters dialog; position and size are not edited.
    bool EditProperties(TWindowBase* parent, TElementBounds& repaint) override;

protected:
    bool LoadOwnData(TBaseStream& stream) override;

private:
    void Draw(HDC dc, const TCellMetrics& metrics) const;
    // The pixel rows of the top and the bottom outline.
    void BorderLines(const TCellMetrics& metrics, int& top, int& bottom) const;
};

// The viewing machine's frame: the same frame.
class TFrameElementView : public TFrameElement {
public:
    using TFrameElement::TFrameElement;
};
