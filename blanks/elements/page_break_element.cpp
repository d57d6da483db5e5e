// Page break element.
#include "blanks/elements/page_break_element.h"

#include "blanks/model/blank_texts.h"
#include "blanks/model/blank_xml_cursor.h"
#include "core/res_text.h"

TPageBreakElement::TPageBreakElement(TElementOwner* owner, std::int32_t y)
    : TBlankElement(owner, 1, y, kBreakWidth, 0)
{
    Kind = kKindPageBreak;
}

bool TPageBreakElement::MoveTo(std::int32_t /*x*/, std::int32_t y)
{
    X = 1;
    Y = y;
    return true;
}

ShortStr TPageBreakElement::TypeName() const
{
    return LoadResString(kTextPageBreakName);
}

bool TPageBreakElement::StoreXml(TBlankXmlCursor& cursor)
{
    return cursor.SetAttr("type", "page_break") && cursor.BeginElement("location") &&
           XmlSetIntAttr(cursor, "Y", Y) && cursor.EndElement();
}

bool TPageBreakElement::LoadXml(TBlankXmlCursor& cursor)
{
    if (!cursor.FindChild("location"))
        return true;
    XmlGetIntAttr(cursor, "Y", Y);
    X = 1;
    return cursor.EndElement();
}
