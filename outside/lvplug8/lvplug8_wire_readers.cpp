// lvplug8.dll: the HTTP response and SMTP reply readers.
#include "outside/lvplug8/lvplug8_wire_readers.h"

#include <algorithm>
#include <cstring>

namespace {

// Turns bytes that arrive in pieces of any size into one HTTP/1.x response or a queue of SMTP
// replies. HTTP bytes enter through Feed, which gathers the head, lets ParseHead choose how the
// body is framed, then passes the rest to TakeBody and on through Deliver to the caller's sink;
// Finish reports that the connection closed. Text cut off at the end of a piece waits in pending_
// or partial_ for the next call. Failure is final in both readers: once one has failed, its Feed
// returns false without looking at the data.
bool SameIgnoringCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return (x >= 'A' && x <= 'Z' ? x + 32 : x) == (y >= 'A' && y <= 'Z' ? y + 32 : y);
         });
}

std::string Trimmed(const std::string& text) {
  size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  size_t last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

// Decimal digits only, at most what fits below the limit; false otherwise.
bool ParseDecimal(const std::string& text, uint64_t& value) {
  // Nineteen digits give at most 9999999999999999999, which is below 2^64 (about 1.8e19), so the
  // loop cannot overflow. A sign, a blank or an empty text is refused.
  if (text.empty() || text.size() > 19) return false;
  value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + uint64_t(c - '0');
  }
  return true;
}

// A chunk-size line: hex digits, optionally followed by ";" extensions.
bool ParseChunkSize(const std::string& line, uint64_t& value) {
  size_t end = line.find(';');
  const std::string digits = Trimmed(line.substr(0, end));
  // Fifteen hex digits fill 60 bits, so the value cannot overflow. "1A;x=y" is cut to "1A" and
  // gives 1 * 16 + 10 = 26.
  if (digits.empty() || digits.size() > 15) return false;
  value = 0;
  for (char c : digits) {
    int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    if (digit < 0) return false;
    value = value * 16 + uint64_t(digit);
  }
  return true;
}

}  // namespace

const std::string* HttpResponseHead::Find(const std::string& name) const {
  for (const auto& header : Headers)
    if (SameIgnoringCase(header.first, name)) return &header.second;
  return nullptr;
}

HttpResponseReader::HttpResponseReader(uint64_t bodyLimit, bool headOnly) : bodyLimit_(bodyLimit), headOnly_(headOnly) {}

bool HttpResponseReader::Fail(const std::string& reason) {
  stage_ = Stage::Failed;
  // The first reason is kept, so a later failure cannot hide the original cause.
  if (error_.empty()) error_ = reason;
  return false;
}

bool HttpResponseReader::Feed(const char* data, size_t size, const BodySink& sink) {
  if (stage_ == Stage::Failed) return false;
  if (stage_ == Stage::Done) return true;
  if (stage_ == Stage::Head) {
    const size_t before = pending_.size();
    // Stores no more than the head limit plus four bytes, room for the longest accepted head and
    // its blank line. A large piece full of body data is therefore not copied whole.
    pending_.append(data, std::min(size, HttpHeadLimit + 4 - std::min(before, HttpHeadLimit + 4)));
    size_t end = pending_.find("\r\n\r\n");
    size_t endLength = 4;
    const size_t bareEnd = pending_.find("\n\n");
    // Lines may end in a bare LF. The earlier of the two endings wins, because a "\n\n" or
    // "\r\n\r\n" further on may already belong to the body.
    if (bareEnd != std::string::npos && (end == std::string::npos || bareEnd < end)) {
      end = bareEnd;
      endLength = 2;
    }
    if (end == std::string::npos) {
      if (pending_.size() > HttpHeadLimit) return Fail("response head too long");
      return true;
    }
    if (end > HttpHeadLimit) return Fail("response head too long");
    const std::string head = pending_.substr(0, end);
    // The bytes after the head that came in this piece.
    const size_t headBytesHere = end + endLength - before;
    // ParseHead reads pending_, so it is cut to the head without its blank line. It must be
    // cleared afterwards, since TakeBody collects chunk lines in the same string.
    pending_ = head;
    if (!ParseHead()) return false;
    pending_.clear();
    stage_ = Stage::Body;
    // A response without body bytes is finished here; a peer that keeps the connection open may
    // send nothing more to trigger another Feed.
    if (form_ == BodyForm::None || (form_ == BodyForm::Length && remaining_ == 0)) {
      stage_ = Stage::Done;
      return true;
    }
    // With 20 bytes held from before and "\r\n\r\n" found at 30, 30 + 4 - 20 = 14 bytes of this
    // piece belong to the head and the body starts at data + 14.
    return TakeBody(data + headBytesHere, size - headBytesHere, sink);
  }
  return TakeBody(data, size, sink);
}

