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
#include <vector>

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

// Answers a lookup with member 1 and every call with the next scripted answer.
void FakeHelper(SOCKET listener, std::vector<std::string> answers) {
  SOCKET s = accept(listener, nullptr, nullptr);
  std::string body;
  size_t next = 0;
  while (ReadFrame(s, &body)) {
    if (body.empty() || body[0] == 4) continue;  // releases need no answer
    std::string answer;
    if (body[0] == 1) {
      answer = Frame(std::string("\0", 1) + Bytes<uint16_t>(VT_DISPATCH) + Bytes<uint32_t>(1) +
                     Bytes<uint32_t>(0));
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

HRESULT CallGetName(IDispatch* object, VARIANT* result) {
  DISPID id = 0;
  LPOLESTR names[1] = {const_cast<LPOLESTR>(L"getName")};
  HRESULT hr = object->GetIDsOfNames(IID_NULL, names, 1, 0x0400, &id);
  if (FAILED(hr)) return hr;
  DISPPARAMS none{};
  EXCEPINFO exception{};
  hr = object->Invoke(id, IID_NULL, 0x0400, DISPATCH_METHOD, &none, result, &exception, nullptr);
  SysFreeString(exception.bstrDescription);
  SysFreeString(exception.bstrSource);
  return hr;
}

TEST(OfficeServerAgainstHostileHelper, MalformedAnswersEndInErrors) {
  WSADATA data;
  ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &data), 0);
  wchar_t folder[MAX_PATH + 1] = {};
  GetCurrentDirectoryW(MAX_PATH, folder);
  const std::wstring temp = std::wstring(folder) + L"\\office_fake_temp";
  CreateDirectoryW(temp.c_str(), nullptr);
  CreateDirectoryW((temp + L"\\lvoffice").c_str(), nullptr);

  SOCKET listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(listen(listener, 1), 0);
  int size = sizeof address;
  getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size);
  FILE* port = _wfopen((temp + L"\\lvoffice\\port").c_str(), L"w");
  ASSERT_NE(port, nullptr);
  std::fprintf(port, "%d faketoken\n", ntohs(address.sin_port));
  std::fclose(port);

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
  std::thread helper(FakeHelper, listener, answers);

  wchar_t oldTmp[MAX_PATH + 1] = {}, oldTemp[MAX_PATH + 1] = {};
  GetEnvironmentVariableW(L"TMP", oldTmp, MAX_PATH);
  GetEnvironmentVariableW(L"TEMP", oldTemp, MAX_PATH);
  SetEnvironmentVariableW(L"TMP", temp.c_str());
  SetEnvironmentVariableW(L"TEMP", temp.c_str());
  CoInitialize(nullptr);
  CLSID classId;
  IDispatch* manager = nullptr;
  ASSERT_EQ(CLSIDFromProgID(L"com.sun.star.ServiceManager", &classId), S_OK);
  HRESULT created = CoCreateInstance(classId, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                                     reinterpret_cast<void**>(&manager));
  SetEnvironmentVariableW(L"TMP", oldTmp);
  SetEnvironmentVariableW(L"TEMP", oldTemp);
  ASSERT_EQ(created, S_OK);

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

}  // namespace
