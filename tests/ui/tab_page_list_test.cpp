// The tabbed page list: pages made on selection from their part of the
// record and read back when left, the first tab for an index outside the
// tabs, a page refusing to be left keeping its tab, a disabled page showing
// its data without taking input, and a tab without a page.
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <cstring>
#include <functional>
#include <string>

#include "core/res_text.h"
#include "outside/lvlocale/lvlocale.h"
#include "tests/core/cp1251.h"
#include "ui/controls.h"
#include "ui/dialog.h"
#include "ui/tab_page_list.h"

namespace {

// A modeless host that hands the tab control's notifications on.
class THost : public TDialog {
 public:
  using TDialog::TDialog;
  TTabPageList* Tabs = nullptr;
  bool Dispatch(TMessage& msg) override {
    if (msg.Message == WM_NOTIFY && Tabs && Tabs->ForwardNotify(msg)) return true;
    return TDialog::Dispatch(msg);
  }
};

class TEditPage : public TDialog {
 public:
  using TDialog::TDialog;
  bool Refuse = false;
  TEditControl* Edit = nullptr;
  bool CanClose() override { return !Refuse && TDialog::CanClose(); }
  bool BuildControls() override {
    Edit = new TEditControl(this, kAutoControlId, "", 0, 0, 20 * CharWidth, CharHeight + 6, 11, false);
    Edit->EnableTransfer();
    return AddControlEx(Edit, nullptr, false, 0, false);
  }
};

bool g_refuseNext = false;
TEditPage* g_lastPage = nullptr;

TDialog* MakeEditPage(TWindowBase* parent) {
  auto* page = TDialog::CreateBuilt<TEditPage>(parent, 30, 4, "", bkNone);
  if (page) page->Refuse = g_refuseNext;
  g_lastPage = page;
  return page;
}

void Pump(const std::function<bool()>& done, int rounds = 500) {
  for (int i = 0; i < rounds && !done(); ++i) {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    if (!done()) MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  }
}

// A click on a tab as the user makes it.
void ClickTab(HWND tabs, int index) {
  RECT r{};
  SendMessageA(tabs, TCM_GETITEMRECT, WPARAM(index), LPARAM(&r));
  const LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  PostMessageA(tabs, WM_LBUTTONDOWN, MK_LBUTTON, at);
  PostMessageA(tabs, WM_LBUTTONUP, 0, at);
}

std::string TextOf(HWND window) {
  char text[64] = {};
  GetWindowTextA(window, text, sizeof text);
  return text;
}

class TabPageListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LoadLibraryA(LVLOCALE_FILE_NAME);
    InitLocaleModule();
    g_refuseNext = false;
    g_lastPage = nullptr;
    std::strcpy(buffers[0], "first");
    std::strcpy(buffers[1], "second");
    std::strcpy(buffers[2], "third");
  }
  void TearDown() override {
    if (host) DisposeObject(host);
  }
  // Three edit pages (the third disabled) and a tab without a page.
  void Open() {
    host = TDialog::CreateBuilt<THost>(nullptr, 50, 12, "tabs", bkNone);
    ASSERT_NE(host, nullptr);
    std::vector<TTabPageDef> defs = {
        {Cp1251("Один"), "", &MakeEditPage, buffers[0], true},
        {Cp1251("Два"), "", &MakeEditPage, buffers[1], true},
        {Cp1251("Три"), "", &MakeEditPage, buffers[2], false},
        {Cp1251("Пусто"), "", nullptr, nullptr, true},
    };
    host->Tabs = new TTabPageList(host, std::move(defs), 1, 1, 46, 10, false);
    ASSERT_TRUE(host->AddControlEx(host->Tabs, nullptr, false, 0, false));
    ASSERT_TRUE(host->CreateHandle());
    ShowWindow(host->HWnd, SW_SHOW);
    ASSERT_EQ(host->Tabs->TabCount(), 4);
  }
  THost* host = nullptr;
  char buffers[3][11] = {};
};

