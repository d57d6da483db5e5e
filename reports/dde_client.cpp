// The client side of a DDE conversation (the Windows DDE message protocol,
// global atoms and shared memory).
#include "reports/dde_client.h"

#include <dde.h>

#include <algorithm>
#include <cstring>

#include "core/message_box.h"
#include "core/res_text.h"

// Runs the client side of a DDE conversation over a hidden window, with waits given in
// milliseconds. DdeConnect broadcasts the initiate and keeps the server that answers; DdeExecute
// and DdePoke post a request and wait for its acknowledgement, with retries and a question to the
// user; DdeTerminate ends the conversation. The window procedure handles only acknowledgements of
// the initiate, while later DDE messages are taken from the queue by WaitForServer. Much of the
// care goes into who frees the shared memory and atoms after each outcome.
int DdeClientWindow::ExecuteWait = 1000;
int DdeClientWindow::PokeWait = 500;
int DdeClientWindow::TerminateWait = 500;

namespace {

constexpr char kClassName[] = "LvDdeClient";
constexpr uint16_t kTextRetry = 7045;
// Tries before the user is asked: with the default waits, silence costs about 7 seconds for a
// command and 1.5 for a poke.
constexpr int kExecuteTries = 7, kPokeTries = 3;

// Acknowledgements of the initiate come by SendMessage while it runs.
struct InitiateState {
  HWND Server = nullptr;
};

LRESULT CALLBACK ClientProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_DDE_ACK) {
    // The pointer is set only while DdeConnect is broadcasting; at other times an acknowledgement
    // falls through to the default procedure.
    auto* state = reinterpret_cast<InitiateState*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    if (state) {
      // The last server that answers is the one the conversation keeps.
      if (state->Server && state->Server != HWND(wParam)) PostMessageA(state->Server, WM_DDE_TERMINATE, WPARAM(window), 0);
      state->Server = HWND(wParam);
      // The atoms in the acknowledgement are the receiver's to delete.
      if (LOWORD(lParam)) GlobalDeleteAtom(LOWORD(lParam));
      if (HIWORD(lParam)) GlobalDeleteAtom(HIWORD(lParam));
      return 0;
    }
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

void RegisterClientClass() {
  static bool registered = false;
  if (registered) return;
  WNDCLASSA info{};
  info.lpfnWndProc = ClientProc;
  info.hInstance = GetModuleHandleA(nullptr);
  info.lpszClassName = kClassName;
  registered = RegisterClassA(&info) != 0;
}

// Waits for the server's message of the given kind, at most `wait` ms; other
// messages of the thread are dispatched meanwhile.
bool WaitForServer(DdeClientWindow& client, UINT kind, int wait, MSG& got) {
  // Unsigned subtraction keeps the elapsed time right when the tick count wraps to 0.
  const DWORD start = GetTickCount();
  for (;;) {
    if (PeekMessageA(&got, client.Window, kind, kind, PM_REMOVE)) {
      // A message of this kind from another window is taken off the queue and dropped.
      if (HWND(got.wParam) == client.Server) return true;
      continue;
    }
    if (kind != WM_DDE_TERMINATE && PeekMessageA(&got, client.Window, WM_DDE_TERMINATE, WM_DDE_TERMINATE, PM_REMOVE)) {
      // The server ends the conversation first: answered the same way.
      if (HWND(got.wParam) == client.Server) {
        PostMessageA(client.Server, WM_DDE_TERMINATE, WPARAM(client.Window), 0);
        client.Server = nullptr;
        client.Connected = false;
        return false;
      }
    }
    const DWORD spent = GetTickCount() - start;
    if (spent >= DWORD(wait)) return false;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, DWORD(wait) - spent, QS_POSTMESSAGE | QS_SENDMESSAGE);
    // Everything but the DDE messages goes on as usual meanwhile.
    MSG other;
    // The two ranges leave out the DDE messages. Dispatching those would send them to ClientProc,
    // and the acknowledgement awaited here would be lost.
    while (PeekMessageA(&other, nullptr, 0, WM_DDE_FIRST - 1, PM_REMOVE) ||
           PeekMessageA(&other, nullptr, WM_DDE_LAST + 1, 0xFFFF, PM_REMOVE)) {
      TranslateMessage(&other);
      DispatchMessageA(&other);
    }
  }
}

