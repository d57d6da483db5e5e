// The transaction and posting records.
#include "accounting/transaction_records.h"

#include <algorithm>

#include "accounting/chart_of_accounts.h"
#include "accounting/login.h"
#include "accounting/transaction_compact.h"
#include "core/app_ini.h"
#include "db/engine/table_structure.h"
#include "db/tables/db_table.h"

namespace {

// Widths of the text columns of new tables, from [NET] of the private
// settings file.
uint16_t ConfiguredWidth(const char* key, int lowest, int fallback)
{
    // A width outside lowest to 255 is replaced by the fallback, not moved to the nearest limit:
    // with lowest and fallback 101, a setting of 300 gives 101, not 255.
    const int value = IniReadInt(GetAppPrivateIniName(), "NET", key, fallback);
    return static_cast<uint16_t>(value < lowest || value > 255 ? fallback : value);
}

}  // namespace

// Builds a posting that belongs to no transaction yet: Init leaves the number -1 and no date.
// Codes longer than 50 characters are cut.
TPostingRecord::TPostingRecord(std::string_view debit, std::string_view credit, Money sum, double quantity)
{
    Init();
    Debit = ShortStr(debit.substr(0, kPostingCodeMax));
    Credit = ShortStr(credit.substr(0, kPostingCodeMax));
    Sum = sum;
    Quantity = quantity;
}

TPostingRecord::TPostingRecord(TDbTable* table, TPositionContext* context) : TDbRecord(table, context)
{
    // Init also runs the base class's reset, so the Id that the base constructor left is kept
    // aside and put back.
    const int32_t id = Id;
    Init();
    Id = id;
    if (!table || !context)
        return;
    std::int32_t number = 0;
    // In the lines that follow the read stands before && ReadOk, so the remaining fields are still
    // read after a failure, and one failure keeps ReadOk false to the end.
    ReadOk = table->GetIntFieldByName(*context, "OPER_NUMB", number);
    TransactionNumber = number;
    ReadOk = table->GetDateField(*context, "MDATE", Date) && ReadOk;
    ReadOk = table->GetSmallIntField(*context, "NUMINDATE", NumberInDate) && ReadOk;
    ReadOk = table->GetSmallIntField(*context, "NUMINHOZ", NumberInTransaction) && ReadOk;
    // A key-only context carries just the fields above; the codes, amounts and flags keep their
    // cleared values.
    if (context->Flags & kContextKeyOnly)
        return;
    std::int16_t flags = 0;
    ReadOk = table->GetStringField(*context, "DEBIT", Debit) && ReadOk;
    ReadOk = table->GetStringField(*context, "CREDIT", Credit) && ReadOk;
    ReadOk = table->GetMoneyField(*context, "MSUM", Sum) && ReadOk;
    // The raw read copies bytes straight into Quantity, so its type must go on matching the 8-byte
    // float column declared in FieldList.
    ReadOk = table->GetFieldRaw(*context, "MVALUE", sizeof Quantity, &Quantity) && ReadOk;
    ReadOk = table->GetSmallIntField(*context, "PROVFLAGS", flags) && ReadOk;
    Flags = static_cast<std::uint8_t>(flags);
}

bool TPostingRecord::Init()
{
    Debit = ShortStr();
    Credit = ShortStr();
    Sum = 0;
    Quantity = 0;
    Flags = 0;
    Date = kNoDate;
    TransactionNumber = -1;
    NumberInTransaction = 0;
    NumberInDate = 0;
    return TDbRecord::Init();
}

