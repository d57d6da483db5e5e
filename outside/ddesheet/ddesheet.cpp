// A small spreadsheet application for DDE clients: registers as the
// application named on its command line ("EXCEL" or "123W"), answers the
// system, workbook and sheet topics, carries out the workbook commands it
// knows, takes CF_TEXT pokes into a grid by item name, and writes the
// commands and cells it got into a text file on save and when a
// conversation ends.
//
//   ddesheet.exe APP OUTPUT-FILE [REFUSALS [MANNER]]
//
// REFUSALS: how many acknowledgements of executes and pokes come back
// negative first (to test a client's retries). MANNER, for a client's
// limits: "silent" never acknowledges an execute or a poke, "hangup" ends
// the conversation instead of answering the first one.
#include <windows.h>
#include <dde.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "outside/ddesheet/dde_blocks.h"

namespace {

std::string Application, OutputFile;
int Refusals = 0;
enum class Manner { Normal, Silent, Hangup } Answering = Manner::Normal;
std::set<std::string> OpenBooks;                  // upper case, without extension
std::map<HWND, std::string> Conversations;        // client -> topic
std::vector<std::string> Commands;
std::map<std::string, std::string> Cells;         // upper-case item -> text

std::string Upper(std::string text) {
  for (char& c : text) c = char(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

std::string AtomText(ATOM atom) {
  char text[256] = {};
  if (atom) GlobalGetAtomNameA(atom, text, sizeof text);
  return text;
}

std::string WithoutExtension(const std::string& name) {
  size_t dot = name.find('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

bool TopicAcceptable(const std::string& topic) {
  const std::string upper = Upper(topic);
  if (upper == "SYSTEM") return true;
  if (!upper.empty() && upper[0] == '[') {
    size_t close = upper.find(']');
    return close != std::string::npos && close + 1 < upper.size() &&
           OpenBooks.count(WithoutExtension(upper.substr(1, close - 1)));
  }
  return OpenBooks.count(WithoutExtension(upper)) != 0;
}

void WriteOutput() {
  FILE* file = std::fopen(OutputFile.c_str(), "wb");
  if (!file) return;
  for (const std::string& command : Commands) std::fprintf(file, "CMD\t%s\n", command.c_str());
  for (const auto& [item, text] : Cells) std::fprintf(file, "CELL\t%s\t%s\n", item.c_str(), text.c_str());
  std::fclose(file);
}

// The text between the first two double quotes after `from`.
std::string QuotedArgument(const std::string& command, size_t from) {
  size_t open = command.find('"', from);
  if (open == std::string::npos) return {};
  size_t close = command.find('"', open + 1);
  return close == std::string::npos ? std::string() : command.substr(open + 1, close - open - 1);
}

void CarryOut(const std::string& command) {
  Commands.push_back(command);
  const std::string upper = Upper(command);
  if (upper.rfind("[OPEN(", 0) == 0) OpenBooks.insert(Upper(WithoutExtension(QuotedArgument(command, 0))));
  if (upper.rfind("[SAVE()]", 0) == 0) WriteOutput();
  size_t fileNew = upper.find("{FILE-NEW ");
  if (fileNew != std::string::npos) {
    size_t start = fileNew + 10, end = upper.find('}', start);
    if (end != std::string::npos) OpenBooks.insert(WithoutExtension(upper.substr(start, end - start)));
  }
}

bool NextAnswerPositive() {
  if (Refusals > 0) {
    --Refusals;
    return false;
  }
  return true;
}

LRESULT Execute(HWND window, HWND client, LPARAM lParam) {
  HGLOBAL memory = HGLOBAL(lParam);
  bool positive = Conversations.count(client) && NextAnswerPositive();
  if (positive) {
    const SIZE_T size = GlobalSize(memory);
    if (auto* data = static_cast<const unsigned char*>(GlobalLock(memory))) {
      CarryOut(ddesheet::BlockText(data, size));
      GlobalUnlock(memory);
    }
  }
  PostMessageA(client, WM_DDE_ACK, WPARAM(window),
               ReuseDDElParam(lParam, WM_DDE_EXECUTE, WM_DDE_ACK, positive ? 0x8000 : 0, UINT_PTR(memory)));
  return 0;
}

LRESULT Poke(HWND window, HWND client, LPARAM lParam) {
  UINT_PTR data = 0, item = 0;
  UnpackDDElParam(WM_DDE_POKE, lParam, &data, &item);
  HGLOBAL memory = HGLOBAL(data);
  bool positive = Conversations.count(client) && NextAnswerPositive(), release = false;
  if (positive) {
    const SIZE_T size = GlobalSize(memory);
    std::string text;
    auto* block = static_cast<const unsigned char*>(GlobalLock(memory));
    positive = block && ddesheet::PokeText(block, size, text, release);
    if (block) GlobalUnlock(memory);
    if (positive) Cells[Upper(AtomText(ATOM(item)))] = text;
  }
  if (positive && release) GlobalFree(memory);
  PostMessageA(client, WM_DDE_ACK, WPARAM(window),
               ReuseDDElParam(lParam, WM_DDE_POKE, WM_DDE_ACK, positive ? 0x8000 : 0, item));
  return 0;
}

LRESULT CALLBACK ServerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  HWND client = HWND(wParam);
  switch (message) {
    case WM_DDE_INITIATE: {
      const std::string app = AtomText(LOWORD(lParam)), topic = AtomText(HIWORD(lParam));
      if (client == window || (!app.empty() && Upper(app) != Application) || !TopicAcceptable(topic)) return 0;
      Conversations[client] = topic;
      SendMessageA(client, WM_DDE_ACK, WPARAM(window),
                   MAKELPARAM(GlobalAddAtomA(Application.c_str()), GlobalAddAtomA(topic.c_str())));
      return 0;
    }
    case WM_DDE_EXECUTE:
    case WM_DDE_POKE:
      if (Answering == Manner::Silent) return 0;
      if (Answering == Manner::Hangup) {
        Answering = Manner::Normal;
        if (Conversations.erase(client)) PostMessageA(client, WM_DDE_TERMINATE, WPARAM(window), 0);
        return 0;
      }
      return message == WM_DDE_EXECUTE ? Execute(window, client, lParam) : Poke(window, client, lParam);
    case WM_DDE_TERMINATE:
      if (Conversations.erase(client)) PostMessageA(client, WM_DDE_TERMINATE, WPARAM(window), 0);
      WriteOutput();
      return 0;
    case WM_DESTROY: PostQuitMessage(0); return 0;
    default: return DefWindowProcA(window, message, wParam, lParam);
  }
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  if (__argc < 3) return 2;
  Application = Upper(__argv[1]);
  OutputFile = __argv[2];
  if (__argc > 3) Refusals = std::atoi(__argv[3]);
  if (__argc > 4 && lstrcmpiA(__argv[4], "silent") == 0) Answering = Manner::Silent;
  if (__argc > 4 && lstrcmpiA(__argv[4], "hangup") == 0) Answering = Manner::Hangup;
  WNDCLASSA info{};
  info.lpfnWndProc = ServerProc;
  info.hInstance = instance;
  info.lpszClassName = "LvDdeSheet";
  if (!RegisterClassA(&info)) return 1;
  // A hidden top-level window: it takes part in the initiate broadcast.
  HWND window = CreateWindowA("LvDdeSheet", Application.c_str(), WS_OVERLAPPED, 0, 0, 100, 100, nullptr, nullptr,
                              instance, nullptr);
  if (!window) return 1;
  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) DispatchMessageA(&msg);
  WriteOutput();
  return 0;
}
