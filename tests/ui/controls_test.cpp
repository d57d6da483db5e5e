// The framework controls on a real top-level window: click notifications
// through a group box, fixed transfer records, the edit validator refusing
// keystrokes, and scroll bar notifications.
#include <gtest/gtest.h>

#include <cstring>

#include "dialog_fixtures.h"
#include "probe_window.h"
#include "ui/controls.h"

namespace {

class Controls : public ::testing::Test {
 protected:
  void SetUp() override {
    host = new ProbeWindow(nullptr, "host", log);
    host->Style = WS_OVERLAPPEDWINDOW | WS_VISIBLE;
    host->X = host->Y = 10;
    host->W = 400;
    host->H = 300;
  }
  void Create() {
    ASSERT_TRUE(host->CreateHandle());
    log.clear();
  }
  void TearDown() override { DisposeObject(host); }

  RouteLog log;
  ProbeWindow* host = nullptr;
};

TEST_F(Controls, CheckBoxClickTellsItsGroupWhichTellsTheParent) {
  auto* group = new TGroupBoxControl(host, 200, "Группа", 5, 5, 200, 100);
  auto* box = new TCheckBoxControl(host, 201, "Флажок", 10, 25, 150, 20, group);
  Create();
  SendMessageA(box->HWnd, BM_CLICK, 0, 0);
  EXPECT_EQ(box->GetCheck(), BST_CHECKED);
  // The group's id reaches the parent first, then the box's own.
  EXPECT_EQ(log, (RouteLog{"host:80C8", "host:default", "host:80C9"}));
}

TEST_F(Controls, TransferRecordsHaveTheirFixedSizes) {
  auto* label = new TStaticControl(host, 210, "abc", 5, 5, 100, 20, 20);
  auto* box = new TCheckBoxControl(host, 211, "x", 5, 30, 100, 20, nullptr);
  auto* bar = new TScrollBarControl(host, 212, 5, 60, 150, 0, true);
  auto* button = new TPushButtonControl(host, 213, "ok", 5, 90, 80, 24, true);
  for (TWindowBase* c : {static_cast<TWindowBase*>(label), static_cast<TWindowBase*>(box),
                         static_cast<TWindowBase*>(bar), static_cast<TWindowBase*>(button)})
    c->EnableTransfer();
  Create();
  EXPECT_EQ(bar->H, GetSystemMetrics(SM_CYHSCROLL));

  uint8_t record[64];
  std::memset(record, 0xEE, sizeof record);
  box->SetCheck(1);
  bar->SetPosition(40);
  host->TransferBuffer = record;
  host->TransferAll(tdGetData);
  // A short text still fills all 20 bytes.
  EXPECT_STREQ(reinterpret_cast<char*>(record), "abc");
  for (int i = 3; i < 20; ++i) EXPECT_EQ(record[i], 0) << i;
  EXPECT_EQ(record[20] | record[21] << 8, 1);
  int32_t range[3];
  std::memcpy(range, record + 22, 12);
  EXPECT_EQ(range[0], 0);
  EXPECT_EQ(range[1], 100);
  EXPECT_EQ(range[2], 40);
  EXPECT_EQ(record[34], 0xEE);  // the button contributes nothing

  std::strcpy(reinterpret_cast<char*>(record), "new");
  record[20] = 0;
  range[2] = 7;
  std::memcpy(record + 22, range, 12);
  host->TransferAll(tdSetData);
  EXPECT_EQ(WindowText(label->HWnd), "new");
  EXPECT_EQ(box->GetCheck(), 0);
  EXPECT_EQ(bar->GetPosition(), 7);
  host->TransferBuffer = nullptr;
}

TEST_F(Controls, EditWithNumberValidatorRefusesALetterAndKeepsTextAndCaret) {
  auto* edit = new TEditControl(host, 220, "", 5, 5, 120, 22, 10, false);
  edit->SetValidator(new NumberValidator());
  Create();
  EXPECT_EQ(SendMessageA(edit->HWnd, EM_GETLIMITTEXT, 0, 0), 9);
  SetFocus(edit->HWnd);
  TypeChars(edit->HWnd, "42");
  EXPECT_EQ(WindowText(edit->HWnd), "42");
  edit->SetSelection(1, 1);
  TypeChars(edit->HWnd, "x");
  EXPECT_EQ(WindowText(edit->HWnd), "42");
  int start = 0, end = 0;
  edit->GetSelection(start, end);
  EXPECT_EQ(start, 1);
  EXPECT_EQ(end, 1);
  // Backspace is never checked.
  edit->SetSelection(2, 2);
  TypeChars(edit->HWnd, "\b");
  EXPECT_EQ(WindowText(edit->HWnd), "4");
}

TEST_F(Controls, MultiLineEditIgnoresItsValidator) {
  auto* edit = new TEditControl(host, 221, "", 5, 5, 120, 60, 40, true);
  edit->SetValidator(new NumberValidator());
  Create();
  TypeChars(edit->HWnd, "ab");
  EXPECT_EQ(WindowText(edit->HWnd), "ab");
  EXPECT_TRUE(edit->IsContentValid(true));
}

TEST_F(Controls, ScrollBarThumbSetsThePositionAndTheParentHearsIt) {
  auto* bar = new TScrollBarControl(host, 230, 5, 5, 0, 150, false);
  Create();
  EXPECT_EQ(bar->W, GetSystemMetrics(SM_CXVSCROLL));
  SendMessageA(host->HWnd, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 40), reinterpret_cast<LPARAM>(bar->HWnd));
  EXPECT_EQ(bar->GetPosition(), 40);
  SendMessageA(host->HWnd, WM_VSCROLL, MAKEWPARAM(SB_PAGEDOWN, 0), reinterpret_cast<LPARAM>(bar->HWnd));
  EXPECT_EQ(bar->GetPosition(), 50);
  SendMessageA(host->HWnd, WM_VSCROLL, MAKEWPARAM(SB_BOTTOM, 0), reinterpret_cast<LPARAM>(bar->HWnd));
  EXPECT_EQ(bar->GetPosition(), 100);
  EXPECT_EQ(log, (RouteLog{"host:80E6", "host:80E6", "host:80E6"}));
}

TEST_F(Controls, FrameworkWindowTestClimbsToTheAncestors) {
  auto* edit = new TEditControl(host, 240, "", 5, 5, 120, 22, 10, false);
  Create();
  HWND plain = CreateWindowExA(0, "Static", "", WS_CHILD, 0, 0, 10, 10, edit->HWnd, nullptr, nullptr, nullptr);
  EXPECT_TRUE(IsFrameworkWindow(plain));
  HWND alone = CreateWindowExA(0, "Static", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  EXPECT_FALSE(IsFrameworkWindow(alone));
  DestroyWindow(alone);
}

}  // namespace
