// Table locks of one kind taken one table after another and given back in
// the reverse order however the holder ends: a copy, a backup or an
// exchange that must see no other work place's change meanwhile, a load
// that must have the tables to itself (exclusive use, of either table kind:
// on dBASE as well, so that no work place writes into a load half done).
#pragma once

#include <initializer_list>
#include <vector>

class TDbTable;

class TTableLockHold {
 public:
  enum class TKind { Read, Write, Exclusive };

  explicit TTableLockHold(TKind kind) : kind_(kind) {}
  TTableLockHold(const TTableLockHold&) = delete;
  TTableLockHold& operator=(const TTableLockHold&) = delete;
  ~TTableLockHold() { Release(); }

  // Locks each table given (null ones skipped); false at the first one
  // refused, left in refused when asked for; the ones taken stay held.
  // noAsk means nothing to exclusive use, which never asks.
  bool Take(const std::vector<TDbTable*>& tables, bool noAsk, TDbTable** refused = nullptr);
  bool Take(std::initializer_list<TDbTable*> tables, bool noAsk, TDbTable** refused = nullptr) {
    return Take(std::vector<TDbTable*>(tables), noAsk, refused);
  }
  void Release();

 private:
  TKind kind_;
  std::vector<TDbTable*> held_;
};
