// The menu setup on the settings dialog's menu page: the levels of its list,
// the entry and favourite dialogs, and the menu files written after OK.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "accounting/user_table.h"
#include "app/data_folders.h"
#include "app/menu_files.h"
#include "app/settings_dialog.h"
#include "app/settings_page_menus.h"
#include "app/shell_options.h"
#include "blanks/dialogs/library_routine_chooser.h"
#include "blanks/dialogs/source_name_field.h"
#include "core/message_box.h"
#include "core/res_text.h"
#include "menu_test_support.h"
#include "reports/table_view.h"
#include "tests/blanks/dialog_answer.h"
#include "tests/ui/window_picture.h"
#include "ui/input_fields.h"
#include "ui/list_fields.h"
#include "ui/tab_page_list.h"

using namespace menu_test;

namespace {

int g_answer = IDYES;
int WINAPI AnswerBox(HWND, LPCSTR text, LPCSTR, UINT) {
  Boxes.push_back(text ? text : "");
  return g_answer;
}

std::string Kw(uint8_t kind) { return LoadResString(MenuKindKeywordId(kind)).Str(); }
std::string Cell(TTableView* view, int column, int row) { return TableViewShownCellText(view, column, row).Str(); }

void SelectKind(TMenuEntryDialog& dialog, int kind) {
  SendMessageA(dialog.Kind->HWnd, CB_SETCURSEL, WPARAM(kind), 0);
  dialog.UpdateControls();
}

// Runs a list command whose dialog the step answers.
void RunWithAnswer(TMenuSetupList* list, uint16_t command, int answer, DialogAnswer::Step step) {
  DialogAnswer dialog(answer, std::move(step));
  list->DoCommand(command);
  EXPECT_TRUE(dialog.Seen);
}

class MenuSetupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitLocaleModule();
    saved = BoxFunction;
    BoxFunction = &AnswerBox;
    Boxes.clear();
    g_answer = IDYES;
    ShellSettings = TShellSettings{};
    folder = TempFolder("lv_menu_setup");
    savedUi = Folders.UiConfig;
    Folders.UiConfig = ShortStr(folder);
    for (const char* name : {"LVUSRMNU.INI", "LVFAVOR.INI", "LVHLPMNU.INI", "LVDEVMNU.INI", "LVMENU.INI"})
      DeleteFileA((folder + "\\" + name).c_str());
    users = std::make_unique<TUserTable>(0, 0);
    users->CurrentUser = std::make_unique<TUserRecord>("Ivanov");
    users->CurrentUser->UserFlags = 0x10005;
    UsersTable = users.get();
    FreeUserMenus();
    ReloadMenuLayout();
  }
  void TearDown() override {
    UsersTable = nullptr;
    FreeUserMenus();
    Folders.UiConfig = savedUi;
    ReloadMenuLayout();
    BoxFunction = saved;
  }
  std::string File(const char* name) { return folder + "\\" + name; }
  std::unique_ptr<TUserTable> users;
  MessageBoxFunction saved = nullptr;
  std::string folder;
  ShortStr savedUi;
};

TMenuSetupList* SetupList(TDialog& settings) {
  auto* page = dynamic_cast<TUserMenusPage*>(dynamic_cast<TSettingsDialog&>(settings).Pages->CurrentPage);
  return page && page->Window ? page->Window->List() : nullptr;
}

}  // namespace

