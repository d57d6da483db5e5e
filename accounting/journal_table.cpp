// The journal tables: numbering within a date, the unit write of a
// transaction with its postings, the posting diff-save and deletion.
#include "accounting/journal_table.h"

#include <algorithm>
#include <set>

#include "accounting/filter_sql.h"
#include "accounting/journal_numbering_lock.h"
#include "accounting/journal_write_scope.h"
#include "db/tables/table_undo_log.h"
#include "accounting/work_place_filter.h"
#include "core/message_box.h"
#include "core/res_text.h"
#include "core/text_ops.h"
#include "db/tables/table_id_checks.h"
#include "db/engine/bde_engine.h"
#include "db/engine/bde_fields.h"
#include "db/engine/bde_session.h"
#include "db/tables/sql_literal.h"
#include "ui/waiter.h"

namespace {

constexpr uint16_t kTextScanningJournal = 14217;

std::string SqlName(TDbTable& table)
{
    ShortStr name;
    table.SqlTableName(name);
    return name.Str();
}

std::string DateLiteral(DayNumber day)
{
    ShortStr text;
    BdeDatePicture(day, text);
    return SqlLiteral(text.View(), '\'');
}

// The first field of the first row of a query as a number; found is false
// when the query has no row. False when the query could not run.
bool QueryFirstInt(TDbTable& table, const std::string& sql, int32_t& value, bool& found)
{
    value = 0;
    found = false;
    hBdeCur cursor = 0;
    if (!table.OpenQuery(sql.c_str(), cursor))
        return false;
    std::vector<uint8_t> buffer;
    if (AllocRecordBuffer(cursor, buffer) &&
        BdeGuarded([&] { return Bde().BdeGetNextRecord(cursor, BDE_NOLOCK, buffer.data(), nullptr); }) == BDE_OK)
        found = GetIntField(true, cursor, 1, value, buffer.data());
    CloseCursorHandle(cursor);
    return true;
}

// Whether every account the transaction's postings name, and the stored
// postings did not, is in the checked chart as stored (a query, not a
// cached copy); told over the check's window when one is not. True when
// no check is set.
bool PostingAccountsInChart(THozOpTable& journal, const TTransactionRecord& transaction, const TPostingList* stored)
{
    if (!journal.CheckedChart)
        return true;
    std::set<std::string> known;
    if (stored)
        for (const auto& posting : *stored)
            for (const ShortStr* code : {&posting->Debit, &posting->Credit})
                known.insert(code->Str());
    for (const auto& posting : transaction.Postings)
        for (const ShortStr* code : {&posting->Debit, &posting->Credit}) {
            const std::string account = code->Str();
            if (account.empty() || !known.insert(account).second)
                continue;
            int32_t count = 0;
            bool found = false;
            const bool read = QueryFirstInt(*journal.CheckedChart,
                                            "SELECT COUNT(*) FROM " + SqlName(*journal.CheckedChart) +
                                                " WHERE MCOD=" + SqlLiteral(account, '\''),
                                            count, found);
            if (!read)
                return false;
            if (found && count > 0)
                continue;
            ShowErrorBox(journal.CheckOwner,
                         FormatShort1(LoadResString(kTextPostingAccountDeleted), ShortStr(account)).View());
            return false;
        }
    return true;
}

// The date of the first row of a query; found is false when it has no row.
bool QueryFirstDate(TDbTable& table, const std::string& sql, DayNumber& day, bool& found)
{
    day = kNoDate;
    found = false;
    hBdeCur cursor = 0;
    if (!table.OpenQuery(sql.c_str(), cursor))
        return false;
    std::vector<uint8_t> buffer;
    int32_t engineDate = 0;
    uint8_t blank = 0;
    if (AllocRecordBuffer(cursor, buffer) &&
        BdeGuarded([&] { return Bde().BdeGetNextRecord(cursor, BDE_NOLOCK, buffer.data(), nullptr); }) == BDE_OK &&
        BdeGuarded([&] { return Bde().BdeGetField(cursor, 1, buffer.data(), &engineDate, &blank); }) == BDE_OK &&
        !blank) {
        day = EngineDateToDay(engineDate);
        found = day != kNoDate;
    }
    CloseCursorHandle(cursor);
    return true;
}

// A write's hold of the journal's numbering lock.
class TNumberingHold {
 public:
    explicit TNumberingHold(THozOpTable& journal) : Journal(journal), HeldOk(journal.HoldNumbering()) {}
    ~TNumberingHold()
    {
        if (HeldOk)
            Journal.DropNumbering();
    }
    TNumberingHold(const TNumberingHold&) = delete;
    TNumberingHold& operator=(const TNumberingHold&) = delete;
    bool Held() const { return HeldOk; }

