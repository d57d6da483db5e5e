// The server operations in their two forms.
#include "db/events/server_operations.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/message_box.h"
#include "core/res_text.h"
#include "core/utf8_text_stream.h"
#include "outside/bde/bde_api.h"
#include "db/events/event_waits.h"
#include "db/events/server_client.h"
#include "db/events/server_event_table.h"
#include "db/events/socket_library.h"
#include "db/tables/event_ids.h"
#include "db/tables/table_undo_log.h"
#include "outside/lvsock/watch_again.h"

namespace {

constexpr const char* kApplicationCode = "LV";
constexpr const char* kUnknownHolder = "???";
constexpr size_t kAnswerShown = 255;
constexpr size_t kHolderStart = 5, kHolderLength = 80;
constexpr std::string_view kRefusedFor = " LOCK#";
// The client library's text for a statement another holder's table lock
// kept out: the holder follows, then a full stop.
constexpr const char* kLibraryRefusedBy = "Таблица заблокирована пользователем ";

// The user is told that the server gave back this work place's locks (and
// took back its unit) when its watch was lost.
constexpr uint16_t kTextLocksDropped = 16062;

// This client's ID on the server (empty: the requests of the older form,
// which name no client). The server gives its locks back when it ends.
std::string gClientId;
// Whether the server holds this client's watch (the socket form), and when
// it was last asked for.
bool gWatched = false;
uint32_t gWatchAskedAt = 0;
// Keys this client holds on the server (the socket form).
long gLocksHeld = 0;

// This client's unit of work on the server: opened by the first statement
// within an outermost unit of work of the table layer (TTableUndoLog) and
// ended with it, so that the server takes the unit back whole when this
// client or the server itself dies half way.
struct TServerUnit {
  bool Tried = false;     // asked for in this unit of work
  bool Open = false;      // the server holds it
  bool TakenBack = false; // the server took it back itself (its watch of this client was lost)
};
TServerUnit gUnit;

bool SocketForm() { return ServerSettings.ServerVer == 1; }

// The socket form's watch before a lock or a change: a refused one is asked
// for again after a wait (see watch_again.h), a lost one at once. When the
// server gave back this client's locks with a lost watch, the user is told
// and an open unit is the server's to have taken back.
void LookAtWatch() {
  if (gClientId.empty() || (!gWatched && EventTicks() - gWatchAskedAt < lvsock::kWatchAgainMs)) return;
  if (!gWatched) gWatchAskedAt = EventTicks();
  bool dropped = false;
  gClientId = WatchSocketClient(ServerSettings.ServerIP, ServerSettings.ServerPort, &gWatched, &dropped);
  if (!dropped) return;
  if (gLocksHeld > 0 || gUnit.Open) ShowInfoBox(nullptr, LoadResString(kTextLocksDropped).View());
  gLocksHeld = 0;
  if (gUnit.Open) gUnit = TServerUnit{true, false, true};
}

bool DefaultTransport(char* buffer, uint32_t size) {
  return SocketRequest(buffer, size, ServerSettings.ServerIP, ServerSettings.ServerPort);
}

bool Identity(ShortStr& folder, ShortStr& user) {
  if (!EventTable) return false;
  folder = EventTable->Folder();
  user = EventTable->UserName;
  return true;
}

// The whole text as a decimal number.
bool WholeNumber(const std::string& text, long& value) {
  if (text.empty()) return false;
  char* end = nullptr;
  value = std::strtol(text.c_str(), &end, 10);
  return end && *end == 0;
}

int32_t SocketGetAutoInc(const ShortStr& folder, const ShortStr& user) {
  std::string answer;
  if (!AskServer(JoinServerRequest({"GETAUTOINC", folder.View(), user.View()}), answer)) return kNoIdAvailable;
  long id = std::strtol(answer.c_str(), nullptr, 10);
  if (id != 0) return int32_t(id);
  std::string list = std::string(kIdTableList) + ".";
  if (!AskServer(JoinServerRequest({"CALCAUTOINC", folder.View(), user.View(), list}), answer)) return kNoIdAvailable;
  if (!WholeNumber(answer, id)) id = 0;
  return id == 0 ? kNoIdAvailable : int32_t(id);
}

uint16_t SocketStatement(const ShortStr& folder, const ShortStr& user, const char* sql, ShortStr* holder) {
  std::string answer;
  const std::string_view text = sql ? sql : "";
  const std::string request = gClientId.empty()
                                  ? JoinServerRequest({"EXECSQL", folder.View(), user.View(), text})
                                  : JoinServerRequest({"EXECSQL", folder.View(), user.View(), text, gClientId});
  if (!AskServer(request, answer)) return 0xFFFF;
  // "<code> LOCK#<holder>": another holder's table lock kept the statement out
  if (const size_t mark = answer.find(kRefusedFor); mark != std::string::npos) {
    if (holder) *holder = ShortStr(answer.substr(mark + kRefusedFor.size(), kHolderLength));
    answer.resize(mark);
  }
  long code = 0;
  if (!WholeNumber(answer, code)) code = -1;
  return uint16_t(code);
}

uint16_t SocketExecSql(const ShortStr& folder, const ShortStr& user, const char* sql, ShortStr* holder) {
  LookAtWatch();
  // the statements of a unit the server took back are not run
  if (gUnit.TakenBack) return 0xFFFF;
  return SocketStatement(folder, user, sql, holder);
}

// Takes keep the older form while there is no client ID; a release always
// says so (mode 1), so that it gives back exactly the key it names: the
// older form's key 0 would give back every lock of this work place.
std::string SocketLockRequest(const ShortStr& folder, const ShortStr& user, const std::string& table, int32_t key,
                              int mode) {
  const std::string sentKey = std::to_string(key);
  if (mode == -1 || (mode == 0 && gClientId.empty()))
    return JoinServerRequest({"LOCK", folder.View(), user.View(), table, sentKey});
  const std::string_view said = mode == 1 ? "1" : "0";
  if (gClientId.empty()) return JoinServerRequest({"LOCK", folder.View(), user.View(), table, sentKey, said});
  return JoinServerRequest({"LOCK", folder.View(), user.View(), table, sentKey, said, gClientId});
}

bool SocketLock(const ShortStr& folder, const ShortStr& user, ShortStr& name, int32_t key, int mode) {
  if (mode != -1) LookAtWatch();
  std::string table = name.Str();
  name = kUnknownHolder;
  std::string answer;
  if (!AskServer(SocketLockRequest(folder, user, table, key, mode), answer)) return false;
  if (answer == "OK") {
    if (mode == 0) ++gLocksHeld;
    if (mode == 1 && gLocksHeld > 0) --gLocksHeld;
    return true;
  }
  if (answer.compare(0, kHolderStart, "LOCK#") == 0) name = ShortStr(answer.substr(kHolderStart, kHolderLength));
  return false;
}

bool SocketSaveResult(const ShortStr& folder, const ShortStr& user, std::string_view result, const ShortStr& driver,
                      const ShortStr& tableFile) {
  std::string request = tableFile.Empty()
                            ? JoinServerRequest({"SAVERESULT", folder.View(), user.View(), result})
                            : JoinServerRequest({"SAVERESULT", folder.View(), user.View(), result,
                                                 tableFile.View(), driver.View()});
  std::string answer;
  if (!AskServer(request, answer)) return false;
  long value = 0;
  if (!WholeNumber(answer, value)) {
    // A text instead of a number is the server's refusal of the result (a
    // table locked, outside the folder, a query past the limits): the user
    // sees it, and the result is not saved.
    ShowInfoBox(nullptr, answer);
    return false;
  }
  return value != 0;
}

}  // namespace

