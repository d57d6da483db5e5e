// The transaction and posting objects of scripts.
#include "script/builtins/transaction_objects.h"

#include <algorithm>
#include <cmath>

#include "accounting/chart_of_accounts.h"
#include "accounting/journal_table.h"
#include "accounting/money.h"
#include "accounting/posting_pair.h"
#include "accounting/program_tables.h"
#include "accounting/transaction_lock.h"
#include "core/res_text.h"
#include "script/builtins/account_lookup.h"
#include "script/builtins/argument_forms.h"
#include "script/builtins/argument_source.h"
#include "script/builtins/builtin_errors.h"
#include "script/builtins/builtin_host.h"
#include "script/builtins/journal_builtins.h"
#include "script/builtins/object_host.h"
#include "script/builtins/object_properties.h"
#include "script/compiler/constants.h"
#include "script/runtime/script_messages.h"
#include "script/runtime/script_module.h"
#include "script/runtime/window_waits.h"

// Callbacks that Edit and EditPosting use to let the user change a record. While one is null, its
// method answers false to the script and reports no error.
TAccountingObjectHost AccountingObjectHost;

namespace {

// Text ids of the property names. The property tables below and the reads and writes of the values
// share them, so both sides refer to the same property.
enum : std::uint16_t {
    NameComment = 17151,
    NameDate = 17152,
    NameDocument = 17153,
    NameWorkPlace = 17154,
    NameDebit = 17155,
    NameCredit = 17156,
    NameSum = 17157,
    NameQuantity = 17158,
    NameFlagged = 17239,
};

constexpr std::uint16_t TextTransactionNotMade = 22147;
constexpr std::uint16_t TextPostingNotMade = 22148;
constexpr std::uint16_t TextTransactionNotSaved = 22157;
constexpr std::uint16_t TextTransactionChangedSinceRead = 16035;
constexpr std::uint16_t TextChooseDebit = 14649;
constexpr std::uint16_t TextChooseCredit = 14650;

constexpr TPropertySpec TransactionProperties[] = {
    {NameComment, TypeString}, {NameDate, TypeDate}, {NameDocument, TypeString}, {NameWorkPlace, TypeNumber}};
constexpr TPropertySpec PostingProperties[] = {{NameDebit, TypeString},
                                               {NameCredit, TypeString},
                                               {NameSum, TypeNumber},
                                               {NameQuantity, TypeNumber},
                                               {NameFlagged, TypeLogical}};

TObjectVariable* NewPostingObject(std::string_view name) { return CreateObjectVariable(name, TypePosting); }

// A copy of the posting object under its own name; nullptr when it cannot be made.
TObjectVariable* CopyPostingObject(TObjectVariable* posting)
{
    // The copy is a separate object that the caller owns, so Assign can give two transactions
    // postings that change independently.
    TObjectVariable* copy = NewPostingObject(posting->NameView());
    if (copy != nullptr && !copy->Assign(posting))
        DisposeObject(copy);
    return copy;
}

// Position n (rounded, from 1) in a list of count items; -1 outside.
int PositionIn(long double n, std::size_t count)
{
    // The result is an index for the Postings list: in a list of 3, position 3 gives 2, while 0
    // and 4 give -1. An empty list gives -1 for whatever position is asked.
    const std::int32_t position = SafeFloatToInt(n);
    return position >= 1 && std::size_t(position) <= count ? position - 1 : -1;
}

// Gives nullptr for a null pointer as well as for an object of another type, so one test in the
// caller covers both.
TTransactionObject* AsTransaction(TObjectVariable* object) { return dynamic_cast<TTransactionObject*>(object); }

// The result is false in every case, which lets a method report its error and leave in one
// statement.
bool Fail(TScriptContext* run, std::uint16_t textId)
{
    ReportBuiltinError(run, textId);
    return false;
}

// ---- methods of the transaction object ----------------------------------------

bool Load(TObjectVariable* object, TScriptContext* run, void* block, TTypedValue*)
{
    TTransactionObject* t = AsTransaction(object);
    if (t == nullptr)
        return false;
    // The old record goes before the new one is looked up. After a failed load the object
    // therefore belongs to no stored transaction, and a later Store would make a new one.
    t->Record.reset();
    std::unique_ptr<TTransactionRecord> record = JournalTransactionAt(TBlock(block, 10).Number(0));
    if (!record)
        return Fail(run, TextNoTransactionAtPosition);
    if (!t->FillFromRecord(*record))
        return false;
    // The record is attached after the properties and postings have been filled from it, so a
    // failed fill leaves the object without a record.
    t->Record = std::move(record);
    return true;
}

// The lock of the stored transaction a store writes, given back at the end.
class TStoreLock {
 public:
    // Keeps a reference to the object's own pointer, not the record's address, so the unlock goes
    // to whichever record the object holds when the store ends.
    explicit TStoreLock(std::unique_ptr<TTransactionRecord>& record) : Record(record) {}
    ~TStoreLock()
    {
        // Held stays false for a new transaction, where Take is not called, and after a refused
        // lock. Nothing is unlocked then.
        if (Held && Record)
            Record->Unlock();
    }
    TStoreLock(const TStoreLock&) = delete;
    TStoreLock& operator=(const TStoreLock&) = delete;
    // Locks it as read under the lock; a copy that differs from the
    // transaction the script read is not written over.
    std::uint16_t Take()
    {
        switch (LockTransactionAsStored(Record, nullptr, 0)) {
        case TTransactionLock::Refused: return TextTransactionNotSaved;
        case TTransactionLock::Refreshed:
            // The lock is held here although the store will be refused, so Held must be set for
            // the destructor to give it back.
            Held = true;
            return TextTransactionChangedSinceRead;
        case TTransactionLock::AsRead: break;
        }
        Held = true;
        return 0;
    }

