// The server's reading of the helper's answers, against a fake helper that
// answers the greeting and then sends malformed answers: each ends in an
// error for the caller, never in a crash or a hang.
#include <winsock2.h>
#include <windows.h>
#include <oaidl.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "outside/office/wire.h"

namespace {

std::string Frame(const std::string& body) {
  uint32_t size = static_cast<uint32_t>(body.size());
  return std::string(reinterpret_cast<const char*>(&size), 4) + body;
}

template <typename T>
std::string Bytes(T value) {
  return std::string(reinterpret_cast<const char*>(&value), sizeof value);
}

bool ReadFrame(SOCKET s, std::string* body) {
  uint32_t size = 0;
  if (recv(s, reinterpret_cast<char*>(&size), 4, MSG_WAITALL) != 4 || size > (1u << 20)) return false;
  body->assign(size, '\0');
  return size == 0 || recv(s, body->data(), static_cast<int>(size), MSG_WAITALL) == static_cast<int>(size);
}

// What the fake helper was asked: the greeting's body, and the bodies of
// the lookups and calls.
struct FakeHelperLog {
  std::string greeting;
  std::vector<std::string> lookups, calls;
};

// Answers the greeting (followed by greetingTail), a lookup with member 1
// and every call with the next scripted answer; keeps what it was asked in
// *log when given.
void FakeHelper(SOCKET listener, std::vector<std::string> answers, std::string greetingTail,
                FakeHelperLog* log) {
  SOCKET s = accept(listener, nullptr, nullptr);
  std::string body;
  size_t next = 0;
  while (ReadFrame(s, &body)) {
    if (body.empty() || body[0] == 4) continue;  // releases need no answer
    if (log && body[0] == 1) log->greeting = body;
    if (log && body[0] == 2) log->lookups.push_back(body);
    if (log && body[0] == 3) log->calls.push_back(body);
    std::string answer;
    if (body[0] == 1) {
      answer = Frame(std::string("\0", 1) + Bytes<uint16_t>(VT_DISPATCH) + Bytes<uint32_t>(1) +
                     Bytes<uint32_t>(0) + greetingTail);
    } else if (body[0] == 2 && next < answers.size() && answers[next].substr(0, 3) == "LK:") {
      answer = answers[next++].substr(3);
    } else if (body[0] == 2) {
      answer = Frame(std::string("\0", 1) + Bytes<uint16_t>(VT_I4) + Bytes<int32_t>(1));
    } else if (next < answers.size()) {
      answer = answers[next++];
    } else {
      break;
    }
    send(s, answer.data(), static_cast<int>(answer.size()), 0);
  }
  closesocket(s);
}

// Looks the member up and calls it; *used gets the member id it was given.
HRESULT CallNamed(IDispatch* object, const wchar_t* name, VARIANT* result, std::vector<VARIANT> arguments = {},
                  DISPID* used = nullptr) {
  DISPID id = 0;
  LPOLESTR names[1] = {const_cast<LPOLESTR>(name)};
  HRESULT hr = object->GetIDsOfNames(IID_NULL, names, 1, 0x0400, &id);
  if (used) *used = id;
  if (FAILED(hr)) return hr;
  DISPPARAMS params{arguments.data(), nullptr, static_cast<UINT>(arguments.size()), 0};
  EXCEPINFO exception{};
  hr = object->Invoke(id, IID_NULL, 0x0400, DISPATCH_METHOD, &params, result, &exception, nullptr);
  SysFreeString(exception.bstrDescription);
  SysFreeString(exception.bstrSource);
  return hr;
}

HRESULT CallGetName(IDispatch* object, VARIANT* result, std::vector<VARIANT> arguments = {}) {
  return CallNamed(object, L"getName", result, std::move(arguments));
}

// A listening socket whose port the server finds in the state folder under
// the temporary folder named; INVALID_SOCKET when it cannot be set up.
SOCKET FakeHelperListener(const std::wstring& temp) {
  WSADATA data;
  if (WSAStartup(MAKEWORD(2, 2), &data) != 0) return INVALID_SOCKET;
  CreateDirectoryW(temp.c_str(), nullptr);
  CreateDirectoryW((temp + L"\\lvoffice").c_str(), nullptr);
  SOCKET listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int size = sizeof address;
  FILE* port = nullptr;
  if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(listener, 1) != 0 ||
      getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size) != 0 ||
      !(port = _wfopen((temp + L"\\lvoffice\\port").c_str(), L"w"))) {
    closesocket(listener);
    return INVALID_SOCKET;
  }
  std::fprintf(port, "%d faketoken\n", ntohs(address.sin_port));
  std::fclose(port);
  return listener;
}

