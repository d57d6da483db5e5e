// The settings dialog: its pages by the user's rights, the page it opens
// at, the rules of the journal and period pages, the questions of Cancel
// after table edits, and OK storing the record; a picture of every page.
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "accounting/user_table.h"
#include "app/settings_dialog.h"
#include "app/settings_page_hooks.h"
#include "app/settings_pages.h"
#include "app/settings_record.h"
#include "app/shell_options.h"
#include "ui/list_fields.h"
#include "core/app_ini.h"
#include "core/date_text.h"
#include "core/message_box.h"
#include "core/res_text.h"
#include "script/compiler/compiler_config.h"
#include "script/runtime/app_hooks.h"
#include "blanks/dialogs/lib_func_edit.h"
#include "reports/table_view.h"
#include "settings_fixture.h"
#include "tests/blanks/dialog_answer.h"
#include "tests/ui/window_picture.h"
#include "ui/grid_controls.h"
#include "ui/tab_page_list.h"

namespace {

class SettingsDialogTest : public SettingsFixture {
 protected:
  // Pins the working date to 15 May 2026 after the base setup, since the period tests expect dates
  // worked out from it. Changing it means changing the April and July dates they check.
  void SetUp() override {
    SettingsFixture::SetUp();
    ShellSettings.WorkingDate = EncodeDayNumber(15, 5, 2026);
  }
};

// The cast is to a reference, so a dialog of another type throws std::bad_cast here instead of
// handing on a null pointer.
TSettingsDialog& Settings(TDialog& d) { return dynamic_cast<TSettingsDialog&>(d); }

// The children of a page of one kind, in creation order.
template <class T>
std::vector<T*> PageChildren(TDialog& page) {
  std::vector<T*> found;
  page.ForEachChild([&](TWindowBase* child) {
    if (auto* t = dynamic_cast<T*>(child)) found.push_back(t);
  });
  return found;
}

// Walks the direct children in window order, so an edit nested inside a combo box is not picked
// up. Callers index the result by position and therefore depend on the order of the page's
// controls.
std::vector<HWND> ChildHandles(HWND page, const char* className) {
  std::vector<HWND> found;
  for (HWND child = GetWindow(page, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    char name[64] = {};
    GetClassNameA(child, name, sizeof name);
    if (_stricmp(name, className) == 0) found.push_back(child);
  }
  return found;
}

TEST_F(SettingsDialogTest, RightsDecideWhichPagesAreEnabled) {
  // Pages without right 4 lose the bits of 0x1E35, that is bits 0, 2, 4, 5, 9, 10, 11 and 12, or
  // pages 1, 3, 5, 6, 10, 11, 12 and 13. What is left of 0x1FFF is 0x01CA: pages 2, 4, 7, 8 and 9.
  // Right 1 alone gives no more than no rights at all.
  const struct {
    int32_t Flags;
    uint16_t Pages;  // bit i: page i + 1
  } cases[] = {
      {0x4 | 0x1, 0x1FFF},
      {0x4, 0x0FFF},  // right 4 without 1: not the users
      {0x1, 0x1FFF & ~0x1E35},
      {0, 0x1FFF & ~0x1E35},
  };
  for (const auto& c : cases) {
    users->CurrentUser->UserFlags = c.Flags;
    EXPECT_EQ(EnabledSettingsPages(), c.Pages) << c.Flags;
  }
  users->CurrentUser->UserFlags = 0;
  // The answer is set up before the dialog runs, because RunSettingsDialog returns only after it
  // has closed; the lambda does its checks while the dialog is open. A failed ASSERT inside leaves
  // just the lambda, and the test goes on.
  DialogAnswer answer(IDCANCEL, [](TDialog& d) {
    TTabPageList& pages = *Settings(d).Pages;
    ASSERT_EQ(pages.TabCount(), kSettingsPageCount);
    // Page numbers count from 1 as in the table above, entries from 0.
    for (int page : {1, 3, 5, 6, 10, 11, 12, 13}) EXPECT_FALSE(pages.Entries[size_t(page - 1)].Enabled) << page;
    for (int page : {2, 4, 7, 8, 9}) EXPECT_TRUE(pages.Entries[size_t(page - 1)].Enabled) << page;
    // A disabled page still shows its data.
    pages.SelectPage(0);
    ASSERT_NE(pages.CurrentPage, nullptr);
    EXPECT_FALSE(IsWindowEnabled(pages.CurrentPage->HWnd));
  });
  EXPECT_FALSE(RunSettingsDialog(0, nullptr));
  // Without this check a dialog that never opened would skip the expectations in the lambda and
  // still pass.
  EXPECT_TRUE(answer.Seen);
  EXPECT_EQ(answer.Title, LoadResString(14994).Str());
}

TEST_F(SettingsDialogTest, OpensAtThePeriodsPageWhoseKindYieldsItsDates) {
  // Starts from kind 4, whose second period can be typed in, so that the switch to kind 2 below
  // has enabled fields to disable.
  ShellSettings.PeriodOptions.PeriodKind = 4;
  TSettingsRecord seen{};
  DialogAnswer answer(IDOK, [&](TDialog& d) {
    TTabPageList& pages = *Settings(d).Pages;
    EXPECT_EQ(pages.SelectedIndex(), 6);
    ASSERT_NE(pages.CurrentPage, nullptr);
    // The answer comes back through the pointer; starting from 0 makes an unanswered message fail
    // the check.
    int16_t help = 0;
    SendMessageA(d.HWnd, kMsgHelpContext, 0, LPARAM(&help));
    EXPECT_EQ(help, 813);
    TDialog& page = *pages.CurrentPage;
    const std::vector<HWND> lists = ChildHandles(page.HWnd, "ComboBox");
    ASSERT_GE(lists.size(), 1u);
    std::vector<HWND> edits = ChildHandles(page.HWnd, "Edit");
    ASSERT_GE(edits.size(), 4u);
    EXPECT_TRUE(IsWindowEnabled(edits[2]));  // the second period's dates, kind 4
    // CB_SETCURSEL does not send CBN_SELCHANGE to the parent, so the notification is sent by hand;
    // without it the page would not learn of the new kind.
    SendMessageA(lists[0], CB_SETCURSEL, 2, 0);
    SendMessageA(page.HWnd, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(lists[0]), CBN_SELCHANGE), LPARAM(lists[0]));
    EXPECT_FALSE(IsWindowEnabled(edits[2]));
    EXPECT_FALSE(IsWindowEnabled(edits[3]));
    // Brings the page's values into the record and copies them while the dialog is open, for the
    // checks made after it closes.
    page.TransferAll(tdGetData);
    seen = *SettingsRecord;
  });
  EXPECT_TRUE(RunSettingsDialog(6, nullptr));
  EXPECT_EQ(seen.Periods.PeriodKind, 2);
  // 15 May 2026 lies in the quarter from April to June, so kind 2 starts on 1 April. The end is
  // the first day after the period, 1 July, not 30 June.
  EXPECT_EQ(seen.Periods.SecondFirst, EncodeDayNumber(1, 4, 2026));
  EXPECT_EQ(seen.Periods.SecondAfter, EncodeDayNumber(1, 7, 2026));
  EXPECT_EQ(ShellSettings.PeriodOptions.PeriodKind, 2);
  // Storing told the program.
  for (uint32_t n : {50666u, 50054u, 45005u}) EXPECT_NE(std::find(Notices.begin(), Notices.end(), n), Notices.end());
}

// Opened with a kind other than 4 the page shows the period that kind
// yields, whatever the record's second period holds; kind 0 shows none.
TEST_F(SettingsDialogTest, ThePeriodsPageOpensWithTheDatesItsKindYields) {
  const struct {
    uint16_t Kind;
    DayNumber First, After;
  } cases[] = {{2, EncodeDayNumber(1, 4, 2026), EncodeDayNumber(1, 7, 2026)}, {0, 0xFFFF, 0xFFFF}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Kind);
    ShellSettings.PeriodOptions.PeriodKind = c.Kind;
    // Dates from 2021 cannot come out of the 2026 working date, so a page that merely showed the
    // stored period would be caught.
    ShellSettings.PeriodOptions.SecondFirst = EncodeDayNumber(3, 3, 2021);
    ShellSettings.PeriodOptions.SecondAfter = EncodeDayNumber(9, 9, 2021);
    TSettingsRecord seen{};
    DialogAnswer answer(IDCANCEL, [&](TDialog& d) {
      TDialog& page = *Settings(d).Pages->CurrentPage;
      // Reads the controls back into the record, so the comparison is with what the page shows and
      // not with what was loaded.
      page.TransferAll(tdGetData);
      seen = *SettingsRecord;
    });
    EXPECT_FALSE(RunSettingsDialog(6, nullptr));
    ASSERT_TRUE(answer.Seen);
    EXPECT_EQ(seen.Periods.SecondFirst, c.First);
    EXPECT_EQ(seen.Periods.SecondAfter, c.After);
  }
}

