// The plug-in's transfers against servers of our own on loopback: an HTTP
// server with well-behaved, failing, stalling and endless pages, and an
// SMTP server (aiosmtpd) that keeps what it receives.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "outside/lvplug8/lvplug8.h"
#include "tests/unix_shell.h"
#include "transfer_servers.h"

namespace {

using transfer_servers::Pattern;

// Looks the export up by name at each call. Loading the library again just raises its reference
// count, and it is not freed, so limits, lists and the last error last from one call to the next.
// An export that is not found gives null, hence the checks before first use.
template <typename Proc>
Proc Entry(const char* name) {
  return reinterpret_cast<Proc>(GetProcAddress(LoadLibraryA(LVPLUG8_FILE_NAME), name));
}

// Widens byte by byte, which is right for ASCII text such as the addresses and paths used here.
std::wstring Wide(const std::string& text) { return std::wstring(text.begin(), text.end()); }

// The output callback gets no record of its own, so it needs a global to write to. It copies each
// text, and SetUp empties the list for every test.
std::vector<std::string> Outputs;
void WINAPI KeepOutput(const char* text) { Outputs.emplace_back(text); }

class PluginTransfers : public testing::Test {
 protected:
  // Runs once for the whole suite, so the tests share the servers and their folder.
  static void SetUpTestSuite() { ASSERT_TRUE(transfer_servers::Start()) << "the test servers did not start"; }
  void SetUp() override {
    ASSERT_NE(HttpPort, 0);
    // Short limits, so the misbehaving servers fail the calls quickly.
    Entry<EnvSetTransferLimitsProc>("envSetTransferLimits")(3000, 1500, 1 << 20, 20000);
    Outputs.clear();
  }
  static std::string Address(const std::string& path) { return transfer_servers::Address(path); }
  static std::string LastError() {
    // A "?" in a failed comparison means that the plug-in wrote no text at all.
    char text[256] = "?";
    Entry<EnvHttpGetLastErrorProc>("envHttpGetLastError")(nullptr, nullptr, text);
    return text;
  }

