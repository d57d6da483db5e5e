// Tables made and kept in line with their definitions in code.
#include "db/engine/table_structure.h"

#include <cstdio>
#include <cstring>

#include "core/file_utils.h"
#include "core/message_box.h"
#include "core/path_names.h"
#include "core/res_text.h"
#include "core/text_ops.h"
#include "db/engine/bde_engine.h"
#include "db/engine/bde_fields.h"
#include "db/engine/bde_result.h"
#include "db/tables/sql_literal.h"

namespace {

// Turns field definition lists into engine descriptors and uses these to create, extend, index,
// pack and open Paradox and dBASE tables. Paradox tables are created by SQL text put together from
// resource strings, dBASE tables and temporary ones straight from descriptors. Extending a table
// follows a fixed order: compare, ask the user, close the cursor, make a backup, then alter.
// Engine calls run inside BdeGuarded, and their results mostly go through CheckBdeResult, though
// some functions hand the raw code back to the caller.
constexpr size_t kCreateSqlMax = 2048;

// Resource numbers of the SQL fragments, read at run time through Sql. WithNumbers fills the "%d"
// places of a fragment and ReplaceName its "%s".
enum : uint16_t {
  kSqlAlterTable = 11701,
  kSqlAdd = 11702,
  kSqlAutoInc = 11703,
  kSqlCharacter = 11704,
  kSqlDate = 11705,
  kSqlBoolean = 11706,
  kSqlSmallInt = 11707,
  kSqlInt = 11708,
  kSqlNumeric = 11709,
  kSqlDecimal = 11710,
};

// Each "%d" of the pattern takes the next number.
std::string WithNumbers(const ShortStr& pattern, std::initializer_list<int> numbers) {
  std::string out;
  auto next = numbers.begin();
  std::string_view p = pattern.View();
  for (size_t i = 0; i < p.size(); ++i) {
    // A pattern "X(%d,%d)" with 10 and 2 gives "X(10,2)". Once the numbers are used up, a further
    // "%d" is copied as it stands.
    if (p[i] == '%' && i + 1 < p.size() && p[i + 1] == 'd' && next != numbers.end()) {
      out += std::to_string(*next++);
      ++i;
    } else {
      out += p[i];
    }
  }
  return out;
}

std::string Sql(uint16_t number) {
  ShortStr text;
  LoadSqlText(number, text);
  return text.Str();
}

// An empty text stays empty, so a fragment without content does not turn into a lone blank.
std::string WithTrailingBlank(std::string text) {
  if (!text.empty() && text.back() != ' ') text += ' ';
  return text;
}

// Replaces the first "%s" only, by plain text replacement, so a percent sign inside the name has
// no special meaning.
std::string ReplaceName(const std::string& pattern, const std::string& name) {
  std::string out = pattern;
  size_t at = out.find("%s");
  if (at != std::string::npos) out.replace(at, 2, name);
  return out;
}

}  // namespace

// All three widths are set alike, which makes FieldMatchesDef insist on the exact width for a
// string field. A name longer than BDE_MAXNAME is cut. The new node takes next as its tail, so the
// caller goes on with the returned pointer as the list.
TFieldDef* NewFieldDef(const ShortStr& name, uint16_t type, uint16_t width, TFieldDef* next, uint16_t flags,
                       uint16_t decimals) {
  auto* def = new TFieldDef;
  def->Name = NewHeapStr(name.View().substr(0, BDE_MAXNAME));
  def->Type = type;
  def->Width = def->MinWidth = def->MaxWidth = width;
  def->Decimals = decimals;
  def->Flags = flags;
  def->Next = next;
  return def;
}

// Width is what a new table gets, while minimum and maximum are what an existing one may have.
// With width 30, minimum 20 and maximum 40, a field found 25 wide is accepted.
TFieldDef* NewStringFieldDef(const ShortStr& name, uint16_t width, uint16_t minimum, TFieldDef* next,
                             uint16_t flags, uint16_t maximum) {
  TFieldDef* def = NewFieldDef(name, BDE_FLD_STRING, width, next, flags, 0);
  def->MinWidth = minimum;
  def->MaxWidth = maximum;
  return def;
}

