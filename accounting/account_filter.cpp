// The account filter: the record test and the ".FPS" presets.
#include "accounting/account_filter.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "accounting/chart_of_accounts.h"
#include "accounting/filter_preset_lines.h"
#include "accounting/opening_balances.h"
#include "core/path_names.h"
#include "core/res_text.h"
#include "core/text_ops.h"

namespace {

// Held apart from the filter's values: AccountMatchesFilter does not read it, so a caller has to
// ask AccountFilterIsOn first, and ResetAccountFilter leaves it as it stands.
bool FilterSwitch = false;

// The order is tied to the number list in PropertyNames, because the reader and the writer cast a
// name's index straight to this enum. A new property needs its number at the same position there,
// and a case in MaskOf, TriStateOf or both value switches.
enum class Property {
  CodeMask, NameMask, UnitMask, Active, Passive, Analytic, FixedPriceType, Quantities, Netted,
  SumFrom, SumTo, QuantityFrom, QuantityTo, PriceFrom, PriceTo, IgnoreCase, TestGroups,
};
// The preset's property names by the order of Property.
TPresetNames& PropertyNames() {
  // Paired by position: the fourth number, 17164, names the fourth enumerator, Active. The numbers
  // are not in rising order, so sorting them would attach names to the wrong properties.
  static TPresetNames names({17159, 17151, 17163, 17164, 17165, 17284, 17167, 17166, 17168, 17297, 17298, 17299, 17300,
                             17301, 17302, 17177, 17303});
  return names;
}

// Returns a pointer into the filter, so one lookup serves both writing and reading a preset. Null
// means the property is not a mask, and the callers then try TriStateOf and last their own switch.
ShortStr* MaskOf(TAccountFilter& filter, Property kind) {
  switch (kind) {
    case Property::CodeMask: return &filter.CodeMask;
    case Property::NameMask: return &filter.NameMask;
    case Property::UnitMask: return &filter.UnitMask;
    default: return nullptr;
  }
}

uint8_t* TriStateOf(TAccountFilter& filter, Property kind) {
  switch (kind) {
    case Property::Active: return &filter.Active;
    case Property::Passive: return &filter.Passive;
    case Property::Analytic: return &filter.Analytic;
    case Property::FixedPriceType: return &filter.FixedPriceType;
    case Property::Quantities: return &filter.Quantities;
    case Property::Netted: return &filter.Netted;
    default: return nullptr;
  }
}

const char* TriStateText(uint8_t value) { return value == kTriPresent ? "+" : value == kTriAbsent ? "-" : "*"; }
// Any text other than "+" or "-" reads as no condition, so an odd tri-state value does not refuse
// the preset the way an unreadable number does.
uint8_t TriStateFromText(std::string_view text) {
  return text == "+" ? kTriPresent : text == "-" ? kTriAbsent : kTriAny;
}

// Callers pass a masked flag word as present; the conversion to bool makes any nonzero bit count
// as true.
bool TriStatePasses(uint8_t state, bool present) {
  switch (state) {
    case kTriAny: return true;
    case kTriPresent: return present;
    case kTriAbsent: return !present;
    default: return false;
  }
}

bool MaskPasses(const ShortStr& mask, const ShortStr& text, bool ignoreCase) {
  // An empty mask means no condition, the same as "*", and both pass without calling the matcher.
  if (mask.Empty() || mask.View() == "*") return true;
  return MatchMaskListCase(text, mask, ignoreCase) != 0;
}

std::string NumberText(double value) {
  char text[40];
  // Fifteen significant digits keep binary rounding noise out of the preset: 0.1 is written as
  // 0.1.
  std::snprintf(text, sizeof text, "%.15g", value);
  return text;
}

// Both ends must lie at or beyond the defaults; a range with one end narrowed still counts as set.
bool FullRange(double from, double to) { return from <= kAccountRangeFromDefault && to >= kAccountRangeToDefault; }

}  // namespace

bool TAccountFilter::SumRangeSet() const {
  // A reversed range counts as not set, so it is ignored instead of failing the accounts: from 500
  // to 100 gives false here and the sum is not tested. The quantity and price ranges follow the
  // same rule.
  return SumFrom <= SumTo && !(SumFrom <= kAccountSumFromDefault && SumTo >= kAccountSumToDefault);
}
bool TAccountFilter::QuantityRangeSet() const { return QuantityFrom <= QuantityTo && !FullRange(QuantityFrom, QuantityTo); }
bool TAccountFilter::PriceRangeSet() const { return PriceFrom <= PriceTo && !FullRange(PriceFrom, PriceTo); }

