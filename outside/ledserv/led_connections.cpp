// The stand-in server's connections (see led_connections.h).
#include "outside/ledserv/led_connections.h"

#include <ws2tcpip.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <new>
#include <set>
#include <string_view>

#include "outside/lvsock/socket_io.h"

// The select sets hold the watches with the connections (FD_SETSIZE is
// the program's: see CMakeLists.txt).
static_assert(sizeof(fd_set::fd_array) / sizeof(SOCKET) >= 1024, "a select set holds the watches too");

namespace {

// Connections at once (with the listener, well within a select set).
constexpr size_t kMaxConnections = 48;
// Watch connections are looked at in sets of their own.
constexpr size_t kWatchSetSize = 60;
// An ID as a client names itself (its own part and the watch's secret).
constexpr size_t kClientIdLimit = 96;
// A held watch's ID: the client's own, '#', and a secret of the server's
// (hexadecimal). The client names itself so in its requests, and presents
// it again to take over its watch that ended: nobody else, not even a
// client of the same address, acts under the ID of a watched client.
constexpr char kSecretMark = '#';
constexpr size_t kSecretBytes = 16;
// A watch request: "WATCH", 0x02, the client's ID, a line end; the
// connection then stays open for as long as the client runs.
constexpr std::string_view kWatchWord = "WATCH\x02";

struct Connection {
  SOCKET Socket = INVALID_SOCKET;
  std::string Client;  // the peer's address: part of the holder of its locks
  std::string Request;
  DWORD Started = 0;
  bool Complete = false;  // the client ended its request: it waits for its turn
};

struct Watch {
  SOCKET Socket = INVALID_SOCKET;
  std::string ClientId;
  std::string Address;
  DWORD LastHeard = 0;  // the lease runs from here
};

// The client's own part of an ID: without the secret of a watch, if any.
std::string OwnPartOfId(const std::string& id) {
  const size_t digits = 2 * kSecretBytes;
  if (id.size() <= digits + 1 || id[id.size() - digits - 1] != kSecretMark ||
      !std::all_of(id.end() - std::ptrdiff_t(digits), id.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); }))
    return id;
  return id.substr(0, id.size() - digits - 1);
}

// The client ID of a complete watch request; empty while it is not one
// (yet), "-" when it is malformed.
std::string WatchedClient(const std::string& request) {
  if (request.compare(0, kWatchWord.size(), kWatchWord) != 0) return {};
  const size_t end = request.find('\n');
  if (end == std::string::npos) return {};
  std::string id = request.substr(kWatchWord.size(), end - kWatchWord.size());
  // (with room for the secret of its watch)
  if (id.empty() || OwnPartOfId(id).size() + 1 + 2 * kSecretBytes > kClientIdLimit || end + 1 != request.size())
    return "-";
  // an ID no lock request could carry (a separator, a nul) watches nothing
  if (std::any_of(id.begin(), id.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; })) return "-";
  return id;
}

// A fresh secret from the system's generator; empty when it gives none.
std::string NewSecret() {
  using GenRandom = BOOLEAN(WINAPI*)(void*, ULONG);
  static const HMODULE advapi = LoadLibraryA("advapi32.dll");
  static const auto generate =
      advapi ? reinterpret_cast<GenRandom>(reinterpret_cast<void*>(GetProcAddress(advapi, "SystemFunction036"))) : nullptr;
  unsigned char bytes[kSecretBytes] = {};
  if (!generate || !generate(bytes, sizeof bytes)) return {};
  static const char kHex[] = "0123456789abcdef";
  std::string secret;
  for (unsigned char b : bytes) {
    secret += kHex[b >> 4];
    secret += kHex[b & 15];
  }
  return secret;
}

bool LeaseOver(const Watch& w, DWORD now, uint32_t leaseMs) { return leaseMs && now - w.LastHeard > leaseMs; }

void DropClosed(std::vector<Watch>& watches) {
  watches.erase(std::remove_if(watches.begin(), watches.end(), [](const Watch& w) { return w.Socket == INVALID_SOCKET; }),
                watches.end());
}

