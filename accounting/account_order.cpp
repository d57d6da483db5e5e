// The sort order of account codes.
#include "accounting/account_order.h"

#include <algorithm>
#include <string>

#include "accounting/account_codes.h"
#include "core/number_text.h"

namespace {

// Walks both codes from level 0 to the level count of the deeper one and lets the first differing
// prefix decide, so an upper level outweighs everything below it. Codes that agree at each level
// compare as equal.
bool IsWholeNumber(const std::string& text, std::int32_t& value)
{
    return !text.empty() && TextToInt(ShortStr(text), value);
}

int ComparePrefixes(const std::string& a, const std::string& b)
{
    if (a == b)
        return 0;
    std::int32_t x = 0, y = 0;
    const bool aNumber = IsWholeNumber(a, x), bNumber = IsWholeNumber(b, y);
    if (aNumber != bNumber)
        return aNumber ? -1 : 1;
    if (aNumber && a.size() == b.size() && x != y)
        return x < y ? -1 : 1;
    // Length decides here without a look at the value: 9 comes before 10, but 10 also comes before
    // 009.
    if (aNumber && a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    // Byte-wise, the shorter text first on the same start.
    const int byBytes = std::string_view(a).compare(b);
    return byBytes < 0 ? -1 : (byBytes > 0 ? 1 : 0);
}

}  // namespace

int CompareAccountCodes(std::string_view a, std::string_view b)
{
    const int levels = std::max(CodeLevelCount(a), CodeLevelCount(b));
    for (int level = 0; level <= levels; ++level) {
        const int order = ComparePrefixes(CodeLevelPrefix(a, level), CodeLevelPrefix(b, level));
        if (order != 0)
            return order;
    }
    return 0;
}
