// ledsrvcl.dll: our stand-in of the database server's client library. It
// speaks the server's text protocol (fields in code page 1251 joined by
// 0x02, one request per connection) to the address given to lsv2_Init and
// keeps the text of its last error. Its lock and change requests name this
// client by an ID of its own, and a watch connection open from lsv2_Init to
// lsv2_Done lets the server give the client's locks back when it ends. The
// watch is kept alive within the server's lease and taken again before a
// lock or a statement when it was lost; when the server gave back the locks
// this client held meanwhile, that request fails once and says so.
#include <winsock2.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "outside/lvsock/socket_io.h"
#include "outside/lvsock/watch_again.h"
#include "outside/lvsock/watch_keeper.h"

namespace {

constexpr size_t kAnswerLimit = 1023;
std::string g_host;
int32_t g_port = 0;
bool g_started = false;
std::string g_lastError;
std::string g_clientId;
// The ID requests name this client by: the held watch's (with the server's
// secret), this client's own while not watched.
std::string g_requestId;
lvsock::TWatchKeeper g_watch;
bool g_watched = false;
DWORD g_watchAskedAt = 0;  // when a refused watch was last asked for
// Keys this client holds: when they were dropped with a lost watch, the
// client is told.
long g_locksHeld = 0;
// The unit of work opened on the server ("BEGIN") and not ended; one whose
// watch was lost meanwhile the server took back.
bool g_unitOpen = false, g_unitTakenBack = false;

std::string Text(const char* s) { return s ? s : ""; }

// Error texts are kept in code page 1251 like every text the caller sees.
std::string Ansi(const std::string& utf8) {
  int n = MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, nullptr, 0);
  std::wstring wide(size_t(n > 0 ? n : 1), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, wide.data(), n);
  int m = WideCharToMultiByte(1251, 0, wide.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string out(size_t(m > 0 ? m : 1), '\0');
  WideCharToMultiByte(1251, 0, wide.c_str(), -1, out.data(), m, nullptr, nullptr);
  out.resize(out.size() - 1);
  return out;
}

// Takes the watch when it does not hold; whether the locks of a watch
// held before went with it.
bool TakeWatch() {
  g_watchAskedAt = GetTickCount();
  const lvsock::TWatchKeeper::TTaken taken = g_watch.Take(g_host.c_str(), g_port, g_clientId);
  g_watched = taken.Watched;
  g_requestId = taken.Id;
  return taken.Dropped;
}

// The watch before a lock or a statement: a refused one is asked for again
// after a wait (see watch_again.h), a lost one at once. False (with the
// error text) when locks this client held were given back meanwhile, or its
// unit taken back: said once.
bool WatchStillHolds() {
  if (!g_started || (!g_watched && GetTickCount() - g_watchAskedAt < lvsock::kWatchAgainMs)) return true;
  if (!TakeWatch() || (g_locksHeld == 0 && !g_unitOpen)) return true;
  g_locksHeld = 0;
  g_unitTakenBack = g_unitOpen;
  g_unitOpen = false;
  g_lastError = Ansi("Связь с сервером прерывалась: сервер снял блокировки этой работы и отменил её незавершённые "
                     "изменения.");
  return false;
}

// The unit word of a statement ("BEGIN", "COMMIT", "ROLLBACK"), or empty.
std::string UnitWordOf(const char* sql) {
  std::string word;
  for (const char* p = sql ? sql : ""; *p; ++p)
    if (!isspace(static_cast<unsigned char>(*p)) && *p != ';') word += char(toupper(static_cast<unsigned char>(*p)));
  return word == "BEGIN" || word == "COMMIT" || word == "ROLLBACK" ? word : std::string();
}

bool Ask(std::initializer_list<std::string> fields, std::string& answer) {
  if (!g_started) {
    g_lastError = Ansi("Клиент не подключён к серверу.");
    return false;
  }
  std::string request;
  for (const std::string& f : fields) {
    if (!request.empty() || &f != fields.begin()) request += '\x02';
    request += f;
  }
  if (!lvsock::Exchange(g_host.c_str(), g_port, request, answer, kAnswerLimit)) {
    g_lastError = Ansi("Нет связи с сервером ") + g_host + ":" + std::to_string(g_port) + ".";
    return false;
  }
  return true;
}

// The whole answer as a decimal number.
bool Number(const std::string& answer, long& value) {
  if (answer.empty()) return false;
  char* end = nullptr;
  value = std::strtol(answer.c_str(), &end, 10);
  return end && *end == 0;
}

bool NumberOrError(const std::string& answer, long& value) {
  if (Number(answer, value)) return true;
  g_lastError = answer;
  return false;
}

// The unit words: "BEGIN" opens this client's unit on the server (a server
// that does not open it, this client not being watched, leaves it to the
// caller: the call still succeeds), "COMMIT" keeps it, "ROLLBACK" takes it
// back: it succeeds only when the server took the unit back, now or when the
// watch was lost.
uint8_t UnitStatement(const std::string& word, const std::string& folder, const std::string& user) {
  const bool holds = WatchStillHolds();
  if (word == "ROLLBACK" && g_unitTakenBack) {
    g_unitTakenBack = false;
    return 1;
  }
  if (!holds) return 0;
  if (word == "COMMIT" && g_unitTakenBack) {
    g_unitTakenBack = false;
    g_lastError = Ansi("Сервер отменил изменения: связь с ним прерывалась.");
    return 0;
  }
  if (word != "BEGIN" && !g_unitOpen) return word == "COMMIT" ? 1 : 0;
  std::string answer;
  if (!Ask({"EXECSQL", folder, user, word, g_requestId}, answer)) return 0;
  if (word == "BEGIN") {
    g_unitOpen = answer == "0";
    g_unitTakenBack = false;
    return 1;
  }
  if (answer != "0") {
    g_lastError = Ansi("Ошибка завершения работы на сервере, код ") + answer + ".";
    return 0;
  }
  g_unitOpen = false;
  return 1;
}

}  // namespace