std::wstring FakeTempFolder(const wchar_t* name) {
  wchar_t folder[MAX_PATH + 1] = {};
  GetCurrentDirectoryW(MAX_PATH, folder);
  return std::wstring(folder) + L"\\" + name;
}

// The service manager made while TMP and TEMP name the fake's folder.
HRESULT CreateManagerOver(const std::wstring& temp, IDispatch** manager) {
  wchar_t oldTmp[MAX_PATH + 1] = {}, oldTemp[MAX_PATH + 1] = {};
  GetEnvironmentVariableW(L"TMP", oldTmp, MAX_PATH);
  GetEnvironmentVariableW(L"TEMP", oldTemp, MAX_PATH);
  SetEnvironmentVariableW(L"TMP", temp.c_str());
  SetEnvironmentVariableW(L"TEMP", temp.c_str());
  CoInitialize(nullptr);
  CLSID classId;
  HRESULT created = CLSIDFromProgID(L"com.sun.star.ServiceManager", &classId);
  if (SUCCEEDED(created))
    created = CoCreateInstance(classId, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                               reinterpret_cast<void**>(manager));
  SetEnvironmentVariableW(L"TMP", oldTmp);
  SetEnvironmentVariableW(L"TEMP", oldTemp);
  return created;
}

TEST(OfficeServerAgainstHostileHelper, MalformedAnswersEndInErrors) {
  const std::wstring temp = FakeTempFolder(L"office_fake_temp");
  SOCKET listener = FakeHelperListener(temp);
  ASSERT_NE(listener, INVALID_SOCKET);

  const std::string ok("\0", 1);
  std::vector<std::string> answers = {
      // A lookup answer cut short.
      "LK:" + Frame(ok + Bytes<uint16_t>(VT_I4)),
      // An array claiming four billion elements.
      Frame(ok + Bytes<uint16_t>(VT_ARRAY | VT_VARIANT) + Bytes<uint32_t>(0xFFFFFFFFu)),
      // Arrays nested beyond any sequence the office has.
      [&] {
        std::string deep = ok;
        for (int i = 0; i < 40; ++i) deep += Bytes<uint16_t>(VT_ARRAY | VT_VARIANT) + Bytes<uint32_t>(1);
        return Frame(deep + Bytes<uint16_t>(VT_EMPTY));
      }(),
      // An unknown variant type, and an error whose text runs past the end.
      Frame(ok + Bytes<uint16_t>(0x4242)),
      Frame(std::string("\1", 1) + Bytes<uint32_t>(0x80020009u) + Bytes<uint32_t>(5000)),
      // A frame length beyond every limit: the connection is given up.
      Bytes<uint32_t>(0xFFFFFFF0u),
  };
  std::thread helper(FakeHelper, listener, answers, std::string(), nullptr);

  IDispatch* manager = nullptr;
  ASSERT_EQ(CreateManagerOver(temp, &manager), S_OK);

  VARIANT result;
  VariantInit(&result);
  EXPECT_EQ(CallGetName(manager, &result), RPC_E_INVALID_DATA);  // short lookup
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(CallGetName(manager, &result), RPC_E_INVALID_DATA) << "answer " << i;
    EXPECT_EQ(V_VT(&result), VT_EMPTY);
  }
  EXPECT_EQ(CallGetName(manager, &result), DISP_E_EXCEPTION);  // the oversized frame
  EXPECT_EQ(CallGetName(manager, &result), RPC_E_DISCONNECTED);
  manager->Release();
  closesocket(listener);
  helper.join();
}