 private:
    std::unique_ptr<TTransactionRecord>& Record;
    bool Held = false;
};

bool Store(TObjectVariable* object, TScriptContext* run, void*, TTypedValue*)
{
    TTransactionObject* t = AsTransaction(object);
    if (t == nullptr)
        return false;
    // A stored transaction is written under its lock, over the transaction
    // as read then: another work place's change since the script read it is
    // kept (and the script told), not written over without a word.
    TStoreLock lock(t->Record);
    // A missing record or one with kNewRecordId has no stored row to protect, so it goes on
    // without a lock.
    if (t->Record && t->Record->Id != kNewRecordId)
        if (const std::uint16_t refused = lock.Take())
            return Fail(run, refused);
    // This must follow the lock, because the script's values are laid over the record as it stands
    // then. It also makes the record when there is none, so the write below has one to take.
    if (!t->CopyToRecord(run))
        return false;
    // The journal answers what it wrote: a refused write reports and changes nothing.
    if (HozOpTable == nullptr || !HozOpTable->PostRecord(t->Record.get()))
        return Fail(run, TextTransactionNotSaved);
    // Reached after a successful write, so a refused store sends no notice.
    NotifyJournalChangedNow();
    return true;
}

bool PostingAt(TObjectVariable* object, TScriptContext* run, void* block, TTypedValue* result)
{
    TTransactionObject* t = AsTransaction(object);
    if (t == nullptr)
        return false;
    const int index = PositionIn(TBlock(block, 10).Number(0), t->Postings.size());
    if (index < 0)
        return Fail(run, TextNoPostingAtPosition);
    // The posting itself, not a copy.
    ValueBuffer value;
    value.SetObject(t->Postings[std::size_t(index)]);
    return StoreMethodResult(result, value, TypePosting);
}

bool PutPosting(TObjectVariable* object, TScriptContext* run, void* block, TTypedValue*)
{
    // The posting's pointer is at byte 0, the position number at 4 and, at byte 14, the mark that
    // a position was given.
    const TBlock b(block, 15);
    // The block's copy is the method's to keep or dispose.
    auto* copy = static_cast<TObjectVariable*>(b.Pointer(0));
    // With the pointer out of the block, this method is the sole holder of the copy. The paths
    // below either put it into the list or dispose it.
    b.PutPointer(0, nullptr);
    TTransactionObject* t = AsTransaction(object);
    if (t == nullptr || copy == nullptr) {
        DisposeObject(copy);
        return false;
    }
    // Without a position the posting goes to the end of the list, and the number in the block is
    // not read.
    if (b.Byte(14) == 0) {
        t->Postings.push_back(copy);
        return true;
    }
    // A position replaces an existing posting and cannot extend the list: with 3 postings,
    // position 4 is an error.
    const int index = PositionIn(b.Number(4), t->Postings.size());
    if (index < 0) {
        DisposeObject(copy);
        return Fail(run, TextNoPostingAtPosition);
    }
    // The list owns its postings through plain pointers, so the old one must be disposed before
    // its slot is overwritten.
    DisposeObject(t->Postings[std::size_t(index)]);
    t->Postings[std::size_t(index)] = copy;
    return true;
}

bool PostingCount(TObjectVariable* object, TScriptContext*, void*, TTypedValue* result)
{
    TTransactionObject* t = AsTransaction(object);
    return t != nullptr && MethodAnswersNumber(result, static_cast<long double>(t->Postings.size()));
}

template <int Line>
bool CommentLine(TObjectVariable* object, TScriptContext*, void*, TTypedValue* result)
{
    // Reads the object's property, not the record, so a comment the script has just set counts
    // before it is stored.
    const ShortStr comment = PropertyText(object, NameComment);
    return MethodAnswersText(result, ShortStr(TransactionCommentPart(comment.Str(), Line)));
}

bool Edit(TObjectVariable* object, TScriptContext* run, void*, TTypedValue* result)
{
    TTransactionObject* t = AsTransaction(object);
    if (t == nullptr)
        return false;
    // A stored transaction stays as the script read it, the base its lock
    // compares with; the script's values go beside it, onto the row read
    // under the lock.
    const bool stored = t->Record && t->Record->Id != kNewRecordId;
    // Holds the script's values for a stored transaction and stays unused for a new one, whose
    // values go straight into Record.
    TTransactionRecord edits;
    if (stored ? !t->CopyInto(run, edits) : !t->CopyToRecord(run))
        return false;
    // Set by the callback. It separates a row that was changed elsewhere from an edit that just
    // did not succeed, after which the object keeps the script's values.
    bool changedElsewhere = false;
    const bool ok = AccountingObjectHost.EditTransaction != nullptr &&
                    AccountingObjectHost.EditTransaction(GetRunOwnerRecord(run), t->Record,
                                                         stored ? &edits : nullptr, &changedElsewhere);
    // Changed elsewhere, the script's values were dropped: the object
    // takes the row, so that no later store writes the stale ones over it.
    if ((ok || changedElsewhere) && t->Record && !t->FillFromRecord(*t->Record))
        return false;
    // An edit that did not go through is a logical false for the script, not a run-time error.
    return MethodAnswersLogical(result, ok);
}

bool StoreAsNew(TObjectVariable* object, TScriptContext* run, void* block, TTypedValue* result)
{
    TTransactionObject* t = AsTransaction(object);
    if (t == nullptr)
        return false;
    // Without its record the object counts as new: Store takes no lock and CopyToRecord makes a
    // fresh record. The row it was read from is left alone, and the object stays parted from it
    // even if the store fails.
    t->Record.reset();
    return Store(object, run, block, result);
}

bool DeletePosting(TObjectVariable* object, TScriptContext* run, void* block, TTypedValue*)
{
    TTransactionObject* t = AsTransaction(object);
    if (t == nullptr)
        return false;
    // Later postings move up after a deletion: with 3 postings, deleting position 2 makes the old
    // third one the second. A script that deletes in a loop should go from the end.
    const int index = PositionIn(TBlock(block, 10).Number(0), t->Postings.size());
    if (index < 0)
        return Fail(run, TextNoPostingAtPosition);
    // Erasing removes just the pointer, so the object has to be disposed first.
    DisposeObject(t->Postings[std::size_t(index)]);
    t->Postings.erase(t->Postings.begin() + index);
    return true;
}

bool AllPostingsFlagged(TObjectVariable* object, TScriptContext*, void*, TTypedValue* result)
{
    TTransactionObject* t = AsTransaction(object);
    if (t == nullptr)
        return false;
    // The test for an empty list is needed because all_of is true for an empty range. A
    // transaction without postings answers false.
    const bool all = !t->Postings.empty() && std::all_of(t->Postings.begin(), t->Postings.end(), [](auto* posting) {
        return PropertyLogical(posting, NameFlagged);
    });
    return MethodAnswersLogical(result, all);
}

// ---- methods of the posting object -------------------------------------------------

bool LoadFrom(TObjectVariable* object, TScriptContext* run, void* block, TTypedValue*)
{
    // The transaction's pointer is at byte 0 and the position number at byte 4.
    const TBlock b(block, 14);
    TTransactionObject* t = AsTransaction(static_cast<TObjectVariable*>(b.Pointer(0)));
    const int index = t != nullptr && IsValidPointer(t) ? PositionIn(b.Number(4), t->Postings.size()) : -1;
    if (index < 0)
        return Fail(run, TextNoPostingAtPosition);
    return object->Assign(t->Postings[std::size_t(index)]);
}

bool EditPosting(TObjectVariable* object, TScriptContext* run, void*, TTypedValue* result)
{
    // The conversion also writes the account codes it settled on back into the object. They stay
    // there even when the edit then answers false.
    std::unique_ptr<TPostingRecord> record = PostingToRecord(object, run);
    if (!record)
        return false;
    const bool ok = AccountingObjectHost.EditPosting != nullptr &&
                    AccountingObjectHost.EditPosting(GetRunOwnerRecord(run), *record);
    // The edited values reach the object after a successful edit; otherwise the changes made in
    // the record are dropped with it.
    if (ok && !PostingFromRecord(object, *record))
        return false;
    return MethodAnswersLogical(result, ok);
}

using MethodBody = bool (*)(TObjectVariable*, TScriptContext*, void*, TTypedValue*);
// The key is the method's word in the script. The method number is the row's place, from 1, and is
// not stored: key 26 stands tenth among the transaction rows and so is method 10.
struct TMethodRow {
    std::uint16_t Key;
    MethodBody Body;
};

// By method number: the method word key and the body.
constexpr TMethodRow TransactionRows[] = {
    {1, Load},         {2, Store},           {3, PostingAt},     {4, PutPosting},
    {5, PostingCount}, {6, CommentLine<1>},  {7, CommentLine<2>}, {8, Edit},
    {9, StoreAsNew},   {26, DeletePosting},  {30, AllPostingsFlagged}, {46, CommentLine<3>},
};
// Keys are looked up per type, so key 8 is method 2 here but method 8 of a transaction.
constexpr TMethodRow PostingRows[] = {{1, LoadFrom}, {8, EditPosting}};

// Static arrays, because the method tables and ObjectTypeServices keep pointers to them after the
// install has returned. Their sizes follow the row tables.
TObjectMethod TransactionMethods[std::size(TransactionRows)];
TObjectMethod PostingMethods[std::size(PostingRows)];
TObjectMethodTable TransactionMethodTable;
TObjectMethodTable PostingMethodTable;

// N is taken from both arrays, so a method array that differs in size from its rows does not
// compile.
template <std::size_t N>
void FillMethods(TObjectMethod (&methods)[N], const TMethodRow (&rows)[N], ValueType type, TObjectMethodTable& table)
{
    // The number i + 1 also picks the argument form. Moving a row without its form would run a
    // body on a block laid out for another method.
    for (std::size_t i = 0; i < N; ++i)
        methods[i] = TObjectMethod{rows[i].Key, MethodForm(type, int(i + 1)), rows[i].Body};
    table = TObjectMethodTable{methods, std::uint16_t(N)};
}

}  // namespace

