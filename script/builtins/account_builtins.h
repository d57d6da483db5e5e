// The account built-ins: properties of an account by its code, the number
// of levels of a code, the price at a date and the account selection.
#pragma once

#include "script/builtins/builtin_bodies.h"

LV_FUNCTION(FnAccountName);
LV_FUNCTION(FnAccountUnit);
LV_FUNCTION(FnAccountExists);
LV_FUNCTION(FnAccountIsGroup);
LV_FUNCTION(FnAccountIsActive);
LV_FUNCTION(FnAccountIsPassive);
LV_FUNCTION(FnAccountKeepsQuantities);
LV_FUNCTION(FnCodeLevels);
LV_FUNCTION(FnAccountHasFixedPrice);
LV_FUNCTION(FnAccountPrice);
LV_FUNCTION(FnAccountBalanceSum);
LV_FUNCTION(FnAccountBalanceQuantity);
LV_FUNCTION(FnAccountBalancePrice);
LV_FUNCTION(FnSelectAccount);
LV_FUNCTION(FnAccountIsAnalytic);

constexpr std::uint16_t TextAccountPriceFailed = 22140;
constexpr std::uint16_t TextSelectCodeTooLong = 22144;
constexpr std::uint16_t TextSelectAccountTitle = 14422;