// A row of doubles, as variants and as a typed array, goes packed only to a
// helper whose greeting says it reads them so; to one of an earlier build
// (which says nothing) it goes as variants.
TEST(OfficeServerAgainstHostileHelper, RowsOfDoublesGoPackedOnlyToAHelperThatReadsThem) {
  SAFEARRAYBOUND bound{2, 0};
  VARIANT variants, doubles;
  VariantInit(&variants);
  VariantInit(&doubles);
  V_VT(&variants) = VT_ARRAY | VT_VARIANT;
  V_ARRAY(&variants) = SafeArrayCreate(VT_VARIANT, 1, &bound);
  V_VT(&doubles) = VT_ARRAY | VT_R8;
  V_ARRAY(&doubles) = SafeArrayCreate(VT_R8, 1, &bound);
  const double values[2] = {1.5, -2.0};
  for (LONG i = 0; i < 2; ++i) {
    VARIANT item;
    VariantInit(&item);
    V_VT(&item) = VT_R8;
    V_R8(&item) = values[i];
    SafeArrayPutElement(V_ARRAY(&variants), &i, &item);
    SafeArrayPutElement(V_ARRAY(&doubles), &i, const_cast<double*>(&values[i]));
  }
  const std::string packed = Bytes<uint16_t>(VT_ARRAY | VT_R8) + Bytes<uint32_t>(2) + Bytes(values[0]) +
                             Bytes(values[1]);
  const std::string asVariants = Bytes<uint16_t>(VT_ARRAY | VT_VARIANT) + Bytes<uint32_t>(2) +
                                 Bytes<uint16_t>(VT_R8) + Bytes(values[0]) + Bytes<uint16_t>(VT_R8) +
                                 Bytes(values[1]);
  const std::string done = Frame(std::string("\0", 1) + Bytes<uint16_t>(VT_EMPTY));
  struct Case {
    const wchar_t* folder;
    std::string greetingTail;
    const std::string& expected;
  } cases[] = {{L"office_fake_packed", Bytes<uint32_t>(1), packed},
               {L"office_fake_earlier", std::string(), asVariants}};
  for (const Case& c : cases) {
    const std::wstring temp = FakeTempFolder(c.folder);
    SOCKET listener = FakeHelperListener(temp);
    ASSERT_NE(listener, INVALID_SOCKET);
    FakeHelperLog log;
    std::thread helper(FakeHelper, listener, std::vector<std::string>{done, done}, c.greetingTail, &log);
    IDispatch* manager = nullptr;
    ASSERT_EQ(CreateManagerOver(temp, &manager), S_OK);
    VARIANT result;
    VariantInit(&result);
    EXPECT_EQ(CallGetName(manager, &result, {variants}), S_OK);
    EXPECT_EQ(CallGetName(manager, &result, {doubles}), S_OK);
    manager->Release();
    closesocket(listener);
    helper.join();
    // op, object, member, flags and the count of arguments come first
    const size_t head = 1 + 4 + 4 + 2 + 4;
    ASSERT_EQ(log.calls.size(), 2u);
    for (const std::string& call : log.calls) EXPECT_EQ(call.substr(head), c.expected);
  }
  VariantClear(&variants);
  VariantClear(&doubles);
}

// An answer holding an object with a member list of its class.
std::string ListedObject(uint32_t id, uint32_t objectClass, const std::vector<std::pair<int32_t, std::wstring>>& members) {
  std::string body = std::string("\0", 1) + Bytes<uint16_t>(lvoffice::kObjectWithMembers) + Bytes(id) +
                     Bytes(objectClass) + Bytes<uint32_t>(static_cast<uint32_t>(members.size()));
  for (const auto& [member, name] : members)
    body += Bytes(member) + Bytes<uint32_t>(static_cast<uint32_t>(name.size())) +
            std::string(reinterpret_cast<const char*>(name.data()), name.size() * sizeof(wchar_t));
  return body;
}

