// How a spreadsheet export turns what its operation threw into a code and
// the handle's last error, white-box on handles of both forms.
#include <windows.h>
#include <comdef.h>

#include <gtest/gtest.h>

#include <stdexcept>

#include "sheet/spreadsheet/cell_values.h"
#include "sheet/spreadsheet/export_error.h"
#include "sheet/spreadsheet/spreadsheet_handle.h"

using namespace tblx;

namespace {

template <typename Throw>
int Mapped(void* handle, Throw raise) {
  try {
    raise();
  } catch (...) {
    return SsMapException(handle);
  }
  return -1;
}

}  // namespace

TEST(SpreadsheetErrors, EachExceptionKindGivesItsCodeAndText) {
  SpreadSheet<char> narrow;
  SpreadSheet<wchar_t> wide;
  EXPECT_EQ(Mapped(&narrow, [] { throw export_error(5, "Task not supported"); }), 5);
  EXPECT_STREQ(narrow.GetLastError(), "Task not supported");
  EXPECT_EQ(Mapped(&wide, [] { throw std::invalid_argument("invalid array size"); }), 8);
  EXPECT_STREQ(wide.GetLastError(), L"invalid array size");
  // A failed cell write is neither a COM error nor a standard exception.
  EXPECT_EQ(Mapped(&narrow, [] { throw CellWriteFailure{E_OUTOFMEMORY}; }), 8);
  EXPECT_STREQ(narrow.GetLastError(), "unknown error");
  EXPECT_EQ(Mapped(&wide, [] { throw _com_error(E_INVALIDARG); }), 1);
  EXPECT_EQ(std::wstring(wide.GetLastError()), ComErrorText(E_INVALIDARG));
  EXPECT_NE(std::wstring(wide.GetLastError()), L"");
  EXPECT_EQ(Mapped(&narrow, [] { throw _com_error(E_INVALIDARG); }), 1);
  EXPECT_STRNE(narrow.GetLastError(), "");
  // Without a handle only the code comes back.
  EXPECT_EQ(Mapped(nullptr, [] { throw export_error(11, "null spreadsheet handle"); }), 11);
}
