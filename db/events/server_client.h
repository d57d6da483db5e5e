// The database server's settings (section Net) and its client library
// ledsrvcl.dll, bound by name at run time: loading with the question when it
// is missing, the call bracket that keeps the main window disabled, the
// server's last error, and the wrappers the rest of the program calls.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "core/short_str.h"

struct TServerSettings {
  bool UseServer = false;
  ShortStr ServerIP = "127.0.0.1";
  int32_t ServerPort = 85;
  int32_t ServerVer = 1;
};
extern TServerSettings ServerSettings;

constexpr int kServerIpLength = 16;
constexpr int kServerErrorLength = 255;

ShortStr NetSettingsIniName();
void ReadServerSettings(const ShortStr& file);
void WriteServerSettings(const ShortStr& file);
void SwitchServerOff(const ShortStr& file);

// The module or nil; answer -1 (quiet, or the user agreed to switch the
// server off) or 0 when it is missing.
HMODULE LoadServerClient(bool quiet, int& answer);
// -1, 0 (missing library or entry) or 1 (bound; lsv2_Init was called).
int BindServerClient(const ShortStr& address, int32_t port, bool quiet);
void UnbindServerClient();
bool IsServerClientLoaded();
// Each call of the client library as one line (the entry, its arguments and
// the outcome) for the network database log; the shell installs the writer.
extern void (*ServerCallTrace)(std::string_view line);
bool BeginServerCall();
void EndServerCall();
bool CheckServerResult(bool success);
// The client library's text of its last failure (empty when none).
std::string ServerClientLastError();

bool ServerClientGetAutoInc(const ShortStr& folder, const ShortStr& user, const ShortStr& application, int32_t& id,
                            const char* tableList);
bool ServerClientSaveResult(const ShortStr& folder, const ShortStr& user, std::string_view result,
                            const ShortStr& driver, const ShortStr& tableFile);
bool ServerClientLock(const ShortStr& folder, const ShortStr& user, const ShortStr& table, int32_t key,
                      bool& granted, ShortStr& holder);
bool ServerClientUnlock(const ShortStr& folder, const ShortStr& user, const ShortStr& table, int32_t key,
                        bool& granted);
// lsv2_ExecSQL in the call bracket, through CheckServerResult unless quiet
// (a failure the caller expects and handles).
bool ServerClientExecSql(const ShortStr& folder, const ShortStr& user, const char* sql, bool quiet = false);
// lsv2_Lock with the given mode (0, 1 or -1) in the call bracket.
bool ServerClientLockMode(const ShortStr& folder, const ShortStr& user, int32_t mode, const ShortStr& table,
                          int32_t key, bool& granted, ShortStr* holder);
