// Requests to the stand-in server (see server_wire.h).
#include "tests/db/server_wire.h"

#include <ws2tcpip.h>

#include "outside/lvsock/socket_io.h"

namespace db_test {

// Each request runs on a TCP connection of its own, bound to a chosen source address. AskFrom
// joins the fields, connects and hands the socket to Finish, which closes it; SilentWatch leaves
// its socket open on success, for the caller to close.
SOCKET ConnectFrom(const char* source, int port) {
  SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in from{}, to{};
  from.sin_family = to.sin_family = AF_INET;
  inet_pton(AF_INET, source, &from.sin_addr);
  inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
  to.sin_port = htons(uint16_t(port));
  lvsock::SetTimeouts(s, 60);
  // The source port stays zero, so the system picks a free one and bind fixes only the address the
  // server sees.
  if (bind(s, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0 ||
      connect(s, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
    closesocket(s);
    return INVALID_SOCKET;
  }
  return s;
}

std::string Finish(SOCKET s, const std::string& rest) {
  std::string answer;
  // Shutting down the sending side marks the request's end while the answer can still be read.
  if (!lvsock::SendAll(s, rest.data(), rest.size()) || shutdown(s, SD_SEND) != 0 ||
      !lvsock::ReceiveAll(s, answer, 1023))
    answer = "<no answer>";
  closesocket(s);
  return answer;
}

std::string AskFrom(const char* source, int port, std::initializer_list<std::string_view> fields) {
  std::string request;
  bool first = true;
  for (std::string_view f : fields) {
    if (!first) request += '\x02';
    request += f;
    first = false;
  }
  SOCKET s = ConnectFrom(source, port);
  return s == INVALID_SOCKET ? "<no answer>" : Finish(s, request);
}

SOCKET SilentWatch(const char* source, int port, const std::string& clientId, bool* kept, std::string* heldId) {
  SOCKET s = ConnectFrom(source, port);
  if (s == INVALID_SOCKET) return s;
  const std::string request = "WATCH\x02" + clientId + "\n";
  std::string line;
  char c = 0;
  // Read byte by byte, so nothing past the newline is taken; 160 characters, a closed connection
  // or an error also end the loop.
  if (lvsock::SendAll(s, request.data(), request.size()))
    while (line.size() < 160 && recv(s, &c, 1, 0) == 1 && (line += c, c != '\n')) {
    }
  uint32_t lease = 0;
  bool earlier = false;
  std::string id;
  if (!lvsock::ReadWatchHeldLine(line, lease, earlier, id)) {
    closesocket(s);
    return INVALID_SOCKET;
  }
  if (kept) *kept = earlier;
  if (heldId) *heldId = id;
  return s;
}

}  // namespace db_test