extern "C" {

__declspec(dllexport) uint8_t __stdcall lsv2_Init(const char* host, int32_t port) {
  g_host = Text(host);
  g_port = port;
  if (!g_started) g_started = lvsock::StartWinsock();
  if (g_clientId.empty()) g_clientId = lvsock::NewClientId();
  std::string answer;
  // the server answers the connection test of the server command
  if (!Ask({"LOCK", "", "", "", "-1"}, answer)) return 0;
  g_watch.Close();
  g_locksHeld = 0;
  g_unitOpen = false;
  TakeWatch();
  return 1;
}

__declspec(dllexport) uint8_t __stdcall lsv2_Done() {
  g_watch.Close();
  g_watched = false;
  if (g_started) lvsock::StopWinsock();
  g_started = false;
  return 1;
}

__declspec(dllexport) uint8_t __stdcall lsv2_LastError(char* buffer, int32_t size) {
  if (!buffer || size <= 0 || g_lastError.empty()) return 0;
  size_t n = std::min(g_lastError.size(), size_t(size) - 1);
  std::memcpy(buffer, g_lastError.data(), n);
  buffer[n] = 0;
  return 1;
}

__declspec(dllexport) uint8_t __stdcall lsv2_ExecSQL(const char* folder, const char* user, const char* sql) {
  std::string answer;
  long code = 0;
  if (const std::string word = UnitWordOf(sql); !word.empty()) return UnitStatement(word, Text(folder), Text(user));
  if (!WatchStillHolds()) return 0;
  // the statements of a unit the server took back are not run
  if (g_unitTakenBack) {
    g_lastError = Ansi("Сервер отменил изменения: связь с ним прерывалась.");
    return 0;
  }
  if (!Ask({"EXECSQL", Text(folder), Text(user), Text(sql), g_requestId}, answer)) return 0;
  // "<code> LOCK#<holder>": another client's table lock kept the statement out
  if (const size_t mark = answer.find(" LOCK#"); mark != std::string::npos) {
    g_lastError = Ansi("Таблица заблокирована пользователем ") + answer.substr(mark + 6) + ".";
    return 0;
  }
  if (!NumberOrError(answer, code)) return 0;
  if (code != 0) {
    g_lastError = Ansi("Ошибка выполнения запроса, код ") + std::to_string(code) + ".";
    return 0;
  }
  return 1;
}

__declspec(dllexport) uint8_t __stdcall lsv2_GetAutoInc(const char* folder, const char* user, const char*,
                                                        uint8_t* recalculate, int32_t* id) {
  if (!recalculate || !id) return 0;
  *recalculate = 0;
  *id = 0;
  std::string answer;
  long value = 0;
  if (!Ask({"GETAUTOINC", Text(folder), Text(user)}, answer) || !NumberOrError(answer, value)) return 0;
  if (value == 0) *recalculate = 1;
  *id = int32_t(value);
  return 1;
}

__declspec(dllexport) uint8_t __stdcall lsv2_CalcAutoInc(const char* folder, const char* user, const char*,
                                                         const char* tables, int32_t* id) {
  if (!id) return 0;
  *id = 0;
  std::string answer;
  long value = 0;
  if (!Ask({"CALCAUTOINC", Text(folder), Text(user), Text(tables) + "."}, answer) || !NumberOrError(answer, value))
    return 0;
  *id = int32_t(value);
  return value > 0 ? 1 : 0;
}

__declspec(dllexport) uint8_t __stdcall lsv2_SaveResult(const char* folder, const char* user, const char* result,
                                                        const char* tableFile, const char* driver) {
  std::string answer;
  long value = 0;
  std::string file = Text(tableFile);
  bool asked = file.empty() ? Ask({"SAVERESULT", Text(folder), Text(user), Text(result)}, answer)
                            : Ask({"SAVERESULT", Text(folder), Text(user), Text(result), file, Text(driver)}, answer);
  return asked && NumberOrError(answer, value) && value != 0 ? 1 : 0;
}

__declspec(dllexport) uint8_t __stdcall lsv2_Lock(const char* folder, const char* user, int32_t mode,
                                                  const char* table, int32_t key, uint8_t* granted, char* holder,
                                                  int32_t holderSize) {
  if (!granted) return 0;
  *granted = 0;
  // a take is refused once when the locks held were given back meanwhile
  if (!WatchStillHolds() && mode != 1) return 0;
  // a release gives back exactly the key it names (mode 1)
  std::string answer;
  if (!Ask({"LOCK", Text(folder), Text(user), Text(table), std::to_string(key), mode == 1 ? "1" : "0", g_requestId},
           answer))
    return 0;
  if (answer == "OK") {
    *granted = 1;
    g_locksHeld += mode == 1 ? (g_locksHeld > 0 ? -1 : 0) : 1;
    return 1;
  }
  // a release of a lock the server no longer holds for this client
  if (answer == "NOTLOCKED") {
    if (g_locksHeld > 0) --g_locksHeld;
    return 1;
  }
  if (answer.compare(0, 5, "LOCK#") == 0) {
    if (holder && holderSize > 0) {
      std::string name = answer.substr(5);
      size_t n = std::min(name.size(), size_t(holderSize));
      std::memcpy(holder, name.data(), n);
      holder[n] = 0;  // the buffer holds size + 1 bytes
    }
    return 1;
  }
  g_lastError = answer;
  return 0;
}

}  // extern "C"
