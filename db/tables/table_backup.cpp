// Table backup, deletion by key and the largest key.
#include "db/tables/table_backup.h"

#include <memory>

#include "core/path_names.h"
#include "db/engine/bde_fields.h"
#include "db/engine/table_structure.h"

bool BackupTable(TDbTable& table, ShortStr* backupName)
{
    BdeCursorProps props{};
    if (!table.Cursor0() || !GetCursorProps(table.Cursor0(), props))
        return false;
    ShortStr fullName;
    TableFullName(table.Database, props.driverType, ShortStr(props.tableName), fullName);
    // The properties and the full name come from the open cursor, so they are read before the
    // table is closed.
    table.Close();
    ShortStr copyName;
    MakeUniqueFileName(fullName, copyName);
    // An empty copyName skips the copy, but control still reaches the Open below.
    const bool copied = !copyName.Empty() && BackupTableCopy(table.Database, props, props.driverType, copyName);
    table.Open(false);
    if (copied && backupName)
        *backupName = copyName;
    return copied;
}

bool DeleteRecordByKey(TDbTable& table, std::int32_t key)
{
    std::unique_ptr<TDbRecord> record(table.FindByKey(key, 0));
    return record && table.DeleteRecord(*record, true);
}

std::optional<std::int32_t> MaxKeyValue(TDbTable& table)
{
    const std::optional<std::int32_t> largest = table.MaxId();
    if (!largest)
        return std::nullopt;
    // A largest key of zero or less is also reported as 1. RenumberDuplicateIds raises the result
    // before using it, so its first new key is then 2.
    return *largest > 0 ? *largest : 1;
}
