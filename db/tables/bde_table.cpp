// The engine table with selection (see bde_table.h).
#include "db/tables/bde_table.h"

#include <cstring>

#include "core/message_box.h"
#include "core/res_text.h"
#include "core/temp_objects.h"
#include "db/engine/bde_engine.h"
#include "db/engine/bde_fields.h"
#include "db/engine/bde_result.h"
#include "db/engine/bde_session.h"
#include "ui/waiter.h"

namespace {


// Gives a table numbered rows through an answer cursor: a clone of cursor 0, the result of a
// selection statement, or an in-memory list of the keys that passed the filter object. Open
// prepares the statement, Reselect and BuildAnswer make the answer and its Reader, and rows read
// there are turned into table records. ReleaseAnswer takes the answer down again before a rebuild,
// and closes the separate auxiliary query with it. While UpdateCounter is above 0, Reselect only
// marks the rebuild, and the outermost EndTableUpdateEx carries it out or drops it.
const char* DriverOf(const TDbTable& table) { return table.DriverKind == kDriverDbase ? "DBASE" : "PARADOX"; }

}  // namespace

TBdeTable::TBdeTable(hBdeDb database, const ShortStr& name, uint16_t flags) : TDbTable(database, name, flags) {}

TBdeTable::~TBdeTable() noexcept(false) {
  ReleaseAnswer();
  FreeSelection();
  PendingDeletions.clear();
}

void TBdeTable::FreeSelection() {
  if (SelectionStatement) BdeGuarded([&] { return Bde().BdeQFree(&SelectionStatement); });
  SelectionStatement = 0;
}

// With no selection reported here, OpenSelection leaves SelectionMode at 0 and BuildAnswer clones
// cursor 0.
bool TBdeTable::GetSelectionSql(std::string&, bool&) { return false; }

bool TBdeTable::GetIntFieldOfAnswer(hBdeCur cursor, uint16_t field, int32_t& value, const void* buffer) {
  return GetIntFieldOf(cursor, field, buffer, value);
}

bool TBdeTable::Open(bool createIfMissing) {
  CachedRow = -1;
  AnswerCursor = 0;
  if (!TDbTable::Open(createIfMissing)) return false;
  if (OpenSelection()) return true;
  Close();
  return false;
}

void TBdeTable::Close() {
  ReleaseAnswer();
  FreeSelection();
  TDbTable::Close();
}

// In a selection the key's place in the table is not its place in the answer, so no number is
// given.
int32_t TBdeTable::KeyToSeqNo(int32_t id) { return SelectionMode ? -1 : TDbTable::KeyToSeqNo(id); }

bool TBdeTable::OpenSelection() {
  std::string text;
  bool failed = false;
  FreeSelection();
  if (GetSelectionSql(text, failed)) {
    SelectionMode = 1;
    if (failed) ShowWarningBox(nullptr, LoadResString(kTextSelectionFallback).View());
    else if (PrepareSql(text.c_str(), 2, SelectionStatement) != BDE_OK) SelectionStatement = 0;
  } else {
    SelectionMode = 0;
  }
  return Reselect();
}

// Updates nest: with UpdateCounter at 2 the first call only lowers it to 1, and the second reaches
// 0 and rebuilds if a rebuild was marked. With drop the mark is discarded.
void TBdeTable::EndTableUpdateEx(bool drop) {
  if (UpdateCounter > 0) --UpdateCounter;
  if (UpdateCounter > 0) return;
  if (PendingRebuild && !drop) {
    PendingRebuild = 0;
    Reselect();
  }
  PendingRebuild = 0;
}

// True during an open update means put off, not rebuilt: the old answer stays in place until the
// update ends.
bool TBdeTable::Reselect() {
  if (UpdateCounter > 0) {
    PendingRebuild = 1;
    return true;
  }
  ReleaseAnswer();
  return BuildAnswer();
}

