// Reading the chart property keys.
#include "reports/chart_properties.h"

#include <cmath>
#include <cstdlib>

#include "core/res_text.h"
#include "core/std_fonts.h"
#include "core/text_ops.h"
#include "reports/chart_definitions.h"

namespace {

// Fills a chart description from named text properties that a lookup callback supplies. TKeyReader
// asks for a key as written and then in its localised spelling, and turns the answers into yes/no
// values, numbers and fonts. ReadChartProperties goes through the type, flags, fonts, titles and
// the three axes and passes on what it finds. An absent type or title leaves the description as it
// was, while some flags and the fonts have defaults that apply without any key.
constexpr std::uint16_t kTextTypeWords = 17388; // .. 17394, in code order
constexpr std::uint16_t kTextYes = 17042, kTextNo = 17043;
// The position is the type code, and the localised words follow in the same order: PIE is code 1
// and text 17389.
constexpr const char *kTypeKeywords[] = {"BAR", "PIE", "XY", "AREA", "DONUT", "LINE", "NET"};

struct TKeyWord {
    const char *Word;
    std::uint16_t Text; // 0: the word is kept
};
// Holds the single words that dotted keys are made of. A key read below needs all its words here,
// or it cannot be found in its localised spelling.
constexpr TKeyWord kKeyWords[] = {
    {"TYPE", 17395},    {"3D", 0},         {"STACKED", 17396}, {"LINES", 17397},     {"MARKERS", 17398},
    {"LEGEND", 17399},  {"DATA", 17400},   {"TITLE", 17401},   {"AXIS", 17402},      {"FONT", 17403},
    {"TEXT", 17404},    {"VALUE", 17405},  {"PERCENT", 17406}, {"X", 0},             {"Y", 0},
    {"Z", 0},           {"GRID", 17407},   {"SECONDARY", 17408}, {"default", 17409}, {"facename", 17410},
    {"size", 17411},    {"bold", 17412},   {"italic", 17413},  {"underline", 17414}, {"strikeout", 17415},
    {"charset", 17416},
};

std::string Upper(const std::string &text) { return UpperShort(ShortStr(text)).Str(); }

class TKeyReader {
public:
    explicit TKeyReader(const TChartKeyLookup &lookup) : Lookup(lookup) {}

    // The key as written wins. Otherwise it is translated word by word between the dots:
    // AXIS.X.TITLE becomes text 17402, a plain X and text 17401, joined by dots again. One unknown
    // word ends the search without a second lookup. The words are compared with case.
    bool Find(const std::string &key, std::string &value) const
    {
        if (Lookup(key, value))
            return true;
        std::string localised;
        std::size_t start = 0;
        for (;;) {
            const std::size_t dot = key.find('.', start);
            const std::string word = key.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
            const TKeyWord *known = nullptr;
            for (const TKeyWord &w : kKeyWords)
                if (word == w.Word)
                    known = &w;
            if (!known)
                return false;
            localised += known->Text ? LoadResString(known->Text).Str() : word;
            if (dot == std::string::npos)
                break;
            localised += '.';
            start = dot + 1;
        }
        return Lookup(localised, value);
    }
    // 1 yes, 0 no, -1 neither (or no key).
    int YesNo(const std::string &key) const
    {
        std::string value;
        if (!Find(key, value))
            return -1;
        const std::string word = Upper(value);
        // Both sides are put in upper case, so the localised yes and no match in any case, just
        // like the English words.
        if (word == "YES" || word == "ON" || word == "TRUE" || word == Upper(LoadResString(kTextYes).Str()))
            return 1;
        if (word == "NO" || word == "OFF" || word == "FALSE" || word == Upper(LoadResString(kTextNo).Str()))
            return 0;
        return -1;
    }
    bool Number(const std::string &key, double &number) const
    {
        std::string value;
        if (!Find(key, value))
            return false;
        // A decimal comma is accepted: "10,5" is read as "10.5".
        for (char &c : value)
            if (c == ',')
                c = '.';
        char *end = nullptr;
        const double x = std::strtod(value.c_str(), &end);
        // Blanks may follow the number, but other text may not, so "12 pt" is refused. The
        // caller's number is changed only on success.
        while (end && (*end == ' ' || *end == '\t'))
            ++end;
        if (value.empty() || !end || *end || !std::isfinite(x))
            return false;
        number = x;
        return true;
    }
    // The font of key K from a standard record; false when K.default is yes.
    bool Font(const std::string &key, int standard, LOGFONTA &font) const
    {
        // Every field is set here first, so the keys below only override parts of a complete font.
        // A standard record without a face name counts as not set, and the built-in default takes
        // its place.
        font = StdFontRecs[standard].lfFaceName[0] ? StdFontRecs[standard] : DefaultStdFontRec(standard);
        if (YesNo(key + ".default") == 1)
            return false;
        std::string face;
        if (Find(key + ".facename", face)) {
            // A longer face name is cut to leave room for the terminator in the fixed field.
            const std::size_t n = std::min<std::size_t>(face.size(), LF_FACESIZE - 1);
            face.copy(font.lfFaceName, n);
            font.lfFaceName[n] = 0;
        }
        double number = 0;
        // Converts points to pixels at 96 per inch, negative because GDI then takes the height as
        // character height: size 12 gives -16. The limit keeps the result well within LONG.
        if (Number(key + ".size", number) && std::fabs(number) < 10000)
            font.lfHeight = -LONG(std::lround(number * 96 / 72));
        // An answer of -1 keeps the weight of the standard font; the three switches below work the
        // same way.
        if (const int bold = YesNo(key + ".bold"); bold >= 0)
            font.lfWeight = bold ? FW_BOLD : FW_NORMAL;
        if (const int v = YesNo(key + ".italic"); v >= 0)
            font.lfItalic = BYTE(v);
        if (const int v = YesNo(key + ".underline"); v >= 0)
            font.lfUnderline = BYTE(v);
        if (const int v = YesNo(key + ".strikeout"); v >= 0)
            font.lfStrikeOut = BYTE(v);
        // Only values that fit into a byte are taken; others leave the character set alone.
        if (Number(key + ".charset", number) && number >= 0 && number <= 255)
            font.lfCharSet = BYTE(std::lround(number));
        return true;
    }

private:
    // Held by reference, so the lookup must outlive the reader; in ReadChartProperties both last
    // for the whole call.
    const TChartKeyLookup &Lookup;
};

} // namespace

