// The generic table object: open with structure and index repair, reads,
// SQL and direct writes, IDs and locks.
#include "db/tables/db_table.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/code_page.h"
#include "core/message_box.h"
#include "core/number_text.h"
#include "core/res_text.h"
#include "core/text_ops.h"
#include "core/utf8_text_stream.h"
#include "db/engine/bde_engine.h"
#include "db/engine/bde_fields.h"
#include "db/engine/bde_result.h"
#include "db/tables/table_undo_log.h"
#include "db/engine/bde_session.h"
#include "db/engine/table_structure.h"
#include "db/tables/event_ids.h"
#include "db/tables/money_text.h"
#include "db/tables/sql_literal.h"
#include "db/tables/sql_trace.h"

namespace {

// The system's own words (the source is UTF-8, the program's texts 1251).
constexpr const char* kCannotDoIt = "Невозможно выполнить действие";
constexpr const char* kServerError = "Ошибка сервера";
// Longest part of a failed statement put into the message box; the rest is cut off.
constexpr size_t kStatementShown = 255;
// Rows fetched by one block read of a scan. A block that comes back shorter ends the scan, so 150
// rows arrive as 64, 64 and 22.
constexpr uint32_t kScanBlock = 64;
// Tag names by index slot, 0 being the main index. Open uses them for dBASE tables; other tables
// derive their index names from the table and its fields.
const char* const kDbaseIndexNames[3] = {"MAININD", "LINKIND", "USER1IND"};

// The engine hands the table back as its 32-bit client data.
static_assert(sizeof(TDbTable*) == sizeof(uint32_t), "tables travel as 32-bit client data");

// The client data is the table pointer Open registered, so the object must stay at its address
// while it is open. Close takes the registration back before the cursor goes, and the callback
// itself does no more than mark the table as changed.
int BDEAPI TableChangedCallback(uint16_t kind, uint32_t clientData, void*) {
  if (kind == BDE_CB_TABLECHANGED && clientData) reinterpret_cast<TDbTable*>(clientData)->MarkChanged();
  return 0;
}

// Field names compare as UpperShort makes them, without the copies.
bool SameNameNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i] && UpCaseChar(a[i]) != UpCaseChar(b[i])) return false;
  return true;
}

}  // namespace

// ---- construction and open --------------------------------------------------

TDbTable::TDbTable(hBdeDb database, const ShortStr& name, uint16_t flags)
    : Database(database), TableName(name), Flags(flags) {
  // A dBASE table is always treated as holding OEM text, whether or not the caller passed that
  // flag.
  if (Flags & kTableDbase) Flags |= kTableOem;
}

// A virtual call from a destructor stays in this class, so this runs TDbTable's own Close. A
// derived table with handles of its own must release them in its own destructor.
TDbTable::~TDbTable() noexcept(false) { Close(); }

// Opening is a step apart from the constructor because Open is virtual: called from the base
// constructor it would not reach a derived table's override. With kTableNoOpen it reports success
// although no cursor exists yet.
bool TDbTable::Construct() {
  if (Flags & kTableNoOpen) return true;
  return Open((Flags & kTableCreateIfMissing) != 0);
}

// The definitions come from a blank record made just to be asked. The list stays valid after that
// record is deleted, and null means the table has no definitions to check or create itself from.
TFieldDef* TDbTable::FieldDescriptors() {
  TDbRecord* blank = BlankRecord();
  if (!blank) return nullptr;
  TFieldDef* list = blank->FieldList();
  delete blank;
  return list;
}

bool TDbTable::IndexDescriptors(int index, uint16_t& count, bool& unique, int maximum, ShortStr& keyExpression) {
  TDbRecord* blank = BlankRecord();
  if (!blank) return false;
  bool has = blank->IndexDescriptors(index, count, unique, maximum, keyExpression);
  delete blank;
  return has;
}

// Describes index slot 0 to 2 the way the record class wants it, in the engine's own form, so that
// SwitchCursorsToIndexes can compare it with what the table has. False means the slot has no
// index.
bool TDbTable::ExpectedIndex(int index, BdeIndexDesc& out) {
  uint16_t count = 0;
  bool unique = false;
  ShortStr expression;
  if (!IndexDescriptors(index, count, unique, 220, expression)) return false;
  BuildIndexDesc(DriverKind, out, IndexNames[index], index == 0, unique, expression, count);
  return true;
}

// Works in rounds: cursor 0 is opened, the structure checked, then each cursor is put on its
// index. Any repair on the way closes what is open and starts the next round from the top, so the
// later steps see a table in its repaired state.
bool TDbTable::Open(bool createIfMissing) {
  // Cursors can write only with kTableDirect set and kTableReadOnly clear. Otherwise changes go
  // through SQL and the cursors just read.
  bool readOnly = (Flags & kTableReadOnly) || !(Flags & kTableDirect);
  WarnOnLoss = 1;
  // The handles are overwritten here, not closed, so an open table must go through Close before it
  // is opened again.
  for (hBdeCur& c : Cursors) c = 0;
  KeyFieldNumber = 0;
  ReadingCursorNumber = 0;

  // driver kind
  if (Flags & kTableDbase) {
    DriverKind = kDriverDbase;
  } else {
    char driver[BDE_MAXNAME + 1] = {};
    uint16_t len = 0;
    uint16_t rc = BdeGuarded([&] { return Bde().BdeGetProp(Database, BDE_PROP_DB_DEFAULTDRIVER, driver, sizeof driver, &len); });
    if (rc == BDE_EXCEPTION) return false;
    // If the database gives no default driver, the table is taken as Paradox. Only an exception in
    // the engine ends the opening here.
    DriverKind = rc == BDE_OK && !IsNotDbaseDriver(ShortStr(driver)) ? kDriverDbase : kDriverParadox;
  }

  // the definitions, also for the names of the indexes
  std::vector<BdeFieldDesc> expected;
  TFieldDef* defs = FieldDescriptors();
  bool hasDefs = defs != nullptr;
  if (hasDefs) {
    bool autoInc = false;
    // Besides the engine's descriptors this yields the memo field's number and the key field's
    // name. The name outlives Close and is what the SQL statements use; the key's number is looked
    // up once the real fields are known.
    FieldDefsToEngine(defs, expected, MemoFieldNumber, autoInc, KeyFieldName);
    HasAutoIncrement = autoInc;
  }
  bool anyIndex = false;
  for (int i = 0; i < 3; ++i) {
    IndexNames[i] = ShortStr();
    uint16_t count = 0;
    bool unique = false;
    ShortStr expression;
    if (!IndexDescriptors(i, count, unique, 220, expression)) continue;
    anyIndex = true;
    // dBASE has fixed tag names. Otherwise slot 0 is named after the table, as CLIENTS.PX, and a
    // further index after the field its count points at: count 3 takes expected[2]. A count
    // outside the field list leaves the name empty.
    if (DriverKind == kDriverDbase) IndexNames[i] = kDbaseIndexNames[i];
    else if (i == 0) IndexNames[i] = TableName + ".PX";
    else if (count >= 1 && count <= expected.size()) IndexNames[i] = ShortStr(expected[count - 1].name);
  }
  ShortStr mainIndex = anyIndex ? ShortStr("MAININD") : ShortStr();

  // Creates the table from the record's definitions and fails when there are none. It makes no
  // indexes: each caller sets needIndexes, and the next round adds them.
  auto createTable = [&]() -> bool {
    if (!hasDefs) return false;
    bool replace = (Flags & kTableAlwaysCreate) != 0;
    if (!CreateTableFromDefs(DriverKind, Database, TableName, replace, expected)) return false;
    // The user is told of a new table only if creating it was not plainly asked for. With
    // createIfMissing alone and neither create flag set, the box appears unless the table is
    // quiet.
    bool asked = (Flags & kTableCreateIfMissing) || (createIfMissing && (Flags & kTableAlwaysCreate));
    if (!Quiet && !asked) ShowInfoBox(nullptr, (LoadResString(kTextTableCreated) + " " + TableName.View()).View());
    return true;
  };

  bool needIndexes = false;
  int indexRounds = 0;
  // The table is made before the first attempt to open it, so round 0 starts with the indexes
  // already due.
  if (Flags & kTableAlwaysCreate) {
    if (!createTable()) return false;
    needIndexes = anyIndex;
  }
  // each round follows a repair (created, extended, indexes made); a table
  // that still does not open after a few of them is given up
  constexpr int kOpenRounds = 6;
  // A missing table with createIfMissing takes two rounds: round 0 gets BDE_NOSUCHTABLE and
  // creates it, round 1 makes the indexes, opens the cursors and leaves the loop.
  for (int round = 0;; ++round) {
    if (round == kOpenRounds) {
      Close();
      return false;
    }
    if (needIndexes) {
      needIndexes = false;
      // Indexes are made at most twice in one Open, so an index that still counts as missing
      // afterwards ends the opening and does not repeat the work.
      if (++indexRounds > 2 || !CreateMissingIndexes()) return false;
    }
    // step: the cursor on the main index
    bool reopen = false;
    uint16_t rc = OpenTableCursor(DriverKind, Database, TableName, Cursors[0], readOnly, false, mainIndex);
    if ((rc == BDE_NOSUCHTABLE || rc == BDE_NOSUCHFILE) && createIfMissing) {
      if (!createTable()) return false;
      needIndexes = anyIndex;
      continue;
    }
    if (rc == BDE_NOSUCHINDEX || rc == BDE_INDEXOUTOFDATE) {
      // The broken index reference is dropped only with the user's consent, since the indexes have
      // to be built anew after it. A refusal, or a reference that cannot be dropped, leaves the
      // table closed.
      if (AskYesNo(nullptr, FormatShort1(LoadResString(kTextIndexMissing), TableName).View(), BoxQuestion) &&
          DropIndexReference(DriverKind, Database, TableName)) {
        needIndexes = true;
        continue;
      }
      return false;
    }
    if (rc != BDE_OK) {
      DbCheck(rc);
      if (!Cursors[0]) {
        if (!createTable()) {
          ShowErrorBox(nullptr, (LoadResString(kTextOpenFailed) + " " + TableName.View()).View());
          return false;
        }
        needIndexes = anyIndex;
        continue;
      }
    }
    if (hasDefs) {
      // A read-only opening cannot repair the structure, so it only compares. Count, order, type
      // and AcceptField must all agree; a difference clears StructureMatches but the table still
      // opens.
      if (readOnly) {
        std::vector<BdeFieldDesc> have;
        GetFieldDescs(Cursors[0], have);
        bool same = have.size() == expected.size();
        TFieldDef* list = FieldDescriptors();
        TFieldDef* def = list;
        for (size_t i = 0; same && i < have.size(); ++i, def = def ? def->NextDef() : nullptr)
          same = def && FieldMatchesDef(*def, have[i]) && AcceptField(have[i]);
        FreeFieldDefs(list);
        if (!same) StructureMatches = 0;
      } else {
        ShortStr sqlName;
        SqlTableName(sqlName);
        // The result 1 means fields were added, and the table must be opened again to show them; 2
        // means it could not be brought up to date. In both cases the cursor is closed first, as
        // it knows the old structure.
        int added = AddMissingFields(DriverKind, Database, TableName, sqlName, Cursors[0], expected);
        if (added == 2) {
          CloseCursorHandle(Cursors[0]);
          return false;
        }
        if (added == 1) {
          CloseCursorHandle(Cursors[0]);
          reopen = true;
        }
      }
    }
    if (reopen) continue;

    // step: every cursor on its index
    GetFieldDescs(Cursors[0], FieldDescs);
    bool anyMissing = false;
    if (!SwitchCursorsToIndexes(anyMissing)) {
      Close();
      return false;
    }
    // All cursors are closed before the indexes are made, because CreateMissingIndexes opens the
    // table with a cursor of its own.
    if (anyMissing) {
      Close();
      needIndexes = true;
      continue;
    }
    break;
  }

  // Looked up after the loop because Close, which a repair round may call, sets it to 0. Without a
  // key field it stays 0, and the searches by key then find nothing.
  KeyFieldNumber = KeyFieldName.Empty() ? 0 : FieldNumber(KeyFieldName);
  if (DriverKind == kDriverParadox)
    BdeGuarded([&] {
      return Bde().BdeRegisterCallBack(Cursors[0], BDE_CB_TABLECHANGED, reinterpret_cast<uint32_t>(this),
                                       &TableChangedCallback);
    });
  return true;
}