 private:
    THozOpTable& Journal;
    bool HeldOk;
};

// The date and number within it of the stored transaction; found is false
// when there is no such row. False when the journal could not be read.
bool StoredPlaceOfTransaction(THozOpTable& journal, int32_t id, DayNumber& date, int16_t& number, bool& found)
{
    found = false;
    const std::string sql =
        "SELECT MDATE, NUMINDATE FROM " + SqlName(journal) + " WHERE OPER_NUMB=" + std::to_string(id);
    hBdeCur cursor = 0;
    if (!journal.OpenQuery(sql.c_str(), cursor))
        return false;
    std::vector<uint8_t> buffer;
    bool ok = AllocRecordBuffer(cursor, buffer);
    const uint16_t rc =
        ok ? BdeGuarded([&] { return Bde().BdeGetNextRecord(cursor, BDE_NOLOCK, buffer.data(), nullptr); }) : BDE_OK;
    if (ok && rc != BDE_EOF) {
        int32_t engineDate = 0, stored = 0;
        uint8_t blank = 0;
        ok = journal.DbCheck(rc) &&
             BdeGuarded([&] { return Bde().BdeGetField(cursor, 1, buffer.data(), &engineDate, &blank); }) == BDE_OK &&
             GetIntField(true, cursor, 2, stored, buffer.data());
        date = blank ? kNoDate : EngineDateToDay(engineDate);
        number = static_cast<int16_t>(stored);
        found = ok;
    }
    CloseCursorHandle(cursor);
    return ok;
}

// The stored postings of a transaction in their order; false when they
// could not be read.
bool ReadStoredPostings(THozOpTable& journal, int32_t number, TPostingList& out)
{
    out.clear();
    TProvodTable& postings = *journal.Postings;
    const std::string sql = "SELECT * FROM " + SqlName(postings) + " WHERE OPER_NUMB=" + std::to_string(number);
    hBdeCur cursor = 0;
    if (!postings.OpenQuery(sql.c_str(), cursor))
        return false;
    std::vector<uint8_t> buffer;
    bool ok = AllocRecordBuffer(cursor, buffer);
    for (;;) {
        if (!ok)
            break;
        const uint16_t rc = BdeGuarded([&] { return Bde().BdeGetNextRecord(cursor, BDE_NOLOCK, buffer.data(), nullptr); });
        if (rc == BDE_EOF)
            break;
        if (!postings.DbCheck(rc)) {
            ok = false;
            break;
        }
        TPositionContext context;
        context.Buffer = buffer.data();
        context.Cursor = cursor;
        auto posting = std::make_unique<TPostingRecord>(&postings, &context);
        posting->Table = &postings;
        ok = posting->ReadOk;
        out.push_back(std::move(posting));
    }
    CloseCursorHandle(cursor);
    std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) {
        return a->NumberInTransaction < b->NumberInTransaction;
    });
    return ok;
}

bool PostingNeedsUpdate(const TPostingRecord& stored, const TPostingRecord& edited, const TTransactionRecord& owner,
                        int16_t position)
{
    return stored.Debit.View() != edited.Debit.View() || stored.Credit.View() != edited.Credit.View() ||
           stored.Sum != edited.Sum || stored.Quantity != edited.Quantity || stored.Date != owner.Date ||
           stored.NumberInDate != owner.NumberInDate || stored.Flags != edited.Flags ||
           stored.NumberInTransaction != position;
}

bool SavePostingsInsert(THozOpTable& journal, TTransactionRecord& transaction, int32_t number)
{
    int16_t position = 0;
    for (auto& posting : transaction.Postings) {
        posting->TransactionNumber = number;
        posting->Date = transaction.Date;
        posting->NumberInDate = transaction.NumberInDate;
        posting->NumberInTransaction = position++;
        // A table that keeps given IDs (a database being copied) takes the
        // posting's own.
        if (!journal.Postings->KeepGivenIds)
            posting->Id = kNewRecordId;
        if (journal.Postings->AppendRecord(posting.get()) != kInsertOk)
            return false;
    }
    return true;
}

