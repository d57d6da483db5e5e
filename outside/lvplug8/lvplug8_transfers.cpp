// lvplug8.dll: the transfer entries: HTTP requests, downloads, mail and
// background transfer jobs, over the bounded client of lvplug8_net. The
// meaning of each entry's texts is stated in lvplug8.h.
#include <winsock2.h>

#include "outside/lvplug8/lvplug8.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "outside/lvplug8/lvplug8_net.h"
#include "outside/lvplug8/lvplug8_state.h"

namespace {

// The last exchange's outcome, for envHttpGetLastError.
std::mutex LastGuard;
// LastGuard covers these three values, which belong together: the HTTP status, a ResponseCode and
// the error text. They are shared by all threads, so a later exchange replaces them. Background
// jobs do not write here; they keep their errors in the job.
int LastStatus = 0;
int LastResponse = 0;
std::string LastError;

void NoteOutcome(int status, int response, const std::string& error) {
  std::lock_guard<std::mutex> lock(LastGuard);
  LastStatus = status;
  LastResponse = response;
  LastError = error;
}

// Cuts the text to size - 1 bytes, so the result is terminated whenever there is a buffer.
void CopyText(char* buffer, size_t size, const std::string& text) {
  if (!buffer || size == 0) return;
  const size_t length = std::min(text.size(), size - 1);
  std::memcpy(buffer, text.data(), length);
  buffer[length] = 0;
}

std::string Narrow(const wchar_t* text) {
  if (!text || !*text) return {};
  // The size includes the terminator: "ab" gives 3, the string is made 3 long for the second call
  // and then cut to 2. Characters outside the ANSI code page are replaced.
  const int size = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (size <= 1) return {};
  std::string out(size_t(size), '\0');
  WideCharToMultiByte(CP_ACP, 0, text, -1, out.data(), size, nullptr, nullptr);
  out.resize(size_t(size - 1));
  return out;
}

void Output(EnvOutputProc output, const std::string& line) {
  if (output) output(line.c_str());
}

bool ReadWholeFile(const std::string& path, std::string& content) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER size{};
  // The limit is 256 MB, that size itself excluded. Without a usable size nothing is read and the
  // result is false.
  const bool sized = GetFileSizeEx(file, &size) && size.QuadPart < (256 << 20);
  content.assign(sized ? size_t(size.QuadPart) : 0, '\0');
  DWORD got = 0;
  // An empty file succeeds without a read, as got stays 0 and equals the content's size.
  const bool read = sized && (content.empty() || ReadFile(file, content.data(), DWORD(content.size()), &got, nullptr));
  CloseHandle(file);
  content.resize(got);
  return read && got == content.size();
}

