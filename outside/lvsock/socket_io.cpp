// Loopback TCP helpers (see socket_io.h).
#include "outside/lvsock/socket_io.h"

#include <algorithm>
#include <cstdio>

#include <ws2tcpip.h>

namespace lvsock {

namespace {
// How long a watch waits for the server to say it holds it.
constexpr int32_t kWatchAnswerSeconds = 10;
// The longest line of a held watch.
constexpr size_t kWatchLineLimit = 160;
}  // namespace

bool StartWinsock() {
  WSADATA data;
  return WSAStartup(MAKEWORD(2, 2), &data) == 0;
}

void StopWinsock() { WSACleanup(); }

// Winsock takes these timeouts in milliseconds, so 180 becomes 180000; 0 means waiting without
// limit.
void SetTimeouts(SOCKET s, int32_t timeoutSeconds) {
  DWORD ms = DWORD(timeoutSeconds) * 1000;
  setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&ms), sizeof ms);
  setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char*>(&ms), sizeof ms);
}

SOCKET ConnectTo(const char* host, int32_t port, int32_t timeoutSeconds) {
  if (!host || port <= 0 || port > 65535) return INVALID_SOCKET;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(uint16_t(port));
  if (inet_pton(AF_INET, host, &address.sin_addr) != 1) return INVALID_SOCKET;
  SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (s == INVALID_SOCKET) return s;
  SetTimeouts(s, timeoutSeconds);
  if (connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    closesocket(s);
    return INVALID_SOCKET;
  }
  return s;
}

// send may take just a part of the data, so the rest is offered again until nothing is left.
bool SendAll(SOCKET s, const char* data, size_t size) {
  while (size > 0) {
    int sent = send(s, data, int(size), 0);
    if (sent <= 0) return false;
    data += sent;
    size -= size_t(sent);
  }
  return true;
}

// The answer ends when the peer ends its sending side. An answer of exactly limit bytes still
// passes; on failure out keeps what came before.
bool ReceiveAll(SOCKET s, std::string& out, size_t limit) {
  out.clear();
  char chunk[1024];
  for (;;) {
    int got = recv(s, chunk, sizeof chunk, 0);
    if (got == 0) return true;
    if (got < 0) return false;
    if (out.size() + size_t(got) > limit) return false;
    out.append(chunk, size_t(got));
  }
}

bool Exchange(const char* host, int32_t port, const std::string& request, std::string& answer, size_t answerLimit) {
  SOCKET s = ConnectTo(host, port, 180);
  if (s == INVALID_SOCKET) return false;
  // Ending the sending side marks the end of the request for the peer, while the answer can still
  // come in.
  bool ok = SendAll(s, request.data(), request.size()) && shutdown(s, SD_SEND) == 0 &&
            ReceiveAll(s, answer, answerLimit);
  closesocket(s);
  return ok;
}

// A lease of 30000, kept, with the ID PC-1 gives the prefix and then "30000 1 PC-1".
std::string WatchHeldLine(uint32_t leaseMs, bool kept, const std::string& heldId) {
  return std::string(kWatchHeld) + std::to_string(leaseMs) + (kept ? " 1 " : " 0 ") + heldId + "\n";
}

bool ReadWatchHeldLine(const std::string& line, uint32_t& leaseMs, bool& kept, std::string& heldId) {
  if (line.compare(0, kWatchHeld.size(), kWatchHeld) != 0 || line.empty() || line.back() != '\n') return false;
  unsigned long lease = 0;
  int flag = -1, idStart = 0;
  // %n stores where the ID begins and is not counted in the result, hence 2. For "30000 1 PC-1"
  // after the prefix, idStart is 8. The lease may reach 24 hours in milliseconds.
  if (sscanf(line.c_str() + kWatchHeld.size(), "%lu %d %n", &lease, &flag, &idStart) != 2 || idStart == 0 ||
      (flag != 0 && flag != 1) || lease == 0 || lease > 86400000ul)
    return false;
  const std::string id = line.substr(kWatchHeld.size() + size_t(idStart), line.size() - 1 - kWatchHeld.size() - size_t(idStart));
  // an ID no request could carry is no answer of a server
  if (id.empty() || std::any_of(id.begin(), id.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; }))
    return false;
  leaseMs = uint32_t(lease);
  kept = flag == 1;
  heldId = id;
  return true;
}

SOCKET OpenWatch(const char* host, int32_t port, const std::string& clientId, uint32_t* leaseMs, bool* kept,
                 std::string* heldId) {
  SOCKET s = ConnectTo(host, port, 180);
  if (s == INVALID_SOCKET) return s;
  const std::string request = std::string("WATCH\x02") + clientId + "\n";
  // A refusal comes at once; so does the line of a held watch.
  SetTimeouts(s, kWatchAnswerSeconds);
  std::string answer;
  char c = 0;
  const bool sent = SendAll(s, request.data(), request.size());
  // Read byte by byte so that nothing behind the newline is taken from the socket, which stays
  // open for the caller. A line cut off by the limit, a timeout or a close lacks its newline and
  // is refused below.
  while (sent && answer.size() < kWatchLineLimit && recv(s, &c, 1, 0) == 1) {
    answer += c;
    if (c == '\n') break;
  }
  uint32_t lease = 0;
  bool earlier = false;
  std::string id;
  if (!ReadWatchHeldLine(answer, lease, earlier, id)) {
    closesocket(s);
    return INVALID_SOCKET;
  }
  if (leaseMs) *leaseMs = lease;
  if (kept) *kept = earlier;
  if (heldId) *heldId = id;
  return s;
}

// The counter tells apart clients that get the same process ID at different times. Computer
// OFFICE, process 4660 and counter 95 give "OFFICE-1234-5f"; at most 50 characters come out, well
// within the buffer.
std::string NewClientId() {
  char computer[MAX_COMPUTERNAME_LENGTH + 1] = {};
  DWORD size = sizeof computer;
  if (!GetComputerNameA(computer, &size)) computer[0] = 0;
  LARGE_INTEGER now{};
  QueryPerformanceCounter(&now);
  char id[96];
  snprintf(id, sizeof id, "%.24s-%lx-%llx", computer, static_cast<unsigned long>(GetCurrentProcessId()),
           static_cast<unsigned long long>(now.QuadPart));
  return id;
}

}  // namespace lvsock