TFieldDef* TPostingRecord::FieldList()
{
    // Without a table the column types fall back to 16-bit integer and BCD; otherwise the table
    // names the types it uses.
    const uint16_t integer = Table ? Table->IntegerFieldType() : BDE_FLD_INT16;
    const uint16_t money = Table ? Table->MoneyFieldType() : BDE_FLD_BCD;
    // The list is built from its tail: each call puts its field before the list it is given, so
    // the table's first column, MDATE, comes last here.
    TFieldDef* list = NewFieldDef("PROVFLAGS", integer, 6, nullptr, 0, 0);
    list = NewFieldDef("MVALUE", BDE_FLD_FLOAT, 18, list, 0, 3);
    list = NewFieldDef("MSUM", money, 20, list, 0, 2);
    list = NewStringFieldDef("CREDIT", kPostingCodeMax, kPostingCodeMax, list, 0, kPostingCodeMax);
    list = NewStringFieldDef("DEBIT", kPostingCodeMax, kPostingCodeMax, list, 0, kPostingCodeMax);
    list = NewFieldDef("PROVID", BDE_FLD_INT32, 12, list, kFieldIsKey, 0);
    list = NewFieldDef("OPER_NUMB", BDE_FLD_INT32, 12, list, 0, 0);
    list = NewFieldDef("NUMINHOZ", integer, 6, list, 0, 0);
    list = NewFieldDef("NUMINDATE", integer, 6, list, 0, 0);
    return NewFieldDef("MDATE", BDE_FLD_DATE, 0, list, 0, 0);
}

bool TPostingRecord::IndexDescriptors(int index, uint16_t& count, bool& unique, int, ShortStr& keyExpression)
{
    // Every driver kind except 1 is treated as dBASE, where an index over several fields needs one
    // key expression.
    const bool dbase = Table && Table->DriverKind != 1;
    keyExpression = ShortStr();
    switch (index) {
    case 0:  // date, number in date, number in transaction, transaction
        count = 4;
        unique = false;
        // DTOS gives year, month and day as digits, and STR pads to five places, so text order
        // equals number order: "    7" sorts before "   12", where unpadded "12" would come before
        // "7".
        if (dbase)
            keyExpression = "DTOS(MDATE)+STR(NUMINDATE,5)+STR(NUMINHOZ,5)";
        return true;
    case 1:  // OPER_NUMB
        // 4 is also the place of OPER_NUMB in the field list, as 5 below is that of PROVID. Moving
        // a field in FieldList therefore touches these numbers too.
        count = 4;
        unique = false;
        return true;
    case 2:  // PROVID
        count = 5;
        unique = true;
        return true;
    default:
        return false;
    }
}

// Mirrors the reading constructor: the same columns, and the same cut after the key fields. The
// first column that cannot be put ends the write with false, leaving later ones unset.
bool TPostingRecord::WriteFields(TDbTable* table, TPositionContext& context)
{
    if (!TDbRecord::WriteFields(table, context))
        return false;
    if (!table->PutIntFieldByName(context, "OPER_NUMB", TransactionNumber) ||
        !table->PutDateField(context, "MDATE", Date) ||
        !table->PutWordField(context, "NUMINDATE", static_cast<uint16_t>(NumberInDate)) ||
        !table->PutWordField(context, "NUMINHOZ", static_cast<uint16_t>(NumberInTransaction)))
        return false;
    if (context.Flags & kContextKeyOnly)
        return true;
    return table->PutStringField(context, "DEBIT", Debit) && table->PutStringField(context, "CREDIT", Credit) &&
           table->PutMoneyField(context, "MSUM", Sum) && table->PutFloatField(context, "MVALUE", Quantity) &&
           table->PutWordField(context, "PROVFLAGS", Flags);
}

std::uint16_t TPostingRecord::InstanceSize() const { return kCompactPostingSize; }

TTransactionRecord::TTransactionRecord(DayNumber date)
{
    // No date given means today, so kNoDate cannot be asked for through this constructor.
    ClearOn(date != kNoDate ? date : Today());
}

