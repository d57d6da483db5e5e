// Check box element: stored data.
#include "blanks/elements/checkbox_element.h"

#include <string>

#include "blanks/elements/button_element.h"
#include "blanks/elements/element_texts_xml.h"
#include "blanks/model/blank_texts.h"
#include "blanks/model/blank_xml_cursor.h"
#include "core/res_text.h"
#include "core/stream_base.h"

// Keeps the variable name, texts, font and flags of a two-state option, moves them between the
// object, the binary record and XML, and draws it for the editor. The variable's declaration scope
// shares the flag byte with the own-font bit, so code that changes one must leave the other alone.
// LoadOwnData and StoreOwnData use the same field order and the same condition for the font. Paint
// takes its rectangle from the button's ButtonRect, so both controls cover their cells alike.
TCheckboxElement::TCheckboxElement(TElementOwner* owner, std::int32_t x, std::int32_t y, std::int32_t width,
                                   std::int32_t height)
    : TBlankElement(owner, x, y, width, height)
{
    Kind = kKindCheckbox;
    IsInput = 1;
    EditorStop = 1;
    AutoExtend = 0;
    AutoMove = 1;
    DataVersion = 1;
    // Loaded check boxes take a number too; the blank's tail restores the
    // counter. Without a numbering owner the texts stay empty.
    const std::int32_t number = owner != nullptr ? owner->TakeCheckboxNumber() : -1;
    if (number < 0)
        return;
    // With number 2 the variable and the caption both become the resource text followed by 2, and
    // the event name is the prefix followed by that same text.
    const std::string text = LoadResString(kTextCheckbox).Str() + std::to_string(number);
    Variable.SetText(text);
    Text.SetText(text);
    EventName.SetText(LoadResString(kTextCheckboxEventPrefix).Str() + text);
}

int TCheckboxElement::Declaration() const
{
    // Common is tested first, so it wins if both scope bits are set.
    if ((Flags & kFlagCommon) != 0)
        return 2;
    return (Flags & kFlagLocal) != 0 ? 1 : 0;
}

bool TCheckboxElement::LoadOwnData(TBaseStream& stream)
{
    if (!Variable.LoadInto(stream) || !Text.LoadInto(stream) || !EventName.LoadInto(stream) ||
        !Comment.LoadInto(stream))
        return false;
    // StoreOwnData must test the same pair of conditions; otherwise the reader would take the
    // bytes after the texts for a font, or leave a font unread.
    if (DataVersion != 0 && (Flags & kFlagOwnFont) != 0 && !Font.LoadFontRecord(stream))
        return false;
    return stream.Status == StreamOk;
}

bool TCheckboxElement::StoreOwnData(TBaseStream& stream)
{
    Variable.Store(stream);
    Text.Store(stream);
    EventName.Store(stream);
    Comment.Store(stream);
    if (DataVersion != 0 && (Flags & kFlagOwnFont) != 0)
        Font.StoreFontRecord(stream);
    return stream.Status == StreamOk;
}

bool TCheckboxElement::StoreXml(TBlankXmlCursor& cursor)
{
    if (!cursor.SetAttr("type", "checkbox") || !cursor.SetAttr("variable", Variable.Text()))
        return false;
    const int declaration = Declaration();
    // The default scope leaves the attribute out, and LoadXml takes its absence as that scope.
    if (declaration != 0 && !cursor.SetAttr("decl", declaration == 1 ? "local" : "common"))
        return false;
    if (!TBlankElement::StoreXml(cursor) || !StoreElementTextsXml(cursor, Text, Comment, EventName))
        return false;
    return (Flags & kFlagOwnFont) == 0 || Font.StoreXml(cursor);
}

bool TCheckboxElement::LoadXml(TBlankXmlCursor& cursor)
{
    std::string text;
    if (cursor.GetAttr("variable", text))
        Variable.SetText(text);
    // A missing attribute clears both scope bits, and a known word sets one while clearing the
    // other, so the two do not end up set together. An unknown word changes nothing. The font bit
    // is untouched in each case.
    if (!cursor.GetAttr("decl", text))
        Flags &= std::uint8_t(~(kFlagLocal | kFlagCommon));
    else if (text == "local")
        Flags = std::uint8_t((Flags & ~kFlagCommon) | kFlagLocal);
    else if (text == "common")
        Flags = std::uint8_t((Flags & ~kFlagLocal) | kFlagCommon);
    if (!TBlankElement::LoadXml(cursor))
        return false;
    if (!LoadElementTextsXml(cursor, Text, Comment, EventName))
        return false;
    bool font = false;
    if (!Font.LoadXml(cursor, font))
        return false;
    // Raises the bit when a font was read; otherwise the bit stays as it was.
    if (font)
        Flags |= kFlagOwnFont;
    return true;
}

void TCheckboxElement::Assign(const TBlankElement& source)
{
    TBlankElement::Assign(source);
    // A source of another kind gives only what the base class copies.
    if (const auto* other = dynamic_cast<const TCheckboxElement*>(&source)) {
        Variable = other->Variable;
        Text = other->Text;
        EventName = other->EventName;
        Comment = other->Comment;
        Font = other->Font;
    }
}

ShortStr TCheckboxElement::TypeName() const
{
    ShortStr text = LoadResString(kTextCheckbox);
    text += "   " + SizeText();
    return text;
}

bool ElementIsCheckbox(const TBlankElement* element)
{
    return element != nullptr && element->Kind == kKindCheckbox;
}

void TCheckboxElement::Paint(HDC dc, const TCellMetrics& screen)
{
    const RECT rect = ButtonRect(*this, screen);
    // The box is a square as high as the rectangle, less one pixel on each side. For a rectangle
    // from 1,0 to 81,20 the side is 20, the box runs from 2,1 to 20,19 and the caption starts at
    // 21.
    const int side = rect.bottom - rect.top;
    RECT box{rect.left, rect.top, rect.left + side, rect.bottom};
    InflateRect(&box, -1, -1);
    RECT caption{box.right + 1, rect.top, rect.right, rect.bottom};
    const int saved = SaveDC(dc);
    SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
    // With no text and ETO_OPAQUE this only fills the rectangle with the background colour set
    // just before.
    ExtTextOutA(dc, 0, 0, ETO_OPAQUE, &rect, nullptr, 0, nullptr);
    DrawFrameControl(dc, &box, DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_CHECKED);
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    // The font already selected in the device context is the fallback for a check box without its
    // own; the restore below selects it again.
    SelectObject(dc, Font.FontHandle(static_cast<HFONT>(GetCurrentObject(dc, OBJ_FONT))));
    const std::string text = Text.Text();
    DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &caption, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    RestoreDC(dc, saved);
}