// A file written under a temporary name and put in place only when whole,
// so a failed transfer never spoils the file that was there.
class PartFile {
 public:
  // The temporary name is the target's with ".part" added, so both lie in one folder and Commit
  // needs only a rename.
  explicit PartFile(std::string target) : target_(std::move(target)), part_(target_ + ".part") {}
  // Every early return of a caller drops the unfinished file through this. After Commit the handle
  // is already invalid and Discard does nothing.
  ~PartFile() { Discard(); }
  bool Open() {
    // Share mode 0 makes a second transfer to the same target fail here while the first still
    // runs. CREATE_ALWAYS overwrites a leftover part file.
    file_ = CreateFileA(part_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    return file_ != INVALID_HANDLE_VALUE;
  }
  bool Write(const char* data, size_t size) {
    DWORD written = 0;
    // A short write counts as a failure.
    return file_ != INVALID_HANDLE_VALUE && WriteFile(file_, data, DWORD(size), &written, nullptr) && written == size;
  }
  bool Commit() {
    if (file_ == INVALID_HANDLE_VALUE) return false;
    // The handle has to be closed before the move, because a file opened without delete sharing
    // cannot be renamed.
    CloseHandle(file_);
    file_ = INVALID_HANDLE_VALUE;
    return MoveFileExA(part_.c_str(), target_.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
  }
  void Discard() {
    if (file_ == INVALID_HANDLE_VALUE) return;
    CloseHandle(file_);
    file_ = INVALID_HANDLE_VALUE;
    DeleteFileA(part_.c_str());
  }

 private:
  std::string target_, part_;
  HANDLE file_ = INVALID_HANDLE_VALUE;
};

bool IsRedirect(int status) { return status == 301 || status == 302 || status == 303 || status == 307 || status == 308; }

// The address a redirect names, against the address that answered.
std::string RedirectTarget(const std::string& from, const std::vector<std::string>& headers) {
  for (const std::string& line : headers) {
    if (_strnicmp(line.c_str(), "Location:", 9) != 0) continue;
    std::string to = line.substr(9);
    to.erase(0, to.find_first_not_of(' '));
    if (!to.empty() && to[0] == '/') {
      const size_t pathStart = from.find('/', 7);
      return from.substr(0, pathStart) + to;
    }
    return to;
  }
  return {};
}

// Counts redirects, not requests: the loop in Download runs for attempts 0 to 5, so at most six
// requests are sent.
constexpr int RedirectLimit = 5;

// Fault classes answered as the "response code" of the last exchange.
enum ResponseCode { ResponseDone = 0, ResponseBadRequest = 1, ResponseNetwork = 2, ResponseStatus = 3, ResponseLocal = 4 };

// An exchange without an error is judged by its status alone: 204 / 100 is 2 and done, 404 / 100
// is 4 and a status fault. With an error the class hangs on the wording of the text, so a changed
// wording in the client also changes the class answered here.
int ClassOf(const HttpOutcome& outcome) {
  if (outcome.Error.empty()) return outcome.Status / 100 == 2 ? ResponseDone : ResponseStatus;
  if (outcome.Error == "cancelled" || outcome.Error == "cannot store the response") return ResponseLocal;
  return outcome.Status == 0 && outcome.Error.find("address") != std::string::npos ? ResponseBadRequest : ResponseNetwork;
}

std::string StatusText(const HttpOutcome& outcome) {
  return "HTTP " + std::to_string(outcome.Status) + (outcome.Reason.empty() ? "" : " " + outcome.Reason);
}

// Downloads address to target, following redirects; progress as for
// RunHttpExchange, started once for every attempt. Empty on success.
std::string Download(std::string address, const std::string& target, const std::vector<std::string>& headers,
                     const std::function<void(int state)>& started, const HttpProgress& progress, int& status) {
  // Each attempt has its own PartFile, so the body of a redirect answer is deleted when the loop
  // goes on, and the target is replaced only after a whole 2xx answer.
  for (int attempt = 0; attempt <= RedirectLimit; ++attempt) {
    // State 1 announces the first request, state 4 a further one after a redirect.
    if (started) started(attempt == 0 ? 1 : 4);
    PartFile file(target);
    if (!file.Open()) return "cannot write " + target;
    HttpExchange exchange;
    exchange.Address = address;
    exchange.HeaderLines = headers;
    HttpOutcome outcome = RunHttpExchange(
        exchange, [&](const char* data, size_t size) { return file.Write(data, size); }, progress);
    // Set on each attempt, so the caller ends with the status of the last answer. It keeps the
    // caller's value if the part file cannot be opened at the first attempt.
    status = outcome.Status;
    if (IsRedirect(outcome.Status) && outcome.Error.empty()) {
      address = RedirectTarget(address, outcome.HeaderLines);
      if (address.empty()) return StatusText(outcome) + " without a Location";
      continue;
    }
    if (!outcome.Error.empty()) return outcome.Error;
    if (outcome.Status / 100 != 2) return StatusText(outcome);
    if (!file.Commit()) return "cannot write " + target;
    return {};
  }
  return "too many redirects";
}

// Items lose the blanks around them and empty ones are skipped: "a| b ||c" split at "|" gives "a",
// "b" and "c".
std::vector<std::string> SplitList(const std::string& text, const char* separators) {
  std::vector<std::string> items;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find_first_of(separators, start);
    if (end == std::string::npos) end = text.size();
    std::string item = text.substr(start, end - start);
    item.erase(0, item.find_first_not_of(' '));
    while (!item.empty() && item.back() == ' ') item.pop_back();
    if (!item.empty()) items.push_back(item);
    // When no separator is left, end is the text's size, so start passes it and the loop ends.
    start = end + 1;
  }
  return items;
}

// A leading $ or & tells a run value from a file name. Null and empty texts are neither.
bool IsRunValueName(const char* text) { return text && (text[0] == '$' || text[0] == '&'); }

}  // namespace

