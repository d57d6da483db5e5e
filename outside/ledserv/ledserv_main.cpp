// ledserv.exe: our stand-in of the database server. It listens on the
// loopback address (or the one given), serves the named data folders from
// one store through our engine and answers one request per connection.
//   ledserv.exe [--address A] [--port N] [--limit BYTES] [--parent PID]
//               [--temp FOLDER] FOLDER...
// --temp names the temporary (and so the engine's private) folder.
// Port 0 takes a free port. The first line on standard output is
// "ready PORT". With --parent it ends when that process has ended.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/message_box.h"
#include "db/engine/bde_session.h"
#include "outside/ledserv/led_store.h"
#include "outside/lvsock/socket_io.h"

namespace {

int WINAPI NoBox(HWND, LPCSTR text, LPCSTR, UINT) {
  fprintf(stderr, "ledserv: %s\n", text ? text : "");
  return IDNO;
}

void Serve(SOCKET client, TLedStore& store, size_t limit) {
  lvsock::SetTimeouts(client, 5);
  std::string request, answer;
  if (lvsock::ReceiveAll(client, request, limit)) answer = store.Answer(request);
  else answer = "ERROR request too long or incomplete";
  lvsock::SendAll(client, answer.data(), answer.size());
  shutdown(client, SD_SEND);
  closesocket(client);
}

}  // namespace

int main(int argc, char** argv) {
  std::string address = "127.0.0.1";
  int port = 85;
  size_t limit = 4096;
  HANDLE parent = nullptr;
  std::vector<std::string> folders;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    bool more = i + 1 < argc;
    if (a == "--address" && more) address = argv[++i];
    else if (a == "--port" && more) port = std::atoi(argv[++i]);
    else if (a == "--limit" && more) limit = size_t(std::strtoul(argv[++i], nullptr, 10));
    else if (a == "--temp" && more) {
      SetEnvironmentVariableA("TMP", argv[++i]);
      SetEnvironmentVariableA("TEMP", argv[i]);
    } else if (a == "--parent" && more) parent = OpenProcess(SYNCHRONIZE, FALSE, DWORD(std::strtoul(argv[++i], nullptr, 10)));
    else folders.push_back(a);
  }
  BoxFunction = &NoBox;
  if (folders.empty() || !InitDatabaseSession()) {
    printf("failed no session\n");
    return 1;
  }
  int rc = 0;
  {
    TLedStore store;
    for (const std::string& f : folders)
      if (!store.ServeFolder(f)) {
        printf("failed folder %s\n", f.c_str());
        fflush(stdout);
        return 1;
      }
    lvsock::StartWinsock();
    SOCKET listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(uint16_t(port));
    int size = sizeof local;
    if (listener == INVALID_SOCKET || inet_pton(AF_INET, address.c_str(), &local.sin_addr) != 1 ||
        bind(listener, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 || listen(listener, 64) != 0 ||
        getsockname(listener, reinterpret_cast<sockaddr*>(&local), &size) != 0) {
      printf("failed listen\n");
      fflush(stdout);
      return 1;
    }
    printf("ready %d\n", int(ntohs(local.sin_port)));
    fflush(stdout);
    for (;;) {
      if (parent && WaitForSingleObject(parent, 0) == WAIT_OBJECT_0) break;
      fd_set ready;
      FD_ZERO(&ready);
      FD_SET(listener, &ready);
      timeval wait{0, 300000};
      if (select(0, &ready, nullptr, nullptr, &wait) <= 0) continue;
      SOCKET client = accept(listener, nullptr, nullptr);
      if (client != INVALID_SOCKET) Serve(client, store, limit);
    }
    closesocket(listener);
    lvsock::StopWinsock();
  }
  EndBdeSession();
  return rc;
}
