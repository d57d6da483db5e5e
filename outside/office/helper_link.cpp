/*
 * Finds or starts the Linux helper and carries framed requests and answers over one loopback
 * socket. Open polls a port file in the temp folder, connects, greets the helper with the token
 * from that file, and starts the Python script once if no greeting gets through. Exchange then
 * sends a frame (4-byte size, then body) and waits for one frame back, holding the mutex so that
 * two threads cannot take each other's answers. A failed transfer sets broken_ for good, because a
 * late answer would be read as the next request's. The name caches live as long as the link and
 * share its mutex.
 */
#include <winsock2.h>
#include <ws2tcpip.h>

#include "outside/office/helper_link.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "outside/office/wire.h"

namespace lvoffice {
namespace {

// The linker places this symbol at the start of the module holding this code, so its address
// serves as that module's handle, in a DLL too.
extern "C" IMAGE_DOS_HEADER __ImageBase;

// Takes whole seconds from 1 to 86399; anything else gives the fallback. With a fallback of 120,
// "90" gives 90, while "0", "-5", "abc" and "86400" give 120. The upper bound also keeps the later
// multiplication by 1000 within a DWORD.
DWORD SecondsFromEnvironment(const char* name, DWORD fallback) {
  const char* text = std::getenv(name);
  if (!text || !*text) return fallback;
  long seconds = std::strtol(text, nullptr, 10);
  return seconds > 0 && seconds < 86400 ? static_cast<DWORD>(seconds) : fallback;
}

// The signed difference stays right when GetTickCount wraps to zero: with the deadline at 0x10 and
// the clock at 0xFFFFFFF0 it is -32, so not expired. This holds for spans below 2^31 ms.
bool Expired(DWORD deadline) { return static_cast<LONG>(GetTickCount() - deadline) >= 0; }

// Wine's own path conversions, present in every Wine kernel32.
std::string UnixPath(const std::wstring& windowsPath) {
  using ToUnix = char*(CDECL*)(LPCWSTR);
  auto toUnix = reinterpret_cast<ToUnix>(
      GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name"));
  // Outside Wine the export is missing; the empty result makes StartHelper report that the helper
  // cannot be located.
  if (!toUnix) return {};
  char* path = toUnix(windowsPath.c_str());
  if (!path) return {};
  std::string result(path);
  // Wine allocates the path on the process heap and leaves it to the caller, so it is freed here
  // once copied.
  HeapFree(GetProcessHeap(), 0, path);
  return result;
}

std::wstring DosPath(const char* unixPath) {
  using ToDos = WCHAR*(CDECL*)(LPCSTR);
  auto toDos = reinterpret_cast<ToDos>(
      GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_dos_file_name"));
  if (!toDos) return {};
  WCHAR* path = toDos(unixPath);
  if (!path) return {};
  std::wstring result(path);
  HeapFree(GetProcessHeap(), 0, path);
  return result;
}

// Wine's Unix paths are UTF-8.
std::wstring FromUtf8(const std::string& text) {
  // The length is given explicitly, so no terminating null is counted and the string has exactly
  // the converted characters.
  int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
  return wide;
}

std::wstring StateFolder() {
  wchar_t temp[MAX_PATH + 1] = {};
  GetTempPathW(MAX_PATH, temp);
  std::wstring folder = std::wstring(temp) + L"lvoffice";
  // Fails when the folder is already there, which is the usual case, so the result is not looked
  // at.
  CreateDirectoryW(folder.c_str(), nullptr);
  return folder;
}

std::wstring ModuleFolder() {
  wchar_t path[MAX_PATH + 1] = {};
  GetModuleFileNameW(reinterpret_cast<HMODULE>(&__ImageBase), path, MAX_PATH);
  std::wstring folder(path);
  // Keeps the trailing separator, so a file name can be appended directly: "C:\lv\a.dll" gives
  // "C:\lv\".
  return folder.substr(0, folder.find_last_of(L"\\/") + 1);
}

// The file holds a decimal port and a token with white space between: "40123 abc" gives 40123 and
// "abc". A file that is absent, empty or still without its token gives false, and Open simply
// looks again on its next round.
bool ReadPortFile(const std::wstring& folder, int* port, std::string* token) {
  FILE* file = _wfopen((folder + L"\\port").c_str(), L"rb");
  if (!file) return false;
  // Zeroed and read one byte short of its size, so sscanf finds a terminated string.
  char text[128] = {};
  size_t size = fread(text, 1, sizeof text - 1, file);
  fclose(file);
  char word[128] = {};
  if (size == 0 || sscanf(text, "%d %64s", port, word) != 2) return false;
  *token = word;
  return *port > 0 && *port < 65536 && !token->empty();
}

SOCKET ConnectLocal(int port, DWORD limitMs) {
  SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (s == INVALID_SOCKET) return s;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<u_short>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // A blocking connect could not be held to limitMs. Set non-blocking, connect returns at once and
  // its result is not needed: select and SO_ERROR tell how it ended.
  u_long nonBlocking = 1;
  ioctlsocket(s, FIONBIO, &nonBlocking);
  connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
  fd_set writable, failed;
  FD_ZERO(&writable);
  FD_SET(s, &writable);
  // Winsock reports a refused connection in the exception set, not the writable one; without this
  // set a refusal would last the whole limit.
  FD_ZERO(&failed);
  FD_SET(s, &failed);
  // Splits milliseconds into seconds and microseconds: 1500 becomes 1 and 500000.
  timeval wait{static_cast<long>(limitMs / 1000), static_cast<long>(limitMs % 1000) * 1000};
  int error = 0;
  int size = sizeof error;
  if (select(0, nullptr, &writable, &failed, &wait) != 1 || !FD_ISSET(s, &writable) ||
      getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &size) != 0 ||
      error != 0) {
    closesocket(s);
    return INVALID_SOCKET;
  }
  // Blocking from here on, with the time limits as socket options: each
  // Winsock call costs a round trip to the Wine server, select() included.
  u_long blocking = 0;
  ioctlsocket(s, FIONBIO, &blocking);
  // A request is followed by a wait for its answer, so holding back small segments to join them
  // would only add delay.
  BOOL noDelay = TRUE;
  setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&noDelay), sizeof noDelay);
  return s;
}

bool StartHelper(const std::wstring& stateFolder, std::wstring* error) {
  std::string script = UnixPath(ModuleFolder() + L"lvoffice_helper.py");
  std::string state = UnixPath(stateFolder);
  std::wstring python = DosPath("/usr/bin/python3");
  if (script.empty() || state.empty() || python.empty()) {
    *error = L"the office helper cannot be located (is this Wine?)";
    return false;
  }
  // Only the interpreter is given as a DOS path, for CreateProcessW; the script and state folder
  // stay Unix paths because the Linux process reads them. The quotes keep paths with spaces in one
  // piece.
  std::wstring commandLine = L"\"" + python + L"\" \"" + FromUtf8(script) + L"\" --state \"" +
                             FromUtf8(state) + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  // CreateProcessW may write into its command line, hence the modifiable buffer from data().
  if (!CreateProcessW(python.c_str(), commandLine.data(), nullptr, nullptr, FALSE,
                      CREATE_NO_WINDOW, nullptr, nullptr, &startup, &process)) {
    *error = L"the office helper /usr/bin/python3 could not be started (error " +
             std::to_wstring(GetLastError()) + L")";
    return false;
  }
  // Wine starts a Linux program as a plain Linux process: there is no
  // process or thread handle, and the handles and IDs it answers are
  // whatever its stack held (often handles this process still uses: a
  // socket, a file). They are left alone; the helper is known to run by its
  // port file and its greeting.
  return true;
}

// Failure comes in two kinds that Open tells apart by broken(): the exchange itself failed, or the
// helper did answer but refused or sent something unexpected, and the link is still in step.
bool Greet(const std::shared_ptr<HelperLink>& link, const std::string& token, uint32_t reads,
           uint32_t* serviceManagerId, uint32_t* serviceManagerClass, uint32_t* features, std::wstring* error) {
  WireWriter request;
  request.U8(kHello);
  std::wstring wideToken(token.begin(), token.end());
  request.Text(wideToken.c_str(), wideToken.size());
  // Zero leaves the field out of the greeting altogether.
  if (reads) request.U32(reads);
  std::string answer;
  if (!link->Exchange(request.bytes(), &answer, error)) return false;
  WireReader reader(answer.data(), answer.size());
  uint8_t status = 1;
  uint16_t vt = 0;
  if (!reader.U8(&status)) return false;
  if (status != 0) {
    uint32_t code = 0;
    std::wstring text;
    // Read to step over it: the text behind it is what the user is told.
    reader.U32(&code);
    reader.Text(&text);
    *error = text;
    return false;
  }
  if (!reader.Raw(&vt, 2) || vt != VT_DISPATCH || !reader.U32(serviceManagerId) || !reader.U32(serviceManagerClass))
    return false;
  *features = 0;
  // The feature bits are an optional tail; a helper that sends none counts as having none, so
  // doubles are not packed for it.
  if (reader.left() >= 4) reader.U32(features);
  return true;
}

}  // namespace

