// The XML cursor through which blanks, elements and events write and read
// their XML forms. The XML blank document reader and writer hand it in over
// the environment plug-in's XML session; the cursor stands on one element
// and keeps the first error, after which every step fails. Texts are in
// code page 1251 here; converting them is the cursor's business.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "ui/log_font.h"

class TBlankXmlCursor {
public:
    virtual ~TBlankXmlCursor() = default;

    // ---- writing on the current element
    // Creates a child element and enters it.
    virtual bool BeginElement(std::string_view name) = 0;
    // Returns to the parent.
    virtual bool EndElement() = 0;
    virtual bool SetAttr(std::string_view name, std::string_view value) = 0;
    virtual bool PutText(std::string_view text) = 0;

    // ---- reading
    // Enters the first child of that name; false, without error, when there
    // is none.
    virtual bool FindChild(std::string_view name) = 0;
    // False when the attribute is missing.
    virtual bool GetAttr(std::string_view name, std::string& value) = 0;
    virtual bool GetText(std::string& text) = 0;
    // Moves to the next sibling element; false, without error, when there
    // is none.
    virtual bool NextSibling() = 0;
};

bool XmlSetIntAttr(TBlankXmlCursor& cursor, std::string_view name, std::int32_t value);
// "true" or "false".
bool XmlSetBoolAttr(TBlankXmlCursor& cursor, std::string_view name, bool value);
bool XmlPutIntText(TBlankXmlCursor& cursor, std::int32_t value);
// True only for a present attribute holding a decimal integer.
bool XmlGetIntAttr(TBlankXmlCursor& cursor, std::string_view name, std::int32_t& value);
// True only for "true" or "false".
bool XmlGetBoolAttr(TBlankXmlCursor& cursor, std::string_view name, bool& value);
// True only for a text that is a decimal integer.
bool XmlGetIntText(TBlankXmlCursor& cursor, std::int32_t& value);
// A colour as the attributes "R", "G" and "B" of the current element.
bool WriteColorAttributes(TBlankXmlCursor& cursor, std::uint32_t colour);
// True only when all three are there, decimal and 0 to 255; the colour is
// left alone otherwise.
bool ReadColorAttributes(TBlankXmlCursor& cursor, std::uint32_t& colour);
// A child holding the attribute "state".
bool XmlPutStateChild(TBlankXmlCursor& cursor, std::string_view name, bool state);
// When the child exists: a "state" of "true" or "false" sets the flag,
// anything else leaves it; false only when leaving the child fails.
bool XmlReadStateChild(TBlankXmlCursor& cursor, std::string_view name, bool& state);
// When the child exists: an integer text is given to the setter; false only
// when leaving the child fails.
bool XmlReadIntChild(TBlankXmlCursor& cursor, std::string_view name, bool& found, std::int32_t& value);
// A child holding a text, or an integer as text.
bool XmlPutTextChild(TBlankXmlCursor& cursor, std::string_view name, std::string_view text);
bool XmlPutIntChild(TBlankXmlCursor& cursor, std::string_view name, std::int32_t value);
// When the child exists its text replaces the value (found tells); false
// only when leaving it fails.
bool XmlReadTextChild(TBlankXmlCursor& cursor, std::string_view name, std::string& value, bool* found = nullptr);

// The own font of an element (a 60-byte LOGFONTA) as the child "font" with
// lfFaceName, lfHeight, lfWeight, lfItalic, lfUnderline, lfStrikeOut and
// lfCharSet texts. Reading stands on the entered "font" element: absent
// children give zeros; false when leaving a child fails.
using TXmlFontRecord = std::array<std::uint8_t, 60>;
bool XmlStoreFont(TBlankXmlCursor& cursor, const TXmlFontRecord& font);
// The seven children alone, under the current element.
bool XmlStoreFontChildren(TBlankXmlCursor& cursor, const TXmlFontRecord& font);
bool XmlLoadFont(TBlankXmlCursor& cursor, TXmlFontRecord& font);

// The same children for the packed 16-bit font record; reading stands on the
// element that holds them. Absent children give zeros, a face name is cut to
// 31 characters.
bool WriteLogFontXml(TBlankXmlCursor& cursor, const TLogFont16& font);
bool ReadLogFontXml(TBlankXmlCursor& cursor, TLogFont16& font);
