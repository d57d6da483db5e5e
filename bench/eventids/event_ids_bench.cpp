// event_ids_bench [count]: work places (db_peer.exe processes) taking IDs at
// the same time, count each (default 10,000; LV_BENCH_COUNT in the
// environment when no count is given): two and four through the shared
// event table, four through the stand-in server (two speaking the socket
// requests, two through ledsrvcl.dll). Every ID handed out is checked to be
// unique; the program fails when one repeats. Times are printed as ratios to
// one work place taking the same number of IDs alone in this run.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "outside/bde/bde_loader.h"

namespace {

double Now() {
  static LARGE_INTEGER freq = [] { LARGE_INTEGER f; QueryPerformanceFrequency(&f); return f; }();
  LARGE_INTEGER t;
  QueryPerformanceCounter(&t);
  return double(t.QuadPart) / double(freq.QuadPart);
}

std::string ProgramFolder() {
  char path[MAX_PATH];
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string p = path;
  return p.substr(0, p.find_last_of('\\'));
}

std::string g_root;

std::string Folder(const std::string& name) {
  std::string dir = g_root + "\\" + name;
  CreateDirectoryA(dir.c_str(), nullptr);
  return dir;
}

// A child process spoken to line by line through pipes.
class Child {
 public:
  bool Start(const std::string& cmd, bool withInput) {
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    HANDLE childIn = nullptr, childOut = nullptr;
    if (withInput && !CreatePipe(&childIn, &toChild_, &sa, 0)) return false;
    if (!CreatePipe(&fromChild_, &childOut, &sa, 0)) return false;
    if (toChild_) SetHandleInformation(toChild_, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(fromChild_, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOA si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = withInput ? childIn : GetStdHandle(STD_INPUT_HANDLE);
    si.hStdOutput = childOut;
    si.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    std::string line = cmd;
    PROCESS_INFORMATION pi{};
    BOOL ok = CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi);
    if (childIn) CloseHandle(childIn);
    CloseHandle(childOut);
    if (!ok) return false;
    CloseHandle(pi.hThread);
    process_ = pi.hProcess;
    return true;
  }
  void Send(const std::string& text) {
    std::string line = text + "\n";
    DWORD written = 0;
    WriteFile(toChild_, line.data(), DWORD(line.size()), &written, nullptr);
  }
  std::string Read() {
    std::string line;
    char c;
    DWORD got = 0;
    while (ReadFile(fromChild_, &c, 1, &got, nullptr) && got == 1 && c != '\n')
      if (c != '\r') line += c;
    return line;
  }
  ~Child() {
    if (toChild_) {
      Send("quit");
      if (WaitForSingleObject(process_, 20000) != WAIT_OBJECT_0) TerminateProcess(process_, 9);
      CloseHandle(toChild_);
    } else if (process_) {
      TerminateProcess(process_, 0);
    }
    if (process_) {
      WaitForSingleObject(process_, INFINITE);
      CloseHandle(process_);
    }
    if (fromChild_) CloseHandle(fromChild_);
  }

 private:
  HANDLE process_ = nullptr, toChild_ = nullptr, fromChild_ = nullptr;
};

int g_runs = 0;

// The work places' setup commands; the seconds all of them took, or -1
// when an ID repeated or one was missing.
double Run(const std::vector<std::string>& setups, int count) {
  std::string data = Folder("data" + std::to_string(++g_runs));
  std::vector<std::unique_ptr<Child>> peers;
  std::vector<std::string> files;
  for (size_t i = 0; i < setups.size(); ++i) {
    std::string user = "W" + std::to_string(i + 1);
    auto child = std::make_unique<Child>();
    std::string cmd = "\"" + ProgramFolder() + "\\db_peer.exe\" \"" + data + "\" " + user + " \"" +
                      Folder("tmp_" + std::to_string(g_runs) + user) + "\" " + std::to_string(GetCurrentProcessId());
    if (!child->Start(cmd, true) || child->Read() != "0 ready") return -1;
    // Taking IDs at once, a work place may find the event table locked or
    // another user's change unfinished for a while: it goes on waiting.
    for (const char* text : {"16058", "16056"}) {
      child->Send(std::string("expect yes ") + text);
      if (child->Read() != "0 ") return -1;
    }
    child->Send(setups[i]);
    if (child->Read() != "0 ") return -1;
    files.push_back(Folder("ids" + std::to_string(g_runs)) + "\\" + user + ".txt");
    peers.push_back(std::move(child));
  }
  double start = Now();
  for (size_t i = 0; i < peers.size(); ++i) peers[i]->Send("ids " + std::to_string(count) + " " + files[i]);
  bool complete = true;
  for (auto& p : peers) complete = p->Read() == "0 " && complete;
  double seconds = Now() - start;
  // A box nobody expected (an engine error on the way) fails the run too.
  for (auto& p : peers) {
    p->Send("boxes");
    std::string boxes = p->Read();
    if (boxes != "0 ") {
      printf("  boxes: %s\n", boxes.c_str() + std::min<size_t>(2, boxes.size()));
      complete = false;
    }
  }
  std::set<int> seen;
  size_t total = 0;
  for (const std::string& f : files) {
    std::ifstream in(f);
    int id = 0;
    while (in >> id) {
      ++total;
      if (!seen.insert(id).second) {
        printf("  ID %d handed out twice\n", id);
        complete = false;
      }
    }
  }
  if (total != size_t(count) * peers.size()) complete = false;
  return complete ? seconds : -1;
}

}  // namespace

int main(int argc, char** argv) {
  int count = 10000;
  if (argc > 1) count = std::atoi(argv[1]);
  else if (const char* env = std::getenv("LV_BENCH_COUNT")) count = std::atoi(env);
  bde::WriteEngineFolderToRegistry(ProgramFolder());
  char tmp[MAX_PATH];
  GetTempPathA(MAX_PATH, tmp);
  g_root = std::string(tmp) + "lvids_bench_" + std::to_string(GetCurrentProcessId());
  CreateDirectoryA(g_root.c_str(), nullptr);
  bool ok = true;

  double alone = Run({"events"}, count * 2);
  printf("one work place, %d IDs through the event table: %.1f s\n", count * 2, alone);
  double two = Run({"events", "events"}, count);
  printf("two work places, %d IDs each: %s, ratio %.2f\n", count, two < 0 ? "REPEATED OR MISSING" : "unique",
         two / alone);
  ok = ok && two >= 0 && alone >= 0;
  double aloneFour = Run({"events"}, count * 4);
  double four = Run({"events", "events", "events", "events"}, count);
  printf("four work places, %d IDs each: %s, ratio %.2f\n", count, four < 0 ? "REPEATED OR MISSING" : "unique",
         four / aloneFour);
  ok = ok && four >= 0 && aloneFour >= 0;

  {
    Child server;
    std::string data = Folder("data" + std::to_string(g_runs + 1));
    std::string cmd = "\"" + ProgramFolder() + "\\ledserv.exe\" --port 0 --parent " +
                      std::to_string(GetCurrentProcessId()) + " --temp \"" + Folder("server_tmp") + "\" \"" + data +
                      "\"";
    std::string ready;
    if (server.Start(cmd, false)) ready = server.Read();
    if (ready.compare(0, 6, "ready ") == 0) {
      std::string port = ready.substr(6);
      // the run's data folder is the next one Run makes
      double served = Run({"server " + port + " 1", "server " + port + " 2", "server " + port + " 1",
                           "server " + port + " 2"},
                          count);
      printf("four work places through the server (two forms), %d IDs each: %s, ratio %.2f to the event table\n",
             count, served < 0 ? "REPEATED OR MISSING" : "unique", served / four);
      ok = ok && served >= 0;
    } else {
      printf("the server did not start\n");
      ok = false;
    }
  }
  return ok ? 0 : 1;
}
