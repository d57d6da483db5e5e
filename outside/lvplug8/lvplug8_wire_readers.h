// lvplug8.dll: readers of what HTTP and SMTP servers answer. They take the
// bytes as they arrive and never trust a length, count or line the peer
// sends: every one is checked against the limits below before it is used.
// They do no input or output themselves, so they can be driven by tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

// A response head (status line and header lines) longer than this is
// refused: no honest server needs more, and an endless head must end.
constexpr size_t HttpHeadLimit = 64 * 1024;
constexpr size_t HttpHeaderCountLimit = 200;
// A chunk-size line is a few hex digits; anything longer is a fault.
constexpr size_t HttpChunkLineLimit = 1024;
// SMTP lines are at most 512 bytes by the protocol; a reply of more than
// this many lines is a runaway server.
constexpr size_t SmtpLineLimit = 1024;
constexpr size_t SmtpReplyLineLimit = 100;

struct HttpResponseHead {
  int Status = 0;
  std::string Reason;
  std::vector<std::pair<std::string, std::string>> Headers;  // as sent, names case kept
  // The value of the first header of that name (case ignored), or nullptr.
  const std::string* Find(const std::string& name) const;
};

class HttpResponseReader {
 public:
  // Called with each piece of the body; false stops the reading (the
  // caller's reason stays the caller's).
  using BodySink = std::function<bool(const char* data, size_t size)>;
  enum class Stage { Head, Body, Done, Failed };

  // bodyLimit: the most body bytes accepted; more is a fault.
  // headOnly: the answer to a HEAD request, which has no body.
  explicit HttpResponseReader(uint64_t bodyLimit, bool headOnly = false);

  // Takes received bytes. False when the response is faulty (Error() says
  // why) or the sink stopped; bytes after the end of the response are ignored.
  bool Feed(const char* data, size_t size, const BodySink& sink);
  // The peer closed the connection: ends a body read until close, and is a
  // fault anywhere else before the end.
  bool Finish();

  Stage CurrentStage() const { return stage_; }
  const HttpResponseHead& Head() const { return head_; }
  // The body length the server announced, or -1 when it did not.
  int64_t DeclaredLength() const { return declaredLength_; }
  uint64_t BodyBytes() const { return bodyBytes_; }
  const std::string& Error() const { return error_; }
  bool SinkStopped() const { return sinkStopped_; }

 private:
  enum class BodyForm { None, Length, Chunked, UntilClose };
  enum class ChunkStage { Size, Data, DataEnd, Trailer };
  bool Fail(const std::string& reason);
  bool ParseHead();
  bool TakeBody(const char* data, size_t size, const BodySink& sink);
  bool Deliver(const char* data, size_t size, const BodySink& sink);
  bool TakeCounted(const char*& data, size_t& size, const BodySink& sink);

  uint64_t bodyLimit_;
  bool headOnly_;
  Stage stage_ = Stage::Head;
  std::string pending_;  // head bytes, or a partial chunk-size or trailer line
  HttpResponseHead head_;
  BodyForm form_ = BodyForm::None;
  int64_t declaredLength_ = -1;
  uint64_t remaining_ = 0;  // of the length-framed body or the current chunk
  ChunkStage chunkStage_ = ChunkStage::Size;
  uint64_t bodyBytes_ = 0;
  std::string error_;
  bool sinkStopped_ = false;
};

// One SMTP reply: the three-digit code and the text of its lines.
struct SmtpReply {
  int Code = 0;
  std::vector<std::string> Lines;
};

class SmtpReplyReader {
 public:
  // Takes received bytes; false on a malformed reply (Error() says why).
  // Complete replies queue up for Take().
  bool Feed(const char* data, size_t size);
  bool HasReply() const { return !replies_.empty(); }
  SmtpReply Take();
  const std::string& Error() const { return error_; }

 private:
  bool TakeLine(const std::string& line);
  std::string partial_;
  SmtpReply current_;
  std::vector<SmtpReply> replies_;
  std::string error_;
  bool failed_ = false;
};
