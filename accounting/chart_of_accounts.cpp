// The chart-of-accounts record and table.
#include "accounting/chart_of_accounts.h"

#include "accounting/account_codes.h"
#include "accounting/code_hierarchy.h"
#include "accounting/user_table.h"
#include "db/engine/table_structure.h"

namespace {

constexpr char kPriceLetters[] = {'A', 'X', 'F'};

std::uint8_t PriceTypeFromLetter(const ShortStr& letter)
{
    if (letter.View() == "X")
        return 1;
    if (letter.View() == "F")
        return 2;
    return 0;
}

}  // namespace

TAccountRecord::TAccountRecord(std::string_view code, std::uint16_t flags, std::string_view name) : Flags(flags)
{
    Code = ShortStr(code.substr(0, kAccountCodeMax));
    Name = ShortStr(name.substr(0, 200));
}

TAccountRecord::TAccountRecord(TDbTable* table, TPositionContext* context) : TCatalogRecord(table, context)
{
    if (!table || !context)
        return;
    std::int32_t flags = 0;
    ShortStr letter;
    ReadOk = table->GetIntFieldByName(*context, "MFLAGS", flags) && ReadOk;
    ReadOk = table->GetStringField(*context, "ITEM_NAME", Unit) && ReadOk;
    ReadOk = table->GetFieldRaw(*context, "FIX_PRICE", sizeof FixPrice, &FixPrice) && ReadOk;
    ReadOk = table->GetStringField(*context, "CENATYP", letter) && ReadOk;
    Flags = static_cast<std::uint16_t>(flags);
    Unit = ShortStr(Unit.View().substr(0, 3));
    PriceType = PriceTypeFromLetter(letter);
}

bool TAccountRecord::Init()
{
    Flags = 0;
    Unit = ShortStr();
    PriceType = 0;
    FixPrice = 0;
    return TCatalogRecord::Init();
}

TFieldDef* TAccountRecord::FieldList()
{
    const uint16_t integer = Table ? Table->IntegerFieldType() : BDE_FLD_INT16;
    TFieldDef* list = NewFieldDef("FIX_PRICE", BDE_FLD_FLOAT, 18, nullptr, 0, 6);
    list = NewFieldDef("ISFIXCENA", BDE_FLD_LOGICAL, 0, list, 0, 0);
    list = NewStringFieldDef("CENATYP", 1, 1, list, 0, 1);
    list = NewStringFieldDef("ITEM_NAME", 3, 3, list, 0, 3);
    list = NewFieldDef("MFLAGS", integer, 6, list, 0, 0);
    list = NewFieldDef("SCETID", BDE_FLD_INT32, 0, list, kFieldIsKey, 0);
    list = NewStringFieldDef("MNAME", 200, 200, list, 0, 200);
    return NewStringFieldDef("MCOD", 50, 50, list, 0, 50);
}

bool TAccountRecord::IndexDescriptors(int index, uint16_t& count, bool& unique, int, ShortStr& keyExpression)
{
    keyExpression = ShortStr();
    switch (index) {
    case 0:  // MCOD
        count = 1;
        unique = false;
        return true;
    case 1:  // SCETID
        count = 3;
        unique = true;
        return true;
    default:
        return false;
    }
}

bool TAccountRecord::WriteFields(TDbTable* table, TPositionContext& context)
{
    if (!TCatalogRecord::WriteFields(table, context))
        return false;
    if (context.Flags & kContextKeyOnly)
        return true;
    const char letter[2] = {kPriceLetters[PriceType < 3 ? PriceType : 0], 0};
    return table->PutWordField(context, "MFLAGS", Flags) && table->PutStringField(context, "ITEM_NAME", Unit) &&
           table->PutFloatField(context, "FIX_PRICE", FixPrice) && table->PutStringField(context, "CENATYP", ShortStr(letter)) &&
           table->PutLogicalField(context, "ISFIXCENA", AccountHasFixedPrice(*this));
}

void TAccountRecord::CopyContentFrom(const TAccountRecord& other)
{
    Code = other.Code;
    Name = other.Name;
    Flags = other.Flags;
    Unit = other.Unit;
    PriceType = other.PriceType;
    FixPrice = other.FixPrice;
}

int AccountType(const TAccountRecord& account) { return account.Flags & kAccountTypeBits; }
bool AccountIsTwoSided(const TAccountRecord& account) { return ((account.Flags ^ (account.Flags >> 1)) & 1) == 0; }
bool AccountIsGroup(const TAccountRecord& account) { return (account.Flags & kAccountGroup) != 0; }
bool AccountIsAnalytic(const TAccountRecord& account) { return (account.Flags & kAccountAnalytic) != 0; }
bool AccountHasFixedPrice(const TAccountRecord& account)
{
    return (account.Flags & kAccountQuantities) && account.PriceType == 1;
}
bool AccountIsQuantityLeaf(const TAccountRecord& account)
{
    return (account.Flags & kAccountQuantities) && !AccountIsGroup(account);
}
double AccountFixedPrice(const TAccountRecord& account) { return AccountHasFixedPrice(account) ? account.FixPrice : 0; }