void FreeFieldDefs(TFieldDef*& list) {
  while (list) {
    // The successor must be read before the node is deleted. The caller's pointer ends up null, so
    // a second call does nothing.
    TFieldDef* next = list->NextDef();
    delete list;
    list = next;
  }
}

// Numbers the fields from 1 in list order. When several definitions qualify, the last one wins for
// memoField and keyName: ITKEY1 and ITKEY2 both flagged as keys give "ITKEY2". An empty list gives
// false.
bool FieldDefsToEngine(TFieldDef*& list, std::vector<BdeFieldDesc>& out, uint16_t& memoField, bool& hasAutoIncrement,
                       ShortStr& keyName) {
  out.clear();
  memoField = 0;
  hasAutoIncrement = false;
  keyName = ShortStr();
  uint16_t number = 0;
  for (TFieldDef* def = list; def; def = def->NextDef()) {
    BdeFieldDesc f{};
    f.fieldNum = ++number;
    ShortStr name = def->NameText();
    strncpy(f.name, name.Str().c_str(), BDE_MAXNAME);
    f.fieldType = def->Type;
    f.units1 = static_cast<int16_t>(def->Width);
    f.units2 = static_cast<int16_t>(def->Decimals);
    if (def->Flags & kFieldAutoIncrement) {
      f.subType = BDE_SUBTYPE_AUTOINC;
      hasAutoIncrement = true;
    }
    if (def->Type == BDE_FLD_BLOB) memoField = f.fieldNum;
    if (def->Flags & kFieldIsKey) keyName = name;
    out.push_back(f);
  }
  // The descriptors hold copies of the names by now, so the nodes can go.
  FreeFieldDefs(list);
  return !out.empty();
}

// Names are compared without upper-casing, unlike in AddMissingFields. For types other than
// strings the width plays no part.
bool FieldMatchesDef(const TFieldDef& def, const BdeFieldDesc& field) {
  if (def.NameText() != ShortStr(field.name) || def.Type != field.fieldType) return false;
  if (def.Type != BDE_FLD_STRING) return true;
  // With equal limits Width decides, not the limits themselves.
  if (def.MinWidth == def.MaxWidth) return field.units1 == def.Width;
  return field.units1 >= def.MinWidth && field.units1 <= def.MaxWidth;
}

// On false the sql text is left untouched, because the type is appended only at the end.
bool SqlTypeOfField(const BdeFieldDesc& field, ShortStr& sql, bool autoIncrementAllowed) {
  std::string type;
  // Where auto-increment is not allowed, such a field falls through to the switch and gets the
  // plain type of its fieldType.
  if (field.subType == BDE_SUBTYPE_AUTOINC && autoIncrementAllowed) {
    type = Sql(kSqlAutoInc);
  } else {
    switch (field.fieldType) {
      case BDE_FLD_STRING: type = WithNumbers(Sql(kSqlCharacter), {field.units1}); break;
      case BDE_FLD_DATE: type = Sql(kSqlDate); break;
      case BDE_FLD_LOGICAL: type = Sql(kSqlBoolean); break;
      case BDE_FLD_INT16:
      case BDE_FLD_UINT16: type = Sql(kSqlSmallInt); break;
      case BDE_FLD_INT32:
      case BDE_FLD_UINT32: type = Sql(kSqlInt); break;
      case BDE_FLD_FLOAT: type = WithNumbers(Sql(kSqlNumeric), {field.units1, field.units2}); break;
      case BDE_FLD_BCD: type = WithNumbers(Sql(kSqlDecimal), {field.units1, field.units2}); break;
      // Types without a case here, BDE_FLD_BLOB and BDE_FLD_BYTES among them, stop the callers
      // that build SQL.
      default: return false;
    }
  }
  if (type.empty()) return false;
  sql += type;
  return true;
}

uint16_t ExecSqlDirect(hBdeDb db, const char* sql) {
  return BdeGuarded([&] {
    hBdeStmt statement = 0;
    uint16_t rc = Bde().BdeQAlloc(db, &statement);
    if (rc != BDE_OK) return rc;
    rc = Bde().BdeQPrepare(statement, sql);
    if (rc == BDE_OK) rc = Bde().BdeQExec(statement, nullptr);
    // The statement is freed after a failed prepare or execution as well; rc keeps the result of
    // the step that failed, not that of the free.
    Bde().BdeQFree(&statement);
    return rc;
  });
}

