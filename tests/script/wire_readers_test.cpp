// The plug-in's readers of HTTP responses and SMTP replies: every framing
// in any split of the bytes, hostile answers refused with a reason, and
// mutated answers never read past their limits.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "outside/lvplug8/lvplug8_wire_readers.h"

namespace {

// What is left of a reading once its reader is gone: Read copies the outcome here, on success and
// on failure alike, so that a test can compare status, body and error text.
struct ReadResult {
  bool Ok = false;
  HttpResponseReader::Stage Stage = HttpResponseReader::Stage::Head;
  int Status = 0;
  std::string Body;
  std::string Error;
};

// Feeds the bytes in pieces of the given size (0: all at once), then the
// close when the response is not complete by then.
ReadResult Read(const std::string& bytes, size_t piece, uint64_t limit = 1000) {
  // The default limit of 1000 body bytes is what the hostile cases are built around; their
  // oversized bodies come to 1001.
  HttpResponseReader reader(limit);
  ReadResult result;
  // The body may arrive in several calls, so the sink appends. It returns true each time, which
  // leaves the reader as the sole source of a failure.
  auto sink = [&](const char* data, size_t size) {
    result.Body.append(data, size);
    return true;
  };
  bool ok = true;
  // With piece 0 the step is the whole size and the loop runs once; for empty input it does not
  // run at all, so a step of 0 cannot loop forever. The length passed to Feed is cut to what is
  // left: 10 bytes in pieces of 7 go in as 7 and 3.
  for (size_t at = 0; ok && at < bytes.size(); at += piece == 0 ? bytes.size() : piece)
    ok = reader.Feed(bytes.data() + at, std::min(bytes.size() - at, piece == 0 ? bytes.size() : piece), sink);
  // Finish stands for the peer's close. It completes a body that runs until the close, and it
  // fails a response cut short. It is skipped after a failed Feed, which keeps the first error.
  if (ok && reader.CurrentStage() != HttpResponseReader::Stage::Done) ok = reader.Finish();
  result.Ok = ok;
  result.Stage = reader.CurrentStage();
  result.Status = reader.Head().Status;
  result.Error = reader.Error();
  return result;
}

TEST(WireReaders, HttpResponsesOfEveryFramingReadAlikeInAnySplit) {
  struct Case {
    const char* Name;
    std::string Bytes;
    int Status;
    std::string Body;
  };
  // The first case carries bytes beyond its length, so Feed has to accept and drop input after the
  // response is done. In the chunked case "3;x=1" has an extension to ignore, A is hexadecimal for
  // 10, and a trailer line follows the last chunk: 3 + 10 = 13 body bytes. Status 204 has no body,
  // so its length of 9 must not make the reader wait.
  const std::vector<Case> cases = {
      {"length", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhelloEXTRA", 200, "hello"},
      {"chunked", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3;x=1\r\nabc\r\nA\r\n0123456789\r\n0\r\nT: 1\r\n\r\n",
       200, "abc0123456789"},
      {"until close", "HTTP/1.0 404 Not Found\r\n\r\nno such page", 404, "no such page"},
      {"bare line feeds", "HTTP/1.1 201 Created\nContent-Length: 2\n\nok", 201, "ok"},
      {"no body", "HTTP/1.1 204 No Content\r\nContent-Length: 9\r\n\r\n", 204, ""},
      {"empty length", "HTTP/1.1 302 Found\r\nLocation: /x\r\nContent-Length: 0\r\n\r\n", 302, ""},
  };
  for (const Case& c : cases)
    for (size_t piece : {size_t(0), size_t(1), size_t(2), size_t(7)}) {
      // Pieces of 1 and 2 bytes part status line, chunk sizes and CR LF pairs at many points, so
      // the reader has to carry its state from one Feed to the next.
      const ReadResult result = Read(c.Bytes, piece);
      EXPECT_TRUE(result.Ok) << c.Name << " in pieces of " << piece << ": " << result.Error;
      EXPECT_EQ(result.Status, c.Status) << c.Name;
      EXPECT_EQ(result.Body, c.Body) << c.Name << " in pieces of " << piece;
    }
}

TEST(WireReaders, HostileHttpResponsesFailWithAReason) {
  struct Case {
    const char* Name;
    std::string Bytes;
    std::string Error;
  };
  const std::string head = "HTTP/1.1 200 OK\r\n";
  // The sizes are one byte above the limit: 3E9 is 1001, and 1F4 + 1F5 is 500 + 501 = 1001, where
  // each chunk alone would still pass. Twenty F digits need 80 bits, more than a uint64_t holds,
  // and are reported as a bad size and not as a limit. The two "closed" cases get their error from
  // Finish, the others from Feed.
  const std::vector<Case> cases = {
      {"length above the limit", head + "Content-Length: 1001\r\n\r\n", "response body exceeds the size limit"},
      {"endless body", head + "\r\n" + std::string(1001, 'x'), "response body exceeds the size limit"},
      {"chunk above the limit", head + "Transfer-Encoding: chunked\r\n\r\n3E9\r\n", "response body exceeds the size limit"},
      {"chunks adding up above the limit",
       head + "Transfer-Encoding: chunked\r\n\r\n1F4\r\n" + std::string(500, 'x') + "\r\n1F5\r\n",
       "response body exceeds the size limit"},
      {"huge chunk size", head + "Transfer-Encoding: chunked\r\n\r\nFFFFFFFFFFFFFFFFFFFF\r\n", "bad chunk size"},
      {"chunk data without its line end", head + "Transfer-Encoding: chunked\r\n\r\n1\r\nxy\r\n", "bad chunk framing"},
      {"conflicting lengths", head + "Content-Length: 1\r\nContent-Length: 2\r\n\r\nab", "conflicting Content-Length"},
      {"signed length", head + "Content-Length: -1\r\n\r\n", "bad Content-Length"},
      {"unknown encoding", head + "Transfer-Encoding: gzip\r\n\r\n", "unsupported transfer encoding"},
      {"not HTTP", "SSH-2.0-OpenSSH\r\n\r\n", "not an HTTP/1.x response"},
      {"letters in the status", "HTTP/1.1 2x0 OK\r\n\r\n", "bad HTTP status code"},
      {"header without a colon", head + "Broken\r\n\r\n", "bad response header"},
      {"endless head", head + std::string(HttpHeadLimit, 'a'), "response head too long"},
      {"closed in the head", "HTTP/1.1 200", "connection closed before the response"},
      {"closed in the body", head + "Content-Length: 10\r\n\r\nabc", "connection closed before the end of the body"},
  };
  for (const Case& c : cases) {
    const ReadResult result = Read(c.Bytes, 0);
    EXPECT_FALSE(result.Ok) << c.Name;
    EXPECT_EQ(result.Error, c.Error) << c.Name;
    // The limit holds for the sink too: even when the reading fails, no more than 1000 bytes have
    // been delivered.
    EXPECT_LE(result.Body.size(), 1000u) << c.Name;
  }
}

TEST(WireReaders, SmtpRepliesAreCollectedLineByLine) {
  SmtpReplyReader reader;
  const std::string bytes = "220 ready\r\n250-first\r\n250-second\r\n250 last\r\n354";
  // A dash after the code announces another line of the same reply and a blank ends it, so these
  // bytes hold a reply of one line, a reply of three lines and the start of a further one.
  for (char c : bytes) ASSERT_TRUE(reader.Feed(&c, 1));
  ASSERT_TRUE(reader.HasReply());
  // Finished replies queue up in order of arrival and Take removes the oldest, so the two calls
  // yield 220 and then 250.
  EXPECT_EQ(reader.Take().Code, 220);
  const SmtpReply multi = reader.Take();
  EXPECT_EQ(multi.Code, 250);
  EXPECT_EQ(multi.Lines, (std::vector<std::string>{"first", "second", "last"}));
  EXPECT_FALSE(reader.HasReply());  // "354" has no line end yet
  // The line end completes a reply made of the bare code; a missing text is no error.
  ASSERT_TRUE(reader.Feed("\r\n", 2));
  EXPECT_EQ(reader.Take().Code, 354);

  struct Case {
    std::string Bytes;
    std::string Error;
  };
  // The malformed lines have a code of two digits, a fourth character that is neither dash nor
  // blank, and a code below 100. The last line has no line end, so its length must be refused
  // while it is still growing.
  for (const Case& c : std::vector<Case>{{"250-a\r\n251 b\r\n", "SMTP reply codes differ within one reply"},
                                         {"25 short\r\n", "malformed SMTP reply"},
                                         {"250_x\r\n", "malformed SMTP reply"},
                                         {"099 low\r\n", "malformed SMTP reply"},
                                         {"250 " + std::string(SmtpLineLimit, 'x'), "SMTP reply line too long"}}) {
    SmtpReplyReader hostile;
    EXPECT_FALSE(hostile.Feed(c.Bytes.data(), c.Bytes.size())) << c.Bytes.substr(0, 20);
    EXPECT_EQ(hostile.Error(), c.Error);
    EXPECT_FALSE(hostile.Feed("250 ok\r\n", 8)) << "a failed reader stays failed";
  }
  SmtpReplyReader endless;
  std::string lines;
  // The loop runs to the limit inclusive, which gives one line too many, and with a dash in each
  // line the reply never ends by itself.
  for (size_t i = 0; i <= SmtpReplyLineLimit; ++i) lines += "250-more\r\n";
  EXPECT_FALSE(endless.Feed(lines.data(), lines.size()));
  EXPECT_EQ(endless.Error(), "SMTP reply too long");
}

// Mutations of valid answers: bytes flipped, inserted, dropped, digits
// swapped for large ones. The readers must answer, never read or deliver
// beyond their limits, and a complete reading must be consistent.
std::string Mutate(std::string bytes, std::mt19937& random) {
  // One to four edits are made one after another, each on the result of the one before.
  const int edits = 1 + int(random() % 4);
  for (int e = 0; e < edits; ++e) {
    // An empty string gets position 0, which avoids a remainder by zero and is still valid for the
    // inserts below; replacing and erasing are skipped for it.
    const size_t at = bytes.empty() ? 0 : random() % bytes.size();
    switch (random() % 5) {
      case 0:
        if (!bytes.empty()) bytes[at] = char(random());
        break;
      case 1:
        bytes.insert(at, 1, char(random()));
        break;
      case 2:
        // Up to 8 bytes go; erase stops at the end of the string when fewer are left.
        if (!bytes.empty()) bytes.erase(at, 1 + random() % 8);
        break;
      case 3:
        // Landing in a length or chunk size, the digits make it huge: a chunk size of 5 can become
        // FFFFFFFF5.
        bytes.insert(at, random() % 2 ? "FFFFFFFF" : "99999999999");
        break;
      default:
        bytes.insert(at, random() % 2 ? "\r\n" : "\n");
        break;
    }
  }
  return bytes;
}

TEST(WireReaders, MutatedAnswersNeverPassTheirLimits) {
  const std::vector<std::string> http = {
      "HTTP/1.1 200 OK\r\nContent-Length: 11\r\nX-A: b\r\n\r\nhello world",
      "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n6\r\n world\r\n0\r\n\r\n",
      "HTTP/1.0 404 Not Found\r\nServer: t\r\n\r\nmissing page",
  };
  const std::vector<std::string> smtp = {"220 ready\r\n", "250-a\r\n250-b\r\n250 c\r\n", "354 go on\r\n550 no\r\n"};
  // The seed is fixed and mt19937 yields the same sequence everywhere, so a round number in a
  // failure message leads back to the same bytes. One more or one less draw changes the rounds
  // that follow.
  std::mt19937 random(20261215);
  // The valid bodies have 11 or 12 bytes, so the limit of 64 comes into play through mutations
  // alone.
  constexpr uint64_t limit = 64;
  for (int round = 0; round < 100000; ++round) {
    const std::string bytes = Mutate(http[size_t(round) % http.size()], random);
    const size_t piece = 1 + random() % 16;
    HttpResponseReader reader(limit);
    size_t delivered = 0;
    bool ok = true;
    for (size_t at = 0; ok && at < bytes.size(); at += piece)
      ok = reader.Feed(bytes.data() + at, std::min(piece, bytes.size() - at), [&](const char*, size_t size) {
        delivered += size;
        return true;
      });
    if (ok && reader.CurrentStage() != HttpResponseReader::Stage::Done) ok = reader.Finish();
    ASSERT_LE(delivered, limit) << round;
    // The reader's own count must match what the sink received, after a failure as well.
    ASSERT_EQ(delivered, reader.BodyBytes()) << round;
    // Success, the stage Done and an empty error text must agree, so a caller may test whichever
    // is at hand.
    ASSERT_EQ(ok, reader.CurrentStage() == HttpResponseReader::Stage::Done) << round;
    ASSERT_EQ(ok, reader.Error().empty()) << round;
    if (ok) {
      ASSERT_TRUE(reader.Head().Status >= 100 && reader.Head().Status <= 999) << round;
    }

    const std::string reply = Mutate(smtp[size_t(round) % smtp.size()], random);
    SmtpReplyReader smtpReader;
    const bool fed = smtpReader.Feed(reply.data(), reply.size());
    ASSERT_EQ(fed, smtpReader.Error().empty()) << round;
    // Replies are taken whether or not the feeding failed: those finished before the bad line must
    // be well formed too.
    while (smtpReader.HasReply()) {
      const SmtpReply taken = smtpReader.Take();
      ASSERT_TRUE(taken.Code >= 100 && taken.Code <= 999 && !taken.Lines.empty()) << round;
    }
  }
}

}  // namespace
