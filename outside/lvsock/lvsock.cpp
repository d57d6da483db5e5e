// lvsock.dll: our stand-in of the socket library the event and lock
// service speaks through. It keeps the one connection itself; a write sends
// the whole request and ends the sending side, a read takes the whole
// answer and hands it back as nul-terminated text. Beside it, the one
// connection through which the server watches this client (LvSocketWatch),
// so that the client's locks end when it ends; it is kept alive within the
// server's lease, and taken again when it was lost.
#include <winsock2.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "outside/lvsock/socket_io.h"
#include "outside/lvsock/watch_keeper.h"

namespace {
SOCKET g_connection = INVALID_SOCKET;
bool g_started = false;
// The connection the server watches this client by, and the client's ID.
lvsock::TWatchKeeper g_watch;
std::string g_clientId;
}  // namespace

extern "C" {

__declspec(dllexport) int32_t __stdcall LvSocketInit() {
  if (!g_started) g_started = lvsock::StartWinsock();
  return g_started ? 0 : -1;
}

__declspec(dllexport) int32_t __stdcall LvSocketDisConnect() {
  if (g_connection != INVALID_SOCKET) closesocket(g_connection);
  g_connection = INVALID_SOCKET;
  return 0;
}

__declspec(dllexport) int32_t __stdcall LvSocketExit() {
  LvSocketDisConnect();
  g_watch.Close();
  g_clientId.clear();
  if (g_started) lvsock::StopWinsock();
  g_started = false;
  return 0;
}

__declspec(dllexport) int32_t __stdcall LvSocketConnect(const char* host, int32_t port) {
  LvSocketDisConnect();
  if (!g_started) return -1;
  g_connection = lvsock::ConnectTo(host, port, 180);
  return g_connection == INVALID_SOCKET ? -1 : 0;
}

__declspec(dllexport) int32_t __stdcall LvSocketWrite(const char* buffer, int32_t size, int32_t timeout) {
  if (g_connection == INVALID_SOCKET || !buffer || size < 0) return -1;
  lvsock::SetTimeouts(g_connection, timeout);
  if (!lvsock::SendAll(g_connection, buffer, size_t(size))) return -1;
  return shutdown(g_connection, SD_SEND) == 0 ? size : -1;
}

// An answer that does not fit the buffer with its closing nul is an error.
__declspec(dllexport) int32_t __stdcall LvSocketRead(char* buffer, int32_t size, int32_t timeout) {
  if (g_connection == INVALID_SOCKET || !buffer || size <= 0) return -1;
  lvsock::SetTimeouts(g_connection, timeout);
  std::string answer;
  if (!lvsock::ReceiveAll(g_connection, answer, size_t(size) - 1)) return -1;
  std::memcpy(buffer, answer.data(), answer.size());
  buffer[answer.size()] = 0;
  return int32_t(answer.size());
}

// The watch connection to the server, opened when it does not hold, and
// the ID the caller sends with its lock and change requests (the held
// watch's, with the server's secret; this client's own while not watched):
// 0 when the server watches the client, -1 when not (the ID is given all
// the same); 1 and -2 the same, when a watch held before was lost and the
// server gave back the locks it held (said once).
__declspec(dllexport) int32_t __stdcall LvSocketWatch(const char* host, int32_t port, char* clientId, int32_t size) {
  if (!g_started || !host || !clientId || size <= 0) return -1;
  if (g_clientId.empty()) g_clientId = lvsock::NewClientId();
  const lvsock::TWatchKeeper::TTaken taken = g_watch.Take(host, port, g_clientId);
  const size_t n = std::min(taken.Id.size(), size_t(size) - 1);
  std::memcpy(clientId, taken.Id.data(), n);
  clientId[n] = 0;
  if (taken.Dropped) return taken.Watched ? 1 : -2;
  return taken.Watched ? 0 : -1;
}

}  // extern "C"