// Destructors are noexcept by default, and an exception thrown while disposing a posting would
// then end the program. The mark lets it pass on to the caller.
TTransactionObject::~TTransactionObject() noexcept(false) { DisposePostings(); }

void TTransactionObject::DisposePostings()
{
    // The list owns these objects through plain pointers, and clearing it alone would leave them
    // undisposed.
    for (TObjectVariable*& posting : Postings)
        DisposeObject(posting);
    Postings.clear();
}

bool TTransactionObject::RegisterProperties() { return DeclareProperties(this, TransactionProperties); }

bool TTransactionObject::Clear()
{
    if (!TObjectVariable::Clear())
        return false;
    // Postings and record are not properties, so the base class's Clear does not cover them.
    // Without the record, the next store makes a new transaction.
    DisposePostings();
    Record.reset();
    // A cleared object starts with today's date and the current work place. The fallback of 1 is
    // the lowest number CopyInto accepts, so the object can be stored without setting it.
    return SetPropertyDate(this, NameDate, Today()) &&
           SetPropertyNumber(this, NameWorkPlace, BuiltinHost.CurrentWorkPlace ? BuiltinHost.CurrentWorkPlace() : 1);
}

bool TTransactionObject::Assign(TObjectVariable* other)
{
    TTransactionObject* from = AsTransaction(other);
    // Assigning an object to itself must stop here, since the steps below would dispose the very
    // postings they are to copy.
    if (from == this)
        return true;
    if (from == nullptr || !TObjectVariable::Assign(other))
        return false;
    Record.reset();
    DisposePostings();
    // Each posting is copied, so the two transactions own separate objects. If a copy fails, those
    // made before it stay in the list and the call returns false.
    for (TObjectVariable* posting : from->Postings) {
        TObjectVariable* copy = CopyPostingObject(posting);
        if (copy == nullptr)
            return false;
        Postings.push_back(copy);
    }
    // A record has one owner. A temporary source hands it over, so the target still stands for the
    // same stored transaction; a named source keeps its own, and storing the target makes a new
    // one.
    if (from->NameView() == TemporaryObjectName)
        Record = std::move(from->Record);
    return true;
}

