// The program's own clipboard formats for accounts, business transactions,
// postings and one row of a script table, and the streams that write and
// read them. Records travel without their IDs and numbers: a paste always
// makes new records.
//
// Accounts, transactions, postings: a 16-bit record count, the records in
// their short stream form, four zero bytes.
// A table row: the short string "lvwDbRec", a 16-bit value count, then each
// value as name, type byte and the value of its type.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "core/clipboard_stream.h"
#include "core/stream_base.h"

class TAccountRecord;
class TPlScetTable;
class TPostingRecord;
class TTransactionRecord;
class TTypedValue;

// The formats registered by name; 0 before registration or when it failed
// (the paste commands then stay disabled).
struct TRecordClipboardFormats {
  UINT Accounts = 0;      // "LVSCETSCBF"
  UINT Transactions = 0;  // "LVHOZCBF"
  UINT Postings = 0;      // "LVPROVCBF"
  UINT Records = 0;       // "LVDBRECCBF"
};
extern TRecordClipboardFormats RecordClipboardFormats;
void RegisterRecordClipboardFormats();

bool ClipboardHasAccounts();
bool ClipboardHasTransactions();
bool ClipboardHasPostings();
bool ClipboardHasDbRecord();

enum class TRecordClipboardKind : std::uint8_t { Accounts, Transactions, Postings };

// A clipboard stream of one record format with its record counter. Writing
// starts with a placeholder count; closing the stream ends the content,
// puts the count in place and hands the block to the clipboard (beside what
// it already holds). A stream that failed hands nothing over.
class TRecordClipboardStream : public TClipboardStream {
 public:
  // nullptr when the block cannot be made, or (reading) the clipboard does
  // not offer the format or cannot be opened.
  static TRecordClipboardStream* Create(TRootObject* owner, TRecordClipboardKind kind, std::uint8_t mode);
  ~TRecordClipboardStream() noexcept(false) override;

  // Stores the record and counts it; false (counter kept) for nil or a
  // failed store. The record must be of the stream's kind.
  bool PutRecord(const TAccountRecord* account);
  bool PutRecord(const TTransactionRecord* transaction);
  bool PutRecord(const TPostingRecord* posting);

  // Reading: the count of the head. Writing: the records put so far.
  std::uint16_t Count() const { return count_; }
  TRecordClipboardKind Kind() const { return kind_; }

 private:
  explicit TRecordClipboardStream(TRecordClipboardKind kind) : kind_(kind) {}
  bool Counted(TRecordClipboardKind kind, bool stored);

  TRecordClipboardKind kind_;
  std::uint16_t count_ = 0;
};

// The records of a read stream, in order, up to the first that cannot be
// read. Codes of postings go through the chart when one is given (as the
// chart stores them; empty when it has no such account).
std::vector<std::unique_ptr<TAccountRecord>> ReadClipboardAccounts(TRecordClipboardStream& stream);
std::vector<std::unique_ptr<TTransactionRecord>> ReadClipboardTransactions(TRecordClipboardStream& stream,
                                                                           TPlScetTable* chart);
std::vector<std::unique_ptr<TPostingRecord>> ReadClipboardPostings(TRecordClipboardStream& stream,
                                                                   TPlScetTable* chart);

// ---- one row of a script table ---------------------------------------------------

// A plain clipboard stream bound to "LVDBRECCBF" (no counter).
TClipboardStream* CreateDbRecordClipboardStream(TRootObject* owner, std::uint8_t mode);

struct TTypedValueDeleter {
  void operator()(TTypedValue* value) const;
};
using TTypedValuePtr = std::unique_ptr<TTypedValue, TTypedValueDeleter>;
using TDbRecordValues = std::vector<TTypedValuePtr>;

// Signature, count and values; a value of a type without a stream value
// (not number, string, date, logical or time) is written as name and type
// alone. False when the stream failed.
bool WriteDbRecord(TBaseStream& stream, const std::vector<const TTypedValue*>& values);
// The values in stored order; empty for another signature (compared byte
// for byte), a count of 0, a short content or any value of another type.
TDbRecordValues ReadDbRecord(TBaseStream& stream);
