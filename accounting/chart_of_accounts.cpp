// The chart-of-accounts record and table.
#include "accounting/chart_of_accounts.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "accounting/account_codes.h"
#include "accounting/money.h"
#include "accounting/opening_balances.h"
#include "accounting/posting_recalculation.h"
#include "accounting/program_tables.h"
#include "accounting/journal_table.h"
#include "core/code_page.h"
#include "core/message_box.h"
#include "core/res_text.h"
#include "core/text_ops.h"
#include "db/engine/bde_engine.h"
#include "core/stream_base.h"
#include "accounting/chart_operations.h"
#include "accounting/code_hierarchy.h"
#include "accounting/user_table.h"
#include "db/engine/table_structure.h"
#include "db/tables/table_id_checks.h"

namespace {

// Indexed by PriceType 0 to 2; PriceTypeFromLetter is the way back.
constexpr char kPriceLetters[] = {'A', 'X', 'F'};
constexpr std::uint16_t kTextGroupTableLocked = 16036;
constexpr std::uint16_t kTextReplaceAccount = 14419;

// Any other letter, or an empty field, reads as type 0 and does not fail the record.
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
    // Cut to the field widths, so the record holds what the table can store.
    Code = ShortStr(code.substr(0, kAccountCodeMax));
    Name = ShortStr(name.substr(0, 200));
}

