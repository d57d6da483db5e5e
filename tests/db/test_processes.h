// The other processes of two-process tests: db_peer.exe, a second work
// place, and the stand-in database server ledserv.exe on a free loopback
// port.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace db_test {

// The second work place: db_peer.exe driven line by line through pipes.
// Its boxes are expected by "expect ANSWER TEXTID"; Stop fails the test when
// the peer showed any other.
class Peer {
 public:
  ~Peer() { Stop(); }
  // Starts it on the data folder with the user name; its temporary (and so
  // private) folder is privateTemp. Answers its first line.
  std::string Start(const std::string& dataFolder, const std::string& user, const std::string& privateTemp);
  std::string Ask(const std::string& command);
  // Ask in two halves, so that several peers work at the same time.
  void Send(const std::string& command);
  std::string Reply() { return ReadLine(); }
  void Stop();
  // Ends it at once, as a work place that crashed (its boxes unasked).
  void Kill();

 private:
  std::string ReadLine();
  HANDLE process_ = nullptr, toChild_ = nullptr, fromChild_ = nullptr;
};

// The stand-in server; it ends with the test or at Stop.
class ServerProcess {
 public:
  ~ServerProcess() { Stop(); }
  // Serves the folders; the port it listens on, 0 when it did not start.
  int Start(const std::vector<std::string>& folders, const std::string& privateTemp,
            const std::string& options = "");
  void Stop();

 private:
  HANDLE process_ = nullptr;
};

}  // namespace db_test