// Gives each named index its own cursor: slot 0 uses the main cursor, the others clones of it. A
// missing index is noted in anyMissing and the loop goes on; false is kept for errors that end the
// opening. A slot without an index keeps cursor 0, which is why key searches fall back to the main
// cursor.
bool TDbTable::SwitchCursorsToIndexes(bool& anyMissing) {
  anyMissing = false;
  std::string mdx = TableName.Str() + ".MDX";
  for (int i = 0; i < 3; ++i) {
    if (IndexNames[i].Empty()) continue;
    if (i > 0) {
      uint16_t rc = BdeGuarded([&] { return Bde().BdeCloneCursor(Cursors[0], 0, 0, &Cursors[i]); });
      if (!DbCheck(rc)) return false;
    }
    std::string name = IndexNames[i].Str();
    auto switchIndex = [&]() -> uint16_t {
      return BdeGuarded([&]() -> uint16_t {
        if (DriverKind == kDriverDbase) return Bde().BdeSwitchToIndex(Cursors[i], mdx.c_str(), name.c_str(), 0, 0);
        // The Paradox primary index is opened rather than switched to, and one that is already
        // open counts as success.
        if (i == 0) {
          uint16_t r = Bde().BdeOpenIndex(Cursors[i], nullptr, 0);
          return r == BDE_INDEXOPEN ? uint16_t(BDE_OK) : r;
        }
        return Bde().BdeSwitchToIndex(Cursors[i], name.c_str(), nullptr, uint16_t(i), 0);
      });
    };
    uint16_t rc = switchIndex();
    // An index out of date is rebuilt once and the switch tried again. The result of the rebuild
    // is not looked at, since the second switch shows whether it helped.
    if (rc == BDE_INDEXOUTOFDATE) {
      BdeGuarded([&] {
        return Bde().BdeRegenIndex(Database, Cursors[i], nullptr, nullptr, name.c_str(), nullptr, uint16_t(i));
      });
      rc = switchIndex();
    }
    if (rc == BDE_NOSUCHINDEX) {
      anyMissing = true;
      continue;
    }
    if (!DbCheck(rc)) return false;
    // compare with what the table asks for
    BdeIndexDesc want;
    // From here on the index is usable. If its wanted or its actual description cannot be had, the
    // comparison is skipped and the index is accepted as it is.
    if (!ExpectedIndex(i, want)) continue;
    BdeCursorProps props{};
    if (!GetCursorProps(Cursors[0], props) || props.indexCount == 0) continue;
    std::vector<BdeIndexDesc> have(props.indexCount);
    if (BdeGuarded([&] { return Bde().BdeGetIndexDescs(Cursors[0], have.data()); }) != BDE_OK) continue;
    const BdeIndexDesc* actual = nullptr;
    for (const BdeIndexDesc& h : have) {
      // The Paradox primary index is known by its primary mark. Others are matched without regard
      // to case by tag name, or by index name where there is no tag.
      if (i == 0 && DriverKind == kDriverParadox ? h.primary != 0
                                                 : UpperShort(ShortStr(h.tagName[0] ? h.tagName : h.name)) ==
                                                       UpperShort(IndexNames[i]))
        actual = &h;
    }
    if (actual && !SameIndexDesc(DriverKind, *actual, want) &&
        AskYesNo(nullptr, FormatShort1(LoadResString(kTextIndexDiffers), TableName).View(), BoxQuestion))
      anyMissing = true;
  }
  return true;
}

// Uses a cursor of its own, opened without an index, so the table's cursors take no part. It stops
// at the first index that cannot be made, and the cursor is closed either way.
bool TDbTable::CreateMissingIndexes() {
  hBdeCur cursor = 0;
  uint16_t rc = OpenTableCursor(DriverKind, Database, TableName, cursor, false, true, ShortStr());
  if (!DbCheck(rc)) return false;
  bool ok = true;
  for (int i = 0; i < 3 && ok; ++i) {
    uint16_t count = 0;
    bool unique = false;
    ShortStr expression;
    if (!IndexDescriptors(i, count, unique, 220, expression)) continue;
    // an index that is there already stays
    BdeCursorProps props{};
    // Read again for each slot because the pass before may have added an index, which changes the
    // count.
    GetCursorProps(cursor, props);
    std::vector<BdeIndexDesc> have(props.indexCount);
    bool present = false;
    if (props.indexCount && BdeGuarded([&] { return Bde().BdeGetIndexDescs(cursor, have.data()); }) == BDE_OK) {
      for (const BdeIndexDesc& h : have) {
        if (i == 0 && DriverKind == kDriverParadox) present = present || h.primary;
        else present = present || UpperShort(ShortStr(h.tagName[0] ? h.tagName : h.name)) == UpperShort(IndexNames[i]);
      }
    }
    if (present) continue;
    ok = AddIndex(DriverKind, Database, cursor, i == 0, unique, expression, count, IndexNames[i]);
  }
  CloseCursorHandle(cursor);
  return ok;
}

