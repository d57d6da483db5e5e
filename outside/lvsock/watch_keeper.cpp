// The client's kept watch (see watch_keeper.h).
#include "outside/lvsock/watch_keeper.h"

#include <algorithm>

#include "outside/lvsock/socket_io.h"

namespace lvsock {

namespace {

// Pings go out four times a lease: a late one or two still keep it.
constexpr uint32_t kPingsPerLease = 4;
constexpr uint32_t kShortestPingMs = 50;

}  // namespace

TWatchKeeper::TWatchKeeper() { InitializeCriticalSection(&lock_); }

TWatchKeeper::~TWatchKeeper() {
  Close();
  DeleteCriticalSection(&lock_);
}

void TWatchKeeper::LookLocked() {
  if (socket_ == INVALID_SOCKET) return;
  const DWORD now = GetTickCount();
  char chunk[64];
  for (;;) {
    const int got = recv(socket_, chunk, sizeof chunk, 0);
    if (got > 0) {
      lastHeard_ = now;
      // each answer is one line
      const uint32_t answers = uint32_t(std::count(chunk, chunk + got, '\n'));
      unanswered_ -= std::min(unanswered_, answers);
      continue;
    }
    if (got == 0 || WSAGetLastError() != WSAEWOULDBLOCK) lost_ = true;
    break;
  }
  if (now - lastHeard_ > leaseMs_) lost_ = true;
  if (lost_) {
    closesocket(socket_);
    socket_ = INVALID_SOCKET;
  }
}

void TWatchKeeper::PingLocked() {
  if (socket_ == INVALID_SOCKET) return;
  if (send(socket_, kPing.data(), int(kPing.size()), 0) == int(kPing.size())) ++unanswered_;
  else if (WSAGetLastError() != WSAEWOULDBLOCK) lost_ = true;
}

DWORD WINAPI TWatchKeeper::PingLoop(void* context) {
  TWatchKeeper& k = *static_cast<TWatchKeeper*>(context);
  const DWORD every = std::max(kShortestPingMs, k.leaseMs_ / kPingsPerLease);
  while (WaitForSingleObject(k.stop_, every) == WAIT_TIMEOUT) {
    EnterCriticalSection(&k.lock_);
    k.PingLocked();
    k.LookLocked();
    const bool gone = k.socket_ == INVALID_SOCKET;
    LeaveCriticalSection(&k.lock_);
    if (gone) break;
  }
  return 0;
}

bool TWatchKeeper::Holds() {
  EnterCriticalSection(&lock_);
  LookLocked();
  PingLocked();
  // Every ping sent so far answered: the last one is this one's. Until
  // then the server's end closing (or the lease running out) decides.
  for (LookLocked(); socket_ != INVALID_SOCKET && unanswered_ > 0; LookLocked()) {
    const DWORD silent = GetTickCount() - lastHeard_;
    const DWORD wait = leaseMs_ > silent ? leaseMs_ - silent + 1 : 1;
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(socket_, &readable);
    timeval until{long(wait / 1000), long(wait % 1000) * 1000};
    if (select(0, &readable, nullptr, nullptr, &until) == SOCKET_ERROR) lost_ = true;
  }
  const bool holds = socket_ != INVALID_SOCKET;
  LeaveCriticalSection(&lock_);
  return holds;
}

TWatchKeeper::TTaken TWatchKeeper::Take(const char* host, int32_t port, const std::string& clientId) {
  TTaken taken;
  if (Holds()) {
    taken.Watched = true;
    taken.Id = heldId_;
    return taken;
  }
  Stop();
  uint32_t lease = 0;
  bool kept = false;
  std::string heldId;
  SOCKET s = OpenWatch(host, port, heldId_.empty() ? clientId : heldId_, &lease, &kept, &heldId);
  u_long nonBlocking = 1;
  if (s != INVALID_SOCKET && ioctlsocket(s, FIONBIO, &nonBlocking) != 0) {
    closesocket(s);
    s = INVALID_SOCKET;
  }
  EnterCriticalSection(&lock_);
  taken.Dropped = lost_ && !(s != INVALID_SOCKET && kept);
  lost_ = false;
  socket_ = s;
  leaseMs_ = lease;
  lastHeard_ = GetTickCount();
  unanswered_ = 0;
  // a refused watch leaves the ID of the one before: asked for under it
  // again, its locks stay if the server still keeps them
  if (s != INVALID_SOCKET) heldId_ = heldId;
  LeaveCriticalSection(&lock_);
  taken.Watched = s != INVALID_SOCKET;
  taken.Id = taken.Watched ? heldId_ : clientId;
  if (taken.Watched) {
    stop_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    thread_ = stop_ ? CreateThread(nullptr, 0, &PingLoop, this, 0, nullptr) : nullptr;
  }
  return taken;
}

void TWatchKeeper::Stop() {
  if (thread_) {
    SetEvent(stop_);
    WaitForSingleObject(thread_, INFINITE);
    CloseHandle(thread_);
  }
  if (stop_) CloseHandle(stop_);
  thread_ = stop_ = nullptr;
}

void TWatchKeeper::Close() {
  Stop();
  EnterCriticalSection(&lock_);
  if (socket_ != INVALID_SOCKET) closesocket(socket_);
  socket_ = INVALID_SOCKET;
  lost_ = false;
  heldId_.clear();
  LeaveCriticalSection(&lock_);
}

}  // namespace lvsock
