// Times from and into their parts, replacing every occurrence of a text,
// the fractional part and the plain text of a number, the name of a
// variable's value type and the holiday test.
#include <cmath>

#include "core/day_seconds.h"
#include "core/number_text.h"
#include "core/res_text.h"
#include "script/builtins/argument_source.h"
#include "script/builtins/builtin_bodies.h"
#include "script/builtins/builtin_results.h"
#include "script/compiler/constants.h"
#include "script/runtime/value_types.h"
#include "ui/holidays.h"

namespace {

enum class TimePart { Hours, Minutes, Seconds };

int PartOfTime(void* block, TimePart part)
{
    int hours = 0, minutes = 0, seconds = 0;
    SecondsToParts(DaySeconds(TBlock(block, 4).Int(0)), hours, minutes, seconds);
    switch (part) {
    case TimePart::Hours: return hours;
    case TimePart::Minutes: return minutes;
    default: return seconds;
    }
}

// Names of the plain types as the script's field and type words say them.
constexpr struct {
    ValueType Type;
    std::uint16_t TextId;
} TypeWords[] = {
    {TypeNumber, 23529}, {TypeString, 23528}, {TypeDate, 23531}, {TypeLogical, 23530}, {TypeTime, 23532},
};

// One pass from left to right: a replacement that holds the searched text
// is never searched again. The result is cut at 255 characters.
ShortStr ReplaceAllText(std::string_view searched, std::string_view text, std::string_view replacement)
{
    if (searched.empty())
        return ShortStr(text);
    std::string result;
    std::size_t from = 0;
    while (from < text.size() && result.size() < ShortStr::MaxLength) {
        const std::size_t at = text.find(searched, from);
        if (at == std::string_view::npos) {
            result.append(text.substr(from));
            break;
        }
        result.append(text.substr(from, at - from));
        result.append(replacement);
        from = at + searched.size();
    }
    return ShortStr(std::string_view(result).substr(0, ShortStr::MaxLength));
}

}  // namespace

LV_FUNCTION(FnMakeTime)
{
    const TBlock b(block, 30);
    std::uint8_t parts[3] = {};
    for (int i = 0; i < 3; ++i)
        if (!RealToByte(run, parts[i], b.Number(std::size_t(i) * 10)))
            return false;
    value.Clear();
    value.SetTime(PartsToSeconds(parts[0], parts[1], parts[2]));
    type = TypeTime;
    return true;
}

LV_FUNCTION(FnTimeHours) { (void)run; return AnswerNumber(value, type, PartOfTime(block, TimePart::Hours)); }
LV_FUNCTION(FnTimeMinutes) { (void)run; return AnswerNumber(value, type, PartOfTime(block, TimePart::Minutes)); }
LV_FUNCTION(FnTimeSeconds) { (void)run; return AnswerNumber(value, type, PartOfTime(block, TimePart::Seconds)); }

LV_FUNCTION(FnReplaceAll)
{
    (void)run;
    const TBlock b(block, 768);
    const ShortStr searched = b.Text(0), text = b.Text(256), replacement = b.Text(512);
    return AnswerText(value, type, ReplaceAllText(searched.View(), text.View(), replacement.View()));
}

LV_FUNCTION(FnFraction)
{
    (void)run;
    const long double x = TBlock(block, 10).Number(0);
    return AnswerNumber(value, type, x - std::trunc(x));
}

LV_FUNCTION(FnNumberText)
{
    (void)run;
    ShortStr text;
    FloatToTextPlain(text, double(TBlock(block, 10).Number(0)));
    return AnswerText(value, type, text);
}

LV_FUNCTION(FnValueTypeName)
{
    (void)run;
    const ValueType asked = TBlock(block, 1).Byte(0);
    for (const auto& word : TypeWords)
        if (word.Type == asked)
            return AnswerText(value, type, LoadResString(word.TextId));
    return AnswerText(value, type, ValueTypeName(asked));
}

LV_FUNCTION(FnIsHoliday)
{
    (void)run;
    return AnswerLogical(value, type, IsHolidayDay(TBlock(block, 2).Date(0)));
}