TEST_F(MenuSetupTest, LevelsDialogsAndTheMenuFilesAfterOk) {
  ASSERT_TRUE(WriteMenuFileLines(ShortStr(File("LVUSRMNU.INI")),
                                 {A("[\"Отчёты\",") + Kw(kMenuSubmenu) + ",",
                                  A(" [\"Сальдо\",") + Kw(kMenuOpenBlank) + ",\"SALDO.BLW\"]",
                                  A(" [\"Касса\",") + Kw(kMenuOpenBlank) + ",\"KASSA.BLW\"]",
                                  A(" [\"Банк\",") + Kw(kMenuOpenBlank) + ",\"BANK.BLW\"]]",
                                  A("[\"Блокнот\",") + Kw(kMenuCommandLine) + ",\"notepad.exe\"]"}));
  const std::string longCaption = A("Очень длинное название избранного бланка");
  ASSERT_TRUE(WriteMenuFileLines(ShortStr(File("LVFAVOR.INI")), {"[\"" + longCaption + "\",\"KASSA.BLW\"]"}));

  DialogAnswer settings(IDOK, [&](TDialog& d) {
    TMenuSetupList* list = SetupList(d);
    ASSERT_NE(list, nullptr);
    // Without custom menus: the user, favourites, help and developer menus.
    EXPECT_EQ(list->RowCount(), 4);
    EXPECT_EQ(Cell(list, 0, 1), LoadResString(14866).Str());

    ASSERT_TRUE(TableViewEnterLevel(list, 0));
    EXPECT_EQ(list->MenuLevel, kSetupEntries);
    ASSERT_EQ(list->RowCount(), 2);
    EXPECT_TRUE(list->IsFolderRow(0));
    EXPECT_EQ(Cell(list, 2, 0), "");

    // A new separator has no texts and shows "---".
    RunWithAnswer(list, cmNewRow, IDOK, [](TDialog& e) {
      auto& entry = dynamic_cast<TMenuEntryDialog&>(e);
      entry.Caption->SetText(ShortStr("x"));
      SaveDialogPictureIfAsked(e.HWnd, "menu_entry_dialog.bmp");
      SelectKind(entry, kMenuSeparator);
      EXPECT_TRUE(entry.Caption->GetText().Empty());
    });
    ASSERT_EQ(list->RowCount(), 3);
    EXPECT_EQ(Cell(list, 0, 2), "---");
    EXPECT_EQ(Cell(list, 2, 2), "");
    EXPECT_TRUE(list->Changed);
    SaveDialogPictureIfAsked(d.HWnd, "menu_setup_entries.bmp");

    // An entry without a caption is refused and the dialog stays.
    RunWithAnswer(list, cmNewRow, IDCANCEL, [](TDialog& e) {
      auto& entry = dynamic_cast<TMenuEntryDialog&>(e);
      EXPECT_FALSE(entry.StoreRecord());
    });
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0], LoadResString(14888).Str());
    EXPECT_EQ(list->RowCount(), 3);

    // Changing the submenu to a blank asks; No keeps it with its entries.
    Boxes.clear();
    g_answer = IDNO;
    TableViewGoTo(list, 0, 0);
    RunWithAnswer(list, cmEditRow, IDOK, [](TDialog& e) {
      SelectKind(dynamic_cast<TMenuEntryDialog&>(e), kMenuOpenBlank);
    });
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_NE(Boxes[0].find(A("\"Отчёты\"")), std::string::npos);
    ASSERT_EQ(UserMenus().User[0].Kind, kMenuSubmenu);
    EXPECT_EQ(UserMenus().User[0].Items.size(), 3u);

    // The submenu is entered, then back to the menus and on to the favourites.
    ASSERT_TRUE(TableViewEnterLevel(list, 0));
    EXPECT_EQ(list->RowCount(), 3);
    TableViewLeaveLevel(list);
    TableViewLeaveLevel(list);
    EXPECT_EQ(list->MenuLevel, kSetupMenus);
    EXPECT_EQ(list->RowCount(), 4);
    ASSERT_TRUE(TableViewEnterLevel(list, 1));
    EXPECT_EQ(list->MenuLevel, kSetupFavourites);
    ASSERT_EQ(list->RowCount(), 1);
    TableViewGoTo(list, 0, 0);
    RunWithAnswer(list, cmEditRow, IDCANCEL, [&](TDialog& e) {
      SaveDialogPictureIfAsked(e.HWnd, "favourite_dialog.bmp");
      EXPECT_EQ(dynamic_cast<TFavouriteDialog&>(e).Caption->GetText().Str(), longCaption.substr(0, 30));
    });
  });
  EXPECT_TRUE(RunSettingsDialog(9, nullptr));
  ASSERT_TRUE(settings.Seen);

  TUserMenu written;
  LoadUserMenuFile(ShortStr(File("LVUSRMNU.INI")), written, kUserMenuBase);
  ASSERT_EQ(written.size(), 3u);
  EXPECT_EQ(written[0].Items.size(), 3u);
  EXPECT_EQ(written[2].Kind, kMenuSeparator);
}

namespace {

bool PickToolsLibrary(TWindowBase*, std::string& path) {
  path = "C:\\Other\\tools.lvl";
  return true;
}

bool PickRecalc(TWindowBase*, const std::string&, std::uint32_t, TLibraryRoutineInfo& info, std::uint16_t,
                const std::string&) {
  info.Name = "Recalc";
  return true;
}

}  // namespace

// The command's button of a library call entry picks a library and a routine:
// the call text becomes the command and the routine the empty caption.
TEST_F(MenuSetupTest, TheCommandButtonOfALibraryCallPicksTheRoutine) {
  const auto savedFile = LibrarySourceFileChooser;
  const auto savedRoutine = ChooseLibraryRoutine;
  LibrarySourceFileChooser = &PickToolsLibrary;
  ChooseLibraryRoutine = &PickRecalc;
  struct Case {
    int Kind;
    const char* Caption;
    std::string Command, CaptionAfter;
  } const cases[] = {
      {kMenuProgramByName, "", "[\"C:\\OTHER\\TOOLS.LVL\"].Recalc", "Recalc"},
      {kMenuProgramByName, "Mine", "[\"C:\\OTHER\\TOOLS.LVL\"].Recalc", "Mine"},
      {kMenuCommandLine, "", "typed", ""},  // no picker for this kind
  };
  DialogAnswer settings(IDCANCEL, [&](TDialog& d) {
    TMenuSetupList* list = SetupList(d);
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(TableViewEnterLevel(list, 0));
    for (const Case& c : cases) {
      RunWithAnswer(list, cmNewRow, IDCANCEL, [&](TDialog& e) {
        auto& entry = dynamic_cast<TMenuEntryDialog&>(e);
        SelectKind(entry, c.Kind);
        entry.Caption->SetText(ShortStr(c.Caption));
        entry.Command->SetText(ShortStr("typed"));
        entry.Command->RunButton();
        EXPECT_EQ(entry.Command->GetText().Str(), c.Command) << c.Kind;
        EXPECT_EQ(entry.Caption->GetText().Str(), c.CaptionAfter) << c.Kind;
      });
    }
  });
  RunSettingsDialog(9, nullptr);
  LibrarySourceFileChooser = savedFile;
  ChooseLibraryRoutine = savedRoutine;
  EXPECT_TRUE(settings.Seen);
}
