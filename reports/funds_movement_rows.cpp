// The funds movement rows in their record array (see funds_movement_rows.h).
#include "reports/funds_movement_rows.h"

#include <algorithm>
#include <cstring>

#include "db/tables/stream_record_array.h"

namespace {

// Rows the array is first made for; it grows as postings come, in memory
// while that lasts.
constexpr int32_t kFirstCapacity = 16;

// Writes the low byte first whatever the machine's byte order, and leaves the cursor just past the
// value. An int32_t of -2 becomes FE FF FF FF.
template <typename T>
void Put(uint8_t*& at, T value) {
  for (size_t i = 0; i < sizeof(T); ++i) *at++ = uint8_t(uint64_t(value) >> (8 * i));
}

// Mirrors Put: the bytes gather in an unsigned value, and the final conversion restores the sign,
// so FE FF FF FF read as int32_t is -2 again.
template <typename T>
T Take(const uint8_t*& at) {
  uint64_t value = 0;
  for (size_t i = 0; i < sizeof(T); ++i) value |= uint64_t(*at++) << (8 * i);
  return T(value);
}

// A code takes one length byte plus kMovementCodeLength bytes whatever its length, which keeps the
// later fields at fixed offsets. A longer code is cut to fit.
void PutCode(uint8_t*& at, const ShortStr& code) {
  const int length = std::min(code.Length(), kMovementCodeLength);
  *at++ = uint8_t(length);
  std::memset(at, 0, kMovementCodeLength);
  std::memcpy(at, code.Text(), size_t(length));
  at += kMovementCodeLength;
}

// Reals go by their bits.
void PutReal(uint8_t*& at, double value) {
  // Passing the double straight to Put would convert it to an integer and turn 2.5 into 2.
  uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  Put(at, bits);
}

double TakeReal(const uint8_t*& at) {
  const uint64_t bits = Take<uint64_t>(at);
  double value = 0;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

ShortStr TakeCode(const uint8_t*& at) {
  // The stored length is limited to the field's width, so a wrong length byte cannot make the read
  // run into the next field.
  const int length = std::min(int(*at++), kMovementCodeLength);
  ShortStr code(std::string_view(reinterpret_cast<const char*>(at), size_t(length)));
  at += kMovementCodeLength;
  return code;
}

}  // namespace

// The order of fields here is the record format, and DecodeMovementRow must read them in the same
// order. Without quantities the tail of the buffer is left untouched, so the caller clears it
// first.
void EncodeMovementRow(const TFundsMovementRow& row, bool withQuantities, uint8_t (&record)[kMovementQuantityRowSize]) {
  uint8_t* at = record;
  Put(at, row.Transaction);
  Put(at, row.Sequence);
  PutCode(at, row.FirstCode);
  PutCode(at, row.SecondCode);
  Put(at, uint8_t(row.Continuation ? 1 : 0));
  for (Money sum : {row.Debit, row.Credit, row.BalanceDebit, row.BalanceCredit}) Put(at, sum);
  if (withQuantities)
    for (double quantity : {row.DebitQuantity, row.CreditQuantity, row.BalanceDebitQuantity, row.BalanceCreditQuantity})
      PutReal(at, quantity);
}

// withQuantities must match the value used for encoding; when false, the quantities keep the
// defaults of a new row.
TFundsMovementRow DecodeMovementRow(const uint8_t (&record)[kMovementQuantityRowSize], bool withQuantities) {
  const uint8_t* at = record;
  TFundsMovementRow row;
  row.Transaction = Take<int32_t>(at);
  row.Sequence = Take<int32_t>(at);
  row.FirstCode = TakeCode(at);
  row.SecondCode = TakeCode(at);
  row.Continuation = Take<uint8_t>(at) != 0;
  for (Money* sum : {&row.Debit, &row.Credit, &row.BalanceDebit, &row.BalanceCredit}) *sum = Take<Money>(at);
  if (withQuantities)
    for (double* quantity :
         {&row.DebitQuantity, &row.CreditQuantity, &row.BalanceDebitQuantity, &row.BalanceCreditQuantity})
      *quantity = TakeReal(at);
  return row;
}

TFundsMovementRows::TFundsMovementRows() = default;
TFundsMovementRows::~TFundsMovementRows() = default;

// Starts a new, empty array. The flag and the record size are set together because Append and At
// encode and decode by the flag. If creation fails, Append answers false, At gives nothing and
// Count is 0.
bool TFundsMovementRows::Reset(bool withQuantities) {
  withQuantities_ = withQuantities;
  array_ = TStreamRecordArray::Create(withQuantities ? kMovementQuantityRowSize : kMovementRowSize, kFirstCapacity);
  return array_ != nullptr;
}

bool TFundsMovementRows::Append(const TFundsMovementRow& row) {
  if (!array_) return false;
  // The buffer has the larger size in both modes; an array made without quantities has records of
  // kMovementRowSize bytes.
  uint8_t record[kMovementQuantityRowSize] = {};
  EncodeMovementRow(row, withQuantities_, record);
  return array_->Add(record) >= 0;
}

std::optional<TFundsMovementRow> TFundsMovementRows::At(int32_t index) const {
  uint8_t record[kMovementQuantityRowSize] = {};
  // The array is tested first, so a call before Reset gives no row, just as a failed Get does.
  if (!array_ || !array_->Get(index, record)) return std::nullopt;
  return DecodeMovementRow(record, withQuantities_);
}

int32_t TFundsMovementRows::Count() const { return array_ ? array_->Count() : 0; }