bool ExecuteOnce(DdeClientWindow& client, const std::string& command) {
  if (!client.Server) return false;
  HGLOBAL memory = GlobalAlloc(GMEM_DDESHARE | GMEM_MOVEABLE, command.size() + 1);
  if (!memory) return false;
  if (char* text = static_cast<char*>(GlobalLock(memory))) {
    std::memcpy(text, command.c_str(), command.size() + 1);
    GlobalUnlock(memory);
  }
  if (!PostMessageA(client.Server, WM_DDE_EXECUTE, WPARAM(client.Window),
                    PackDDElParam(WM_DDE_EXECUTE, 0, UINT_PTR(memory)))) {
    GlobalFree(memory);
    return false;
  }
  // The limit covers the whole wait, not each message: if a late answer arrives after 400 of 1000
  // ms, 600 remain for the right one.
  const DWORD start = GetTickCount();
  for (;;) {
    MSG ack;
    const DWORD spent = GetTickCount() - start;
    const int left = spent >= DWORD(DdeClientWindow::ExecuteWait) ? 0 : int(DWORD(DdeClientWindow::ExecuteWait) - spent);
    if (!WaitForServer(client, WM_DDE_ACK, left, ack)) {
      // The server may still read the block, so it is not freed but kept until a late answer names
      // it or the conversation ends.
      client.UnansweredCommands.push_back(memory);
      return false;
    }
    UINT_PTR status = 0, returned = 0;
    UnpackDDElParam(WM_DDE_ACK, ack.lParam, &status, &returned);
    FreeDDElParam(WM_DDE_ACK, ack.lParam);
    // The acknowledgement returns the command's memory handle, which tells this command's answer
    // from an earlier one's. Bit 0x8000 of the status means that the server accepted it.
    if (HGLOBAL(returned) == memory) {
      GlobalFree(memory);
      return (status & 0x8000) != 0;
    }
    // a late answer to an earlier command: its memory is free now
    auto& late = client.UnansweredCommands;
    if (auto at = std::find(late.begin(), late.end(), HGLOBAL(returned)); at != late.end()) {
      GlobalFree(*at);
      late.erase(at);
    }
  }
}

bool PokeOnce(DdeClientWindow& client, const std::string& item, const std::string& text) {
  if (!client.Server) return false;
  ATOM itemAtom = GlobalAddAtomA(item.c_str());
  HGLOBAL memory = GlobalAlloc(GMEM_DDESHARE | GMEM_MOVEABLE, sizeof(DDEPOKE) + text.size() + 1);
  if (!itemAtom || !memory) {
    if (itemAtom) GlobalDeleteAtom(itemAtom);
    if (memory) GlobalFree(memory);
    return false;
  }
  if (auto* block = static_cast<unsigned char*>(GlobalLock(memory))) {
    // Bit 0x2000 tells the server to free the block once it has accepted the data. That is why the
    // block is freed below only after a refusal.
    const WORD status = 0xA000, format = CF_TEXT;
    std::memcpy(block, &status, 2);
    std::memcpy(block + 2, &format, 2);
    std::memcpy(block + 4, text.c_str(), text.size() + 1);
    GlobalUnlock(memory);
  }
  LPARAM packed = PackDDElParam(WM_DDE_POKE, UINT_PTR(memory), itemAtom);
  if (!PostMessageA(client.Server, WM_DDE_POKE, WPARAM(client.Window), packed)) {
    // The message was not posted, so the packed parameter, the atom and the block all still belong
    // to this side.
    FreeDDElParam(WM_DDE_POKE, packed);
    GlobalDeleteAtom(itemAtom);
    GlobalFree(memory);
    return false;
  }
  MSG ack;
  // Without an answer the memory is the server's or lost with it; never freed twice.
  if (!WaitForServer(client, WM_DDE_ACK, DdeClientWindow::PokeWait, ack)) return false;
  UINT_PTR status = 0, answeredAtom = 0;
  UnpackDDElParam(WM_DDE_ACK, ack.lParam, &status, &answeredAtom);
  FreeDDElParam(WM_DDE_ACK, ack.lParam);
  if (answeredAtom) GlobalDeleteAtom(ATOM(answeredAtom));
  if (status & 0x8000) return true;
  GlobalFree(memory);
  return false;
}

