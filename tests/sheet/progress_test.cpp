// The progress status and its modal dialog, with a worker of the test's own.
#include <windows.h>

#include <gtest/gtest.h>

#include "sheet/spreadsheet/export_error.h"
#include "sheet/tasks/status.h"

namespace {

DWORD WINAPI EndAtOnce(void*) { return 5; }

}  // namespace

TEST(ProgressStatus, DialogEndsWithTheWorkersExitCode) {
  auto status = tblx::MakeStatus(nullptr, L"Title");
  HANDLE thread = CreateThread(nullptr, 0, EndAtOnce, nullptr, 0, nullptr);
  ASSERT_NE(thread, nullptr);
  EXPECT_EQ(status->RunModal(thread), 5);
}
