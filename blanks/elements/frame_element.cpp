// Frame element: line width rule, border-only cells and caret steps.
#include "blanks/elements/frame_element.h"

#include <string>

#include "blanks/model/blank_texts.h"
#include "blanks/model/blank_xml_cursor.h"
#include "core/res_text.h"
#include "core/stream_base.h"
#include "core/text_ops.h"

namespace {
std::uint8_t NormalLineWidth(std::uint8_t width) { return width >= 1 && width <= 3 ? width : 1; }
}  // namespace

TFrameElement::TFrameElement(TElementOwner* owner, std::int32_t x, std::int32_t y, std::int32_t width,
                             std::int32_t height)
    : TBlankElement(owner, x, y, width, height)
{
    Kind = kKindFrame;
    EditorStop = 1;
    Style = 1;
}

void TFrameElement::SetLineWidth(std::uint8_t width) { Style = NormalLineWidth(width); }

std::uint8_t TFrameElement::LineWidth() const { return NormalLineWidth(Style); }

bool TFrameElement::LoadOwnData(TBaseStream& /*stream*/)
{
    Style = NormalLineWidth(Style);
    return true;
}

void TFrameElement::MarkColumns(std::uint8_t* mask, int length, int line, std::uint8_t marker) const
{
    if (line == -1 || line < Y || line > Y + Height - 1) {
        TBlankElement::MarkColumns(mask, length, line, marker);
        return;
    }
    for (int c : {X, X + Width - 1})
        if (c >= 0 && c < 255 && c <= length)
            mask[c] = marker;
}

void TFrameElement::NeighbourCell(int& column, int& line, int direction) const
{
    const bool onSide = column == X || column == X + Width - 1;
    const bool onEdgeLine = line == Y || line == Y + Height - 1;
    switch (direction) {
    case 0:
        if (onSide) line = Y - 1;
        break;
    case 1:
        if (onSide) line = Y + Height;
        break;
    case 2:
        column = onEdgeLine ? column + 1 : (column == X ? X + 1 : X + Width);
        break;
    case 3:
        column = onEdgeLine ? column - 1 : (column == X ? X - 1 : X + Width - 2);
        break;
    default:
        break;
    }
}

bool TFrameElement::ContainsCell(int column, int line) const
{
    return (column == X || column == X + Width - 1) && Y <= line && line < Y + Height;
}

ShortStr TFrameElement::TypeName() const
{
    ShortStr text = TrimShort(LoadResString(kTextFrame));
    text += "   (" + std::to_string(X) + "," + std::to_string(Y) + ") - (" + std::to_string(X + Width - 1) + "," +
            std::to_string(Y + Height) + ") ";
    return text;
}

std::uint16_t TFrameElement::OptionWord() const
{
    return static_cast<std::uint16_t>((EditorStop ? 1 : 0) | (AutoExtend ? 2 : 0) | (AutoMove ? 4 : 0));
}

void TFrameElement::ApplyParameters(std::uint16_t options, std::int32_t lineWidth)
{
    EditorStop = options & 1;
    AutoExtend = options & 2;
    AutoMove = options & 4;
    // The low byte is kept as given; LineWidth reads values outside 1..3 as 1.
    Style = static_cast<std::uint8_t>(lineWidth);
    if (Owner != nullptr)
        Owner->SetModified(true);
}

bool TFrameElement::StoreXml(TBlankXmlCursor& cursor)
{
    return cursor.SetAttr("type", "frame") && TBlankElement::StoreXml(cursor) && cursor.BeginElement("width") &&
           XmlPutIntText(cursor, LineWidth()) && cursor.EndElement() &&
           XmlPutStateChild(cursor, "editor_stop", EditorStop != 0) &&
           XmlPutStateChild(cursor, "auto_extend", AutoExtend != 0) &&
           XmlPutStateChild(cursor, "auto_move", AutoMove != 0);
}

bool TFrameElement::LoadXml(TBlankXmlCursor& cursor)
{
    if (!TBlankElement::LoadXml(cursor))
        return false;
    bool found = false;
    std::int32_t width = 0;
    if (!XmlReadIntChild(cursor, "width", found, width))
        return false;
    if (found)
        SetLineWidth(static_cast<std::uint8_t>(width >= 0 && width <= 255 ? width : 0));
    bool stop = EditorStop != 0, extend = AutoExtend != 0, move = AutoMove != 0;
    if (!XmlReadStateChild(cursor, "editor_stop", stop) || !XmlReadStateChild(cursor, "auto_extend", extend) ||
        !XmlReadStateChild(cursor, "auto_move", move))
        return false;
    EditorStop = stop;
    AutoExtend = extend;
    AutoMove = move;
    return true;
}

bool TFrameElement::InSelection(const int* box, bool partial, bool block) const
{
    if (box == nullptr)
        return false;
    const bool surrounds = X < box[0] && X + Width > box[2] && Y <= box[1] && Y + Height > box[3];
    if (block && surrounds && (partial || box[1] == box[3]))
        return false;
    return TBlankElement::InSelection(box, partial, block);
}
