// The program shows its deferred notices in the notices dialog (at start-up,
// for example, a missing journal-order forms file). The shell tests start
// the program in this process: every notices dialog is answered with OK, as
// the user would, and its text is kept for the tests that look at it.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/dialog.h"
#include "ui/notices_dialog.h"

std::vector<std::string> AnsweredNotices;

namespace {

HHOOK g_hook = nullptr;

LRESULT CALLBACK AnswerNotices(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HCBT_ACTIVATE) {
    auto* notices = dynamic_cast<TNoticesDialog*>(WindowObjectFromHandle(reinterpret_cast<HWND>(wParam)));
    if (notices != nullptr) {
      char text[8192] = {};
      if (notices->Memo != nullptr && notices->Memo->HWnd != nullptr)
        GetWindowTextA(notices->Memo->HWnd, text, sizeof text);
      AnsweredNotices.emplace_back(text);
      TDialogButton* ok = notices->BarButtonWithCommand(IDOK);
      if (ok != nullptr && ok->HWnd != nullptr)
        PostMessageA(ok->HWnd, BM_CLICK, 0, 0);
      else
        PostMessageA(notices->HWnd, WM_COMMAND, IDOK, 0);
    }
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

class NoticesAnswer : public ::testing::Environment {
 public:
  void SetUp() override { g_hook = SetWindowsHookExA(WH_CBT, &AnswerNotices, nullptr, GetCurrentThreadId()); }
  void TearDown() override {
    if (g_hook != nullptr) UnhookWindowsHookEx(g_hook);
    g_hook = nullptr;
  }
};

const ::testing::Environment* const g_environment = ::testing::AddGlobalTestEnvironment(new NoticesAnswer);

}  // namespace
