// Conversion of .DBF field texts to SQLite values and back.
#pragma once
#include "outside/bde/engine/dbf_file.h"

namespace bde {
void DbfValueToSqlite(DbfFile& f, const DbfField& field, const std::string& raw, sqlite3_context* ctx);
bool SqliteValueToDbf(DbfFile& f, const DbfField& field, sqlite3_value* v, std::string& raw);
// A number as a dBASE N field text: right-aligned, fixed decimals; false when
// it does not fit the width.
bool FormatDbfNumber(double value, int width, int decimals, std::string& text);
int RegisterDbfModule(sqlite3* db);
}  // namespace bde
