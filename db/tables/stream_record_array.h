// A growable array of fixed-size records kept in a spill stream: in memory
// while it fits, moved to a temporary file when memory runs out.
#pragma once

#include <cstdint>
#include <memory>

class TSpillStream;

class TStreamRecordArray {
 public:
  // Nil when the stream cannot be made.
  static std::unique_ptr<TStreamRecordArray> Create(uint16_t elementSize, int32_t capacity);
  ~TStreamRecordArray();

  bool Get(int32_t index, void* element);
  bool Put(int32_t index, const void* element);
  // The new element's index; -1 when the write failed.
  int32_t Add(const void* element);
  int32_t Count() const { return count_; }

 private:
  TStreamRecordArray() = default;
  uint16_t size_ = 0;
  int32_t count_ = 0;
  TSpillStream* stream_ = nullptr;
};
