// A client's watch connection to the server, kept for as long as the
// client runs: a thread of its own pings the server more often than the
// lease the server gave, and reads its answers, so that a client waiting in
// a dialog keeps its locks. A watch the server closed (it ended, or saw the
// lease run out) or that stayed silent for a whole lease is lost; the
// client's locks are gone with it unless a watch taken again finds the
// server kept them. Before a lock the server is asked over the watch
// itself: only the server that holds it answers there, so a server that
// ended a moment ago (and one started in its place) is known at once, not
// when the close of its connection happens to arrive.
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
    // The ID the client names itself by in its requests: the held watch's
    // (its own with the server's secret), its own while not watched.
    std::string Id;
  };
  // The watch as it is now (see Holds), taken again when it does not hold:
  // asked for under the ID of the watch held before, so that the server
  // keeps its locks when that one still stood.
  TTaken Take(const char* host, int32_t port, const std::string& clientId);
  // Whether the server holds the watch now: it is pinged and its answer
  // awaited (at most until the lease runs out); a close or a break of the
  // connection meanwhile is a lost watch.
  bool Holds();
  // Ends the watch (the server gives the client's locks back).
  void Close();

 private:
  static DWORD WINAPI PingLoop(void* keeper);
  // Reads what the server sent and sees a lost watch; under the lock.
  void LookLocked();
  // Sends a ping; under the lock.
  void PingLocked();
  void Stop();

  CRITICAL_SECTION lock_;
  SOCKET socket_ = INVALID_SOCKET;
  std::string heldId_;  // the ID of the watch held, or held last
  uint32_t leaseMs_ = 0;
  DWORD lastHeard_ = 0;
  uint32_t unanswered_ = 0;  // pings sent whose answers have not arrived
  bool lost_ = false;  // held, then lost: not yet said
  HANDLE thread_ = nullptr, stop_ = nullptr;
};

}  // namespace lvsock
