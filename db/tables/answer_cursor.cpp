// The answer reader (see answer_cursor.h).
#include "db/tables/answer_cursor.h"

#include <cstring>

#include "core/text_ops.h"
#include "db/engine/bde_engine.h"
#include "db/engine/bde_fields.h"
#include "db/engine/bde_result.h"

// Reads an engine cursor by row number, counted from 0. Create takes the cursor's properties and
// field descriptions and sizes the record buffer; the reads then keep Current at the row the
// cursor stands on, or at -1 when that is unknown, so that the next read can step from there. Code
// that moves the same cursor by other means leaves Current wrong. Read errors other than running
// off either end go through Check, which sets Error; nothing here clears it.
std::unique_ptr<TAnswerCursor> TAnswerCursor::Create(hBdeDb database, bool exact, hBdeCur cursor) {
  if (!cursor) return nullptr;
  std::unique_ptr<TAnswerCursor> reader(new TAnswerCursor);
  reader->Database = database;
  reader->Cursor = cursor;
  reader->Exact = exact;
  if (BdeGuarded([&] { return Bde().BdeGetCursorProps(cursor, &reader->Props); }) != BDE_OK) return nullptr;
  reader->Fields.resize(reader->Props.fieldCount);
  if (reader->Props.fieldCount &&
      BdeGuarded([&] { return Bde().BdeGetFieldDescs(cursor, reader->Fields.data()); }) != BDE_OK)
    return nullptr;
  reader->Buffer.assign(reader->Props.recordSize ? reader->Props.recordSize : 1, 0);
  return reader;
}

bool TAnswerCursor::Check(uint16_t rc) {
  if (rc == BDE_OK) return true;
  Error = true;
  CheckBdeResult(rc);
  return false;
}

int32_t TAnswerCursor::RecordCount() {
  if (Count >= 0) return Count;
  uint32_t n = 0;
  uint16_t rc = BdeGuarded([&] {
    // The plain count is used only without a filter and for an exact or temporary answer;
    // otherwise the exact count is asked for.
    return !Filter && (Exact || Props.temporary) ? Bde().BdeGetRecordCount(Cursor, &n)
                                                  : Bde().BdeGetExactRecordCount(Cursor, &n);
  });
  if (rc == BDE_OK) return Count = int32_t(n);
  // counted by reading, when the engine cannot tell
  Current = -1;
  BdeGuarded([&] { return Bde().BdeSetToBegin(Cursor); });
  int32_t counted = 0;
  for (;;) {
    rc = BdeGuarded([&] { return Bde().BdeGetNextRecord(Cursor, BDE_NOLOCK, Buffer.data(), nullptr); });
    if (rc != BDE_OK) break;
    ++counted;
  }
  if (rc != BDE_EOF) Check(rc);
  return Count = counted;
}

bool TAnswerCursor::SetFilter(hBdeFilter filter) {
  if (Filter) BdeGuarded([&] { return Bde().BdeDeactivateFilter(Cursor, Filter); });
  Filter = filter;
  // A filter changes which rows exist and how they are numbered, so neither the count nor the
  // position holds any longer.
  InvalidateCount();
  Current = -1;
  return !filter || Check(BdeGuarded([&] { return Bde().BdeActivateFilter(Cursor, filter); }));
}

bool TAnswerCursor::MoveTo(int32_t row) {
  uint16_t rc;
  if (Current >= 0) {
    // The distance is relative to the known row: from row 4 to row 9 the cursor moves by 5.
    rc = BdeGuarded([&] { return Bde().BdeGetRelativeRecord(Cursor, row - Current, BDE_NOLOCK, Buffer.data(), nullptr); });
    if (rc == BDE_EOF || rc == BDE_BOF) Current = -1;  // from the beginning again
  }
  if (Current < 0) {
    BdeGuarded([&] { return Bde().BdeSetToBegin(Cursor); });
    // The beginning lies before the first record, so row 0 takes a move of 1 and row 7 a move of
    // 8.
    rc = BdeGuarded([&] { return Bde().BdeGetRelativeRecord(Cursor, row + 1, BDE_NOLOCK, Buffer.data(), nullptr); });
  }
  if (rc != BDE_OK) {
    Current = -1;
    if (rc != BDE_EOF && rc != BDE_BOF) Check(rc);
    return false;
  }
  Current = row;
  return true;
}

// The current row and its two neighbours cost one engine call; any other row goes through MoveTo.
// Running off either end gives false without setting Error.
bool TAnswerCursor::ReadAt(int32_t row, void* buffer) {
  void* out = buffer ? buffer : Buffer.data();
  uint16_t rc;
  if (Current >= 0 && row == Current + 1) {
    rc = BdeGuarded([&] { return Bde().BdeGetNextRecord(Cursor, BDE_NOLOCK, out, nullptr); });
  } else if (Current >= 0 && Current == row + 1) {
    rc = BdeGuarded([&] { return Bde().BdeGetPriorRecord(Cursor, BDE_NOLOCK, out, nullptr); });
  } else if (Current >= 0 && row == Current) {
    rc = BdeGuarded([&] { return Bde().BdeGetRecord(Cursor, BDE_NOLOCK, out, nullptr); });
  } else {
    // The move reads the row into the reader's buffer: no second read.
    if (!MoveTo(row)) return false;
    if (out != Buffer.data()) std::memcpy(out, Buffer.data(), Buffer.size());
    return true;
  }
  if (rc != BDE_OK) {
    Current = -1;
    if (rc != BDE_EOF && rc != BDE_BOF) Check(rc);
    return false;
  }
  Current = row;
  return true;
}

bool TAnswerCursor::IntFieldAt(int32_t row, uint16_t field, int32_t& value) {
  // Field 0, which FieldNumber gives for an unknown name, is refused before any read.
  value = 0;
  return field && ReadAt(row) && GetIntFieldOf(Cursor, field, Buffer.data(), value);
}

uint16_t TAnswerCursor::FieldNumber(const ShortStr& name) const {
  ShortStr wanted = UpperShort(name);
  for (const BdeFieldDesc& f : Fields)
    if (UpperShort(ShortStr(f.name)) == wanted) return f.fieldNum;
  return 0;
}

bool TAnswerCursor::IntFieldAtByName(int32_t row, const ShortStr& name, int32_t& value) {
  return IntFieldAt(row, FieldNumber(name), value);
}

// Rows that cannot be read are passed over. The record handed to the callback is the reader's own
// buffer, which the next read overwrites.
int32_t TAnswerCursor::ScanFor(const std::function<bool(const void* record)>& accept) {
  int32_t rows = RecordCount();
  for (int32_t row = 0; row < rows; ++row)
    if (ReadAt(row) && accept(Buffer.data())) return row;
  return -1;
}
