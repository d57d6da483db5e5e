// Blocking loopback TCP helpers shared by lvsock.dll, ledsrvcl.dll and the
// stand-in server: one request per connection, the request ended by the
// writer's shutdown of its sending side.
#pragma once

#include <winsock2.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace lvsock {

bool StartWinsock();
void StopWinsock();
// A connected socket or INVALID_SOCKET.
SOCKET ConnectTo(const char* host, int32_t port, int32_t timeoutSeconds);
void SetTimeouts(SOCKET s, int32_t timeoutSeconds);
// Sends every byte; false on failure.
bool SendAll(SOCKET s, const char* data, size_t size);
// Reads until the peer ends its side; false on failure or when more than
// limit bytes arrive (the excess is never stored).
bool ReceiveAll(SOCKET s, std::string& out, size_t limit);
// One exchange: connect, send, end sending, read the answer.
bool Exchange(const char* host, int32_t port, const std::string& request, std::string& answer, size_t answerLimit);
// The connection through which the server watches a client: "WATCH", 0x02,
// the client's ID and a line end, then open until the client closes it (or
// ends, however it ends), when the server gives back the client's locks.
// The server answers a watch it holds with the line WatchHeldLine: the
// lease (a watch silent that long has ended: the client sends kPing more
// often, answered kPong), whether the client's earlier watch still stood
// (its locks then stay with this one), and the ID the watch is held under:
// the client's own with a secret of the server's. The client names itself
// by that ID in its requests from then on, and asks for its watch again
// under it, so that its locks stay when its earlier watch still stood.
// OpenWatch gives INVALID_SOCKET when the watch could not be opened or the
// server refused it (its watch places full) or never said it holds it.
inline constexpr std::string_view kWatchHeld = "WATCHING ";
inline constexpr std::string_view kPing = "PING\n", kPong = "PONG\n";
std::string WatchHeldLine(uint32_t leaseMs, bool kept, const std::string& heldId);
// The lease, the kept flag and the ID of a held watch's line; false when it
// is not one.
bool ReadWatchHeldLine(const std::string& line, uint32_t& leaseMs, bool& kept, std::string& heldId);
SOCKET OpenWatch(const char* host, int32_t port, const std::string& clientId, uint32_t* leaseMs = nullptr,
                 bool* kept = nullptr, std::string* heldId = nullptr);
// A client ID unlikely to be any other client's: computer, process, time.
std::string NewClientId();

}  // namespace lvsock