extern "C" {

// A 0 leaves that limit as it is, so a caller can change one without knowing the others.
BOOL WINAPI envSetTransferLimits(DWORD connectMs, DWORD idleMs, DWORD bodyLimit, DWORD totalMs) {
  TransferLimits limits = CurrentTransferLimits();
  if (connectMs) limits.ConnectMs = connectMs;
  if (idleMs) limits.IdleMs = idleMs;
  if (bodyLimit) limits.BodyLimit = bodyLimit;
  if (totalMs) limits.TotalMs = totalMs;
  SetTransferLimits(limits);
  return TRUE;
}

// Each pointer may be null. The error buffer has to hold 256 bytes.
BOOL WINAPI envHttpGetLastError(int* status, int* response, char* error) {
  std::lock_guard<std::mutex> lock(LastGuard);
  if (status) *status = LastStatus;
  if (response) *response = LastResponse;
  CopyText(error, 256, LastError);
  return TRUE;
}

BOOL WINAPI envHttpRequest(const char* request, const char* responseTarget, const char* bodySource, DWORD_PTR headerList,
                           DWORD_PTR answerList, EnvOutputProc output, char* error, void* context,
                           EnvRunValueGetProc getValue, EnvRunValueFreeProc freeValue, EnvRunValueSetProc setValue) {
  NoteCallerFpu();
  // Every failure leaves by this path, so the remembered outcome, the caller's error text and the
  // output line agree.
  auto fail = [&](int status, int response, const std::string& reason) {
    NoteOutcome(status, response, reason);
    CopyText(error, 256, reason);
    Output(output, "HTTP: " + reason);
    return FALSE;
  };
  CopyText(error, 256, "");
  // "[METHOD ]address"
  std::string line = request ? request : "";
  line.erase(0, line.find_first_not_of(" \t\r\n"));
  while (!line.empty() && std::strchr(" \t\r\n", line.back())) line.pop_back();
  HttpExchange exchange;
  // The first blank splits method from address: "PUT address" sets both, while a lone address
  // keeps the default method of HttpExchange.
  const size_t blank = line.find(' ');
  if (blank != std::string::npos) {
    exchange.Method = line.substr(0, blank);
    exchange.Address = line.substr(blank + 1);
    exchange.Address.erase(0, exchange.Address.find_first_not_of(' '));
  } else {
    exchange.Address = line;
  }
  exchange.HeaderLines = StringList(headerList);

  const std::string source = bodySource ? bodySource : "";
  // The body comes from a run value or a file, or stays empty without a source.
  if (IsRunValueName(bodySource)) {
    if (!getValue) return fail(0, ResponseBadRequest, "no run values to read " + source);
    char* value = getValue(context, bodySource);
    if (value) {
      // Body takes its own copy before the value goes back to the program through freeValue.
      exchange.Body = value;
      if (freeValue) freeValue(value);
    }
  } else if (!source.empty() && !ReadWholeFile(source, exchange.Body)) {
    return fail(0, ResponseBadRequest, "cannot read " + source);
  }
  // Only a request without a method of its own becomes a POST. The source's name decides, so an
  // empty body file gives a POST too.
  if (blank == std::string::npos && !source.empty()) exchange.Method = "POST";

  const std::string target = responseTarget ? responseTarget : "";
  std::string body;
  std::unique_ptr<PartFile> file;
  // The target has four forms: empty drops the response, "*" sends it to the output, a run value
  // name stores it there, and anything else is a file.
  const bool toFile = !target.empty() && target != "*" && !IsRunValueName(responseTarget);
  // Opened before the exchange, so a target that cannot be written fails with no request sent.
  if (toFile) {
    file = std::make_unique<PartFile>(target);
    if (!file->Open()) return fail(0, ResponseLocal, "cannot write " + target);
  }
  HttpOutcome outcome = RunHttpExchange(
      exchange,
      [&](const char* data, size_t size) {
        if (file) return file->Write(data, size);
        if (!target.empty()) body.append(data, size);
        return true;
      },
      nullptr);
  // Stored before the outcome is judged, so the caller also gets the headers of a failed exchange.
  StringList(answerList) = outcome.HeaderLines;
  if (!outcome.Error.empty()) return fail(outcome.Status, ClassOf(outcome), outcome.Error);
  // A redirect status ends here as a failure, as this entry does not follow it the way Download
  // does. Returning before Commit leaves an existing target file untouched.
  if (outcome.Status / 100 != 2) {
    // The server's own words about the fault are worth more than the code.
    std::string reason = StatusText(outcome);
    // body is filled only for "*" and run value targets, so with a file target the reason is the
    // status line alone.
    if (!body.empty()) reason += ": " + body.substr(0, 200);
    return fail(outcome.Status, ResponseStatus, reason);
  }
  if (file && !file->Commit()) return fail(outcome.Status, ResponseLocal, "cannot write " + target);
  if (target == "*") {
    Output(output, body);
  } else if (IsRunValueName(responseTarget)) {
    // The value is passed as a C string and so ends at the first zero byte. An answer other than 1
    // from setValue turns a successful exchange into a local fault.
    if (!setValue || setValue(context, responseTarget, body.c_str()) != 1)
      return fail(outcome.Status, ResponseLocal, "cannot store the response in " + target);
  }
  NoteOutcome(outcome.Status, ResponseDone, "");
  return TRUE;
}

BOOL WINAPI envDownloadFileAdv(const wchar_t* address, const wchar_t* target, const wchar_t* headers, void* record,
                               EnvDownloadProgressProc progress, EnvOutputProc output) {
  NoteCallerFpu();
  const std::string from = Narrow(address);
  const std::string to = Narrow(target);
  if (from.empty() || to.empty()) {
    NoteOutcome(0, ResponseBadRequest, "no address or target file");
    return FALSE;
  }
  Output(output, "Download " + from + " -> " + to);
  // -1 stands for an unknown total, which is passed to progress as 0.
  int64_t lastTotal = -1;
  int status = 0;
  const std::string reason = Download(
      from, to, SplitList(Narrow(headers), "|"),
      [&](int state) {
        if (progress) progress(record, state, 0, 0, TRUE);
      },
      [&](uint64_t done, int64_t total) {
        lastTotal = total;
        // State 3 reports the running transfer, and a non-zero answer from progress cancels it.
        return !progress || progress(record, 3, int64_t(done), total < 0 ? 0 : total, TRUE) == 0;
      },
      status);
  // State 2 is the closing call, made after success and failure alike, and the only one with FALSE
  // as its last argument.
  if (progress) progress(record, 2, 0, lastTotal < 0 ? 0 : lastTotal, FALSE);
  // A failure with status 0 (no answer) or 2xx (an answer that was not completed or stored) counts
  // as a network fault; a 404 counts as a status fault.
  NoteOutcome(status, reason.empty() ? ResponseDone : status / 100 == 2 || status == 0 ? ResponseNetwork : ResponseStatus, reason);
  Output(output, reason.empty() ? "Download done" : "Download failed: " + reason);
  return reason.empty();
}

BOOL WINAPI envDownloadFile(const wchar_t* address, const wchar_t* target, const wchar_t* headers, EnvOutputProc output) {
  return envDownloadFileAdv(address, target, headers, nullptr, nullptr, output);
}

BOOL WINAPI envSendMail(const wchar_t* server, const wchar_t* sender, const wchar_t* text, const wchar_t* recipients,
                        const wchar_t* subject, EnvOutputProc output) {
  NoteCallerFpu();
  MailMessage message;
  message.Server = Narrow(server);
  message.Sender = Narrow(sender);
  message.Text = Narrow(text);
  message.Recipients = SplitList(Narrow(recipients), "|;,");
  message.Subject = Narrow(subject);
  // Each line of the mail exchange goes to the output as it is reported. There is no HTTP status,
  // so the outcome is noted with 0.
  const std::string reason = SendMailMessage(message, [&](const std::string& line) { Output(output, "SMTP: " + line); });
  NoteOutcome(0, reason.empty() ? ResponseDone : ResponseNetwork, reason);
  return reason.empty();
}

}  // extern "C"