// Reads what a watch sent: a ping renews the lease and is answered. False
// when the client's end closed or broke.
bool HearWatch(Watch& w, DWORD now) {
  char chunk[256];
  const int got = recv(w.Socket, chunk, sizeof chunk, 0);
  if (got <= 0) return got < 0 && WSAGetLastError() == WSAEWOULDBLOCK;
  w.LastHeard = now;
  // each ping (a line) has its answer: the client counts them to know
  // which ping an answer is for
  std::string answers;
  for (size_t pings = size_t(std::count(chunk, chunk + got, '\n')); pings > 0; --pings) answers += lvsock::kPong;
  if (!answers.empty()) send(w.Socket, answers.data(), int(answers.size()), 0);
  return true;
}

// Watches whose client has gone (its end of the connection closed or
// broken, or silent for a whole lease): its unit and locks are given back.
// A client whose watch another of its watches replaced keeps them.
void SweepWatches(std::vector<Watch>& watches, TLedStore& store, uint32_t leaseMs) {
  std::vector<std::string> gone;
  const DWORD now = GetTickCount();
  for (size_t first = 0; first < watches.size(); first += kWatchSetSize) {
    fd_set readable;
    FD_ZERO(&readable);
    const size_t last = std::min(watches.size(), first + kWatchSetSize);
    for (size_t i = first; i < last; ++i) FD_SET(watches[i].Socket, &readable);
    timeval none{0, 0};
    const int ready = select(0, &readable, nullptr, nullptr, &none);
    for (size_t i = first; i < last; ++i) {
      Watch& w = watches[i];
      const bool heard = ready > 0 && FD_ISSET(w.Socket, &readable);
      if ((!heard || HearWatch(w, now)) && !LeaseOver(w, now, leaseMs)) continue;
      closesocket(w.Socket);
      gone.push_back(w.ClientId);
      w.Socket = INVALID_SOCKET;
    }
  }
  DropClosed(watches);
  for (const std::string& id : gone)
    if (std::none_of(watches.begin(), watches.end(), [&](const Watch& w) { return w.ClientId == id; }))
      store.ForgetClient(id);
}

// Whether the watch still stands, looked at now (a read that does not
// wait): its connection open and its lease running.
bool WatchAlive(Watch& w, DWORD now, uint32_t leaseMs) {
  char peek = 0;
  const int got = recv(w.Socket, &peek, 1, MSG_PEEK);
  return (got > 0 || (got < 0 && WSAGetLastError() == WSAEWOULDBLOCK)) && !LeaseOver(w, now, leaseMs);
}

// Whether every watch of the client has ended, looked at now: a client
// that died a moment ago is not waited for by the sweep of the loop. False
// for a client never watched.
bool WatchEnded(std::vector<Watch>& watches, const std::string& clientId, uint32_t leaseMs) {
  bool watched = false, alive = false;
  const DWORD now = GetTickCount();
  for (Watch& w : watches) {
    if (w.ClientId != clientId) continue;
    watched = true;
    if (WatchAlive(w, now, leaseMs)) {
      alive = true;
      continue;
    }
    closesocket(w.Socket);
    w.Socket = INVALID_SOCKET;
  }
  DropClosed(watches);
  return watched && !alive;
}

void AnswerAndClose(SOCKET s, const std::string& answer) {
  lvsock::SetTimeouts(s, 5);
  lvsock::SendAll(s, answer.data(), answer.size());
  shutdown(s, SD_SEND);
  closesocket(s);
}

// Whether one more of an address's places fits its share of all of them
// (one place at least).
bool WithinShare(size_t taken, size_t places, size_t sharePercent) {
  return taken < std::max<size_t>(1, places * std::min<size_t>(sharePercent, 100) / 100);
}

