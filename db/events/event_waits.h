// The clock and the waits of the event and lock service: the allocation
// deadline, the pause between polls of a busy event table and the pauses
// between connection attempts. Tests replace them so that nothing sleeps.
#pragma once

#include <cstdint>

struct TEventWaits {
  uint32_t AllocationDeadlineMs = 20000;
  // Pause between polls and lock attempts (LockWaitTime of section Net).
  uint32_t LockWaitMs = 200;
  // First pause between connection attempts; doubled after each retry.
  uint32_t ConnectDelayMs = 3000;
  // The tick count; GetTickCount when unset.
  uint32_t (*TickCount)() = nullptr;
  // Keeps the windows alive for the time; PumpMessagesFor when unset.
  void (*Pump)(uint32_t milliseconds) = nullptr;
};
extern TEventWaits EventWaits;

uint32_t EventTicks();
void EventPump(uint32_t milliseconds);
