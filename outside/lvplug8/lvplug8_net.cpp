// lvplug8.dll: bounded TCP connections, the HTTP/1.1 client and the SMTP
// sender.
#include <winsock2.h>
#include <ws2tcpip.h>

#include "outside/lvplug8/lvplug8_net.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "outside/lvplug8/lvplug8_wire_readers.h"

namespace {

std::mutex LimitsGuard;
TransferLimits Limits;

// Winsock is started once for the module's life.
bool StartWinsock() {
  // The static's initialiser runs once, even with several threads arriving together, and a failed
  // start is remembered rather than tried again.
  static const bool started = [] {
    WSADATA data{};
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  return started;
}

// A connected socket; every wait on it ends within the limits.
class Connection {
 public:
  // The clock starts here, before Open, so the time spent on looking up the host and connecting
  // counts against TotalMs too.
  explicit Connection(const TransferLimits& limits) : limits_(limits), start_(GetTickCount()) {}
  ~Connection() {
    if (socket_ != INVALID_SOCKET) closesocket(socket_);
  }
  // A copy would close the same socket a second time in its destructor.
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Looks up the host, starts a connect that does not block and lets select wait for its result,
  // which is how ConnectMs can bound it.
  bool Open(const std::string& host, uint16_t port) {
    if (!StartWinsock()) return Fail("network unavailable");
    addrinfo hints{};
    // Only IPv4 answers are asked for, which is what lets the first result be copied into a
    // sockaddr_in below.
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0 || !found)
      return Fail("host not found: " + host);
    sockaddr_in target{};
    // The address is copied out first because freeaddrinfo releases the memory it lies in.
    std::memcpy(&target, found->ai_addr, std::min<size_t>(sizeof target, found->ai_addrlen));
    freeaddrinfo(found);
    socket_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (socket_ == INVALID_SOCKET) return Fail("no socket");
    // The socket stays non-blocking for its whole life, so send and recv return at once and the
    // waiting is left to WaitFor.
    u_long nonBlocking = 1;
    ioctlsocket(socket_, FIONBIO, &nonBlocking);
    if (connect(socket_, reinterpret_cast<sockaddr*>(&target), sizeof target) != 0 &&
        WSAGetLastError() != WSAEWOULDBLOCK)
      return Fail("connection refused");
    fd_set writable, failed;
    FD_ZERO(&writable);
    FD_ZERO(&failed);
    FD_SET(socket_, &writable);
    // Winsock reports a failed non-blocking connect in the exception set, not the write set, so
    // both are watched.
    FD_SET(socket_, &failed);
    // Milliseconds are split into seconds and microseconds: 1500 becomes 1 s and 500000 us.
    timeval wait{LONG(limits_.ConnectMs / 1000), LONG(limits_.ConnectMs % 1000) * 1000};
    const int ready = select(0, nullptr, &writable, &failed, &wait);
    if (ready == 0) return Fail("connect timed out");
    int socketError = 0;
    int length = sizeof socketError;
    getsockopt(socket_, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&socketError), &length);
    if (ready < 0 || FD_ISSET(socket_, &failed) || socketError != 0) return Fail("connection refused");
    return true;
  }

  // Sends in pieces of at most 64 KB and waits for room before each, so the limits are checked
  // again all through a long body. True means the socket took every byte, not that the peer has
  // read them.
  bool SendAll(const std::string& data) {
    size_t sent = 0;
    while (sent < data.size()) {
      if (!WaitFor(false)) return false;
      const int piece = int(std::min<size_t>(data.size() - sent, 64 * 1024));
      const int done = send(socket_, data.data() + sent, piece, 0);
      if (done == SOCKET_ERROR) {
        // Readiness can be gone by the time of the call; this is no fault, so the loop waits again
        // under the same limits.
        if (WSAGetLastError() == WSAEWOULDBLOCK) continue;
        return Fail("connection lost while sending");
      }
      sent += size_t(done);
    }
    return true;
  }

  // Bytes received into buffer; 0 when the peer closed, -1 on a fault.
  int Receive(char* buffer, int size) {
    for (;;) {
      if (!WaitFor(true)) return -1;
      const int got = recv(socket_, buffer, size, 0);
      if (got >= 0) return got;
      if (WSAGetLastError() == WSAEWOULDBLOCK) continue;
      Fail("connection lost while receiving");
      return -1;
    }
  }