// The order matters: the kept statement goes first, then the callback while its cursor still
// lives, then the clones before the main cursor they were made from. The key field's name stays,
// so SQL by ID still works on a closed table.
void TDbTable::Close() {
  FreeKeptInsert();
  if (Cursors[0] && DriverKind == kDriverParadox)
    BdeGuarded([&] { return Bde().BdeRegisterCallBack(Cursors[0], BDE_CB_TABLECHANGED, 0, nullptr); });
  FieldDescs.clear();
  for (int i = 2; i >= 0; --i) CloseCursorHandle(Cursors[i]);
  KeyFieldNumber = 0;
}

void TDbTable::SetDatabase(hBdeDb database, bool readOnly) {
  // A prepared statement belongs to the database it was prepared in, so it goes before the handle
  // changes. Cursors already open are left alone; the new database and the read-only flag take
  // effect at the next Open.
  if (database != Database) FreeKeptInsert();
  Database = database;
  if (readOnly) Flags |= kTableReadOnly;
  else Flags &= ~kTableReadOnly;
}

// ---- checks and plain accessors ---------------------------------------------

bool TDbTable::DbCheck(uint16_t result) {
  if (CheckBdeResult(result)) return true;
  // Lets a derived table drop what an engine error makes doubtful; TBdeTable forgets its cached
  // row here.
  OnDbError(result);
  return false;
}

void TDbTable::DbException() { ShowDatabaseError(); }

uint32_t TDbTable::GetRecordCount() { return Cursors[0] ? CursorRecordCount(Cursors[0]) : 0; }

uint16_t TDbTable::FieldNumber(const ShortStr& name) const {
  // The names the program asks for are written as the table defines them:
  // found without upper-casing every name (the record reads ask per field).
  for (const BdeFieldDesc& d : FieldDescs)
    if (std::string_view(d.name) == name.View()) return d.fieldNum;
  // Reached only when no name matches letter for letter. Field numbers start at 1, so 0 can stand
  // for a field that is not there.
  ShortStr wanted = UpperShort(name);
  for (const BdeFieldDesc& d : FieldDescs)
    if (UpperShort(ShortStr(d.name)) == wanted) return d.fieldNum;
  return 0;
}

// Without a key field this still succeeds and leaves the ID at -1. RecordFromBuffer takes that as
// the sign to number the record by its place in the table. The index below needs FieldDescs to be
// in field number order.
bool TDbTable::KeyFieldValue(TPositionContext& context, int32_t& id) {
  id = kNewRecordId;
  if (KeyFieldNumber == 0 || KeyFieldNumber > FieldDescs.size() || !context.Buffer) return true;
  return GetIntFieldDesc(!NumbersAsFileText(context), context.Cursor ? context.Cursor : Cursors[0],
                         FieldDescs[KeyFieldNumber - 1], id, context.Buffer);
}

void TDbTable::SqlTableName(ShortStr& out) {
  char driver[BDE_MAXNAME + 1] = {};
  uint16_t len = 0;
  BdeGuarded([&] { return Bde().BdeGetProp(Database, BDE_PROP_DB_DEFAULTDRIVER, driver, sizeof driver, &len); });
  // The extension is added only where the database's default driver is another one than the
  // table's; otherwise the bare name already means this table.
  SqlNameWithExtension(out, UpperShort(ShortStr(driver)) != DriverName(DriverKind));
}

void TDbTable::SqlNameWithExtension(ShortStr& out, bool withExtension) {
  out = TableName;
  if (withExtension) {
    bool hasExtension = false;
    // Searches backwards and stops at the last backslash, so a dot in a folder name does not
    // count: C:\DATA.1\CLIENTS still gets its extension. A name with a path, drive or extension is
    // then quoted, as SQL would not take it bare.
    for (int i = out.Length() - 1; i >= 0 && out[i] != '\\' && !hasExtension; --i) hasExtension = out[i] == '.';
    if (!hasExtension) out += DriverKind == kDriverDbase ? ".DBF" : ".DB";
  }
  std::string_view v = out.View();
  if (v.find_first_of("\\:.") != std::string_view::npos) out = ShortStr(SqlQuotedName(v));
}

void TDbTable::TableFileName(ShortStr& out) {
  if (DriverKind > 4) {
    out = TableName;
    return;
  }
  TableFullName(Database, DriverName(DriverKind), TableName, out);
}

// A closed table, or one whose properties cannot be read, counts as read-only, so callers do not
// try to write to it.
bool TDbTable::IsOpenReadOnly() {
  if (!Cursors[0]) return true;
  BdeCursorProps props{};
  return !GetCursorProps(Cursors[0], props) || props.readOnly;
}

// Needs both answers: the engine must call the table shared and the cursor must not be exclusive.
// Any failure to find out counts as not shared.
bool TDbTable::IsTableShared() {
  if (!Cursors[0]) return false;
  uint8_t shared = 0;
  BdeCursorProps props{};
  if (BdeGuarded([&] { return Bde().BdeIsTableShared(Cursors[0], &shared); }) != BDE_OK) return false;
  return shared && GetCursorProps(Cursors[0], props) && !props.exclusive;
}

void TDbTable::SetServerTable(bool on) {
  if (on) Flags |= kTableServer;
  else Flags &= ~kTableServer;
}

// ---- reading ----------------------------------------------------------------

TDbRecord* TDbTable::NewRecord(TPositionContext& context) { return new TDbRecord(this, &context); }

// Reads the row the cursor stands on, without a lock and without moving. The caller owns the
// record; null means the read failed and the error has been reported.
TDbRecord* TDbTable::ReadCurrent(hBdeCur cursor, int32_t recordKind) {
  std::vector<uint8_t> buffer;
  if (!AllocRecordBuffer(cursor, buffer)) return nullptr;
  BdeRecProps props{};
  uint16_t rc = BdeGuarded([&] { return Bde().BdeGetRecord(cursor, BDE_NOLOCK, buffer.data(), &props); });
  if (!DbCheck(rc)) return nullptr;
  return RecordFromBuffer(cursor, buffer, props, recordKind);
}

TDbRecord* TDbTable::RecordFromBuffer(hBdeCur cursor, std::vector<uint8_t>& buffer, const BdeRecProps& props,
                                      int32_t recordKind) {
  TPositionContext context;
  context.RecProps = props;
  context.Buffer = buffer.data();
  context.Cursor = cursor;
  context.RecordKind = recordKind;
  TDbRecord* record = NewRecord(context);
  if (!record) return nullptr;
  record->Table = this;
  // The raw row is kept so that a later DirectWrite can start from it, and fields the record class
  // does not write keep their stored values.
  SaveRecordBuffer(*record, buffer.data(), uint16_t(buffer.size()));
  // The engine counts rows from 1, Position from 0. Without a key field a Paradox row also takes
  // the sequence number as its ID, so number 12 gives Position 11 and ID 12; a dBASE row takes its
  // physical record number.
  record->Position = int32_t(context.RecProps.seqNo) - 1;
  if (record->Id == kNewRecordId)
    record->Id = DriverKind == kDriverParadox ? int32_t(context.RecProps.seqNo) : int32_t(context.RecProps.physRecNo);
  return record;
}

// Finds the row on the key index's cursor, then moves the given cursor to the same row. The cursor
// keeps its own order, so stepping on from there follows that order and not the key's.
bool TDbTable::PositionToRecord(hBdeCur cursor, TDbRecord& record) {
  hBdeCur keyCursor = Cursors[KeyIndexNumber] ? Cursors[KeyIndexNumber] : Cursors[0];
  if (!keyCursor || KeyFieldNumber == 0) return false;
  if (!SeekIntKey(DriverKind != kDriverDbase, keyCursor, KeyFieldNumber, record.Id)) return false;
  if (cursor != keyCursor)
    return DbCheck(BdeGuarded([&] { return Bde().BdeSetToCursor(cursor, keyCursor); }));
  return true;
}

TDbRecord* TDbTable::FindByKey(int32_t id, int32_t recordKind) {
  hBdeCur keyCursor = Cursors[KeyIndexNumber] ? Cursors[KeyIndexNumber] : Cursors[0];
  if (!keyCursor || KeyFieldNumber == 0) return nullptr;
  if (!SeekIntKey(DriverKind != kDriverDbase, keyCursor, KeyFieldNumber, id)) return nullptr;
  // Another work place may delete the row between the look for its key and
  // its read: then it is not found, as if the look had come after.
  auto gone = [](uint16_t rc) { return rc == BDE_RECNOTFOUND || rc == BDE_NOCURRREC || rc == BDE_KEYORRECDELETED; };
  // The row is read through the main cursor so that its sequence number, and with it Position,
  // counts in the main order and not in that of the key index.
  if (keyCursor != Cursors[0]) {
    const uint16_t rc = BdeGuarded([&] { return Bde().BdeSetToCursor(Cursors[0], keyCursor); });
    if (gone(rc) || !DbCheck(rc)) return nullptr;
  }
  std::vector<uint8_t> buffer;
  if (!AllocRecordBuffer(Cursors[0], buffer)) return nullptr;
  BdeRecProps props{};
  const uint16_t rc = BdeGuarded([&] { return Bde().BdeGetRecord(Cursors[0], BDE_NOLOCK, buffer.data(), &props); });
  if (gone(rc) || !DbCheck(rc)) return nullptr;
  return RecordFromBuffer(Cursors[0], buffer, props, recordKind);
}

