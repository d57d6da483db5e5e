// Typed helpers over the XML cursor.
#include "blanks/model/blank_xml_cursor.h"

#include <charconv>
#include <string>

namespace {

bool ParseInt(std::string_view text, std::int32_t& value)
{
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    std::int32_t parsed = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return false;
    value = parsed;
    return true;
}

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

bool XmlGetBoolAttr(TBlankXmlCursor& cursor, std::string_view name, bool& value)
{
    std::string text;
    if (!cursor.GetAttr(name, text))
        return false;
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

bool XmlPutStateChild(TBlankXmlCursor& cursor, std::string_view name, bool state)
{
    return cursor.BeginElement(name) && XmlSetBoolAttr(cursor, "state", state) && cursor.EndElement();
}

bool XmlReadStateChild(TBlankXmlCursor& cursor, std::string_view name, bool& state)
{
    if (!cursor.FindChild(name))
        return true;
    XmlGetBoolAttr(cursor, "state", state);
    return cursor.EndElement();
}

bool XmlReadIntChild(TBlankXmlCursor& cursor, std::string_view name, bool& found, std::int32_t& value)
{
    found = false;
    if (!cursor.FindChild(name))
        return true;
    found = XmlGetIntText(cursor, value);
    return cursor.EndElement();
}