// The edited list against the stored rows: changed rows updated, new ones
// appended, rows no longer in the list deleted; no two stored rows of the
// transaction ever share a position.
bool SavePostingsUpdate(THozOpTable& journal, TTransactionRecord& transaction, int32_t number, TPostingList& stored)
{
    TProvodTable& table = *journal.Postings;
    // A transaction moved to another day rewrites every posting, also when
    // its number within the new day happens to be the old one.
    const bool moved = std::any_of(stored.begin(), stored.end(), [&](const auto& s) {
        return s->Date != transaction.Date || s->TransactionNumber != number;
    });
    for (auto& s : stored) {
        s->TransactionNumber = number;
        s->Date = transaction.Date;
    }
    auto findBy = [&](auto predicate) {
        return std::find_if(stored.begin(), stored.end(), [&](const auto& p) { return predicate(*p); });
    };
    int16_t k = 0;
    for (auto& e : transaction.Postings) {
        e->NumberInTransaction = k;
        TPostingRecord* s = nullptr;
        if (e->Id != kNewRecordId)
            if (auto it = findBy([&](const TPostingRecord& p) { return p.Id == e->Id; }); it != stored.end())
                s = it->get();
        auto t = findBy([&](const TPostingRecord& p) { return p.NumberInTransaction == k; });
        if (t != stored.end() && t->get() != s) {
            if (!table.DeleteRecord(**t, false))
                return false;
            stored.erase(t);
        }
        if (s) {
            if (moved || PostingNeedsUpdate(*s, *e, transaction, k)) {
                s->Date = transaction.Date;
                s->NumberInDate = transaction.NumberInDate;
                s->NumberInTransaction = k;
                s->Debit = e->Debit;
                s->Credit = e->Credit;
                s->Sum = e->Sum;
                s->Quantity = e->Quantity;
                s->Flags = e->Flags;
                if (!table.UpdateRecord(*s))
                    return false;
            }
        } else {
            e->TransactionNumber = number;
            e->Date = transaction.Date;
            e->NumberInDate = transaction.NumberInDate;
            e->Id = kNewRecordId;
            if (table.AppendRecord(e.get()) != kInsertOk)
                return false;
        }
        e->TransactionNumber = number;
        e->Date = transaction.Date;
        e->NumberInDate = transaction.NumberInDate;
        ++k;
    }
    for (auto& s : stored) {
        const bool kept = std::any_of(transaction.Postings.begin(), transaction.Postings.end(), [&](const auto& e) {
            return e->Id == s->Id && e->NumberInTransaction == s->NumberInTransaction;
        });
        if (!kept && !table.DeleteRecord(*s, false))
            return false;
    }
    stored.clear();
    return true;
}

// The IDs of a transaction and its postings, to be put back when a write
// that gave them new ones was undone.
struct TIdSnapshot {
    explicit TIdSnapshot(const TTransactionRecord& transaction) : Id(transaction.Id)
    {
        for (const auto& posting : transaction.Postings)
            PostingIds.push_back(posting->Id);
    }
    void Restore(TTransactionRecord& transaction) const
    {
        transaction.Id = Id;
        for (size_t i = 0; i < transaction.Postings.size() && i < PostingIds.size(); ++i)
            transaction.Postings[i]->Id = PostingIds[i];
    }
    int32_t Id;
    std::vector<int32_t> PostingIds;
};

}  // namespace

TProvodTable::TProvodTable(hBdeDb database, uint16_t flags, THozOpTable& journal)
    : TDbTable(database, "PROVOD", flags | kTableNoOpen), Journal(journal)
{
    KeyIndexNumber = 2;
}

TDbRecord* TProvodTable::NewRecord(TPositionContext& context) { return new TPostingRecord(this, &context); }

TDbRecord* TProvodTable::BlankRecord()
{
    auto* record = new TPostingRecord();
    record->Table = this;
    return record;
}

bool TProvodTable::Renumber(hBdeCur cursor, void* buffer, int32_t newId, int32_t oldId)
{
    return ChangePostingId(Journal, cursor, buffer, newId, oldId);
}

bool THozOpTable::Renumber(hBdeCur cursor, void* buffer, int32_t newId, int32_t oldId)
{
    return ChangeTransactionId(*this, cursor, buffer, newId, oldId);
}

void TProvodTable::MarkChanged()
{
    TDbTable::MarkChanged();
    THozOpTable::JournalChanged = true;
}

THozOpTable::THozOpTable(hBdeDb database, uint16_t flags)
    : TBdeTable(database, "HOZOP", flags | kTableNoOpen),
      Postings(std::make_unique<TProvodTable>(database, flags, *this))
{
    if (!(flags & kTableNoOpen))
        Flags &= ~kTableNoOpen;
}