// The environment is read at each call, not once at start. The default gives 120000 ms.
DWORD CallTimeLimitMs() { return SecondsFromEnvironment("LV_OFFICE_CALL_TIMEOUT", 120) * 1000; }

std::shared_ptr<HelperLink> HelperLink::Open(std::wstring* error, uint32_t* serviceManagerId,
                                             uint32_t* serviceManagerClass, uint32_t reads) {
  // Runs once per process and its outcome stays, so a failed Winsock start is not tried again.
  static bool started = [] {
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  if (!started) {
    *error = L"Winsock is not available";
    return nullptr;
  }
  const std::wstring state = StateFolder();
  // The helper waits for LibreOffice before it answers the greeting.
  const DWORD startLimit = SecondsFromEnvironment("LV_OFFICE_START_TIMEOUT", 180) * 1000;
  // Allows 30 s beyond LibreOffice's own start time for the helper to start and write its port
  // file: 180 s by default makes 210000 ms in all.
  const DWORD deadline = GetTickCount() + startLimit + 30000;
  bool spawned = false;
  std::wstring why = L"no answer";
  // A port file may be left from a helper that has ended. Connecting or greeting then fails, the
  // link closes its socket as it goes out of scope, and the loop goes on to start a new helper.
  for (;;) {
    int port = 0;
    std::string token;
    if (ReadPortFile(state, &port, &token)) {
      SOCKET s = ConnectLocal(port, 5000);
      if (s != INVALID_SOCKET) {
        std::shared_ptr<HelperLink> link(new HelperLink(s));
        uint32_t features = 0;
        if (Greet(link, token, reads, serviceManagerId, serviceManagerClass, &features, &why)) {
          link->readsPackedDoubles_ = (features & kHelperReadsPackedDoubles) != 0;
          return link;
        }
        // The helper is alive and has said no, so neither another try nor a second helper would
        // help.
        if (!link->broken()) {  // the helper answered with a failure
          *error = why;
          return nullptr;
        }
      }
    }
    // At most one start per call; later rounds only wait for the new helper's port file.
    if (!spawned) {
      if (!StartHelper(state, error)) return nullptr;
      spawned = true;
    }
    // Checked after an attempt, so at least one is made however short the limit.
    if (Expired(deadline)) {
      *error = L"the office helper did not answer within the start time limit: " + why;
      return nullptr;
    }
    Sleep(100);
  }
}

// Each proxy shares ownership of the link, so this runs only after the last one is gone.
HelperLink::~HelperLink() { closesocket(socket_); }

// Looks first among single names already resolved, then scans the class's member list. A list
// entry is a 4-byte ID, a 4-byte length in characters, then the characters without a terminator.
// False means only that the helper must be asked, not that the name is unknown.
bool HelperLink::CachedLookup(uint32_t objectClass, const wchar_t* name, DISPID* id) {
  if (objectClass == 0) return false;
  std::lock_guard<std::mutex> lock(mutex_);
  auto found = lookups_.find({objectClass, name});
  if (found != lookups_.end()) {
    *id = found->second;
    return true;
  }
  auto list = memberLists_.find(objectClass);
  if (list == memberLists_.end()) return false;
  // Only a name the list holds exactly; any other goes to the helper, which
  // also finds names written in another case.
  const size_t length = wcslen(name);
  const std::string& entries = list->second;
  size_t at = 0;
  // The position never passes the end, thanks to the length check below, so this subtraction
  // cannot wrap.
  while (entries.size() - at >= 8) {
    int32_t member = 0;
    uint32_t size = 0;
    std::memcpy(&member, entries.data() + at, 4);
    std::memcpy(&size, entries.data() + at + 4, 4);
    at += 8;
    // Dividing the bytes left, instead of multiplying size, keeps a huge length from overflowing:
    // with 20 bytes left and 2-byte characters, 11 is refused. The rest of the list cannot be
    // located then, so the scan ends.
    if (size > (entries.size() - at) / sizeof(wchar_t)) break;
    if (size == length && std::memcmp(entries.data() + at, name, length * sizeof(wchar_t)) == 0) {
      // A name found by scanning moves to the map, so the next lookup skips the scan.
      if (lookups_.size() >= 100000) lookups_.clear();
      lookups_[{objectClass, name}] = *id = member;
      return true;
    }
    at += size_t{size} * sizeof(wchar_t);
  }
  return false;
}

void HelperLink::RememberMembers(uint32_t objectClass, std::string entries) {
  if (objectClass == 0) return;
  std::lock_guard<std::mutex> lock(mutex_);
  if (memberListBytes_ + entries.size() > (16u << 20)) {  // bounded whatever the helper sends
    memberLists_.clear();
    memberListBytes_ = 0;
  }
  // The new size is added before the old one is taken off: at a total of 1000, replacing 300 bytes
  // by 500 gives 1500, then 1200. A class seen for the first time starts as an empty string and
  // takes off nothing. The size must be read before entries is moved from.
  memberListBytes_ += entries.size();
  std::string& kept = memberLists_[objectClass];
  memberListBytes_ -= kept.size();
  kept = std::move(entries);
}

void HelperLink::RememberLookup(uint32_t objectClass, const wchar_t* name, DISPID id) {
  if (objectClass == 0) return;
  std::lock_guard<std::mutex> lock(mutex_);
  if (lookups_.size() >= 100000) lookups_.clear();  // bounded whatever the helper says
  lookups_[{objectClass, name}] = id;
}

// Does no network traffic itself, so a proxy's destructor can call it, though it waits while
// another thread's exchange holds the mutex. On a broken link nothing will be sent again, so the
// ID is dropped.
void HelperLink::Release(uint32_t objectId) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!broken_) released_.push_back(objectId);
}

