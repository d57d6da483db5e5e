/*
 * Holds the global pointers to the open tables and answers simple look-ups on them, testing for
 * null before use. The pointers are plain and nothing here frees the tables.
 */
#include "accounting/program_tables.h"

#include "accounting/balance_cache.h"
#include "accounting/chart_of_accounts.h"
#include "accounting/journal_table.h"
#include "accounting/turnover_data.h"
#include "db/tables/db_record.h"

TPlScetTable* PlScetTable = nullptr;
THozOpTable* HozOpTable = nullptr;
TPlOstTable* PlOstTable = nullptr;
void DropScriptBalanceCache()
{
    BalanceCacheFree();
    InvalidateTurnoverCache();
}

std::unique_ptr<TAccountRecord> FindProgramAccount(std::string_view code)
{
    if (PlScetTable == nullptr || code.empty())
        return nullptr;
    return PlScetTable->FindAccount(code);
}

bool ProgramAccountCodes(std::vector<std::string>& codes)
{
    if (PlScetTable == nullptr)
        return false;
    // Codes are appended to what the vector already holds, and accounts barred from reading are
    // skipped. A result of -2 gives false, though codes gathered before it stay.
    const std::int32_t scanned = PlScetTable->ScanRecords([&](TDbRecord& record) {
        const ShortStr& code = static_cast<TAccountRecord&>(record).Code;
        if (ChartReadAllowed(code.View()))
            codes.push_back(code.Str());
        return false;
    });
    return scanned != -2;
}

bool ProgramTableCounts(std::int64_t& chart, std::int64_t& journal, std::int64_t& postings)
{
    if (PlScetTable == nullptr || HozOpTable == nullptr)
        return false;
    chart = PlScetTable->GetRecordCount();
    journal = HozOpTable->GetRecordCount();
    // A journal without a postings table counts 0 postings and still succeeds.
    postings = HozOpTable->Postings ? HozOpTable->Postings->GetRecordCount() : 0;
    return true;
}
