// Money and plain numbers of the accounting model.
#include "accounting/money.h"

#include <cmath>
#include <cstdlib>
#include <string>

#include "core/money_rounding.h"
#include "core/number_text.h"
#include "core/option_blocks.h"
#include "core/res_text.h"
#include "core/text_ops.h"

namespace {

// Whole units by the one rule of money; 0 when x is no number or does not
// fit a Money.
Money RoundToMoney(long double x)
{
    std::int64_t units = 0;
    return RoundToWholeUnits(x, units) ? units : 0;
}

double NarrowOrZero(long double x)
{
    // The bound is the largest double. A wider long double beyond it has no defined conversion, so
    // it gives 0, as do infinities and NaN.
    if (!std::isfinite(x) || std::fabs(x) > 1.7976931348623157e308L)
        return 0;
    return static_cast<double>(x);
}

}  // namespace

// Money counts hundredths: 12.34 becomes 1234.
Money MoneyFromFloat(long double x) { return RoundToMoney(x * 100.0L); }

long double MoneyToFloat(Money m) { return static_cast<long double>(m) * 0.01L; }

Money AmountFromQuantityPrice(double quantity, double price)
{
    // The product held as a double, as the database engine holds the same
    // product of a statement: both ways then round one value (an 80-bit
    // product can lie just past a half that the double rounds onto).
    volatile double product = static_cast<long double>(quantity) * price;
    return MoneyFromFloat(product);
}

double PriceFromSum(Money sum, double quantity)
{
    // A quantity that is 0 at six places has no useful price: 1.00 over 0.0000004 would otherwise
    // give 2500000.
    if (!std::isfinite(quantity) || RoundToDecimals(6, quantity) == 0)
        return 0;
    return PriceFromSumUnguarded(sum, quantity);
}

double PriceFromSumUnguarded(Money sum, double quantity)
{
    if (quantity == 0 || !std::isfinite(quantity))
        return 0;
    // A sum of 1250 (12.50) over quantity 5 gives 250 hundredths, so a price of 2.5.
    return NarrowOrZero(static_cast<long double>(sum) / quantity * 0.01L);
}

std::int32_t SafeFloatToInt(long double x)
{
    std::int64_t n = 0;
    // The range is checked in 64 bits before narrowing: 3000000000 gives 0 instead of wrapping to
    // a negative number.
    if (!RoundToWholeUnits(x, n) || n > INT32_MAX || n < INT32_MIN)
        return 0;
    return static_cast<std::int32_t>(n);
}

bool TextToInt64(std::string_view text, std::int64_t& out)
{
    out = 0;
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    if (text.empty())
        return false;
    // strtold needs a terminating zero, which a view does not promise.
    const std::string copy(text);
    char* end = nullptr;
    const long double x = std::strtold(copy.c_str(), &end);
    // The whole text must be used up: "12abc" fails, while "12.3" passes and is rounded to 12.
    if (end != copy.c_str() + copy.size() || !std::isfinite(x))
        return false;
    out = RoundToMoney(x);
    return true;
}

bool IsNearZero(double x) { return std::fabs(x) < 1e-9; }

int CompareFloats(double a, double b)
{
    // Equality within the tolerance does not carry over: 0 equals 0.6e-9 and that equals 1.2e-9,
    // yet 0 is less than 1.2e-9.
    if (std::fabs(a - b) < 1e-9)
        return 0;
    return a > b ? 1 : -1;
}

double RoundTo6(double x) { return RoundToDecimals(6, x); }

// ---- display ------------------------------------------------------------------

namespace {

const TNumberFormatOptions& NumberSettings() { return *OptionBlocks.NumberFormat; }

constexpr std::uint16_t kTextOverflow = 14643;

bool Grouping() { return (NumberSettings().Flags & kNumberGrouping) != 0; }
bool ZeroAsDash() { return (NumberSettings().Flags & kNumberZeroAsDash) != 0; }

ShortStr DashInWidth(int width)
{
    return width == kFreeWidth ? ShortStr("-") : CenterBlank(ShortStr("-"), width);
}

// The digits of the integer part grouped, stopping when the text would
// pass the width (as the number formatter does).
void GroupDigits(std::string& text, bool grouping, int width)
{
    if (!grouping)
        return;
    const char group = GetDigitGroupChar();
    const std::size_t limit = width == kFreeWidth ? 255 : static_cast<std::size_t>(width);
    std::size_t intEnd = text.find('.');
    if (intEnd == std::string::npos)
        intEnd = text.size();
    // A minus sign is no digit and must not get a separator right after it.
    const std::size_t intStart = (!text.empty() && text[0] == '-') ? 1 : 0;
    int seen = 0;
    // Going from right to left, an insertion does not shift the positions still to come. With
    // width 8, 1234567 gets its first separator, reaches 8 characters and stops, leaving the
    // leading 1234 ungrouped.
    for (std::size_t i = intEnd; i > intStart; --i) {
        if (++seen % 3 == 0 && i - 1 > intStart) {
            if (text.size() >= limit)
                break;
            text.insert(text.begin() + (i - 1), group);
        }
    }
}

ShortStr FitWidth(std::string text, int width)
{
    // A number too long for its width becomes all asterisks, since a cut one would read as another
    // amount; a shorter one is padded on the left.
    if (width != kFreeWidth) {
        const std::size_t w = width < 0 ? 0 : static_cast<std::size_t>(width);
        if (text.size() > w)
            text.assign(w, '*');
        else
            text.insert(0, w - text.size(), ' ');
    }
    return ShortStr(std::string_view(text).substr(0, 255));
}

}  // namespace