THozOpTable::~THozOpTable() noexcept(false)
{
    Postings.reset();
}

bool THozOpTable::Open(bool createIfMissing)
{
    ForgetNumbersInDate();
    // The postings first: a selection that tests every transaction reads
    // their postings while the journal opens.
    if (!Postings->Open(createIfMissing))
        return false;
    if (!TBdeTable::Open(createIfMissing)) {
        Postings->Close();
        return false;
    }
    return true;
}

void THozOpTable::Close()
{
    ForgetNumbersInDate();
    Postings->Close();
    TBdeTable::Close();
}

void THozOpTable::SetDatabase(hBdeDb database, bool readOnly)
{
    ForgetNumbersInDate();
    Postings->SetDatabase(database, readOnly);
    TBdeTable::SetDatabase(database, readOnly);
}

// The postings go with their transactions under the one question the
// journal's emptying asks (naming the journal): a No for the transactions
// after a Yes for the postings would leave transactions without postings
// and their sums stale.
bool THozOpTable::Empty()
{
    ForgetNumbersInDate();
    HasFrozenFlag = false;
    if (!Postings->Empty()) {
        Close();
        Open(false);
        return false;
    }
    return TBdeTable::Empty();
}

TDbRecord* THozOpTable::NewRecord(TPositionContext& context)
{
    auto* transaction = new TTransactionRecord(this, &context);
    if (!(context.Flags & kContextKeyOnly) && !(context.RecordKind & kReadWithoutPostings) &&
        (!transaction->ReadOk || !LoadTransactionPostings(*transaction))) {
        delete transaction;
        return nullptr;
    }
    return transaction;
}

TDbRecord* THozOpTable::BlankRecord()
{
    auto* record = new TTransactionRecord();
    record->Table = this;
    return record;
}

bool THozOpTable::AcceptField(const BdeFieldDesc& field)
{
    const std::string_view name(field.name);
    if (name == "MCOMMENT")
        CommentWidth = field.units1;
    else if (name == "DOCUMENT")
        DocumentWidth = field.units1;
    return true;
}

void THozOpTable::MarkChanged()
{
    ForgetNumbersInDate();
    TBdeTable::MarkChanged();
    JournalChanged = true;
}

bool THozOpTable::GetSelectionSql(std::string& text, bool& failed)
{
    failed = false;
    return Filter && JournalSelectSql(*this, *Filter, text, failed);
}

hBdeFilter THozOpTable::GetAnswerFilter(hBdeCur cursor) { return JournalAnswerFilter(cursor); }

bool THozOpTable::LoadTransactionPostings(TTransactionRecord& transaction)
{
    TPostingList stored;
    if (!ReadStoredPostings(*this, transaction.Id, stored))
        return false;
    transaction.Postings = std::move(stored);
    transaction.PostingsChanged = false;
    return true;
}

std::unique_ptr<TTransactionRecord> THozOpTable::FindTransaction(int32_t number)
{
    return std::unique_ptr<TTransactionRecord>(static_cast<TTransactionRecord*>(FindByKey(number, 0)));
}

std::unique_ptr<TTransactionRecord> THozOpTable::TransactionOfPosting(const TPostingRecord& posting)
{
    return FindTransaction(posting.TransactionNumber);
}

bool THozOpTable::DeletePostingRows(int32_t number)
{
    // Under an undo log each row goes by itself, so that it can be written
    // back.
    if (TTableUndoLog::Recording()) {
        TPostingList stored;
        if (!ReadStoredPostings(*this, number, stored))
            return false;
        for (const auto& posting : stored)
            if (!Postings->DeleteRecord(*posting, false))
                return false;
        return true;
    }
    const std::string sql = "DELETE FROM " + SqlName(*Postings) + " WHERE OPER_NUMB=" + std::to_string(number);
    return Postings->ExecSqlText(sql.c_str());
}

bool THozOpTable::MayChange(const TTransactionRecord& transaction)
{
    if (!JournalWorkPlaceWritable(transaction.WorkPlace))
        return false;
    if (transaction.Id == kNewRecordId || !RestrictedWorkPlaceEdit())
        return true;
    // The row as stored: a record whose work place was changed in memory
    // does not open another work place's transaction.
    int32_t stored = 0;
    bool found = false;
    return QueryFirstInt(*this, "SELECT WORK_PLACE FROM " + SqlName(*this) + " WHERE OPER_NUMB=" +
                                    std::to_string(transaction.Id), stored, found) &&
           (!found || JournalWorkPlaceWritable(stored));
}

