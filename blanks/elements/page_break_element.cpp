// Page break element.
#include "blanks/elements/page_break_element.h"

#include "blanks/model/blank_texts.h"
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
