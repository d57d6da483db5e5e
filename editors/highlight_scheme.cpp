// The highlight scheme, its defaults and its INI storage.
#include "editors/highlight_scheme.h"

#include <charconv>
#include <memory>

#include "core/app_ini.h"
#include "core/process_utils.h"
#include "core/res_text.h"
#include "editors/editor_services.h"

namespace {

std::unique_ptr<THighlightScheme> programScheme;

// Texts of the INI storage in the program's string table.
enum : std::uint16_t {
    kTextSection = 10186,
    kTextEntry = 10187,
    kTextRgb = 10188,
    kTextFont = 10189,
    kTextDefs = 10190,
    kTextUseHighlight = 10191,
};

std::string Text(std::uint16_t id) { return std::string(LoadResString(id).View()); }

// Reads the literal, then a decimal number, from the front of the text.
bool TakeLiteral(std::string_view& text, std::string_view literal)
{
    if (text.substr(0, literal.size()) != literal)
        return false;
    text.remove_prefix(literal.size());
    return true;
}

bool TakeNumber(std::string_view& text, std::int32_t& value)
{
    const char* end = text.data() + text.size();
    auto [next, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc())
        return false;
    text.remove_prefix(static_cast<std::size_t>(next - text.data()));
    return true;
}

// "{n,n,...}" with the given count of numbers.
bool TakeGroup(std::string_view& text, std::int32_t* values, int count)
{
    if (!TakeLiteral(text, "{"))
        return false;
    for (int i = 0; i < count; ++i)
        if ((i > 0 && !TakeLiteral(text, ",")) || !TakeNumber(text, values[i]))
            return false;
    return TakeLiteral(text, "}");
}

COLORREF ColorOf(const std::int32_t* rgb)
{
    return RGB(static_cast<BYTE>(rgb[0]), static_cast<BYTE>(rgb[1]), static_cast<BYTE>(rgb[2]));
}

void AppendColor(std::string& out, COLORREF color)
{
    out += std::to_string(GetRValue(color)) + ',' + std::to_string(GetGValue(color)) + ',' +
           std::to_string(GetBValue(color));
}

}  // namespace

THighlightScheme::THighlightScheme()
{
    for (int i = 0; i < kHighlightClasses; ++i)
        Styles[static_cast<std::size_t>(i)] = DefaultHighlightStyle(i);
}

THighlightStyle DefaultHighlightStyle(int wordClass)
{
    THighlightStyle style;
    style.TextColor = GetSysColor(COLOR_WINDOWTEXT);
    style.Background = GetSysColor(COLOR_WINDOW);
    auto colored = [&style](COLORREF color) {
        style.TextColor = color;
        style.DefaultText = false;
    };
    switch (wordClass) {
    case hcKeyword:
    case hcFunction: style.Bold = true; break;
    case hcNumber: colored(RGB(255, 0, 0)); break;
    case hcComment:
        style.Italic = true;
        colored(RGB(0, 128, 0));
        break;
    case hcLatin: colored(RGB(0, 0, 255)); break;
    case hcDigit: colored(RGB(128, 128, 128)); break;
    case hcField: colored(RGB(128, 128, 0)); break;
    case hcSqlKeyword:
        style.Bold = style.Underline = true;
        colored(RGB(255, 0, 0));
        break;
    case hcMacro:
        style.Bold = style.Italic = true;
        colored(RGB(255, 0, 255));
        break;
    default: break;
    }
    return style;
}

THighlightStyle GetHighlightStyle(int wordClass, const THighlightScheme* scheme)
{
    if (!scheme)
        scheme = programScheme.get();
    if (!scheme || wordClass < 0 || wordClass >= kHighlightClasses)
        return DefaultHighlightStyle(wordClass);
    return scheme->Styles[static_cast<std::size_t>(wordClass)];
}

THighlightScheme* ProgramHighlightScheme() { return programScheme.get(); }

void SetProgramHighlightScheme(const THighlightScheme* scheme)
{
    programScheme = scheme ? std::make_unique<THighlightScheme>(*scheme) : nullptr;
}

std::string FormatHighlightEntry(const THighlightStyle& style)
{
    std::string out = Text(kTextRgb) + '{';
    AppendColor(out, style.TextColor);
    out += "},{";
    AppendColor(out, style.Background);
    out += "} " + Text(kTextFont) + '{' + std::to_string(int(style.Bold)) + ',' + std::to_string(int(style.Italic)) +
           ',' + std::to_string(int(style.Underline)) + "} " + Text(kTextDefs) + '{' +
           std::to_string(int(style.DefaultText)) + ',' + std::to_string(int(style.DefaultBackground)) + '}';
    return out;
}

std::optional<THighlightStyle> ParseHighlightEntry(std::string_view text)
{
    std::int32_t colors[6], font[3], defs[2];
    if (!TakeLiteral(text, Text(kTextRgb)) || !TakeGroup(text, colors, 3) || !TakeLiteral(text, ",") ||
        !TakeGroup(text, colors + 3, 3) || !TakeLiteral(text, " ") || !TakeLiteral(text, Text(kTextFont)) ||
        !TakeGroup(text, font, 3) || !TakeLiteral(text, " ") || !TakeLiteral(text, Text(kTextDefs)) ||
        !TakeGroup(text, defs, 2) || !text.empty())
        return std::nullopt;
    THighlightStyle style;
    style.TextColor = ColorOf(colors);
    style.Background = ColorOf(colors + 3);
    style.Bold = font[0] != 0;
    style.Italic = font[1] != 0;
    style.Underline = font[2] != 0;
    style.DefaultText = defs[0] != 0;
    style.DefaultBackground = defs[1] != 0;
    return style;
}

bool LoadHighlightScheme(THighlightScheme* scheme)
{
    if (!scheme)
        return false;
    const ShortStr section(Text(kTextSection));
    const ShortStr use = AppIniReadString(section, ShortStr(Text(kTextUseHighlight)), ShortStr("1"));
    std::int32_t flag = 1;
    std::string_view useText = use.View();
    scheme->UseHighlight = !TakeNumber(useText, flag) || !useText.empty() || flag != 0;
    for (int i = 0; i < kHighlightClasses; ++i) {
        const ShortStr entry =
            AppIniReadString(section, ShortStr(Text(kTextEntry) + std::to_string(i)), ShortStr(""));
        if (auto style = ParseHighlightEntry(entry.View()))
            scheme->Styles[static_cast<std::size_t>(i)] = *style;
    }
    return true;
}

bool SaveHighlightScheme(const THighlightScheme* scheme)
{
    if (!scheme)
        return false;
    const ShortStr section(Text(kTextSection));
    AppIniWriteString(section, ShortStr(Text(kTextUseHighlight)), ShortStr(scheme->UseHighlight ? "1" : "0"));
    for (int i = 0; i < kHighlightClasses; ++i)
        AppIniWriteString(section, ShortStr(Text(kTextEntry) + std::to_string(i)),
                          ShortStr(FormatHighlightEntry(scheme->Styles[static_cast<std::size_t>(i)])));
    return true;
}

void ApplyHighlightScheme(const THighlightScheme& edited)
{
    SetProgramHighlightScheme(&edited);
    PostAppCommand(kNotifySyntaxReloaded);
    SaveHighlightScheme(programScheme.get());
}
