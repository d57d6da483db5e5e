// The automation servers the test set-up registers in the Wine prefix: the
// Excel and Word stand-ins and, where it is installed, the office suite.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

inline const CLSID kExcelClsid = {0x00024500, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

inline bool ServerRegistered(const wchar_t* progId) {
  CLSID classId;
  return SUCCEEDED(CLSIDFromProgID(progId, &classId));
}
inline bool ExcelRegistered() { return ServerRegistered(L"Excel.Application"); }
inline bool WordRegistered() { return ServerRegistered(L"Word.Application"); }
inline bool OfficeSuiteRegistered() { return ServerRegistered(L"com.sun.star.ServiceManager"); }

// ./lv test sets LV_TEST_HARNESS: its prefixes always have the servers, so
// there a missing one means a broken set-up and fails the test.
inline bool UnderTestHarness() {
  const char* value = std::getenv("LV_TEST_HARNESS");
  return value && *value && std::strcmp(value, "0") != 0;
}

// A test that needs an automation server: under ./lv test a missing one
// fails; a developer running the program by hand in a prefix without it
// gets a skip.
#define LV_REQUIRE_SERVER(registered, what)                                           \
  do {                                                                                \
    if (!(registered)) {                                                              \
      if (UnderTestHarness()) FAIL() << (what) << " is not registered in this prefix"; \
      GTEST_SKIP() << "no " << (what) << " in this prefix";                           \
    }                                                                                 \
  } while (0)
