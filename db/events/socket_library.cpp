// The binding of lvsock.dll and the socket request.
#include "db/events/socket_library.h"

#include <cstring>
#include <string>

#include "core/message_box.h"
#include "core/utf8_text_stream.h"
#include "db/events/event_waits.h"
#include "ui/application_base.h"

namespace {

constexpr const char* kLibraryName = "lvsock.dll";
constexpr const char* kLibraryMissing = "Не найдена библиотека %s.";
constexpr const char* kNoConnection = "Ошибка соединения с сервером.";
constexpr int32_t kTimeoutSeconds = 180;
constexpr int kConnectRetries = 3;

using InitFn = int32_t(__stdcall*)();
using ExitFn = int32_t(__stdcall*)();
using ConnectFn = int32_t(__stdcall*)(const char*, int32_t);
using DisConnectFn = int32_t(__stdcall*)();
using ReadFn = int32_t(__stdcall*)(char*, int32_t, int32_t);
using WriteFn = int32_t(__stdcall*)(const char*, int32_t, int32_t);

struct Binding {
  HMODULE Module = nullptr;
  InitFn Init = nullptr;
  ExitFn Exit = nullptr;
  ConnectFn Connect = nullptr;
  DisConnectFn DisConnect = nullptr;
  ReadFn Read = nullptr;
  WriteFn Write = nullptr;
} g;

template <typename F>
bool Bind(F& entry, const char* name) {
  entry = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(g.Module, name)));
  return entry != nullptr;
}

void Forget() {
  if (g.Module) FreeLibrary(g.Module);
  g = Binding{};
}

void EnableMainWindow(bool on) {
  if (HWND main = MainWindowHandle()) EnableWindow(main, on ? TRUE : FALSE);
}

}  // namespace

HMODULE LoadSocketLibrary() {
  UINT previous = SetErrorMode(SEM_NOOPENFILEERRORBOX);
  HMODULE module = LoadLibraryA(kLibraryName);
  SetErrorMode(previous);
  if (reinterpret_cast<uintptr_t>(module) > 32) return module;
  std::string text = Utf8ToAnsi(kLibraryMissing);
  text.replace(text.find("%s"), 2, kLibraryName);
  ShowErrorBox(nullptr, text);
  return nullptr;
}

int32_t BindSocketLibrary() {
  Forget();
  g.Module = LoadSocketLibrary();
  if (!g.Module) return -1;
  if (!Bind(g.Init, "LvSocketInit") || !Bind(g.Exit, "LvSocketExit") || !Bind(g.Connect, "LvSocketConnect") ||
      !Bind(g.DisConnect, "LvSocketDisConnect") || !Bind(g.Read, "LvSocketRead") || !Bind(g.Write, "LvSocketWrite")) {
    Forget();
    return -1;
  }
  return g.Init();
}

int32_t UnbindSocketLibrary() {
  if (!g.Module) return -1;
  int32_t answer = g.Exit();
  Forget();
  return answer;
}

bool IsSocketLibraryLoaded() { return g.Module != nullptr; }

bool SocketRequest(char* buffer, uint32_t size, const ShortStr& host, int32_t port) {
  if (!g.Module || !buffer || size == 0) return false;
  size_t length = strnlen(buffer, size);
  if (length >= size) return false;  // no room for the answer's closing nul
  EnableMainWindow(false);
  std::string address = host.Str();
  uint32_t delay = EventWaits.ConnectDelayMs;
  int32_t connected = g.Connect(address.c_str(), port);
  for (int retry = 0; connected == -1 && retry < kConnectRetries; ++retry) {
    g.DisConnect();
    MessageBeep(0xFFFFFFFF);
    EventPump(delay);
    connected = g.Connect(address.c_str(), port);
    delay *= 2;
  }
  bool ok = false;
  if (connected == -1) {
    EnableMainWindow(true);
    ShowInfoBox(nullptr, Utf8ToAnsi(kNoConnection));
    EnableMainWindow(false);
  } else {
    int32_t last = g.Write(buffer, int32_t(length), kTimeoutSeconds);
    if (last != -1) {
      std::memset(buffer, 0, size);
      last = g.Read(buffer, int32_t(size), kTimeoutSeconds);
    }
    // an answer without its nul inside the buffer is no answer
    ok = last != -1 && strnlen(buffer, size) < size;
  }
  g.DisConnect();
  EnableMainWindow(true);
  return ok;
}
