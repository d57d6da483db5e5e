// The exception-to-code rule, ThrowIfFailed, and the version query.
#include <windows.h>
#include <comdef.h>

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

#include "sheet/spreadsheet/export_error.h"
#include "sheet/tasks/windows_version.h"

TEST(ExportErrors, EachExceptionKindMapsToItsCode) {
  // The lambdas name their int result because a body that only throws would deduce void, leaving
  // EXPECT_EQ nothing to compare.
  EXPECT_EQ(tblx::GuardedCall([]() -> int { throw _com_error(E_FAIL); }), 1);
  EXPECT_EQ(tblx::GuardedCall([]() -> int { throw tblx::export_error(5, "Task not supported"); }), 5);
  EXPECT_EQ(tblx::GuardedCall([]() -> int { throw tblx::export_error(10, "XML file not found"); }), 10);
  EXPECT_EQ(tblx::GuardedCall([]() -> int { throw std::bad_alloc(); }), 8);
  EXPECT_EQ(tblx::GuardedCall([]() -> int { throw std::invalid_argument("invalid array size"); }), 8);
  // An int is not a std::exception, so it takes a catch-all handler to turn it into 8.
  EXPECT_EQ(tblx::GuardedCall([]() -> int { throw 42; }), 8);
  EXPECT_EQ(tblx::GuardedCall([] { return 0; }), 0);
}

TEST(ExportErrors, FailedResultsRaiseCodeOneWithTheSystemText) {
  EXPECT_NO_THROW(tblx::ThrowIfFailed(S_OK));
  // S_FALSE is 1, a success code, so failure has to be told by the sign of the result, not by
  // comparing with S_OK.
  EXPECT_NO_THROW(tblx::ThrowIfFailed(S_FALSE));
  try {
    tblx::ThrowIfFailed(E_OUTOFMEMORY);
    FAIL() << "no exception";
  } catch (const tblx::export_error& e) {
    EXPECT_EQ(e.code, 1);
    EXPECT_STRNE(e.what(), "");
  }
}

TEST(WindowsVersion, QueryAnswersAnNtVersion) {
  OSVERSIONINFOW version = GetWindowsVersion();
  EXPECT_EQ(version.dwOSVersionInfoSize, sizeof(OSVERSIONINFOW));
  EXPECT_EQ(version.dwPlatformId, static_cast<DWORD>(VER_PLATFORM_WIN32_NT));
  unsigned long value = 0;
  // The whole text must be digits, so an empty text and a trailing letter are both refused.
  EXPECT_TRUE(ParseUnsignedDecimal(L"19045", value));
  EXPECT_EQ(value, 19045u);
  EXPECT_FALSE(ParseUnsignedDecimal(L"", value));
  EXPECT_FALSE(ParseUnsignedDecimal(L"12a", value));
}