bool HttpResponseReader::ParseHead() {
  std::vector<std::string> lines;
  size_t start = 0;
  // Using <= yields at least one line even for an empty head, so lines[0] below exists.
  while (start <= pending_.size()) {
    size_t end = pending_.find('\n', start);
    if (end == std::string::npos) end = pending_.size();
    std::string line = pending_.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    start = end + 1;
  }
  // The extra one is the status line.
  if (lines.size() > HttpHeaderCountLimit + 1) return Fail("too many response headers");
  // Status line: "HTTP/1.x ddd reason".
  const std::string& status = lines[0];
  // In "HTTP/1.1 200 OK" the minor version is at index 7, the blank at 8, the code at 9 to 11 and
  // the reason from 13. The size test comes first and makes these indexes valid.
  if (status.size() < 12 || status.compare(0, 7, "HTTP/1.") != 0 || (status[7] != '0' && status[7] != '1') ||
      status[8] != ' ')
    return Fail("not an HTTP/1.x response");
  for (int i = 9; i < 12; ++i)
    if (status[size_t(i)] < '0' || status[size_t(i)] > '9') return Fail("bad HTTP status code");
  if (status.size() > 12 && status[12] != ' ') return Fail("bad HTTP status code");
  head_.Status = (status[9] - '0') * 100 + (status[10] - '0') * 10 + (status[11] - '0');
  if (head_.Status < 100) return Fail("bad HTTP status code");
  head_.Reason = status.size() > 13 ? status.substr(13) : std::string();
  for (size_t i = 1; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (line.empty()) continue;
    if (line[0] == ' ' || line[0] == '\t') return Fail("folded response header");
    const size_t colon = line.find(':');
    if (colon == std::string::npos || colon == 0) return Fail("bad response header");
    head_.Headers.emplace_back(line.substr(0, colon), Trimmed(line.substr(colon + 1)));
  }
  // These responses carry no body whatever their headers say, so this is decided before the
  // framing headers are read. A 1xx head also completes the reader.
  if (headOnly_ || head_.Status == 204 || head_.Status == 304 || head_.Status < 200) {
    form_ = BodyForm::None;
    return true;
  }
  const std::string* encoding = head_.Find("Transfer-Encoding");
  const std::string* length = head_.Find("Content-Length");
  // Chunked framing takes precedence over Content-Length, and declaredLength_ then stays -1.
  // "identity" changes nothing and falls through to the length.
  if (encoding && !SameIgnoringCase(*encoding, "identity")) {
    if (!SameIgnoringCase(*encoding, "chunked")) return Fail("unsupported transfer encoding");
    form_ = BodyForm::Chunked;
    chunkStage_ = ChunkStage::Size;
  } else if (length) {
    uint64_t value = 0;
    if (!ParseDecimal(*length, value)) return Fail("bad Content-Length");
    for (const auto& header : head_.Headers)  // differing repeats are a smuggling attempt
      if (SameIgnoringCase(header.first, "Content-Length") && header.second != *length)
        return Fail("conflicting Content-Length");
    // Refused on the announced length, before the sink has seen a byte.
    if (value > bodyLimit_) return Fail("response body exceeds the size limit");
    form_ = BodyForm::Length;
    declaredLength_ = int64_t(value);
    remaining_ = value;
  } else {
    form_ = BodyForm::UntilClose;
  }
  return true;
}

bool HttpResponseReader::Deliver(const char* data, size_t size, const BodySink& sink) {
  if (size == 0) return true;
  // bodyBytes_ never exceeds bodyLimit_, so the subtraction cannot wrap, as adding size to
  // bodyBytes_ might. With a limit of 100 and 90 received, 10 more pass and 11 are refused whole.
  if (size > bodyLimit_ - bodyBytes_) return Fail("response body exceeds the size limit");
  bodyBytes_ += size;
  if (sink && !sink(data, size)) {
    sinkStopped_ = true;
    return Fail("stopped");
  }
  return true;
}

// Delivers what is left of the current counted piece (the length-framed
// body or a chunk) and moves past it.
bool HttpResponseReader::TakeCounted(const char*& data, size_t& size, const BodySink& sink) {
  // The minimum is taken in 64 bits because remaining_ may not fit size_t; the result is at most
  // size, so the cast back loses nothing.
  const size_t piece = size_t(std::min<uint64_t>(remaining_, size));
  if (!Deliver(data, piece, sink)) return false;
  remaining_ -= piece;
  data += piece;
  size -= piece;
  return true;
}

