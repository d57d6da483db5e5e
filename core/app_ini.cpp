// INI settings access with the program's limits and flag rule, and the
// composite-value parser ScanFormatted.
#include "core/app_ini.h"

#include <windows.h>

#include <cstdlib>
#include <stdexcept>
#include <string>

#include "core/text_ops.h"

IniNameQuery AppIniNameQuery = nullptr;
IniNameQuery AppPrivateIniNameQuery = nullptr;

namespace {

constexpr char CapitalDe = '\xC4';   // Д in code page 1251
constexpr int FlagCompareLimit = 15;
// Section names of one file, as Windows lists them.
constexpr DWORD SectionListSize = 4095;

// The arguments as every INI call passes them to Windows.
struct IniArgs {
    std::string file;
    std::string section;
    std::string key;
    bool windowsProfile = false;

    IniArgs(const ShortStr& fileName, const ShortStr& sectionName, const ShortStr* keyName = nullptr)
    {
        file = TrimShort(fileName).Str();
        // Reads, writes and section lookups all cut here, so an overlong name is shortened alike
        // everywhere: a 50-character section is stored and found under its first 43.
        ShortStr s = sectionName;
        s.CutAt(IniSectionLimit);
        section = s.Str();
        if (keyName) {
            ShortStr k = *keyName;
            k.CutAt(IniKeyLimit);
            key = k.Str();
        }
        // Tested on the trimmed name, so " win.ini " counts as the Windows profile, while a full
        // path ending in WIN.INI does not and is treated as a private file.
        windowsProfile = CompareShortNoCase(ShortStr(file), ShortStr("WIN.INI")) == 0;
    }
};

}  // namespace

int IniWriteString(const ShortStr& file, const ShortStr& section, const ShortStr& key, const ShortStr& value)
{
    const IniArgs a(file, section, &key);
    const std::string v = value.Str();   // a ShortStr never exceeds the value limit
    if (a.windowsProfile)
        return WriteProfileStringA(a.section.c_str(), a.key.c_str(), v.c_str());
    return WritePrivateProfileStringA(a.section.c_str(), a.key.c_str(), v.c_str(), a.file.c_str());
}

ShortStr IniReadString(const ShortStr& file, const ShortStr& section, const ShortStr& key, const ShortStr& defaultValue)
{
    const IniArgs a(file, section, &key);
    const std::string def = defaultValue.Str();
    char buffer[ShortStr::MaxLength] = {};
    DWORD n;
    if (a.windowsProfile)
        n = GetProfileStringA(a.section.c_str(), a.key.c_str(), def.c_str(), buffer, sizeof buffer);
    else
        n = GetPrivateProfileStringA(a.section.c_str(), a.key.c_str(), def.c_str(), buffer, sizeof buffer, a.file.c_str());
    return ShortStr(std::string_view(buffer, n));
}

int IniWriteInt(const ShortStr& file, const ShortStr& section, const ShortStr& key, std::int32_t value)
{
    return IniWriteString(file, section, key, IntToShort(value));
}

std::int32_t IniReadInt(const ShortStr& file, const ShortStr& section, const ShortStr& key, std::int32_t defaultValue)
{
    const IniArgs a(file, section, &key);
    // Windows returns an unsigned number; the cast brings negative ones back, so a default of -1
    // travels as 4294967295 and returns as -1.
    if (a.windowsProfile)
        return static_cast<std::int32_t>(GetProfileIntA(a.section.c_str(), a.key.c_str(), defaultValue));
    return static_cast<std::int32_t>(GetPrivateProfileIntA(a.section.c_str(), a.key.c_str(), defaultValue, a.file.c_str()));
}

bool IsIniFlagTrue(std::string_view value) noexcept
{
    ShortStr v = UpperShort(TrimShort(ShortStr(value)));
    v.CutAt(FlagCompareLimit);
    if (v == "ON")
        return true;
    if (v.Empty())
        return false;
    const char first = v[0];
    return first == '1' || first == 'T' || first == 'Y' || first == CapitalDe;
}

bool IniReadBool(const ShortStr& file, const ShortStr& section, const ShortStr& key, bool defaultValue)
{
    // The default goes in as text and through the same rule as a stored value. It counts only for
    // a missing key: a stored value the rule does not know, such as "maybe", is false even with a
    // default of true.
    return IsIniFlagTrue(IniReadString(file, section, key, defaultValue ? "ON" : "OFF").View());
}

