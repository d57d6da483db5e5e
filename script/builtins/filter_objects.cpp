// The posting filter and account filter objects of scripts.
#include "script/builtins/filter_objects.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "accounting/account_filter_dialog.h"
#include "accounting/money.h"
#include "accounting/turnover_data.h"
#include "core/res_text.h"
#include "script/builtins/argument_forms.h"
#include "script/builtins/argument_source.h"
#include "script/builtins/object_host.h"
#include "script/builtins/object_properties.h"
#include "script/runtime/script_messages.h"
#include "script/runtime/script_module.h"
#include "ui/window_base.h"

namespace {

// Posting filter properties.
enum : std::uint16_t {
    PfWorkPlace = 17154, PfDocument = 17153, PfDate = 17152, PfComment = 17169, PfEither = 17170,
    PfCredit = 17156, PfDebit = 17155, PfFrom = 17171, PfTo = 17172, PfNumberFrom = 17173, PfNumberTo = 17174,
    PfSumTo = 17176, PfSumFrom = 17175, PfMatchCase = 17177, PfInvert = 17178, PfActive = 17179,
    PfPeriodOn = 17226, PfMode = 17244,
};

// The declared types go with the accessors used in PostingFilterFromObject and
// PostingFilterToObject: a property read as text is a string here, one read as a date is a date. A
// new property needs a row here as well as its transfer in both directions.
constexpr TPropertySpec PostingFilterProperties[] = {
    {PfWorkPlace, TypeString}, {PfDocument, TypeString},  {PfDate, TypeString},       {PfComment, TypeString},
    {PfEither, TypeString},    {PfCredit, TypeString},    {PfDebit, TypeString},      {PfFrom, TypeDate},
    {PfTo, TypeDate},          {PfNumberFrom, TypeNumber}, {PfNumberTo, TypeNumber},  {PfSumTo, TypeNumber},
    {PfSumFrom, TypeNumber},   {PfMatchCase, TypeLogical}, {PfInvert, TypeLogical},   {PfActive, TypeLogical},
    {PfPeriodOn, TypeLogical}, {PfMode, TypeNumber},
};

// Both transfer directions loop over this table, so a mask's property and its place in the filter
// are paired only here.
constexpr struct {
    std::uint16_t NameId;
    TFilterMask Mask;
} PostingMasks[] = {
    {PfWorkPlace, kMaskWorkPlace}, {PfDocument, kMaskDocument}, {PfDate, kMaskDate}, {PfComment, kMaskComment},
    {PfEither, kMaskEitherSide},   {PfCredit, kMaskCredit},     {PfDebit, kMaskDebit},
};

// The switches: property, flag bit, whether the property is the bit's inverse.
constexpr struct {
    std::uint16_t NameId;
    std::uint8_t Bit;
    bool Inverted;
} PostingSwitches[] = {
    {PfMatchCase, kFilterIgnoreCase, true},
    {PfInvert, kFilterInvert, false},
    {PfActive, kFilterActive, false},
    {PfPeriodOn, kFilterPeriodOn, false},
};

// Account filter properties.
enum : std::uint16_t {
    AfCode = 17159, AfName = 17151, AfUnit = 17163, AfActive = 17164, AfPassive = 17165, AfAnalytic = 17284,
    AfFixedPrice = 17167, AfQuantities = 17166, AfNetted = 17168, AfPriceFrom = 17301, AfPriceTo = 17302,
    AfSumFrom = 17297, AfSumTo = 17298, AfQuantityFrom = 17299, AfQuantityTo = 17300, AfIgnoreCase = 17177,
    AfGroups = 17303,
};

// The six conditions from AfActive to AfNetted are strings, not logicals, because each has three
// states, written "+", "-" and "*".
constexpr TPropertySpec AccountFilterProperties[] = {
    {AfCode, TypeString},       {AfName, TypeString},         {AfUnit, TypeString},       {AfActive, TypeString},
    {AfPassive, TypeString},    {AfAnalytic, TypeString},     {AfFixedPrice, TypeString}, {AfQuantities, TypeString},
    {AfNetted, TypeString},     {AfPriceFrom, TypeNumber},    {AfPriceTo, TypeNumber},    {AfSumFrom, TypeNumber},
    {AfSumTo, TypeNumber},      {AfQuantityFrom, TypeNumber}, {AfQuantityTo, TypeNumber}, {AfIgnoreCase, TypeLogical},
    {AfGroups, TypeLogical},
};

// The member pointer lets one loop in each direction serve all the three-state fields of the
// account filter.
struct TCondition {
    std::uint16_t NameId;
    std::uint8_t TAccountFilter::*Field;
};
const TCondition AccountConditions[] = {
    {AfActive, &TAccountFilter::Active},         {AfPassive, &TAccountFilter::Passive},
    {AfAnalytic, &TAccountFilter::Analytic},     {AfFixedPrice, &TAccountFilter::FixedPriceType},
    {AfQuantities, &TAccountFilter::Quantities}, {AfNetted, &TAccountFilter::Netted},
};

// Brings a script number into the 32-bit range before the cast, because casting a value out of
// range is undefined: 3000000000 becomes 2147483647. Rounding follows the current floating-point
// mode; under the default one 2.5 gives 2 and 3.5 gives 4.
std::int32_t RoundedInt32(long double x)
{
    // Only a NaN differs from itself; it would pass through the clamp, so it is turned into 0
    // here.
    if (!(x == x))
        return 0;
    return std::int32_t(std::nearbyint(std::clamp<long double>(x, INT32_MIN, INT32_MAX)));
}

// A pair of bounds where both 0 stand for none.
template <typename T>
void BoundsOrNone(long double from, long double to, T& low, T& high, T none_low, T none_high, T (*convert)(long double))
{
    // Only the pair 0 and 0 means no bounds. With 0 and 100 the zero is a real lower bound, and
    // both values are converted.
    if (from == 0 && to == 0) {
        low = none_low;
        high = none_high;
    } else {
        low = convert(from);
        high = convert(to);
    }
}

Money ToMoney(long double x) { return MoneyFromFloat(x); }
double ToDouble(long double x) { return double(x); }
// Prices are kept as a double that holds a Money amount, unlike quantities, which stay as written.
// The price lambda in AccountFilterToObject undoes this, so the two must change together.
double ToHundredths(long double x) { return double(MoneyFromFloat(x)); }

// A bound read back: a sentinel is no bound, shown as 0.
long double MoneyBound(Money bound) { return bound == kFilterSumFromDefault || bound == kFilterSumToDefault ? 0 : MoneyToFloat(bound); }
// Values at or beyond either sentinel count as no bound, so an exact match with the default is not
// needed.
long double RangeBound(double bound) { return bound <= kAccountRangeFromDefault || bound >= kAccountRangeToDefault ? 0 : bound; }

std::string_view ConditionText(std::uint8_t condition)
{
    return condition == kTriPresent ? "+" : condition == kTriAbsent ? "-" : "*";
}

// Text other than "+" and "-", the empty string included, means any state. Such text does not
// survive a round trip: ConditionText writes it back as "*".
std::uint8_t ConditionOf(const ShortStr& text)
{
    return text.View() == "+" ? kTriPresent : text.View() == "-" ? kTriAbsent : kTriAny;
}

// Gives null when the run has no owner record or when the owner is not a window.
TWindowBase* OwnerWindow(TScriptContext* run) { return dynamic_cast<TWindowBase*>(GetRunOwnerRecord(run)); }

// Answers false so that a method can report its message and fail in one return statement.
bool Failed(std::uint16_t textId)
{
    ReportMessageNoModule(LoadResString(textId));
    return false;
}

// ---- the kinds of filter the methods work on ---------------------------------------

struct TPostingKind {
    using Filter = TPostingFilter;
    // A new filter with the program's defaults.
    static Filter Fresh()
    {
        // Value-initialised first, so the filter has defined contents even when the host has not
        // installed its hook for the defaults.
        TPostingFilter filter{};
        if (AccountingObjectHost.NewPostingFilter != nullptr)
            AccountingObjectHost.NewPostingFilter(filter);
        return filter;
    }
    static bool From(TObjectVariable* o, Filter& f) { return PostingFilterFromObject(o, f); }
    static bool To(TObjectVariable* o, const Filter& f) { return PostingFilterToObject(o, f); }
    // May be null, so Load and Apply test it before use.
    static Filter* Global() { return AccountingObjectHost.GlobalPostingFilter ? AccountingObjectHost.GlobalPostingFilter() : nullptr; }
    static bool PresetPath(const ShortStr& name, ShortStr& path)
    {
        if (AccountingObjectHost.PostingPresetPath == nullptr)
            return false;
        AccountingObjectHost.PostingPresetPath(name, path);
        return true;
    }
    static bool Read(Filter& f, const ShortStr& path)
    {
        // A missing hook counts as a failed read, which Load reports in the same way as an
        // unreadable preset.
        return AccountingObjectHost.LoadPostingPreset != nullptr && AccountingObjectHost.LoadPostingPreset(f, path);
    }
    static bool Write(const Filter& f, const ShortStr& path)
    {
        return AccountingObjectHost.SavePostingPreset != nullptr && AccountingObjectHost.SavePostingPreset(f, path);
    }
    static bool Edit(TScriptContext* run, Filter& f)
    {
        return AccountingObjectHost.EditPostingFilter != nullptr &&
               AccountingObjectHost.EditPostingFilter(GetRunOwnerRecord(run), f);
    }
    static void Applied()
    {
        // The cache is dropped before the host hears of the change, so that what it recomputes
        // during that call does not come from figures kept under the old filter.
        InvalidateTurnoverCache();
        if (AccountingObjectHost.PostingFilterChanged != nullptr)
            AccountingObjectHost.PostingFilterChanged();
    }
};

ShortStr FilterFolder()
{
    ShortStr folder;
    if (AccountingObjectHost.FilterFolder != nullptr)
        AccountingObjectHost.FilterFolder(folder);
    return folder;
}

// Offers the same static members as TPostingKind. The method templates below rely on those names
// alone, so a member added for one kind must be given to the other as well.
struct TAccountKind {
    using Filter = TAccountFilter;
    static Filter Fresh() { return TAccountFilter{}; }
    static bool From(TObjectVariable* o, Filter& f) { return AccountFilterFromObject(o, f); }
    static bool To(TObjectVariable* o, const Filter& f) { return AccountFilterToObject(o, f); }
    static Filter* Global() { return &GetAccountFilter(); }
    static bool PresetPath(const ShortStr& name, ShortStr& path)
    {
        AccountPresetPath(name, FilterFolder(), path);
        return true;
    }
    static bool Read(Filter& f, const ShortStr& path) { return ReadAccountFilterFile(path, f, true); }
    static bool Write(const Filter& f, const ShortStr& path) { return WriteAccountFilterFile(path, f); }
    static bool Edit(TScriptContext* run, Filter& f) { return RunAccountFilterDialog(OwnerWindow(run), f, FilterFolder()); }
    // Nothing follows the change of the account filter, but Apply calls this for either kind, so
    // it has to exist.
    static void Applied() {}
};

template <typename Kind>
bool Load(TObjectVariable* object, TScriptContext*, void* block, TTypedValue*)
{
    // The block holds a byte at 0 and a preset name at 1, which makes 1 + 256 = 257 bytes. A byte
    // other than 0 chooses the global filter, and the name is then ignored.
    const TBlock b(block, 257);
    if (b.Byte(0) != 0) {
        const typename Kind::Filter* global = Kind::Global();
        return global != nullptr && Kind::To(object, *global);
    }
    // Settings the file leaves out keep a new filter's.
    typename Kind::Filter filter = Kind::Fresh();
    ShortStr path;
    if (!Kind::PresetPath(b.Text(1), path))
        return Failed(TextPresetNotRead);
    // A value that does not read stops the reading; what came before it stays.
    const bool whole = Kind::Read(filter, path);
    // The order of the two tests matters: the filter goes into the object first, so the settings
    // read before a fault reach the script even though the method then reports failure.
    if (!Kind::To(object, filter) || !whole)
        return Failed(TextPresetNotRead);
    return true;
}

template <typename Kind>
bool SaveAs(TObjectVariable* object, TScriptContext*, void* block, TTypedValue*)
{
    // Starting from a new filter gives defined values to the parts that no property covers; those
    // are not taken from the global filter.
    typename Kind::Filter filter = Kind::Fresh();
    ShortStr path;
    // Each step runs only if the one before it succeeded, so no file is written from a filter that
    // could not be read from the object. One message covers all three failures.
    if (!Kind::From(object, filter) || !Kind::PresetPath(TBlock(block, 256).Text(0), path) || !Kind::Write(filter, path))
        return Failed(TextPresetNotWritten);
    return true;
}

template <typename Kind>
bool Edit(TObjectVariable* object, TScriptContext* run, void*, TTypedValue* result)
{
    // The dialog works on a copy. If it is not confirmed the object keeps its properties, and the
    // method succeeds with the answer false; only a failed transfer between object and filter
    // fails the call.
    typename Kind::Filter filter = Kind::Fresh();
    if (!Kind::From(object, filter))
        return false;
    const bool ok = Kind::Edit(run, filter);
    if (ok && !Kind::To(object, filter))
        return false;
    return MethodAnswersLogical(result, ok);
}

template <typename Kind>
bool Apply(TObjectVariable* object, TScriptContext*, void*, TTypedValue*)
{
    typename Kind::Filter* global = Kind::Global();
    // Writes straight into the global filter instead of replacing it, which is what keeps its
    // fields without a property. Applied follows only after the transfer has succeeded.
    if (global == nullptr || !Kind::From(object, *global))
        return false;
    Kind::Applied();
    return true;
}

// Position links these keys to the bodies in FillMethods and to the form numbers: key 8 stands
// third, so it gets form 3 and the Edit body, and key 24 gets form 4 and Apply.
constexpr std::uint16_t MethodKeys[] = {1, 2, 8, 24};
// The method arrays and tables have static storage because ObjectTypeServices keeps pointers to
// the tables, and each table points to its array.
TObjectMethod PostingFilterMethods[std::size(MethodKeys)];
TObjectMethod AccountFilterMethods[std::size(MethodKeys)];
TObjectMethodTable PostingFilterTable;
TObjectMethodTable AccountFilterTable;

// Taking the array by reference fixes its length to that of MethodKeys, so an array of another
// size does not compile.
template <typename Kind>
void FillMethods(TObjectMethod (&methods)[std::size(MethodKeys)], ValueType type, TObjectMethodTable& table)
{
    using Body = bool (*)(TObjectVariable*, TScriptContext*, void*, TTypedValue*);
    // Must stay in the order of MethodKeys; a swap would compile and bind the keys to the wrong
    // methods.
    const Body bodies[] = {Load<Kind>, SaveAs<Kind>, Edit<Kind>, Apply<Kind>};
    for (std::size_t i = 0; i < std::size(MethodKeys); ++i)
        methods[i] = TObjectMethod{MethodKeys[i], MethodForm(type, int(i + 1)), bodies[i]};
    table = TObjectMethodTable{methods, std::uint16_t(std::size(MethodKeys))};
}

template <typename T>
TObjectVariable* Make(std::string_view name, ValueType type)
{
    // The nothrow form turns a lack of memory into a null answer for the caller instead of an
    // exception.
    auto* object = new (std::nothrow) T;
    if (object != nullptr && !ConstructObjectVariable(object, name, type))
        DisposeObject(object);
    return object;
}

}  // namespace

