// One DDE conversation of the table export: a hidden client window that
// connects to an application and topic, sends commands and pokes text into
// items, retrying and asking the user when the other side keeps refusing.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

class DdeClientWindow {
 public:
  DdeClientWindow();
  ~DdeClientWindow();
  DdeClientWindow(const DdeClientWindow&) = delete;
  DdeClientWindow& operator=(const DdeClientWindow&) = delete;

  HWND Window = nullptr;
  HWND Server = nullptr;
  bool Connected = false;
  // The user gave up after failed retries: further pokes are skipped.
  bool Failed = false;
  // Commands the server has not acknowledged: their memory is freed when a
  // late acknowledgement returns it, or when the conversation ends.
  std::vector<HGLOBAL> UnansweredCommands;

  // How long one attempt waits for its acknowledgement (ms).
  static int ExecuteWait, PokeWait, TerminateWait;
};

bool DdeConnect(DdeClientWindow& client, const std::string& application, const std::string& topic);
// Up to 7 attempts, then the retry question.
bool DdeExecute(DdeClientWindow& client, const std::string& command);
// Up to 3 attempts, then the retry question; a success once the conversation failed.
bool DdePoke(DdeClientWindow& client, const std::string& item, const std::string& text);
void DdeTerminate(DdeClientWindow& client);