  const std::string& Error() const { return error_; }
  // Keeps the first reason, since later faults tend to follow from it, and returns false so that
  // callers can fail in one statement.
  bool Fail(const std::string& reason) {
    if (error_.empty()) error_ = reason;
    return false;
  }

 private:
  // Waits until the socket can be read (or written), at most the idle
  // limit and never past the whole exchange's limit.
  bool WaitFor(bool reading) {
    // Unsigned subtraction stays right when the tick counter wraps: a start of 0xFFFFFFF0 and a
    // present value of 0x10 give 32 ms.
    const DWORD spent = GetTickCount() - start_;
    if (spent >= limits_.TotalMs) return Fail("transfer took too long");
    // With the default limits and 1,790,000 ms spent, 10,000 ms remain of the 1,800,000, so the
    // wait is 10 s instead of the idle 30 s.
    const DWORD wait = std::min<DWORD>(limits_.IdleMs, limits_.TotalMs - spent);
    fd_set set;
    FD_ZERO(&set);
    FD_SET(socket_, &set);
    timeval time{LONG(wait / 1000), LONG(wait % 1000) * 1000};
    const int ready = reading ? select(0, &set, nullptr, nullptr, &time) : select(0, nullptr, &set, nullptr, &time);
    // A wait shorter than the idle limit was cut by the total limit, so its running out means that
    // the whole exchange took too long.
    if (ready == 0) return Fail(wait < limits_.IdleMs ? "transfer took too long" : "server stopped answering (timeout)");
    if (ready < 0) return Fail("connection lost");
    return true;
  }

  TransferLimits limits_;
  DWORD start_;
  SOCKET socket_ = INVALID_SOCKET;
  std::string error_;
};

bool HasControlCharacters(const std::string& text) {
  return std::any_of(text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n' || c == 0; });
}

}  // namespace

// Hands out a copy taken under the lock, so a transfer already running keeps its limits when
// SetTransferLimits is called.
TransferLimits CurrentTransferLimits() {
  std::lock_guard<std::mutex> lock(LimitsGuard);
  return Limits;
}

void SetTransferLimits(const TransferLimits& limits) {
  std::lock_guard<std::mutex> lock(LimitsGuard);
  Limits = limits;
}

bool ParseHttpAddress(const std::string& text, HttpAddress& address, std::string& reason) {
  const std::string scheme = "http://";
  if (text.size() < scheme.size() || _strnicmp(text.c_str(), scheme.c_str(), scheme.size()) != 0) {
    reason = _strnicmp(text.c_str(), "https://", 8) == 0 ? "https is not supported" : "not an http address: " + text;
    return false;
  }
  // Control characters or blanks would let the address forge request lines.
  if (std::any_of(text.begin(), text.end(), [](unsigned char c) { return c <= ' ' || c == 0x7F; })) {
    reason = "bad characters in the address";
    return false;
  }
  // The search begins behind the scheme, whose own slashes would otherwise be found.
  const size_t slash = text.find('/', scheme.size());
  std::string authority = text.substr(scheme.size(), slash == std::string::npos ? std::string::npos : slash - scheme.size());
  address.Path = slash == std::string::npos ? "/" : text.substr(slash);
  if (authority.find('@') != std::string::npos) {
    reason = "user names in addresses are not supported";
    return false;
  }
  const size_t colon = authority.rfind(':');
  address.Port = 80;
  if (colon != std::string::npos) {
    const std::string port = authority.substr(colon + 1);
    unsigned value = 0;
    // The checks run in this order so that stoul sees only one to five digits and cannot throw;
    // 99999 still passes them and is then refused by the range test.
    if (port.empty() || port.size() > 5 || !std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; }) ||
        (value = unsigned(std::stoul(port))) == 0 || value > 65535) {
      reason = "bad port in the address";
      return false;
    }
    address.Port = uint16_t(value);
    authority.resize(colon);
  }
  if (authority.empty()) {
    reason = "no host in the address";
    return false;
  }
  address.Host = authority;
  return true;
}

