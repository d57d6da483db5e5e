// What the repair of a table stands on: a copy of the table made before it
// is changed, the deletion of one record by its key and the largest key.
#pragma once

#include <cstdint>
#include <optional>

#include "db/tables/db_table.h"

// Copies the table next to itself under the first free name NAMEn.EXT
// (the table is closed for the copy and opened again in every case);
// the copy's full name goes to backupName. True when the copy was made.
bool BackupTable(TDbTable& table, ShortStr* backupName = nullptr);
// True when a record with the key was found and deleted.
bool DeleteRecordByKey(TDbTable& table, std::int32_t key);
// The largest key of the table, 1 for an empty one; none when it could not
// be read.
std::optional<std::int32_t> MaxKeyValue(TDbTable& table);