int THozOpTable::InsertUnit(TTransactionRecord& transaction)
{
    BeginTableUpdate();
    int result = TDbTable::InsertRecord(transaction);
    if (result == kInsertOk && LastNewId() > 0) {
        transaction.Id = LastNewId();
        // Without an engine transaction the unit's undo log takes the
        // written rows back.
        if (!PostingAccountsInChart(*this, transaction, nullptr) ||
            !SavePostingsInsert(*this, transaction, transaction.Id))
            result = kInsertFailed;
    } else if (result == kInsertOk) {
        result = kInsertFailed;
    }
    EndTableUpdate();
    return result;
}

int THozOpTable::InsertRecord(TDbRecord& record)
{
    auto& transaction = static_cast<TTransactionRecord&>(record);
    if (!JournalWorkPlaceWritable(transaction.WorkPlace))
        return kInsertFailed;
    if (!Appending)
        ForgetNumbersInDate();
    const TIdSnapshot ids(transaction);
    TJournalWriteScope scope(*this, 1, static_cast<int>(transaction.Postings.size()));
    int result = scope.Started() ? InsertUnit(transaction) : kInsertFailed;
    if (result == kInsertOk && !scope.Commit())
        result = kInsertFailed;
    if (result != kInsertOk)
        ids.Restore(transaction);
    else
        ForceRereadCursors();
    return result;
}

int THozOpTable::AppendRecord(TDbRecord* record)
{
    if (!record)
        return kInsertFailed;
    auto& transaction = static_cast<TTransactionRecord&>(*record);
    // From the read of the date's last number until the unit is committed.
    const TNumberingHold numbering(*this);
    if (!numbering.Held())
        return kInsertFailed;
    const TJournalWriteScope* guard = TJournalWriteScope::Guarding(*this);
    if (guard != NumbersScope) {
        ForgetNumbersInDate();
        NumbersScope = guard;
    }
    const auto known = guard ? LastNumbersInDate.find(transaction.Date) : LastNumbersInDate.end();
    if (known != LastNumbersInDate.end())
        transaction.NumberInDate = static_cast<int16_t>(known->second + 1);
    else if (!AssignNextNumberInDate(*this, transaction))
        return kInsertFailed;
    Appending = true;
    const int result = InsertRecord(transaction);
    Appending = false;
    if (result != kInsertOk)
        ForgetNumbersInDate();
    else if (guard && TJournalWriteScope::Guarding(*this) == guard)
        LastNumbersInDate[transaction.Date] = transaction.NumberInDate;
    return result;
}

void THozOpTable::ForgetNumbersInDate()
{
    LastNumbersInDate.clear();
    NumbersScope = nullptr;
}

bool THozOpTable::HoldNumbering()
{
    if (!NumberingLock) {
        auto lock = std::make_unique<TJournalNumberingLock>(*this);
        if (!lock->Held())
            return false;
        NumberingLock = std::move(lock);
    }
    ++NumberingHolds;
    return true;
}

void THozOpTable::DropNumbering()
{
    if (NumberingHolds > 0 && --NumberingHolds == 0 && !TJournalWriteScope::Guarding(*this))
        NumberingLock.reset();
}

void THozOpTable::EndNumberingUnit()
{
    if (NumberingHolds == 0)
        NumberingLock.reset();
}

bool THozOpTable::UpdateRecord(TDbRecord& record)
{
    auto& transaction = static_cast<TTransactionRecord&>(record);
    ForgetNumbersInDate();
    if (transaction.Id == kNewRecordId || !MayChange(transaction))
        return false;
    // The number within the date as stored now (another work place may
    // have shifted it), or the next of a new date.
    const TNumberingHold numbering(*this);
    DayNumber storedDate = kNoDate;
    int16_t storedNumber = 0;
    bool found = false;
    if (!numbering.Held() || !StoredPlaceOfTransaction(*this, transaction.Id, storedDate, storedNumber, found) ||
        !found)
        return false;
    const int16_t editedNumber = transaction.NumberInDate;
    if (storedDate == transaction.Date)
        transaction.NumberInDate = storedNumber;
    else if (!AssignNextNumberInDate(*this, transaction))
        return false;
    TPostingList stored;
    if (!ReadStoredPostings(*this, transaction.Id, stored)) {
        transaction.NumberInDate = editedNumber;
        return false;
    }
    const TIdSnapshot ids(transaction);
    const int postingIds = static_cast<int>(2 * transaction.Postings.size() + stored.size());
    TJournalWriteScope scope(*this, 1, postingIds);
    bool ok = scope.Started();
    if (ok) {
        BeginTableUpdate();
        ComputeFrozenMark(transaction);
        ok = TDbTable::UpdateRecord(transaction) && PostingAccountsInChart(*this, transaction, &stored) &&
             SavePostingsUpdate(*this, transaction, transaction.Id, stored);
        EndTableUpdate();
    }
    ok = ok && scope.Commit();
    if (!ok) {
        ids.Restore(transaction);
        transaction.NumberInDate = editedNumber;
    }
    return ok;
}

