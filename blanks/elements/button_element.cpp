// Button element: stored data.
#include "blanks/elements/button_element.h"

#include <algorithm>
#include <string>

#include "blanks/elements/element_texts_xml.h"
#include "blanks/model/blank_texts.h"
#include "blanks/model/blank_xml_cursor.h"
#include "core/res_text.h"
#include "core/stream_base.h"

// Keeps a push button's texts, font, picture name and flag bits, moves them between the object,
// the binary record and XML, and draws the button. LoadOwnData and StoreOwnData go through the
// fields in one order, and Flags and DataVersion decide which optional parts are present, so both
// must hold their values before either method runs. Store brings them up to date and then hands
// over to the base class. Painting runs from ButtonRect through DrawContent to ButtonLayout, and
// the check box takes its rectangle from ButtonRect too.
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
    // Loaded buttons take a number too; the blank's tail restores the
    // counter. Without a numbering owner the texts stay empty.
    const std::int32_t number = owner != nullptr ? owner->TakeButtonNumber() : -1;
    if (number < 0)
        return;
    // With number 3 the caption, the event name and the script name all become the resource text
    // followed directly by 3. They start equal but are separate fields that change independently
    // later.
    const std::string text = LoadResString(kTextButton).Str() + std::to_string(number);
    Text.SetText(text);
    EventName.SetText(text);
    Name.SetText(text);
}

bool TButtonElement::LoadOwnData(TBaseStream& stream)
{
    // The chain stops at the first failed read. Its order must stay the same as in StoreOwnData,
    // because each text is read from where the one before it ended.
    if (!Text.LoadInto(stream) || !EventName.LoadInto(stream) || !Comment.LoadInto(stream))
        return false;
    if (DataVersion != 0) {
        if (!Name.LoadInto(stream))
            return false;
        if ((Flags & kFlagOwnFont) != 0 && !Font.LoadFontRecord(stream))
            return false;
    } else {
        // Written before buttons had names and fonts: neither is in it.
        Name.SetText("");
        Font.SetFontRecord(nullptr);
        // The bit goes together with the font: StoreXml looks only at the bit and would otherwise
        // try to write a font that was just removed.
        Flags = static_cast<std::uint8_t>(Flags & ~kFlagOwnFont);
    }
    // The picture depends on its flag bit alone, not on DataVersion, so a record of either form
    // may carry one. Without the bit PictureFile keeps what it held.
    if ((Flags & kFlagPicture) != 0 && !PictureFile.LoadInto(stream))
        return false;
    return stream.Status == StreamOk;
}

bool TButtonElement::Store(TBaseStream& stream)
{
    // Always the current record, so that a name or font given to an old
    // button is written too.
    DataVersion = 1;
    // Bits 0 and 1 are derived from the data before the base class writes, since StoreOwnData
    // chooses its optional parts by these same bits and a reader has to find flags and data in
    // agreement. The vertical bit passes through unchanged.
    Flags = static_cast<std::uint8_t>(Font.HasFont() ? Flags | kFlagOwnFont : Flags & ~kFlagOwnFont);
    // A name of nothing but spaces counts as no picture, just like an empty one, because the
    // search finds no other character in either.
    const bool picture = PictureFile.Text().find_first_not_of(' ') != std::string::npos;
    Flags = static_cast<std::uint8_t>(picture ? Flags | kFlagPicture : Flags & ~kFlagPicture);
    return TBlankElement::Store(stream);
}

void TButtonElement::SetPictureFile(const std::string& name)
{
    const std::size_t first = name.find_first_not_of(' ');
    if (first == std::string::npos) {
        PictureFile.SetText("");
        Flags = static_cast<std::uint8_t>(Flags & ~kFlagPicture);
        return;
    }
    // The length is last minus first plus one. For two spaces, "a.bmp" and one more space, first
    // is 2 and last is 6, so five characters are taken. Spaces inside the name stay.
    PictureFile.SetText(name.substr(first, name.find_last_not_of(' ') - first + 1));
    Flags |= kFlagPicture;
}

// The single writes are not checked one by one; the result is the stream's status after the last
// of them.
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
    // The bits are taken as they stand here, while Store derives them first. Code that changes the
    // font or the picture name must therefore keep the matching bit in step.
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
    // Without the attribute the button keeps the name it has, such as the numbered one given by
    // the constructor.
    if (cursor.GetAttr("name", text))
        Name.SetText(text);
    if (!TBlankElement::LoadXml(cursor))
        return false;
    if (!LoadElementTextsXml(cursor, Text, Comment, EventName))
        return false;
    bool font = false;
    if (!Font.LoadXml(cursor, font))
        return false;
    // The bit is only raised here; when no font is reported it stays as it was and is not cleared.
    if (font)
        Flags |= kFlagOwnFont;
    if (cursor.FindChild("image")) {
        std::string file;
        if (cursor.GetText(file))
            PictureFile.SetText(file);
        bool vertical = false;
        // When the attribute gives no value, the vertical bit stays as it was.
        if (XmlGetBoolAttr(cursor, "vert", vertical))
            Flags = std::uint8_t(vertical ? Flags | kFlagVertical : Flags & ~kFlagVertical);
        Flags |= kFlagPicture;
        // Pairs with the successful FindChild, so that the cursor leaves the image child before
        // the method returns.
        if (!cursor.EndElement())
            return false;
    }
    return true;
}

