// The other processes of two-process tests (see test_processes.h).
#include "tests/db/test_processes.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace db_test {

namespace {

// The folder of the test program, which db_peer.exe and ledserv.exe are
// built beside.
std::string ProgramFolderWithSeparator() {
  char path[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string folder(path);
  // The cut keeps the separator, so a file name can be appended directly; without any separator,
  // npos + 1 is 0 and the result is empty.
  return folder.substr(0, folder.find_last_of("\\/") + 1);
}

}  // namespace

std::string Peer::Start(const std::string& dataFolder, const std::string& user, const std::string& privateTemp) {
  // TRUE makes both ends of each pipe inheritable, which the child needs for its own ends; this
  // process's ends are taken out again below.
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  HANDLE childIn = nullptr, childOut = nullptr;
  if (!CreatePipe(&childIn, &toChild_, &sa, 0) || !CreatePipe(&fromChild_, &childOut, &sa, 0)) return "pipe";
  // A child that inherited the write end of its own input would never see that input end when this
  // process closes it.
  SetHandleInformation(toChild_, HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(fromChild_, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOA si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = childIn;
  si.hStdOutput = childOut;
  si.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  // The folders are quoted and may hold spaces; the user name is not, so it must be one word.
  std::string cmd = "\"" + ProgramFolderWithSeparator() + "db_peer.exe\" \"" + dataFolder + "\" " + user + " \"" +
                    privateTemp + "\" " + std::to_string(GetCurrentProcessId());
  PROCESS_INFORMATION pi{};
  BOOL ok = CreateProcessA(nullptr, cmd.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi);
  // The child has its own copies now. With childOut still open here, ReadLine would wait forever
  // on a peer that died instead of seeing the pipe end.
  CloseHandle(childIn);
  CloseHandle(childOut);
  if (!ok) return "no process";
  CloseHandle(pi.hThread);
  process_ = pi.hProcess;
  return ReadLine();
}

std::string Peer::Ask(const std::string& command) {
  Send(command);
  return ReadLine();
}

void Peer::Send(const std::string& command) {
  std::string line = command + "\n";
  DWORD written = 0;
  WriteFile(toChild_, line.data(), DWORD(line.size()), &written, nullptr);
}

void Peer::Stop() {
  if (process_) {
    // A peer that already died answers with an empty line, which also counts as a failure here.
    // After Kill process_ is null, so nothing is asked.
    const std::string boxes = Ask("boxes");
    if (boxes != "0 ") ADD_FAILURE() << "the peer's boxes nobody expected: " << boxes;
    DWORD written = 0;
    WriteFile(toChild_, "quit\n", 5, &written, nullptr);
    WaitForSingleObject(process_, 20000);
  }
  Kill();  // when it did not end in time
}

void Peer::Kill() {
  if (process_) {
    TerminateProcess(process_, 9);
    // Termination is only requested by the call above; the wait makes sure the process is gone
    // before a test goes on.
    WaitForSingleObject(process_, INFINITE);
    CloseHandle(process_);
  }
  if (toChild_) CloseHandle(toChild_);
  if (fromChild_) CloseHandle(fromChild_);
  // Cleared handles make a later Stop, also the destructor's, do nothing.
  process_ = toChild_ = fromChild_ = nullptr;
}

std::string Peer::ReadLine() {
  std::string line;
  char c;
  DWORD got = 0;
  // Reading byte by byte takes nothing beyond the newline, so the next answer stays in the pipe.
  // When the pipe breaks, the text so far is returned, possibly empty.
  while (ReadFile(fromChild_, &c, 1, &got, nullptr) && got == 1 && c != '\n')
    if (c != '\r') line += c;
  return line;
}

int ServerProcess::Start(const std::vector<std::string>& folders, const std::string& privateTemp,
                         const std::string& options) {
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  HANDLE readEnd = nullptr, writeEnd = nullptr;
  if (!CreatePipe(&readEnd, &writeEnd, &sa, 0)) return 0;
  SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOA si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  si.hStdOutput = writeEnd;
  si.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  std::string cmd = "\"" + ProgramFolderWithSeparator() + "ledserv.exe\" --port 0 --parent " +
                    std::to_string(GetCurrentProcessId()) + " --temp \"" + privateTemp + "\" " + options;
  for (const std::string& f : folders) cmd += " \"" + f + "\"";
  PROCESS_INFORMATION pi{};
  BOOL ok = CreateProcessA(nullptr, cmd.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi);
  CloseHandle(writeEnd);
  if (!ok) {
    CloseHandle(readEnd);
    return 0;
  }
  CloseHandle(pi.hThread);
  process_ = pi.hProcess;
  std::string line;
  char c;
  DWORD got = 0;
  while (ReadFile(readEnd, &c, 1, &got, nullptr) && got == 1 && c != '\n') line += c;
  CloseHandle(readEnd);
  // "ready 5021" gives 5021. On any other line process_ stays set, so Stop still ends the server.
  if (line.compare(0, 6, "ready ") != 0) return 0;
  return std::atoi(line.c_str() + 6);
}

void ServerProcess::Stop() {
  if (!process_) return;
  TerminateProcess(process_, 0);
  WaitForSingleObject(process_, INFINITE);
  CloseHandle(process_);
  process_ = nullptr;
}

}  // namespace db_test
