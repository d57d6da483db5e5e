// The record array in a spill stream (see stream_record_array.h).
#include "db/tables/stream_record_array.h"

#include "core/work_streams.h"

// A zero record size or a negative capacity gives nullptr. When Init fails, the half-built array
// is destroyed on return.
std::unique_ptr<TStreamRecordArray> TStreamRecordArray::Create(uint16_t elementSize, int32_t capacity) {
  if (elementSize == 0 || capacity < 0) return nullptr;
  std::unique_ptr<TStreamRecordArray> array(new TStreamRecordArray);
  array->size_ = elementSize;
  array->stream_ = TSpillStream::Init(capacity * int32_t(elementSize), 0);
  if (!array->stream_) return nullptr;
  return array;
}

TStreamRecordArray::~TStreamRecordArray() { DisposeObject(stream_); }

bool TStreamRecordArray::Get(int32_t index, void* element) {
  if (index < 0 || index >= count_) return false;
  stream_->Seek(index * int32_t(size_));
  stream_->Read(element, size_);
  if (stream_->Status == StreamOk) return true;
  // Cleared so that this failure does not count against the next Get or Put, which tests the same
  // Status.
  stream_->ResetStatus();
  return false;
}

bool TStreamRecordArray::Put(int32_t index, const void* element) {
  // An index equal to count_ passes and appends: with three records, Put(3) writes a fourth, while
  // Put(4) is refused because it would leave a gap.
  if (index < 0 || index > count_) return false;
  stream_->Seek(index * int32_t(size_));
  stream_->Write(element, size_);
  if (stream_->Status != StreamOk) {
    stream_->ResetStatus();
    return false;
  }
  // Raised only after a good write, so a failed append leaves Count unchanged.
  if (index == count_) ++count_;
  return true;
}

int32_t TStreamRecordArray::Add(const void* element) { return Put(count_, element) ? count_ - 1 : -1; }