TPlScetTable::TPlScetTable(hBdeDb database, uint16_t flags) : TDbTable(database, "PLSCET", flags) {}

TPlScetTable::~TPlScetTable() noexcept(false) = default;

TDbRecord* TPlScetTable::NewRecord(TPositionContext& context) { return new TAccountRecord(this, &context); }

TDbRecord* TPlScetTable::BlankRecord()
{
    auto* record = new TAccountRecord();
    record->Table = this;
    return record;
}

std::string TPlScetTable::ExtraCondition() const { return AccountMaskWhereClause(); }

std::unique_ptr<TAccountRecord> TPlScetTable::FindAccountByCode(std::string_view code)
{
    std::unique_ptr<TAccountRecord> found;
    if (code.empty())
        return found;
    ScanRecords([&](TDbRecord& record) {
        auto& account = static_cast<TAccountRecord&>(record);
        if (account.Code.View() != code)
            return false;
        found = std::make_unique<TAccountRecord>();
        found->CopyContentFrom(account);
        CopyRecordIdentity(*found, account);
        found->Table = this;
        return true;
    });
    return found;
}

std::unique_ptr<TAccountRecord> TPlScetTable::FindAccount(std::string_view code)
{
    return FindAccountInTable(*this, code);
}

bool TPlScetTable::AccountExists(std::string_view code) { return FindAccount(code) != nullptr; }

bool TPlScetTable::AccountHasSubAccounts(std::string_view code) { return ::AccountHasSubAccounts(*this, code); }

std::unique_ptr<TAccountRecord> TPlScetTable::FindParentAccount(std::string_view code)
{
    return ::FindParentAccount(*this, code);
}

std::unique_ptr<TAccountRecord> TPlScetTable::StoredParent(std::string_view code)
{
    const int level = CodeLevelCount(code);
    return level > 0 ? FindAccountByCode(CodeLevelPrefix(code, level - 1)) : nullptr;
}

bool ChartReadAllowed(std::string_view code) { return !UsersTable || AccountAllowedForUser(code, false); }
bool ChartWriteAllowed(std::string_view code) { return !UsersTable || AccountAllowedForUser(code, true); }

bool TPlScetTable::UpdateRecord(TDbRecord& record)
{
    if (!ChartWriteAllowed(static_cast<TAccountRecord&>(record).Code.View()))
        return false;
    return TDbTable::UpdateRecord(record);
}

int TPlScetTable::AppendRecord(TDbRecord* record)
{
    if (record && !ChartWriteAllowed(static_cast<TAccountRecord*>(record)->Code.View()))
        return kInsertFailed;
    const int result = TDbTable::AppendRecord(record);
    if (result != kInsertOk || record == nullptr)
        return result;
    // The group mark is the table's own upkeep: neither mask applies.
    auto parent = StoredParent(static_cast<TAccountRecord*>(record)->Code.View());
    if (parent && !AccountIsGroup(*parent)) {
        parent->Flags |= kAccountGroup;
        if (!TDbTable::UpdateRecord(*parent))
            return kInsertFailed;
    }
    return result;
}

bool TPlScetTable::DeleteRecord(TDbRecord& record, bool notify)
{
    const std::string code(static_cast<TAccountRecord&>(record).Code.View());
    if (!ChartWriteAllowed(code))
        return false;
    if (!TDbTable::DeleteRecord(record, notify))
        return false;
    auto parent = StoredParent(code);
    if (parent && AccountIsGroup(*parent) && !AccountHasSubAccounts(parent->Code.View())) {
        parent->Flags &= ~kAccountGroup;
        return TDbTable::UpdateRecord(*parent);
    }
    return true;
}

bool AddAccountWithParents(TPlScetTable& table, TAccountRecord& account)
{
    std::string code(account.Code.View());
    NormalizeAccountCode(code);
    if (!ValidAccountCode(code) || !ChartWriteAllowed(code))
        return false;
    account.Code = ShortStr(code);
    const std::uint16_t type = account.Flags & kAccountTypeBits;
    const int deepest = CodeLevelCount(code);
    for (int level = 0; level < deepest; ++level) {
        const std::string prefix = CodeLevelPrefix(code, level);
        auto parent = table.FindAccount(prefix);
        const std::uint16_t wanted = type | kAccountGroup;
        if (parent && (parent->Flags & wanted) == wanted)
            continue;
        if (parent) {
            parent->Flags |= wanted;
            if (!table.UpdateRecord(*parent))
                return false;
            continue;
        }
        TAccountRecord created(prefix, wanted, "");
        if (table.AppendRecord(&created) != kInsertOk)
            return false;
    }
    if (auto existing = table.FindAccount(code)) {
        const bool group = AccountIsGroup(*existing);
        existing->CopyContentFrom(account);
        if (group)
            existing->Flags |= kAccountGroup;
        return table.UpdateRecord(*existing);
    }
    return table.AppendRecord(&account) == kInsertOk;
}