TEST_F(SettingsDialogTest, JournalPagePrefersThePaneWhenBothAreStored) {
  ShellSettings.JournalOptions.Flags |= 0x4000 | 0x8000;  // record bits 0x20 and 0x40
  DialogAnswer answer(IDCANCEL, [](TDialog& d) {
    TTabPageList& pages = *Settings(d).Pages;
    pages.SelectPage(3);
    ASSERT_NE(pages.CurrentPage, nullptr);
    auto groups = PageChildren<TButtonGroup>(*pages.CurrentPage);
    ASSERT_FALSE(groups.empty());
    TButtonGroup& shown = *groups[0];
    // Both bits went in, and of the mask 0x60 only 0x40 may remain. Item n of the group stands for
    // bit n: item 5 is 0x20, now disabled, and item 6 is 0x40.
    EXPECT_EQ(shown.GetData() & 0x60, 0x40);
    EXPECT_FALSE(IsWindowEnabled(shown.ItemHandle(5)));
    EXPECT_TRUE(IsWindowEnabled(shown.ItemHandle(6)));
    // The row highlight lists on consecutive lines: no caption lies on a list.
    auto lists = PageChildren<TComboField>(*pages.CurrentPage);
    ASSERT_EQ(lists.size(), 2u);
    // Tests each caption against both lists, its own included. The rectangles are all in screen
    // coordinates, and IntersectRect reports no overlap when they merely touch at an edge.
    for (TComboField* list : lists) {
      ASSERT_TRUE(list->Label && list->Label->HWnd);
      RECT caption{};
      GetWindowRect(list->Label->HWnd, &caption);
      for (TComboField* other : lists) {
        RECT box{}, overlap{};
        GetWindowRect(other->HWnd, &box);
        EXPECT_FALSE(IntersectRect(&overlap, &caption, &box));
      }
    }
  });
  // The page settled on one bit in its own data; the two live bits, together 0xC000, must both
  // survive the Cancel.
  EXPECT_FALSE(RunSettingsDialog(3, nullptr));
  // Cancel keeps the live options.
  EXPECT_EQ(ShellSettings.JournalOptions.Flags & 0xC000, 0xC000);
}

