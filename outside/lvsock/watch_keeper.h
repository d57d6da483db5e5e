// A client's watch connection to the server, kept for as long as the
// client runs: a thread of its own pings the server more often than the
// lease the server gave, and reads its answers, so that a client waiting in
// a dialog keeps its locks. A watch the server closed (it ended, or saw the
// lease run out) or that stayed silent for a whole lease is lost; the
// client's locks are gone with it unless a watch taken again finds the
// server kept them.
#pragma once

#include <winsock2.h>

#include <cstdint>
#include <string>

namespace lvsock {

class TWatchKeeper {
 public:
  TWatchKeeper();
  ~TWatchKeeper();
  TWatchKeeper(const TWatchKeeper&) = delete;
  TWatchKeeper& operator=(const TWatchKeeper&) = delete;

  struct TTaken {
    bool Watched = false;
    // A watch held before was lost and its locks went with it (said once).
    bool Dropped = false;
  };
  // The watch as it is now, taken (again) when it does not hold: looked at
  // without waiting while it holds.
  TTaken Take(const char* host, int32_t port, const std::string& clientId);
  // Whether the watch holds now, looked at without waiting.
  bool Holds();
  // Ends the watch (the server gives the client's locks back).
  void Close();

 private:
  static DWORD WINAPI PingLoop(void* keeper);
  // Reads what the server sent and sees a lost watch; under the lock.
  void LookLocked();
  void Stop();

  CRITICAL_SECTION lock_;
  SOCKET socket_ = INVALID_SOCKET;
  uint32_t leaseMs_ = 0;
  DWORD lastHeard_ = 0;
  bool lost_ = false;  // held, then lost: not yet said
  HANDLE thread_ = nullptr, stop_ = nullptr;
};

}  // namespace lvsock