// ---- background transfer jobs ----

namespace {

// A job is held by the Jobs map and, while it runs, by its worker, so it outlives removal from the
// map until the last holder lets go. Files does not change once the job is in the map, which is
// why the worker reads it without the lock.
struct TransferJob {
  std::string Name;
  std::vector<std::pair<std::string, std::string>> Files;  // remote, local
  // Guarded by JobsGuard:
  int State = TransferJobSuspended;
  // -1 means not known yet.
  double BytesTotal = -1;
  double BytesDone = 0;
  // Also the index of the next file, so a restarted job goes on from there.
  int FilesDone = 0;
  std::string ErrorRemote, ErrorLocal, ErrorText;
  bool WorkerRunning = false;
  std::atomic<bool> Stop{false};
};

// Guards the map as well as the marked fields of each job.
std::mutex JobsGuard;
std::map<std::string, std::shared_ptr<TransferJob>> Jobs;  // by upper-case name

// Makes names case-insensitive: "Night" and "NIGHT" are one job. The spelling first given stays in
// Name.
std::string JobKey(const char* name) {
  std::string key = name ? name : "";
  CharUpperBuffA(key.data(), DWORD(key.size()));
  return key;
}

// The caller has to hold JobsGuard. A null name gives an empty key, which envBITSAddJob does not
// let in.
std::shared_ptr<TransferJob> FindJob(const char* name) {
  auto found = Jobs.find(JobKey(name));
  return found == Jobs.end() ? nullptr : found->second;
}

// The worker: the files one after another, from the first not done.
void RunJob(std::shared_ptr<TransferJob> job) {
  for (;;) {
    size_t index;
    double doneBefore;
    {
      std::lock_guard<std::mutex> lock(JobsGuard);
      if (job->Stop || size_t(job->FilesDone) >= job->Files.size()) break;
      index = size_t(job->FilesDone);
      doneBefore = job->BytesDone;
    }
    int status = 0;
    // Runs without JobsGuard: the progress callback takes it, so holding it here would deadlock,
    // and status calls would wait for the whole file.
    const std::string reason = Download(
        job->Files[index].first, job->Files[index].second, {}, nullptr,
        [&](uint64_t done, int64_t total) {
          std::lock_guard<std::mutex> lock(JobsGuard);
          // done counts within the current file: with 1000 bytes from earlier files and 250 of
          // this one, the job shows 1250.
          job->BytesDone = doneBefore + double(done);
          // The job's total can be known only at the last file, when all earlier sizes are in
          // doneBefore: 1000 before and 500 in the last give 1500.
          if (total >= 0 && index + 1 == job->Files.size() && job->FilesDone == int(index))
            job->BytesTotal = doneBefore + double(total);
          return !job->Stop.load();
        },
        status);
    std::lock_guard<std::mutex> lock(JobsGuard);
    if (!reason.empty()) {
      // The part file was discarded and the next run starts this file anew, so its bytes no longer
      // count.
      job->BytesDone = doneBefore;
      // After a stop request the failure is just the cancelled download, so no error is recorded.
      if (!job->Stop) {
        job->State = TransferJobError;
        job->ErrorRemote = job->Files[index].first;
        job->ErrorLocal = job->Files[index].second;
        job->ErrorText = reason;
      }
      break;
    }
    ++job->FilesDone;
  }
  // The lock taken in the loop body was released by the break, so it can be taken again.
  std::lock_guard<std::mutex> lock(JobsGuard);
  if (job->State == TransferJobTransferring && size_t(job->FilesDone) == job->Files.size()) {
    job->State = TransferJobTransferred;
    job->BytesTotal = job->BytesDone;
  }
  // Cleared under the lock as the last step, since from then on another worker may be started for
  // this job.
  job->WorkerRunning = false;
}

// Asks the worker to stop and waits for it (bounded by the transfer limits:
// it notices the request at its next received piece or timeout).
void StopWorker(const std::shared_ptr<TransferJob>& job, std::unique_lock<std::mutex>& lock) {
  // lock has to be held on entry and is held again on return. It is let go while sleeping because
  // the worker needs it to finish, so the job's fields may have changed meanwhile.
  job->Stop = true;
  const TransferLimits limits = CurrentTransferLimits();
  const DWORD start = GetTickCount();
  // The unsigned difference stays right when the tick count wraps. With limits of 10000 and 30000
  // ms the wait ends after 41000 ms at the latest, so a return does not prove that the worker has
  // ended; WorkerRunning tells.
  while (job->WorkerRunning && GetTickCount() - start < limits.ConnectMs + limits.IdleMs + 1000) {
    lock.unlock();
    Sleep(5);
    lock.lock();
  }
}

}  // namespace