bool TTransactionObject::Equals(TObjectVariable* other)
{
    // Postings are compared by position, so the same postings in another order make the objects
    // unequal. The records are left out: a stored transaction can equal one that is not stored.
    TTransactionObject* with = AsTransaction(other);
    if (with == nullptr || !TObjectVariable::Equals(other) || with->Postings.size() != Postings.size())
        return false;
    for (std::size_t i = 0; i < Postings.size(); ++i)
        if (!Postings[i]->Equals(with->Postings[i]))
            return false;
    return true;
}

bool TTransactionObject::FillFromRecord(const TTransactionRecord& record)
{
    // Nothing here touches Record, which is why Edit can pass the object's own record in. A
    // failure part way leaves the properties set so far.
    if (!SetPropertyText(this, NameComment, record.Comment) || !SetPropertyDate(this, NameDate, record.Date) ||
        !SetPropertyText(this, NameDocument, TransactionGetDocument(record)) ||
        !SetPropertyNumber(this, NameWorkPlace, record.WorkPlace))
        return false;
    DisposePostings();
    for (const auto& posting : record.Postings) {
        TObjectVariable* object = NewPostingObject(NameView());
        // The object is not in the list yet, so on failure it has to be disposed here;
        // DisposePostings would not find it.
        if (object == nullptr || !PostingFromRecord(object, *posting)) {
            DisposeObject(object);
            return false;
        }
        Postings.push_back(object);
    }
    return true;
}

