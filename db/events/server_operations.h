// The four server operations through which the table layer and scripts
// reach the configured server form (ServerVer 1: the socket requests of the
// event and lock service; any other value: ledsrvcl.dll), the socket form's
// requests themselves, and the start and stop of the server side.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "core/short_str.h"
#include "db/tables/event_ids.h"

// ServerGetAutoInc, ServerExecSql and ServerLock (db/tables/event_ids.h)
// reach the forms below once InstallServerServices has run. ServerLock's
// mode -1 (empty name, key -1) asks whether the server answers; a refused
// lock gives the holder in the name, "???" when none is known.
// Records a result text on the server; driver "DBASE" or "PARADOX".
bool ServerSaveResult(const ShortStr& folder, const ShortStr& user, std::string_view result, const ShortStr& driver,
                      const ShortStr& tableFile);

void StartServerClient();
void StopServerClient();
// Whether the server watches this client (socket form): its locks are then
// given back when it ends however it ends. A refused watch is asked for
// again with each lock taken.
bool ServerClientWatched();

// The socket form. A request is its fields joined by 0x02; one that does
// not fit the request buffer is never sent.
std::string JoinServerRequest(std::initializer_list<std::string_view> fields);
// Sends the request and gives the answer (at most 255 characters); false
// when it was not sent or no answer came.
bool AskServer(const std::string& request, std::string& answer);
// How requests travel: SocketRequest to ServerIP:ServerPort unless a test
// installs its own.
extern bool (*ServerRequestTransport)(char* buffer, uint32_t size);

// Installs the server operations as the table layer's server services.
void InstallServerServices();