TTransactionRecord::TTransactionRecord(TDbTable* table, TPositionContext* context) : TDbRecord(table, context)
{
    // The date is read below: the clock is not asked for every row read.
    const int32_t id = Id;
    // As in the posting, the Id from the base constructor has to outlive the clearing.
    ClearOn(kNoDate);
    Id = id;
    if (!table || !context)
        return;
    ReadOk = table->GetDateField(*context, "MDATE", Date);
    ReadOk = table->GetSmallIntField(*context, "NUMINDATE", NumberInDate) && ReadOk;
    // After a key-only read the totals, texts and frozen mark are the cleared ones, not those
    // stored.
    if (context->Flags & kContextKeyOnly)
        return;
    ShortStr comment, document, frozen;
    std::int16_t workPlace = 0, flags = 0;
    ReadOk = table->GetStringField(*context, "MCOMMENT", comment) && ReadOk;
    ReadOk = table->GetStringField(*context, "DOCUMENT", document) && ReadOk;
    ReadOk = table->GetSmallIntField(*context, "WORK_PLACE", workPlace) && ReadOk;
    ReadOk = table->GetStringField(*context, "FROZEN", frozen) && ReadOk;
    ReadOk = table->GetSmallIntField(*context, "HOZFLAGS", flags) && ReadOk;
    ReadOk = table->GetMoneyField(*context, "ALLSUM", AllSum) && ReadOk;
    ReadOk = table->GetMoneyField(*context, "FIRSTSUM", FirstSum) && ReadOk;
    Comment = comment.Str();
    // Goes through the setter so that a number longer than 15 characters is divided between
    // Document and DocumentOverflow.
    TransactionSetDocument(*this, document.View());
    WorkPlace = static_cast<std::uint8_t>(workPlace);
    Flags = static_cast<std::uint16_t>(flags);
    // An empty column counts as N, nothing frozen; otherwise only its first character matters.
    Frozen = frozen.Empty() ? 'N' : frozen.View()[0];
}

bool TTransactionRecord::Init()
{
    return ClearOn(Today());
}

bool TTransactionRecord::ClearOn(DayNumber date)
{
    // Shared by Init and both constructors, so a field added to the record needs its clear value
    // here. The work place starts as the current one until a row read replaces it.
    Comment.clear();
    Date = date;
    Document = ShortStr();
    DocumentOverflow.clear();
    WorkPlace = CurrentWorkPlace();
    Flags = 0;
    Postings.clear();
    PostingsChanged = false;
    NumberInDate = 0;
    Frozen = 'N';
    AllSum = FirstSum = 0;
    return TDbRecord::Init();
}

TFieldDef* TTransactionRecord::FieldList()
{
    const uint16_t integer = Table ? Table->IntegerFieldType() : BDE_FLD_INT16;
    const uint16_t money = Table ? Table->MoneyFieldType() : BDE_FLD_BCD;
    // The content column may be set from 101 to 255 wide and the document column from 15 to 255;
    // other settings give 101 and 15.
    const uint16_t commentWidth = ConfiguredWidth("HozNameLen", 101, 101);
    const uint16_t documentWidth = ConfiguredWidth("DocNumLen", 15, 15);
    TFieldDef* list = NewFieldDef("HOZFLAGS", integer, 6, nullptr, 0, 0);
    list = NewStringFieldDef("FROZEN", 1, 1, list, 0, 1);
    list = NewFieldDef("FIRSTSUM", money, 20, list, 0, 2);
    list = NewFieldDef("ALLSUM", money, 20, list, 0, 2);
    list = NewFieldDef("WORK_PLACE", integer, 6, list, 0, 0);
    list = NewStringFieldDef("DOCUMENT", documentWidth, 15, list, 0, 255);
    list = NewStringFieldDef("MCOMMENT", commentWidth, 101, list, 0, 255);
    list = NewFieldDef("OPER_NUMB", BDE_FLD_INT32, 12, list, kFieldIsKey, 0);
    list = NewFieldDef("NUMINDATE", integer, 6, list, 0, 0);
    return NewFieldDef("MDATE", BDE_FLD_DATE, 0, list, 0, 0);
}

bool TTransactionRecord::IndexDescriptors(int index, uint16_t& count, bool& unique, int, ShortStr& keyExpression)
{
    const bool dbase = Table && Table->DriverKind != 1;
    keyExpression = ShortStr();
    switch (index) {
    case 0:  // the journal's order: date, number in date (and the number)
        count = 3;
        // The dBASE expression below holds just the date and the number in date, which two rows
        // may share, so it cannot be unique. Elsewhere the third field, the key OPER_NUMB, makes
        // each entry distinct.
        unique = !dbase;
        if (dbase)
            keyExpression = "DTOS(MDATE)+STR(NUMINDATE,5)";
        return true;
    case 1:  // OPER_NUMB
        count = 3;
        unique = true;
        return true;
    default:
        return false;
    }
}