// Takes the watch when the client may have it: answers whether it is held.
// A watch belongs to the connection that took it: while it stands, another
// watch of its client is refused, from any address. The watch is held
// under an ID with a fresh secret, told the client in the answer; a client
// whose earlier watch has ended (its connection closed, its lease over) but
// has not been swept yet presents that watch's ID with its secret and keeps
// its locks and unit. Without the secret the earlier client is gone: what
// it held goes back first.
bool TakeWatch(std::vector<Watch>& watches, TLedStore& store, Connection& c, const std::string& clientId,
               const TLedServeOptions& options) {
  const std::string own = OwnPartOfId(clientId);
  size_t others = 0, othersOfAddress = 0;
  bool kept = false;
  std::vector<std::string> ended;
  const DWORD now = GetTickCount();
  for (Watch& w : watches) {
    if (OwnPartOfId(w.ClientId) != own) {
      ++others;
      othersOfAddress += w.Address == c.Client ? 1 : 0;
      continue;
    }
    // a client's watch is its own machine's: another address does not take it over
    if (w.Address != c.Client || WatchAlive(w, now, options.LeaseMs)) return false;
    if (w.ClientId == clientId) kept = true;
    else ended.push_back(w.ClientId);
  }
  if (others >= options.WatchLimit || !WithinShare(othersOfAddress, options.WatchLimit, options.AddressSharePercent))
    return false;
  const std::string heldId = kept ? clientId : own + kSecretMark + NewSecret();
  if (heldId.size() == own.size() + 1) return false;  // no secret to be had
  for (Watch& w : watches)
    if (OwnPartOfId(w.ClientId) == own) {
      closesocket(w.Socket);
      w.Socket = INVALID_SOCKET;
    }
  DropClosed(watches);
  for (const std::string& id : ended) store.ForgetClient(id);
  u_long nonBlocking = 1;  // looked at without waiting
  const std::string held = lvsock::WatchHeldLine(options.LeaseMs, kept, heldId);
  if (ioctlsocket(c.Socket, FIONBIO, &nonBlocking) != 0 || !lvsock::SendAll(c.Socket, held.data(), held.size())) {
    if (kept) store.ForgetClient(clientId);  // its earlier watch is gone too
    return false;
  }
  watches.push_back({c.Socket, heldId, c.Client, GetTickCount()});
  return true;
}

// Reads what arrived on a request connection; true when it is done with
// (answered, refused or broken).
bool ReadRequest(Connection& c, std::vector<Watch>& watches, TLedStore& store, const TLedServeOptions& options) {
  char chunk[1024];
  const int got = recv(c.Socket, chunk, sizeof chunk, 0);
  if (got == 0) {
    c.Complete = true;
    return false;
  }
  if (got < 0) {
    closesocket(c.Socket);
    return true;
  }
  if (c.Request.size() + size_t(got) > options.RequestLimit) {
    AnswerAndClose(c.Socket, "ERROR request too long or incomplete");
    return true;
  }
  c.Request.append(chunk, size_t(got));
  const std::string watched = WatchedClient(c.Request);
  if (watched == "-") {
    AnswerAndClose(c.Socket, "ERROR bad watch request");
    return true;
  }
  if (watched.empty()) return false;
  // a held watch is told so: the client then knows its locks end with it
  if (!TakeWatch(watches, store, c, watched, options)) AnswerAndClose(c.Socket, "ERROR too many watched clients");
  return true;
}

std::string AnswerOf(TLedStore& store, const Connection& c) {
  try {
    return store.Answer(c.Request, c.Client);
  } catch (const std::bad_alloc&) {
    return "ERROR out of memory";
  }
}