TAccountRecord::TAccountRecord(TDbTable* table, TPositionContext* context) : TCatalogRecord(table, context)
{
    if (!table || !context)
        return;
    std::int32_t flags = 0;
    ShortStr letter;
    // The read stands before ReadOk in each of these lines: the other way round, one failed field
    // would keep the later ones from being read.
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
    // A record without a table describes its integer field as 16 bits wide.
    const uint16_t integer = Table ? Table->IntegerFieldType() : BDE_FLD_INT16;
    // The list is built from its end: each definition takes the list so far as its tail, so MCOD,
    // made last, comes first.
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
        // The index accepts two rows with the same code, which is why Renumber has to cope with
        // duplicates.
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
    // A PriceType out of range is written as A instead of reading past the letters.
    const char letter[2] = {kPriceLetters[PriceType < 3 ? PriceType : 0], 0};
    // ISFIXCENA is worked out anew at each write and not read back by the constructor; CENATYP is
    // what carries the price type.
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

// Locks the record first and, for a group, the whole table after it. When the table lock is
// refused the record lock is given back, so the caller ends with both or with neither.
bool TAccountRecord::Lock(ShortStr* holder, int holderLength)
{
    if (!TCatalogRecord::Lock(holder, holderLength))
        return false;
    // A leaf needs the record lock alone; a group already holding the table must not take it
    // twice, since Unlock releases it once.
    if (!AccountIsGroup(*this) || HoldsTableLock || !Table)
        return true;
    if (!Table->LockTable(false)) {
        ShowErrorBox(nullptr, LoadResString(kTextGroupTableLocked).View());
        TCatalogRecord::Unlock();
        return false;
    }
    HoldsTableLock = true;
    return true;
}

bool TAccountRecord::Unlock()
{
    // Released in the reverse order of Lock, and only when this record took the table lock.
    if (HoldsTableLock && Table) {
        Table->UnlockTable();
        HoldsTableLock = false;
    }
    return TCatalogRecord::Unlock();
}

int AccountType(const TAccountRecord& account) { return account.Flags & kAccountTypeBits; }
// True when bits 0 and 1 are equal: flags 0 and 3 pass, 1 and 2 do not. For 2 the sum is 2 ^ 1 =
// 3, whose low bit is set.
bool AccountIsTwoSided(const TAccountRecord& account) { return ((account.Flags ^ (account.Flags >> 1)) & 1) == 0; }
bool AccountIsGroup(const TAccountRecord& account) { return (account.Flags & kAccountGroup) != 0; }
bool AccountIsAnalytic(const TAccountRecord& account) { return (account.Flags & kAccountAnalytic) != 0; }
bool AccountHasFixedPrice(const TAccountRecord& account)
{
    return (account.Flags & kAccountQuantities) && account.PriceType == 1;
}

// Walks from the upper levels down and stops at the first analytic account; the answer is the code
// one level above it. Level 0 is left out because nothing lies above it. Levels without an account
// are passed over, and the result is empty when no analytic account turns up.
std::string AnalyticOwnerCode(TPlScetTable& chart, std::string_view code)
{
    const int levels = AccountCodeLevelCount(code);
    for (int level = 1; level <= levels; ++level) {
        const std::unique_ptr<TAccountRecord> account = chart.FindAccount(AccountCodeLevelPrefix(code, level));
        if (account && AccountIsAnalytic(*account))
            return AccountCodeLevelPrefix(code, level - 1);
    }
    return {};
}
bool AccountIsQuantityLeaf(const TAccountRecord& account)
{
    return (account.Flags & kAccountQuantities) && !AccountIsGroup(account);
}
// 0 stands for no fixed price, also when FixPrice holds an amount but the account is not kept in
// quantities or has another price type.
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

// Scans the table's rows and stops at the first exact match. An empty code answers null without a
// scan.
std::unique_ptr<TAccountRecord> TPlScetTable::FindAccountByCode(std::string_view code)
{
    std::unique_ptr<TAccountRecord> found;
    if (code.empty())
        return found;
    ScanRecords([&](TDbRecord& record) {
        auto& account = static_cast<TAccountRecord&>(record);
        if (account.Code.View() != code)
            return false;
        // The answer is a record of its own, not the one the scan passes in. The identity is
        // copied as well, so an update of the answer reaches the same row.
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

// The leading :: is needed: inside the class the method's own name hides the free function.
bool TPlScetTable::AccountHasSubAccounts(std::string_view code) { return ::AccountHasSubAccounts(*this, code); }

std::unique_ptr<TAccountRecord> TPlScetTable::FindParentAccount(std::string_view code)
{
    return ::FindParentAccount(*this, code);
}

// The direct parent by a scan of the table: for a code of level 2 the account of its level 1
// prefix. A code of level 0 has no parent and gives null.
std::unique_ptr<TAccountRecord> TPlScetTable::StoredParent(std::string_view code)
{
    const int level = CodeLevelCount(code);
    return level > 0 ? FindAccountByCode(CodeLevelPrefix(code, level - 1)) : nullptr;
}

bool TPlScetTable::Renumber(hBdeCur cursor, void* recordBuffer, std::int32_t newId, std::int32_t oldId)
{
    // Through the cursor, not by an UPDATE over the code: an UPDATE would
    // change every row of the code, and exact duplicates would stay so.
    return RenumberRowUnderCursor(*this, cursor, recordBuffer, newId, oldId);
}

// Without a users table there are no restrictions; otherwise AccountAllowedForUser decides, its
// last argument asking for write access.
bool ChartReadAllowed(std::string_view code) { return !UsersTable || AccountAllowedForUser(code, false); }
bool ChartWriteAllowed(std::string_view code) { return !UsersTable || AccountAllowedForUser(code, true); }

// The write check stands in front of the base method. Upkeep that has to pass it by calls
// TDbTable::UpdateRecord directly.
bool TPlScetTable::UpdateRecord(TDbRecord& record)
{
    if (!ChartWriteAllowed(static_cast<TAccountRecord&>(record).Code.View()))
        return false;
    return TDbTable::UpdateRecord(record);
}

bool TPlScetTable::EmptyAsk()
{
    // The balances go only after the chart has been emptied, and only when they lie in the same
    // database.
    if (!TDbTable::EmptyAsk())
        return false;
    // Balances of accounts no longer there would come back with the codes.
    if (PlOstTable != nullptr && PlOstTable->Database == Database)
        return PlOstTable->Empty();
    return true;
}

// Stores the account, then turns its direct parent from a leaf into a group and has
// AfterParentBecameGroup follow that up. A parent that does not exist is not created here;
// AddAccountWithParents does that.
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
        AfterParentBecameGroup(*this, *parent, static_cast<TAccountRecord*>(record)->Code.View());
    }
    return result;
}

// Leaves out the parent upkeep of AppendRecord, so the caller must have made the levels above into
// groups first.
int TPlScetTable::AppendBelowGroup(TAccountRecord& account)
{
    if (!ChartWriteAllowed(account.Code.View()))
        return kInsertFailed;
    return TDbTable::AppendRecord(&account);
}

bool TPlScetTable::DeleteRecord(TDbRecord& record, bool notify)
{
    // Copied before the delete, as the code is still needed afterwards to find the parent.
    const std::string code(static_cast<TAccountRecord&>(record).Code.View());
    if (!ChartWriteAllowed(code))
        return false;
    if (!TDbTable::DeleteRecord(record, notify))
        return false;
    auto parent = StoredParent(code);
    // Tested after the delete, so the account just removed no longer counts: the parent becomes a
    // leaf again only when its last sub-account has gone.
    if (parent && AccountIsGroup(*parent) && !AccountHasSubAccounts(parent->Code.View())) {
        parent->Flags &= ~kAccountGroup;
        return TDbTable::UpdateRecord(*parent);
    }
    return true;
}

namespace {

std::unique_ptr<TAccountRecord> CopyOfAccount(const TAccountRecord& account, TPlScetTable* table)
{
    auto copy = std::make_unique<TAccountRecord>();
    copy->CopyContentFrom(account);
    CopyRecordIdentity(*copy, account);
    copy->Table = table;
    return copy;
}

}  // namespace

// Asks the table only the first time a code comes up. A miss is remembered as null, so each write
// has to be followed by Note, or later calls would keep giving the state before it. The caller
// gets a copy and can change it without touching the remembered one.
std::unique_ptr<TAccountRecord> TChartUnitAccounts::Find(TPlScetTable& table, const std::string& code)
{
    auto it = seen_.find(code);
    if (it == seen_.end())
        it = seen_.emplace(code, table.FindAccount(code)).first;
    return it->second ? CopyOfAccount(*it->second, &table) : nullptr;
}

void TChartUnitAccounts::Note(const TAccountRecord& account)
{
    // The Table kept here has no effect on later answers, since Find sets its own on the copy it
    // returns.
    seen_[std::string(account.Code.View())] = CopyOfAccount(account, static_cast<TPlScetTable*>(account.Table));
}

// Goes from the top level down: each level above is created or given the group mark and the
// account's type bits, then the stored account is replaced or a new one appended. The first
// refused write ends it with false, and the levels written before that stay unless the caller's
// transaction or undo log takes them back.
bool AddAccountWithParents(TPlScetTable& table, TAccountRecord& account, TRootObject* owner, bool ask,
                           TChartUnitAccounts* unitAccounts)
{
    auto find = [&](const std::string& code) {
        return unitAccounts ? unitAccounts->Find(table, code) : table.FindAccount(code);
    };
    auto note = [&](const TAccountRecord& written) {
        if (unitAccounts)
            unitAccounts->Note(written);
    };
    std::string code(account.Code.View());
    NormalizeAccountCode(code);
    // Checked before the first write, so a refused code leaves the chart unchanged.
    if (!ValidAccountCode(code) || !ChartWriteAllowed(code))
        return false;
    // The caller sees the normalized code through its own record.
    account.Code = ShortStr(code);
    const std::uint16_t type = account.Flags & kAccountTypeBits;
    const int deepest = CodeLevelCount(code);
    // The direct parent a leaf until now: its postings and balance follow
    // once the account is stored.
    std::unique_ptr<TAccountRecord> leafParent;
    for (int level = 0; level < deepest; ++level) {
        const std::string prefix = CodeLevelPrefix(code, level);
        auto parent = find(prefix);
        const std::uint16_t wanted = type | kAccountGroup;
        // Nothing is written for a level that already has all the bits.
        if (parent && (parent->Flags & wanted) == wanted)
            continue;
        if (parent) {
            // Has to be read before the group mark is set on the next line.
            const bool wasLeaf = !AccountIsGroup(*parent);
            // Bits are added and none cleared: a parent with type bits 1 above an account with 2
            // ends up with 3.
            parent->Flags |= wanted;
            if (!table.UpdateRecord(*parent))
                return false;
            note(*parent);
            // note has made its copy by now, so the record can be moved away.
            if (wasLeaf && level == deepest - 1)
                leafParent = std::move(parent);
            continue;
        }
        // Each level above is a group by now.
        TAccountRecord created(prefix, wanted, "");
        if (table.AppendBelowGroup(created) != kInsertOk)
            return false;
        note(created);
    }
    if (auto existing = find(code)) {
        if (ask && !AskYesNo(owner, FormatShort1(LoadResString(kTextReplaceAccount), AccountDisplayText(*existing)).View()))
            return false;
        // Postings priced by the stored fixed price follow a new one, or the
        // account stays as it is.
        const bool samePrice = AccountHasFixedPrice(*existing) == AccountHasFixedPrice(account) &&
                               AccountFixedPrice(*existing) == AccountFixedPrice(account);
        if (!samePrice && HozOpTable != nullptr && HozOpTable->Database == table.Database &&
            !OfferPostingRecalculation(owner, table, *HozOpTable, account))
            return false;
        // CopyContentFrom overwrites all flags, so the group mark is saved and put back: an
        // account with sub-accounts must stay a group whatever the new one says.
        const bool group = AccountIsGroup(*existing);
        existing->CopyContentFrom(account);
        if (group)
            existing->Flags |= kAccountGroup;
        if (!table.UpdateRecord(*existing))
            return false;
        note(*existing);
        return true;
    }
    // The loop has made every level above a group, so the append without parent upkeep is enough.
    if (table.AppendBelowGroup(account) != kInsertOk)
        return false;
    note(account);
    if (leafParent)
        AfterParentBecameGroup(table, *leafParent, code);
    return true;
}

// ---- stream forms --------------------------------------------------------------

namespace {

#pragma pack(push, 1)
// Packed to 2 + 4 + 1 + 8 = 15 bytes and written as it lies in memory: changing a field or the
// order changes the stream format.
struct TAccountTail {
  std::uint16_t Flags = 0;
  // A length byte and up to three characters.
  char Unit[4] = {};
  std::uint8_t PriceType = 0;
  double FixPrice = 0;
};
struct TExchangeHead {
  // The record's own length, this word included.
  std::uint16_t Size = 0;
  std::uint16_t Flags = 0;
  std::int64_t Sum = 0;
};
struct TExchangeQuantities {
  std::uint16_t Size = 0;
  char Unit[4] = {};
  double Quantity = 0;
  double FixPrice = 0;
};
#pragma pack(pop)
// Stops the build when a change to a struct would alter the bytes in the stream.
static_assert(sizeof(TAccountTail) == 15 && sizeof(TExchangeHead) == 12 && sizeof(TExchangeQuantities) == 22);

// Bytes behind the text are not touched, so out has to come in zeroed.
void PutUnit(const ShortStr& unit, char (&out)[4])
{
    const std::string_view text = unit.View().substr(0, 3);
    out[0] = static_cast<char>(text.size());
    std::memcpy(out + 1, text.data(), text.size());
}

ShortStr TakeUnit(const char (&in)[4])
{
    // The length comes from the stream: a byte of 200 is cut to 3, so nothing past the array is
    // read. The unsigned cast keeps bytes above 127 from turning negative.
    const std::size_t length = std::min<std::size_t>(static_cast<unsigned char>(in[0]), 3);
    return ShortStr(std::string_view(in + 1, length));
}

// An account not kept in quantities gets zeros for unit, price type and price, whatever the record
// holds.
TAccountTail TailOf(const TAccountRecord& account)
{
    TAccountTail tail;
    tail.Flags = account.Flags;
    if (account.Flags & kAccountQuantities) {
        PutUnit(account.Unit, tail.Unit);
        tail.PriceType = account.PriceType;
        tail.FixPrice = account.FixPrice;
    }
    return tail;
}

// The text is taken by value, so the conversion does not reach the caller's record.
void WriteText(TBaseStream& stream, ShortStr text, bool oem)
{
    if (oem)
        AnsiToOemShort(text);
    stream.WriteShort(text);
}

bool ReadText(TBaseStream& stream, ShortStr& out, int maximum, bool oem)
{
    if (!stream.ReadShort(out, maximum))
        return false;
    if (oem)
        OemToAnsiShort(out);
    return true;
}

// Writes capacity + 1 bytes whatever the text: a name of 4 characters with capacity 200 gives the
// length byte 4, the text and 196 zeros.
void WriteFixedText(TBaseStream& stream, const ShortStr& text, std::size_t capacity)
{
    std::string buffer(capacity + 1, '\0');
    const std::string_view view = text.View().substr(0, capacity);
    buffer[0] = static_cast<char>(view.size());
    std::memcpy(buffer.data() + 1, view.data(), view.size());
    stream.Write(buffer.data(), static_cast<std::uint16_t>(buffer.size()));
}

}  // namespace

// Each account takes the same number of bytes in this form.
void WriteAccountRaw(TBaseStream& stream, const TAccountRecord& account)
{
    WriteFixedText(stream, account.Code, kAccountCodeMax);
    WriteFixedText(stream, account.Name, 200);
    const TAccountTail tail = TailOf(account);
    stream.Write(&tail, sizeof tail);
}

void WriteAccountShort(TBaseStream& stream, const TAccountRecord& account)
{
    stream.WriteShort(account.Code);
    stream.WriteShort(account.Name);
    const TAccountTail tail = TailOf(account);
    stream.Write(&tail, sizeof tail);
}

// Reads into locals first, so a broken stream leaves account as it was.
bool ReadAccountShort(TBaseStream& stream, TAccountRecord& account)
{
    ShortStr code, name;
    TAccountTail tail;
    if (!stream.ReadShort(code, kAccountCodeMax) || !stream.ReadShort(name, 200))
        return false;
    stream.Read(&tail, sizeof tail);
    if (stream.Status != StreamOk)
        return false;
    account.Code = code;
    account.Name = name;
    account.Flags = tail.Flags;
    account.Unit = TakeUnit(tail.Unit);
    // A price type above 2 would have no letter in CENATYP and becomes 0.
    account.PriceType = tail.PriceType <= 2 ? tail.PriceType : 0;
    account.FixPrice = tail.FixPrice;
    return true;
}

bool WriteAccountExchange(TBaseStream& stream, const TAccountRecord& account, const TOpeningAmounts& opening,
                          bool oem)
{
    WriteText(stream, account.Name, oem);
    WriteText(stream, account.Code, oem);
    TExchangeHead head;
    head.Size = sizeof head;
    // The price type travels as a single bit, so type 2 comes back from ReadAccountExchange as 0.
    head.Flags = static_cast<std::uint16_t>((account.Flags & ~kAccountFixedPriceMark) |
                                            (account.PriceType == 1 ? kAccountFixedPriceMark : 0));
    head.Sum = opening.Sum;
    stream.Write(&head, sizeof head);
    if (account.Flags & kAccountQuantities) {
        TExchangeQuantities quantities;
        quantities.Size = sizeof quantities;
        PutUnit(account.Unit, quantities.Unit);
        quantities.Quantity = opening.Quantity;
        quantities.FixPrice = account.FixPrice;
        stream.Write(&quantities, sizeof quantities);
    } else {
        // A sized record with nothing but its own length, so the reader, which takes two sized
        // records for each account, still finds the second.
        stream.WriteWord(2);
    }
    return stream.Status == StreamOk;
}

bool ReadAccountExchange(TBaseStream& stream, TAccountRecord& account, TOpeningAmounts& opening, bool oem)
{
    ShortStr name, code;
    if (!ReadText(stream, name, 200, oem) || !ReadText(stream, code, kAccountCodeMax, oem))
        return false;
    TExchangeHead head;
    TExchangeQuantities quantities;
    if (!stream.ReadSizedRecord(&head, sizeof head) || !stream.ReadSizedRecord(&quantities, sizeof quantities) ||
        stream.Status != StreamOk)
        return false;
    account.Name = name;
    account.Code = code;
    account.PriceType = (head.Flags & kAccountFixedPriceMark) ? 1 : 0;
    account.Flags = head.Flags & ~kAccountFixedPriceMark;
    account.Unit = TakeUnit(quantities.Unit);
    account.FixPrice = quantities.FixPrice;
    opening.Sum = head.Sum;
    opening.Quantity = quantities.Quantity;
    return true;
}

// The layout that ReadAccountOldExchange takes for version 3 and above. There are no length words:
// the quantity flag alone tells the reader whether unit and quantity follow. Only the low byte of
// the flags is kept, and the fixed price is not written.
bool WriteAccountOldExchange(TBaseStream& stream, const TAccountRecord& account, const TOpeningAmounts& opening,
                             bool oem)
{
    WriteText(stream, account.Name, oem);
    WriteText(stream, account.Code, oem);
    stream.WriteByte(static_cast<std::uint8_t>(account.Flags & 0xFF));
    stream.Write(&opening.Sum, sizeof opening.Sum);
    if (account.Flags & kAccountQuantities) {
        char unit[4] = {};
        PutUnit(account.Unit, unit);
        stream.Write(unit, sizeof unit);
        stream.Write(&opening.Quantity, sizeof opening.Quantity);
    }
    return stream.Status == StreamOk;
}

// The layout depends on the version. Version 0 has a kind byte and a quantities byte, later ones a
// flags byte. Below 3 a unit and a price come before the amount for every account; from 3 on the
// sum comes first, and unit and quantity follow only for accounts kept in quantities.
bool ReadAccountOldExchange(TBaseStream& stream, int version, TAccountRecord& account, TOpeningAmounts& opening,
                            bool oem)
{
    ShortStr name, code;
    if (!ReadText(stream, name, 200, oem) || !ReadText(stream, code, kAccountCodeMax, oem))
        return false;
    std::uint16_t flags = 0;
    if (version == 0) {
        const std::uint8_t kind = stream.ReadByte();
        const std::uint8_t quantities = stream.ReadByte();
        // Kinds 0, 1 and 2 become type bits 1, 2 and 3; another value gives type none.
        flags = kind == 0 ? 1 : kind == 1 ? 2 : kind == 2 ? 3 : 0;
        if (quantities)
            flags |= kAccountQuantities;
    } else {
        flags = stream.ReadByte();
    }
    char unit[4] = {};
    Money price = 0;
    if (version < 3) {
        stream.Read(unit, sizeof unit);
        stream.Read(&price, sizeof price);
    }
    // Eight bytes whose meaning depends on version and flags: a quantity for a quantity account
    // below version 3, otherwise a sum.
    std::uint8_t x[8] = {};
    stream.Read(x, sizeof x);
    TOpeningAmounts read;
    account.PriceType = 0;
    account.FixPrice = 0;
    account.Unit = ShortStr();
    if (version < 3 && (flags & kAccountQuantities)) {
        std::memcpy(&read.Quantity, x, sizeof read.Quantity);
        account.Unit = TakeUnit(unit);
        account.PriceType = 1;
        account.FixPrice = static_cast<double>(MoneyToFloat(price));
        // These versions carry no sum for quantity accounts, so it is worked out: 12 units at
        // 25.00 give 300.00.
        read.Sum = MoneyFromFloat(static_cast<long double>(read.Quantity) * MoneyToFloat(price));
    } else if (version < 3) {
        std::memcpy(&read.Sum, x, sizeof read.Sum);
    } else {
        std::memcpy(&read.Sum, x, sizeof read.Sum);
        if (flags & kAccountQuantities) {
            stream.Read(unit, sizeof unit);
            stream.Read(&read.Quantity, sizeof read.Quantity);
            account.Unit = TakeUnit(unit);
        }
    }
    if (stream.Status != StreamOk)
        return false;
    // Raw bytes can form a NaN or an infinity, which is taken as no quantity.
    if (!std::isfinite(read.Quantity))
        read.Quantity = 0;
    account.Name = name;
    account.Code = code;
    account.Flags = flags;
    opening = read;
    return true;
}