bool TPostingFilterObject::RegisterProperties() { return DeclareProperties(this, PostingFilterProperties); }

bool TPostingFilterObject::Clear()
{
    // The base class clears first and the new filter's settings are written afterwards, so they
    // are what the object holds at the end.
    return TObjectVariable::Clear() && PostingFilterToObject(this, TPostingKind::Fresh());
}

bool TPostingFilterObject::Load(TScriptContext* run, void* block, int)
{
    // The leading colons are needed: inside the class the plain name finds this member, not the
    // template. The null result is harmless because the template's load body does not use it.
    return ::Load<TPostingKind>(this, run, block, nullptr);
}

bool TAccountFilterObject::RegisterProperties() { return DeclareProperties(this, AccountFilterProperties); }

bool TAccountFilterObject::Clear()
{
    return TObjectVariable::Clear() && AccountFilterToObject(this, TAccountFilter{});
}

// The filter must already hold valid contents. Flags are changed bit by bit, and bits outside
// PostingSwitches stay as they were, which is why the callers pass a new filter or the global one.
bool PostingFilterFromObject(TObjectVariable* object, TPostingFilter& filter)
{
    for (const auto& mask : PostingMasks)
        filter.Mask(mask.Mask) = PropertyText(object, mask.NameId);
    filter.PeriodFirst = PropertyDate(object, PfFrom);
    filter.PeriodLast = PropertyDate(object, PfTo);
    const std::int32_t numberFrom = RoundedInt32(PropertyNumber(object, PfNumberFrom));
    // A lower number below 1 is stored as the smallest integer and so excludes nothing.
    // PostingFilterToObject shows negative values as 0, so a script that wrote 0 reads 0 again.
    filter.NumberFrom = numberFrom < 1 ? INT32_MIN : numberFrom;
    filter.NumberTo = RoundedInt32(PropertyNumber(object, PfNumberTo));
    BoundsOrNone<Money>(PropertyNumber(object, PfSumFrom), PropertyNumber(object, PfSumTo), filter.SumFrom,
                        filter.SumTo, kFilterSumFromDefault, kFilterSumToDefault, ToMoney);
    for (const auto& flag : PostingSwitches) {
        // Comparing with Inverted flips the sense where needed: PfMatchCase false gives false !=
        // true, so the ignore-case bit is set, while PfActive false gives false != false and
        // clears its bit.
        const bool on = PropertyLogical(object, flag.NameId) != flag.Inverted;
        filter.Flags = std::uint8_t(on ? filter.Flags | flag.Bit : filter.Flags & ~flag.Bit);
    }
    const std::int32_t mode = RoundedInt32(PropertyNumber(object, PfMode));
    // Modes from 0 to 5 are kept and others fall back to 0: 2.4 rounds to 2 and stays, 7 becomes
    // 0. The range test comes before the narrowing to a byte, which would otherwise turn 257 into
    // 1.
    filter.PostingState = std::uint8_t(mode >= 0 && mode <= 5 ? mode : 0);
    return true;
}