// Tries the statement first, then the key list, then the plain table. Falling back to the plain
// table still counts as success, so a caller that must know whether the selection holds has to
// look at SelectionMode afterwards.
bool TBdeTable::BuildAnswer() {
  ReleaseAnswer();
  if (UpdateCounter > 0) return true;
  ++Rebuilds;
  bool executed = false, exact = false, plain = !SelectionMode;
  if (SelectionMode && SelectionStatement) {
    TWaiter* waiter = ShowWaiter(0, kTextSelecting, 0x6001);
    uint16_t rc = BdeGuarded([&] { return Bde().BdeQExec(SelectionStatement, &AnswerCursor); });
    DisposeObject(waiter);
    // These two codes lead on to the key list, since plain stays false. Any other failure skips
    // the key list and shows the plain table.
    if (rc == BDE_QRYEMPTY || rc == BDE_QRYNOTSUPPORTED) {
      ShowWarningBox(nullptr, LoadResString(kTextSelectionFallback).View());
      AnswerCursor = 0;
    } else if (CheckBdeResult(rc)) {
      executed = true;
    } else {
      AnswerCursor = 0;
      plain = true;
    }
  }
  if (SelectionMode && !executed && !plain) {
    if (BuildKeyList(GetFilterObject())) exact = true;
    else plain = true;
  }
  if (plain) {
    // The mode must follow the fallback, because AnswerIsTable and RowOfRecord rely on it to treat
    // row numbers as table positions.
    SelectionMode = 0;
    if (!Cursor0() ||
        !CheckBdeResult(BdeGuarded([&] { return Bde().BdeCloneCursor(Cursor0(), 1, 0, &AnswerCursor); }))) {
      AnswerCursor = 0;
      return false;
    }
  }
  if (SelectionMode && executed && !InstantiateAnswer()) return false;
  Reader = TAnswerCursor::Create(Database, exact, AnswerCursor);
  if (!Reader) return false;
  ExactCount = exact;
  // The number is 0 when the answer lacks the key field; ReadRecordAt then goes by position
  // instead of by key.
  AnswerKeyField = Reader->FieldNumber(KeyFieldName);
  if (hBdeFilter filter = GetAnswerFilter(AnswerCursor)) Reader->SetFilter(filter);
  return true;
}

bool TBdeTable::InstantiateAnswer() {
  ShortStr name;
  if (!MakeTempFileName(1, name)) return false;
  DeleteFileA((name.Str() + ".tmp").c_str());
  hBdeCur table = 0;
  uint16_t rc = BdeGuarded([&] {
    return Bde().BdeQInstantiateAnswer(SelectionStatement, AnswerCursor, name.Str().c_str(), DriverOf(*this), 1, &table);
  });
  if (!CheckBdeResult(rc)) {
    CloseCursorHandle(AnswerCursor);
    return false;
  }
  AnswerCursor = table;
  // The name is kept with its extension so that DeleteAnswerTable can remove the table once the
  // cursor is closed.
  AnswerTableName = ShortStr(name.Str() + (DriverKind == kDriverDbase ? ".DBF" : ".DB"));
  return true;
}

void TBdeTable::CloseAuxiliary() {
  AuxReader.reset();
  if (AuxCursor) CloseCursorHandle(AuxCursor);
  AuxCursor = 0;
}

// The order matters: the readers use the cursors without owning them, so they go first, and the
// cursor must be closed before its temporary table can be deleted.
void TBdeTable::ReleaseAnswer() {
  CachedRow = -1;
  CloseAuxiliary();
  Reader.reset();
  if (AnswerCursor) CloseCursorHandle(AnswerCursor);
  AnswerCursor = 0;
  DeleteAnswerTable();
  AnswerKeyField = 0;
  ExactCount = 0;
}

void TBdeTable::DeleteAnswerTable() {
  std::vector<ShortStr> still;
  // Tables that were still in use at an earlier release get another try here. Only those still in
  // use stay on the list; any other result takes the name off it.
  for (const ShortStr& name : PendingDeletions) {
    uint16_t rc = BdeGuarded([&] { return Bde().BdeDeleteTable(Database, name.Str().c_str(), DriverOf(*this)); });
    if (rc == BDE_STILLINUSE) still.push_back(name);
  }
  PendingDeletions = std::move(still);
  if (AnswerTableName.Empty()) return;
  uint16_t rc =
      BdeGuarded([&] { return Bde().BdeDeleteTable(Database, AnswerTableName.Str().c_str(), DriverOf(*this)); });
  if (rc == BDE_STILLINUSE) PendingDeletions.push_back(AnswerTableName);
  else if (rc != BDE_OK && rc != BDE_NOSUCHTABLE && rc != BDE_NOSUCHFILE) CheckBdeResult(rc);
  AnswerTableName = ShortStr();
}

