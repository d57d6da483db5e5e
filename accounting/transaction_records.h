// The records of the journal: a business transaction (a row of HOZOP) and
// its double-entry postings (rows of PROVOD). A transaction owns its
// postings in their order within it; every write of a transaction refreshes
// its stored totals and frozen mark from the postings it holds.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "accounting/money.h"
#include "core/day_number.h"
#include "core/short_str.h"
#include "db/tables/db_record.h"

// PROVFLAGS bit: the posting is kept in the journal but left out of turnovers.
constexpr std::uint8_t kPostingFrozen = 0x01;
constexpr int kPostingCodeMax = 50;
constexpr int kDocumentInline = 15;
constexpr int kDocumentMax = 255;
constexpr int kCommentMax = 255;

// Record kind of a journal read that does not load the postings.
constexpr int32_t kReadWithoutPostings = 0x0100;

class TPostingRecord : public TDbRecord {
 public:
  TPostingRecord() { Init(); }
  TPostingRecord(std::string_view debit, std::string_view credit, Money sum, double quantity = 0);
  TPostingRecord(TDbTable* table, TPositionContext* context);
  bool Init() override;
  TFieldDef* FieldList() override;
  bool IndexDescriptors(int index, uint16_t& count, bool& unique, int maximum, ShortStr& keyExpression) override;
  bool WriteFields(TDbTable* table, TPositionContext& context) override;
  // The size of the compact form.
  std::uint16_t InstanceSize() const override;

  ShortStr Debit;
  ShortStr Credit;
  Money Sum = 0;
  double Quantity = 0;
  std::uint8_t Flags = 0;
  DayNumber Date = kNoDate;
  std::int32_t TransactionNumber = -1;
  std::int16_t NumberInTransaction = 0;
  std::int16_t NumberInDate = 0;
  bool ReadOk = true;
};

using TPostingList = std::vector<std::unique_ptr<TPostingRecord>>;

class TTransactionRecord : public TDbRecord {
 public:
  // The clear state on the date (today when none is given), no postings.
  explicit TTransactionRecord(DayNumber date = kNoDate);
  // Reads a row of HOZOP (the journal table loads the postings).
  TTransactionRecord(TDbTable* table, TPositionContext* context);
  bool Init() override;
  TFieldDef* FieldList() override;
  bool IndexDescriptors(int index, uint16_t& count, bool& unique, int maximum, ShortStr& keyExpression) override;
  bool WriteFields(TDbTable* table, TPositionContext& context) override;
  // The record's own size with its compact form's (the fixed parts, the
  // content and 119 bytes a posting), at most 65535.
  std::uint16_t InstanceSize() const override;

  std::string Comment;  // up to three lines separated by CR LF
  DayNumber Date = kNoDate;
  ShortStr Document;    // the first 15 characters of the document number
  std::string DocumentOverflow;
  std::uint8_t WorkPlace = 1;
  std::uint16_t Flags = 0;
  TPostingList Postings;
  // Set when SetPostingsFrozen altered a posting; cleared when the
  // postings are loaded.
  bool PostingsChanged = false;
  std::int16_t NumberInDate = 0;
  char Frozen = 'N';
  Money AllSum = 0;
  Money FirstSum = 0;
  bool ReadOk = true;

 private:
  bool ClearOn(DayNumber date);  // Init's clear state on the date given
};

// The whole document number, and setting it (inline part and overflow).
std::string TransactionGetDocument(const TTransactionRecord& transaction);
void TransactionSetDocument(TTransactionRecord& transaction, std::string_view text);
// Line 1 or 2 (from 0) of the content; any other index the first line.
std::string TransactionCommentLine(const TTransactionRecord& transaction, int index);

bool PostingIsFrozen(const TPostingRecord& posting);
// 0 none frozen, 1 some, 2 all; sets FROZEN from the postings when there are
// any, else answers from the FROZEN kept.
int ComputeFrozenMark(TTransactionRecord& transaction);
bool AllPostingsFrozen(const TTransactionRecord& transaction);
// Sets or clears the frozen mark of every posting whose both accounts the
// user may write; marks the list changed when a posting was altered.
void SetPostingsFrozen(TTransactionRecord& transaction, bool frozen);
Money ComputeAllSum(TTransactionRecord& transaction);
Money ComputeFirstSum(TTransactionRecord& transaction);
bool TransactionsEqual(const TTransactionRecord& a, const TTransactionRecord& b);
// Adds a posting at the end of the transaction's list.
TPostingRecord& AddPosting(TTransactionRecord& transaction, std::string_view debit, std::string_view credit, Money sum,
                           double quantity = 0);
std::unique_ptr<TPostingRecord> CopyPosting(const TPostingRecord& posting);