bool CreateDbaseTable(uint8_t, hBdeDb db, const ShortStr& name, bool replace, const std::vector<BdeFieldDesc>& fields) {
  BdeTableDesc desc{};
  strncpy(desc.name, name.Str().c_str(), BDE_MAXPATH);
  strcpy(desc.driver, "DBASE");
  desc.fieldCount = static_cast<uint16_t>(fields.size());
  // The descriptor only points at the caller's fields, which must live until the create call has
  // returned.
  desc.fields = fields.data();
  return CheckBdeResult(BdeGuarded([&] { return Bde().BdeCreateTable(db, replace ? 1 : 0, &desc); }));
}

bool CreateTableFromDefs(uint8_t kind, hBdeDb db, const ShortStr& name, bool replace,
                         const std::vector<BdeFieldDesc>& fields) {
  if (kind == kDriverDbase) return CreateDbaseTable(kind, db, name, replace, fields);
  std::string sql = "CREATE TABLE \"" + name.Str() + "\" (";
  for (size_t i = 0; i < fields.size(); ++i) {
    if (i) sql += ", ";
    ShortStr type;
    // dBASE has already left above, so auto-increment is allowed here. A field without an SQL type
    // ends the function before any statement has run, and without an error message.
    if (!SqlTypeOfField(fields[i], type, true)) return false;
    sql += fields[i].name;
    sql += ' ';
    sql += type.Str();
  }
  sql += ")";
  // The longest statement let through has 2047 characters; a longer one is refused without a
  // message.
  if (sql.size() >= kCreateSqlMax) return false;
  uint16_t rc = ExecSqlDirect(db, sql.c_str());
  // The existing table is dropped only after a create has reported it, and the create is then run
  // once more. Without replace the BDE_TABLEEXISTS code goes on to CheckBdeResult.
  if (rc == BDE_TABLEEXISTS && replace) {
    std::string drop = "DROP TABLE " + SqlQuotedName(name.View());
    rc = ExecSqlDirect(db, drop.c_str());
    if (rc == BDE_OK) rc = ExecSqlDirect(db, sql.c_str());
  }
  return CheckBdeResult(rc);
}

// The cursor must be open on entry. After a result of 2 it may be open or already closed and 0,
// depending on the step that failed, so the caller must look at the variable before using it.
int AddMissingFields(uint8_t kind, hBdeDb db, const ShortStr& tableName, const ShortStr& sqlName, hBdeCur& cursor,
                     const std::vector<BdeFieldDesc>& wanted) {
  std::vector<BdeFieldDesc> have;
  if (!GetFieldDescs(cursor, have)) return 2;
  std::vector<const BdeFieldDesc*> missing;
  std::string names;
  for (const BdeFieldDesc& w : wanted) {
    bool found = false;
    // Only names are compared, ignoring case; a field that exists with another type or width
    // counts as present and is not changed.
    for (const BdeFieldDesc& h : have)
      if (UpperShort(ShortStr(h.name)) == UpperShort(ShortStr(w.name))) found = true;
    if (found) continue;
    missing.push_back(&w);
    if (!names.empty()) names += ", ";
    names += w.name;
  }
  if (missing.empty()) return 0;

  ShortStr fullName;
  TableFullName(db, DriverName(kind), tableName, fullName);
  if (!AskYesNo(nullptr, FormatShort2(LoadResString(kTextAddFieldsQuestion), fullName, ShortStr(names)).View(),
                BoxWarning))
    return 2;

  // Read while the cursor is still open, because the backup below needs the table name from props
  // after the close.
  BdeCursorProps props{};
  GetCursorProps(cursor, props);
  if (kind == kDriverParadox) {
    uint16_t rc = BdeGuarded([&] {
      return Bde().BdeRegenIndex(db, cursor, nullptr, nullptr, nullptr, nullptr, 0);
    });
    // A Paradox table without an index answers BDE_NOSUCHINDEX, which is no reason to stop.
    if (rc != BDE_OK && rc != BDE_NOSUCHINDEX && !CheckBdeResult(rc)) return 2;
  }
  // The table is altered by name through SQL, so this cursor must let go of it first. Setting the
  // variable to 0 keeps the caller from closing the handle a second time.
  BdeGuarded([&] { return Bde().BdeCloseCursor(&cursor); });
  cursor = 0;
  ShortStr backupName;
  MakeUniqueFileName(fullName, backupName);
  // No backup, no change: a failed copy ends the function while the table still has its old
  // structure.
  if (!BackupTableCopy(db, props, DriverName(kind), backupName)) return 2;

  std::string sql = WithTrailingBlank(ReplaceName(Sql(kSqlAlterTable), sqlName.Str()));
  // One statement adds all the fields. For two missing fields it holds the alter text, the first
  // add clause with its type, a comma, and the second clause with its type.
  bool first = true;
  for (const BdeFieldDesc* f : missing) {
    ShortStr type;
    if (!SqlTypeOfField(*f, type, kind != kDriverDbase)) return 2;
    if (!first) sql += ",";
    first = false;
    sql += WithTrailingBlank(ReplaceName(Sql(kSqlAdd), f->name));
    sql += type.Str();
  }
  return CheckBdeResult(ExecSqlDirect(db, sql.c_str())) ? 1 : 2;
}