// Fills a one-column in-memory table with the IDs of the records that pass the filter, in the
// order of the scan. False means there is no list, and AnswerCursor is then 0.
bool TBdeTable::BuildKeyList(TRecordFilter* filter) {
  if (!filter || !filter->IsReady() || KeyFieldName.Empty()) return false;
  BdeFieldDesc field{};
  field.fieldNum = 1;
  // The column carries the key field's name, so that BuildAnswer finds it again through
  // FieldNumber.
  std::strncpy(field.name, KeyFieldName.Str().c_str(), BDE_MAXNAME);
  field.fieldType = BDE_FLD_INT32;
  field.units1 = 12;
  ShortStr name;
  if (!MakeTempFileName(1, name)) return false;
  if (!CheckBdeResult(BdeGuarded(
          [&] { return Bde().BdeCreateInMemTable(Database, name.Str().c_str(), 1, &field, &AnswerCursor); }))) {
    AnswerCursor = 0;
    return false;
  }
  std::vector<uint8_t> buffer;
  if (!AllocRecordBuffer(AnswerCursor, buffer)) {
    ReleaseAnswer();
    return false;
  }
  TWaiter* waiter = ShowWaiter(int32_t(GetRecordCount()), kTextSelecting, 0x8001);
  int32_t number = 0;
  bool failed = false;
  int32_t scan = ScanRecords([&](TDbRecord& record) {
    if (filter->Passes(record, number)) {
      int32_t id = record.Id;
      // The three engine calls form a chain: the first one that fails stops it, and its code is
      // the one reported.
      uint16_t rc = BdeGuarded([&]() -> uint16_t {
        uint16_t r = Bde().BdeInitRecord(AnswerCursor, buffer.data());
        if (r == BDE_OK) r = Bde().BdePutField(AnswerCursor, 1, buffer.data(), &id);
        if (r == BDE_OK) r = Bde().BdeInsertRecord(AnswerCursor, BDE_NOLOCK, buffer.data());
        return r;
      });
      if (!CheckBdeResult(rc)) failed = true;
    }
    // Each scanned record counts, passed or not, so the filter gets the record's place in the scan
    // and the waiter shows progress over the whole table.
    ++number;
    return failed || !WaiterStep(waiter, number);
  });
  DisposeObject(waiter);
  // Anything but -1 is taken as a scan stopped early. A partial list is thrown away, since it
  // would look like a complete selection.
  if (scan != -1 || failed) {
    ReleaseAnswer();
    return false;
  }
  return true;
}

int32_t TBdeTable::RowCount() { return Reader ? Reader->RecordCount() : 0; }

TDbRecord* TBdeTable::GetRecordAt(int32_t row, int32_t recordKind) {
  int32_t position = 0;
  return GetRecordAtEx(row, position, recordKind);
}

// Without a record, position is the table's record count, one past the last place, and CachedRow
// keeps its value. The caller owns the record it gets.
TDbRecord* TBdeTable::GetRecordAtEx(int32_t row, int32_t& position, int32_t recordKind) {
  TDbRecord* record = row >= 0 && row < RowCount() ? ReadRecordAt(row, recordKind) : nullptr;
  if (!record) {
    position = int32_t(GetRecordCount());
    return nullptr;
  }
  position = record->Position;
  CachedRow = row;
  return record;
}

// Takes one of three ways: by position when the answer has no key field, straight from the
// answer's buffer when the answer is the unfiltered table and the copy serves, and otherwise by
// the key read from the answer.
TDbRecord* TBdeTable::ReadRecordAt(int32_t row, int32_t recordKind) {
  if (!AnswerKeyField) return FetchRecordAt(row, recordKind);
  if (!Reader->ReadAt(row)) return nullptr;
  if (AnswerIsTable() && AnswerCopyServes(recordKind)) return RecordOfAnswer(row, recordKind);
  int32_t key = 0;
  if (!GetIntFieldOfAnswer(Reader->Cursor, AnswerKeyField, key, Reader->Buffer.data())) return nullptr;
  return FindByKey(key, recordKind);
}

bool TBdeTable::AnswerIsTable() const { return !SelectionMode && Reader && !Reader->Filter; }

