// The binding of lvsock.dll and the socket request.
#include "db/events/socket_library.h"

#include <cstring>
#include <string>

#include "core/message_box.h"
#include "db/events/module_binding.h"
#include "core/utf8_text_stream.h"
#include "db/events/event_waits.h"
#include "ui/application_base.h"

namespace {

// Binds the entry points of the socket library by name into one process-wide binding and carries
// requests over it. BindSocketLibrary fills the binding; SocketRequest and WatchSocketClient use
// it and give false or an empty ID while no library is loaded; UnbindSocketLibrary calls the exit
// entry before it lets the module go. A request runs through connect, write, read and disconnect,
// and its answer replaces the request in the caller's buffer.
constexpr const char* kSocketLibraryName = "lvsock.dll";
constexpr const char* kLibraryMissing = "Не найдена библиотека %s.";
constexpr const char* kNoConnection = "Ошибка соединения с сервером.";
constexpr int32_t kTimeoutSeconds = 180;
constexpr int kConnectRetries = 3;

using SocketInitFn = int32_t(__stdcall*)();
using ExitFn = int32_t(__stdcall*)();
using ConnectFn = int32_t(__stdcall*)(const char*, int32_t);
using DisConnectFn = int32_t(__stdcall*)();
using ReadFn = int32_t(__stdcall*)(char*, int32_t, int32_t);
using WriteFn = int32_t(__stdcall*)(const char*, int32_t, int32_t);
using WatchFn = int32_t(__stdcall*)(const char*, int32_t, char*, int32_t);
constexpr int32_t kClientIdSize = 96;

struct TSocketBinding {
  HMODULE Module = nullptr;
  SocketInitFn Init = nullptr;
  ExitFn Exit = nullptr;
  ConnectFn Connect = nullptr;
  DisConnectFn DisConnect = nullptr;
  ReadFn Read = nullptr;
  WriteFn Write = nullptr;
  WatchFn Watch = nullptr;  // optional
} gSocket;

template <typename F>
bool BindSocketEntry(F& entry, const char* name) {
  return BindEntry(gSocket.Module, entry, name);
}

// The whole binding is reset with the module, because the stored entry pointers would otherwise
// lead into unloaded code.
void ForgetSocketLibrary() {
  if (gSocket.Module) FreeLibrary(gSocket.Module);
  gSocket = TSocketBinding{};
}

void EnableMainWindow(bool on) {
  if (HWND main = MainWindowHandle()) EnableWindow(main, on ? TRUE : FALSE);
}

}  // namespace

HMODULE LoadSocketLibrary() {
  if (HMODULE module = LoadModuleQuietly(kSocketLibraryName)) return module;
  std::string text = Utf8ToAnsi(kLibraryMissing);
  text.replace(text.find("%s"), 2, kSocketLibraryName);
  ShowErrorBox(nullptr, text);
  return nullptr;
}

int32_t BindSocketLibrary() {
  ForgetSocketLibrary();
  gSocket.Module = LoadSocketLibrary();
  if (!gSocket.Module) return -1;
  if (!BindSocketEntry(gSocket.Init, "LvSocketInit") || !BindSocketEntry(gSocket.Exit, "LvSocketExit") ||
      !BindSocketEntry(gSocket.Connect, "LvSocketConnect") ||
      !BindSocketEntry(gSocket.DisConnect, "LvSocketDisConnect") || !BindSocketEntry(gSocket.Read, "LvSocketRead") ||
      !BindSocketEntry(gSocket.Write, "LvSocketWrite")) {
    ForgetSocketLibrary();
    return -1;
  }
  // The result is left unused on purpose: a library without this entry still serves requests, and
  // WatchSocketClient then gives an empty ID.
  BindSocketEntry(gSocket.Watch, "LvSocketWatch");
  return gSocket.Init();
}

int32_t UnbindSocketLibrary() {
  if (!gSocket.Module) return -1;
  int32_t answer = gSocket.Exit();
  ForgetSocketLibrary();
  return answer;
}

bool IsSocketLibraryLoaded() { return gSocket.Module != nullptr; }

std::string WatchSocketClient(const ShortStr& host, int32_t port, bool* watched, bool* dropped) {
  if (watched) *watched = false;
  if (dropped) *dropped = false;
  if (!gSocket.Module || !gSocket.Watch) return {};
  char id[kClientIdSize] = {};
  // 0 or 1 watched, -1 or -2 not; 1 and -2 after a watch whose locks were dropped
  const int32_t answer = gSocket.Watch(host.Str().c_str(), port, id, kClientIdSize);
  if (watched) *watched = answer == 0 || answer == 1;
  if (dropped) *dropped = answer == 1 || answer == -2;
  // The last byte is forced to zero, so that making a string of the ID cannot read past the 96
  // bytes.
  id[kClientIdSize - 1] = 0;
  return id;
}

bool SocketRequest(char* buffer, uint32_t size, const ShortStr& host, int32_t port) {
  if (!gSocket.Module || !buffer || size == 0) return false;
  // strnlen gives size when it finds no nul, so with a buffer of 1024 bytes the longest request
  // sent has 1023 characters.
  size_t length = strnlen(buffer, size);
  if (length >= size) return false;  // no room for the answer's closing nul
  // From here to the end the main window takes no mouse or keyboard input; a return added below
  // must enable it again.
  EnableMainWindow(false);
  std::string address = host.Str();
  uint32_t delay = EventWaits.ConnectDelayMs;
  int32_t connected = gSocket.Connect(address.c_str(), port);
  // Only -1 counts as a failed connection. After the first attempt come up to three more, and the
  // pause doubles each time: a starting delay of d gives d, 2d and 4d.
  for (int retry = 0; connected == -1 && retry < kConnectRetries; ++retry) {
    gSocket.DisConnect();
    MessageBeep(0xFFFFFFFF);
    EventPump(delay);
    connected = gSocket.Connect(address.c_str(), port);
    delay *= 2;
  }
  bool ok = false;
  if (connected == -1) {
    EnableMainWindow(true);
    ShowInfoBox(nullptr, Utf8ToAnsi(kNoConnection));
    EnableMainWindow(false);
  } else {
    int32_t last = gSocket.Write(buffer, int32_t(length), kTimeoutSeconds);
    if (last != -1) {
      // The request is wiped first, so that an answer shorter than it ends at a zero and not in
      // leftover request text.
      std::memset(buffer, 0, size);
      last = gSocket.Read(buffer, int32_t(size), kTimeoutSeconds);
    }
    // an answer without its nul inside the buffer is no answer
    ok = last != -1 && strnlen(buffer, size) < size;
  }
  gSocket.DisConnect();
  EnableMainWindow(true);
  return ok;
}