bool TTransactionObject::CopyToRecord(TScriptContext* run)
{
    // An existing record is reused, so it keeps its id and whatever else CopyInto does not write.
    // That is how Store changes the stored row and does not add another.
    if (!Record) {
        // The nothrow form gives nullptr when memory is short, which is then reported as a script
        // error.
        Record.reset(new (std::nothrow) TTransactionRecord(PropertyDate(this, NameDate)));
        if (!Record) {
            ReportMessageNoModule(LoadResString(TextTransactionNotMade));
            return false;
        }
    }
    return CopyInto(run, *Record);
}

bool TTransactionObject::CopyInto(TScriptContext* run, TTransactionRecord& into)
{
    into.Date = PropertyDate(this, NameDate);
    // The number is rounded before the test: 255.4 becomes 255 and passes, 0.4 becomes 0 and is
    // refused.
    const long double workPlace = std::nearbyint(PropertyNumber(this, NameWorkPlace));
    // Written as a negation so that a NaN is refused too, since both comparisons are false for it.
    // Past this test the cast to a byte below cannot overflow.
    if (!(workPlace >= 1 && workPlace <= 255)) {
        ReportByteRangeError(run);
        return false;
    }
    into.Comment = PropertyText(this, NameComment).Str();
    TransactionSetDocument(into, PropertyText(this, NameDocument).View());
    into.WorkPlace = std::uint8_t(workPlace);
    // The record's postings are rebuilt from the object's, not merged. If one cannot be converted,
    // the record is left with those before it, so the caller must not write it after a false.
    into.Postings.clear();
    for (TObjectVariable* posting : Postings) {
        std::unique_ptr<TPostingRecord> record = PostingToRecord(posting, run);
        if (!record)
            return false;
        into.Postings.push_back(std::move(record));
    }
    // Set without comparing old and new postings, because the whole list has just been replaced.
    into.PostingsChanged = true;
    return true;
}

