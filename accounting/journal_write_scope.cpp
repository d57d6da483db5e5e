// The journal's unit of work over the engine transaction.
#include "accounting/journal_write_scope.h"

#include "accounting/journal_table.h"
#include "db/engine/bde_engine.h"
#include "db/tables/event_ids.h"

TJournalWriteScope* TJournalWriteScope::Active = nullptr;

// A scope within a unit only joins it: no IDs to name (each transaction of
// a batch comes here).
TJournalWriteScope::TJournalWriteScope(THozOpTable& journal, int journalIds, int postingIds)
    : TJournalWriteScope(journal,
                         Joins(journal) ? std::vector<std::pair<ShortStr, int>>()
                                : std::vector<std::pair<ShortStr, int>>{{journal.TableName, journalIds},
                                                                        {journal.Postings->TableName, postingIds}})
{
}

TJournalWriteScope::TJournalWriteScope(THozOpTable& journal, const std::vector<std::pair<ShortStr, int>>& ids)
    : Journal(journal)
{
    // A server journal writes through the server, outside any transaction
    // of this work place's engine. (dBASE tables take part in the engine's
    // transaction through its undo journal beside them.)
    const bool joins = Joins(journal);
    if (joins || journal.IsServerTable()) {
        StartedOk = true;
        Finished = true;
        // the changes of a unit within a transaction go with the transaction
        if (!joins || Active->ServerUnit)
            UndoLog.emplace();
        if (!joins) {
            // The server keeps the unit's changes its own until its end, out
            // of this work place's reads of the tables: what the journal's
            // numbering learns within the unit is remembered until then.
            ServerUnit = true;
            Active = this;
        }
        return;
    }
    for (const auto& [table, count] : ids) {
        if (!Reserve(table, count)) {
            Finish(false);
            return;
        }
    }
    const uint16_t rc = BdeGuarded([&] { return Bde().BdeBeginTran(journal.Database); });
    if (!journal.DbCheck(rc)) {
        Finish(false);
        return;
    }
    InTransaction = true;
    StartedOk = true;
    SavedAllocate = TableIdServices.AllocateEventId;
    SavedSave = TableIdServices.SaveEventResult;
    TableIdServices.AllocateEventId = &TakeId;
    TableIdServices.SaveEventResult = &KeepOutcome;
    OuterServerUnit = Active;
    Active = this;
    journal.BeginDeferredRereads();
    journal.Postings->BeginDeferredRereads();
}

bool TJournalWriteScope::Joins(const THozOpTable& journal)
{
    return Active && (!Active->ServerUnit || journal.IsServerTable());
}

const TJournalWriteScope* TJournalWriteScope::Guarding(const THozOpTable& journal)
{
    return Active && (Active->InTransaction || Active->ServerUnit) && &Active->Journal == &journal ? Active : nullptr;
}

TJournalWriteScope::~TJournalWriteScope()
{
    if (!Finished)
        Finish(false);
    // a unit through the server is taken back before its numbering lock goes
    UndoLog.reset();
    EndServerUnit();
}

void TJournalWriteScope::EndServerUnit()
{
    if (!ServerUnit)
        return;
    ServerUnit = false;
    Active = nullptr;
    Journal.ForgetNumbersInDate();
    Journal.EndNumberingUnit();
}

bool TJournalWriteScope::Reserve(const ShortStr& table, int count)
{
    TReserved reserved{table, {}, 0};
    for (int i = 0; i < count; ++i) {
        const int32_t id = AllocateEventId(table, 1);
        if (id == kNoIdAvailable || id <= 0) {
            Reserved.push_back(std::move(reserved));
            return false;
        }
        reserved.Ids.push_back(id);
    }
    Reserved.push_back(std::move(reserved));
    return true;
}

int32_t TJournalWriteScope::TakeId(const ShortStr& table, int32_t)
{
    for (TReserved& reserved : Active->Reserved) {
        if (reserved.Table.View() != table.View() || reserved.Next >= reserved.Ids.size())
            continue;
        return reserved.Ids[reserved.Next++];
    }
    return kNoIdAvailable;
}

bool TJournalWriteScope::KeepOutcome(const ShortStr& table, int32_t id, uint16_t result)
{
    std::vector<ShortStr>& tables = Active->OutcomeTables;
    size_t index = 0;
    while (index < tables.size() && !(tables[index] == table))
        ++index;
    if (index == tables.size())
        tables.push_back(table);
    Active->Outcomes.push_back(TOutcome{static_cast<uint16_t>(index), result, id});
    return true;
}

bool TJournalWriteScope::Commit()
{
    if (Finished) {
        const bool kept = StartedOk && (!UndoLog || UndoLog->Keep());
        EndServerUnit();
        return kept;
    }
    const uint16_t rc = BdeGuarded([&] { return Bde().BdeCommitTran(Journal.Database); });
    const bool committed = Journal.DbCheck(rc);
    Finish(committed);
    return committed;
}

void TJournalWriteScope::Finish(bool committed)
{
    if (InTransaction) {
        if (!committed)
            BdeGuarded([&] { return Bde().BdeRollbackTran(Journal.Database); });
        TableIdServices.AllocateEventId = SavedAllocate;
        TableIdServices.SaveEventResult = SavedSave;
        Active = OuterServerUnit;
        InTransaction = false;
        // What the journal learnt of its numbers holds only inside the unit,
        // and its numbering lock is kept no longer than the unit.
        Journal.ForgetNumbersInDate();
        Journal.EndNumberingUnit();
        Journal.Postings->EndDeferredRereads();
        Journal.EndDeferredRereads();
    }
    Finished = true;
    // Outside the transaction: the outcome of every statement, and of every
    // ID reserved and not used, for the other work places.
    for (const TOutcome& outcome : Outcomes)
        SaveEventResult(OutcomeTables[outcome.Table], outcome.Id, committed ? outcome.Result : kEventNotApplied);
    for (const TReserved& reserved : Reserved)
        for (size_t i = reserved.Next; i < reserved.Ids.size(); ++i)
            SaveEventResult(reserved.Table, reserved.Ids[i], kEventNotApplied);
    Outcomes.clear();
    OutcomeTables.clear();
    Reserved.clear();
    if (!committed) {
        Journal.ForceRereadCursors();
        Journal.Postings->ForceRereadCursors();
    }
}
