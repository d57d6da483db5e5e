// The server settings and the binding of ledsrvcl.dll.
#include "db/events/server_client.h"

#include <string>

#include "core/app_ini.h"
#include "core/message_box.h"
#include "db/events/module_binding.h"
#include "core/utf8_text_stream.h"
#include "ui/application_base.h"

// Keeps the database server's settings in memory and in an ini file, and forwards calls to a
// client library whose entries are looked up at run time. BindServerClient must succeed first: it
// fills the shared binding g, and without it the call wrappers return false. A wrapper disables
// the main window, calls the entry, shows a failure through CheckServerResult, enables the window
// again and then traces the call. UnbindServerClient ends the library's work and unloads it.
TServerSettings ServerSettings;

namespace {

constexpr const char* kSection = "Net";
constexpr const char* kLibraryName = "ledsrvcl.dll";
constexpr const char* kMissingClient = "Клиентская часть Zezudevu 2.0 не установлена (библиотека %s).";
constexpr const char* kSwitchOff = "Выключить использование Zezudevu?";
constexpr const char* kServerErrorTitle = "Ледсерв 2.0:";

using InitFn = uint8_t(__stdcall*)(const char*, int32_t);
using DoneFn = uint8_t(__stdcall*)();
using LastErrorFn = uint8_t(__stdcall*)(char*, int32_t);
using ExecSqlFn = uint8_t(__stdcall*)(const char*, const char*, const char*);
using GetAutoIncFn = uint8_t(__stdcall*)(const char*, const char*, const char*, uint8_t*, int32_t*);
using CalcAutoIncFn = uint8_t(__stdcall*)(const char*, const char*, const char*, const char*, int32_t*);
using SaveResultFn = uint8_t(__stdcall*)(const char*, const char*, const char*, const char*, const char*);
using LockFn = uint8_t(__stdcall*)(const char*, const char*, int32_t, const char*, int32_t, uint8_t*, char*, int32_t);

// Between calls either the module and every entry are set or all are null, because a partial
// binding is dropped at once. That is why the wrappers test only Module before using an entry.
struct Binding {
  HMODULE Module = nullptr;
  InitFn Init = nullptr;
  DoneFn Done = nullptr;
  LastErrorFn LastError = nullptr;
  ExecSqlFn ExecSql = nullptr;
  GetAutoIncFn GetAutoInc = nullptr;
  CalcAutoIncFn CalcAutoInc = nullptr;
  SaveResultFn SaveResult = nullptr;
  LockFn Lock = nullptr;
} g;

template <typename F>
bool Bind(F& entry, const char* name) {
  return BindEntry(g.Module, entry, name);
}

// The entries point into the module, so they are cleared together with it. Harmless when nothing
// is loaded.
void Forget() {
  if (g.Module) FreeLibrary(g.Module);
  g = Binding{};
}

}  // namespace

ShortStr NetSettingsIniName() {
  return AppIniReadBool(kSection, "PrivateSettings", false) ? GetAppPrivateIniName() : GetAppIniName();
}

void ReadServerSettings(const ShortStr& file) {
  ServerSettings.UseServer = IniReadBool(file, kSection, "UseServer", false);
  ServerSettings.ServerIP = IniReadString(file, kSection, "ServerIP", "127.0.0.1");
  ServerSettings.ServerIP.CutAt(kServerIpLength);
  ServerSettings.ServerPort = IniReadInt(file, kSection, "ServerPort", 85);
  ServerSettings.ServerVer = IniReadInt(file, kSection, "ServerVer", 1);
}

void WriteServerSettings(const ShortStr& file) {
  IniWriteString(file, kSection, "ServerIP", ServerSettings.ServerIP);
  IniWriteInt(file, kSection, "ServerPort", ServerSettings.ServerPort);
  IniWriteInt(file, kSection, "ServerVer", ServerSettings.ServerVer);
  IniWriteBool(file, kSection, "UseServer", ServerSettings.UseServer);
}

