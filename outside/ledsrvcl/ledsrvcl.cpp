// ledsrvcl.dll: our stand-in of the database server's client library. It
// speaks the server's text protocol (fields in code page 1251 joined by
// 0x02, one request per connection) to the address given to lsv2_Init and
// keeps the text of its last error. Its lock and change requests name this
// client by an ID of its own, and a watch connection open from lsv2_Init to
// lsv2_Done lets the server give the client's locks back when it ends.
#include <winsock2.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "outside/lvsock/socket_io.h"
#include "outside/lvsock/watch_again.h"

namespace {

constexpr size_t kAnswerLimit = 1023;
std::string g_host;
int32_t g_port = 0;
bool g_started = false;
std::string g_lastError;
std::string g_clientId;
SOCKET g_watch = INVALID_SOCKET;
DWORD g_watchAskedAt = 0;  // when a refused watch was last asked for

void CloseWatch() {
  if (g_watch != INVALID_SOCKET) closesocket(g_watch);
  g_watch = INVALID_SOCKET;
}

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
  CloseWatch();
  g_watchAskedAt = GetTickCount();
  g_watch = lvsock::OpenWatch(g_host.c_str(), g_port, g_clientId);
  return 1;
}

__declspec(dllexport) uint8_t __stdcall lsv2_Done() {
  CloseWatch();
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
  if (!Ask({"EXECSQL", Text(folder), Text(user), Text(sql), g_clientId}, answer)) return 0;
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
  // A refused watch is asked for again before a take (see watch_again.h).
  if (mode != 1 && g_watch == INVALID_SOCKET && g_started && GetTickCount() - g_watchAskedAt >= lvsock::kWatchAgainMs) {
    g_watchAskedAt = GetTickCount();
    g_watch = lvsock::OpenWatch(g_host.c_str(), g_port, g_clientId);
  }
  // a release gives back exactly the key it names (mode 1)
  std::string answer;
  if (!Ask({"LOCK", Text(folder), Text(user), Text(table), std::to_string(key), mode == 1 ? "1" : "0", g_clientId},
           answer))
    return 0;
  if (answer == "OK") {
    *granted = 1;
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