int IniWriteBool(const ShortStr& file, const ShortStr& section, const ShortStr& key, bool value)
{
    return IniWriteString(file, section, key, value ? "ON" : "OFF");
}

TIniFileReader::TIniFileReader(const ShortStr& file) : File(file)
{
    const IniArgs a(file, ShortStr());
    // A bare name is looked for in the Windows folder, WIN.INI is the
    // Windows profile: those are always read.
    if (a.windowsProfile || a.file.find_first_of("\\/:") == std::string::npos)
        return;
    if (GetFileAttributesA(a.file.c_str()) != INVALID_FILE_ATTRIBUTES)
        return;
    // Only these two errors prove absence. After another one, such as access denied, Absent stays
    // false and each read goes to Windows.
    const DWORD error = GetLastError();
    Absent = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

ShortStr TIniFileReader::ReadString(const ShortStr& section, const ShortStr& key, const ShortStr& defaultValue) const
{
    if (!Absent)
        return IniReadString(File, section, key, defaultValue);
    // Windows answers the default without its trailing blanks.
    std::string_view value = defaultValue.View();
    while (!value.empty() && value.back() == ' ')
        value.remove_suffix(1);
    return ShortStr(value);
}

bool TIniFileReader::ReadBool(const ShortStr& section, const ShortStr& key, bool defaultValue) const
{
    return IsIniFlagTrue(ReadString(section, key, defaultValue ? "ON" : "OFF").View());
}

int IniEraseSection(const ShortStr& file, const ShortStr& section)
{
    const IniArgs a(file, section);
    return WritePrivateProfileStringA(a.section.c_str(), nullptr, nullptr, a.file.c_str());
}

int IniDeleteKey(const ShortStr& file, const ShortStr& section, const ShortStr& key)
{
    const IniArgs a(file, section, &key);
    // The null value deletes the key. The key pointer itself is never null, even for an empty
    // name, so this call cannot turn into the section removal of IniEraseSection.
    return WritePrivateProfileStringA(a.section.c_str(), a.key.c_str(), nullptr, a.file.c_str());
}

bool IniSectionExists(const ShortStr& file, const ShortStr& section)
{
    const IniArgs a(file, section);
    // One byte more than Windows is told of, so the list still ends in a null and strlen stays
    // inside it.
    std::string names(SectionListSize + 1, '\0');
    const DWORD n = GetPrivateProfileSectionNamesA(names.data(), SectionListSize, a.file.c_str());
    if (n == 0)
        return false;
    const ShortStr wanted = UpperShort(ShortStr(a.section));
    // Windows returns the names one after the other, each ended by a null, with one more null
    // after the last. For "A" and "BC" the walk visits offsets 0 and 2 and stops at 5.
    for (size_t i = 0; i < n && names[i] != 0;) {
        const size_t len = std::strlen(names.c_str() + i);
        if (static_cast<int>(len) == wanted.Length() &&
            UpperShort(ShortStr(std::string_view(names.c_str() + i, len))) == wanted)
            return true;
        i += len + 1;
    }
    return false;
}

ShortStr GetAppIniName()
{
    ShortStr name;
    if (AppIniNameQuery)
        AppIniNameQuery(name);
    return name;
}

ShortStr GetAppPrivateIniName()
{
    ShortStr name;
    if (AppPrivateIniNameQuery)
        AppPrivateIniNameQuery(name);
    return name;
}

int AppIniWriteString(const ShortStr& section, const ShortStr& key, const ShortStr& value)
{
    return IniWriteString(GetAppIniName(), section, key, value);
}

ShortStr AppIniReadString(const ShortStr& section, const ShortStr& key, const ShortStr& defaultValue)
{
    return IniReadString(GetAppIniName(), section, key, defaultValue);
}

int AppIniWriteInt(const ShortStr& section, const ShortStr& key, std::int32_t value)
{
    return IniWriteInt(GetAppIniName(), section, key, value);
}

std::int32_t AppIniReadInt(const ShortStr& section, const ShortStr& key, std::int32_t defaultValue)
{
    return IniReadInt(GetAppIniName(), section, key, defaultValue);
}

bool AppIniReadBool(const ShortStr& section, const ShortStr& key, bool defaultValue)
{
    return IniReadBool(GetAppIniName(), section, key, defaultValue);
}

int AppIniWriteBool(const ShortStr& section, const ShortStr& key, bool value)
{
    return IniWriteBool(GetAppIniName(), section, key, value);
}

// ---- ScanFormatted ---------------------------------------------------------

namespace {

// The value of the leading digits (with an optional sign); ok tells whether
// the whole text was a number.
std::int32_t LeadingNumber(std::string_view text, bool& ok)
{
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    const size_t digitsStart = i;
    std::int64_t value = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        value = value * 10 + (text[i++] - '0');
        // Held at the unsigned 32-bit maximum so that a long run of digits cannot overflow the
        // 64-bit value; the cast to 32 bits then makes 99999999999 come out as -1.
        if (value > 0xFFFFFFFFLL)
            value = 0xFFFFFFFFLL;
    }
    // Requires at least one digit and nothing after the digits: "12ab" gives 12 with ok false, "-"
    // gives 0 with ok false.
    ok = i > digitsStart && i == text.size();
    return static_cast<std::int32_t>(negative ? -value : value);
}

// Splits the format into literal text and the next field letter; "%%" is a
// literal percent sign. letter is 0 when no field follows.
std::string TakeLiteral(std::string_view& format, char& letter)
{
    std::string literal;
    letter = 0;
    while (!format.empty()) {
        if (format[0] == '%' && format.size() >= 2) {
            if (format[1] == '%') {
                literal += '%';
                format.remove_prefix(2);
                continue;
            }
            letter = format[1];
            format.remove_prefix(2);
            return literal;
        }
        literal += format[0];
        format.remove_prefix(1);
    }
    return literal;
}

}  // namespace