bool PostingFilterToObject(TObjectVariable* object, const TPostingFilter& filter)
{
    // After the first failure the remaining properties are skipped, but those already set keep
    // their new values, so a false answer can leave the object partly updated.
    bool ok = true;
    for (const auto& mask : PostingMasks)
        ok = ok && SetPropertyText(object, mask.NameId, filter.Mask(mask.Mask).View());
    ok = ok && SetPropertyDate(object, PfFrom, filter.PeriodFirst) && SetPropertyDate(object, PfTo, filter.PeriodLast) &&
         SetPropertyNumber(object, PfNumberFrom, filter.NumberFrom < 0 ? 0 : filter.NumberFrom) &&
         SetPropertyNumber(object, PfNumberTo, filter.NumberTo) &&
         SetPropertyNumber(object, PfSumFrom, MoneyBound(filter.SumFrom)) &&
         SetPropertyNumber(object, PfSumTo, MoneyBound(filter.SumTo)) &&
         SetPropertyNumber(object, PfMode, filter.PostingState);
    // The same comparison as in PostingFilterFromObject serves here, since applying it twice gives
    // back the first value.
    for (const auto& flag : PostingSwitches)
        ok = ok && SetPropertyLogical(object, flag.NameId, ((filter.Flags & flag.Bit) != 0) != flag.Inverted);
    return ok;
}