bool THozOpTable::DeleteRecord(TDbRecord& record, bool notify)
{
    ForgetNumbersInDate();
    if (!MayChange(static_cast<TTransactionRecord&>(record)))
        return false;
    TJournalWriteScope scope(*this, 1, 1);
    if (!scope.Started())
        return false;
    BeginTableUpdate();
    bool ok = record.Id == kNewRecordId || DeletePostingRows(record.Id);
    ok = ok && TDbTable::DeleteRecord(record, notify);
    EndTableUpdate();
    return ok && scope.Commit();
}

bool SaveTransactionPostings(THozOpTable& table, TTransactionRecord& transaction, int32_t number, bool update)
{
    if (!update)
        return SavePostingsInsert(table, transaction, number);
    TPostingList stored;
    return ReadStoredPostings(table, number, stored) && SavePostingsUpdate(table, transaction, number, stored);
}

bool AssignNextNumberInDate(THozOpTable& table, TTransactionRecord& transaction)
{
    const std::string sql = "SELECT NUMINDATE FROM " + SqlName(table) + " WHERE MDATE=" + DateLiteral(transaction.Date) +
                            " ORDER BY NUMINDATE DESC";
    int32_t last = 0;
    bool found = false;
    if (!QueryFirstInt(table, sql, last, found))
        return false;
    transaction.NumberInDate = static_cast<int16_t>(found ? last + 1 : 0);
    return true;
}

namespace {

std::string ShiftNumbersText(TDbTable& table, DayNumber date, int16_t from, int step)
{
    return "UPDATE " + SqlName(table) + " h SET h.NUMINDATE=h.NUMINDATE" + (step > 0 ? "+1" : "-1") +
           " WHERE h.MDATE=" + DateLiteral(date) + " AND h.NUMINDATE>=" + std::to_string(from);
}

// The numbers from "from" on moved by step; an undo log takes the move back.
bool ShiftNumbersInDate(TDbTable& table, DayNumber date, int16_t from, int step)
{
    return table.ExecSqlWithUndo(ShiftNumbersText(table, date, from, step),
                                 ShiftNumbersText(table, date, static_cast<int16_t>(from + step), -step));
}

}  // namespace

bool InsertTransactionBefore(THozOpTable& table, TTransactionRecord* transaction, const TTransactionRecord* before)
{
    if (!transaction || !JournalWorkPlaceWritable(transaction->WorkPlace))
        return false;
    table.ForgetNumbersInDate();
    // From the read of the numbers before "before" until the shift and the
    // insert are committed.
    const TNumberingHold numbering(table);
    if (!numbering.Held())
        return false;
    // "before" where it is stored now: another work place may have moved it.
    DayNumber beforeDate = kNoDate;
    int16_t beforeNumber = 0;
    bool beforeFound = false;
    if (before && !StoredPlaceOfTransaction(table, before->Id, beforeDate, beforeNumber, beforeFound))
        return false;
    // Of another date than the transaction's, "before" cannot hold its place:
    // the transaction goes to the end of its own date.
    if (!beforeFound || beforeDate != transaction->Date)
        return table.AppendRecord(transaction) == kInsertOk;
    const std::string prior = "SELECT NUMINDATE FROM " + SqlName(table) + " WHERE MDATE=" +
                              DateLiteral(beforeDate) + " AND NUMINDATE<" + std::to_string(beforeNumber) +
                              " ORDER BY NUMINDATE DESC";
    int32_t priorNumber = 0;
    bool hasPrior = false;
    if (!QueryFirstInt(table, prior, priorNumber, hasPrior))
        return false;
    const bool gap = hasPrior ? priorNumber + 1 < beforeNumber : beforeNumber > 0;
    transaction->NumberInDate = static_cast<int16_t>(gap ? beforeNumber - 1 : beforeNumber);
    const TIdSnapshot ids(*transaction);
    TJournalWriteScope scope(table, gap ? 1 : 2, static_cast<int>(transaction->Postings.size()) + (gap ? 0 : 1));
    if (!scope.Started())
        return false;
    table.BeginTableUpdate();
    bool ok = true;
    if (!gap)
        ok = ShiftNumbersInDate(table, transaction->Date, transaction->NumberInDate, +1) &&
             ShiftNumbersInDate(*table.Postings, transaction->Date, transaction->NumberInDate, +1);
    ok = ok && table.InsertUnit(*transaction) == kInsertOk;
    // without an engine transaction the unit's undo log takes the shifts back
    table.EndTableUpdate();
    ok = ok && scope.Commit();
    if (!ok)
        ids.Restore(*transaction);
    table.ForceRereadCursors();
    return ok;
}