// Answers the complete requests, the oldest of each address first, one
// address after another; the rest wait for the next turn, so that the
// sockets are looked at again between the statements of one address.
void AnswerInTurn(std::vector<Connection>& open, std::vector<Watch>& watches, TLedStore& store,
                  const TLedServeOptions& options) {
  std::vector<size_t> order;
  for (size_t i = 0; i < open.size(); ++i)
    if (open[i].Complete) order.push_back(i);
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return open[a].Started - open[b].Started > 0x80000000u; });
  std::set<std::string> served;
  for (size_t i : order) {
    Connection& c = open[i];
    if (!served.insert(c.Client).second) continue;
    // a dead client's unit and locks go back before anyone is refused them
    SweepWatches(watches, store, options.LeaseMs);
    AnswerAndClose(c.Socket, AnswerOf(store, c));
    c.Socket = INVALID_SOCKET;
  }
  open.erase(std::remove_if(open.begin(), open.end(), [](const Connection& c) { return c.Socket == INVALID_SOCKET; }),
             open.end());
}

void Accept(SOCKET listener, std::vector<Connection>& open, const TLedServeOptions& options) {
  sockaddr_in peer{};
  int size = sizeof peer;
  SOCKET s = accept(listener, reinterpret_cast<sockaddr*>(&peer), &size);
  if (s == INVALID_SOCKET) return;
  char address[INET_ADDRSTRLEN] = {};
  inet_ntop(AF_INET, &peer.sin_addr, address, sizeof address);
  if (!ClientAllowed(options, peer.sin_addr.s_addr)) return AnswerAndClose(s, "ERROR address not allowed");
  const size_t ofAddress = size_t(std::count_if(open.begin(), open.end(), [&](const Connection& c) { return c.Client == address; }));
  if (!WithinShare(ofAddress, kMaxConnections, options.AddressSharePercent))
    return AnswerAndClose(s, "ERROR too many connections from one address");
  open.push_back({s, address, {}, GetTickCount()});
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
  store.ClientGone = [&](const std::string& clientId) { return WatchEnded(watches, clientId, options.LeaseMs); };
  store.ClientWatched = [&](const std::string& clientId) {
    return !WatchEnded(watches, clientId, options.LeaseMs) &&
           std::any_of(watches.begin(), watches.end(), [&](const Watch& w) { return w.ClientId == clientId; });
  };
  for (;;) {
    if (options.Parent && WaitForSingleObject(options.Parent, 0) == WAIT_OBJECT_0) break;
    try {
      fd_set readable;
      FD_ZERO(&readable);
      // at the cap new clients wait in the listener's queue
      if (open.size() < kMaxConnections) FD_SET(listener, &readable);
      for (const Connection& c : open)
        if (!c.Complete) FD_SET(c.Socket, &readable);
      // a ping wakes the loop, so that it is answered at once (watches
      // beyond the set are still heard at each turn)
      for (const Watch& w : watches) FD_SET(w.Socket, &readable);
      // complete requests wait for their turn: no pause before it
      const bool waiting = std::any_of(open.begin(), open.end(), [](const Connection& c) { return c.Complete; });
      timeval wait{0, waiting ? 0 : 200000};
      const int ready = select(0, &readable, nullptr, nullptr, &wait);
      if (ready > 0 && FD_ISSET(listener, &readable)) Accept(listener, open, options);
      const DWORD now = GetTickCount();
      for (Connection& c : open) {
        if (c.Complete) continue;
        bool done = ready > 0 && FD_ISSET(c.Socket, &readable) && ReadRequest(c, watches, store, options);
        if (!done && !c.Complete && now - c.Started > options.DeadlineMs) {
          AnswerAndClose(c.Socket, "ERROR request too slow");
          done = true;
        }
        if (done) c.Socket = INVALID_SOCKET;
      }
      open.erase(std::remove_if(open.begin(), open.end(), [](const Connection& c) { return c.Socket == INVALID_SOCKET; }),
                 open.end());
      AnswerInTurn(open, watches, store, options);
      SweepWatches(watches, store, options.LeaseMs);
      store.EndOverdueUnits();
    } catch (const std::bad_alloc&) {
      // the server stays up; what was under way is answered or ended at its deadline
      fprintf(stderr, "ledserv: out of memory\n");
    }
  }
  for (Connection& c : open) closesocket(c.Socket);
  store.ClientGone = nullptr;
  store.ClientWatched = nullptr;
  for (Watch& w : watches) closesocket(w.Socket);
}