// These options limit each single send or recv; the deadline checked between the calls limits the
// whole transfer. The last value is remembered to spare the two option calls on most exchanges.
void HelperLink::SetTimeLimit(DWORD limitMs) {
  if (limitMs == timeLimitMs_) return;
  setsockopt(socket_, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&limitMs), sizeof limitMs);
  setsockopt(socket_, SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char*>(&limitMs), sizeof limitMs);
  timeLimitMs_ = limitMs;
}

bool HelperLink::SendAll(const std::string& data, DWORD deadline) {
  size_t sent = 0;
  while (sent < data.size()) {
    if (Expired(deadline)) return false;
    int n = send(socket_, data.data() + sent,
                 static_cast<int>(std::min<size_t>(data.size() - sent, 1 << 20)), 0);
    if (n <= 0) return false;
    sent += static_cast<size_t>(n);
  }
  return true;
}

// Takes exactly size bytes from the front of received_, reading more from the socket only when too
// few are waiting.
bool HelperLink::ReceiveAll(char* data, size_t size, DWORD deadline) {
  // Whatever arrives beyond the wanted bytes waits in received_ for the
  // next read, so a whole small answer costs one recv.
  while (received_.size() < size) {
    if (Expired(deadline)) return false;
    char chunk[65536];
    int n = recv(socket_, chunk, sizeof chunk, 0);
    if (n <= 0) return false;
    received_.append(chunk, static_cast<size_t>(n));
  }
  std::memcpy(data, received_.data(), size);
  received_.erase(0, size);
  return true;
}

