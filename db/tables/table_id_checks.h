// The key checks of the repair run: a table whose key is an engine
// autoincrement field gets its counter moved past the largest key and every
// duplicated row inserted again under a fresh key; any other table gets its
// duplicated rows renumbered above the largest key through the table's own
// renumbering. Findings go to the repair log as whole lines.
#pragma once

#include <cstdint>

#include "db/tables/db_table.h"

class TTextFileStream;

// For tables with an autoincrement key. True when the duplicate query ran.
bool CheckTableIds(TDbTable& table, TTextFileStream* log);
// For the other tables: every row after the first of a duplicated key gets
// the next key above the largest one; counts the rows renumbered and those
// whose renumbering failed.
void RenumberDuplicateIds(TDbTable& table, TTextFileStream* log, std::uint16_t& renumbered, std::uint16_t& failed);
// Gives the row under a writable cursor the new key when its key is the old
// one; only that row changes, exact duplicates included.
bool RenumberRowUnderCursor(TDbTable& table, hBdeCur cursor, void* buffer, std::int32_t newId, std::int32_t oldId);
