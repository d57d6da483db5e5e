// The rows of a view that stand for transactions, as the in-place row
// editor of transactions asks for them (the journal, the funds movement
// window).
#pragma once

#include <cstdint>
#include <memory>

class TTransactionRecord;

// What the row editor asks of a view whose rows stand for transactions.
// The date is in column 1 (the document on its second line), the content
// in column 2.
class TTransactionRows {
 public:
  // The transaction of a row (the caller owns it), nil outside the rows.
  virtual std::unique_ptr<TTransactionRecord> TransactionAt(int row, bool withPostings = false) = 0;
  // Makes the transaction's row current (after a reload).
  virtual void GoToTransaction(std::int32_t number) = 0;
  // Whether the cell of a row may be edited in the grid at all (rows that
  // only repeat a transaction, columns not shown).
  virtual bool TransactionCellEditable(int /*row*/, int /*column*/) { return true; }

 protected:
  ~TTransactionRows() = default;
};