// Row number in the main order, counted from 0, or -1 if the key is not found or the engine cannot
// say. It moves the main cursor to that row.
int32_t TDbTable::KeyToSeqNo(int32_t id) {
  hBdeCur keyCursor = Cursors[KeyIndexNumber] ? Cursors[KeyIndexNumber] : Cursors[0];
  if (!keyCursor || KeyFieldNumber == 0) return -1;
  if (!SeekIntKey(DriverKind != kDriverDbase, keyCursor, KeyFieldNumber, id)) return -1;
  if (keyCursor != Cursors[0]) BdeGuarded([&] { return Bde().BdeSetToCursor(Cursors[0], keyCursor); });
  uint32_t seq = 0;
  if (!DbCheck(BdeGuarded([&] { return Bde().BdeGetSeqNo(Cursors[0], &seq); }))) return -1;
  return int32_t(seq) - 1;
}

// The step fetches the row without its properties, so ReadCurrent reads it once more to get the
// sequence number Position is made from. It works from wherever the main cursor stands, which the
// callers set first.
TDbRecord* TDbTable::ReadNeighbour(bool forward) {
  std::vector<uint8_t> buffer;
  if (!AllocRecordBuffer(Cursors[0], buffer)) return nullptr;
  uint16_t rc = BdeGuarded([&] {
    return forward ? Bde().BdeGetNextRecord(Cursors[0], BDE_NOLOCK, buffer.data(), nullptr)
                   : Bde().BdeGetPriorRecord(Cursors[0], BDE_NOLOCK, buffer.data(), nullptr);
  });
  return DbCheck(rc) ? ReadCurrent(Cursors[0], 0) : nullptr;
}

TDbRecord* TDbTable::FirstRecord() {
  if (!Cursors[0]) return nullptr;
  // This places the cursor before the first row, not on it, so one step forward yields the first
  // record. LastRecord does the same from behind the last row.
  BdeGuarded([&] { return Bde().BdeSetToBegin(Cursors[0]); });
  return ReadNeighbour(true);
}

TDbRecord* TDbTable::LastRecord() {
  if (!Cursors[0]) return nullptr;
  BdeGuarded([&] { return Bde().BdeSetToEnd(Cursors[0]); });
  return ReadNeighbour(false);
}

TDbRecord* TDbTable::NextRecord(TDbRecord& record) {
  // A record with a negative ID was never stored and so has no neighbour. The cursor is placed
  // afresh by key each time, because other reads may have moved it since.
  if (record.Id < 0 || !PositionToRecord(Cursors[0], record)) return nullptr;
  return ReadNeighbour(true);
}

TDbRecord* TDbTable::PriorRecord(TDbRecord& record) {
  if (record.Id < 0 || !PositionToRecord(Cursors[0], record)) return nullptr;
  return ReadNeighbour(false);
}

// Lets the record write its own key fields into an empty row, so a search needs no knowledge of
// the record class. The fresh flag matters: without it the base WriteFields leaves the key out for
// DriverKind 1.
bool TDbTable::FillKeyBuffer(hBdeCur cursor, TDbRecord& record, std::vector<uint8_t>& buffer) {
  if (!AllocRecordBuffer(cursor, buffer)) return false;
  BdeGuarded([&] { return Bde().BdeInitRecord(cursor, buffer.data()); });
  TPositionContext context;
  context.Cursor = cursor;
  context.Buffer = buffer.data();
  context.Flags = kContextKeyOnly | kContextFreshBuffer;
  return record.WriteFields(this, context);
}

bool TDbTable::SeekRecordKey(hBdeCur cursor, TDbRecord& record, uint16_t fields, uint16_t length) {
  std::vector<uint8_t> key;
  if (!cursor || !FillKeyBuffer(cursor, record, key)) return false;
  // Setting to a key leaves the cursor just before the matching row; the read after it steps onto
  // the row. A key that is not there is an ordinary answer and reports no error.
  uint16_t rc = BdeGuarded([&] { return Bde().BdeSetToKey(cursor, BDE_KEY_EQ, 0, fields, length, key.data()); });
  if (rc == BDE_RECNOTFOUND) return false;
  if (!DbCheck(rc)) return false;
  std::vector<uint8_t> buffer(key.size());
  rc = BdeGuarded([&] { return Bde().BdeGetNextRecord(cursor, BDE_NOLOCK, buffer.data(), nullptr); });
  return rc != BDE_EOF && rc != BDE_RECNOTFOUND && DbCheck(rc);
}

TDbRecord* TDbTable::FindByRecordKey(TDbRecord& record) {
  hBdeCur keyCursor = Cursors[KeyIndexNumber] ? Cursors[KeyIndexNumber] : Cursors[0];
  if (!SeekRecordKey(keyCursor, record, 0, 0)) return nullptr;
  if (keyCursor != Cursors[0] && !DbCheck(BdeGuarded([&] { return Bde().BdeSetToCursor(Cursors[0], keyCursor); })))
    return nullptr;
  return ReadCurrent(Cursors[0], 0);
}

// Both ends are built like search keys, with just the first fields of the index compared. The
// range then limits what this cursor shows until ResetRange lifts it.
bool TDbTable::SetRangeByRecords(hBdeCur cursor, TDbRecord& low, uint16_t fields, uint16_t, TDbRecord& high) {
  std::vector<uint8_t> lowKey, highKey;
  if (!cursor || !FillKeyBuffer(cursor, low, lowKey) || !FillKeyBuffer(cursor, high, highKey)) return false;
  return DbCheck(BdeGuarded([&] { return Bde().BdeSetRange(cursor, fields, lowKey.data(), 1, fields, highKey.data(), 1); }));
}

bool TDbTable::ResetRange() {
  bool ok = true;
  // The reset stands before the test of ok, so a failure on one cursor does not keep the others
  // from being reset.
  for (hBdeCur c : Cursors)
    if (c) ok = DbCheck(BdeGuarded([&] { return Bde().BdeResetRange(c); })) && ok;
  return ok;
}

// Sorts the rows of a dBASE file itself; for other tables there is nothing to do and it reports
// success. Names are taken up to lastIndex or the first empty one, and an unknown name stops it
// before the table is closed.
bool TDbTable::SortInPlace(const std::vector<ShortStr>& names, int lastIndex) {
  if (DriverKind != kDriverDbase) return true;
  std::vector<uint16_t> fields;
  for (int i = 0; i < int(names.size()) && i <= lastIndex && !names[i].Empty(); ++i) {
    uint16_t number = FieldNumber(names[i]);
    if (number == 0) return false;
    fields.push_back(number);
  }
  if (fields.empty()) return false;
  Close();
  uint16_t rc = BdeGuarded([&] {
    return Bde().BdeSortTable(Database, TableName.Str().c_str(), "DBASE", uint16_t(fields.size()), fields.data(), 0, 0);
  });
  bool sorted = DbCheck(rc);
  // The table is opened again even if the sort failed, so the caller does not lose its cursors;
  // the result is true only when both worked.
  return Open(false) && sorted;
}

void TDbTable::TableLanguageDriver(ShortStr& out) {
  BdeCursorProps props{};
  out = Cursors[0] && GetCursorProps(Cursors[0], props) ? ShortStr(props.languageDriver) : ShortStr();
}

void TDbTable::StepToNextRecord(TDbRecord*& record) {
  if (!record) return;
  // The next record is fetched first because the search starts from this record's ID. At the end
  // of the table the pointer becomes null, which ends a caller's loop.
  TDbRecord* next = NextRecord(*record);
  DisposeObject(record);
  record = next;
}

int32_t TDbTable::ScanRecords(const TRecordCallback& callback) { return ScanRecordsFrom(Cursors[0], callback, 0); }

