// Numbered access to any engine cursor: rows are reached by relative moves
// from the last position, so stepping one row forward or back costs one
// engine read; the record count is the engine's, or counted by reading.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "core/short_str.h"
#include "outside/bde/bde_api.h"

class TAnswerCursor {
 public:
  // Nil when the cursor is nil or its descriptors cannot be read. The
  // cursor stays its owner's.
  static std::unique_ptr<TAnswerCursor> Create(hBdeDb database, bool exact, hBdeCur cursor);

  int32_t RecordCount();
  void InvalidateCount() { Count = -1; }
  bool SetFilter(hBdeFilter filter);
  bool MoveTo(int32_t row);
  // Reads the row into the buffer (the reader's own when nil).
  bool ReadAt(int32_t row, void* buffer = nullptr);
  bool IntFieldAt(int32_t row, uint16_t field, int32_t& value);
  bool IntFieldAtByName(int32_t row, const ShortStr& name, int32_t& value);
  // The first row whose record the callback accepts, or -1.
  int32_t ScanFor(const std::function<bool(const void* record)>& accept);
  // The field's number (from 1), 0 when the answer has no such field.
  uint16_t FieldNumber(const ShortStr& name) const;

  hBdeDb Database = 0;
  hBdeCur Cursor = 0;
  std::vector<uint8_t> Buffer;
  std::vector<BdeFieldDesc> Fields;
  int32_t Count = -1;
  int32_t Current = -1;
  bool Exact = false;
  bool Error = false;
  hBdeFilter Filter = 0;
  BdeCursorProps Props{};

 private:
  bool Check(uint16_t rc);
};
