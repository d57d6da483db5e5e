// Texts of buttons and check boxes in XML.
#include "blanks/elements/element_texts_xml.h"

#include <string>

#include "blanks/model/blank_xml_cursor.h"
#include "blanks/model/text_line.h"

// Writes the children in a fixed order and stops at the first one that fails, leaving those
// already written.
bool StoreElementTextsXml(TBlankXmlCursor& cursor, const TTextLine& text, const TTextLine& comment,
                          const TTextLine& eventName)
{
    return XmlPutTextChild(cursor, "text", text.Text()) && XmlPutTextChild(cursor, "comment", comment.Text()) &&
           XmlPutTextChild(cursor, "event_name", eventName.Text());
}

// Pairs each child name with the line it fills. A missing child leaves its line alone; after a
// failure, lines read before it keep their new text.
bool LoadElementTextsXml(TBlankXmlCursor& cursor, TTextLine& text, TTextLine& comment, TTextLine& eventName)
{
    for (auto [name, line] : {std::pair{"text", &text}, std::pair{"comment", &comment},
                              std::pair{"event_name", &eventName}}) {
        std::string value;
        bool found = false;
        if (!XmlReadTextChild(cursor, name, value, &found))
            return false;
        if (found)
            line->SetText(value);
    }
    return true;
}
