// A waiter for the length of one pass over counted items (records of a
// table, accounts of a file), stepped once per item and gone with the pass.
// Nil inside a longer operation's waiter or without a main window, when
// stepping does nothing.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "ui/waiter.h"

class TCountingWaiter {
 public:
  TCountingWaiter(std::size_t total, std::uint16_t caption, std::uint16_t flags)
      : Waiter(ShowWaiter(std::int32_t(std::clamp<std::size_t>(total, 1, INT32_MAX)), caption, flags)) {}
  ~TCountingWaiter() {
    if (Waiter) DisposeObject(Waiter);
  }
  TCountingWaiter(const TCountingWaiter&) = delete;
  TCountingWaiter& operator=(const TCountingWaiter&) = delete;
  void Step() { WaiterStep(Waiter, ++Done); }

 private:
  TWaiter* Waiter;
  std::int32_t Done = 0;
};
