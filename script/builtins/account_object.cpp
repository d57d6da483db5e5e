// The account object of scripts.
#include "script/builtins/account_object.h"

#include "accounting/account_codes.h"
#include "accounting/account_dialog.h"
#include "accounting/money.h"
#include "accounting/program_tables.h"
#include "accounting/transaction_exchange.h"
#include "accounting/turnover_data.h"
#include "core/res_text.h"
#include "core/text_ops.h"
#include "script/builtins/account_lookup.h"
#include "script/builtins/argument_forms.h"
#include "script/builtins/argument_source.h"
#include "script/builtins/builtin_errors.h"
#include "script/builtins/builtin_host.h"
#include "script/builtins/object_properties.h"
#include "script/runtime/script_messages.h"
#include "script/runtime/script_module.h"
#include "script/runtime/window_waits.h"
#include "ui/window_base.h"

namespace {

// Gives scripts an account object whose properties are a working copy of a chart account and its
// opening balance. Load reads the two records and FillFromRecords shows them as properties. Store
// and Edit first bring the properties back with CopyToRecords, then write the tables or open the
// account dialog. The remaining methods work from the code property alone and leave the held
// records untouched. InstallAccountObject must have run before a script can create the object or
// call its methods.
enum : std::uint16_t {
    NameName = 17151,
    NameCode = 17159,
    NameBalanceSum = 17160,
    NameBalanceQuantity = 17161,
    NamePrice = 17162,
    NameUnit = 17163,
    NameActive = 17164,
    NamePassive = 17165,
    NameQuantities = 17166,
    NameFixedPrice = 17167,
    NameNetted = 17168,
    NameAnalytic = 17284,
};

constexpr std::uint16_t TextAccountNotMade = 22149;
// CopyToRecords silently shortens longer texts to these lengths.
constexpr std::size_t NameLimit = 200, CodeLimit = 50, UnitLimit = 3;

// A property added here also needs its copying in FillFromRecords and CopyToRecords, or a row in
// FlagProperties, which both of them walk.
constexpr TPropertySpec AccountProperties[] = {
    {NameName, TypeString},      {NameCode, TypeString},        {NameBalanceSum, TypeNumber},
    {NameBalanceQuantity, TypeNumber}, {NamePrice, TypeNumber}, {NameUnit, TypeString},
    {NameActive, TypeLogical},   {NamePassive, TypeLogical},    {NameQuantities, TypeLogical},
    {NameFixedPrice, TypeLogical}, {NameNetted, TypeLogical},   {NameAnalytic, TypeLogical},
};

// The flag word's bits the logical properties stand for.
constexpr struct {
    std::uint16_t NameId;
    // The fixed price has no row here because it is kept in the record's PriceType, not in the
    // flag word.
    std::uint16_t Bit;
} FlagProperties[] = {
    {NameActive, 0x01}, {NamePassive, 0x02}, {NameQuantities, kAccountQuantities},
    {NameNetted, kAccountNetting}, {NameAnalytic, kAccountAnalytic},
};

// Gives nullptr for an object of another class, which the methods that need the records treat as a
// failure.
TAccountObject* AsAccount(TObjectVariable* object) { return dynamic_cast<TAccountObject*>(object); }

std::string TrimmedCode(TObjectVariable* object) { return TrimShort(PropertyText(object, NameCode)).Str(); }

// The caller owns the result; an empty code gives none without a lookup.
std::unique_ptr<TAccountRecord> AccountOfCode(std::string_view code)
{
    return std::unique_ptr<TAccountRecord>(code.empty() || BuiltinHost.AccountByCode == nullptr
                                               ? nullptr
                                               : BuiltinHost.AccountByCode(code, true));
}

bool Load(TObjectVariable* object, TScriptContext* run, void* block, TTypedValue*)
{
    TAccountObject* a = AsAccount(object);
    if (a == nullptr)
        return false;
    // Dropped before the lookup, so a failed load leaves the object without records, though its
    // properties keep their earlier values.
    a->Account.reset();
    a->Balance.reset();
    // The "*" of a mask scan is expanded only here; the other methods use the code property
    // without it.
    const ShortStr code = ExpandAccountCode(run, TBlock(block, 256).Text(0).View());
    std::unique_ptr<TAccountRecord> account = AccountOfCode(code.View());
    if (!account) {
        ReportRuntimeError(run, FormatAccountCaption(code.View()));
        return false;
    }
    // An account without a balance record leaves Balance null, which FillFromRecords shows as zero
    // sum and quantity.
    if (PlOstTable != nullptr)
        a->Balance = FindBalanceRecord(*PlOstTable, account->Code.View());
    a->Account = std::move(account);
    return a->FillFromRecords();
}

bool Store(TObjectVariable* object, TScriptContext* run, void* block, TTypedValue*)
{
    TAccountObject* a = AsAccount(object);
    if (a == nullptr)
        return false;
    const bool report = TBlock(block, 1).Byte(0) != 0;
    // The record is built afresh over the chart's account of the code, so
    // that what the properties do not cover (a fixed price type, the group
    // mark) stays as the account has it.
    a->Account = AccountOfCode(TrimmedCode(object));
    // When the chart lacks the code, Account is null at this point and CopyToRecords makes a new
    // record, so storing an unknown code adds the account.
    if (!a->CopyToRecords())
        return false;
    // The order matters: both tables must be open before anything is written, and the balance is
    // written only once its account is in the chart.
    const bool stored = PlScetTable != nullptr && PlOstTable != nullptr &&
                        AddAccountWithParents(*PlScetTable, *a->Account, GetRunOwnerRecord(run), report) &&
                        StoreBalanceRecord(*PlOstTable, *a->Balance, false);
    if (stored) {
        // The cached turnover is dropped before the windows are told, so that they do not redraw
        // from old totals.
        InvalidateTurnoverCache();
        NotifyAccountsChangedNow();
        return true;
    }
    // Without the report flag a failed store is passed over and the call succeeds.
    if (!report)
        return true;
    ReportBuiltinError(run, TextAccountNotStored);
    return false;
}

bool Edit(TObjectVariable* object, TScriptContext* run, void*, TTypedValue* result)
{
    TAccountObject* a = AsAccount(object);
    // After a successful CopyToRecords both Account and Balance are set, which the dialog call
    // below relies on.
    if (a == nullptr || !a->CopyToRecords())
        return false;
    const bool ok =
        EditAccountDialog(dynamic_cast<TWindowBase*>(GetRunOwnerRecord(run)), *a->Account, a->Balance.get());
    // Only OK brings the edited records back into the properties; after Cancel they stay as they
    // were and the method answers false.
    if (ok && !a->FillFromRecords())
        return false;
    return MethodAnswersLogical(result, ok);
}

bool Exists(TObjectVariable* object, TScriptContext*, void*, TTypedValue* result)
{
    return MethodAnswersLogical(result, AccountOfCode(TrimmedCode(object)) != nullptr);
}

bool IsGroup(TObjectVariable* object, TScriptContext*, void*, TTypedValue* result)
{
    const std::unique_ptr<TAccountRecord> account = AccountOfCode(TrimmedCode(object));
    // A code without an account answers false, just as a leaf does.
    return MethodAnswersLogical(result, account != nullptr && AccountIsGroup(*account));
}

bool LevelCount(TObjectVariable* object, TScriptContext*, void*, TTypedValue* result)
{
    return MethodAnswersNumber(result, CodeLevelCount(TrimmedCode(object)) + 1);
}

// Runs parallel to MethodBodies: the key and the body at the same index belong together, so both
// lists must change together.
constexpr std::uint16_t MethodKeys[] = {1, 2, 8, 10, 11, 12};
constexpr bool (*MethodBodies[])(TObjectVariable*, TScriptContext*, void*, TTypedValue*) = {
    Load, Store, Edit, Exists, IsGroup, LevelCount};
// Static because ObjectTypeServices keeps a pointer to the table, which in turn refers to this
// array.
TObjectMethod Methods[std::size(MethodKeys)];
TObjectMethodTable MethodTable;

}  // namespace

