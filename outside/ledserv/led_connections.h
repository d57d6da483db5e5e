// The stand-in server's connections: which client addresses it admits, and
// the loop that reads the requests of many clients at once (each within its
// own deadline) and answers the complete ones from the store, one at a
// time, taking the clients' addresses in turn, so that neither a slow
// client nor one that sends many requests holds the others. One client
// address takes at most its share of the connection and watch places.
//
// A client may also open a watch connection ("WATCH", 0x02, its ID, a line
// end) that stays open while it runs: when it ends, however the client
// ended, the client's unit is taken back and its locks given back, before
// any request is answered after. A held watch is answered at once with
// lvsock::kWatchHeld, its lease, whether an earlier watch of the client
// was still known (its locks then stay: that watch had ended, its end not
// yet swept), and the ID the client names itself by from then on: its own
// with a secret of the server's, which it presents again to keep an earlier
// watch's locks; one refused with an error, and closed. A watch belongs to
// its connection: while it stands, a watch of the same client is refused,
// from any address. The watch is a lease: the
// client sends "PING" and a line end more often than the lease, answered
// "PONG" and a line end; a watch silent for a whole lease has ended, as a
// computer switched off or cut from the network never closes it.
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
  uint32_t LeaseMs = 60000;         // a watch silent this long has ended
  // The part of the connection and watch places one client address may
  // take (percent).
  size_t AddressSharePercent = 50;
};

bool IsLoopbackAddress(uint32_t networkOrder);
// The comma-separated IPv4 list; false when an entry is not an address.
bool ParseAddressList(const std::string& text, std::vector<uint32_t>& out);
bool ClientAllowed(const TLedServeOptions& options, uint32_t networkOrder);

// Serves the listening socket until the parent ends (forever without one).
void ServeConnections(SOCKET listener, TLedStore& store, const TLedServeOptions& options);