// Assigns each field it covers outright, with no bits to merge; fields it does not name keep what
// the caller's filter held.
bool AccountFilterFromObject(TObjectVariable* object, TAccountFilter& filter)
{
    filter.CodeMask = PropertyText(object, AfCode);
    filter.NameMask = PropertyText(object, AfName);
    filter.UnitMask = PropertyText(object, AfUnit);
    for (const TCondition& condition : AccountConditions)
        filter.*condition.Field = ConditionOf(PropertyText(object, condition.NameId));
    BoundsOrNone<Money>(PropertyNumber(object, AfSumFrom), PropertyNumber(object, AfSumTo), filter.SumFrom,
                        filter.SumTo, kAccountSumFromDefault, kAccountSumToDefault, ToMoney);
    BoundsOrNone<double>(PropertyNumber(object, AfQuantityFrom), PropertyNumber(object, AfQuantityTo),
                         filter.QuantityFrom, filter.QuantityTo, kAccountRangeFromDefault, kAccountRangeToDefault,
                         ToDouble);
    // Same rule as for quantities, but through ToHundredths, since price bounds are stored as
    // Money amounts.
    BoundsOrNone<double>(PropertyNumber(object, AfPriceFrom), PropertyNumber(object, AfPriceTo), filter.PriceFrom,
                         filter.PriceTo, kAccountRangeFromDefault, kAccountRangeToDefault, ToHundredths);
    filter.IgnoreCase = PropertyLogical(object, AfIgnoreCase) ? 1 : 0;
    // True: group accounts are tested too (the preset files keep the same sense).
    filter.TestGroups = PropertyLogical(object, AfGroups) ? 1 : 0;
    return true;
}

