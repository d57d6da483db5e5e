// lvplug8.dll: the network side of downloads, HTTP requests, mail and
// transfer jobs: a TCP connection whose every wait is bounded, an HTTP/1.1
// client over it and an SMTP sender. Faults come back as short texts that
// end up in "http_error".
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

// The bounds of every transfer. A server that does not accept, stalls or
// sends without end fails the call within them.
struct TransferLimits {
  uint32_t ConnectMs = 15000;     // until the connection stands
  uint32_t IdleMs = 30000;        // the longest silence while sending or receiving
  uint64_t BodyLimit = 512ull << 20;  // the most response body bytes
  uint32_t TotalMs = 30 * 60 * 1000;  // one whole exchange, even a trickling one
};

TransferLimits CurrentTransferLimits();
void SetTransferLimits(const TransferLimits& limits);

// An address "http://host[:port][/path]" taken apart; false (with reason)
// for anything else (https is not served by this module).
struct HttpAddress {
  std::string Host;
  uint16_t Port = 80;
  std::string Path = "/";
};
bool ParseHttpAddress(const std::string& text, HttpAddress& address, std::string& reason);

struct HttpExchange {
  std::string Method = "GET";
  std::string Address;
  std::vector<std::string> HeaderLines;  // "Name: value"
  std::string Body;
};

struct HttpOutcome {
  int Status = 0;
  std::string Reason;
  std::vector<std::string> HeaderLines;
  std::string Error;  // empty when the exchange ran to its end
};

// Progress: bytes so far and the announced total (-1 unknown); answering
// false cancels the transfer.
using HttpProgress = std::function<bool(uint64_t done, int64_t total)>;
using HttpBodySink = std::function<bool(const char* data, size_t size)>;

// One exchange without following redirects. The body goes to sink; a
// cancelled one ends with the error "cancelled".
HttpOutcome RunHttpExchange(const HttpExchange& exchange, const HttpBodySink& sink, const HttpProgress& progress);

// The mail: the server "host[:port]" (port 25), the sender, the recipients,
// the subject and the text (lines end with CR LF on the wire).
struct MailMessage {
  std::string Server;
  std::string Sender;
  std::vector<std::string> Recipients;
  std::string Subject;
  std::string Text;
};
// Empty when the server took the mail, else the reason.
std::string SendMailMessage(const MailMessage& message, const std::function<void(const std::string&)>& log);
