// Translation of the program's SQL dialect into SQLite's, over tokens.
//
// Dialect rules (those of the program's statements, as the engine it was
// written for reads them):
// - a double-quoted token is a column name when it follows "alias.", a table
//   name where a table is named (FROM, JOIN, INTO, UPDATE, TABLE, a FROM
//   list), and a string literal everywhere else;
// - a table name is a plain name, a name with .DB or .DBF, or a path in
//   double quotes; it becomes the attached table's SQLite name;
// - a string literal written in the session's date picture is a date;
// - SUBSTRING(x FROM n [FOR m]), CAST(x AS CHARACTER(n)) (dates in the
//   session picture), CAST(x AS DATE), UPPER/LOWER over Cyrillic, TRUE/FALSE
//   as 'T'/'F', UPDATE t h SET h.col=...;
// - CREATE TABLE, ALTER TABLE (several ADD/DROP), DROP TABLE and CREATE INDEX
//   are carried out by the engine itself on the table files.
#pragma once
#include "outside/bde/engine/engine.h"

namespace bde {

struct KeptTranslation;

struct TableRef {
  std::string name;        // as written
  std::string alias;
  std::shared_ptr<Table> table;
};

struct TranslatedSql {
  enum class Kind { Select, Change, CreateTable, AlterTable, DropTable, CreateIndex };
  Kind kind = Kind::Select;
  std::string sql;                       // Select, Change
  std::vector<TableRef> tables;          // every table the statement names
  // single-table SELECT * [WHERE] that a live answer can serve
  bool liveable = false;
  std::string liveAlias, liveWhere;
  // CreateTable / AlterTable / DropTable / CreateIndex
  std::string tableName;
  TableMeta meta;                        // new fields (create, add)
  std::vector<std::string> primaryKey;   // field names
  std::vector<std::string> dropFields;
  std::string indexName;
  bool indexUnique = false;
  std::vector<std::string> indexFields;
  // The kept translation this one came from or was kept as (Select,
  // Change); nil when it is not kept. Valid until the next translation.
  const KeptTranslation* kept = nullptr;
};

// The session's date picture: a string literal written in it is a date.
const BdeDateFormat& SessionDatePicture(const Database& db);
// The value a string literal (its text, quotes undoubled, in UTF-8) stands
// for: a text in the date picture is the stored date form, unless it is a
// LIKE pattern.
std::string LiteralValue(const Database& db, const std::string& text, bool afterLike);

// 0 or an engine code (0x2E01 syntax, 0x2704 no such table, ...).
uint16_t TranslateSql(Database& db, const std::string& text, TranslatedSql& out);

}  // namespace bde