bool (*ServerRequestTransport)(char* buffer, uint32_t size) = &DefaultTransport;

std::string JoinServerRequest(std::initializer_list<std::string_view> fields) {
  std::string request;
  bool first = true;
  for (std::string_view f : fields) {
    if (!first) request += '\x02';
    request += f;
    first = false;
  }
  return request;
}

bool AskServer(const std::string& request, std::string& answer) {
  answer.clear();
  // the request and its answer share the buffer; what does not fit with a
  // closing nul, or holds a nul of its own, is refused
  if (request.size() >= kRequestBufferSize || request.find('\0') != std::string::npos) return false;
  char buffer[kRequestBufferSize] = {};
  std::memcpy(buffer, request.data(), request.size());
  if (!ServerRequestTransport || !ServerRequestTransport(buffer, kRequestBufferSize)) return false;
  answer.assign(buffer, strnlen(buffer, kRequestBufferSize));
  if (answer.size() > kAnswerShown) answer.resize(kAnswerShown);
  return true;
}

static int32_t ServerFormGetAutoInc(const ShortStr&, int32_t) {
  ShortStr folder, user;
  if (!Identity(folder, user)) return kNoIdAvailable;
  if (SocketForm()) return SocketGetAutoInc(folder, user);
  int32_t id = 0;
  return ServerClientGetAutoInc(folder, user, kApplicationCode, id, kIdTableList) ? id : kNoIdAvailable;
}

