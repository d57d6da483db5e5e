// The table of list windows: besides its own cursors it keeps an answer,
// either a read-only clone of the table or the answer of an SQL selection
// the derived table supplies. Rows are numbered in the answer and turned
// into record objects by their key. When the engine cannot run the
// selection the table builds the answer itself from a filter object (a
// key list in an in-memory table). Rebuilds asked for during an update are
// postponed to its end.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "db/tables/answer_cursor.h"
#include "db/tables/db_table.h"

// Decides which records a selection shows when the engine cannot.
class TRecordFilter {
 public:
  virtual ~TRecordFilter() = default;
  virtual bool IsReady() const = 0;
  virtual bool Passes(TDbRecord& record, int32_t number) = 0;
};

class TBdeTable : public TDbTable {
 public:
  TBdeTable(hBdeDb database, const ShortStr& name, uint16_t flags);
  ~TBdeTable() noexcept(false) override;

  bool Open(bool createIfMissing) override;
  void Close() override;
  int32_t KeyToSeqNo(int32_t id) override;
  void Flush() override { FlushRecordCache(); }
  void OnDbError(uint16_t) override { CachedRow = -1; }

  // The selection's SQL (true) or none, the table shows itself (false);
  // failed reports a selection that cannot be put as SQL.
  virtual bool GetSelectionSql(std::string& text, bool& failed);
  virtual bool GetIntFieldOfAnswer(hBdeCur cursor, uint16_t field, int32_t& value, const void* buffer);
  virtual hBdeFilter GetAnswerFilter(hBdeCur) { return 0; }
  virtual TRecordFilter* GetFilterObject() { return nullptr; }
  // Whether a read of this kind may take the record from the answer's copy
  // of the row (as fresh as the answer: the table's last refresh) instead
  // of finding it in the table by its key. Reads for showing rows may;
  // reads before a change want the row as stored now.
  virtual bool AnswerCopyServes(int32_t /*recordKind*/) const { return false; }

  void BeginTableUpdate() { ++UpdateCounter; }
  void EndTableUpdateEx(bool drop);
  void EndTableUpdate() { EndTableUpdateEx(false); }
  int32_t RowCount();
  bool IsSelectionActive() const { return SelectionMode && Reader; }
  TDbRecord* GetRecordAt(int32_t row, int32_t recordKind);
  TDbRecord* GetRecordAtEx(int32_t row, int32_t& position, int32_t recordKind);
  TDbRecord* FetchRecordAt(int32_t row, int32_t recordKind);
  int32_t RowOfRecord(const TDbRecord& record);
  bool Reselect();
  void FlushRecordCache();
  void DeleteShownRecords();
  bool RunAuxiliaryQuery(const char* sql);
  int32_t AuxRowCount() { return AuxReader ? AuxReader->RecordCount() : 0; }
  bool AuxIntAt(int32_t row, const ShortStr& field, int32_t& value);

  hBdeCur AnswerCursor = 0;
  hBdeCur AuxCursor = 0;
  int32_t CachedRow = -1;
  std::unique_ptr<TAnswerCursor> Reader;
  std::unique_ptr<TAnswerCursor> AuxReader;
  hBdeStmt SelectionStatement = 0;
  uint16_t AnswerKeyField = 0;
  uint16_t UpdateCounter = 0;
  ShortStr AnswerTableName;
  uint8_t PendingRebuild = 0;
  uint8_t SelectionMode = 0;
  uint8_t ExactCount = 1;
  std::vector<ShortStr> PendingDeletions;
  // How many times the answer was built (for those who watch rebuilds).
  int32_t Rebuilds = 0;

 private:
  bool OpenSelection();
  bool BuildAnswer();
  bool InstantiateAnswer();
  void ReleaseAnswer();
  void DeleteAnswerTable();
  bool BuildKeyList(TRecordFilter* filter);
  // The record of the row the reader holds, when the answer is the table
  // itself in the same order (no selection, no filter of its own).
  bool AnswerIsTable() const;
  TDbRecord* ReadRecordAt(int32_t row, int32_t recordKind);
  TDbRecord* RecordOfAnswer(int32_t row, int32_t recordKind);
  void CloseAuxiliary();
  void FreeSelection();
};