bool TTransactionRecord::WriteFields(TDbTable* table, TPositionContext& context)
{
    if (!TDbRecord::WriteFields(table, context))
        return false;
    if (!table->PutDateField(context, "MDATE", Date) ||
        !table->PutWordField(context, "NUMINDATE", static_cast<uint16_t>(NumberInDate)))
        return false;
    if (context.Flags & kContextKeyOnly)
        return true;
    // The mark and both totals are worked out from the postings at the moment of writing. The
    // postings must therefore be loaded first: with an empty list both sums are written as 0,
    // while the frozen mark keeps its old value.
    ComputeFrozenMark(*this);
    const char frozen[2] = {Frozen, 0};
    // The content is cut to 255 characters for the column only; Comment in memory keeps its full
    // length.
    return table->PutStringField(context, "MCOMMENT", ShortStr(std::string_view(Comment).substr(0, kCommentMax))) &&
           table->PutStringField(context, "DOCUMENT", ShortStr(TransactionGetDocument(*this))) &&
           table->PutWordField(context, "WORK_PLACE", WorkPlace) &&
           table->PutStringField(context, "FROZEN", ShortStr(frozen)) &&
           table->PutMoneyField(context, "ALLSUM", ComputeAllSum(*this)) &&
           table->PutMoneyField(context, "FIRSTSUM", ComputeFirstSum(*this)) &&
           table->PutWordField(context, "HOZFLAGS", Flags);
}

std::uint16_t TTransactionRecord::InstanceSize() const
{
    const size_t size = sizeof(TTransactionRecord) + 22 + 25 + kCompactPostingSize * Postings.size() +
                        std::min<size_t>(Comment.size(), kCommentMax);
    // The result has 16 bits. 600 postings of 119 bytes make 71400, which would wrap round to a
    // small number without this limit.
    return static_cast<std::uint16_t>(std::min<size_t>(size, 0xFFFF));
}

std::string TransactionGetDocument(const TTransactionRecord& transaction)
{
    return transaction.Document.Str() + transaction.DocumentOverflow;
}

void TransactionSetDocument(TTransactionRecord& transaction, std::string_view text)
{
    // Anything past 255 characters is dropped. A number of 20 characters then leaves 15 in
    // Document and 5 in DocumentOverflow; a short one empties the overflow, so no old tail
    // survives.
    text = text.substr(0, kDocumentMax);
    transaction.Document = ShortStr(text.substr(0, kDocumentInline));
    transaction.DocumentOverflow = text.size() > kDocumentInline ? std::string(text.substr(kDocumentInline)) : std::string();
}

std::string TransactionCommentLine(const TTransactionRecord& transaction, int index)
{
    if (index != 1 && index != 2)
        index = 0;
    std::string_view rest = transaction.Comment;
    // Each round drops one line up to its CR. In "A\r\nB", index 1 leaves "\nB", and the LF is
    // erased below to give "B". A line that does not exist comes out empty.
    for (int i = 0; i < index; ++i) {
        const size_t cr = rest.find('\r');
        rest = cr == std::string_view::npos ? std::string_view() : rest.substr(cr + 1);
    }
    std::string line(rest.substr(0, rest.find('\r')));
    if (const size_t lf = line.find('\n'); lf != std::string::npos)
        line.erase(lf, 1);
    return line;
}

bool PostingIsFrozen(const TPostingRecord& posting) { return (posting.Flags & kPostingFrozen) != 0; }