extern "C" {

// Answers 0 for a job added, 1 for a name already in use and 2 for bad arguments or an empty text
// in a pair. The job starts out suspended; nothing is transferred until envBITSSetJobState starts
// it.
int WINAPI envBITSAddJob(const char* name, int count, const char (*pairs)[2][256]) {
  NoteCallerFpu();
  if (!name || !*name || count <= 0 || !pairs) return 2;
  auto job = std::make_shared<TransferJob>();
  job->Name = name;
  for (int i = 0; i < count; ++i) {
    // Each text is cut at its buffer's end even when the caller did not end it.
    job->Files.emplace_back(std::string(pairs[i][0], strnlen(pairs[i][0], 256)),
                            std::string(pairs[i][1], strnlen(pairs[i][1], 256)));
    if (job->Files.back().first.empty() || job->Files.back().second.empty()) return 2;
  }
  std::lock_guard<std::mutex> lock(JobsGuard);
  if (Jobs.count(JobKey(name))) return 1;
  Jobs[JobKey(name)] = job;
  return 0;
}

// Answers 0 when done, 1 for an unknown job, 2 for an unknown state, 3 when the job's present
// state forbids the change and 4 when the worker has not ended in time.
int WINAPI envBITSSetJobState(const char* name, int state) {
  NoteCallerFpu();
  std::unique_lock<std::mutex> lock(JobsGuard);
  std::shared_ptr<TransferJob> job = FindJob(name);
  if (!job) return 1;
  switch (state) {
    case TransferJobTransferring:
      // Starting a finished or running job is a success that changes nothing, so there is no
      // second worker.
      if (job->State == TransferJobTransferred || job->WorkerRunning) return 0;
      job->State = TransferJobTransferring;
      job->ErrorRemote.clear();
      job->ErrorLocal.clear();
      job->ErrorText.clear();
      // A Stop left from an earlier suspension would end the new worker at once.
      job->Stop = false;
      // Set before the thread exists and under the lock, so another call cannot start a worker in
      // between.
      job->WorkerRunning = true;
      std::thread(RunJob, job).detach();
      return 0;
    case TransferJobSuspended:
      if (job->State == TransferJobTransferred) return 3;
      StopWorker(job, lock);
      job->State = TransferJobSuspended;
      return 0;
    case TransferJobCancelled:
    case TransferJobAcknowledged:
      // Acknowledging is only for a finished job, while cancelling works in any state. Both remove
      // the job and leave the files already put in place.
      if (state == TransferJobAcknowledged && job->State != TransferJobTransferred) return 3;
      StopWorker(job, lock);
      if (job->WorkerRunning) return 4;  // still busy; ask again
      Jobs.erase(JobKey(name));
      return 0;
    default:
      return 2;
  }
}

// Any of the result pointers may be null. One lock covers all the values, so they fit together.
int WINAPI envBITSGetJobStatus(const char* name, int* state, double* bytesTotal, double* bytesDone, int* filesTotal,
                               int* filesDone) {
  NoteCallerFpu();
  std::lock_guard<std::mutex> lock(JobsGuard);
  std::shared_ptr<TransferJob> job = FindJob(name);
  if (!job) return 1;
  if (state) *state = job->State;
  if (bytesTotal) *bytesTotal = job->BytesTotal;
  if (bytesDone) *bytesDone = job->BytesDone;
  if (filesTotal) *filesTotal = int(job->Files.size());
  if (filesDone) *filesDone = job->FilesDone;
  return 0;
}

int WINAPI envBITSGetJobFiles(const char* name, int* count, char (*pairs)[2][256]) {
  NoteCallerFpu();
  std::lock_guard<std::mutex> lock(JobsGuard);
  std::shared_ptr<TransferJob> job = FindJob(name);
  if (!job || !count) return 1;
  // A null array asks for the count only, so the caller can size the array for a second call.
  if (!pairs) {
    *count = int(job->Files.size());
    return 0;
  }
  // The caller's array holds *count pairs: never more are written.
  if (*count < int(job->Files.size())) return 2;
  for (size_t i = 0; i < job->Files.size(); ++i) {
    CopyText(pairs[i][0], 256, job->Files[i].first);
    CopyText(pairs[i][1], 256, job->Files[i].second);
  }
  *count = int(job->Files.size());
  return 0;
}

int WINAPI envBITSGetJobError(const char* name, char* job, char* remote, char* local, char* text) {
  NoteCallerFpu();
  std::lock_guard<std::mutex> lock(JobsGuard);
  std::shared_ptr<TransferJob> found = FindJob(name);
  if (!found) return 1;
  // Error texts are given only while the job is in the error state; starting it again clears them.
  if (found->State != TransferJobError) return 3;
  CopyText(job, 256, found->Name);
  CopyText(remote, 256, found->ErrorRemote);
  CopyText(local, 256, found->ErrorLocal);
  CopyText(text, 256, found->ErrorText);
  return 0;
}

}  // extern "C"