bool AccountFilterToObject(TObjectVariable* object, const TAccountFilter& filter)
{
    bool ok = SetPropertyText(object, AfCode, filter.CodeMask.View()) &&
              SetPropertyText(object, AfName, filter.NameMask.View()) &&
              SetPropertyText(object, AfUnit, filter.UnitMask.View());
    for (const TCondition& condition : AccountConditions)
        ok = ok && SetPropertyText(object, condition.NameId, ConditionText(filter.*condition.Field));
    // The sentinel test runs on the double first, so that a bound meaning none is shown as 0 and
    // never cast to Money.
    const auto price = [](double bound) { return RangeBound(bound) == 0 ? 0 : MoneyToFloat(Money(bound)); };
    return ok && SetPropertyNumber(object, AfSumFrom, MoneyBound(filter.SumFrom)) &&
           SetPropertyNumber(object, AfSumTo, MoneyBound(filter.SumTo)) &&
           SetPropertyNumber(object, AfQuantityFrom, RangeBound(filter.QuantityFrom)) &&
           SetPropertyNumber(object, AfQuantityTo, RangeBound(filter.QuantityTo)) &&
           SetPropertyNumber(object, AfPriceFrom, price(filter.PriceFrom)) &&
           SetPropertyNumber(object, AfPriceTo, price(filter.PriceTo)) &&
           SetPropertyLogical(object, AfIgnoreCase, filter.IgnoreCase != 0) &&
           SetPropertyLogical(object, AfGroups, filter.TestGroups != 0);
}

// Must run before scripts create or use these objects. The method tables are filled before their
// addresses are entered, and the entries are indexed by value type, so each type needs both its
// methods and its maker here.
bool InstallFilterObjects()
{
    FillMethods<TPostingKind>(PostingFilterMethods, TypePostingFilter, PostingFilterTable);
    FillMethods<TAccountKind>(AccountFilterMethods, TypeAccountFilter, AccountFilterTable);
    ObjectTypeServices.Methods[TypePostingFilter] = &PostingFilterTable;
    ObjectTypeServices.Methods[TypeAccountFilter] = &AccountFilterTable;
    ObjectTypeServices.Make[TypePostingFilter] = [](std::string_view name) {
        return Make<TPostingFilterObject>(name, TypePostingFilter);
    };
    ObjectTypeServices.Make[TypeAccountFilter] = [](std::string_view name) {
        return Make<TAccountFilterObject>(name, TypeAccountFilter);
    };
    return true;
}