TEST_F(SettingsDialogTest, NumberSamplesFollowGroupingAndFixedDecimals) {
  ShellSettings.NumberFormatOptions.Flags = 0x08;  // no grouping, free decimals
  DialogAnswer answer(IDCANCEL, [](TDialog& d) {
    TTabPageList& pages = *Settings(d).Pages;
    pages.SelectPage(1);
    ASSERT_NE(pages.CurrentPage, nullptr);
    TDialog& page = *pages.CurrentPage;
    auto samples = PageChildren<TNumberSampleField>(page);
    ASSERT_EQ(samples.size(), 2u);
    auto text = [](TNumberSampleField* f) {
      char t[64] = {};
      GetWindowTextA(f->HWnd, t, sizeof t);
      return std::string(t);
    };
    EXPECT_EQ(text(samples[0]), "1234.56");
    EXPECT_FALSE(samples[1]->FixedPoint());
    TButtonGroup& flags = *PageChildren<TButtonGroup>(page).at(0);
    // Turns on grouping (0x01) and fixed decimals (0x20) together; the samples are checked after
    // UpdateControls has run with the new flags.
    flags.SetData(uint16_t(flags.GetData() | 0x01 | 0x20));
    page.UpdateControls();
    EXPECT_TRUE(samples[0]->Grouping);
    EXPECT_NE(text(samples[0]), "1234.56");  // a group separator now
    EXPECT_TRUE(samples[1]->FixedPoint());
    long double value = 0;
    ASSERT_TRUE(samples[1]->GetValue(value));
    // 1234.56 has no exact binary form, hence the tolerance.
    EXPECT_NEAR(double(value), 1234.56, 1e-9);
    // A number typed into a sample gives way to the sample's own at the
    // next change.
    SetWindowTextA(samples[0]->HWnd, "777");
    // Clears grouping alone and leaves 0x20 set, so the text returns to 1234.56 with fixed
    // decimals still on.
    flags.SetData(uint16_t(flags.GetData() & ~0x01));
    page.UpdateControls();
    EXPECT_EQ(text(samples[0]), "1234.56");
    // The samples edit nothing.
    EXPECT_EQ(samples[0]->DataSize(), 0);
  });
  EXPECT_FALSE(RunSettingsDialog(1, nullptr));
}

