// Table structure as the program's tables describe it in code: field and
// index definitions turned into tables on disk, existing tables checked
// against them and extended, indexes added and dropped, tables packed, and
// cursors opened with the right index.
#pragma once

#include <cstdint>
#include <vector>

#include "core/list_nodes.h"
#include "core/short_str.h"
#include "outside/bde/bde_api.h"

// Field definition flags.
enum : uint16_t {
  kFieldAutoIncrement = 0x0001,
  kFieldCarried = 0x0002,  // carried along, no effect here
  kFieldIsKey = 0x0004,
};

// One node of a field definition list. Lists are built front-first: each
// builder takes the list so far as its next, so the last definition built
// is the table's first field.
class TFieldDef : public TListNode {
 public:
  ~TFieldDef() noexcept(false) override { DisposeHeapStr(Name); }
  TFieldDef* NextDef() const { return static_cast<TFieldDef*>(Next); }
  ShortStr NameText() const { ShortStr s; HeapStrToShort(Name, s); return s; }

  HeapStr Name = nullptr;
  uint16_t Type = 0;
  uint16_t Width = 0;
  uint16_t MinWidth = 0;  // a string field accepts widths in
  uint16_t MaxWidth = 0;  // MinWidth..MaxWidth in an existing table
  uint16_t Decimals = 0;
  uint16_t Flags = 0;
};

TFieldDef* NewFieldDef(const ShortStr& name, uint16_t type, uint16_t width, TFieldDef* next, uint16_t flags,
                       uint16_t decimals);
TFieldDef* NewStringFieldDef(const ShortStr& name, uint16_t width, uint16_t minimum, TFieldDef* next,
                             uint16_t flags, uint16_t maximum);
void FreeFieldDefs(TFieldDef*& list);

// The engine descriptors of a list; the list is freed here in every case.
bool FieldDefsToEngine(TFieldDef*& list, std::vector<BdeFieldDesc>& out, uint16_t& memoField, bool& hasAutoIncrement,
                       ShortStr& keyName);
bool FieldMatchesDef(const TFieldDef& def, const BdeFieldDesc& field);
// Appends the field's SQL type; false for a type without one.
bool SqlTypeOfField(const BdeFieldDesc& field, ShortStr& sql, bool autoIncrementAllowed);

bool CreateTableFromDefs(uint8_t kind, hBdeDb db, const ShortStr& name, bool replace,
                         const std::vector<BdeFieldDesc>& fields);
bool CreateDbaseTable(uint8_t kind, hBdeDb db, const ShortStr& name, bool replace,
                      const std::vector<BdeFieldDesc>& fields);
// Runs a statement without an answer; 0x2B27 for an exception.
uint16_t ExecSqlDirect(hBdeDb db, const char* sql);

// 0 nothing to add, 1 fields added (the cursor is closed), 2 failure or
// refused. sqlName is the table's name as SQL writes it.
int AddMissingFields(uint8_t kind, hBdeDb db, const ShortStr& tableName, const ShortStr& sqlName, hBdeCur& cursor,
                     const std::vector<BdeFieldDesc>& wanted);

uint16_t OpenTableCursor(uint8_t kind, hBdeDb db, const ShortStr& name, hBdeCur& cursor, bool readOnly,
                         bool exclusive, const ShortStr& indexName);
bool DropIndexReference(uint8_t kind, hBdeDb db, const ShortStr& name);
bool PackTable(uint8_t kind, hBdeDb db, const ShortStr& name);

void BuildIndexDesc(uint8_t kind, BdeIndexDesc& out, const ShortStr& indexName, bool primary, bool unique,
                    const ShortStr& keyExpression, uint16_t count);
bool AddIndex(uint8_t kind, hBdeDb db, hBdeCur cursor, bool primary, bool unique, const ShortStr& keyExpression,
              uint16_t count, const ShortStr& indexName);
bool SameIndexDesc(uint8_t kind, const BdeIndexDesc& actual, const BdeIndexDesc& expected);

// A Paradox table of the descriptors, with a primary index over the first
// keyCount fields when keyCount is above 1; nil on failure.
hBdeCur CreateTempTable(hBdeDb db, const ShortStr& name, const std::vector<BdeFieldDesc>& fields, bool inMemory,
                        bool unique, uint16_t keyCount);

void TableFullName(hBdeDb db, const char* driver, const ShortStr& table, ShortStr& out);
void GetDatabaseFolder(hBdeDb db, ShortStr& out);
bool BackupTableCopy(hBdeDb db, const BdeCursorProps& props, const char* driver, const ShortStr& backupName);
bool CountQueryRows(hBdeDb db, const char* sql, uint32_t& count);

char PickQuoteChar(const ShortStr& text);
// A text of the program's own table (11700 to 11713: SQL words).
void LoadSqlText(uint16_t number, ShortStr& out);
