// The lock under which the numbers within a date are handed out. It is
// held from the read of a date's last number until the unit that writes
// the number has ended, so two work places posting on one date never take
// the same number; moving a transaction to another date and shifting the
// numbers of a date go under it too. On the local engine it is a byte lock
// on a file beside the journal (the system drops it with a process that
// dies, however it dies); on the server the lock of a key no record takes.
#pragma once

#include <cstdint>

#include "core/short_str.h"

class THozOpTable;

// How long a work place waits for another one's numbering before it asks
// whether to wait again; the holder keeps it for one write only.
extern std::uint32_t JournalNumberingWaitMs;

// The server's key of the numbering lock: no record has it, and it is
// neither of the table lock keys (-1 write, -2 read), which would keep the
// other work places' changes out of the journal and share the numbering.
constexpr std::int32_t kServerNumberingLockKey = -3;

class TJournalNumberingLock {
 public:
  // Waits for the lock, asking the user after each wait; Held() is false
  // when the user gave up or the lock cannot be had at all.
  explicit TJournalNumberingLock(THozOpTable& journal);
  ~TJournalNumberingLock();
  TJournalNumberingLock(const TJournalNumberingLock&) = delete;
  TJournalNumberingLock& operator=(const TJournalNumberingLock&) = delete;

  bool Held() const { return HeldFlag; }

 private:
  bool TakeFileLock(const ShortStr& path);
  bool TryFileLock(ShortStr& holder);
  bool TakeServerLock();

  void* File = nullptr;  // the lock file's handle (local engine)
  ShortStr ServerTable;  // the table named to the server (server mode)
  bool HeldFlag = false;
};