// The engine's code is returned unreported, so the caller has to show or handle it. A zero
// database handle is answered here without an engine call.
uint16_t OpenTableCursor(uint8_t kind, hBdeDb db, const ShortStr& name, hBdeCur& cursor, bool readOnly,
                         bool exclusive, const ShortStr& indexName) {
  cursor = 0;
  if (!db) return BDE_INVALIDHNDL;
  std::string table = name.Str();
  std::string file;
  const char* index = nullptr;
  const char* tag = nullptr;
  std::string tagName = indexName.Str();
  // For dBASE the index is a tag in the file beside the table: table "ADDR" with index "NAME"
  // opens "ADDR.MDX" with tag "NAME". The strings are kept in locals because index and tag point
  // into them throughout the retries.
  if (!indexName.Empty() && kind == kDriverDbase) {
    file = table + ".MDX";
    index = file.c_str();
    tag = tagName.c_str();
  }
  bool uni = indexName.Empty();
  for (;;) {
    uint16_t rc = BdeGuarded([&] {
      return Bde().BdeOpenTable(db, table.c_str(), DriverName(kind), index, tag, 0,
                                readOnly ? BDE_READONLY : BDE_READWRITE, exclusive ? BDE_EXCLUSIVE : BDE_SHARED,
                                BDE_XLT_FIELD, uni ? 1 : 0, &cursor);
    });
    // The user may ask for another try as long as the table is locked; on a refusal the lock code
    // itself is returned.
    if ((rc == BDE_LOCKED || rc == BDE_FILELOCKED) && AskRetryLocked(nullptr)) continue;
    return rc;
  }
}

bool DropIndexReference(uint8_t kind, hBdeDb db, const ShortStr& name) {
  ShortStr full;
  TableFullName(db, DriverName(kind), name, full);
  if (kind == kDriverDbase) {
    FILE* f = fopen(full.Str().c_str(), "r+b");
    if (!f) return false;
    // Clears the lowest bit of the byte at offset 28 and keeps the others, so 3 becomes 2. The
    // second seek is needed because the read has moved on to offset 29, and C requires a
    // repositioning between reading and writing on the same stream.
    int b = fseek(f, 28, SEEK_SET) == 0 ? fgetc(f) : EOF;
    bool ok = b != EOF && fseek(f, 28, SEEK_SET) == 0 && fputc(b & ~1, f) != EOF;
    // fclose stands first so that it runs even after a failure; its result counts because buffered
    // data may be written only then.
    ok = fclose(f) == 0 && ok;
    return ok;
  }
  // For Paradox the index is a file of its own, with the table's name and the extension PX, and it
  // is deleted as a whole.
  ShortStr indexFile;
  ForceFileExt(full, "PX", indexFile);
  // an index file that is not there is no reference to drop
  if (DeleteFileA(indexFile.Str().c_str()) || GetLastError() == ERROR_FILE_NOT_FOUND) return true;
  ShowErrorBox(nullptr, FormatShort1(LoadResString(kTextCannotDeleteIndex), indexFile).View());
  return false;
}