TEST_F(SettingsDialogTest, CancelAfterTableEditsAsksAndNoKeepsTheDialog) {
  DialogAnswer answer(IDCANCEL, [](TDialog& d) {
    // Sets the change flags directly in place of real table edits. With one flag set, a No refuses
    // the cancel after a single question; with both set and Yes as the reply, the two questions
    // come in order, menus before hooks.
    UserMenusChanged = true;
    BoxReply = IDNO;
    EXPECT_FALSE(d.CanCancel());
    ASSERT_EQ(BoxTexts.size(), 1u);
    EXPECT_EQ(BoxTexts[0], LoadResString(14893).Str());
    AppHooksChanged = true;
    BoxReply = IDYES;
    BoxTexts.clear();
    EXPECT_TRUE(d.CanCancel());
    EXPECT_EQ(BoxTexts, (std::vector<std::string>{LoadResString(14893).Str(), LoadResString(22260).Str()}));
    // BoxReply stays at IDYES, so a question asked when the dialog itself is cancelled afterwards
    // does not keep it open.
    BoxTexts.clear();
  });
  EXPECT_FALSE(RunSettingsDialog(0, nullptr));
  EXPECT_TRUE(Notices.empty());
}

TEST_F(SettingsDialogTest, EveryPageShown) {
  DialogAnswer answer(IDCANCEL, [](TDialog& d) {
    TTabPageList& pages = *Settings(d).Pages;
    // Selection counts from 0 and the picture names from 1: index 0 is saved as
    // settings_page_1.bmp.
    for (int i = 0; i < kSettingsPageCount; ++i) {
      pages.SelectPage(i);
      EXPECT_EQ(pages.SelectedIndex(), i);
      const std::string name = "settings_page_" + std::to_string(i + 1) + ".bmp";
      SaveDialogPictureIfAsked(d.HWnd, name.c_str());
    }
  });
  RunSettingsDialog(0, nullptr);
  EXPECT_TRUE(answer.Seen);
}

// Kept at namespace scope so that the captureless lambdas set as AppPrivateIniNameQuery can read
// it. It must be filled before the hook table is loaded.
std::string g_privateIni;

