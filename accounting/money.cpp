// Money and plain numbers of the accounting model.
#include "accounting/money.h"

#include <cmath>
#include <cstdlib>
#include <string>

#include "core/number_text.h"

namespace {

// Values at or beyond 2^63 in magnitude do not fit a Money.
constexpr long double kMoneyLimit = 9223372036854775808.0L;

Money RoundToMoney(long double x)
{
    if (!std::isfinite(x) || x >= kMoneyLimit || x < -kMoneyLimit)
        return 0;
    // The default rounding mode is to nearest, halves to even.
    return static_cast<Money>(std::llrintl(x));
}

double NarrowOrZero(long double x)
{
    if (!std::isfinite(x) || std::fabs(x) > 1.7976931348623157e308L)
        return 0;
    return static_cast<double>(x);
}

}  // namespace

Money MoneyFromFloat(long double x) { return RoundToMoney(x * 100.0L); }

long double MoneyToFloat(Money m) { return static_cast<long double>(m) * 0.01L; }

Money AmountFromQuantityPrice(double quantity, double price)
{
    return MoneyFromFloat(static_cast<long double>(quantity) * price);
}

double PriceFromSum(Money sum, double quantity)
{
    if (!std::isfinite(quantity) || RoundToDecimals(6, quantity) == 0)
        return 0;
    return PriceFromSumUnguarded(sum, quantity);
}

double PriceFromSumUnguarded(Money sum, double quantity)
{
    if (quantity == 0 || !std::isfinite(quantity))
        return 0;
    return NarrowOrZero(static_cast<long double>(sum) / quantity * 0.01L);
}

std::int32_t SafeFloatToInt(long double x)
{
    if (!std::isfinite(x) || x >= 2147483647.5L || x < -2147483648.5L)
        return 0;
    return static_cast<std::int32_t>(std::llrintl(x));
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
    const std::string copy(text);
    char* end = nullptr;
    const long double x = std::strtold(copy.c_str(), &end);
    if (end != copy.c_str() + copy.size() || !std::isfinite(x))
        return false;
    out = RoundToMoney(x);
    return true;
}

bool IsNearZero(double x) { return std::fabs(x) < 1e-9; }

int CompareFloats(double a, double b)
{
    if (std::fabs(a - b) < 1e-9)
        return 0;
    return a > b ? 1 : -1;
}

double RoundTo6(double x) { return RoundToDecimals(6, x); }