// Checks and builds the whole request before connecting, so bad input never reaches the network.
// The answer is then fed to the reader piece by piece, and the body goes to the sink as it arrives
// instead of being kept in memory.
HttpOutcome RunHttpExchange(const HttpExchange& exchange, const HttpBodySink& sink, const HttpProgress& progress) {
  HttpOutcome outcome;
  HttpAddress address;
  if (!ParseHttpAddress(exchange.Address, address, outcome.Error)) return outcome;
  // A blank or a line end in the method would change how the server splits the request line.
  if (exchange.Method.empty() || HasControlCharacters(exchange.Method) || exchange.Method.find(' ') != std::string::npos) {
    outcome.Error = "bad request method";
    return outcome;
  }
  // The port is named in Host only when it is not 80. "Connection: close" asks the server to end
  // the connection after its answer, as each exchange uses a connection of its own.
  std::string request = exchange.Method + " " + address.Path + " HTTP/1.1\r\nHost: " + address.Host +
                        (address.Port != 80 ? ":" + std::to_string(address.Port) : std::string()) +
                        "\r\nConnection: close\r\nUser-Agent: lvplug8\r\n";
  bool hasLength = false;
  for (const std::string& line : exchange.HeaderLines) {
    if (line.empty()) continue;
    if (HasControlCharacters(line) || line.find(':') == std::string::npos) {
      outcome.Error = "bad request header: " + line.substr(0, 100);
      return outcome;
    }
    // A length given by the caller is kept, so that the header is not sent twice.
    if (_strnicmp(line.c_str(), "Content-Length:", 15) == 0) hasLength = true;
    request += line + "\r\n";
  }
  // POST and PUT announce a length even for an empty body, as "Content-Length: 0"; a GET without a
  // body sends none.
  if (!exchange.Body.empty() || exchange.Method == "POST" || exchange.Method == "PUT")
    if (!hasLength) request += "Content-Length: " + std::to_string(exchange.Body.size()) + "\r\n";
  request += "\r\n";
  request += exchange.Body;

  // One copy serves both the connection and the reader, so a change made meanwhile cannot mix two
  // sets of limits in one exchange.
  const TransferLimits limits = CurrentTransferLimits();
  Connection connection(limits);
  if (!connection.Open(address.Host, address.Port) || !connection.SendAll(request)) {
    outcome.Error = connection.Error();
    return outcome;
  }
  // A HEAD answer may announce a length but carries no body, so the reader has to be told not to
  // wait for one.
  HttpResponseReader reader(limits.BodyLimit, _stricmp(exchange.Method.c_str(), "HEAD") == 0);
  bool cancelled = false;
  // Stores the bytes first and reports progress afterwards. Both refusals return false to the
  // reader, and the cancelled flag keeps them apart.
  auto countingSink = [&](const char* data, size_t size) {
    if (sink && !sink(data, size)) return false;
    if (progress && !progress(reader.BodyBytes(), reader.DeclaredLength())) {
      cancelled = true;
      return false;
    }
    return true;
  };
  std::vector<char> buffer(16 * 1024);
  for (;;) {
    const int got = connection.Receive(buffer.data(), int(buffer.size()));
    if (got < 0) {
      outcome.Error = connection.Error();
      break;
    }
    // Zero bytes mean that the peer closed; Finish then judges whether the response may end there.
    const bool fed = got == 0 ? reader.Finish() : reader.Feed(buffer.data(), size_t(got), countingSink);
    if (!fed) {
      // Cancelling also stops the sink, so it is tested first; otherwise it would be reported as a
      // storage fault.
      outcome.Error = cancelled ? "cancelled" : reader.SinkStopped() ? "cannot store the response" : reader.Error();
      break;
    }
    if (reader.CurrentStage() == HttpResponseReader::Stage::Done) break;
  }
  // The head is copied even after an error, so a caller may find both a status and an Error and
  // must check Error to know whether the body is complete.
  outcome.Status = reader.Head().Status;
  outcome.Reason = reader.Head().Reason;
  for (const auto& header : reader.Head().Headers) outcome.HeaderLines.push_back(header.first + ": " + header.second);
  return outcome;
}

namespace {

// One command and its reply; true when the reply's code is the expected
// class (2 for 2xx, 3 for 3xx).
class SmtpDialogue {
 public:
  // Connection and log are held by reference and must outlive the dialogue.
  SmtpDialogue(Connection& connection, const std::function<void(const std::string&)>& log)
      : connection_(connection), log_(log) {}

  // Reads until one whole reply is there, logs its last line and only then compares the class, so
  // refusals appear in the log too. Code 250 divided by 100 gives 2, and 354 gives 3.
  bool Expect(int replyClass) {
    while (!reader_.HasReply()) {
      char buffer[1024];
      const int got = connection_.Receive(buffer, sizeof buffer);
      if (got < 0) return Fail(connection_.Error());
      if (got == 0) return Fail("mail server closed the connection");
      if (!reader_.Feed(buffer, size_t(got))) return Fail(reader_.Error());
    }
    const SmtpReply reply = reader_.Take();
    if (log_) log_(std::to_string(reply.Code) + " " + (reply.Lines.empty() ? std::string() : reply.Lines.back()));
    if (reply.Code / 100 != replyClass)
      return Fail("mail server answered " + std::to_string(reply.Code) + " " +
                  (reply.Lines.empty() ? std::string() : reply.Lines.back().substr(0, 150)));
    return true;
  }

