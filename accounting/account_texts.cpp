// Account type and quantity texts.
#include "accounting/account_texts.h"

#include "accounting/chart_of_accounts.h"
#include "core/res_text.h"

namespace {

enum : std::uint16_t {
  kTextTypeNone = 14006,  // 14006 to 14009 for the types 0 to 3
  kTextNoQuantities = 14010,
  kTextFixedPriceQuantities = 14012,
  kTextQuantities = 14013,
};

}  // namespace

ShortStr AccountTypeText(const TAccountRecord* account)
{
    if (!account)
        return ShortStr();
    // The ids lie in type order, so the type is added to the first one: type 2 loads 14008.
    // Reordering the texts would mislabel accounts.
    return LoadResString(static_cast<std::uint16_t>(kTextTypeNone + AccountType(*account)));
}

ShortStr QuantityKindText(const TAccountRecord* account)
{
    if (!account || !(account->Flags & kAccountQuantities))
        return LoadResString(kTextNoQuantities);
    // Reached only with the quantities flag set, so a price type without it never shows.
    return LoadResString(account->PriceType == 1 ? kTextFixedPriceQuantities : kTextQuantities);
}
