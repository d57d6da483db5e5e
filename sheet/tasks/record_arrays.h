// Arrays that lvmain's records point to, checked before they are read. The
// records are trusted for their contents, but a count that cannot be a
// length, or an array missing under a positive count, would have a loader
// read memory the record does not provide.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>

namespace tblx {

// The number of items to read: none for a count of 0 or below.
inline size_t RecordItemCount(int32_t count) { return count > 0 ? static_cast<size_t>(count) : 0; }

// The array itself; a null array under a positive count fails the load.
template <typename T>
const T* RecordItems(const T* items, int32_t count) {
  if (count > 0 && !items) throw std::invalid_argument("null array in export record");
  return items;
}

// An optional entry of an array that may itself be absent (name lists).
template <typename T>
T RecordEntryOr(const T* items, size_t index, T absent) {
  return items ? items[index] : absent;
}

}  // namespace tblx