// Hands each row to the callback until it returns true. The result is the ID of the record it
// stopped at, -1 if no row stopped it, or -2 if reading failed. It runs on a clone, so the given
// cursor does not move and the callback may use the table.
int32_t TDbTable::ScanRecordsFrom(hBdeCur cursor, const TRecordCallback& callback, int32_t recordKind) {
  if (!cursor) return -2;
  hBdeCur clone = 0;
  if (!DbCheck(BdeGuarded([&] { return Bde().BdeCloneCursor(cursor, 1, 1, &clone); }))) return -2;
  BdeCursorProps props{};
  GetCursorProps(clone, props);
  size_t size = props.recordSize ? props.recordSize : 1;
  std::vector<uint8_t> block(size * kScanBlock);
  BdeGuarded([&] { return Bde().BdeSetToBegin(clone); });
  int32_t result = -1;
  int32_t running = 0;
  for (bool done = false; !done;) {
    uint32_t count = kScanBlock;
    uint16_t rc = BdeGuarded([&] { return Bde().BdeReadBlock(clone, &count, block.data()); });
    if (rc != BDE_OK && rc != BDE_EOF) {
      DbCheck(rc);
      result = -2;
      break;
    }
    // A block cut short by the end of the table still holds rows, so they are handled before the
    // loop looks at the end. The running number also counts rows for which no record was made.
    for (uint32_t i = 0; i < count; ++i, ++running) {
      TPositionContext context;
      context.Buffer = block.data() + i * size;
      context.Cursor = clone;
      context.RecordKind = recordKind;
      TDbRecord* record = NewRecord(context);
      if (!record) continue;
      record->Table = this;
      // A block read gives no row properties, so the place comes from counting: the third row gets
      // Position 2 and, without a key, ID 3. Values the record class set itself are kept.
      if (record->Position < 0) record->Position = running;
      if (record->Id == kNewRecordId) record->Id = running + 1;
      bool stop = callback(*record);
      // The ID is taken after the callback and before the record is deleted. The callback must not
      // keep the pointer.
      int32_t id = record->Id;
      delete record;
      if (stop) {
        result = id;
        done = true;
        break;
      }
    }
    if (rc == BDE_EOF || count < kScanBlock) break;
  }
  CloseCursorHandle(clone);
  return result;
}

// The highest ID in the table, 0 if it has no key field, or no value if it could not be read.
// Callers must keep the last two apart: numbering from 0 after a failed read would give out IDs
// already used.
std::optional<int32_t> TDbTable::MaxId() {
  if (KeyFieldName.Empty()) return 0;
  ShortStr name;
  SqlTableName(name);
  return ColumnMaximum(name.Str(), KeyFieldName.Str());
}

std::optional<int32_t> TDbTable::ColumnMaximum(const std::string& sqlTable, const std::string& field,
                                               bool absentIsEmpty) {
  hBdeCur cursor = 0;
  const uint16_t rc = ExecStaticQuery("SELECT MAX(" + field + ") FROM " + sqlTable, cursor);
  // For callers to whom a table not created yet simply has no IDs; without the flag the same
  // result is reported as an error.
  if (absentIsEmpty && rc == BDE_NOSUCHTABLE) return 0;
  if (!DbCheck(rc) || !cursor) return std::nullopt;
  int32_t value = 0;
  std::vector<uint8_t> buffer;
  const bool read = AllocRecordBuffer(cursor, buffer) &&
                    DbCheck(BdeGuarded([&] { return Bde().BdeGetNextRecord(cursor, BDE_NOLOCK, buffer.data(), nullptr); })) &&
                    GetIntField(true, cursor, 1, value, buffer.data());
  CloseCursorHandle(cursor);
  if (!read) return std::nullopt;
  return value;
}

// Finds the highest value of several columns with one statement. UNION ALL keeps equal rows: two
// columns that both reach 40 give two rows, where a plain UNION would give one and fail the count
// below. Errors are not shown, the caller just gets no value.
std::optional<int32_t> TDbTable::ColumnsMaximum(const std::vector<std::pair<std::string, std::string>>& columns) {
  if (columns.empty()) return std::nullopt;
  std::string sql;
  for (const auto& [sqlTable, field] : columns) {
    if (!sql.empty()) sql += " UNION ALL ";
    sql += "SELECT MAX(" + field + ") FROM " + sqlTable;
  }
  hBdeCur cursor = 0;
  if (ExecStaticQuery(sql, cursor) != BDE_OK || !cursor) return std::nullopt;
  std::optional<int32_t> highest;
  size_t rows = 0;
  std::vector<uint8_t> buffer;
  if (AllocRecordBuffer(cursor, buffer)) {
    bool read = true;
    while (read && BdeGuarded([&] { return Bde().BdeGetNextRecord(cursor, BDE_NOLOCK, buffer.data(), nullptr); }) ==
                       BDE_OK) {
      int32_t value = 0;
      read = GetIntField(true, cursor, 1, value, buffer.data());
      highest = std::max(highest.value_or(value), value);
      ++rows;
    }
    // One row is due for each column. If any is missing or unreadable, the maximum found so far
    // may be too low, so it is thrown away.
    if (!read || rows != columns.size()) highest.reset();
  }
  CloseCursorHandle(cursor);
  return highest;
}

// ---- SQL ----------------------------------------------------------------------

uint16_t TDbTable::PrepareSql(const char* sql, uint32_t liveness, hBdeStmt& statement) {
  // The caller gets a live statement only together with BDE_OK and must free it then. If any step
  // after the allocation fails, the statement is freed here.
  statement = 0;
  return BdeGuarded([&]() -> uint16_t {
    uint16_t rc = Bde().BdeQAlloc(Database, &statement);
    if (rc != BDE_OK) return rc;
    rc = Bde().BdeQPrepare(statement, sql);
    if (rc == BDE_OK && liveness != 1) rc = Bde().BdeSetProp(statement, BDE_PROP_STMT_CONSTRAINED, 1);
    if (rc == BDE_OK) rc = Bde().BdeSetProp(statement, BDE_PROP_STMT_AUXQUERIES, 0);
    if (rc == BDE_OK) rc = Bde().BdeSetProp(statement, BDE_PROP_STMT_LIVENESS, liveness);
    if (rc != BDE_OK) Bde().BdeQFree(&statement);
    return rc;
  });
}

// The statement is freed at once, but the answer cursor stays usable and the caller has to close
// it. The result is handed back unreported, so the caller decides whether it is an error.
uint16_t TDbTable::ExecStaticQuery(const std::string& sql, hBdeCur& cursor) {
  cursor = 0;
  hBdeStmt statement = 0;
  uint16_t rc = PrepareSql(sql.c_str(), 2, statement);
  if (rc != BDE_OK) return rc;
  rc = BdeGuarded([&] { return Bde().BdeQExec(statement, &cursor); });
  BdeGuarded([&] { return Bde().BdeQFree(&statement); });
  return rc;
}

bool TDbTable::OpenQuery(const char* sql, hBdeCur& cursor) { return DbCheck(ExecStaticQuery(sql, cursor)); }

uint16_t TDbTable::ExecSqlLocal(const char* sql) {
  hBdeStmt statement = 0;
  uint16_t rc = PrepareSql(sql, 3, statement);
  if (rc != BDE_OK) return rc;
  rc = BdeGuarded([&] { return Bde().BdeQExec(statement, nullptr); });
  BdeGuarded([&] { return Bde().BdeQFree(&statement); });
  // The statement may have changed any row, so cached records are dropped whatever its result was.
  Flush();
  return rc;
}

// Runs one changing statement, on the server for a server table and otherwise on the local engine.
// Each statement runs under an ID: the caller's, or a new one if it passes kNewRecordId. If none
// can be had, nothing is run.
bool TDbTable::ExecSql(const char* sql, int32_t id) {
  TraceSqlStatement(sql);
  // Cleared for each statement, so that ShowFailedStatement judges by the latest one and not by an
  // earlier refusal.
  RefusedForHolder = false;
  if (IsServerTable()) {
    if (id == kNewRecordId) id = ServerGetAutoInc(TableName, 1);
    if (id == kNoIdAvailable) return false;
    ShortStr holder;
    uint16_t rc = ServerExecSql(TableName, id, sql, &holder);
    if (rc == BDE_OK) return true;
    if (rc == BDE_LOCKED && !holder.Empty()) {
      ShowTableInUseBy(TableName, holder);
      RefusedForHolder = true;
      return false;
    }
    // a failure of the server or the way to it is one box: no engine code
    if (rc == kServerFailureShown) return false;
    if (rc == 0xFFFF) {
      ShowInfoBox(nullptr, Utf8ToAnsi(kServerError));
      return false;
    }
    CheckBdeResult(rc);
    return false;
  }
  if (id == kNewRecordId) id = AllocateEventId(TableName, 1);
  if (id == kNoIdAvailable) return false;
  uint16_t rc = ExecSqlLocal(sql);
  // The outcome is recorded under the ID for a failed statement too, and before the error is
  // shown. Both calls are made before their results are combined, so neither can be skipped.
  bool saved = SaveEventResult(TableName, id, rc);
  bool accepted = DbCheck(rc);
  return saved && accepted;
}

