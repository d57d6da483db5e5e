// Button element: stored data.
#include "blanks/elements/button_element.h"

#include <algorithm>
#include <string>

#include "blanks/elements/element_texts_xml.h"
#include "blanks/model/blank_texts.h"
#include "blanks/model/blank_xml_cursor.h"
#include "core/res_text.h"
#include "core/stream_base.h"

TButtonElement::TButtonElement(TElementOwner* owner, std::int32_t x, std::int32_t y, std::int32_t width,
                               std::int32_t height)
    : TBlankElement(owner, x, y, width, height)
{
    Kind = kKindButton;
    IsInput = 1;
    EditorStop = 1;
    AutoExtend = 0;
    AutoMove = 1;
    DataVersion = 1;
}

bool TButtonElement::LoadOwnData(TBaseStream& stream)
{
    if (!Text.LoadInto(stream) || !EventName.LoadInto(stream) || !Comment.LoadInto(stream))
        return false;
    if (DataVersion != 0) {
        if (!Name.LoadInto(stream))
            return false;
        if ((Flags & kFlagOwnFont) != 0 && !Font.LoadFontRecord(stream))
            return false;
    }
    if ((Flags & kFlagPicture) != 0 && !PictureFile.LoadInto(stream))
        return false;
    return stream.Status == StreamOk;
}

bool TButtonElement::StoreOwnData(TBaseStream& stream)
{
    Text.Store(stream);
    EventName.Store(stream);
    Comment.Store(stream);
    if (DataVersion != 0) {
        Name.Store(stream);
        if ((Flags & kFlagOwnFont) != 0)
            Font.StoreFontRecord(stream);
    }
    if ((Flags & kFlagPicture) != 0)
        PictureFile.Store(stream);
    return stream.Status == StreamOk;
}

bool TButtonElement::StoreXml(TBlankXmlCursor& cursor)
{
    if (!cursor.SetAttr("type", "button") || !cursor.SetAttr("name", Name.Text()) || !TBlankElement::StoreXml(cursor) ||
        !StoreElementTextsXml(cursor, Text, Comment, EventName))
        return false;
    if ((Flags & kFlagOwnFont) != 0 && !Font.StoreXml(cursor))
        return false;
    if ((Flags & kFlagPicture) != 0 &&
        !(cursor.BeginElement("image") && cursor.PutText(PictureFile.Text()) &&
          XmlSetBoolAttr(cursor, "vert", (Flags & kFlagVertical) != 0) && cursor.EndElement()))
        return false;
    return true;
}

bool TButtonElement::LoadXml(TBlankXmlCursor& cursor)
{
    std::string text;
    if (cursor.GetAttr("name", text))
        Name.SetText(text);
    if (!TBlankElement::LoadXml(cursor))
        return false;
    if (!LoadElementTextsXml(cursor, Text, Comment, EventName))
        return false;
    bool font = false;
    if (!Font.LoadXml(cursor, font))
        return false;
    if (font)
        Flags |= kFlagOwnFont;
    if (cursor.FindChild("image")) {
        std::string file;
        if (cursor.GetText(file))
            PictureFile.SetText(file);
        bool vertical = false;
        if (XmlGetBoolAttr(cursor, "vert", vertical))
            Flags = std::uint8_t(vertical ? Flags | kFlagVertical : Flags & ~kFlagVertical);
        Flags |= kFlagPicture;
        if (!cursor.EndElement())
            return false;
    }
    return true;
}

void TButtonElement::Assign(const TBlankElement& source)
{
    TBlankElement::Assign(source);
    if (const auto* other = dynamic_cast<const TButtonElement*>(&source)) {
        Text = other->Text;
        EventName = other->EventName;
        Comment = other->Comment;
        Name = other->Name;
        Font = other->Font;
        PictureFile = other->PictureFile;
    }
}

ShortStr TButtonElement::TypeName() const
{
    ShortStr text = LoadResString(kTextButton);
    text += "   " + SizeText();
    return text;
}

bool ElementIsButton(const TBlankElement* element)
{
    return element != nullptr && element->Kind == kKindButton;
}

bool ButtonTextIsMultiLine(const TButtonElement& button) { return button.Text.Text().find('|') != std::string::npos; }

std::string ButtonDisplayText(const TButtonElement& button)
{
    std::string text = button.Text.Text();
    std::replace(text.begin(), text.end(), '|', '\r');
    return text;
}

RECT ButtonRect(const TBlankElement& element, const TCellMetrics& metrics)
{
    const POINT at = metrics.CellToPixels(element.X, element.Y);
    const SIZE size = metrics.CellsToPixels(element.Width, element.Height);
    const int a = metrics.LineHeight();
    return RECT{at.x + 1, at.y + (a + 1) / 2 - a - 1, at.x + size.cx, at.y + size.cy + a - (a + 1) / 2 + 2};
}
