// Numbers, logical values and the period: the conditional value, the
// logical constants, absolute value, exponent and logarithm, whole and
// hundredth parts of a sum, minimum and maximum, rounding, random numbers,
// the time of day, the working date and the reporting period.
#include <cmath>
#include <random>

#include "core/day_seconds.h"
#include "core/number_text.h"
#include "core/res_text.h"
#include "script/builtins/argument_source.h"
#include "script/builtins/builtin_bodies.h"
#include "script/builtins/builtin_results.h"
#include "script/builtins/builtin_errors.h"
#include "script/builtins/builtin_host.h"
#include "script/runtime/expression_evaluator.h"
#include "script/runtime/script_messages.h"
#include "accounting/typed_value.h"

// The program's hooks, which may be unset. Each use here tests its hook first and falls back to no
// filter, today's date or no date.
TBuiltinHost BuiltinHost;

namespace {

// For functions whose whole argument block is one 10-byte number.
long double NumberArgument(void* block) { return TBlock(block, 10).Number(0); }




// A result that is no finite number: 0 and the floating-point error.
bool FloatFault(TScriptContext* run, ValueBuffer& value, ValueType& type)
{
    AnswerNumber(value, type, 0);
    ReportBuiltinError(run, TextFloatFault);
    return false;
}

// The block holds two 256-byte values and their common type at 512. A missing type gives false
// with no message.
bool MinOrMax(void* block, ValueBuffer& value, ValueType& type, bool maximum)
{
    const TBlock b(block, 513);
    ValueBuffer first, second;
    b.GetValue(0, first);
    b.GetValue(256, second);
    const ValueType valueType = b.Byte(512);
    if (valueType == TypeNone)
        return false;
    const bool firstGreater = CompareTypedValues(first, second, valueType, false) > 0;
    // For 3 and 5 firstGreater is false, so the minimum takes the first value, 3, and the maximum
    // the second, 5. Of equal values the minimum takes the first and the maximum the second.
    value = (firstGreater == maximum) ? first : second;
    type = valueType;
    return true;
}

std::mt19937& RandomEngine()
{
    // Seeded once, at the first use; later calls continue the same sequence.
    static std::mt19937 engine(std::random_device{}());
    return engine;
}

}  // namespace

// Both values are already in the block, so this only picks one. The condition is at 0, the two
// types at 1 and 2, and the values at 3 and 259.
LV_FUNCTION(FnIf)
{
    (void)run;
    const TBlock b(block, 515);
    const bool condition = b.Byte(0) != 0;
    b.GetValue(condition ? 3 : 259, value);
    type = b.Byte(condition ? 1 : 2);
    return true;
}

LV_FUNCTION(FnTrue) { (void)run; (void)block; return AnswerLogical(value, type, true); }
LV_FUNCTION(FnFalse) { (void)run; (void)block; return AnswerLogical(value, type, false); }

LV_FUNCTION(FnPostingFilterActive)
{
    (void)run;
    (void)block;
    return AnswerLogical(value, type, BuiltinHost.PostingFilterActive != nullptr && BuiltinHost.PostingFilterActive());
}

LV_FUNCTION(FnAbs) { (void)run; return AnswerNumber(value, type, std::fabs(NumberArgument(block))); }

LV_FUNCTION(FnExp)
{
    const long double x = NumberArgument(block);
    // e^x as 2^(x log2 e), the power split into its whole and fraction parts.
    const long double power = x * 1.4426950408889634073599246810018921L;
    // For x = 1 the power is about 1.4427, split into 1 and 0.4427; 2^0.4427 is about 1.3591, and
    // doubling it gives 2.7183.
    const long double whole = std::trunc(power);
    // The limit keeps the exponent within int, yet lies far beyond the floating-point range. A
    // huge power therefore still becomes infinity and is reported, while a very negative one gives
    // 0 without an error.
    const long double result = std::ldexp(std::exp2(power - whole), whole > 100000 ? 100000 : whole < -100000 ? -100000 : int(whole));
    if (!std::isfinite(result))
        return FloatFault(run, value, type);
    return AnswerNumber(value, type, result);
}