void TDbTable::ForceRereadCursors() {
  // While rereads are deferred a request is only remembered; many changes in a row then cost a
  // single reread at the end.
  if (DeferRereads > 0) {
    RereadPending = true;
    return;
  }
  for (hBdeCur c : Cursors)
    if (c) BdeGuarded([&] { return Bde().BdeForceReread(c); });
}

void TDbTable::EndDeferredRereads() {
  // Deferrals nest: with a count of 2 the first call only lowers it to 1, and the second brings it
  // to 0 and does the one reread, if any was asked for meanwhile.
  if (DeferRereads > 0 && --DeferRereads > 0) return;
  if (!RereadPending) return;
  RereadPending = false;
  ForceRereadCursors();
}

void TDbTable::ShowFailedStatement(const std::string& sql) {
  // The user has already been told who holds the table, so the statement's text would add only a
  // second box.
  if (RefusedForHolder) return;
  ShowInfoBox(nullptr, std::string_view(sql).substr(0, kStatementShown));
}

// Has the record write its fields as name and value pairs instead of into a buffer. With keyFirst
// the ID is put in front, because WriteFields may leave it out.
bool TDbTable::BuildPairs(TDbRecord& record, std::vector<TSqlPair>& pairs, bool keyFirst) {
  pairs.clear();
  pairs.reserve(std::max<size_t>(FieldDescs.size() + 1, 8));
  if (keyFirst) pairs.push_back(TSqlPair{KeyFieldName, TSqlValue{BDE_PARAM_WHOLE, record.Id, {}}});
  TPositionContext context;
  context.Pairs = &pairs;
  if (!record.WriteFields(this, context)) return false;
  if (keyFirst)
    for (size_t i = 1; i < pairs.size(); ++i)
      if (SameNameNoCase(pairs[i].Name.View(), KeyFieldName.View())) {
        // The record wrote the key itself, so the pair in front goes, as a column may be named
        // only once: ID, NAME, ID becomes NAME, ID.
        pairs.erase(pairs.begin());
        break;
      }
  return true;
}

// The insert with its values written out as literals. It serves rows that are not bound to the
// kept statement, and the box that shows a failed insert.
std::string TDbTable::InsertStatementText(const std::vector<TSqlPair>& pairs) {
  ShortStr name;
  SqlTableName(name);
  std::string sql = "INSERT INTO " + name.Str() + " (";
  for (size_t i = 0; i < pairs.size(); ++i) {
    if (i) sql += ',';
    sql += pairs[i].Name.View();
  }
  sql += ") VALUES (";
  for (size_t i = 0; i < pairs.size(); ++i) {
    if (i) sql += ',';
    sql += SqlLiteralOf(pairs[i].Value);
  }
  sql += ')';
  return sql;
}

void TDbTable::FreeKeptInsert() {
  if (KeptInsert) BdeGuarded([&] { return Bde().BdeQFree(&KeptInsert); });
  KeptInsert = 0;
  KeptInsertColumns.clear();
  KeptInsertTable = ShortStr();
}

uint16_t TDbTable::RunKeptInsert(const std::vector<TSqlPair>& pairs) {
  // The kept statement fits only the same table, driver and columns in the same order. The values
  // are matched to the question marks by position, so another order would put them into the wrong
  // columns.
  bool same = KeptInsert && KeptInsertColumns.size() == pairs.size() && KeptInsertTable == TableName &&
              KeptInsertDriver == DriverKind;
  for (size_t i = 0; same && i < pairs.size(); ++i) same = KeptInsertColumns[i].View() == pairs[i].Name.View();
  if (!same) {
    FreeKeptInsert();
    // Named with its own extension: the statement then means this table
    // whatever the database's default driver, which is not asked every row.
    ShortStr name;
    SqlNameWithExtension(name, true);
    std::string sql = "INSERT INTO " + name.Str() + " (";
    for (size_t i = 0; i < pairs.size(); ++i) {
      if (i) sql += ',';
      sql += pairs[i].Name.View();
    }
    sql += ") VALUES (";
    for (size_t i = 0; i < pairs.size(); ++i) sql += i ? ",?" : "?";
    sql += ')';
    // A statement that cannot be prepared is given back as BDE_INVALIDHNDL, which WriteNewRecord
    // takes as not run and then sends the insert as text.
    if (PrepareSql(sql.c_str(), 3, KeptInsert) != BDE_OK) {
      KeptInsert = 0;
      return BDE_INVALIDHNDL;
    }
    for (const TSqlPair& p : pairs) KeptInsertColumns.push_back(p.Name);
    KeptInsertTable = TableName;
    KeptInsertDriver = DriverKind;
  }
  InsertParams.resize(pairs.size());
  for (size_t i = 0; i < pairs.size(); ++i) {
    const TSqlValue& v = pairs[i].Value;
    // The parameter points into the pair's own text without copying it, so the pairs must stay
    // unchanged until the statement has run.
    InsertParams[i] = BdeParam{v.Kind, 0, uint32_t(v.Text.size()), v.Number, v.Text.data()};
  }
  const uint16_t rc = BdeGuarded(
      [&] { return Bde().BdeQExecParams(KeptInsert, uint16_t(pairs.size()), InsertParams.data()); });
  // The statement went with its database: prepared again next time.
  if (rc == BDE_INVALIDHNDL) FreeKeptInsert();
  return rc;
}

// After a change by SQL the open cursors may still hold old rows, so they are made to reread
// before the cached records are dropped. On failure the statement is shown and both are left
// alone.
bool TDbTable::RunChange(const std::string& sql, int32_t id, bool notify) {
  if (!ExecSql(sql.c_str(), id)) {
    ShowFailedStatement(sql);
    return false;
  }
  ForceRereadCursors();
  if (notify) Flush();
  return true;
}

bool TDbTable::ExecSqlText(const char* sql) {
  if (!ExecSql(sql, kNewRecordId)) return false;
  TTableUndoLog::Statement(*this, {});
  return true;
}

bool TDbTable::ExecSqlWithUndo(const std::string& sql, const std::string& undoSql) {
  if (!ExecSql(sql.c_str(), kNewRecordId)) return false;
  // Logged only once the statement has succeeded, so the log holds no way back for a change that
  // never happened.
  TTableUndoLog::Statement(*this, undoSql);
  return true;
}

bool TDbTable::UpdateRecord(TDbRecord& record) {
  // The stored row is fetched before the write, since afterwards the old values are gone. It
  // enters the undo log only if the write succeeded; DeleteRecord follows the same order.
  std::shared_ptr<TDbRecord> before = TTableUndoLog::StoredRow(*this, record.Id);
  if (!WriteRecordChange(record)) return false;
  TTableUndoLog::Changed(*this, record.Id, std::move(before), false);
  return true;
}

bool TDbTable::WriteRecordChange(TDbRecord& record) {
  // In direct mode the row is written through the cursor. Otherwise an UPDATE is built from the
  // record's pairs, and the row is found by the ID in its WHERE part.
  if (IsDirectMode()) return DirectWrite(record, false) == kInsertOk;
  std::vector<TSqlPair> pairs;
  if (!BuildPairs(record, pairs)) return false;
  ShortStr name;
  SqlTableName(name);
  std::string sql = "UPDATE " + name.Str() + " SET ";
  for (size_t i = 0; i < pairs.size(); ++i) {
    if (i) sql += ",";
    sql += " " + pairs[i].Name.Str() + "=" + SqlLiteralOf(pairs[i].Value);
  }
  sql += " WHERE " + KeyFieldName.Str() + "=" + std::to_string(record.Id);
  return RunChange(sql, kNewRecordId, true);
}

bool TDbTable::DeleteRecord(TDbRecord& record, bool notify) {
  std::shared_ptr<TDbRecord> before = TTableUndoLog::StoredRow(*this, record.Id);
  if (!DeleteRowById(record.Id, notify)) return false;
  TTableUndoLog::Changed(*this, record.Id, std::move(before), true);
  return true;
}

bool TDbTable::DeleteRowById(int32_t id, bool notify) {
  // Without a key field no single row can be named, so nothing is deleted.
  if (KeyFieldName.Empty()) return false;
  ShortStr name;
  SqlTableName(name);
  std::string sql = "DELETE FROM " + name.Str() + " WHERE " + KeyFieldName.Str() + "=" + std::to_string(id);
  return RunChange(sql, kNewRecordId, notify);
}