void ScanFrozenTransactions(THozOpTable& table)
{
    bool found = false;
    int32_t done = 0;
    TWaiter* waiter = ShowWaiter(static_cast<int32_t>(table.GetRecordCount()), kTextScanningFrozen, 2);
    table.ScanRecords([&](TDbRecord& record) {
        found = ComputeFrozenMark(static_cast<TTransactionRecord&>(record)) != 0;
        return found || !WaiterStep(waiter, ++done);
    });
    DisposeObject(waiter);
    table.SetHasFrozen(found);
}

int32_t FirstSeqNoOfDate(THozOpTable& table, DayNumber date)
{
    // A selection or a filtered view numbers its own rows: the first row of
    // the date or later in the answer.
    if (table.IsSelectionActive() || (table.Reader && table.Reader->Filter)) {
        TAnswerCursor& answer = *table.Reader;
        const uint16_t field = answer.FieldNumber(ShortStr("MDATE"));
        if (field == 0) {
            // A list of transaction numbers only: the transactions are read.
            const int32_t rows = table.RowCount();
            for (int32_t row = 0; row < rows; ++row) {
                std::unique_ptr<TDbRecord> record(table.GetRecordAt(row, kReadWithoutPostings));
                if (auto* transaction = dynamic_cast<TTransactionRecord*>(record.get());
                    transaction && transaction->Date >= date)
                    return row;
            }
            return rows;
        }
        const int32_t row = answer.ScanFor([&](const void* record) {
            int32_t engineDate = 0;
            uint8_t blank = 0;
            if (BdeGuarded([&] { return Bde().BdeGetField(answer.Cursor, field, record, &engineDate, &blank); }) !=
                    BDE_OK ||
                blank)
                return false;
            const DayNumber day = EngineDateToDay(engineDate);
            return day != kNoDate && day >= date;
        });
        return row < 0 ? table.RowCount() : row;
    }
    // The journal's order is date, then number within the date: the rows
    // before the date are the position of the first one on or after it.
    int32_t before = 0;
    bool found = false;
    if (!QueryFirstInt(table, "SELECT COUNT(*) FROM " + SqlName(table) + " WHERE MDATE<" + DateLiteral(date), before,
                       found) ||
        !found)
        return static_cast<int32_t>(table.GetRecordCount());
    return before;
}

bool JournalDateRange(THozOpTable& table, DayNumber& first, DayNumber& last)
{
    const std::string select = "SELECT MDATE FROM " + SqlName(table) + " WHERE MDATE IS NOT NULL ORDER BY MDATE";
    TWaiter* waiter = ShowWaiter(2, kTextScanningJournal, 2);
    bool foundFirst = false, foundLast = false;
    const bool read = QueryFirstDate(table, select, first, foundFirst) && WaiterStep(waiter, 1) &&
                      QueryFirstDate(table, select + " DESC", last, foundLast);
    DisposeObject(waiter);
    return read && foundFirst && foundLast;
}

void ShowJournalOrderWarning(TRootObject* owner)
{
    ShowWarningBox(owner, LoadResString(kTextJournalOrderBroken).View());
}

void ShowWorkPlaceNotEditable(TRootObject* owner)
{
    ShowInfoBox(owner, LoadResString(kTextWorkPlaceNotEditable).View());
}