int MoneyDecimals() { return (NumberSettings().Flags & kNumberMoneyDecimals) ? 2 : 0; }

// The point and one digit before it need room too: two decimals stay from width 4 ("0.00") on.
int MoneyDecimalsIfFit(int width) { return MoneyDecimals() + 1 < width ? MoneyDecimals() : 0; }

int MoneyDisplayWidth(int digits, int decimals)
{
    // The digits include the decimals. For 12 digits with 2 decimals, 10 are whole; grouping adds
    // 3 separators, the point and decimals 3 more, 16 in all.
    int w = digits, extra = 0;
    if (decimals >= 1 && decimals <= 254 && w > decimals + 1) {
        w -= decimals;
        extra = decimals + 1;
    }
    if (Grouping() && w > 0)
        w += (w - 1) / 3;
    return w + extra;
}

int MoneyFieldWidth() { return MoneyDisplayWidth(NumberSettings().AmountDigits, MoneyDecimals()); }

ShortStr FormatNumberZeroDash(int width, int minDecimals, int maxDecimals, double x)
{
    // Compared exactly, so a caller who wants a dash for values that merely display as 0 must
    // round first.
    if (ZeroAsDash() && x == 0)
        return DashInWidth(width);
    ShortStr out;
    FloatToTextEx(width, minDecimals, maxDecimals, x, 0, Grouping(), out);
    return out;
}

ShortStr FormatMoneyWidth(int width, Money m)
{
    const bool cents = MoneyDecimals() == 2;
    // Whole units round halves away from zero, as RoundToDecimals does.
    const std::uint64_t magnitude = m < 0 ? 0 - static_cast<std::uint64_t>(m) : static_cast<std::uint64_t>(m);
    // Without decimals 1249 gives 12 and 1250 gives 13.
    const std::uint64_t units = cents ? magnitude / 100 : (magnitude + 50) / 100;
    if (ZeroAsDash() && (cents ? magnitude == 0 : units == 0))
        return DashInWidth(width);
    // The sign follows the shown value: without decimals -49 shows as 0, not -0.
    std::string text = (m < 0 && (cents ? magnitude != 0 : units != 0)) ? "-" : "";
    text += std::to_string(units);
    if (cents) {
        const unsigned kopecks = static_cast<unsigned>(magnitude % 100);
        text += '.';
        text += static_cast<char>('0' + kopecks / 10);
        text += static_cast<char>('0' + kopecks % 10);
    }
    // Grouped before padding, because the blanks would count against the width and suppress
    // separators.
    GroupDigits(text, Grouping(), width);
    return FitWidth(std::move(text), width);
}

ShortStr FormatMoney(Money m)
{
    return FormatMoneyWidth((NumberSettings().Flags & kNumberFreeWidth) ? kFreeWidth : MoneyFieldWidth(), m);
}

ShortStr FormatNumberFixed(int width, int decimals, double x)
{
    ShortStr out;
    FloatToTextEx(width, decimals, decimals, x, 0, Grouping(), out);
    return out;
}

ShortStr FormatQuantity(int width, double x)
{
    const int decimals = NumberSettings().QuantityDecimals;
    // Rounded first, so a quantity that vanishes at the set decimals becomes an exact 0 and can
    // show as a dash.
    return FormatNumberZeroDash(width, 0, decimals, RoundToDecimals(decimals, x));
}

ShortStr FormatQuantity(double x) { return FormatQuantity(kFreeWidth, x); }

ShortStr FormatQuantity6(int width, double x) { return FormatNumberZeroDash(width, 0, 6, RoundTo6(x)); }

ShortStr FormatQuantity6(double x) { return FormatQuantity6(kFreeWidth, x); }

ShortStr QuantityWithUnitText(std::string_view unit, double quantity)
{
    std::string text = FormatQuantity6(quantity).Str();
    // At most the unit's first three bytes are shown.
    unit = unit.substr(0, 3);
    if (!unit.empty()) {
        text += ' ';
        text += unit;
    }
    return ShortStr(text);
}

ShortStr QuantityPriceText(std::string_view unit, double price, double quantity)
{
    // A quantity near zero shows as a dash without its unit, and a price near zero leaves out its
    // line, so both together give just "-".
    std::string text = IsNearZero(quantity) ? std::string("-") : QuantityWithUnitText(unit, quantity).Str();
    if (!IsNearZero(price)) {
        if (!text.empty())
            text += '\r';
        text += FormatQuantity(price).Str();
    }
    return ShortStr(std::string_view(text).substr(0, 63));
}

ShortStr QuantityPriceTextFromSum(std::string_view unit, Money sum, double quantity)
{
    // A quantity that is 0 at six places gives price 0, which drops the price line.
    return QuantityPriceText(unit, PriceFromSum(sum, quantity), quantity);
}

ShortStr OverflowText() { return LoadResString(kTextOverflow); }