// Puts a deleted row back under its old ID: no new number is drawn, and the key is forced into the
// pairs so that the ID is written. It makes no entry in the undo log itself.
bool TDbTable::RestoreRecord(TDbRecord& record) {
  if (KeyFieldName.Empty()) return false;
  std::vector<TSqlPair> pairs;
  if (!BuildPairs(record, pairs, true)) return false;
  return RunChange(InsertStatementText(pairs), kNewRecordId, true);
}

int TDbTable::AppendRecord(TDbRecord* record) { return record ? InsertRecord(*record) : kInsertFailed; }

bool TDbTable::PostRecord(TDbRecord* record) {
  if (!record) return false;
  // An ID of -1 marks a record not stored yet, which is inserted; any other ID updates the stored
  // row.
  if (record->Id == kNewRecordId) return AppendRecord(record) == kInsertOk;
  return UpdateRecord(*record);
}

int TDbTable::InsertRecord(TDbRecord& record) {
  const int result = WriteNewRecord(record);
  // The entry is made after the write because the record gets its new ID only there.
  if (result == kInsertOk) TTableUndoLog::Inserted(*this, record.Id);
  return result;
}

// Gives the record its number and writes it. In direct mode the row goes through the cursor,
// numbered from the table's own counter if OwnNumbering is on. Otherwise the shared numbering or
// the server gives the ID and the row goes in by SQL.
int TDbTable::WriteNewRecord(TDbRecord& record) {
  if (IsDirectMode()) {
    if (OwnNumbering) {
      if (KeepGivenIds) {
        if (record.Id == kNewRecordId || record.Id == kNoIdAvailable) return kInsertFailed;
      } else {
        if (!OwnCounterRead) {
          // The counter starts from the highest ID stored, read once: with 41 in the table the
          // first new record gets 42. If the maximum cannot be read the insert fails, as a guessed
          // start could repeat an ID.
          const std::optional<int32_t> largest = MaxId();
          if (!largest) return kInsertFailed;
          OwnCounter = *largest;
          OwnCounterRead = true;
        }
        record.Id = ++OwnCounter;
      }
      LastNewIdValue = record.Id;
    }
    return DirectWrite(record, true);
  }
  int32_t id = IsServerTable() ? ServerGetAutoInc(TableName, 1) : AllocateEventId(TableName, 1);
  LastNewIdValue = id;
  // No ID means no insert; an ID of 0 is no ID either (it is never made up
  // from the clock: two work places would collide).
  if (id == kNoIdAvailable || id == 0 || id < 0) {
    ShowInfoBox(nullptr, Utf8ToAnsi(kCannotDoIt));
    return kInsertFailed;
  }
  // Kept to be put back on each failure below. A new record then has ID -1 again, and PostRecord
  // would insert it on a second try and not update a row that does not exist.
  int32_t oldId = record.Id;
  record.Id = id;
  // Such a table does not number its rows itself, so the statement must carry the ID even if the
  // record class leaves it out.
  const bool keyFirst = DriverKind == kDriverParadox && !HasAutoIncrement && !KeyFieldName.Empty();
  std::vector<TSqlPair> pairs = std::move(SparePairs);
  // Returns the vector to the table on every way out of the method, so its memory serves the next
  // insert. While it is in use the spare one is empty, and an insert started meanwhile gets a
  // vector of its own.
  struct TKeepRoom {
    std::vector<TSqlPair>& Pairs;
    std::vector<TSqlPair>& Spare;
    ~TKeepRoom() { Spare = std::move(Pairs); }
  } keepRoom{pairs, SparePairs};
  if (!BuildPairs(record, pairs, keyFirst)) {
    record.Id = oldId;
    return kInsertFailed;
  }
  // Local rows go through the kept statement with their values bound; the
  // server's rows and traced statements as text.
  bool ran = false, done = false;
  if (!IsServerTable() && !SqlTraceServices.TraceStatement) {
    const uint16_t rc = RunKeptInsert(pairs);
    // These two results mean the statement could not be used at all, so the row is still to be
    // written and goes as text below. Any other result is final: sending the text too could insert
    // the row twice.
    ran = rc != BDE_INVALIDPARAM && rc != BDE_INVALIDHNDL;
    if (ran) {
      Flush();
      const bool saved = SaveEventResult(TableName, id, rc);
      done = DbCheck(rc) && saved;
    }
  }
  if (!ran) done = ExecSql(InsertStatementText(pairs).c_str(), id);
  if (!done) {
    record.Id = oldId;
    ShowFailedStatement(InsertStatementText(pairs));
    return kInsertFailed;
  }
  ForceRereadCursors();
  Flush();
  return kInsertOk;
}

// Writes one row through the main cursor, without SQL. The result tells a repeated key and a lock
// apart from other failures. A change first needs the cursor on the stored row; an insert does
// not.
int TDbTable::DirectWrite(TDbRecord& record, bool insert) {
  hBdeCur cursor = Cursors[0];
  if (!cursor) return kInsertFailed;
  if (!insert && !PositionToRecord(cursor, record)) return kInsertFailed;
  std::vector<uint8_t> buffer;
  if (!AllocRecordBuffer(cursor, buffer)) return kInsertFailed;
  TPositionContext context;
  context.Cursor = cursor;
  context.Buffer = buffer.data();
  // The saved row is used only if it came from this table with the same size. Otherwise the buffer
  // starts empty, and the flag tells WriteFields to put the key in as well.
  if (!RestoreRecordBuffer(record, this, buffer.data(), uint16_t(buffer.size()))) {
    BdeGuarded([&] { return Bde().BdeInitRecord(cursor, buffer.data()); });
    context.Flags |= kContextFreshBuffer;
  }
  if (MemoFieldNumber &&
      BdeGuarded([&] { return Bde().BdeOpenBlob(cursor, buffer.data(), MemoFieldNumber, BDE_READWRITE); }) != BDE_OK)
    MemoFieldNumber = 0;
  bool written = record.WriteFields(this, context);
  int result = kInsertFailed;
  if (written) {
    // Goes round again only when the row or file is locked and the user chooses to retry; every
    // other result leaves at the break.
    for (;;) {
      uint16_t rc = BdeGuarded([&] {
        return insert ? Bde().BdeInsertRecord(cursor, BDE_NOLOCK, buffer.data())
                      : Bde().BdeModifyRecord(cursor, buffer.data(), 1);
      });
      if (rc == BDE_KEYVIOL) {
        ShowErrorBox(nullptr, FormatShort1(LoadResString(kTextKeyViolation), TableName).View());
        result = kInsertKeyViolation;
      } else if (rc == BDE_LOCKED || rc == BDE_FILELOCKED) {
        if (AskRetryLocked(nullptr)) continue;
        result = kInsertLocked;
      } else {
        result = DbCheck(rc) ? kInsertOk : kInsertFailed;
      }
      break;
    }
  }
  if (MemoFieldNumber) BdeGuarded([&] { return Bde().BdeFreeBlob(cursor, buffer.data(), MemoFieldNumber); });
  Flush();
  if (result != kInsertOk) return result;
  // A change gives up the record's lock along with the write, so the flag must not claim it any
  // longer.
  record.Locked = 0;
  BdeRecProps props{};
  // Reads the row back so that the saved copy matches what is now stored, including anything the
  // engine filled in. If this read fails the write still counts as done, and the old copy stays.
  if (BdeGuarded([&] { return Bde().BdeGetRecord(cursor, BDE_NOLOCK, buffer.data(), &props); }) == BDE_OK) {
    SaveRecordBuffer(record, buffer.data(), uint16_t(buffer.size()));
    record.Table = this;
    if (KeyFieldNumber == 0) {
      record.Id = DriverKind == kDriverParadox ? int32_t(props.seqNo) : int32_t(props.physRecNo);
      record.Position = int32_t(props.seqNo) - 1;
    }
  }
  return kInsertOk;
}

// ---- numbering, locks, empty, pack ----------------------------------------------

bool TDbTable::CountPastOwnNumbers() {
  // Moves the shared numbering past the IDs this table already holds, so that it does not give one
  // of them out again. A failure is shown to the user.
  if (CountPastTableIds()) return true;
  ShowErrorBox(nullptr, LoadResString(kTextIdsNotCountedOn).View());
  return false;
}

void TDbTable::SetOwnNumbering(bool on, bool countedPast) {
  OwnNumbering = on;
  NumberingWork = 0;
  // Open derives the cursors' write access from kTableDirect, so the flag can take effect only by
  // closing and opening again.
  Close();
  if (on) Flags |= kTableDirect;
  else Flags &= ~kTableDirect;
  Open(false);
  // Numbers go on from the highest ID the table holds, read at the first new
  // record: by then the caller's table locks are taken (this reopening would
  // drop them, so it comes first) and a record another work place added
  // before them is counted.
  OwnCounterRead = false;
  // The shared numbering goes on past the numbers given meanwhile; the
  // other work places' rows of it stay (they may have it open).
  if (!on && !countedPast) CountPastOwnNumbers();
}

