// Settings that take effect: switched through the settings dialog and
// observed where they act (a dialog's Enter key, where work streams go,
// the table views' print marks).
#include <gtest/gtest.h>

#include <windows.h>

#include "app/settings_dialog.h"
#include "app/settings_effects.h"
#include "app/settings_pages.h"
#include "core/buf_file_stream.h"
#include "core/global_memory_stream.h"
#include "core/work_streams.h"
#include "reports/table_view.h"
#include "settings_fixture.h"
#include "tests/blanks/dialog_answer.h"
#include "tests/ui/dialog_fixtures.h"
#include "ui/controls.h"
#include "ui/grid_controls.h"
#include "ui/list_fields.h"

namespace {

constexpr int kGeneralPage = 0;
constexpr int kJournalPage = 3;
constexpr int kInterfacePage = 7;

class SettingsEffectsTest : public SettingsFixture {
 protected:
  void SetUp() override {
    SettingsFixture::SetUp();
    savedMode = WorkStreamMode();
  }
  void TearDown() override {
    SetWorkStreamMode(savedMode);
    TableViewOptions = TTableViewOptions{};
    SettingsFixture::TearDown();
  }

  // OK on the settings dialog after the dialogs' group of the interface
  // page and the work-stream radios of page 1 took these values.
  static void StoreThroughTheDialog(uint16_t interfaceByte, uint16_t workStreamMode) {
    DialogAnswer answer(IDOK, [&](TDialog& d) {
      TButtonGroup* dialogs = GroupCaptioned(d, kInterfacePage, 15083);
      ASSERT_NE(dialogs, nullptr);
      dialogs->SetData(interfaceByte);
      TButtonGroup* modes = FirstGroup(d, kGeneralPage);
      ASSERT_NE(modes, nullptr);
      modes->SetData(workStreamMode);
    });
    EXPECT_TRUE(RunSettingsDialog(kGeneralPage, nullptr));
    EXPECT_TRUE(answer.Seen);
  }

  static TButtonGroup* GroupCaptioned(TDialog& d, int page, uint16_t caption) {
    TTabPageList& pages = *dynamic_cast<TSettingsDialog&>(d).Pages;
    pages.SelectPage(page);
    const std::string wanted = ShownCaption(LoadResString(caption).Str().c_str());
    TButtonGroup* found = nullptr;
    if (pages.CurrentPage)
      pages.CurrentPage->ForEachChild([&](TWindowBase* child) {
        auto* group = dynamic_cast<TButtonGroup*>(child);
        char text[128] = {};
        if (group && !found && GetWindowTextA(group->HWnd, text, sizeof text) && wanted == text) found = group;
      });
    return found;
  }

  static TButtonGroup* FirstGroup(TDialog& d, int page) {
    TTabPageList& pages = *dynamic_cast<TSettingsDialog&>(d).Pages;
    pages.SelectPage(page);
    TButtonGroup* found = nullptr;
    if (pages.CurrentPage)
      pages.CurrentPage->ForEachChild([&](TWindowBase* child) {
        if (!found) found = dynamic_cast<TButtonGroup*>(child);
      });
    return found;
  }

  // Enter in the first of three fields: true when the focus went on to the
  // second field, false when the dialog closed.
  static bool EnterMovesOn() {
    auto* d = TDialog::CreateBuilt<ScriptedDialog>(nullptr, 30, 6, "enter", bkBottom);
    TEditControl* fields[3] = {};
    RECT r{};
    for (int i = 0; i < 3; ++i) {
      d->GridRect(2, 1 + 2 * i, 20, 1, false, r);
      fields[i] = new TEditControl(d, kAutoControlId, "", r.left, r.top, r.right - r.left, r.bottom - r.top, 20, false);
      d->AddControl(fields[i], nullptr);
    }
    d->AddStandardButtons(sbOk | sbCancel);
    bool moved = false;
    d->Steps = {[&](ScriptedDialog&) {
                  SetFocus(fields[0]->HWnd);
                  PostKey(VK_RETURN);
                },
                [](ScriptedDialog&) {},  // the focus moves by a message the key posted
                [&](ScriptedDialog& self) {
                  moved = GetFocus() == fields[1]->HWnd;
                  self.EndModal(IDCANCEL);
                }};
    const int result = d->Execute();
    DisposeObject(d);
    EXPECT_EQ(result, moved ? IDCANCEL : IDOK);
    return moved;
  }

  uint8_t savedMode = 1;
};

TEST_F(SettingsEffectsTest, EnterAndWorkStreamsFollowTheDialog) {
  struct Case {
    uint16_t interfaceByte;
    uint16_t mode;
    bool enterMoves;
  };
  for (const Case& c : {Case{kInterfaceEnterMovesFocus, 2, true}, Case{0, 0, false}}) {
    StoreThroughTheDialog(c.interfaceByte, c.mode);
    EXPECT_EQ(ShellSettings.ProgramOptions.InterfaceByte, c.interfaceByte);
    EXPECT_EQ(EnterMovesOn(), c.enterMoves) << c.interfaceByte;

    EXPECT_EQ(ShellSettings.StartOptions[3] & 3, c.mode);
    TBaseStream* stream = CreateWorkStream(10, 0);
    ASSERT_NE(stream, nullptr);
    if (c.mode == 2)
      EXPECT_NE(dynamic_cast<TBufFileStream*>(stream), nullptr);  // a temporary file first
    else
      EXPECT_NE(dynamic_cast<TGlobalMemoryStream*>(stream), nullptr);
    DisposeObject(stream);
  }
}

// The two row styles of the journal page mark the table views' cells when
// printed: the first the blue cells, the second the green ones.
TEST_F(SettingsEffectsTest, RowStylesOfTheJournalPageBecomeThePrintMarks) {
  struct Case {
    int first, second;
  };
  for (const Case& c : {Case{1, 2}, Case{2, 0}, Case{0, 1}}) {
    DialogAnswer answer(IDOK, [&](TDialog& d) {
      TTabPageList& pages = *dynamic_cast<TSettingsDialog&>(d).Pages;
      pages.SelectPage(kJournalPage);
      ASSERT_NE(pages.CurrentPage, nullptr);
      std::vector<TComboField*> lists;
      pages.CurrentPage->ForEachChild([&](TWindowBase* child) {
        if (auto* list = dynamic_cast<TComboField*>(child)) lists.push_back(list);
      });
      ASSERT_EQ(lists.size(), 2u);
      SendMessageA(lists[0]->HWnd, CB_SETCURSEL, WPARAM(c.first), 0);
      SendMessageA(lists[1]->HWnd, CB_SETCURSEL, WPARAM(c.second), 0);
    });
    EXPECT_TRUE(RunSettingsDialog(kGeneralPage, nullptr));
    EXPECT_TRUE(answer.Seen);
    EXPECT_EQ(ShellSettings.Head.TableStyleA, c.first);
    EXPECT_EQ(ShellSettings.Head.TableStyleB, c.second);
    EXPECT_EQ(TableViewOptions.BluePrintMark, c.first);
    EXPECT_EQ(TableViewOptions.GreenPrintMark, c.second);
  }
  // At start-up the stored styles are handed over the same way.
  ShellSettings.Head.TableStyleA = 2;
  ShellSettings.Head.TableStyleB = 1;
  ApplyTableStyles();
  EXPECT_EQ(TableViewOptions.BluePrintMark, 2);
  EXPECT_EQ(TableViewOptions.GreenPrintMark, 1);
}

}  // namespace
