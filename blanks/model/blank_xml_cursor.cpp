// Typed helpers over the XML cursor.
#include "blanks/model/blank_xml_cursor.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <string>

namespace {

// Accepts a whole decimal int32 with spaces around it and writes the value only on success. " +12
// " gives 12, while "12a", an empty text and 3000000000 (out of range) fail.
bool ParseInt(std::string_view text, std::int32_t& value)
{
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    // from_chars takes a minus sign but no plus, so the plus is removed first.
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    std::int32_t parsed = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
    // The end pointer must reach the end of the text; otherwise "12a" would pass as 12.
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return false;
    value = parsed;
    return true;
}


// The font description's children (LOGFONTA, 60 bytes).
constexpr int kFontFaceAt = 28;
// Offsets and sizes of the LOGFONTA members kept in XML. Storing and loading both walk this table,
// so one entry serves both directions. Members not listed, such as the width, are not written and
// come back as zero.
constexpr struct { const char* name; int at; int size; } kFontNumbers[] = {
    {"lfHeight", 0, 4}, {"lfWeight", 16, 4}, {"lfItalic", 20, 1}, {"lfUnderline", 21, 1},
    {"lfStrikeOut", 22, 1}, {"lfCharSet", 23, 1},
};

}  // namespace

bool XmlSetIntAttr(TBlankXmlCursor& cursor, std::string_view name, std::int32_t value)
{
    return cursor.SetAttr(name, std::to_string(value));
}

bool XmlSetBoolAttr(TBlankXmlCursor& cursor, std::string_view name, bool value)
{
    return cursor.SetAttr(name, value ? "true" : "false");
}

bool XmlPutIntText(TBlankXmlCursor& cursor, std::int32_t value)
{
    return cursor.PutText(std::to_string(value));
}

bool XmlGetIntAttr(TBlankXmlCursor& cursor, std::string_view name, std::int32_t& value)
{
    std::string text;
    return cursor.GetAttr(name, text) && ParseInt(text, value);
}

bool WriteColorAttributes(TBlankXmlCursor& cursor, std::uint32_t colour)
{
    // Red is the low byte, as in a COLORREF: 0x102030 gives R 48, G 32 and B 16. The top byte is
    // not written.
    return XmlSetIntAttr(cursor, "R", colour & 0xFF) && XmlSetIntAttr(cursor, "G", (colour >> 8) & 0xFF) &&
           XmlSetIntAttr(cursor, "B", (colour >> 16) & 0xFF);
}

bool ReadColorAttributes(TBlankXmlCursor& cursor, std::uint32_t& colour)
{
    std::uint32_t value = 0;
    int shift = 0;
    for (const char* component : {"R", "G", "B"}) {
        // The parts are gathered in a local value, red at shift 0, green at 8 and blue at 16, so
        // 48, 32, 16 gives 0x102030 again. The caller's colour is set after the third part has
        // passed.
        std::int32_t c = -1;
        if (!XmlGetIntAttr(cursor, component, c) || c < 0 || c > 255)
            return false;
        value |= static_cast<std::uint32_t>(c) << shift;
        shift += 8;
    }
    colour = value;
    return true;
}

bool XmlGetBoolAttr(TBlankXmlCursor& cursor, std::string_view name, bool& value)
{
    std::string text;
    if (!cursor.GetAttr(name, text))
        return false;
    // The match is exact: "True" or "1" is refused and the flag stays as it was.
    if (text == "true" || text == "false") {
        value = text == "true";
        return true;
    }
    return false;
}

bool XmlGetIntText(TBlankXmlCursor& cursor, std::int32_t& value)
{
    std::string text;
    return cursor.GetText(text) && ParseInt(text, value);
}

// The chain stops at the first failing step without leaving the child. That does no harm, as the
// cursor keeps its first error and fails every later step.
bool XmlPutStateChild(TBlankXmlCursor& cursor, std::string_view name, bool state)
{
    return cursor.BeginElement(name) && XmlSetBoolAttr(cursor, "state", state) && cursor.EndElement();
}

bool XmlReadStateChild(TBlankXmlCursor& cursor, std::string_view name, bool& state)
{
    if (!cursor.FindChild(name))
        return true;
    // The result is dropped on purpose: a missing or odd "state" is no error, and the caller's
    // default stays.
    XmlGetBoolAttr(cursor, "state", state);
    return cursor.EndElement();
}

