// Requests to the stand-in server process as any client sends them, from a
// loopback address of the test's choice (the server tells clients apart by
// their addresses), and a watch that stays silent, as a computer switched
// off or cut from the network does.
#pragma once

#include <winsock2.h>

#include <initializer_list>
#include <string>
#include <string_view>

namespace db_test {

// A connection to the server from the given loopback address.
SOCKET ConnectFrom(const char* source, int port);
// Sends the rest of a request, ends it and reads the answer.
std::string Finish(SOCKET s, const std::string& rest);
// One request (its fields joined by 0x02) and its answer; "<no answer>"
// when none came.
std::string AskFrom(const char* source, int port, std::initializer_list<std::string_view> fields);
// A watch of the client opened and then left silent; INVALID_SOCKET when
// the server did not hold it. kept: whether an earlier watch still stood;
// heldId: the ID the server holds it under (the client names itself so).
SOCKET SilentWatch(const char* source, int port, const std::string& clientId, bool* kept = nullptr,
                   std::string* heldId = nullptr);

}  // namespace db_test
