// The button (kind 7): a push button over the blank's text whose click runs
// the blank event it names. Its own stored data follows the common record:
//   text, event name, comment          TTextLine records, always
//   name                               TTextLine, when data_version is not 0
//   font                               60-byte LOGFONT, when data_version is
//                                      not 0 and flag bit 0 is set
//   picture file                       TTextLine, when flag bit 1 is set
// Flag bit 2: the picture stands above the caption. A record is always
// written in the current form (data_version 1, bits 0 and 1 from the font and
// the picture there); an old record without the name reads with an empty
// name and no font of its own. The button's face, dialog and view come with
// the blank editor and the viewing machine.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "blanks/elements/element_font.h"
#include "blanks/elements/element_picture.h"
#include "blanks/model/cell_metrics.h"
#include "blanks/model/blank_element.h"
#include "blanks/model/text_line.h"

class TButtonElement : public TBlankElement {
public:
    static constexpr std::uint8_t kFlagOwnFont = 0x01;
    static constexpr std::uint8_t kFlagPicture = 0x02;
    static constexpr std::uint8_t kFlagVertical = 0x04;

    TTextLine Text;        // a "|" breaks the caption into lines
    TTextLine EventName;
    TTextLine Comment;
    TTextLine Name;        // the button's name for scripts
    TElementFont Font;
    TTextLine PictureFile;
    TElementPicture Picture;  // the loaded picture of PictureFile

    TButtonElement(TElementOwner* owner, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height);

    // type "button", "name", location, "text", "comment" and "event_name"
    // children, "font" with flag bit 0, "image" (with "vert") with bit 1.
    bool StoreXml(TBlankXmlCursor& cursor) override;
    bool Store(TBaseStream& stream) override;
    // A name blank after trimming removes the picture (and flag bit 1).
    void SetPictureFile(const std::string& name);
    bool LoadXml(TBlankXmlCursor& cursor) override;
    void Assign(const TBlankElement& source) override;
    // "Кнопка   WxH".
    ShortStr TypeName() const override;
    void HandleMargins(RECT& margins, const TCellMetrics& screen) const override
    {
        WidenHandleMargins(*this, margins, screen);
    }
    // The parameters dialog (control_element_properties.cpp); true when
    // confirmed. A font equal to the editor's leaves the element without
    // one of its own.
    bool EditProperties(TWindowBase* parent, TElementBounds& repaint) override;
    // A push-button face with the picture and the caption; buttons are not
    // printed.
    void Paint(HDC dc, const TCellMetrics& screen) override;
    // The picture and caption inside a button rectangle, in the font given
    // (the own font is taken first); state 0 is the normal picture.
    void DrawContent(HDC dc, const RECT& rect, HFONT fallback, int state);

protected:
    bool LoadOwnData(TBaseStream& stream) override;
    bool StoreOwnData(TBaseStream& stream) override;
};

bool ElementIsButton(const TBlankElement* element);
// The caption holds "|" line breaks.
bool ButtonTextIsMultiLine(const TButtonElement& button);
// The caption with every "|" turned into a carriage return.
std::string ButtonDisplayText(const TButtonElement& button);
// The pixel rectangle of a button or check box: from one pixel right of its
// first column to the end of its last, half a line above and below its
// lines.
RECT ButtonRect(const TBlankElement& element, const TCellMetrics& metrics);
// The picture's and the caption's rectangles inside a button rectangle, the
// picture left of the caption or above it.
void ButtonLayout(const RECT& button, SIZE picture, bool vertical, bool emptyCaption, RECT& pictureRect,
                  RECT& captionRect);
// The font of the device context made bold (the editor's button font); the
// caller deletes it.
HFONT BoldFontOf(HDC dc);

// The event names the blank's buttons and check boxes carry, in element
// order (elements without one give none): the events dialog offers them
// besides the names of its own.
std::vector<std::string> ElementEventNames(const std::vector<std::unique_ptr<TBlankElement>>& elements);