TAccountFilter& GetAccountFilter() {
  static TAccountFilter global;
  return global;
}
bool AccountFilterIsOn() { return FilterSwitch; }
void SetAccountFilterOn(bool on) { FilterSwitch = on; }
void ResetAccountFilter(TAccountFilter& filter) { filter = TAccountFilter(); }

// The conditions are joined by "and". The attribute and price tests come first because they need
// just the account record; the balance is looked up when a sum or quantity range is set.
bool AccountMatchesFilter(const TAccountFilter& filter, const TAccountRecord& account, TPlOstTable* balances) {
  const uint16_t flags = account.Flags;
  // Returning before the balance check lets groups pass even when there is no balance table.
  if (!filter.TestGroups && (flags & kAccountGroup)) return true;
  if (!TriStatePasses(filter.Active, flags & 0x0001) || !TriStatePasses(filter.Passive, flags & 0x0002) ||
      !TriStatePasses(filter.Analytic, flags & kAccountAnalytic) ||
      !TriStatePasses(filter.FixedPriceType, account.PriceType == 1) ||
      !TriStatePasses(filter.Quantities, flags & kAccountQuantities) ||
      !TriStatePasses(filter.Netted, flags & kAccountNetting))
    return false;
  const bool quantities = (flags & kAccountQuantities) != 0;
  // An account without a fixed price is not failed by a price range; the test is skipped for it.
  if (AccountHasFixedPrice(account) && filter.PriceRangeSet()) {
    // A price of 12.5 becomes 1250 and is compared with bounds such as 1000 and 2000.
    const double price = account.FixPrice * 100.0;  // in the bounds' unit
    if (price < filter.PriceFrom || price > filter.PriceTo) return false;
  }
  const bool sums = filter.SumRangeSet(), counts = filter.QuantityRangeSet();
  if (sums || counts) {
    if (!balances) return false;
    std::unique_ptr<TBalanceRecord> balance = FindBalanceRecord(*balances, account.Code.View());
    // An account with no balance record counts as zero, so it passes a range from -100 to 100 and
    // fails one from 100 to 500.
    const Money sum = balance ? balance->SumValue() : 0;
    const double quantity = balance ? balance->QuantityValue() : 0;
    if (sums && (sum < filter.SumFrom || sum > filter.SumTo)) return false;
    // Accounts that do not keep quantities skip the quantity range, as they skip the unit mask
    // below.
    if (quantities && counts && (quantity < filter.QuantityFrom || quantity > filter.QuantityTo)) return false;
  }
  const bool ignoreCase = filter.IgnoreCase != 0;
  return MaskPasses(filter.CodeMask, account.Code, ignoreCase) && MaskPasses(filter.NameMask, account.Name, ignoreCase) &&
         (!quantities || MaskPasses(filter.UnitMask, account.Unit, ignoreCase));
}

void AccountPresetPath(const ShortStr& name, const ShortStr& filterFolder, ShortStr& out) {
  ShortStr withExtension;
  if (name.Empty())
    withExtension = ShortStr("*.FPS");
  else
    DefaultFileExt(name, ShortStr("FPS"), withExtension);
  // The empty-folder case must leave here, because the code below takes the last character of the
  // folder.
  if (IsAbsolutePath(withExtension) || filterFolder.Empty()) {
    out = withExtension;
    return;
  }
  out = filterFolder;
  // Either slash is accepted as an ending, so a folder that already has one does not get a second.
  if (out.View().back() != '\\' && out.View().back() != '/') out += '\\';
  out += withExtension.View();
}

std::string AccountFilterPresetText(const TAccountFilter& filter) {
  std::string text;
  // MaskOf and TriStateOf take a changeable filter for the reader's sake; here their pointers are
  // just read through.
  TAccountFilter& f = const_cast<TAccountFilter&>(filter);
  // The sorted list sets the order of the lines, while Index still leads to the right property.
  // The reader looks lines up by name, so it does not depend on this order.
  for (const TPresetNames::Entry& property : PropertyNames().Sorted()) {
    std::string value;
    const Property kind = Property(property.Index);
    if (const ShortStr* mask = MaskOf(f, kind)) {
      value = PresetQuoted(mask->View());
    } else if (const uint8_t* tri = TriStateOf(f, kind)) {
      value = PresetQuoted(TriStateText(*tri));
    } else {
      switch (kind) {
        case Property::SumFrom: value = f.SumFrom <= kAccountSumFromDefault ? "0" : MoneyUnitsText(f.SumFrom); break;
        case Property::SumTo: value = f.SumTo >= kAccountSumToDefault ? "0" : MoneyUnitsText(f.SumTo); break;
        case Property::QuantityFrom:
          value = f.QuantityFrom <= kAccountRangeFromDefault ? "0" : NumberText(f.QuantityFrom);
          break;
        case Property::QuantityTo: value = f.QuantityTo >= kAccountRangeToDefault ? "0" : NumberText(f.QuantityTo); break;
        case Property::PriceFrom:
          // Prices are held in hundredths but written in whole units: 1250 becomes 12.5, and the
          // reader scales it back.
          value = f.PriceFrom <= kAccountRangeFromDefault ? "0" : NumberText(f.PriceFrom / 100.0);
          break;
        case Property::PriceTo: value = f.PriceTo >= kAccountRangeToDefault ? "0" : NumberText(f.PriceTo / 100.0); break;
        case Property::IgnoreCase: value = f.IgnoreCase ? "1" : "0"; break;
        case Property::TestGroups: value = f.TestGroups ? "1" : "0"; break;
        default: break;
      }
    }
    text += PresetLineText(property.Name, value);
  }
  return text;
}

