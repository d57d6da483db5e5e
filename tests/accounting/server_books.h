// The books of a test kept by the stand-in server: the server process on
// the test's folder, this work place speaking the socket form to it with
// the given tables as server tables, until the end of the scope.
#pragma once

#include <initializer_list>
#include <string>

#include "db/events/server_client.h"
#include "db/events/server_event_table.h"
#include "db/events/server_operations.h"
#include "db/tables/db_table.h"
#include "tests/db/db_fixture.h"
#include "tests/db/test_processes.h"

namespace journal_test {

class ServerBooks {
 public:
  // Port is 0 when the server did not start or the event table could not
  // be opened.
  ServerBooks(hBdeDb db, const std::string& folder, std::initializer_list<TDbTable*> tables) {
    const int port = server_.Start({folder}, db_test::FreshFolder("server_books_tmp"));
    if (port == 0) return;
    ServerSettings = TServerSettings{true, "127.0.0.1", port, 1};
    StartServerClient();
    EventTable = TServerEventTable::Create(db, false);
    if (!EventTable) return;
    InstallServerServices();
    for (TDbTable* table : tables) table->SetServerTable(true);
    Port = port;
  }
  ~ServerBooks() {
    StopServerClient();
    ServerSettings = TServerSettings{};
    EventTable.reset();
    server_.Stop();
  }
  ServerBooks(const ServerBooks&) = delete;
  ServerBooks& operator=(const ServerBooks&) = delete;

  // The request a peer answers to speak to the same server.
  std::string PeerCommand() const { return "server " + std::to_string(Port) + " 1"; }

  int Port = 0;

 private:
  db_test::ServerProcess server_;
};

}  // namespace journal_test