bool TAccountObject::RegisterProperties() { return DeclareProperties(this, AccountProperties); }

bool TAccountObject::Clear()
{
    // The records go along with the properties; otherwise a later Edit would start from those of
    // the account held before.
    Account.reset();
    Balance.reset();
    return TObjectVariable::Clear();
}

bool TAccountObject::FillFromRecords()
{
    if (!Account)
        return false;
    const TAccountRecord& account = *Account;
    // The chain stops at the first property that cannot be set, and the loop below then sets
    // nothing more.
    bool ok = SetPropertyText(this, NameName, account.Name.View()) &&
              SetPropertyText(this, NameCode, account.Code.View()) &&
              SetPropertyNumber(this, NameBalanceSum, Balance ? MoneyToFloat(Balance->SumValue()) : 0) &&
              SetPropertyNumber(this, NameBalanceQuantity, Balance ? Balance->QuantityValue() : 0) &&
              SetPropertyNumber(this, NamePrice, account.FixPrice) && SetPropertyText(this, NameUnit, account.Unit.View()) &&
              SetPropertyLogical(this, NameFixedPrice, AccountHasFixedPrice(account));
    for (const auto& flag : FlagProperties)
        ok = ok && SetPropertyLogical(this, flag.NameId, (account.Flags & flag.Bit) != 0);
    return ok;
}