// dBASE has a pack call of its own, while Paradox is packed by a restructure that asks for nothing
// else. A table in use by others gives an information box instead of the engine's error message.
bool PackTable(uint8_t kind, hBdeDb db, const ShortStr& name) {
  uint16_t rc;
  std::string table = name.Str();
  if (kind == kDriverDbase) {
    rc = BdeGuarded([&] { return Bde().BdePackTable(db, 0, table.c_str(), "DBASE", 0); });
  } else {
    BdeTableDesc desc{};
    strncpy(desc.name, table.c_str(), BDE_MAXPATH);
    strcpy(desc.driver, "PARADOX");
    desc.pack = 1;
    rc = BdeGuarded([&] { return Bde().BdeRestructure(db, &desc); });
  }
  if (rc == BDE_LOCKED || rc == BDE_FILELOCKED || rc == BDE_TABLEINUSE) {
    ShowInfoBox(nullptr, LoadResString(kTextPackTableBusy).View());
    return false;
  }
  return CheckBdeResult(rc);
}

// The meaning of count depends on the kind of index. For a Paradox primary index it is the number
// of leading fields: 3 gives key fields 1, 2, 3. For other indexes it is the number of the one key
// field: 3 gives fieldCount 1 and keyFields[0] 3.
void BuildIndexDesc(uint8_t kind, BdeIndexDesc& out, const ShortStr& indexName, bool primary, bool unique,
                    const ShortStr& keyExpression, uint16_t count) {
  out = BdeIndexDesc{};
  if (kind == kDriverParadox) {
    if (primary) {
      out.primary = 1;
      out.unique = 1;
      out.fieldCount = count > 16 ? 16 : count;
      for (uint16_t i = 0; i < out.fieldCount; ++i) out.keyFields[i] = uint16_t(i + 1);
    } else {
      strncpy(out.name, indexName.Str().c_str(), BDE_MAXPATH);
      out.fieldCount = 1;
      out.keyFields[0] = count;
    }
  } else {
    strncpy(out.tagName, indexName.Str().c_str(), BDE_MAXNAME);
    out.unique = unique ? 1 : 0;
    // A tag over an expression leaves fieldCount at 0 and ignores count. At most 220 characters of
    // the expression are taken.
    if (!keyExpression.Empty()) {
      strncpy(out.keyExpr, keyExpression.Str().c_str(), 220);
    } else {
      out.fieldCount = 1;
      out.keyFields[0] = count;
    }
  }
  out.maintained = 1;
}

bool AddIndex(uint8_t kind, hBdeDb db, hBdeCur cursor, bool primary, bool unique, const ShortStr& keyExpression,
              uint16_t count, const ShortStr& indexName) {
  BdeIndexDesc desc;
  BuildIndexDesc(kind, desc, indexName, primary, unique, keyExpression, count);
  return CheckBdeResult(BdeGuarded([&] { return Bde().BdeAddIndex(db, cursor, nullptr, nullptr, &desc); }));
}

// dBASE indexes are not compared at all and count as equal. For a primary index the name,
// maintenance and case settings are left out, and the key fields decide.
bool SameIndexDesc(uint8_t kind, const BdeIndexDesc& actual, const BdeIndexDesc& expected) {
  if (kind == kDriverDbase) return true;
  if (bool(actual.primary) != bool(expected.primary) || bool(actual.unique) != bool(expected.unique)) return false;
  if (!expected.primary) {
    if (UpperShort(ShortStr(actual.name)) != UpperShort(ShortStr(expected.name))) return false;
    if (bool(actual.maintained) != bool(expected.maintained)) return false;
    if (bool(actual.caseInsensitive) != bool(expected.caseInsensitive)) return false;
  }
  if (actual.fieldCount != expected.fieldCount) return false;
  // The order matters: key fields 1, 2 and 2, 1 make different indexes.
  for (uint16_t i = 0; i < actual.fieldCount && i < 16; ++i)
    if (actual.keyFields[i] != expected.keyFields[i]) return false;
  return true;
}

