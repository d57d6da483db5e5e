// A DDE client in its own process, for the link server tests: reads lines
// "R<tab>topic<tab>item" (request) and "X<tab>topic<tab>command" (execute)
// from the file named first, and writes one answer line each to the file
// named second: "DATA <text>" with tab, CR, LF, nul and backslash escaped,
// "NIL" for no data, "ACK" or "NAK" for an execute, "NOCONN" when no
// conversation could be made.
#include <windows.h>

#include <ddeml.h>

#include <fstream>
#include <string>

namespace {

HDDEDATA CALLBACK Callback(UINT, UINT, HCONV, HSZ, HSZ, HDDEDATA, ULONG_PTR, ULONG_PTR) { return nullptr; }

std::string Escaped(const std::string& data) {
  std::string out;
  for (char c : data) {
    switch (c) {
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      case '\n': out += "\\n"; break;
      case '\0': out += "\\0"; break;
      case '\\': out += "\\\\"; break;
      default: out += c;
    }
  }
  return out;
}

std::string Run(DWORD instance, char kind, const std::string& topic, const std::string& argument) {
  HSZ service = DdeCreateStringHandleA(instance, "LVW", CP_WINANSI);
  HSZ topicHandle = DdeCreateStringHandleA(instance, topic.c_str(), CP_WINANSI);
  HCONV conversation = DdeConnect(instance, service, topicHandle, nullptr);
  std::string answer = "NOCONN";
  if (conversation) {
    DWORD result = 0;
    if (kind == 'R') {
      HSZ item = DdeCreateStringHandleA(instance, argument.c_str(), CP_WINANSI);
      HDDEDATA data = DdeClientTransaction(nullptr, 0, conversation, item, CF_TEXT, XTYP_REQUEST, 20000, &result);
      if (data) {
        DWORD size = DdeGetData(data, nullptr, 0, 0);
        std::string bytes(size, '\0');
        if (size) DdeGetData(data, reinterpret_cast<LPBYTE>(bytes.data()), size, 0);
        DdeFreeDataHandle(data);
        answer = "DATA " + Escaped(bytes);
      } else {
        answer = "NIL";
      }
      DdeFreeStringHandle(instance, item);
    } else {
      std::string command = argument;
      HDDEDATA done = DdeClientTransaction(reinterpret_cast<LPBYTE>(command.data()), DWORD(command.size() + 1),
                                           conversation, nullptr, 0, XTYP_EXECUTE, 20000, &result);
      answer = done ? "ACK" : "NAK";
    }
    DdeDisconnect(conversation);
  }
  DdeFreeStringHandle(instance, topicHandle);
  DdeFreeStringHandle(instance, service);
  return answer;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  DWORD instance = 0;
  if (DdeInitializeA(&instance, Callback, APPCMD_CLIENTONLY, 0) != DMLERR_NO_ERROR) return 3;
  std::ifstream in(argv[1], std::ios::binary);
  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    size_t first = line.find('\t'), second = first == std::string::npos ? first : line.find('\t', first + 1);
    if (line.empty() || second == std::string::npos) continue;
    out << Run(instance, line[0], line.substr(first + 1, second - first - 1), line.substr(second + 1)) << "\n";
    out.flush();
  }
  DdeUninitialize(instance);
  return 0;
}