namespace {

// Runs the renumbering statement in one unit and keeps it only when the new
// number is on exactly one row afterwards. Rows alike in every column the
// statement could name are told apart only by the cursor standing on one.
bool RenumberOneRow(THozOpTable& journal, TDbTable& table, const std::string& where, const char* key, int32_t newId,
                    hBdeCur cursor, void* buffer, int32_t oldId)
{
    const std::string name = SqlName(table);
    int32_t taken = 0, matching = 0;
    bool found = false;
    // The new number is free and the key selects one row (a dBASE journal,
    // whose key is not unique, may hold rows alike in all of it).
    if (!QueryFirstInt(table, "SELECT COUNT(*) FROM " + name + " WHERE " + key + "=" + std::to_string(newId), taken,
                       found) ||
        taken != 0 || !QueryFirstInt(table, "SELECT COUNT(*) FROM " + name + " WHERE " + where, matching, found) ||
        matching < 1)
        return false;
    if (matching > 1)
        return RenumberRowUnderCursor(table, cursor, buffer, newId, oldId);
    TJournalWriteScope scope(journal, {{table.TableName, 1}});
    if (!scope.Started())
        return false;
    const std::string sql = "UPDATE " + name + " SET " + key + "=" + std::to_string(newId) + " WHERE " + where;
    int32_t changed = 0;
    if (!table.ExecSqlText(sql.c_str()) ||
        !QueryFirstInt(table, "SELECT COUNT(*) FROM " + name + " WHERE " + key + "=" + std::to_string(newId), changed,
                       found) ||
        changed != 1)
        return false;  // the scope rolls the statement back
    return scope.Commit();
}

}  // namespace

bool ChangeTransactionId(THozOpTable& table, hBdeCur cursor, void* buffer, int32_t newId, int32_t oldId)
{
    TPositionContext context;
    context.Cursor = cursor;
    context.Buffer = buffer;
    DayNumber date = kNoDate;
    int16_t number = 0;
    int32_t id = 0;
    if (!table.GetDateField(context, "MDATE", date) || !table.GetSmallIntField(context, "NUMINDATE", number) ||
        !table.GetIntFieldByName(context, "OPER_NUMB", id) || id != oldId)
        return false;
    const std::string where = "(MDATE=" + DateLiteral(date) + ") AND (NUMINDATE=" + std::to_string(number) +
                              ") AND (OPER_NUMB=" + std::to_string(oldId) + ")";
    return RenumberOneRow(table, table, where, "OPER_NUMB", newId, cursor, buffer, oldId);
}

bool ChangePostingId(THozOpTable& table, hBdeCur cursor, void* buffer, int32_t newId, int32_t oldId)
{
    TProvodTable& postings = *table.Postings;
    TPositionContext context;
    context.Cursor = cursor;
    context.Buffer = buffer;
    DayNumber date = kNoDate;
    int16_t number = 0, position = 0;
    int32_t transaction = 0, id = 0;
    if (!postings.GetDateField(context, "MDATE", date) || !postings.GetSmallIntField(context, "NUMINDATE", number) ||
        !postings.GetSmallIntField(context, "NUMINHOZ", position) ||
        !postings.GetIntFieldByName(context, "OPER_NUMB", transaction) ||
        !postings.GetIntFieldByName(context, "PROVID", id) || id != oldId)
        return false;
    const std::string where = "(MDATE=" + DateLiteral(date) + ") AND (NUMINDATE=" + std::to_string(number) +
                              ") AND (NUMINHOZ=" + std::to_string(position) + ") AND (OPER_NUMB=" +
                              std::to_string(transaction) + ") AND (PROVID=" + std::to_string(oldId) + ")";
    return RenumberOneRow(table, postings, where, "PROVID", newId, cursor, buffer, oldId);
}

bool TransactionNumbersOfDate(THozOpTable& table, DayNumber date, std::vector<int32_t>& numbers)
{
    numbers.clear();
    const std::string sql = "SELECT OPER_NUMB FROM " + SqlName(table) + " WHERE MDATE=" + DateLiteral(date) +
                            " ORDER BY NUMINDATE";
    hBdeCur cursor = 0;
    if (!table.OpenQuery(sql.c_str(), cursor))
        return false;
    std::vector<uint8_t> buffer;
    bool ok = AllocRecordBuffer(cursor, buffer);
    while (ok) {
        const uint16_t rc = BdeGuarded([&] { return Bde().BdeGetNextRecord(cursor, BDE_NOLOCK, buffer.data(), nullptr); });
        if (rc == BDE_EOF)
            break;
        int32_t number = 0;
        ok = table.DbCheck(rc) && GetIntField(true, cursor, 1, number, buffer.data());
        if (ok)
            numbers.push_back(number);
    }
    CloseCursorHandle(cursor);
    return ok;
}