bool HttpResponseReader::TakeBody(const char* data, size_t size, const BodySink& sink) {
  // One piece may hold several chunks. "4\r\nabcd\r\n0\r\n\r\n" goes Size, Data, DataEnd, Size,
  // Trailer, Done; bytes left after Done are dropped.
  while (size > 0 && stage_ == Stage::Body) {
    switch (form_) {
      case BodyForm::None:
        stage_ = Stage::Done;
        return true;
      case BodyForm::UntilClose:
        return Deliver(data, size, sink);
      case BodyForm::Length:
        if (!TakeCounted(data, size, sink)) return false;
        if (remaining_ == 0) stage_ = Stage::Done;
        break;
      case BodyForm::Chunked: {
        if (chunkStage_ == ChunkStage::Data) {
          if (!TakeCounted(data, size, sink)) return false;
          if (remaining_ == 0) chunkStage_ = ChunkStage::DataEnd;
          break;
        }
        // Line-oriented stages: the chunk size, the CR LF after the data
        // and the trailer lines.
        const char* newline = static_cast<const char*>(std::memchr(data, '\n', size));
        const size_t take = newline ? size_t(newline - data) : size;
        // The limit covers what earlier pieces left in pending_ as well, so a line sent byte by
        // byte cannot grow past it.
        if (pending_.size() + take > HttpChunkLineLimit) return Fail("bad chunk framing");
        pending_.append(data, take);
        if (!newline) return true;
        data += take + 1;
        size -= take + 1;
        std::string line;
        line.swap(pending_);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (chunkStage_ == ChunkStage::DataEnd) {
          if (!line.empty()) return Fail("bad chunk framing");
          chunkStage_ = ChunkStage::Size;
        } else if (chunkStage_ == ChunkStage::Size) {
          uint64_t chunk = 0;
          if (!ParseChunkSize(line, chunk)) return Fail("bad chunk size");
          // Checks the announced size before any of the chunk is delivered.
          if (chunk > bodyLimit_ - bodyBytes_) return Fail("response body exceeds the size limit");
          remaining_ = chunk;
          // A zero chunk is the last one and has no data, so the trailer follows directly.
          // Nonempty trailer lines are read and discarded.
          chunkStage_ = chunk == 0 ? ChunkStage::Trailer : ChunkStage::Data;
        } else if (line.empty()) {  // the end of the trailer
          stage_ = Stage::Done;
        }
        break;
      }
    }
  }
  return stage_ != Stage::Failed;
}

bool HttpResponseReader::Finish() {
  if (stage_ == Stage::Failed) return false;
  // Without a length or chunks, the close itself marks the end of the body.
  if (stage_ == Stage::Body && form_ == BodyForm::UntilClose) stage_ = Stage::Done;
  if (stage_ != Stage::Done) return Fail(stage_ == Stage::Head ? "connection closed before the response"
                                                                : "connection closed before the end of the body");
  return true;
}

bool SmtpReplyReader::Feed(const char* data, size_t size) {
  if (failed_) return false;
  while (size > 0) {
    const char* newline = static_cast<const char*>(std::memchr(data, '\n', size));
    const size_t take = newline ? size_t(newline - data) : size;
    // Counts the part held from earlier pieces; a CR before the LF counts too.
    if (partial_.size() + take > SmtpLineLimit) {
      failed_ = true;
      error_ = "SMTP reply line too long";
      return false;
    }
    partial_.append(data, take);
    if (!newline) return true;
    data += take + 1;
    size -= take + 1;
    std::string line;
    line.swap(partial_);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!TakeLine(line)) {
      failed_ = true;
      return false;
    }
  }
  return true;
}

bool SmtpReplyReader::TakeLine(const std::string& line) {
  // "ddd-text" continues the reply, "ddd text" or "ddd" ends it; every
  // line of one reply carries the same code.
  if (line.size() < 3 || (line.size() > 3 && line[3] != '-' && line[3] != ' ')) {
    error_ = "malformed SMTP reply";
    return false;
  }
  int code = 0;
  for (int i = 0; i < 3; ++i) {
    if (line[size_t(i)] < '0' || line[size_t(i)] > '9') {
      error_ = "malformed SMTP reply";
      return false;
    }
    code = code * 10 + (line[size_t(i)] - '0');
  }
  // Refuses 000 to 099.
  if (code < 200 && code / 100 != 1) {
    error_ = "malformed SMTP reply";
    return false;
  }
  // "250-a" then "250 b" gives code 250 with lines "a" and "b"; "250-a" then "251 b" is refused.
  if (!current_.Lines.empty() && current_.Code != code) {
    error_ = "SMTP reply codes differ within one reply";
    return false;
  }
  if (current_.Lines.size() >= SmtpReplyLineLimit) {
    error_ = "SMTP reply too long";
    return false;
  }
  current_.Code = code;
  current_.Lines.push_back(line.size() > 4 ? line.substr(4) : std::string());
  if (line.size() == 3 || line[3] == ' ') {
    replies_.push_back(std::move(current_));
    // Starts the next reply with no lines, which also lifts the same-code test for its first line.
    current_ = SmtpReply{};
    if (replies_.size() > SmtpReplyLineLimit) {
      error_ = "too many SMTP replies";
      return false;
    }
  }
  return true;
}

SmtpReply SmtpReplyReader::Take() {
  // Oldest reply first. Call it only while HasReply() is true, as front() needs an element.
  SmtpReply reply = std::move(replies_.front());
  replies_.erase(replies_.begin());
  return reply;
}