int ComputeFrozenMark(TTransactionRecord& transaction)
{
    bool someFrozen = false, someFree = false;
    // The conditional picks which of the two variables is set. The loop ends as soon as both kinds
    // have been met, since further postings cannot alter the mark.
    for (auto it = transaction.Postings.rbegin(); it != transaction.Postings.rend() && !(someFrozen && someFree); ++it)
        (PostingIsFrozen(**it) ? someFrozen : someFree) = true;
    // One frozen posting out of three gives H and the answer 1; all three give A and 2. An empty
    // list proves nothing, so the stored mark stands.
    if (!transaction.Postings.empty())
        transaction.Frozen = !someFrozen ? 'N' : someFree ? 'H' : 'A';
    return transaction.Frozen == 'A' ? 2 : transaction.Frozen == 'H' ? 1 : 0;
}

bool AllPostingsFrozen(const TTransactionRecord& transaction)
{
    // Postings may not have been loaded, so the mark read from the row answers for them.
    if (transaction.Postings.empty())
        return transaction.Frozen == 'A';
    for (const auto& posting : transaction.Postings)
        if (!PostingIsFrozen(*posting))
            return false;
    return true;
}

void SetPostingsFrozen(TTransactionRecord& transaction, bool frozen)
{
    for (auto& posting : transaction.Postings) {
        // A posting already in the wanted state is passed over, which is what lets the XOR below
        // act as a plain set or clear. Postings with an account the user may not write are skipped
        // silently, so the transaction can end up partly frozen.
        if (PostingIsFrozen(*posting) == frozen || !ChartWriteAllowed(posting->Debit.View()) ||
            !ChartWriteAllowed(posting->Credit.View()))
            continue;
        posting->Flags ^= kPostingFrozen;
        transaction.PostingsChanged = true;
    }
}

Money ComputeAllSum(TTransactionRecord& transaction)
{
    // Frozen postings count in this total too. The sum is also stored in AllSum, so the call
    // changes the record.
    Money sum = 0;
    for (const auto& posting : transaction.Postings)
        sum += posting->Sum;
    return transaction.AllSum = sum;
}

Money ComputeFirstSum(TTransactionRecord& transaction)
{
    return transaction.FirstSum = transaction.Postings.empty() ? 0 : transaction.Postings.front()->Sum;
}

bool TransactionsEqual(const TTransactionRecord& a, const TTransactionRecord& b)
{
    // Looser than StoredTransactionsDiffer: flags, posting ids and quantities are not compared, so
    // transactions that differ only in a quantity are equal here. The sizes must match before the
    // loop indexes both lists.
    if (a.Date != b.Date || TransactionGetDocument(a) != TransactionGetDocument(b) || a.WorkPlace != b.WorkPlace ||
        a.Comment != b.Comment || a.Postings.size() != b.Postings.size())
        return false;
    for (size_t i = 0; i < a.Postings.size(); ++i) {
        const TPostingRecord& p = *a.Postings[i];
        const TPostingRecord& q = *b.Postings[i];
        if (p.Debit.View() != q.Debit.View() || p.Credit.View() != q.Credit.View() || p.Sum != q.Sum)
            return false;
    }
    return true;
}

TPostingRecord& AddPosting(TTransactionRecord& transaction, std::string_view debit, std::string_view credit, Money sum,
                           double quantity)
{
    // The list holds pointers, so the reference returned stays good when the list grows, until
    // that posting is removed. AllSum and FirstSum are not brought up to date here.
    transaction.Postings.push_back(std::make_unique<TPostingRecord>(debit, credit, sum, quantity));
    return *transaction.Postings.back();
}

std::unique_ptr<TPostingRecord> CopyPosting(const TPostingRecord& posting)
{
    auto copy = std::make_unique<TPostingRecord>();
    // The identity goes along, so the copy stands for the same stored row, but the lock stays with
    // the original. Fields added to the posting have to be added below as well.
    CopyRecordIdentity(*copy, posting);
    copy->Locked = 0;
    copy->Debit = posting.Debit;
    copy->Credit = posting.Credit;
    copy->Sum = posting.Sum;
    copy->Quantity = posting.Quantity;
    copy->Flags = posting.Flags;
    copy->Date = posting.Date;
    copy->TransactionNumber = posting.TransactionNumber;
    copy->NumberInTransaction = posting.NumberInTransaction;
    copy->NumberInDate = posting.NumberInDate;
    return copy;
}
