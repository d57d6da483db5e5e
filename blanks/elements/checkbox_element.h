// The check box (kind 8): a two-state option over the blank's text whose
// state travels under a script variable's name. Its own stored data follows
// the common record:
//   variable, text, event name, comment   TTextLine records
//   font                                  60-byte LOGFONT, when data_version
//                                         is not 0 and flag bit 0 is set
// The declaration of the variable travels in the flag byte: bit 2 common,
// else bit 1 local, else by default. A record is written back as it was
// read; the check box's drawing, dialog and view come with the blank editor
// and the viewing machine.
#pragma once

#include "blanks/elements/element_font.h"
#include "blanks/model/blank_element.h"
#include "blanks/model/text_line.h"

class TCheckboxElement : public TBlankElement {
public:
    static constexpr std::uint8_t kFlagOwnFont = 0x01;
    static constexpr std::uint8_t kFlagLocal = 0x02;
    static constexpr std::uint8_t kFlagCommon = 0x04;

    TTextLine Variable;
    TTextLine Text;
    TTextLine EventName;
    TTextLine Comment;
    TElementFont Font;

    TCheckboxElement(TElementOwner* owner, std::int32_t x, std::int32_t y, std::int32_t width,
                     std::int32_t height);

    // 0 by default, 1 local, 2 common.
    int Declaration() const;
    // type "checkbox", "variable", "decl" ("local", "common", none by
    // default), location, "text", "comment", "event_name", "font" with flag
    // bit 0.
    bool StoreXml(TBlankXmlCursor& cursor) override;
    bool LoadXml(TBlankXmlCursor& cursor) override;
    void Assign(const TBlankElement& source) override;
    // "Опция   WxH".
    ShortStr TypeName() const override;
    void HandleMargins(RECT& margins, const TCellMetrics& screen) const override
    {
        WidenHandleMargins(*this, margins, screen);
    }
    // The parameters dialog (control_element_properties.cpp); true when
    // confirmed. A font equal to the editor's leaves the element without
    // one of its own.
    bool EditProperties(TWindowBase* parent, TElementBounds& repaint) override;
    // Always drawn checked in the editor, the caption beside the box; check
    // boxes are not printed.
    void Paint(HDC dc, const TCellMetrics& screen) override;

protected:
    bool LoadOwnData(TBaseStream& stream) override;
    bool StoreOwnData(TBaseStream& stream) override;
};

bool ElementIsCheckbox(const TBlankElement* element);
