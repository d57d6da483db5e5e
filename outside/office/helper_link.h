// One connection to the Linux helper, shared by the service manager made by
// one CoCreateInstance and every object reached from it. The helper (and
// LibreOffice) start on first use; every exchange has a time limit, after
// which the connection is given up and every later call fails at once.
#pragma once

#include <windows.h>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace lvoffice {

class HelperLink {
 public:
  // Connects (starting the helper when none answers) and greets it, saying
  // what this side reads (kBridgeReadsMemberLists, or nothing); on failure
  // returns null and says why in *error.
  static std::shared_ptr<HelperLink> Open(std::wstring* error, uint32_t* serviceManagerId,
                                          uint32_t* serviceManagerClass, uint32_t reads = 0);
  ~HelperLink();

  // Sends one request and waits for its answer within the call time limit.
  // false: the connection is gone (timeout, helper ended, malformed answer);
  // *error says which and *code gives it as an HRESULT: RPC_E_TIMEOUT or
  // RPC_E_DISCONNECTED.
  bool Exchange(const std::string& request, std::string* answer, std::wstring* error,
                HRESULT* code = nullptr);
  // Queued and sent in front of the next request: releases need no answer.
  void Release(uint32_t objectId);
  bool broken() const { return broken_; }
  // Whether arrays of doubles may go packed to this helper.
  bool ReadsPackedDoubles() const { return readsPackedDoubles_; }

  // Names found on objects of one class (a number the helper gives every
  // object: same members, same class), or in the member list the helper
  // sent with the class (WireReader::MemberList's entries). Class 0 is never
  // cached.
  bool CachedLookup(uint32_t objectClass, const wchar_t* name, DISPID* id);
  void RememberLookup(uint32_t objectClass, const wchar_t* name, DISPID id);
  void RememberMembers(uint32_t objectClass, std::string entries);

 private:
  explicit HelperLink(UINT_PTR socket) : socket_(socket) {}
  void SetTimeLimit(DWORD limitMs);
  bool SendAll(const std::string& data, DWORD deadline);
  bool ReceiveAll(char* data, size_t size, DWORD deadline);

  UINT_PTR socket_;  // a Winsock SOCKET
  std::mutex mutex_;
  std::vector<uint32_t> released_;
  std::map<std::pair<uint32_t, std::wstring>, DISPID> lookups_;
  std::map<uint32_t, std::string> memberLists_;
  size_t memberListBytes_ = 0;
  bool broken_ = false;
  bool readsPackedDoubles_ = false;
  DWORD timeLimitMs_ = 0;
  std::string received_;
};

// Seconds from LV_OFFICE_CALL_TIMEOUT (default 120).
DWORD CallTimeLimitMs();

}  // namespace lvoffice