std::unique_ptr<TPostingRecord> PostingToRecord(TObjectVariable* posting, TScriptContext* run)
{
    std::unique_ptr<TPostingRecord> record(new (std::nothrow) TPostingRecord);
    if (!record) {
        ReportBuiltinError(run, TextPostingNotMade);
        return nullptr;
    }
    bool cancelled = false;
    const ShortStr debitCode = PropertyText(posting, NameDebit);
    std::unique_ptr<TAccountRecord> debit = LeafAccountOrChoice(run, debitCode.View(), TextChooseDebit, cancelled);
    if (!debit)
        return nullptr;
    record->Debit = debit->Code;
    // The settled code may differ from what the script gave. Writing it back keeps the object in
    // step with the record and gives the next conversion that account to start from.
    SetPropertyText(posting, NameDebit, debit->Code.View());
    const ShortStr creditCode = PropertyText(posting, NameCredit);
    std::unique_ptr<TAccountRecord> credit = LeafAccountOrChoice(run, creditCode.View(), TextChooseCredit, cancelled);
    if (!credit)
        return nullptr;
    record->Credit = credit->Code;
    SetPropertyText(posting, NameCredit, credit->Code.View());
    ShortStr message;
    if (!CheckAccountsCompatible(debit.get(), credit.get(), message)) {
        // An empty message still fails the conversion, but with no error reported from here.
        if (message.Length() > 0)
            ReportRuntimeError(run, message);
        return nullptr;
    }
    record->Quantity = RoundTo6(double(PropertyNumber(posting, NameQuantity)));
    record->Sum = MoneyFromFloat(PropertyNumber(posting, NameSum));
    // Only the kPostingFrozen bit follows the property; the other flags keep the value the new
    // record started with. The cast is needed because the bit operations give an int.
    record->Flags = std::uint8_t(PropertyLogical(posting, NameFlagged) ? record->Flags | kPostingFrozen
                                                                        : record->Flags & ~kPostingFrozen);
    return record;
}

bool PostingFromRecord(TObjectVariable* posting, const TPostingRecord& record)
{
    // The codes are cut to kPostingCodeMax characters. The chain stops at the first property that
    // cannot be set, with the earlier ones already changed.
    return SetPropertyText(posting, NameDebit, record.Debit.View().substr(0, kPostingCodeMax)) &&
           SetPropertyText(posting, NameCredit, record.Credit.View().substr(0, kPostingCodeMax)) &&
           SetPropertyNumber(posting, NameQuantity, record.Quantity) &&
           SetPropertyNumber(posting, NameSum, MoneyToFloat(record.Sum)) &&
           SetPropertyLogical(posting, NameFlagged, (record.Flags & kPostingFrozen) != 0);
}

// The leading :: picks the method body above; a plain Load would find this member instead. The
// result is null because loading answers no value.
bool TTransactionObject::Load(TScriptContext* run, void* block, int) { return ::Load(this, run, block, nullptr); }

bool InstallTransactionObjects()
{
    // The tables are filled before their addresses are handed out below, so no lookup meets an
    // empty one.
    FillMethods(TransactionMethods, TransactionRows, TypeTransaction, TransactionMethodTable);
    FillMethods(PostingMethods, PostingRows, TypePosting, PostingMethodTable);
    ObjectTypeServices.Methods[TypeTransaction] = &TransactionMethodTable;
    ObjectTypeServices.Methods[TypePosting] = &PostingMethodTable;
    // Postings have no class of their own here, so their properties are declared through this
    // hook. Transactions do it by overriding RegisterProperties.
    ObjectTypeServices.RegisterProperties[TypePosting] = [](TObjectVariable* object) {
        return DeclareProperties(object, PostingProperties);
    };
    // Transactions need their own maker because they carry a posting list and a record beside the
    // properties. When memory is short it returns nullptr.
    ObjectTypeServices.Make[TypeTransaction] = [](std::string_view name) -> TObjectVariable* {
        auto* object = new (std::nothrow) TTransactionObject;
        if (object != nullptr && !ConstructObjectVariable(object, name, TypeTransaction))
            DisposeObject(object);
        return object;
    };
    return true;
}
