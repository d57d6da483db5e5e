// ledserv.exe: our stand-in of the database server. It listens on the
// loopback address (or the one given), serves the named data folders from
// one store through our engine and answers one request per connection.
//   ledserv.exe [--address A] [--allow A1,A2...] [--port N] [--limit BYTES]
//               [--deadline SECONDS] [--watches N] [--lease MS] [--statement-ms MS]
//               [--statement-ksteps N] [--statement-bytes BYTES] [--locks N]
//               [--unit-ms MS] [--unit-statements N]
//               [--parent PID] [--temp FOLDER] FOLDER...
// Without --allow only loopback clients are served, and an address beyond
// loopback is refused; with it, only the clients listed. --deadline bounds
// the time from a connection to the end of its request; --watches the
// clients watched at once (512; one more is refused); --lease how long a
// watch may stay silent (60000 ms). Each statement is stopped past
// --statement-ms (10000 ms), --statement-ksteps thousands of the engine's
// steps (no limit) or --statement-bytes of memory (64 MB); --locks bounds
// the locks of each folder. A client's unit of work is taken back past
// --unit-ms (600000 ms) from its BEGIN or past --unit-statements statements
// (200000). A client without a watch keeps its locks a lease from its last
// request. One client address takes at most half of the
// connection and watch places and of each folder's locks. --temp names the
// temporary (and so the engine's private) folder. Port 0 takes a free port.
// The first line on standard output is "ready PORT" (or "failed ...").
// With --parent it ends when that process has ended.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "core/message_box.h"
#include "db/engine/bde_session.h"
#include "outside/ledserv/led_connections.h"
#include "outside/ledserv/led_store.h"
#include "outside/lvsock/socket_io.h"

namespace {

int WINAPI NoBox(HWND, LPCSTR text, LPCSTR, UINT) {
  fprintf(stderr, "ledserv: %s\n", text ? text : "");
  return IDNO;
}

}  // namespace

static int RunServer(int argc, char** argv) {
  std::string address = "127.0.0.1";
  int port = 85;
  TLedServeOptions options;
  TLedStoreLimits limits;
  limits.AddressSharePercent = 50;
  limits.StatementMs = 10000;
  limits.StatementBytes = 64u << 20;
  limits.UnitMs = 600000;
  limits.UnitStatements = 200000;
  std::vector<std::string> folders;
  lvsock::StartWinsock();
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    bool more = i + 1 < argc;
    if (a == "--address" && more) address = argv[++i];
    else if (a == "--allow" && more) {
      if (!ParseAddressList(argv[++i], options.Allowed)) {
        printf("failed allowed addresses\n");
        return 1;
      }
    } else if (a == "--port" && more) port = std::atoi(argv[++i]);
    else if (a == "--limit" && more) options.RequestLimit = size_t(std::strtoul(argv[++i], nullptr, 10));
    else if (a == "--watches" && more) options.WatchLimit = size_t(std::strtoul(argv[++i], nullptr, 10));
    else if (a == "--deadline" && more) options.DeadlineMs = uint32_t(std::strtoul(argv[++i], nullptr, 10)) * 1000;
    else if (a == "--lease" && more) options.LeaseMs = uint32_t(std::strtoul(argv[++i], nullptr, 10));
    else if (a == "--statement-ms" && more) limits.StatementMs = uint32_t(std::strtoul(argv[++i], nullptr, 10));
    else if (a == "--statement-ksteps" && more) limits.StatementKiloSteps = uint32_t(std::strtoul(argv[++i], nullptr, 10));
    else if (a == "--statement-bytes" && more) limits.StatementBytes = uint32_t(std::strtoul(argv[++i], nullptr, 10));
    else if (a == "--locks" && more) limits.MaxLocks = size_t(std::strtoul(argv[++i], nullptr, 10));
    else if (a == "--unit-ms" && more) limits.UnitMs = uint32_t(std::strtoul(argv[++i], nullptr, 10));
    else if (a == "--unit-statements" && more) limits.UnitStatements = size_t(std::strtoul(argv[++i], nullptr, 10));
    else if (a == "--temp" && more) {
      SetEnvironmentVariableA("TMP", argv[++i]);
      SetEnvironmentVariableA("TEMP", argv[i]);
    } else if (a == "--parent" && more) options.Parent = OpenProcess(SYNCHRONIZE, FALSE, DWORD(std::strtoul(argv[++i], nullptr, 10)));
    else folders.push_back(a);
  }
  {
    in_addr bound{};
    if (inet_pton(AF_INET, address.c_str(), &bound) != 1 || (options.Allowed.empty() && !IsLoopbackAddress(bound.s_addr))) {
      printf("failed address %s: beyond loopback only with --allow\n", address.c_str());
      fflush(stdout);
      return 1;
    }
  }
  limits.UnwatchedLeaseMs = options.LeaseMs;
  BoxFunction = &NoBox;
  if (folders.empty() || !InitDatabaseSession()) {
    printf("failed no session\n");
    return 1;
  }
  int rc = 0;
  {
    TLedStore store(limits);
    for (const std::string& f : folders)
      if (!store.ServeFolder(f)) {
        printf("failed folder %s\n", f.c_str());
        fflush(stdout);
        return 1;
      }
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
    ServeConnections(listener, store, options);
    closesocket(listener);
    lvsock::StopWinsock();
  }
  EndBdeSession();
  return rc;
}

int main(int argc, char** argv) {
  try {
    return RunServer(argc, argv);
  } catch (const std::bad_alloc&) {
    printf("failed out of memory\n");
    fflush(stdout);
    return 1;
  }
}