bool ScanFormatted(std::string_view format, std::string_view text, void* record)
{
    auto* out = static_cast<std::uint8_t*>(record);
    std::string_view fmt = format;
    char letter = 0;
    std::string before = TakeLiteral(fmt, letter);
    // With the format "%d x %d" and the text "3 x 4", the first round finds " x ", takes "3" and
    // leaves "x 4"; the next round checks "x " and takes "4". On a mismatch false is returned,
    // with the fields stored so far left in record.
    while (letter != 0) {
        if (text.substr(0, before.size()) != before)
            return false;
        text.remove_prefix(before.size());

        // The literal that ends this field.
        std::string_view lookahead = fmt;
        // The lookahead works on a copy of fmt, which itself moves on only at the end of the
        // round, when the literal is taken again together with the next letter.
        char nextLetter = 0;
        const std::string after = TakeLiteral(lookahead, nextLetter);
        std::string_view value;
        // Nothing marks the end of this field, so it takes the rest of the text; a field directly
        // after it sees an empty value.
        if (after.empty()) {
            value = text;
            text = {};
        } else {
            const size_t at = text.find(after);
            if (at == std::string_view::npos)
                return false;
            value = text.substr(0, at);
            text.remove_prefix(at + 1);
        }

        bool ok = false;
        switch (letter) {
        case 'd': {
            const std::int32_t n = LeadingNumber(value, ok);
            const std::int16_t v = ok ? static_cast<std::int16_t>(n) : std::int16_t(-1);
            // memcpy because the fields are packed: in "%d,%l" the 32-bit value starts at byte 2,
            // which is not aligned for a direct store.
            std::memcpy(out, &v, 2);
            out += 2;
            break;
        }
        case 'l': {
            // ok is not looked at here: "12ab" stores 12, where %d stores -1 and %i throws.
            const std::int32_t v = LeadingNumber(value, ok);
            std::memcpy(out, &v, 4);
            out += 4;
            break;
        }
        case 'i': {
            const std::int32_t v = LeadingNumber(value, ok);
            if (!ok)
                throw std::invalid_argument("'" + std::string(value) + "' is not a valid integer value");
            std::memcpy(out, &v, 4);
            out += 4;
            break;
        }
        case 's': {
            ShortStr s(value);
            std::memcpy(out, s.Raw(), sizeof(ShortStr));
            out += sizeof(ShortStr);
            break;
        }
        // An unknown letter still consumes its value but stores nothing and does not move out.
        default:
            break;
        }

        // The first character of the following literal was consumed with the value.
        if (!after.empty()) {
            TakeLiteral(fmt, letter);
            before = after.substr(1);
        } else {
            TakeLiteral(fmt, letter);
            before.clear();
        }
    }
    return true;
}
