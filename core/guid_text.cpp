/*
 * Converts short strings to and from the UTF-16 that COM uses, and on that basis parses GUID texts
 * and makes new ones without braces.
 */
#include "core/guid_text.h"

#include <objbase.h>

#include <cstring>

bool IsGuidText(const ShortStr& text) { return !text.Empty() && text[0] == '{'; }

void ShortToOleText(const ShortStr& text, wchar_t* buffer)
{
    std::memset(buffer, 0, 2 * static_cast<std::size_t>(text.Length()) + 2);
    if (!text.Empty())
        MultiByteToWideChar(CP_ACP, 0, text.Text(), text.Length(), buffer, 256);
    // The conversion is given an explicit length and so writes no terminator of its own.
    buffer[text.Length()] = 0;
}

ShortStr OleTextToShort(const wchar_t* text)
{
    char buffer[256] = {};
    if (text != nullptr)
        WideCharToMultiByte(CP_ACP, 0, text, -1, buffer, 254, nullptr, nullptr);
    buffer[254] = 0;
    return ShortStr(static_cast<const char*>(buffer));
}

// IIDFromString expects the braces, so a text from NewGuidText needs them put back first.
bool TextToGuid(const ShortStr& text, GUID& guid)
{
    wchar_t wide[256];
    ShortToOleText(text, wide);
    return IIDFromString(wide, &guid) >= 0;
}

void StripGuidBraces(ShortStr& text)
{
    if (!text.Empty() && text[0] == '{')
        text = ShortStr(text.View().substr(1));
    if (!text.Empty() && text[text.Length() - 1] == '}')
        text.SetLength(text.Length() - 1);
}

ShortStr NewGuidText()
{
    ShortStr result;
    // A success, even when COM was already initialized on this thread, must be paired with the
    // CoUninitialize below.
    if (FAILED(CoInitialize(nullptr)))
        return result;
    GUID guid;
    wchar_t wide[255];
    if (SUCCEEDED(CoCreateGuid(&guid)) && StringFromGUID2(guid, wide, 255) > 0) {
        result = OleTextToShort(wide);
        StripGuidBraces(result);
    }
    CoUninitialize();
    return result;
}