bool HelperLink::Exchange(const std::string& request, std::string* answer, std::wstring* error,
                          HRESULT* code) {
  // Held from sending to the end of the answer: nothing in a frame says which request it answers,
  // only the order does.
  std::lock_guard<std::mutex> lock(mutex_);
  // Lets the code below set *code without testing for null.
  HRESULT ignored;
  if (!code) code = &ignored;
  *code = RPC_E_DISCONNECTED;
  if (broken_) {
    *error = L"the connection to LibreOffice was lost earlier";
    return false;
  }
  std::string out;
  // Queued releases go as a frame of their own in front of the request, in the same buffer. The
  // queue can be emptied before sending, as a failed send ends the link anyway.
  if (!released_.empty()) {
    WireWriter release;
    release.U8(kRelease);
    release.U32(static_cast<uint32_t>(released_.size()));
    for (uint32_t id : released_) release.U32(id);
    uint32_t size = static_cast<uint32_t>(release.bytes().size());
    out.append(reinterpret_cast<const char*>(&size), 4).append(release.bytes());
    released_.clear();
  }
  uint32_t size = static_cast<uint32_t>(request.size());
  out.append(reinterpret_cast<const char*>(&size), 4).append(request);
  // The greeting waits for LibreOffice to start, so it gets the start limit plus 10 s, 190 s by
  // default, in place of the call limit.
  const DWORD limit = request.size() && request[0] == kHello
                          ? SecondsFromEnvironment("LV_OFFICE_START_TIMEOUT", 180) * 1000 + 10000
                          : CallTimeLimitMs();
  const DWORD deadline = GetTickCount() + limit;
  SetTimeLimit(limit);
  uint32_t answerSize = 0;
  bool ok = SendAll(out, deadline) &&
            ReceiveAll(reinterpret_cast<char*>(&answerSize), 4, deadline);
  // Checked before the buffer is made, so a wrong size cannot ask for a huge one. An empty answer
  // would lack even its status byte.
  if (ok && (answerSize == 0 || answerSize > kMaxFrame)) {
    broken_ = true;
    *error = L"malformed answer from the office helper";
    return false;
  }
  if (ok) {
    answer->assign(answerSize, '\0');
    ok = ReceiveAll(answer->data(), answerSize, deadline);
  }
  if (!ok) {
    broken_ = true;
    // WSAETIMEDOUT is how Winsock reports that a socket's own time limit ran out, which may come
    // just before the deadline does.
    const bool late = Expired(deadline) || WSAGetLastError() == WSAETIMEDOUT;
    if (late) *code = RPC_E_TIMEOUT;
    *error = late ? L"LibreOffice did not answer within " +
                                     std::to_wstring(limit / 1000) + L" s"
                               : L"the connection to the office helper was lost";
    // The answer may still come; the connection cannot be kept in step.
    shutdown(socket_, SD_BOTH);
    return false;
  }
  return true;
}

}  // namespace lvoffice
