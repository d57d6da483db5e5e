// The account filter: narrows the chart of accounts by code, name and unit
// masks, by the account's attributes and by ranges of the opening balance
// and the fixed price; one global filter with an on switch, and presets in
// ".FPS" files in the filter folder (the text form of filter_preset_lines.h).
#pragma once

#include <cstdint>
#include <string_view>

#include "accounting/money.h"
#include "core/short_str.h"

class TAccountRecord;
class TPlOstTable;

// A tri-state: 0 any, 1 the attribute must be there, 2 it must not; any
// other value fails every account.
enum : uint8_t { kTriAny = 0, kTriPresent = 1, kTriAbsent = 2 };

inline constexpr Money kAccountSumFromDefault = -9200000000000000000LL;
inline constexpr Money kAccountSumToDefault = 9200000000000000000LL;
inline constexpr double kAccountRangeFromDefault = -9.2e18;
inline constexpr double kAccountRangeToDefault = 9.2e18;

struct TAccountFilter {
  ShortStr CodeMask{"*"};
  ShortStr NameMask{"*"};
  ShortStr UnitMask{"*"};
  uint8_t Active = kTriAny;
  uint8_t Passive = kTriAny;
  uint8_t Analytic = kTriAny;
  uint8_t FixedPriceType = kTriAny;
  uint8_t Quantities = kTriAny;
  uint8_t Netted = kTriAny;
  Money SumFrom = kAccountSumFromDefault;  // the opening sum, hundredths
  Money SumTo = kAccountSumToDefault;
  double QuantityFrom = kAccountRangeFromDefault;
  double QuantityTo = kAccountRangeToDefault;
  // The fixed price bounds, in hundredths like every money bound; the
  // account's price is compared after it is brought to hundredths too.
  double PriceFrom = kAccountRangeFromDefault;
  double PriceTo = kAccountRangeToDefault;
  uint8_t IgnoreCase = 0;
  // 0: group accounts pass without any test.
  uint8_t TestGroups = 0;

  bool operator==(const TAccountFilter&) const = default;
  bool SumRangeSet() const;
  bool QuantityRangeSet() const;
  bool PriceRangeSet() const;
};

// The global filter (made with its defaults on first use) and its switch.
TAccountFilter& GetAccountFilter();
bool AccountFilterIsOn();
void SetAccountFilterOn(bool on);
void ResetAccountFilter(TAccountFilter& filter);

// The record test; the opening balance comes from the table (nil: it
// cannot be read, and a set sum or quantity range fails the account).
bool AccountMatchesFilter(const TAccountFilter& filter, const TAccountRecord& account, TPlOstTable* balances);

// The name with ".FPS" added when it has none ("*.FPS" for an empty name),
// in the filter folder unless absolute.
void AccountPresetPath(const ShortStr& name, const ShortStr& filterFolder, ShortStr& out);
// The preset's text and back: a refused text leaves the filter as it was.
std::string AccountFilterPresetText(const TAccountFilter& filter);
// False when a value does not read; the filter then takes what was read
// before it only with keepRead (the scripts' filter objects), else nothing.
bool ReadAccountFilterText(std::string_view content, TAccountFilter& filter, bool keepRead = false);
bool ReadAccountFilterFile(const ShortStr& path, TAccountFilter& filter, bool keepRead = false);
bool WriteAccountFilterFile(const ShortStr& path, const TAccountFilter& filter);