TDbRecord* TBdeTable::RecordOfAnswer(int32_t row, int32_t recordKind) {
  // The answer is a clone of cursor 0: the same fields, buffer layout and
  // order, so the row's place in the answer is its place in the table.
  TPositionContext context;
  context.Buffer = Reader->Buffer.data();
  context.Cursor = Reader->Cursor;
  context.RecordKind = recordKind;
  TDbRecord* record = NewRecord(context);
  if (!record) return nullptr;
  record->Table = this;
  SaveRecordBuffer(*record, Reader->Buffer.data(), uint16_t(Reader->Buffer.size()));
  record->Position = row;
  return record;
}

TDbRecord* TBdeTable::FetchRecordAt(int32_t row, int32_t recordKind) {
  hBdeCur cursor = Cursor0();
  std::vector<uint8_t> buffer;
  if (!cursor || !AllocRecordBuffer(cursor, buffer)) return nullptr;
  BdeGuarded([&] { return Bde().BdeSetToBegin(cursor); });
  uint16_t rc =
      BdeGuarded([&] { return Bde().BdeGetRelativeRecord(cursor, row + 1, BDE_NOLOCK, buffer.data(), nullptr); });
  return rc == BDE_OK ? ReadCurrent(cursor, recordKind) : nullptr;
}

// A record that is not shown gives the row count in a selection and -1 in a plain table; a
// negative Id gives the row count in both. In an unfiltered table a record with Position 12 gives
// 12 without a search.
int32_t TBdeTable::RowOfRecord(const TDbRecord& record) {
  int32_t rows = RowCount();
  bool selection = SelectionMode != 0;
  if (record.Id < 0) return rows;
  // A filtered answer (the work places a user sees) leaves out rows: the
  // table position is then no row number.
  const bool filtered = Reader && Reader->Filter;
  if (!selection && !filtered && record.Position >= 0) return record.Position;
  for (int32_t row = 0; row < rows && AnswerKeyField; ++row) {
    int32_t key = 0;
    if (Reader->ReadAt(row) && GetIntFieldOfAnswer(Reader->Cursor, AnswerKeyField, key, Reader->Buffer.data()) &&
        key == record.Id)
      return row;
  }
  return selection ? rows : -1;
}

void TBdeTable::FlushRecordCache() {
  if (Reader) Reader->InvalidateCount();
  if (AuxReader) AuxReader->InvalidateCount();
  // The answer of a selection is a fixed copy and must be made anew to show changes. During an
  // open update this only marks the rebuild.
  if (IsSelectionActive() || (SelectionMode && UpdateCounter > 0)) Reselect();
  CachedRow = -1;
}

void TBdeTable::DeleteShownRecords() {
  if (!SelectionMode) {
    EmptyAsk();
    return;
  }
  // The open update keeps Reselect from replacing the answer while the loop walks through its
  // rows.
  BeginTableUpdate();
  // Going from the last row down keeps the numbers of the rows still to come unchanged by a
  // deletion.
  for (int32_t row = RowCount() - 1; row >= 0; --row) {
    std::unique_ptr<TDbRecord> record(GetRecordAt(row, 0));
    if (record) DeleteRecord(*record, false);
  }
  // A rebuild marked by the deletions is dropped, because FlushRecordCache makes the one that is
  // needed.
  EndTableUpdateEx(true);
  FlushRecordCache();
}

bool TBdeTable::RunAuxiliaryQuery(const char* sql) {
  CloseAuxiliary();
  TWaiter* waiter = ShowWaiter(0, kTextRunningQuery, 0x2000);
  hBdeStmt statement = 0;
  bool ok = DbCheck(PrepareSql(sql, 2, statement));
  if (ok) {
    ok = DbCheck(BdeGuarded([&] { return Bde().BdeQExec(statement, &AuxCursor); }));
    // The statement is freed whether or not it ran; the rows are read through AuxCursor from here
    // on.
    BdeGuarded([&] { return Bde().BdeQFree(&statement); });
  }
  DisposeObject(waiter);
  if (!ok) {
    AuxCursor = 0;
    return false;
  }
  AuxReader = TAnswerCursor::Create(Database, true, AuxCursor);
  if (!AuxReader) return false;
  if (hBdeFilter filter = GetAnswerFilter(AuxCursor)) AuxReader->SetFilter(filter);
  return true;
}

// False until an auxiliary query has succeeded, and again after ReleaseAnswer, which closes the
// auxiliary reader too.
bool TBdeTable::AuxIntAt(int32_t row, const ShortStr& field, int32_t& value) {
  return AuxReader && AuxReader->IntFieldAtByName(row, field, value);
}
