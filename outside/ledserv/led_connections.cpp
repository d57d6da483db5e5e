// The stand-in server's connections (see led_connections.h).
#include "outside/ledserv/led_connections.h"

#include <ws2tcpip.h>

#include <algorithm>
#include <string_view>

#include "outside/lvsock/socket_io.h"

namespace {

// Below the 64 sockets a select set holds, with the listener.
constexpr size_t kMaxConnections = 48;
// Watch connections are looked at in sets of their own.
constexpr size_t kWatchSetSize = 60;
constexpr size_t kClientIdLimit = 64;
// A watch request: "WATCH", 0x02, the client's ID, a line end; the
// connection then stays open for as long as the client runs.
constexpr std::string_view kWatchWord = "WATCH\x02";

struct Connection {
  SOCKET Socket = INVALID_SOCKET;
  std::string Client;  // the peer's address: part of the holder of its locks
  std::string Request;
  DWORD Started = 0;
};

struct Watch {
  SOCKET Socket = INVALID_SOCKET;
  std::string ClientId;
};

// The client ID of a complete watch request; empty while it is not one
// (yet), "-" when it is malformed.
std::string WatchedClient(const std::string& request) {
  if (request.compare(0, kWatchWord.size(), kWatchWord) != 0) return {};
  const size_t end = request.find('\n');
  if (end == std::string::npos) return {};
  std::string id = request.substr(kWatchWord.size(), end - kWatchWord.size());
  if (id.empty() || id.size() > kClientIdLimit || end + 1 != request.size()) return "-";
  // an ID no lock request could carry (a separator, a nul) watches nothing
  if (std::any_of(id.begin(), id.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; })) return "-";
  return id;
}

// Watches whose client has gone (its end of the connection closed, or
// broken): their locks are given back. A client may watch through several
// connections; its locks stay while one of them does.
void SweepWatches(std::vector<Watch>& watches, TLedStore& store) {
  std::vector<std::string> gone;
  for (size_t first = 0; first < watches.size(); first += kWatchSetSize) {
    fd_set readable;
    FD_ZERO(&readable);
    const size_t last = std::min(watches.size(), first + kWatchSetSize);
    for (size_t i = first; i < last; ++i) FD_SET(watches[i].Socket, &readable);
    timeval none{0, 0};
    if (select(0, &readable, nullptr, nullptr, &none) <= 0) continue;
    for (size_t i = first; i < last; ++i) {
      if (!FD_ISSET(watches[i].Socket, &readable)) continue;
      char chunk[256];
      if (recv(watches[i].Socket, chunk, sizeof chunk, 0) > 0) continue;  // nothing more is expected
      closesocket(watches[i].Socket);
      gone.push_back(watches[i].ClientId);
      watches[i].Socket = INVALID_SOCKET;
    }
  }
  watches.erase(std::remove_if(watches.begin(), watches.end(), [](const Watch& w) { return w.Socket == INVALID_SOCKET; }),
                watches.end());
  for (const std::string& id : gone)
    if (std::none_of(watches.begin(), watches.end(), [&](const Watch& w) { return w.ClientId == id; }))
      store.ForgetClient(id);
}

// Whether every watch of the client has ended, looked at now (a read that
// does not wait): a client that died a moment ago is not waited for by the
// sweep of the loop. False for a client never watched.
bool WatchEnded(std::vector<Watch>& watches, const std::string& clientId) {
  bool watched = false, alive = false;
  for (Watch& w : watches) {
    if (w.ClientId != clientId) continue;
    watched = true;
    char peek = 0;
    const int got = recv(w.Socket, &peek, 1, MSG_PEEK);
    if (got > 0 || (got < 0 && WSAGetLastError() == WSAEWOULDBLOCK)) {
      alive = true;
      continue;
    }
    closesocket(w.Socket);
    w.Socket = INVALID_SOCKET;
  }
  watches.erase(std::remove_if(watches.begin(), watches.end(), [](const Watch& w) { return w.Socket == INVALID_SOCKET; }),
                watches.end());
  return watched && !alive;
}

void AnswerAndClose(SOCKET s, const std::string& answer) {
  lvsock::SetTimeouts(s, 5);
  lvsock::SendAll(s, answer.data(), answer.size());
  shutdown(s, SD_SEND);
  closesocket(s);
}

}  // namespace