LV_FUNCTION(FnLn)
{
    const long double x = NumberArgument(block);
    // Written as a negated comparison so that a value that is not a number is refused too.
    if (!(x > 0)) {
        ReportBuiltinError(run, TextLogOfNonPositive);
        return false;
    }
    const long double result = std::log(x);
    if (!std::isfinite(result))
        return FloatFault(run, value, type);
    return AnswerNumber(value, type, result);
}

LV_FUNCTION(FnWholePart)
{
    (void)run;
    // Rounding to hundredths comes first, so 2.999 gives 3 and not 2. The cut is toward zero:
    // -2.75 gives -2.
    return AnswerNumber(value, type, std::trunc(RoundToDecimals(2, double(NumberArgument(block)))));
}

LV_FUNCTION(FnHundredths)
{
    const double rounded = RoundToDecimals(2, double(NumberArgument(block)));
    // The fraction of 12.34 times 100 may come out just below 34, so it is rounded, not cut. The
    // sign is kept: -2.75 gives -75.
    const double cents = std::round((rounded - std::trunc(rounded)) * 100.0);
    if (!std::isfinite(cents))
        return FloatFault(run, value, type);
    return AnswerNumber(value, type, cents);
}

LV_FUNCTION(FnMin) { (void)run; return MinOrMax(block, value, type, false); }
LV_FUNCTION(FnMax) { (void)run; return MinOrMax(block, value, type, true); }

LV_FUNCTION(FnRound)
{
    const TBlock b(block, 14);
    const std::int32_t decimals = b.Int(10);
    // Checked before the rounding, so the value is left unset when the message is given.
    if (decimals < -9 || decimals > 9) {
        ReportDecimalsRange(run);
        return false;
    }
    const double result = RoundToDecimals(decimals, double(b.Number(0)));
    if (!std::isfinite(result))
        return FloatFault(run, value, type);
    return AnswerNumber(value, type, result);
}

LV_FUNCTION(FnRandom)
{
    (void)run;
    const std::int32_t n = RoundToInt32(NumberArgument(block));
    // The distribution needs its upper bound not below the lower one; n = 1 has only 0 to offer
    // anyway.
    if (n <= 1)
        return AnswerNumber(value, type, 0);
    // Both bounds are included, so n = 6 gives 0 to 5.
    std::uniform_int_distribution<std::int32_t> range(0, n - 1);
    return AnswerNumber(value, type, range(RandomEngine()));
}

LV_FUNCTION(FnCurrentTime)
{
    (void)run;
    (void)block;
    value.Clear();
    value.SetTime(NowSeconds());
    type = TypeTime;
    return true;
}

LV_FUNCTION(FnWorkingDate)
{
    (void)run;
    (void)block;
    return AnswerDate(value, type, BuiltinHost.WorkingDate ? BuiltinHost.WorkingDate() : Today());
}

DayNumber ReportingPeriodFirstDay()
{
    // The hook fills both days at once; without it the answer stays kNoDate.
    DayNumber first = kNoDate, last = kNoDate;
    if (BuiltinHost.ReportingPeriod)
        BuiltinHost.ReportingPeriod(first, last);
    return first;
}

// A period whose last day is 31 March ends on 1 April. An unset day stays unset, and the last
// representable day is not moved, so the addition cannot leave the range.
DayNumber ReportingPeriodEndDay()
{
    DayNumber first = kNoDate, last = kNoDate;
    if (BuiltinHost.ReportingPeriod)
        BuiltinHost.ReportingPeriod(first, last);
    // The end of a period is the day after its last day.
    return last == kNoDate || last >= kLastDayNumber ? last : DayNumber(last + 1);
}

LV_FUNCTION(FnPeriodStart)
{
    (void)run;
    (void)block;
    return AnswerDate(value, type, ReportingPeriodFirstDay());
}

LV_FUNCTION(FnPeriodEnd)
{
    (void)run;
    (void)block;
    return AnswerDate(value, type, ReportingPeriodEndDay());
}
