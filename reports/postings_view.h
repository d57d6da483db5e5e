// The postings of one transaction as a table: the journal window's lower
// pane follows the journal's current transaction and writes every change
// at once.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "accounting/money.h"
#include "reports/report_window.h"

class TJournalView;
class TTransactionRecord;
class TPostingRecord;

// Grid lines, whole-row cursor, append row, blocks.
inline constexpr std::uint16_t kPostingsViewStyle = 0x0570;
enum : std::uint16_t { cmSavePostings = 50005 };

class TPostingsView : public TReportWindow {
 public:
  TPostingsView(TWindowBase* parent, TJournalView* journal);
  ~TPostingsView() override;

  TJournalView* Journal;
  std::unique_ptr<TTransactionRecord> Transaction;
  bool ReadOnly = false;
  bool FrozenShown = false;
  Money Total = 0;

  const char* SettingsSection() override { return "ProvTable"; }
  TStringValueNode* RowItems(int row) override;
  int RowCount() override;
  uint16_t RowLineRange() override { return 0x0201; }
  uint8_t ColumnKind(int column) override { return column >= 2 ? 1 : 0; }
  bool LoadData() override;
  std::vector<std::string> StatusItems() override;
  bool CommandEnabled(uint16_t command) override;
  void DoCommand(uint16_t& command) override;
  ShortStr CellHint(int row, int column, int& line) override;

  TPostingRecord* PostingAt(int row);
  // Writes the transaction with its changed postings, tells the others and
  // the ModOper hook; false when the write failed.
  bool SavePostings();

 private:
  void RemoveSelected();
  // In the grid; a new posting on the append row.
  void EditInPlace(bool newPosting);
};

// "DEBIT <-> CREDIT".
ShortStr PostingCaption(const TPostingRecord& posting);
