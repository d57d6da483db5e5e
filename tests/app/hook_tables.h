// A hook table as the start-up test scans it: every entry a function
// pointer, its data members (no hooks) skipped.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

static_assert(sizeof(void (*)()) == sizeof(void*), "hook entries are plain function pointers");

struct THookTable {
  const char* Name;
  const char* Bytes;
  size_t Size;
  std::vector<std::pair<size_t, size_t>> Data;  // offset, size
};

template <class T, class... Members>
THookTable Table(const char* name, const T& table, Members... data) {
  const char* base = reinterpret_cast<const char*>(&table);
  return {name, base, sizeof(T),
          {{size_t(reinterpret_cast<const char*>(&(table.*data)) - base), sizeof(table.*data)}...}};
}

// The requisites' table, from a file of its own (its record type shares a
// name with one of the script's).
THookTable RequisitesHookTable();