std::string PlainObject(uint32_t id, uint32_t objectClass) {
  return Frame(std::string("\0", 1) + Bytes<uint16_t>(VT_DISPATCH) + Bytes(id) + Bytes(objectClass));
}

// The object and name of each lookup the fake was asked for, but those on
// the service manager (class 0: never cached).
std::vector<std::pair<uint32_t, std::wstring>> LookupsPastTheManager(const FakeHelperLog& log) {
  std::vector<std::pair<uint32_t, std::wstring>> asked;
  for (const std::string& lookup : log.lookups) {
    lvoffice::WireReader in(lookup.data() + 1, lookup.size() - 1);
    uint32_t object = 0;
    std::wstring name;
    if (in.U32(&object) && in.Text(&name) && object != 1) asked.emplace_back(object, name);
  }
  return asked;
}

// The bridge says in its greeting that it reads member lists. A class listed
// with its first object is looked up without asking the helper, for that
// object and for later objects of the class; only a name the list does not
// hold as written goes to the helper. From a helper of an earlier build
// (plain objects) every name is asked for once per class, as before.
TEST(OfficeServerAgainstHostileHelper, AClassListedWithItsFirstObjectNeedsNoLookups) {
  using Asked = std::vector<std::pair<uint32_t, std::wstring>>;
  const std::string done = Frame(std::string("\0", 1) + Bytes<uint16_t>(VT_EMPTY));
  struct Case {
    const wchar_t* folder;
    std::string firstObject;
    DISPID setDataArray, getName;
    Asked asked;
  } cases[] = {
      {L"office_fake_listed", Frame(ListedObject(7, 5, {{11, L"setDataArray"}, {12, L"getName"}})), 11, 12,
       Asked{{8, L"SETDATAARRAY"}}},
      {L"office_fake_unlisted", PlainObject(7, 5), 1, 1,
       Asked{{7, L"setDataArray"}, {8, L"getName"}, {8, L"SETDATAARRAY"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.folder, c.folder + wcslen(c.folder)));
    const std::wstring temp = FakeTempFolder(c.folder);
    SOCKET listener = FakeHelperListener(temp);
    ASSERT_NE(listener, INVALID_SOCKET);
    FakeHelperLog log;
    std::thread helper(FakeHelper, listener,
                       std::vector<std::string>{c.firstObject, done, PlainObject(8, 5), done, done}, std::string(),
                       &log);
    IDispatch* manager = nullptr;
    VARIANT first, second, ignored;
    VariantInit(&first);
    VariantInit(&second);
    VariantInit(&ignored);
    // Everything is let go after a failed step too, so that the fake ends.
    [&] {
      ASSERT_EQ(CreateManagerOver(temp, &manager), S_OK);
      DISPID used = 0;
      ASSERT_EQ(CallGetName(manager, &first), S_OK);
      ASSERT_EQ(V_VT(&first), VT_DISPATCH);
      EXPECT_EQ(CallNamed(V_DISPATCH(&first), L"setDataArray", &ignored, {}, &used), S_OK);
      EXPECT_EQ(used, c.setDataArray);
      ASSERT_EQ(CallGetName(manager, &second), S_OK);
      ASSERT_EQ(V_VT(&second), VT_DISPATCH);
      EXPECT_EQ(CallNamed(V_DISPATCH(&second), L"getName", &ignored, {}, &used), S_OK);
      EXPECT_EQ(used, c.getName);
      EXPECT_EQ(CallNamed(V_DISPATCH(&second), L"SETDATAARRAY", &ignored, {}, &used), S_OK);
      EXPECT_EQ(used, 1);
    }();
    VariantClear(&first);
    VariantClear(&second);
    if (manager) manager->Release();
    closesocket(listener);
    helper.join();
    EXPECT_EQ(log.greeting.substr(log.greeting.size() - 4), Bytes<uint32_t>(lvoffice::kBridgeReadsMemberLists));
    EXPECT_EQ(LookupsPastTheManager(log), c.asked);
    // The calls went with the ids the list gave.
    ASSERT_EQ(log.calls.size(), 5u);
    EXPECT_EQ(log.calls[1].substr(5, 4), Bytes<int32_t>(c.setDataArray));
    EXPECT_EQ(log.calls[3].substr(5, 4), Bytes<int32_t>(c.getName));
  }
}

// A member list that does not read whole fails the call that brought it, and
// nothing of it is kept: the class's names are still asked for.
TEST(OfficeServerAgainstHostileHelper, MalformedMemberListsFailTheirCallAndAreNotKept) {
  const std::string name(reinterpret_cast<const char*>(L"setDataArray"), 12 * sizeof(wchar_t));
  const std::string head = std::string("\0", 1) + Bytes<uint16_t>(lvoffice::kObjectWithMembers) +
                           Bytes<uint32_t>(7) + Bytes<uint32_t>(5);
  const std::string entry = Bytes<int32_t>(11) + Bytes<uint32_t>(12) + name;
  const std::vector<std::string> malformed = {
      head + Bytes<uint32_t>(0xFFFFFFFFu) + entry,                         // a count past the message
      head + Bytes<uint32_t>(1) + Bytes<int32_t>(11) + Bytes<uint32_t>(5000) + name,  // a name past it
      head + Bytes<uint32_t>(2) + entry + Bytes<int32_t>(12) + Bytes<uint32_t>(0),    // an empty name
      head + Bytes<uint32_t>(2) + entry + Bytes<int32_t>(12) + Bytes<uint32_t>(1025) +
          std::string(1025 * sizeof(wchar_t), 'a'),                       // a name too long
      head + Bytes<uint32_t>(1) + Bytes<int32_t>(0) + Bytes<uint32_t>(12) + name,     // member id 0
      head + Bytes<uint32_t>(2) + entry + Bytes<int32_t>(-5) + Bytes<uint32_t>(12) + name,  // a negative one
      head + Bytes<uint32_t>(2) + entry + Bytes<int32_t>(12),               // cut short within an entry
      head.substr(0, head.size() - 2),                                      // cut short before the list
  };
  std::vector<std::string> answers;
  for (const std::string& body : malformed) answers.push_back(Frame(body));
  answers.push_back(PlainObject(8, 5));
  answers.push_back(Frame(std::string("\0", 1) + Bytes<uint16_t>(VT_EMPTY)));

  const std::wstring temp = FakeTempFolder(L"office_fake_bad_lists");
  SOCKET listener = FakeHelperListener(temp);
  ASSERT_NE(listener, INVALID_SOCKET);
  FakeHelperLog log;
  std::thread helper(FakeHelper, listener, answers, std::string(), &log);
  IDispatch* manager = nullptr;
  ASSERT_EQ(CreateManagerOver(temp, &manager), S_OK);
  VARIANT result, ignored;
  VariantInit(&result);
  VariantInit(&ignored);
  for (size_t i = 0; i < malformed.size(); ++i) {
    EXPECT_EQ(CallGetName(manager, &result), RPC_E_INVALID_DATA) << "list " << i;
    EXPECT_EQ(V_VT(&result), VT_EMPTY) << "list " << i;
  }
  ASSERT_EQ(CallGetName(manager, &result), S_OK);
  ASSERT_EQ(V_VT(&result), VT_DISPATCH);
  DISPID used = 0;
  EXPECT_EQ(CallNamed(V_DISPATCH(&result), L"setDataArray", &ignored, {}, &used), S_OK);
  EXPECT_EQ(used, 1);
  VariantClear(&result);
  manager->Release();
  closesocket(listener);
  helper.join();
  using Asked = std::vector<std::pair<uint32_t, std::wstring>>;
  EXPECT_EQ(LookupsPastTheManager(log), (Asked{{8, L"setDataArray"}}));
}

}  // namespace
