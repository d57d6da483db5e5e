// The rows of the funds movement window: one fixed-size record per posting
// in a record array that stays in memory while it fits and moves to a
// temporary file for long periods. The record's fields, in this order and
// without gaps:
//   transaction ID (4), the walk's transaction number (4),
//   first code (length byte + 50), second code (length byte + 50),
//   continuation flag (1), debit, credit, running debit balance, running
//   credit balance (8 each, hundredths),
// and, for an account kept in quantities, the four quantities of the same
// order (8-byte reals); without quantities they are not stored.
// Numbers are little-endian. The transaction's own fields (date, document,
// comment) are read from the journal when a row is shown.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "accounting/money.h"
#include "core/short_str.h"

class TStreamRecordArray;

struct TFundsMovementRow {
  int32_t Transaction = 0;  // its record ID
  int32_t Sequence = 0;     // the walk's transaction number
  ShortStr FirstCode;       // the correspondent, or the debit account
  ShortStr SecondCode;      // the credit account (two code columns)
  bool Continuation = false;  // a further posting of the row before's transaction
  Money Debit = 0, Credit = 0;
  Money BalanceDebit = 0, BalanceCredit = 0;
  double DebitQuantity = 0, CreditQuantity = 0;
  double BalanceDebitQuantity = 0, BalanceCreditQuantity = 0;
};

inline constexpr int kMovementCodeLength = 50;
inline constexpr uint16_t kMovementRowSize = 4 + 4 + 2 * (1 + kMovementCodeLength) + 1 + 4 * 8;
inline constexpr uint16_t kMovementQuantityRowSize = kMovementRowSize + 4 * 8;

class TFundsMovementRows {
 public:
  TFundsMovementRows();
  ~TFundsMovementRows();

  // Empties the rows, with or without their quantities; false when no
  // array could be had.
  bool Reset(bool withQuantities = false);
  bool Append(const TFundsMovementRow& row);
  // The row of an index, nothing outside the rows or when it cannot be read.
  std::optional<TFundsMovementRow> At(int32_t index) const;
  int32_t Count() const;
  bool WithQuantities() const { return withQuantities_; }

 private:
  std::unique_ptr<TStreamRecordArray> array_;
  bool withQuantities_ = false;
};

// The record form of a row and back, its quantities only when asked; a code
// longer than its field is cut.
void EncodeMovementRow(const TFundsMovementRow& row, bool withQuantities, uint8_t (&record)[kMovementQuantityRowSize]);
TFundsMovementRow DecodeMovementRow(const uint8_t (&record)[kMovementQuantityRowSize], bool withQuantities);