// The caller owns the returned cursor. An in-memory table gets no index, whatever unique and
// keyCount say.
hBdeCur CreateTempTable(hBdeDb db, const ShortStr& name, const std::vector<BdeFieldDesc>& fields, bool inMemory,
                        bool unique, uint16_t keyCount) {
  hBdeCur cursor = 0;
  uint16_t rc;
  if (inMemory) {
    rc = BdeGuarded([&] {
      return Bde().BdeCreateInMemTable(db, name.Str().c_str(), uint16_t(fields.size()), fields.data(), &cursor);
    });
  } else {
    BdeTableDesc desc{};
    strncpy(desc.name, name.Str().c_str(), BDE_MAXPATH);
    strcpy(desc.driver, "PARADOX");
    desc.fieldCount = static_cast<uint16_t>(fields.size());
    desc.fields = fields.data();
    // Declared outside the condition because desc.indexes points at it until the create call has
    // run. With keyCount 1 no index is made here, and the caller has to add it with AddIndex.
    BdeIndexDesc primary{};
    if (keyCount > 1) {
      BuildIndexDesc(kDriverParadox, primary, ShortStr(), true, unique, ShortStr(), keyCount);
      desc.indexCount = 1;
      desc.indexes = &primary;
    }
    rc = BdeGuarded([&] { return Bde().BdeCreateTempTable(db, &desc, &cursor); });
  }
  if (!CheckBdeResult(rc)) return 0;
  return cursor;
}

// When the engine cannot form the full name, the table name is handed back as given and no error
// is shown.
void TableFullName(hBdeDb db, const char* driver, const ShortStr& table, ShortStr& out) {
  char full[BDE_MAXPATH + 1] = {};
  if (BdeGuarded([&] { return Bde().BdeFormFullName(db, table.Str().c_str(), driver, full, sizeof full); }) == BDE_OK)
    out = ShortStr(full);
  else
    out = table;
}

void GetDatabaseFolder(hBdeDb db, ShortStr& out) {
  // Zeroed beforehand, so the folder comes out empty when the engine writes nothing; the result
  // code is not looked at.
  char folder[BDE_MAXPATH + 1] = {};
  BdeGuarded([&] { return Bde().BdeGetDirectory(db, folder, sizeof folder); });
  out = ShortStr(folder);
}

// An existing file of the backup name may be overwritten, so the caller picks a free name first,
// as AddMissingFields does with MakeUniqueFileName.
bool BackupTableCopy(hBdeDb db, const BdeCursorProps& props, const char* driver, const ShortStr& backupName) {
  return CheckBdeResult(BdeGuarded([&] {
    return Bde().BdeCopyTable(db, 1, props.tableName, driver, backupName.Str().c_str());
  }));
}

bool CountQueryRows(hBdeDb db, const char* sql, uint32_t& count) {
  count = 0;
  hBdeStmt statement = 0;
  hBdeCur cursor = 0;
  uint16_t rc = BdeGuarded([&] {
    uint16_t r = Bde().BdeQAlloc(db, &statement);
    if (r != BDE_OK) return r;
    r = Bde().BdeQPrepare(statement, sql);
    // The property belongs between prepare and execution, as it affects how the answer is made.
    if (r == BDE_OK) r = Bde().BdeSetProp(statement, BDE_PROP_STMT_LIVENESS, 2);
    if (r == BDE_OK) r = Bde().BdeQExec(statement, &cursor);
    // The answer cursor outlives its statement, so it is counted and closed separately below.
    Bde().BdeQFree(&statement);
    return r;
  });
  if (!CheckBdeResult(rc)) return false;
  BdeGuarded([&] { return Bde().BdeGetExactRecordCount(cursor, &count); });
  BdeGuarded([&] { return Bde().BdeCloseCursor(&cursor); });
  return true;
}

// Gives a quote character that does not occur in the text: a text with an apostrophe gets the
// double quote, one with a double quote gets the apostrophe. With both present the result is 0,
// which the caller must check before quoting.
char PickQuoteChar(const ShortStr& text) {
  bool hasDouble = text.View().find('"') != std::string_view::npos;
  bool hasSingle = text.View().find('\'') != std::string_view::npos;
  if (hasDouble && hasSingle) return 0;
  return hasDouble ? '\'' : '"';
}

void LoadSqlText(uint16_t number, ShortStr& out) { LoadResString(number, out); }

