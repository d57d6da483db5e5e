// The stand-in server's connections: which client addresses it admits, and
// the loop that reads the requests of many clients at once (each within its
// own deadline) and answers every complete one from the store, one at a
// time, so that a slow client never holds the others. A client may also
// open a watch connection ("WATCH", 0x02, its ID, a line end) that stays
// open while it runs: when it ends, however the client ended, the client's
// locks are given back, before any request is answered after. A watch held
// is answered with lvsock::kWatchHeld at once; one refused with an error, closed.
#pragma once

#include <winsock2.h>

#include <cstdint>
#include <string>
#include <vector>

#include "outside/ledserv/led_store.h"

struct TLedServeOptions {
  size_t RequestLimit = 4096;       // bytes of one request
  uint32_t DeadlineMs = 10000;      // from the connection to the end of its request
  std::vector<uint32_t> Allowed;    // client addresses (network order); empty: loopback only
  HANDLE Parent = nullptr;          // the loop ends when this process has ended
  size_t WatchLimit = 512;          // watched clients at once; more are refused
};

bool IsLoopbackAddress(uint32_t networkOrder);
// The comma-separated IPv4 list; false when an entry is not an address.
bool ParseAddressList(const std::string& text, std::vector<uint32_t>& out);
bool ClientAllowed(const TLedServeOptions& options, uint32_t networkOrder);

// Serves the listening socket until the parent ends (forever without one).
void ServeConnections(SOCKET listener, TLedStore& store, const TLedServeOptions& options);