bool TDbTable::LockTable(bool noAsk) { return TakeTableLock(noAsk, BDE_WRITELOCK); }

bool TDbTable::LockTableForReading(bool noAsk) { return TakeTableLock(noAsk, BDE_READLOCK); }

bool TDbTable::UnlockTable() { return ReleaseTableLock(BDE_WRITELOCK); }

bool TDbTable::UnlockTableForReading() { return ReleaseTableLock(BDE_READLOCK); }

bool TDbTable::TakeTableLock(bool noAsk, uint16_t lockType) {
  if (IsServerTable()) {
    // The server keeps the table's locks as the locks of keys no record
    // takes, among the record locks of the table.
    for (;;) {
      // Made anew in each round because ServerLock uses the same string to return the holder's
      // name, which the question then shows.
      ShortStr name;
      SqlTableName(name);
      if (ServerLock(name, ServerTableLockKey(lockType), 0)) return true;
      if (noAsk || !AskRetryLockedBy(name)) return false;
    }
  }
  for (;;) {
    // A lock held by someone else is asked about again until it is free or the user gives up; with
    // noAsk the first refusal is final. Other errors are reported and not retried.
    uint16_t rc = BdeGuarded([&] { return Bde().BdeAcqTableLock(Cursors[0], lockType); });
    if (rc == BDE_EXCEPTION) return false;
    if (rc == BDE_LOCKED || rc == BDE_FILELOCKED) {
      if (noAsk) return false;
      if (AskRetryLocked(nullptr)) continue;
      return false;
    }
    return DbCheck(rc);
  }
}

bool TDbTable::ReleaseTableLock(uint16_t lockType) {
  if (IsServerTable()) {
    ShortStr name;
    SqlTableName(name);
    return ServerLock(name, ServerTableLockKey(lockType), 1);
  }
  uint16_t rc = BdeGuarded([&] { return Bde().BdeRelTableLock(Cursors[0], 0, lockType); });
  // A lock that was not held counts as released, so calling this twice does no harm and shows no
  // error.
  return rc == BDE_OK || rc == BDE_NOTABLELOCKED || DbCheck(rc);
}

// Locks the stored row and, if fresh is given, returns the row as it stands under the lock, so
// that the caller edits current values. On a refusal holder receives the name of whoever has it,
// cut to holderLength.
bool TDbTable::LockRecord(TDbRecord& record, ShortStr* holder, int holderLength, std::unique_ptr<TDbRecord>* fresh) {
  if (fresh) fresh->reset();
  if (IsServerTable()) {
    ShortStr name;
    SqlTableName(name);
    if (ServerLock(name, record.Id, 0)) {
      record.Locked = 1;
      // Read only after the lock is granted; a row read before could still be changed by someone
      // else.
      if (fresh) fresh->reset(FindByKey(record.Id, 0));
      return true;
    }
    name.CutAt(holderLength);
    if (holder) *holder = name;
    return false;
  }
  if (!PositionToRecord(Cursors[0], record)) return false;
  std::vector<uint8_t> buffer;
  if (!AllocRecordBuffer(Cursors[0], buffer)) return false;
  BdeRecProps props{};
  // Reading and locking are one call, so no change by another work place can slip in between the
  // two.
  uint16_t rc = BdeGuarded([&] { return Bde().BdeGetRecord(Cursors[0], BDE_WRITELOCK, buffer.data(), &props); });
  if (rc == BDE_OK || rc == BDE_ALREADYLOCKED) {
    record.Locked = 1;
    // For a row already locked by this session the buffer is not relied on and the row is read
    // again without a new lock.
    if (fresh) fresh->reset(rc == BDE_OK ? RecordFromBuffer(Cursors[0], buffer, props, 0) : ReadCurrent(Cursors[0], 0));
    return true;
  }
  if (rc == BDE_LOCKED || rc == BDE_FILELOCKED || rc == BDE_RECLOCKED) {
    ShortStr name;
    AskRetryLocked(&name);
    name.CutAt(holderLength);
    if (holder) *holder = name;
    return false;
  }
  DbCheck(rc);
  return false;
}

bool TDbTable::UnlockRecord(TDbRecord& record) {
  if (IsServerTable()) {
    ShortStr name;
    SqlTableName(name);
    bool ok = ServerLock(name, record.Id, 1);
    if (ok) record.Locked = 0;
    return ok;
  }
  if (!record.Locked) return true;
  // The engine releases the lock of the row the cursor stands on, so the cursor must first go back
  // to this record. If the row cannot be found, the record still counts as locked.
  if (!PositionToRecord(Cursors[0], record)) return false;
  uint16_t rc = BdeGuarded([&] { return Bde().BdeRelRecordLock(Cursors[0], 0); });
  if (rc == BDE_OK || rc == BDE_NOTABLELOCKED) {
    record.Locked = 0;
    return true;
  }
  return DbCheck(rc);
}

// On dBASE this succeeds without taking a lock; callers that need a real one there use
// LockExclusiveOfAnyKind. It must be paired with ReleaseLockExclusive, which likewise does nothing
// on dBASE.
bool TDbTable::LockExclusive() {
  if (DriverKind == kDriverDbase) return true;
  return LockExclusiveOfAnyKind();
}

bool TDbTable::LockExclusiveOfAnyKind() {
  const bool dbase = DriverKind == kDriverDbase;
  if (!DbCheck(BdeGuarded(
          [&] { return Bde().BdeAcqPersistTableLock(Database, TableName.Str().c_str(), dbase ? "DBASE" : "PARADOX"); })))
    return false;
  // Counted so that ReleaseExclusive gives back as many dBASE locks as were taken here: after two
  // holds, two releases reach the engine and a third just returns true.
  if (dbase) ++DbaseExclusiveHolds;
  return true;
}

bool TDbTable::ReleaseExclusive() {
  // On dBASE only what LockExclusiveOfAnyKind took.
  const bool dbase = DriverKind == kDriverDbase;
  if (dbase && DbaseExclusiveHolds == 0) return true;
  if (dbase) --DbaseExclusiveHolds;
  return DbCheck(BdeGuarded(
      [&] { return Bde().BdeRelPersistTableLock(Database, TableName.Str().c_str(), dbase ? "DBASE" : "PARADOX"); }));
}

bool TDbTable::ReleaseLockExclusive() {
  // LockExclusive took nothing on dBASE: a hold of any kind the session
  // has (a data load's) stays.
  return DriverKind == kDriverDbase || ReleaseExclusive();
}

// Finds out by trying: the lock is taken and given back at once, so the answer holds only for this
// moment.
bool TDbTable::CanLockExclusive() { return LockExclusive() && ReleaseLockExclusive(); }

bool TDbTable::CloseExclusive() {
  // The lock comes before the closing so that nobody else can get at the table in between. If it
  // is refused, the table stays open as it was.
  if (!LockExclusive()) return false;
  Close();
  return true;
}

bool TDbTable::ReopenAndRelease() {
  bool opened = Open(false);
  // Opened before the lock is released, again to leave no gap. The release is made even if the
  // opening failed, or the table would stay locked for everyone.
  return ReleaseLockExclusive() && opened;
}

// Packs under the exclusive lock and leaves the table as it found it. A table that was closed is
// packed without this lock and stays closed.
bool TDbTable::PackTableObject() {
  bool wasOpen = Cursors[0] != 0;
  if (wasOpen && !CloseExclusive()) return false;
  bool ok = PackTable(DriverKind, Database, TableName);
  if (wasOpen) ReopenAndRelease();
  return ok;
}

bool TDbTable::EmptyAsk() {
  // An empty table needs no question. The second button is the default, so pressing Enter does not
  // delete the rows.
  if (GetRecordCount() > 0 &&
      !AskYesNo(nullptr, FormatShort1(LoadResString(kTextEmptyTableQuestion), TableName).View(),
                BoxQuestion | BoxDefaultSecond))
    return false;
  return Empty();
}

// Deletes all rows by SQL. A local table is locked and closed for it, which works because the lock
// and the SQL name depend only on the database and the table's name. It is opened again even if
// the deletion failed; a server table is not closed at all.
bool TDbTable::Empty() {
  bool local = !IsServerTable();
  if (local && !CloseExclusive()) return false;
  ShortStr name;
  SqlTableName(name);
  std::string sql = "DELETE FROM " + name.Str();
  bool ok = ExecSql(sql.c_str(), kNewRecordId);
  if (!ok) ShowErrorBox(nullptr, LoadResString(kTextEmptyFailed).View());
  if (local) ReopenAndRelease();
  return ok;
}