TEST_F(SettingsDialogTest, HookPageBindsAndClearsRoutinesSavedAfterOk) {
  char temp[MAX_PATH];
  GetTempPathA(MAX_PATH, temp);
  g_privateIni = std::string(temp) + "LVHOOKS.INI";
  // A run that broke off early may have left its file behind, and old entries would spoil the
  // checks of unbound hooks.
  DeleteFileA(g_privateIni.c_str());
  WritePrivateProfileStringA("AppFunctions", "DoneFunc", "[\"old\"].Finish", g_privateIni.c_str());
  IniNameQuery savedPrivate = AppPrivateIniNameQuery;
  AppPrivateIniNameQuery = [](ShortStr& name) { name = ShortStr(g_privateIni); };
  // The table is dropped and loaded again once the query points at the temporary file, so that it
  // holds the entry written above.
  UnloadAppHooks();
  LoadAppHookTable();

  DialogAnswer answer(IDOK, [](TDialog& d) {
    auto* page = dynamic_cast<TAppHooksPage*>(Settings(d).Pages->CurrentPage);
    ASSERT_NE(page, nullptr);
    TAppHooksList* list = page->Window->List();
    ASSERT_EQ(list->RowCount(), AppHookCount);
    // Cells are addressed by column, then row: column 1 is the library, column 2 the routine, row
    // 0 InitFunc and row 1 DoneFunc. An unbound hook shows a dash.
    EXPECT_EQ(TableViewShownCellText(list, 1, 1).Str(), "old");
    EXPECT_EQ(TableViewShownCellText(list, 1, 0).Str(), "-");
    EXPECT_FALSE(list->CommandEnabled(cmNewRow));
    EXPECT_FALSE(list->CommandEnabled(cmDeleteSelection));  // the first hook has none
    {
      // The edit command opens a second dialog from within the first, so its answer has to be in
      // place before DoCommand. The inner block ends that answer before the list is used further.
      DialogAnswer hook(IDOK, [](TDialog& h) {
        auto& dialog = dynamic_cast<TAppHookDialog&>(h);
        SaveDialogPictureIfAsked(h.HWnd, "app_hook_dialog.bmp");
        dialog.Library->SetText(ShortStr("tools"));
        dialog.Routine->SetText(ShortStr("Start"));
      });
      uint16_t command = cmEditRow;
      list->DoCommand(command);
      EXPECT_TRUE(hook.Seen);
    }
    EXPECT_EQ(TableViewShownCellText(list, 2, 0).Str(), "Start");
    // Moves to the DoneFunc row first, as the delete acts on the current row. The row itself stays
    // and shows a dash.
    TableViewGoTo(list, 0, 1);
    uint16_t command = cmDeleteSelection;
    list->DoCommand(command);
    EXPECT_EQ(TableViewShownCellText(list, 1, 1).Str(), "-");
    EXPECT_TRUE(AppHooksChanged);
  });
  EXPECT_TRUE(RunSettingsDialog(10, nullptr));
  ASSERT_TRUE(answer.Seen);
  char value[256] = {};
  GetPrivateProfileStringA("AppFunctions", "InitFunc", "", value, sizeof value, g_privateIni.c_str());
  EXPECT_STREQ(value, "[\"tools\"].Start");
  // The default "x" tells a missing key from an empty one: the test passes only if DoneFunc is
  // still in the file with an empty value.
  GetPrivateProfileStringA("AppFunctions", "DoneFunc", "x", value, sizeof value, g_privateIni.c_str());
  EXPECT_STREQ(value, "");
  // The table was read again from what was saved.
  ASSERT_NE(GetAppHookEntry(HookInit), nullptr);
  EXPECT_EQ(GetAppHookEntry(HookDone), nullptr);
  UnloadAppHooks();
  AppPrivateIniNameQuery = savedPrivate;
  DeleteFileA(g_privateIni.c_str());
}

// Cancel without an edit of the tables still reads the hooks again: a
// routine written into the file while the dialog was open is bound after it.
TEST_F(SettingsDialogTest, CancelWithoutTableEditsStillReadsTheHooksAgain) {
  char temp[MAX_PATH];
  GetTempPathA(MAX_PATH, temp);
  g_privateIni = std::string(temp) + "LVHOOKS2.INI";
  DeleteFileA(g_privateIni.c_str());
  IniNameQuery savedPrivate = AppPrivateIniNameQuery;
  AppPrivateIniNameQuery = [](ShortStr& name) { name = ShortStr(g_privateIni); };
  UnloadAppHooks();
  LoadAppHookTable();
  // The hook must be unbound at the start, or finding it bound at the end would prove nothing.
  ASSERT_EQ(GetAppHookEntry(HookDone), nullptr);

  DialogAnswer answer(IDCANCEL, [](TDialog&) {
    WritePrivateProfileStringA("AppFunctions", "DoneFunc", "[\"tools\"].Finish", g_privateIni.c_str());
  });
  EXPECT_FALSE(RunSettingsDialog(0, nullptr));
  ASSERT_TRUE(answer.Seen);
  // Shows that the new binding came from reading the file again and not from an edit made in the
  // dialog.
  EXPECT_FALSE(AppHooksChanged);
  EXPECT_NE(GetAppHookEntry(HookDone), nullptr);
  // Drops the bindings read from the temporary file before the saved query is put back, so they do
  // not carry over into later tests.
  UnloadAppHooks();
  AppPrivateIniNameQuery = savedPrivate;
  DeleteFileA(g_privateIni.c_str());
}

}  // namespace