void TButtonElement::Assign(const TBlankElement& source)
{
    TBlankElement::Assign(source);
    // A source of another kind gives only what the base class copies. Picture is not copied;
    // DrawContent passes it the file name at each use.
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
    // One character replaces one, so the length stays the same. DrawTextA breaks lines at the
    // carriage return as long as DT_SINGLELINE is not given.
    std::replace(text.begin(), text.end(), '|', '\r');
    return text;
}

RECT ButtonRect(const TBlankElement& element, const TCellMetrics& metrics)
{
    const POINT at = metrics.CellToPixels(element.X, element.Y);
    const SIZE size = metrics.CellsToPixels(element.Width, element.Height);
    const int a = metrics.LineHeight();
    // With a line height of 16 the rounded half is 8, so the top lies 9 pixels above the first
    // line and the bottom 10 below the last; with 15 the offsets are 8 and 9.
    return RECT{at.x + 1, at.y + (a + 1) / 2 - a - 1, at.x + size.cx, at.y + size.cy + a - (a + 1) / 2 + 2};
}

// Shrinks the button by 6 pixels on each side and places the picture in what is left. With a
// caption the picture is centred only across the direction of the layout and sits against the left
// or top edge; without one it is centred both ways. An axis changes only when the picture is
// smaller than the room on it, so a larger picture gets the whole room and no more.
void ButtonLayout(const RECT& button, SIZE picture, bool vertical, bool emptyCaption, RECT& pictureRect,
                  RECT& captionRect)
{
    RECT area = button;
    InflateRect(&area, -6, -6);
    const int w = picture.cx, h = picture.cy;
    const int width = area.right - area.left, height = area.bottom - area.top;
    auto centreX = [&] {
        if (width > w) {
            area.left += (width - w) / 2;
            area.right = area.left + w;
        }
    };
    auto centreY = [&] {
        if (height > h) {
            area.top += (height - h) / 2;
            area.bottom = area.top + h;
        }
    };
    captionRect = button;
    if (vertical) {
        centreX();
        if (emptyCaption)
            centreY();
        else if (height > h)
            area.bottom = area.top + h;
        // Read after the picture has its final place, because the caption starts 4 pixels below
        // its bottom edge.
        captionRect.top = area.bottom + 4;
        captionRect.left += 4;
        captionRect.right -= 4;
        captionRect.bottom -= 4;
    } else {
        // For a button from 0,0 to 100,40 and a 16 by 16 picture with a caption, the area is 6,6
        // to 94,34. Centring moves it to 12 and 28 vertically, the right edge becomes 22, and the
        // caption runs from 26,4 to 96,36.
        centreY();
        if (emptyCaption)
            centreX();
        else if (width > w)
            area.right = area.left + w;
        captionRect.left = area.right + 4;
        captionRect.top += 4;
        captionRect.right -= 4;
        captionRect.bottom -= 4;
    }
    pictureRect = area;
}

HFONT BoldFontOf(HDC dc)
{
    LOGFONTA font{};
    // Reads the description of the font now selected and changes only its weight, so face, height
    // and character set carry over. The result is a new GDI object and is not selected here.
    GetObjectA(GetCurrentObject(dc, OBJ_FONT), sizeof font, &font);
    font.lfWeight = FW_BOLD;
    return CreateFontIndirectA(&font);
}

void TButtonElement::DrawContent(HDC dc, const RECT& rect, HFONT fallback, int state)
{
    RECT caption = rect;
    const std::string file = (Flags & kFlagPicture) != 0 ? PictureFile.Text() : std::string();
    if (!file.empty()) {
        RECT picture{};
        // Also narrows the caption rectangle; without a picture the caption keeps the whole
        // button.
        ButtonLayout(rect, Picture.PictureSize(file), (Flags & kFlagVertical) != 0, Text.Text().empty(), picture,
                     caption);
        Picture.DrawPicture(file, dc, picture, state);
    }
    if (Text.Text().empty())
        return;
    // The restore at the end puts back mode, colour and font together. Paint relies on this: it
    // deletes the fallback font right afterwards, and a font must not be deleted while it is
    // selected.
    const int saved = SaveDC(dc);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    SelectObject(dc, Font.FontHandle(fallback));
    const std::string text = ButtonDisplayText(*this);
    if (ButtonTextIsMultiLine(*this)) {
        // The lines are centred as a block.
        RECT measured = caption;
        // DT_CALCRECT only measures: it draws nothing, returns the text height and changes the
        // rectangle passed, hence the copy.
        const int height = DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &measured,
                                     DT_CENTER | DT_NOPREFIX | DT_CALCRECT);
        RECT lines = caption;
        // DT_VCENTER works only for a single line, so the block is centred by hand. A caption 40
        // high with 26 pixels of text starts 7 lower; text taller than the caption starts at its
        // top.
        lines.top += std::max(0, static_cast<int>((caption.bottom - caption.top - height) / 2));
        DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &lines, DT_CENTER | DT_NOPREFIX);
    } else {
        DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &caption,
                  DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
    RestoreDC(dc, saved);
}

void TButtonElement::Paint(HDC dc, const TCellMetrics& screen)
{
    RECT rect = ButtonRect(*this, screen);
    DrawFrameControl(dc, &rect, DFC_BUTTON, DFCS_BUTTONPUSH);
    // DrawFrameControl takes the rectangle through a non-const pointer, so the content is laid out
    // from a freshly computed one.
    rect = ButtonRect(*this, screen);
    HFONT bold = BoldFontOf(dc);
    DrawContent(dc, rect, bold, 0);
    DeleteObject(bold);
}
