// Loopback TCP helpers (see socket_io.h).
#include "outside/lvsock/socket_io.h"

#include <algorithm>
#include <cstdio>

#include <ws2tcpip.h>

namespace lvsock {

namespace {
// How long a watch waits for the server to say it holds it.
constexpr int32_t kWatchAnswerSeconds = 10;
}  // namespace

bool StartWinsock() {
  WSADATA data;
  return WSAStartup(MAKEWORD(2, 2), &data) == 0;
}

void StopWinsock() { WSACleanup(); }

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

bool SendAll(SOCKET s, const char* data, size_t size) {
  while (size > 0) {
    int sent = send(s, data, int(size), 0);
    if (sent <= 0) return false;
    data += sent;
    size -= size_t(sent);
  }
  return true;
}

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
  bool ok = SendAll(s, request.data(), request.size()) && shutdown(s, SD_SEND) == 0 &&
            ReceiveAll(s, answer, answerLimit);
  closesocket(s);
  return ok;
}

SOCKET OpenWatch(const char* host, int32_t port, const std::string& clientId) {
  SOCKET s = ConnectTo(host, port, 180);
  if (s == INVALID_SOCKET) return s;
  const std::string request = std::string("WATCH\x02") + clientId + "\n";
  // A refusal comes at once; so does the word of a held watch.
  SetTimeouts(s, kWatchAnswerSeconds);
  std::string answer;
  char chunk[64];
  const bool sent = SendAll(s, request.data(), request.size());
  while (sent && answer.size() < kWatchHeld.size()) {
    const int got = recv(s, chunk, int(std::min(sizeof chunk, kWatchHeld.size() - answer.size())), 0);
    if (got <= 0) break;
    answer.append(chunk, size_t(got));
    if (kWatchHeld.compare(0, answer.size(), answer) != 0) break;
  }
  if (answer != kWatchHeld) {
    closesocket(s);
    return INVALID_SOCKET;
  }
  return s;
}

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