bool ReadAccountFilterText(std::string_view content, TAccountFilter& filter, bool keepRead) {
  std::vector<TPresetLine> lines;
  if (!SplitPresetLines(content, lines)) return false;
  // Reading starts from a fresh filter, so a property missing from the text ends up at its default
  // and not at the caller's earlier value.
  TAccountFilter read;
  // The lambda lets a bad value stop the loop while keeping what was read before it, so keepRead
  // can be decided in one place below.
  const bool whole = [&] {
    for (const TPresetLine& line : lines) {
      const int index = PropertyNames().Find(line.Name);
      // Lines with an unknown name are skipped without refusing the preset.
      if (index < 0) continue;
      const Property kind = Property(index);
      const std::string_view value = line.Value;
      if (ShortStr* mask = MaskOf(read, kind)) {
        *mask = ShortStr(std::string_view(PresetUnquoted(value)));
        continue;
      }
      if (uint8_t* tri = TriStateOf(read, kind)) {
        *tri = TriStateFromText(PresetUnquoted(value));
        continue;
      }
      // Each bound on its own: a 0 is no bound (the default is written so),
      // so a set bound reads back beside a default one.
      Money sum = 0;
      double number = 0;
      bool logical = false;
      switch (kind) {
        case Property::SumFrom:
        case Property::SumTo:
          if (!ParseHundredths(value, sum)) return false;
          if (kind == Property::SumFrom)
            read.SumFrom = sum == 0 ? kAccountSumFromDefault : sum;
          else
            read.SumTo = sum == 0 ? kAccountSumToDefault : sum;
          break;
        case Property::QuantityFrom:
        case Property::QuantityTo:
        case Property::PriceFrom:
        case Property::PriceTo: {
          if (!ParsePresetNumber(value, number) || number < kAccountRangeFromDefault || number > kAccountRangeToDefault)
            return false;
          const bool price = kind == Property::PriceFrom || kind == Property::PriceTo;
          const bool from = kind == Property::QuantityFrom || kind == Property::PriceFrom;
          // For example, 12.5 as a price bound is stored as 1250, 12.5 as a quantity stays 12.5,
          // and 0 as an upper bound becomes 9.2e18.
          double bound = number == 0 ? (from ? kAccountRangeFromDefault : kAccountRangeToDefault)
                                     : price ? static_cast<double>(MoneyFromFloat(number)) : number;
          (kind == Property::QuantityFrom ? read.QuantityFrom
           : kind == Property::QuantityTo ? read.QuantityTo
           : kind == Property::PriceFrom  ? read.PriceFrom
                                          : read.PriceTo) = bound;
          break;
        }
        case Property::IgnoreCase:
        case Property::TestGroups:
          if (!ParsePresetLogical(value, logical)) return false;
          (kind == Property::IgnoreCase ? read.IgnoreCase : read.TestGroups) = logical ? 1 : 0;
          break;
        default: break;
      }
    }
    return true;
  }();
  // With keepRead a bad value still returns false although the filter has been replaced, so false
  // alone does not tell the caller that the filter is unchanged.
  if (!whole && !keepRead) return false;
  filter = read;
  return whole;
}

bool ReadAccountFilterFile(const ShortStr& path, TAccountFilter& filter, bool keepRead) {
  std::string content;
  // A file that cannot be read leaves the filter untouched, whatever keepRead says.
  return ReadPresetFileText(path, content) && ReadAccountFilterText(content, filter, keepRead);
}

bool WriteAccountFilterFile(const ShortStr& path, const TAccountFilter& filter) {
  return WritePresetFileText(path, AccountFilterPresetText(filter));
}