  bool Command(const std::string& line, int replyClass) {
    if (!connection_.SendAll(line + "\r\n")) return Fail(connection_.Error());
    return Expect(replyClass);
  }

  bool Fail(const std::string& reason) {
    if (error_.empty()) error_ = reason;
    return false;
  }
  const std::string& Error() const { return error_; }

 private:
  Connection& connection_;
  const std::function<void(const std::string&)>& log_;
  SmtpReplyReader reader_;
  std::string error_;
};

// The text with bare line ends made CR LF and leading dots doubled, ended
// by the lone dot.
std::string DataSection(const std::string& text) {
  std::string out;
  // True from the start, because a dot as the very first character needs doubling as well.
  bool lineStart = true;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // Every CR is dropped and each LF writes CR LF, so both kinds of line end come out the same.
    if (c == '\r') continue;
    if (c == '\n') {
      out += "\r\n";
      lineStart = true;
      continue;
    }
    if (lineStart && c == '.') out += '.';
    out += c;
    lineStart = false;
  }
  // The closing dot must stand on a line of its own, so an unfinished last line is ended first.
  if (!lineStart) out += "\r\n";
  return out + ".\r\n";
}

}  // namespace

std::string SendMailMessage(const MailMessage& message, const std::function<void(const std::string&)>& log) {
  // Addresses and the subject go into command and header lines: line ends
  // in them would forge commands or headers.
  if (HasControlCharacters(message.Sender) || HasControlCharacters(message.Subject)) return "bad characters in the mail";
  if (message.Recipients.empty()) return "no recipients";
  // Angle brackets are refused because the address is put between them in RCPT TO.
  for (const std::string& to : message.Recipients)
    if (to.empty() || HasControlCharacters(to) || to.find_first_of("<>") != std::string::npos) return "bad recipient: " + to.substr(0, 100);
  std::string host = message.Server;
  uint16_t port = 25;
  const size_t colon = host.rfind(':');
  if (colon != std::string::npos) {
    const std::string digits = host.substr(colon + 1);
    // At most five digits reach stoul, which therefore cannot throw.
    if (digits.empty() || digits.size() > 5 || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }) ||
        std::stoul(digits) == 0 || std::stoul(digits) > 65535)
      return "bad mail server port";
    port = uint16_t(std::stoul(digits));
    host.resize(colon);
  }
  if (host.empty()) return "no mail server";
  Connection connection(CurrentTransferLimits());
  if (!connection.Open(host, port)) return connection.Error();
  SmtpDialogue talk(connection, log);
  // The server speaks first, so its greeting is awaited before HELO. The chain stops at the first
  // refusal, so one refused recipient means that nobody gets the mail. DATA is answered with a 3xx
  // code, which invites the text.
  const bool sent = talk.Expect(2) && talk.Command("HELO lvplug8", 2) &&
                    talk.Command("MAIL FROM:<" + message.Sender + ">", 2) &&
                    std::all_of(message.Recipients.begin(), message.Recipients.end(),
                                [&](const std::string& to) { return talk.Command("RCPT TO:<" + to + ">", 2); }) &&
                    talk.Command("DATA", 3);
  if (!sent) return talk.Error();
  std::string to;
  for (const std::string& recipient : message.Recipients) to += (to.empty() ? "" : ", ") + recipient;
  // The empty line ends the headers. The text is sent in the bytes it came in, without conversion,
  // so the caller has to supply windows-1251 to match the declared charset.
  std::string content = "From: " + message.Sender + "\r\nTo: " + to + "\r\nSubject: " + message.Subject +
                        "\r\nMIME-Version: 1.0\r\nContent-Type: text/plain; charset=windows-1251\r\n\r\n" + message.Text;
  if (!connection.SendAll(DataSection(content))) return connection.Error();
  // Only this reply, after the closing dot, says that the server has accepted the mail.
  if (!talk.Expect(2)) return talk.Error();
  talk.Command("QUIT", 2);  // the mail is taken; a lost goodbye changes nothing
  return {};
}