// The first statement within an outermost unit of work opens the client's
// unit on the server; a server that does not (the client not watched, an
// older server) leaves the unit to the client's own undo.
static void OpenServerUnit(const ShortStr& folder, const ShortStr& user) {
  if (!TTableUndoLog::Recording() || gUnit.Tried) return;
  gUnit.Tried = true;
  if (!SocketForm()) {
    gUnit.Open = ServerClientExecSql(folder, user, "BEGIN");
    return;
  }
  LookAtWatch();
  gUnit.Open = gWatched && !gClientId.empty() && SocketStatement(folder, user, "BEGIN", nullptr) == 0;
}

static uint16_t ServerFormExecSql(const ShortStr&, int32_t, const char* sql, ShortStr* holder) {
  ShortStr folder, user;
  if (!Identity(folder, user)) return 0xFFFF;
  OpenServerUnit(folder, user);
  if (SocketForm()) return SocketExecSql(folder, user, sql, holder);
  if (ServerClientExecSql(folder, user, sql, true)) return 0;
  // The library names the holder of a table lock that kept the statement
  // out: told once, as the socket form's refusal is.
  const std::string text = ServerClientLastError();
  const std::string refusedBy = Utf8ToAnsi(kLibraryRefusedBy);
  if (holder && text.compare(0, refusedBy.size(), refusedBy) == 0 && text.size() > refusedBy.size() + 1) {
    *holder = ShortStr(text.substr(refusedBy.size(), std::min(text.size() - refusedBy.size() - 1, kHolderLength)));
    return BDE_LOCKED;
  }
  CheckServerResult(false);
  return kServerFailureShown;
}

// The end of the outermost unit of work: kept or taken back on the server
// too (see TTableIdServices::ServerEndUnit).
static bool EndServerUnit(bool keep) {
  if (SocketForm() && gUnit.Open) LookAtWatch();
  const TServerUnit unit = gUnit;
  gUnit = TServerUnit{};
  if (unit.TakenBack) return !keep;
  if (!unit.Open) return keep;
  ShortStr folder, user;
  if (!Identity(folder, user)) return false;
  auto end = [&](const char* word) {
    return SocketForm() ? SocketStatement(folder, user, word, nullptr) == 0
                        : ServerClientExecSql(folder, user, word, std::string_view(word) == "ROLLBACK");
  };
  if (!keep) return end("ROLLBACK");
  if (end("COMMIT")) return true;
  // not kept: taken back, the client's own undo not needed where the server did it
  gUnit.TakenBack = end("ROLLBACK");
  return false;
}

static bool ServerFormLock(ShortStr& name, int32_t key, int mode) {
  ShortStr folder, user;
  if (!Identity(folder, user)) {
    name = kUnknownHolder;
    return false;
  }
  if (SocketForm()) return SocketLock(folder, user, name, key, mode);
  ShortStr table = name;
  name = kUnknownHolder;
  bool granted = false;
  ShortStr holder;
  bool ok = ServerClientLockMode(folder, user, mode, table, key, granted, mode == 0 ? &holder : nullptr);
  if (ok && mode == 0 && !granted) name = holder;
  return ok && granted;
}

bool ServerSaveResult(const ShortStr& folder, const ShortStr& user, std::string_view result, const ShortStr& driver,
                      const ShortStr& tableFile) {
  if (SocketForm()) return SocketSaveResult(folder, user, result, driver, tableFile);
  return ServerClientSaveResult(folder, user, result, driver, tableFile);
}

void StartServerClient() {
  if (!ServerSettings.UseServer) return;
  if (SocketForm()) {
    BindSocketLibrary();
    gWatchAskedAt = EventTicks();
    gClientId = WatchSocketClient(ServerSettings.ServerIP, ServerSettings.ServerPort, &gWatched);
    return;
  }
  int answer = BindServerClient(ServerSettings.ServerIP, ServerSettings.ServerPort, false);
  if (answer == -1) SwitchServerOff(NetSettingsIniName());
  else if (answer == 0) ServerSettings.UseServer = false;
}

void StopServerClient() {
  if (!ServerSettings.UseServer) return;
  gClientId.clear();
  gWatched = false;
  gLocksHeld = 0;
  gUnit = TServerUnit{};
  if (SocketForm()) UnbindSocketLibrary();
  else UnbindServerClient();
}

bool ServerClientWatched() { return gWatched; }

void InstallServerServices() {
  TableIdServices.ServerGetAutoInc = &ServerFormGetAutoInc;
  TableIdServices.ServerExecSql = &ServerFormExecSql;
  TableIdServices.ServerLock = &ServerFormLock;
  TableIdServices.ServerEndUnit = &EndServerUnit;
}