// Only UseServer is written, so the address, port and version in the file survive until the server
// is switched on again.
void SwitchServerOff(const ShortStr& file) {
  ServerSettings.UseServer = false;
  IniWriteBool(file, kSection, "UseServer", false);
}

// Writes answer only when the library is missing, so the caller sets it beforehand. A returned
// module belongs to the caller, who must free it.
HMODULE LoadServerClient(bool quiet, int& answer) {
  if (HMODULE module = LoadModuleQuietly(kLibraryName)) return module;
  if (quiet) {
    answer = -1;
  } else {
    std::string text = Utf8ToAnsi(kMissingClient);
    // replace throws when find returns npos, so the message has to keep its %s.
    text.replace(text.find("%s"), 2, kLibraryName);
    text += "\r\r" + Utf8ToAnsi(kSwitchOff);
    // Agreeing only yields -1; the setting itself changes in SwitchServerOff.
    answer = AskYesNo(nullptr, text) ? -1 : 0;
  }
  return nullptr;
}

int BindServerClient(const ShortStr& address, int32_t port, bool quiet) {
  int result = 0;
  Forget();
  g.Module = LoadServerClient(quiet, result);
  if (!g.Module) return result;
  // The chain stops at the first missing entry, and the library is then unloaded, so no caller
  // sees a half-filled binding.
  if (!Bind(g.Init, "lsv2_Init") || !Bind(g.Done, "lsv2_Done") || !Bind(g.LastError, "lsv2_LastError") ||
      !Bind(g.ExecSql, "lsv2_ExecSQL") || !Bind(g.GetAutoInc, "lsv2_GetAutoInc") ||
      !Bind(g.CalcAutoInc, "lsv2_CalcAutoInc") || !Bind(g.SaveResult, "lsv2_SaveResult") ||
      !Bind(g.Lock, "lsv2_Lock")) {
    Forget();
    return 0;
  }
  // A failed lsv2_Init is shown to the user, but the result is still 1, which tells only that the
  // library is bound.
  CheckServerResult(g.Init(address.Str().c_str(), port) != 0);
  return 1;
}

void UnbindServerClient() {
  if (!g.Module) return;
  // Checked before Forget, since the error text comes from the library being unloaded.
  CheckServerResult(g.Done() != 0);
  Forget();
}

bool IsServerClientLoaded() { return g.Module != nullptr; }

void (*ServerCallTrace)(std::string_view line) = nullptr;

namespace {

void TraceCall(const std::string& call, bool ok) {
  if (ServerCallTrace) ServerCallTrace(call + (ok ? " -> OK" : " -> ERROR"));
}

}  // namespace

// False leaves the window untouched and needs no EndServerCall. After true, EndServerCall must
// follow on every path, or the main window stays disabled. Brackets are not counted, so the first
// end enables the window even inside an outer one.
bool BeginServerCall() {
  if (!g.Module) return false;
  if (HWND main = MainWindowHandle()) EnableWindow(main, FALSE);
  return true;
}

void EndServerCall() {
  if (HWND main = MainWindowHandle()) EnableWindow(main, TRUE);
}

// Returns its argument unchanged, so it can wrap a call inside an expression. The box appears only
// when the library supplies an error text.
bool CheckServerResult(bool success) {
  if (success || !g.Module || !g.LastError) return success;
  char text[1024] = {};
  if (g.LastError(text, sizeof text) == 0) return success;
  text[sizeof text - 1] = 0;
  std::string shown = Utf8ToAnsi(kServerErrorTitle) + "\r" + text;
  // The limit covers the title too: in a single-byte code page it takes 12 bytes and the line
  // break one, leaving 242 for the library's text.
  if (shown.size() > size_t(kServerErrorLength)) shown.resize(kServerErrorLength);
  ShowErrorBox(nullptr, shown);
  return success;
}

std::string ServerClientLastError() {
  if (!g.Module || !g.LastError) return {};
  char text[1024] = {};
  if (g.LastError(text, sizeof text) == 0) return {};
  text[sizeof text - 1] = 0;
  return text;
}