TEST_F(TabPageListTest, PagesComeFromTheirRecordAndGoBackIntoIt) {
  Open();
  host->Tabs->SelectPage(0);  // already selected: nothing opens
  EXPECT_EQ(host->Tabs->CurrentPage, nullptr);
  host->Tabs->SelectPage(1);
  ASSERT_NE(g_lastPage, nullptr);
  EXPECT_EQ(host->Tabs->CurrentPage, g_lastPage);
  EXPECT_EQ(TextOf(g_lastPage->Edit->HWnd), "second");
  EXPECT_EQ(GetParent(g_lastPage->HWnd), host->HWnd);
  RECT page{};
  GetWindowRect(g_lastPage->HWnd, &page);
  MapWindowPoints(nullptr, host->HWnd, reinterpret_cast<POINT*>(&page), 2);
  EXPECT_EQ(page.left, host->Tabs->DisplayRect.left);
  EXPECT_EQ(page.top, host->Tabs->DisplayRect.top);
  SetWindowTextA(g_lastPage->Edit->HWnd, "changed");

  // Past the last tab: the first one, and the page left is read back.
  host->Tabs->SelectPage(7);
  EXPECT_EQ(host->Tabs->SelectedIndex(), 0);
  EXPECT_STREQ(buffers[1], "changed");
  EXPECT_EQ(TextOf(g_lastPage->Edit->HWnd), "first");

  // A click on the tab without a page leaves the display area empty.
  ClickTab(host->Tabs->HWnd, 3);
  Pump([&] { return host->Tabs->SelectedIndex() == 3; });
  EXPECT_EQ(host->Tabs->SelectedIndex(), 3);
  EXPECT_EQ(host->Tabs->CurrentPage, nullptr);
  host->Tabs->SelectPage(-1);
  EXPECT_EQ(host->Tabs->SelectedIndex(), 0);
  host->Tabs->LeavePage();
  EXPECT_EQ(host->Tabs->CurrentPage, nullptr);
}

TEST_F(TabPageListTest, APageThatRefusesToCloseKeepsItsTab) {
  Open();
  g_refuseNext = true;
  host->Tabs->SelectPage(1);
  ASSERT_NE(host->Tabs->CurrentPage, nullptr);
  TDialog* refusing = host->Tabs->CurrentPage;
  ClickTab(host->Tabs->HWnd, 0);
  Pump([&] { return !host->Tabs->MayChange; });
  Pump([] { return false; }, 20);  // the click's messages are all handled
  EXPECT_EQ(host->Tabs->SelectedIndex(), 1);
  EXPECT_EQ(host->Tabs->CurrentPage, refusing);
  // A change that comes anyway only re-arms the list.
  host->Tabs->PageChanged();
  EXPECT_TRUE(host->Tabs->MayChange);
  EXPECT_EQ(host->Tabs->CurrentPage, refusing);

  static_cast<TEditPage*>(refusing)->Refuse = false;
  g_refuseNext = false;
  ClickTab(host->Tabs->HWnd, 0);
  Pump([&] { return host->Tabs->SelectedIndex() == 0; });
  EXPECT_EQ(host->Tabs->SelectedIndex(), 0);
  EXPECT_NE(host->Tabs->CurrentPage, nullptr);
}

TEST_F(TabPageListTest, ADisabledPageShowsItsDataAndTakesNoInput) {
  Open();
  host->Tabs->SelectPage(2);
  ASSERT_NE(g_lastPage, nullptr);
  EXPECT_EQ(TextOf(g_lastPage->Edit->HWnd), "third");
  EXPECT_FALSE(IsWindowEnabled(g_lastPage->HWnd));
  EXPECT_FALSE(IsWindowEnabled(g_lastPage->Edit->HWnd));
  // Reading it back keeps what it showed.
  host->Tabs->SelectPage(0);
  EXPECT_STREQ(buffers[2], "third");
}

}  // namespace