// Repeats the attempt in rounds until one succeeds or the user answers no, which sets Failed.
// Without a server each attempt fails at once, so the question comes without a wait.
template <class Attempt>
bool WithRetries(DdeClientWindow& client, int tries, Attempt attempt) {
  for (;;) {
    for (int i = 0; i < tries; ++i)
      if (attempt()) return true;
    if (!AskYesNo(nullptr, LoadResString(kTextRetry).View(), BoxWarning)) {
      client.Failed = true;
      return false;
    }
  }
}

}  // namespace

DdeClientWindow::DdeClientWindow() {
  RegisterClientClass();
  Window = CreateWindowA(kClassName, "DDE WinDow", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, GetModuleHandleA(nullptr),
                         nullptr);
  if (Window) ShowWindow(Window, SW_HIDE);
}

DdeClientWindow::~DdeClientWindow() {
  DdeTerminate(*this);
  if (Window) DestroyWindow(Window);
}

bool DdeConnect(DdeClientWindow& client, const std::string& application, const std::string& topic) {
  if (!client.Window) return false;
  ATOM app = GlobalAddAtomA(application.c_str()), top = GlobalAddAtomA(topic.c_str());
  InitiateState state;
  // The state lives on this stack frame, so the pointer must be cleared before the function
  // returns.
  SetWindowLongPtrA(client.Window, GWLP_USERDATA, LONG_PTR(&state));
  DWORD_PTR ignored = 0;
  SendMessageTimeoutA(HWND_BROADCAST, WM_DDE_INITIATE, WPARAM(client.Window), MAKELPARAM(app, top), SMTO_ABORTIFHUNG,
                      2000, &ignored);
  SetWindowLongPtrA(client.Window, GWLP_USERDATA, 0);
  if (app) GlobalDeleteAtom(app);
  if (top) GlobalDeleteAtom(top);
  client.Server = state.Server;
  client.Connected = state.Server != nullptr;
  // A new connection is what lets DdePoke send again after the user has given up.
  if (client.Connected) client.Failed = false;
  return client.Connected;
}

bool DdeExecute(DdeClientWindow& client, const std::string& command) {
  return WithRetries(client, kExecuteTries, [&] { return ExecuteOnce(client, command); });
}

bool DdePoke(DdeClientWindow& client, const std::string& item, const std::string& text) {
  // After the user has given up, pokes report success without sending, so a series of them does
  // not ask again each time. DdeExecute has no such test.
  if (client.Failed) return true;
  return WithRetries(client, kPokeTries, [&] { return PokeOnce(client, item, text); });
}

// May be called without a conversation, as the destructor does: it then only frees leftover
// command blocks. The server's answer is awaited for a limited time, and its absence changes
// nothing.
void DdeTerminate(DdeClientWindow& client) {
  HWND server = client.Server;
  client.Server = nullptr;
  client.Connected = false;
  if (server && IsWindow(server)) {
    PostMessageA(server, WM_DDE_TERMINATE, WPARAM(client.Window), 0);
    client.Server = server;  // only for matching the answer
    MSG answer;
    WaitForServer(client, WM_DDE_TERMINATE, DdeClientWindow::TerminateWait, answer);
    client.Server = nullptr;
  }
  // the conversation is over: no answer will return these any more
  for (HGLOBAL memory : client.UnansweredCommands) GlobalFree(memory);
  client.UnansweredCommands.clear();
}