// Succeeds only with an ID above zero; a successful call that leaves id at 0 is traced as OK yet
// returns false.
bool ServerClientGetAutoInc(const ShortStr& folder, const ShortStr& user, const ShortStr& application, int32_t& id,
                            const char* tableList) {
  id = 0;
  uint8_t recalculate = 0;
  if (!BeginServerCall()) return false;
  bool ok = CheckServerResult(
      g.GetAutoInc(folder.Str().c_str(), user.Str().c_str(), application.Str().c_str(), &recalculate, &id) != 0);
  // The library may ask for a recalculation, which needs the table list and overwrites id. Without
  // a list the allocation fails.
  if (ok && recalculate) {
    ok = tableList && CheckServerResult(g.CalcAutoInc(folder.Str().c_str(), user.Str().c_str(),
                                                      application.Str().c_str(), tableList, &id) != 0);
  }
  EndServerCall();
  TraceCall("lsv2_GetAutoInc " + application.Str() + " " + std::to_string(id), ok);
  return ok && id > 0;
}

bool ServerClientSaveResult(const ShortStr& folder, const ShortStr& user, std::string_view result,
                            const ShortStr& driver, const ShortStr& tableFile) {
  if (!BeginServerCall()) return false;
  // The view need not end in a zero, hence the string copy. The entry takes the table file before
  // the driver, the reverse of this function's parameters.
  bool ok = CheckServerResult(g.SaveResult(folder.Str().c_str(), user.Str().c_str(), std::string(result).c_str(),
                                           tableFile.Str().c_str(), driver.Str().c_str()) != 0);
  EndServerCall();
  TraceCall("lsv2_SaveResult " + std::string(result), ok);
  return ok;
}

// The return value tells whether the call worked, granted whether the lock was given: true with
// granted false is an orderly refusal.
bool ServerClientLockMode(const ShortStr& folder, const ShortStr& user, int32_t mode, const ShortStr& table,
                          int32_t key, bool& granted, ShortStr* holder) {
  granted = false;
  if (!BeginServerCall()) return false;
  uint8_t flag = 0;
  char buffer[256] = {};
  bool withBuffer = holder && mode == 0;
  // The library is told 255 of the 256 bytes, so the last one remains for the terminating zero.
  bool ok = CheckServerResult(g.Lock(folder.Str().c_str(), user.Str().c_str(), mode, table.Str().c_str(), key, &flag,
                                     withBuffer ? buffer : nullptr, withBuffer ? 255 : 0) != 0);
  EndServerCall();
  granted = flag != 0;
  TraceCall("lsv2_Lock " + std::to_string(mode) + " " + table.Str() + " " + std::to_string(key) +
                (granted ? " granted" : " refused"),
            ok);
  // In every other case holder keeps its earlier value.
  if (ok && withBuffer && !granted) {
    buffer[255] = 0;
    *holder = ShortStr(buffer);
  }
  return ok;
}

bool ServerClientLock(const ShortStr& folder, const ShortStr& user, const ShortStr& table, int32_t key,
                      bool& granted, ShortStr& holder) {
  return ServerClientLockMode(folder, user, 0, table, key, granted, &holder);
}

bool ServerClientUnlock(const ShortStr& folder, const ShortStr& user, const ShortStr& table, int32_t key,
                        bool& granted) {
  return ServerClientLockMode(folder, user, 1, table, key, granted, nullptr);
}

bool ServerClientExecSql(const ShortStr& folder, const ShortStr& user, const char* sql, bool quiet) {
  if (!BeginServerCall()) return false;
  const bool done = g.ExecSql(folder.Str().c_str(), user.Str().c_str(), sql ? sql : "") != 0;
  // Quiet suppresses only the error box; the result and the trace line are the same either way.
  const bool ok = quiet ? done : CheckServerResult(done);
  EndServerCall();
  TraceCall(std::string("lsv2_ExecSQL ") + (sql ? sql : ""), done);
  return ok;
}