bool TAccountObject::CopyToRecords()
{
    // Nothing is held when the script filled the properties without Load, or when Store found no
    // account; a blank record is made then.
    if (!Account) {
        Account.reset(new (std::nothrow) TAccountRecord);
        if (!Account) {
            ReportMessageNoModule(LoadResString(TextAccountNotMade));
            return false;
        }
    }
    TAccountRecord& account = *Account;
    account.Name = ShortStr(PropertyText(this, NameName).View().substr(0, NameLimit));
    account.Code = ShortStr(PropertyText(this, NameCode).View().substr(0, CodeLimit));
    // The script may have changed the code since the balance was read. Keeping the record would
    // put the new figures into the other account's balance, so it is dropped and looked up again
    // by the new code.
    if (Balance && Balance->Code.View() != account.Code.View())
        Balance.reset();
    if (!Balance && PlOstTable != nullptr)
        Balance = FindBalanceRecord(*PlOstTable, account.Code.View());
    if (!Balance) {
        Balance.reset(new (std::nothrow) TBalanceRecord);
        if (!Balance) {
            ReportMessageNoModule(LoadResString(TextAccountNotMade));
            return false;
        }
        // Only a new record needs the code; one that was kept or found already has it.
        Balance->Code = account.Code;
    }
    Balance->Sum = MoneyFromFloat(PropertyNumber(this, NameBalanceSum));
    // Rounded to six decimals before the test for zero below.
    Balance->Quantity = RoundTo6(double(PropertyNumber(this, NameBalanceQuantity)));
    // A zero quantity leaves the balance's kind as it was.
    if (Balance->Quantity != 0)
        Balance->Kind = kBalanceQuantity;
    account.FixPrice = double(PropertyNumber(this, NamePrice));
    account.Unit = ShortStr(PropertyText(this, NameUnit).View().substr(0, UnitLimit));
    // Each row sets or clears its own bit and the rest of the word stays: flags 0x03 with active
    // true and passive false become 0x01.
    for (const auto& flag : FlagProperties) {
        // Only the bits 0, 1 and 2 and 5 and 6 are the object's to set.
        if (PropertyLogical(this, flag.NameId))
            account.Flags = std::uint16_t(account.Flags | flag.Bit);
        else
            account.Flags = std::uint16_t(account.Flags & ~flag.Bit);
    }
    // A false switch leaves a fixed price the account already has.
    if (PropertyLogical(this, NameFixedPrice))
        account.PriceType = 1;
    return true;
}

// The leading "::" reaches the function above; a plain Load would find this member instead. The
// last argument is not used.
bool TAccountObject::Load(TScriptContext* run, void* block, int) { return ::Load(this, run, block, nullptr); }

bool InstallAccountObject()
{
    // Argument forms are numbered from 1 in the order of the lists, not by key: Edit, at index 2,
    // has key 8 and form 3.
    for (std::size_t i = 0; i < std::size(MethodKeys); ++i)
        Methods[i] = TObjectMethod{MethodKeys[i], MethodForm(TypeAccount, int(i + 1)), MethodBodies[i]};
    MethodTable = TObjectMethodTable{Methods, std::uint16_t(std::size(Methods))};
    ObjectTypeServices.Methods[TypeAccount] = &MethodTable;
    ObjectTypeServices.Make[TypeAccount] = [](std::string_view name) -> TObjectVariable* {
        // Running out of memory gives a null object, not an exception.
        auto* object = new (std::nothrow) TAccountObject;
        if (object != nullptr && !ConstructObjectVariable(object, name, TypeAccount))
            DisposeObject(object);
        return object;
    };
    return true;
}