void ReadChartProperties(TChartDescription &description, const TChartKeyLookup &lookup)
{
    const TKeyReader keys(lookup);
    std::string value;
    if (keys.Find("TYPE", value)) {
        const std::string word = Upper(value);
        // Accepts the English or the localised word in any case. A word matching neither leaves
        // the type untouched.
        for (int code = 0; code < 7; ++code)
            if (word == kTypeKeywords[code] || word == Upper(LoadResString(std::uint16_t(kTextTypeWords + code)).Str()))
                description.SetType(code);
    }
    struct TFlagKey {
        const char *Key;
        int Flag;
        // True for flags that are on by default: only a clear no keeps them from being added.
        bool UnlessNo;
    };
    auto flags = [&](std::initializer_list<TFlagKey> list) {
        for (const TFlagKey &f : list) {
            const int answer = keys.YesNo(f.Key);
            // With LINES absent the answer is -1 and the flag is added; with 3D absent it is not.
            // A no does not remove a flag the description already has.
            if (answer == 1 || (f.UnlessNo && answer != 0))
                description.AddFlags(f.Flag);
        }
    };
    flags({{"3D", kOfficeFlag3D, false},
           {"STACKED", kOfficeFlagStacked, false},
           {"LINES", kOfficeFlagLines, true},
           {"MARKERS", kOfficeFlagMarkers, true},
           {"LEGEND", kOfficeFlagLegend, true}});
    LOGFONTA font{};
    // Without any font keys this still sets the standard legend font; only LEGEND.FONT.default set
    // to yes leaves the description's own font in place. The other fonts follow the same rule.
    if (keys.Font("LEGEND.FONT", sfChartLeg, font))
        description.SetLegendFont(font);
    flags({{"DATA.TEXT", kOfficeFlagDataText, false},
           {"DATA.VALUE", kOfficeFlagDataValue, false},
           {"DATA.PERCENT", kOfficeFlagDataPercent, false}});
    if (keys.Font("DATA.FONT", sfChartXY, font))
        description.SetDataFont(font);
    if (keys.Find("TITLE", value))
        description.SetTitle(value);
    if (keys.Font("TITLE.FONT", sfChartHdr, font))
        description.SetTitleFont(font);
    const char *const axes[] = {"AXIS.X", "AXIS.Y", "AXIS.Z"};
    for (int axis = 0; axis < 3; ++axis) {
        const std::string key = axes[axis];
        // The main and the secondary grid are separate bits, 1 and 2, so either can be asked for
        // without the other.
        if (keys.YesNo(key + ".GRID") == 1)
            description.AddAxisFlags(axis, 1);
        if (keys.YesNo(key + ".GRID.SECONDARY") == 1)
            description.AddAxisFlags(axis, 2);
        if (keys.Find(key + ".TITLE", value))
            description.SetAxisTitle(axis, value);
        // The same font variable serves all axes, since Font overwrites it completely before
        // reading any key.
        if (keys.Font(key + ".TITLE.FONT", sfChartXY, font))
            description.SetAxisTitleFont(axis, font);
        if (keys.Font(key + ".FONT", sfChartXY, font))
            description.SetAxisFont(axis, font);
    }
}