bool IsLoopbackAddress(uint32_t networkOrder) { return (ntohl(networkOrder) >> 24) == 127; }

bool ParseAddressList(const std::string& text, std::vector<uint32_t>& out) {
  out.clear();
  size_t start = 0;
  for (;;) {
    size_t comma = text.find(',', start);
    std::string item = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    in_addr address{};
    if (inet_pton(AF_INET, item.c_str(), &address) != 1) return false;
    out.push_back(address.s_addr);
    if (comma == std::string::npos) return true;
    start = comma + 1;
  }
}

bool ClientAllowed(const TLedServeOptions& options, uint32_t networkOrder) {
  if (options.Allowed.empty()) return IsLoopbackAddress(networkOrder);
  for (uint32_t a : options.Allowed)
    if (a == networkOrder) return true;
  return false;
}

void ServeConnections(SOCKET listener, TLedStore& store, const TLedServeOptions& options) {
  std::vector<Connection> open;
  std::vector<Watch> watches;
  store.ClientGone = [&watches](const std::string& clientId) { return WatchEnded(watches, clientId); };
  for (;;) {
    if (options.Parent && WaitForSingleObject(options.Parent, 0) == WAIT_OBJECT_0) break;
    fd_set readable;
    FD_ZERO(&readable);
    // at the cap new clients wait in the listener's queue
    if (open.size() < kMaxConnections) FD_SET(listener, &readable);
    for (const Connection& c : open) FD_SET(c.Socket, &readable);
    timeval wait{0, 200000};
    const int ready = select(0, &readable, nullptr, nullptr, &wait);
    if (ready > 0 && FD_ISSET(listener, &readable)) {
      sockaddr_in peer{};
      int size = sizeof peer;
      SOCKET s = accept(listener, reinterpret_cast<sockaddr*>(&peer), &size);
      if (s != INVALID_SOCKET) {
        char address[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &peer.sin_addr, address, sizeof address);
        if (ClientAllowed(options, peer.sin_addr.s_addr)) open.push_back({s, address, {}, GetTickCount()});
        else AnswerAndClose(s, "ERROR address not allowed");
      }
    }
    const DWORD now = GetTickCount();
    for (size_t i = 0; i < open.size();) {
      Connection& c = open[i];
      bool done = false;
      if (ready > 0 && FD_ISSET(c.Socket, &readable)) {
        char chunk[1024];
        const int got = recv(c.Socket, chunk, sizeof chunk, 0);
        if (got == 0) {
          // a dead client's locks are given back before anyone is refused them
          SweepWatches(watches, store);
          AnswerAndClose(c.Socket, store.Answer(c.Request, c.Client));
          done = true;
        } else if (got < 0) {
          closesocket(c.Socket);
          done = true;
        } else if (c.Request.size() + size_t(got) > options.RequestLimit) {
          AnswerAndClose(c.Socket, "ERROR request too long or incomplete");
          done = true;
        } else {
          c.Request.append(chunk, size_t(got));
          const std::string watched = WatchedClient(c.Request);
          if (watched == "-") {
            AnswerAndClose(c.Socket, "ERROR bad watch request");
            done = true;
          } else if (!watched.empty()) {
            u_long nonBlocking = 1;  // looked at without waiting
            // a held watch is told so: the client then knows its locks end with it
            if (watches.size() < options.WatchLimit && ioctlsocket(c.Socket, FIONBIO, &nonBlocking) == 0 &&
                lvsock::SendAll(c.Socket, lvsock::kWatchHeld.data(), lvsock::kWatchHeld.size()))
              watches.push_back({c.Socket, watched});
            else
              AnswerAndClose(c.Socket, "ERROR too many watched clients");
            done = true;
          }
        }
      }
      if (!done && now - c.Started > options.DeadlineMs) {
        AnswerAndClose(c.Socket, "ERROR request too slow");
        done = true;
      }
      if (done) open.erase(open.begin() + long(i));
      else ++i;
    }
    SweepWatches(watches, store);
  }
  for (Connection& c : open) closesocket(c.Socket);
  store.ClientGone = nullptr;
  for (Watch& w : watches) closesocket(w.Socket);
}