  // These are references, not copies, so the tests see the folder and ports that Start has filled
  // in.
  static inline const std::string& Folder = transfer_servers::Folder;
  static inline const int& HttpPort = transfer_servers::HttpPort;
  static inline const int& SmtpPort = transfer_servers::SmtpPort;
};

// The progress the plug-in reports, as the program's waiter would see it.
struct ProgressSeen {
  std::vector<int> States;
  // The total starts at -1 to tell "nothing reported" from the 0 that a page without a length
  // reports.
  long long LastDone = 0, LastTotal = -1;
  int Steps = 0;
  // Steps count from 0, so the default of -1 matches none of them and nothing is cancelled.
  int CancelAfter = -1;  // answer "cancel" at this step
};

int WINAPI NoteProgress(void* record, int state, __int64 done, __int64 total, BOOL canCancel) {
  auto* seen = static_cast<ProgressSeen*>(record);
  // Repeats of a state are folded together: 1, 3, 3, 3, 2 is kept as 1, 3, 2.
  if (seen->States.empty() || seen->States.back() != state) seen->States.push_back(state);
  // The byte counts are checked and kept in state 3 alone; other states leave the last ones in
  // place.
  if (state != 3) return 0;
  EXPECT_GE(done, seen->LastDone);
  seen->LastDone = done;
  seen->LastTotal = total;
  // Steps goes up only when the plug-in allows a cancel, because && skips the right side
  // otherwise. CancelAfter = 0 therefore cancels at the first step that can be cancelled.
  return canCancel && seen->Steps++ == seen->CancelAfter ? 1 : 0;
}

TEST_F(PluginTransfers, DownloadsArriveWholeAndReportTheirProgress) {
  auto download = Entry<EnvDownloadFileAdvProc>("envDownloadFileAdv");
  ASSERT_NE(download, nullptr);
  struct Case {
    const char* Path;
    size_t Size;
    long long Total;  // what the progress shows as the total
    std::vector<int> States;
  };
  // The redirect shows as an extra state 4 before the data arrives, and the counts are those of
  // the final page.
  for (const Case& c : {Case{"/file/200000", 200000, 200000, {1, 3, 2}},
                        Case{"/nolength/70000", 70000, 0, {1, 3, 2}},  // no total: running kilobytes only
                        Case{"/redirect", 5000, 5000, {1, 4, 3, 2}}}) {
    const std::string target = Folder + "download.bin";
    // Without this, the file of the previous case could stand in for a download that wrote
    // nothing.
    DeleteFileA(target.c_str());
    ProgressSeen seen;
    EXPECT_TRUE(download(Wide(Address(c.Path)).c_str(), Wide(target).c_str(), L"", &seen, NoteProgress, KeepOutput))
        << c.Path << ": " << LastError();
    EXPECT_EQ(unix_shell::ReadText(target), Pattern(c.Size)) << c.Path;
    EXPECT_EQ(seen.States, c.States) << c.Path;
    EXPECT_EQ(seen.LastDone, (long long)c.Size) << c.Path;
    EXPECT_EQ(seen.LastTotal, c.Total) << c.Path;
    EXPECT_EQ(LastError(), "") << c.Path;
  }
  EXPECT_FALSE(Outputs.empty());

  // Cancelled and failed downloads leave the file that was there.
  const std::string kept = Folder + "kept.bin";
  ASSERT_TRUE(unix_shell::WriteText(kept, "old"));
  ProgressSeen cancelling;
  // The page is large enough to report progress while it is still arriving, so the cancel comes in
  // the middle of the transfer.
  cancelling.CancelAfter = 0;
  EXPECT_FALSE(download(Wide(Address("/nolength/500000")).c_str(), Wide(kept).c_str(), L"", &cancelling, NoteProgress,
                        nullptr));
  EXPECT_EQ(LastError(), "cancelled");
  // The progress record and both callbacks may be null.
  EXPECT_FALSE(download(Wide(Address("/missing")).c_str(), Wide(kept).c_str(), L"", nullptr, nullptr, nullptr));
  EXPECT_EQ(LastError(), "HTTP 404 Not Found");
  // Checked after both failures: neither the cancelled nor the missing page has replaced the old
  // content.
  EXPECT_EQ(unix_shell::ReadText(kept), "old");
  // The partial file next to the target must be gone as well.
  EXPECT_EQ(GetFileAttributesA((kept + ".part").c_str()), INVALID_FILE_ATTRIBUTES);
}

// Run values as the program lends them: a map by name.
std::map<std::string, std::string> RunValues;
// Hands out a copy that the plug-in gives back through FreeRunValue. Both functions are in this
// program, so the same C runtime allocates and frees it. An unknown name gives null.
char* WINAPI GetRunValue(void*, const char* name) {
  auto found = RunValues.find(name);
  return found == RunValues.end() ? nullptr : _strdup(found->second.c_str());
}
void WINAPI FreeRunValue(char* text) { free(text); }
int WINAPI SetRunValue(void*, const char* name, const char* text) {
  RunValues[name] = text;
  return 1;
}

TEST_F(PluginTransfers, HttpRequestsReadAndWriteRunValuesAndLists) {
  auto request = Entry<EnvHttpRequestProc>("envHttpRequest");
  auto append = Entry<EnvSLAppendItemProc>("envSLAppendItem");
  auto clear = Entry<EnvSLClearProc>("envSLClear");
  auto item = Entry<EnvSLGetItemProc>("envSLGetItem");
  auto size = Entry<EnvSLGetSizeProc>("envSLGetSize");
  auto status = Entry<EnvHttpGetLastErrorProc>("envHttpGetLastError");
  ASSERT_NE(request, nullptr);
  char error[256];
  RunValues = {{"&in", "Привет"}};
  // "&in" names the run value sent as the body and "$out" the one that receives the answer; the
  // server puts "got:" in front of what it was sent.
  EXPECT_TRUE(request(Address("/echo").c_str(), "$out", "&in", 301, 302, nullptr, error, nullptr, GetRunValue,
                      FreeRunValue, SetRunValue))
      << error;
  EXPECT_EQ(RunValues["$out"], "got:Привет");

  // Request headers from list 301, the answer's headers into list 302; "*"
  // sends the body to the output channel.
  clear(301);
  append(301, "X-Test: sent");
  // The method may stand before the address, separated by a blank.
  EXPECT_TRUE(request(("GET " + Address("/headers")).c_str(), "*", "", 301, 302, KeepOutput, error, nullptr, nullptr,
                      nullptr, nullptr));
  // The request before this one had no output callback, so the list holds this body and nothing
  // else.
  EXPECT_EQ(Outputs, (std::vector<std::string>{"sent"}));
  std::vector<std::string> answer;
  // List items count from 0.
  for (int i = 0; i < size(302); ++i) answer.push_back(item(302, i));
  EXPECT_NE(std::find(answer.begin(), answer.end(), "X-Answer: 42"), answer.end());
  // The lists live in the plug-in and outlast the call; a header left in 301 would be sent with
  // the next requests, which name the same list.
  clear(301);
  clear(302);

  // A 404 fails with the server's words, kept for the environment value.
  EXPECT_FALSE(request(Address("/nothing").c_str(), "", "", 301, 302, nullptr, error, nullptr, nullptr, nullptr, nullptr));
  EXPECT_STREQ(error, "HTTP 404 Not Found");  // the body is dropped: nothing to quote
  // The same page again, now with a place to store the body, so the error can quote the server's
  // text after the status.
  EXPECT_FALSE(request(Address("/nothing").c_str(), "$page", "", 301, 302, nullptr, error, nullptr, GetRunValue,
                       FreeRunValue, SetRunValue));
  EXPECT_STREQ(error, "HTTP 404 Not Found: no such page");
  int code = 0, response = 0;
  char last[256] = {};
  // Must follow the failed request directly, since it answers for the last one made.
  status(&code, &response, last);
  EXPECT_EQ(code, 404);
  EXPECT_EQ(response, 3);
  EXPECT_STREQ(last, error);
  EXPECT_EQ(RunValues.count("$page"), 0u) << "a failed request stores nothing";

  // Addresses and header lines that would forge the request are refused.
  for (const char* forged : {"http://127.0.0.1:1/a b", "http://host/\r\nX-Evil: 1", "https://127.0.0.1/", "ftp://x/"})
    EXPECT_FALSE(request(forged, "", "", 301, 302, nullptr, error, nullptr, nullptr, nullptr, nullptr)) << forged;
  // A single list item that would become two header lines when sent.
  append(301, "X-Evil: 1\r\nHost: other");
  EXPECT_FALSE(request(Address("/headers").c_str(), "", "", 301, 302, nullptr, error, nullptr, nullptr, nullptr, nullptr));
  // The refused line is quoted whole, with the line end still in it.
  EXPECT_STREQ(error, "bad request header: X-Evil: 1\r\nHost: other");
  // Takes the refused header out again, as the plug-in's lists carry over into the next test.
  clear(301);
}

TEST_F(PluginTransfers, StalledAndEndlessServersFailWithinTheLimits) {
  auto request = Entry<EnvHttpRequestProc>("envHttpRequest");
  struct Case {
    const char* Path;
    const char* Error;
  };
  char error[256];
  // /stall runs into the 1500 wait for an answer, and /endless into the body limit of 1 << 20,
  // which is 1048576 bytes.
  for (const Case& c : {Case{"/stall", "server stopped answering (timeout)"},
                        Case{"/endless", "response body exceeds the size limit"}}) {
    const DWORD start = GetTickCount();
    EXPECT_FALSE(request(Address(c.Path).c_str(), "", "", 301, 302, nullptr, error, nullptr, nullptr, nullptr, nullptr));
    EXPECT_STREQ(error, c.Error);
    // The unsigned difference is right even if the tick count wraps in between. The bound of 15000
    // lies below the 20000 allowed for the whole exchange, so passing shows that the narrower
    // limit ended the call.
    EXPECT_LT(GetTickCount() - start, 15000u) << c.Path;
  }
  // The whole exchange has its own limit, however the server trickles.
  Entry<EnvSetTransferLimitsProc>("envSetTransferLimits")(0, 60000, 0, 1000);
  EXPECT_FALSE(request(Address("/stall").c_str(), "", "", 301, 302, nullptr, error, nullptr, nullptr, nullptr, nullptr));
  // With 1000 for the whole exchange and 60000 for a silent server, the first runs out earlier.
  // The same page failed with the timeout text above, where the two were 20000 and 1500.
  EXPECT_STREQ(error, "transfer took too long");
  // Nobody listening.
  EXPECT_FALSE(request("http://127.0.0.1:1/", "", "", 301, 302, nullptr, error, nullptr, nullptr, nullptr, nullptr));
  // Nothing is expected to listen on port 1, so the connection is turned down at once and no limit
  // is needed.
  EXPECT_STREQ(error, "connection refused");
}

TEST_F(PluginTransfers, TheMailServerReceivesTheMail) {
  auto send = Entry<EnvSendMailProc>("envSendMail");
  ASSERT_NE(send, nullptr);
  const std::string received = Folder + "mail.txt";
  // The loop below waits for text in this file, so an old mail would end it too early.
  DeleteFileA(received.c_str());
  const std::wstring server = Wide("127.0.0.1:" + std::to_string(SmtpPort));
  EXPECT_TRUE(send(server.c_str(), L"buh@example.org", L"Line one\n.dot line\nlast", L"a@example.org| b@example.org",
                   L"Report", KeepOutput))
      << LastError();
  std::string mail;
  // The server may write the file after the call has returned. Up to 100 waits of 50 ms give it
  // about five seconds, and the loop stops at the first text found.
  for (int poll = 0; poll < 100 && mail.empty(); ++poll) {
    mail = unix_shell::ReadText(received);
    if (mail.empty()) MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
  }
  EXPECT_NE(mail.find("FROM buh@example.org\nTO a@example.org,b@example.org\n"), std::string::npos) << mail;
  EXPECT_NE(mail.find("Subject: Report"), std::string::npos) << mail;
  // Bare line feeds go out as "\r\n". A line starting with a dot has to be sent with a second dot,
  // because a single dot ends an SMTP message; the server takes it off again, so one dot arrives.
  EXPECT_NE(mail.find("Line one\r\n.dot line\r\nlast"), std::string::npos) << mail;
  EXPECT_FALSE(Outputs.empty());

  // Line ends in a header or an address would forge commands.
  EXPECT_FALSE(send(server.c_str(), L"x@example.org\r\nRCPT TO:<evil@example.org>", L"t", L"a@example.org", L"", nullptr));
  EXPECT_FALSE(send(server.c_str(), L"x@example.org", L"t", L"", L"", nullptr));
  // Belongs to the last call, whose recipient list is empty; the refused sender before it no
  // longer counts.
  EXPECT_EQ(LastError(), "no recipients");
}

TEST_F(PluginTransfers, TransferJobsRunInTheBackgroundToTheirEnd) {
  auto add = Entry<EnvBITSAddJobProc>("envBITSAddJob");
  auto setState = Entry<EnvBITSSetJobStateProc>("envBITSSetJobState");
  auto status = Entry<EnvBITSGetJobStatusProc>("envBITSGetJobStatus");
  auto files = Entry<EnvBITSGetJobFilesProc>("envBITSGetJobFiles");
  auto error = Entry<EnvBITSGetJobErrorProc>("envBITSGetJobError");
  ASSERT_NE(add, nullptr);

  // Lays the pairs out as the plug-in expects: 512 bytes each, the address in the first 256 and
  // the target file in the second. Pair 1 thus has its address at 512 and its file at 768.
  auto pairsOf = [](const std::vector<std::pair<std::string, std::string>>& list) {
    std::vector<char> block(list.size() * 512, '\0');
    for (size_t i = 0; i < list.size(); ++i) {
      // copy adds no terminator; stopping at 255 leaves at least one of the block's zero bytes to
      // end the text.
      list[i].first.copy(&block[i * 512], 255);
      list[i].second.copy(&block[i * 512 + 256], 255);
    }
    return block;
  };
  // Waits for the job to leave the transferring state, for at most 400 times 50 ms, or about 20
  // seconds. It returns the last status as it stands, so a job that is still running shows up as a
  // wrong state in the caller's comparison. All values are doubles so that one vector can hold
  // them.
  auto run = [&](const char* job) {
    int state = 0, filesTotal = 0, filesDone = 0;
    double bytesTotal = 0, bytesDone = 0;
    for (int poll = 0; poll < 400; ++poll) {
      EXPECT_EQ(status(job, &state, &bytesTotal, &bytesDone, &filesTotal, &filesDone), 0);
      if (state != TransferJobTransferring) break;
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
    }
    return std::vector<double>{double(state), bytesTotal, bytesDone, double(filesTotal), double(filesDone)};
  };

  const std::vector<std::pair<std::string, std::string>> good = {{Address("/file/3000"), Folder + "job1.bin"},
                                                                 {Address("/file/4000"), Folder + "job2.bin"}};
  std::vector<char> block = pairsOf(good);
  const auto* pairs = reinterpret_cast<const char(*)[2][256]>(block.data());
  // Adding a job does not start it; the change to the transferring state below does.
  ASSERT_EQ(add("Nightly", 2, pairs), 0);
  EXPECT_EQ(add("NIGHTLY", 2, pairs), 1) << "job names ignore case";
  EXPECT_EQ(setState("Nightly", TransferJobAcknowledged), 3) << "not transferred yet";
  ASSERT_EQ(setState("Nightly", TransferJobTransferring), 0);
  // The byte total is that of both files, 3000 + 4000, and both count as done.
  EXPECT_EQ(run("Nightly"), (std::vector<double>{TransferJobTransferred, 7000, 7000, 2, 2}));
  EXPECT_EQ(unix_shell::ReadText(Folder + "job2.bin"), Pattern(4000));

  int count = 0;
  // With a null array the call just answers the number of files, which sizes the buffer below.
  ASSERT_EQ(files("Nightly", &count, nullptr), 0);
  ASSERT_EQ(count, 2);
  std::vector<char> listed(size_t(count) * 512, '\0');
  int small = 1;
  EXPECT_EQ(files("Nightly", &small, reinterpret_cast<char(*)[2][256]>(listed.data())), 2) << "array too small";
  // On the way in, count tells how many pairs the array can take.
  ASSERT_EQ(files("Nightly", &count, reinterpret_cast<char(*)[2][256]>(listed.data())), 0);
  // Offset 512 is the second pair's address and 768 its target file.
  EXPECT_EQ(std::string(&listed[512]), good[1].first);
  EXPECT_EQ(std::string(&listed[768]), good[1].second);
  // The call that was refused with 3 before the transfer is accepted now that it has finished.
  EXPECT_EQ(setState("Nightly", TransferJobAcknowledged), 0);
  EXPECT_EQ(status("Nightly", nullptr, nullptr, nullptr, nullptr, nullptr), 1) << "acknowledged jobs are forgotten";

  // A failing file stops the job in the error state with its reason.
  block = pairsOf({{Address("/file/10"), Folder + "job3.bin"}, {Address("/gone"), Folder + "job4.bin"}});
  ASSERT_EQ(add("Broken", 2, reinterpret_cast<const char(*)[2][256]>(block.data())), 0);
  ASSERT_EQ(setState("Broken", TransferJobTransferring), 0);
  // The first file is there and the second is not, so a job fails as a whole on one missing file.
  EXPECT_EQ(run("Broken")[0], TransferJobError);
  char texts[4][256] = {};
  ASSERT_EQ(error("Broken", texts[0], texts[1], texts[2], texts[3]), 0);
  EXPECT_STREQ(texts[0], "Broken");
  // The address, target and reason are those of the file that failed, not of the first one in the
  // job.
  EXPECT_EQ(texts[1], Address("/gone"));
  EXPECT_EQ(texts[2], Folder + "job4.bin");
  EXPECT_STREQ(texts[3], "HTTP 404 Not Found");
  EXPECT_EQ(setState("Broken", TransferJobCancelled), 0);
  // An empty job name and an empty file list are both refused with 2, unlike the 1 for a name
  // already in use.
  EXPECT_EQ(add("", 1, reinterpret_cast<const char(*)[2][256]>(block.data())), 2);
  EXPECT_EQ(add("None", 0, nullptr), 2);
}

}  // namespace