// A missing child and a text that is no integer look alike to the caller: the answer is true and
// found is false. The value is then untouched, so a default set beforehand survives.
bool XmlReadIntChild(TBlankXmlCursor& cursor, std::string_view name, bool& found, std::int32_t& value)
{
    found = false;
    if (!cursor.FindChild(name))
        return true;
    found = XmlGetIntText(cursor, value);
    return cursor.EndElement();
}

bool XmlPutTextChild(TBlankXmlCursor& cursor, std::string_view name, std::string_view text)
{
    return cursor.BeginElement(name) && cursor.PutText(text) && cursor.EndElement();
}

bool XmlPutIntChild(TBlankXmlCursor& cursor, std::string_view name, std::int32_t value)
{
    return cursor.BeginElement(name) && XmlPutIntText(cursor, value) && cursor.EndElement();
}

bool XmlReadTextChild(TBlankXmlCursor& cursor, std::string_view name, std::string& value, bool* found)
{
    if (found != nullptr)
        *found = false;
    if (!cursor.FindChild(name))
        return true;
    std::string text;
    // An empty text that was read still replaces the value; only a failed GetText keeps the old
    // one.
    if (cursor.GetText(text)) {
        value = text;
        if (found != nullptr)
            *found = true;
    }
    return cursor.EndElement();
}

bool XmlStoreFont(TBlankXmlCursor& cursor, const TXmlFontRecord& font)
{
    return cursor.BeginElement("font") && XmlStoreFontChildren(cursor, font) && cursor.EndElement();
}

bool XmlStoreFontChildren(TBlankXmlCursor& cursor, const TXmlFontRecord& font)
{
    std::string face(reinterpret_cast<const char*>(font.data() + kFontFaceAt), 32);
    // The name ends at its first zero byte or after 31 characters, so a record whose 32 bytes are
    // all filled still gives a bounded name.
    face.resize(strnlen(face.c_str(), 31));
    if (!XmlPutTextChild(cursor, "lfFaceName", face))
        return false;
    for (const auto& n : kFontNumbers) {
        // Four-byte members are signed, so a height of -13 is written as "-13". One-byte members
        // are unsigned: character set 204 is written as "204", not as -52.
        std::int32_t value = 0;
        if (n.size == 4)
            std::memcpy(&value, font.data() + n.at, 4);
        else
            value = font[static_cast<size_t>(n.at)];
        if (!XmlPutIntChild(cursor, n.name, value))
            return false;
    }
    return true;
}

bool XmlLoadFont(TBlankXmlCursor& cursor, TXmlFontRecord& font)
{
    // Clearing first gives absent children their zeros. It also keeps the face name terminated,
    // because at most 31 of its 32 bytes are filled below.
    font.fill(0);
    std::string face;
    if (!XmlReadTextChild(cursor, "lfFaceName", face))
        return false;
    std::memcpy(font.data() + kFontFaceAt, face.data(), std::min<size_t>(face.size(), 31));
    for (const auto& n : kFontNumbers) {
        bool found = false;
        std::int32_t value = 0;
        if (!XmlReadIntChild(cursor, n.name, found, value))
            return false;
        if (!found)
            continue;
        if (n.size == 4)
            std::memcpy(font.data() + n.at, &value, 4);
        else
            font[static_cast<size_t>(n.at)] = static_cast<std::uint8_t>(value);
    }
    return true;
}

bool WriteLogFontXml(TBlankXmlCursor& cursor, const TLogFont16& font)
{
    // The packed record is widened to a LOGFONTA first, because the offsets in kFontNumbers fit
    // that layout alone. The assertion guards the byte copy against a size mismatch.
    LOGFONTA wide;
    LogFont16ToLogFont(font, wide);
    TXmlFontRecord record;
    static_assert(sizeof wide == std::tuple_size_v<TXmlFontRecord>);
    std::memcpy(record.data(), &wide, record.size());
    return XmlStoreFontChildren(cursor, record);
}

bool ReadLogFontXml(TBlankXmlCursor& cursor, TLogFont16& font)
{
    TXmlFontRecord record;
    // On failure the caller's font is left unchanged, since it is written only after all children
    // are read.
    if (!XmlLoadFont(cursor, record))
        return false;
    LOGFONTA wide;
    std::memcpy(&wide, record.data(), record.size());
    LogFontToLogFont16(wide, font);
    return true;
}
