// The menu files: reading, numbering, finding, writing back; the user
// accelerators; the menus in the real menu bar and their rebuild; the
// toolbar definitions; the recent lists.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "app/accounting_app.h"
#include "app/command_switches.h"
#include "app/data_folders.h"
#include "app/ext_actions.h"
#include "app/main_menu.h"
#include "app/main_window.h"
#include "app/menu_files.h"
#include "app/menu_operations.h"
#include "app/program_block.h"
#include "app/recent_lists.h"
#include "app/shell_options.h"
#include "app/shell_services.h"
#include "app/startup_sequence.h"
#include "app/toolbar_defs.h"
#include "app/user_menu_nodes.h"
#include "core/message_box.h"
#include "core/res_text.h"
#include "menu_test_support.h"
#include "tests/failing_writes.h"

using namespace menu_test;

namespace {

// The keyword of a kind comes from the string resources, so the expected lines follow the loaded
// language. InitLocaleModule must have run before the first call.
std::string Kw(uint8_t kind) { return LoadResString(MenuKindKeywordId(kind)).Str(); }

// A menu file in the canonical form the program writes.
std::vector<std::string> SampleMenu() {
  return {"[" + Kw(kMenuSeparator) + "]",
          A("[\"Отчёты\",") + Kw(kMenuSubmenu) + ",",
          A(" [\"Сальдо\",") + Kw(kMenuOpenBlank) + ",\"SALDO.BLW\"]",
          A(" [\"Архив сальдо\",") + Kw(kMenuOpenArchive) + ",\"SALDO\"]]",
          A("[\"Расчёт|Ctrl+Shift+F5\",") + Kw(kMenuProgramByName) + ",\"lib\",\"run\"]",
          A("[\"Блокнот\",") + Kw(kMenuCommandLine) + ",\"notepad.exe \"\"a b.txt\"\"\"]"};
}

// Reads and writes menu lines without starting the application. Message boxes go to RecordBox,
// which fills Boxes, and the former function is put back after each test, as BoxFunction is shared
// by the whole program.
class MenuFileLines : public ::testing::Test {
 protected:
  void SetUp() override {
    saved = BoxFunction;
    BoxFunction = &RecordBox;
    Boxes.clear();
    InitLocaleModule();  // the keywords are the locale module's
  }
  void TearDown() override { BoxFunction = saved; }
  MessageBoxFunction saved = nullptr;
};

}  // namespace

TEST_F(MenuFileLines, EntriesAreNumberedInFileOrderFoundByNumberAndWrittenBackEqual) {
  TUserMenu list;
  std::vector<std::string> problems;
  // The result is the last number given out, not a count: six entries from 37701 on end at 37706.
  // Submenus take a number as well, and their items are numbered before the entry that follows the
  // submenu.
  uint16_t last = ParseUserMenuLines(SampleMenu(), "LVUSRMNU.INI", list, kUserMenuBase, &problems);
  EXPECT_TRUE(problems.empty());
  EXPECT_EQ(last, 37706);
  // Four top-level entries come from six lines, since the two items of the submenu are held in its
  // own Items.
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(list[0].Kind, kMenuSeparator);
  EXPECT_EQ(list[0].CommandId, 37701);
  EXPECT_EQ(list[1].Kind, kMenuSubmenu);
  EXPECT_EQ(list[1].CommandId, 37702);
  ASSERT_EQ(list[1].Items.size(), 2u);
  EXPECT_EQ(list[1].Items[1].CommandId, 37704);
  EXPECT_EQ(list[2].CommandId, 37705);
  // The two values of a program entry are joined into one script call while reading: "lib" and
  // "run" become ["lib"].run. Writing has to take them apart again for the comparison at the end
  // of this test.
  EXPECT_EQ(list[2].Command, "[\"lib\"].run");
  EXPECT_EQ(list[3].Command, "notepad.exe \"a b.txt\"");

  // The search goes down into submenus: 37704 is the second item of list[1]. The submenu itself is
  // found by 37702, while the numbers just outside 37701 to 37706 give null.
  const TUserMenuItem* found = FindUserMenuItem(list, 37704);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->Command, "SALDO");
  EXPECT_EQ(FindUserMenuItem(list, 37702), &list[1]);
  EXPECT_EQ(FindUserMenuItem(list, 37707), nullptr);
  EXPECT_EQ(FindUserMenuItem(list, 37700), nullptr);

  EXPECT_EQ(UserMenuLines(list), SampleMenu());
}

// A menu file written with each file step failing in turn: the old menus
// whole or the new ones, never a file cut short.
TEST_F(MenuFileLines, AMenuFileWrittenWithEachStepFailingIsTheOldOrTheNewWhole) {
  char temp[MAX_PATH] = {};
  GetTempPathA(MAX_PATH, temp);
  const std::string path = std::string(temp) + "lv_menu_swap.INI", model = std::string(temp) + "lv_menu_model.INI";
  // The files are compared as raw bytes, so a difference in line ends or a missing last byte
  // counts too.
  auto bytesOf = [](const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
  const std::vector<std::string> old{SampleMenu()[0]};
  // The model file is written with no step failing, once with the old and once with the new menu,
  // which gives the two contents allowed for the file under test.
  ASSERT_TRUE(WriteMenuFileLines(ShortStr(model), old));
  const std::string oldBytes = bytesOf(model);
  ASSERT_TRUE(WriteMenuFileLines(ShortStr(model), SampleMenu()));
  const std::string newBytes = bytesOf(model);
  // The first function puts the old menu in place, the second writes the new one over it and the
  // third judges the result. The ASSERT_TRUE inside the first leaves only that lambda when it
  // fails, not the test.
  const int steps = failing_writes::EachStepFailingInTurn(
      [&] { ASSERT_TRUE(WriteMenuFileLines(ShortStr(path), old)); },
      [&] { return WriteMenuFileLines(ShortStr(path), SampleMenu()); },
      [&](bool succeeded, bool stepFailed) {
        // The result must match what happened to the file: a failed step has to be returned as a
        // failure and leave the old bytes, and a reported success has to mean the new bytes.
        EXPECT_EQ(succeeded, !stepFailed) << failing_writes::failed;
        EXPECT_EQ(bytesOf(path), succeeded ? newBytes : oldBytes) << failing_writes::failed;
      });
  EXPECT_EQ(steps, 2);  // the new file beside, then the swap
  DeleteFileA(path.c_str());
  DeleteFileA(model.c_str());
}

TEST_F(MenuFileLines, AMalformedEntryIsToldAndKeptAndTheRestIsStillRead) {
  std::vector<std::string> lines = SampleMenu();
  lines.insert(lines.begin() + 1, A("[\"Без вида\",\"X\"]"));
  lines.insert(lines.begin() + 1, "; a comment line");
  TUserMenu list;
  std::vector<std::string> problems;
  ParseUserMenuLines(lines, "LVUSRMNU.INI", list, kUserMenuBase, &problems);
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_NE(problems[0].find("LVUSRMNU.INI"), std::string::npos) << problems[0];
  EXPECT_NE(problems[0].find(" 3"), std::string::npos) << problems[0];
  // The five are the separator, the unread line, the submenu, the program and the command line, so
  // the unread line keeps its place between its neighbours.
  ASSERT_EQ(list.size(), 5u);  // the unread line stays among the entries
  EXPECT_EQ(list[1].Kind, kMenuUnreadLine);
  EXPECT_EQ(list[4].Kind, kMenuCommandLine);
  // Nothing is lost on saving: only the comment line, which is no entry.
  std::vector<std::string> expected = lines;
  // Index 1 is the comment line, the last one inserted. The malformed line behind it stays in the
  // expected text and must come back unchanged.
  expected.erase(expected.begin() + 1);
  EXPECT_EQ(UserMenuLines(list), expected);
  // The unread line is neither shown nor run.
  EXPECT_EQ(FindUserMenuItem(list, list[1].CommandId), nullptr);
  // Four nodes come from five entries, as the unread line gives none.
  EXPECT_EQ(MenuItemNodes(list, kUserItemHint, kUserItemHelp, nullptr).size(), 4u);
}

TEST_F(MenuFileLines, AClosingTooManyEndsTheReadingButTheRestIsWrittenBack) {
  // The second "]" of the first line has no open submenu to close. Reading stops there, so the
  // second line is kept as an unread line although it is well formed by itself.
  std::vector<std::string> lines = {"[\"A\"," + Kw(kMenuOpenBlank) + ",\"A\"]]",
                                    "[\"B\"," + Kw(kMenuOpenBlank) + ",\"B\"]"};
  TUserMenu list;
  ParseUserMenuLines(lines, "X", list, kUserMenuBase, nullptr);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].Command, "A");
  EXPECT_EQ(list[1].Kind, kMenuUnreadLine);
  // The unread line is written back as it was, so a stray bracket does not cost the user the
  // entries behind it.
  EXPECT_EQ(UserMenuLines(list)[1], lines[1]);
}

TEST_F(MenuFileLines, ASubmenuClosedOnALineOfItsOwnGoesOnAndTwoLevelsCloseTogether) {
  // The lone "]" does not end T: b is still expected as the second item of T, next to a. The "]]]"
  // behind b then closes b, T and S together, which puts c back on the top level.
  std::vector<std::string> lines = {"[\"S\"," + Kw(kMenuSubmenu) + ",",
                                    " [\"T\"," + Kw(kMenuSubmenu) + ",",
                                    "  [\"a\"," + Kw(kMenuOpenBlank) + ",\"a\"]",
                                    "]",
                                    "  [\"b\"," + Kw(kMenuOpenBlank) + ",\"b\"]]]",
                                    "[\"c\"," + Kw(kMenuOpenBlank) + ",\"c\"]"};
  TUserMenu list;
  ParseUserMenuLines(lines, "X", list, kUserMenuBase, nullptr);
  ASSERT_EQ(list.size(), 2u);
  ASSERT_EQ(list[0].Items.size(), 1u);
  EXPECT_EQ(list[0].Items[0].Items.size(), 2u);
  // S, T, a and b take 37701 to 37704, so c gets 37705.
  EXPECT_EQ(list[1].CommandId, 37705);  // the lone "]" line takes no number
}

// A favourite has a caption, a file and, for an archive, a third value with the keyword. The last
// line lacks the comma between its values.
TEST_F(MenuFileLines, FavouritesKeepTheirArchiveFlagAndUpperCaseFiles) {
  std::vector<std::string> lines = {A("[\"Касса\",\"kassa.blw\"]"), A("[\"Старое\",\"OLD.BLW\",") + Kw(kMenuOpenArchive) + "]",
                                    A("[\"Сломано\" \"X\"]")};
  std::vector<TFavourite> list;
  std::vector<std::string> problems;
  ParseFavouriteLines(lines, "LVFAVOR.INI", list, &problems);
  // Unlike a menu list, this one gets no entry for the line that could not be read; it shows up
  // only among the problems.
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(problems.size(), 1u);
  EXPECT_EQ(list[0].File, "KASSA.BLW");
  EXPECT_TRUE(list[1].Archive);
  std::vector<std::string> written = FavouriteLines(list);
  // Only the archive line is compared with its source, because the first one comes back with its
  // file name in upper case.
  EXPECT_EQ(written[1], lines[1]);
}

TEST(UserAccelerators, TextsGiveKeysOrAreRefused) {
  // Letter case and spaces around the parts do not matter. Two keys in one text, a digit key and
  // F13 are refused, while modifiers alone are accepted with a key of 0, so a caller cannot take
  // success to mean that a key was given.
  struct Case {
    const char* text;
    bool valid;
    uint16_t flags, key;
  } cases[] = {{"Ctrl+Shift+F5", true, kKeyCtrl | kKeyShift, VK_F5},
               {" alt + x ", true, kKeyAlt, 'X'},
               {"Ctrl+PgDn", true, kKeyCtrl, VK_NEXT},
               {"Ctrl+*", true, kKeyCtrl, VK_MULTIPLY},
               {"F12", true, 0, VK_F12},
               {"Ctrl+F5+F6", false, 0, 0},
               {"Ctrl+1", false, 0, 0},
               {"F13", false, 0, 0},
               {"Ctrl+Shift", true, kKeyCtrl | kKeyShift, 0}};
  for (const Case& c : cases) {
    TAccelKey entry;
    EXPECT_EQ(ParseUserAccelerator(c.text, 37701, entry), c.valid) << c.text;
    // For a refused text only the result counts; what the entry holds then is not checked.
    if (!c.valid) continue;
    EXPECT_EQ(entry.Modifiers(), c.flags) << c.text;
    EXPECT_EQ(entry.Key, c.key) << c.text;
    EXPECT_EQ(entry.Command, 37701) << c.text;
  }
  // The parsed key is the item the accelerator table is built from.
  TAccelKey parsed;
  ASSERT_TRUE(ParseUserAccelerator("Ctrl+Shift+F5", 24330, parsed));
  ACCEL accel{};
  // ToAccel fills the Windows structure and returns the command. The flags add up to 15: FVIRTKEY
  // 1, FNOINVERT 2, FSHIFT 4 and FCONTROL 8. The key 116 is VK_F5.
  EXPECT_EQ(parsed.ToAccel(accel), 24330);
  EXPECT_EQ(accel.fVirt, 15);
  EXPECT_EQ(accel.key, 116);
  // The same F5 without Shift is another key, so the modifiers take part in the comparison.
  EXPECT_FALSE(parsed.SameKey(TAccelKey::Of(kKeyCtrl, VK_F5, 0)));
}

// ---------------------------------------------------- in the menu bar --

namespace {

// A file written by the program reads back with an empty last line, which the callers take off
// before they compare whole lists.
std::vector<std::string> ReadAll(const std::string& path) {
  std::vector<std::string> lines;
  ReadMenuFileLines(ShortStr(path), lines);
  return lines;
}

// The text stays empty when the position does not exist. A -1 from FindCommand can therefore be
// passed straight in, and the comparison fails with an empty text.
std::string ItemText(HMENU menu, int position) {
  char text[256] = {};
  GetMenuStringA(menu, UINT(position), text, sizeof text, MF_BYPOSITION);
  return text;
}

// Looks at one level only. Windows gives -1 as the ID of an item that opens a popup, so commands
// inside a nested popup are not found from here.
int FindCommand(HMENU menu, UINT command) {
  for (int i = 0; i < GetMenuItemCount(menu); ++i)
    if (GetMenuItemID(menu, i) == command) return i;
  return -1;
}

// Runs the real application on menu files in a temporary folder. A test writes its files first and
// calls Start afterwards, because the menus are built from Folders.UiConfig while the application
// is created.
class UserMenusInMenuBar : public ::testing::Test {
 protected:
  void SetUp() override {
    saved = BoxFunction;
    BoxFunction = &RecordBox;
    Boxes.clear();
    InitLocaleModule();
    ShellSettings = TShellSettings{};
    folder = TempFolder("lv_user_menus");
    savedUi = Folders.UiConfig;
    Folders.UiConfig = ShortStr(folder);
  }
  void TearDown() override {
    // The application is closed before the menus it shows are freed. The former folder is set
    // again before ReloadMenuLayout, so the layout read for later tests does not come from this
    // test's files. When a test ends before Start there is no application to close.
    if (app) {
      app->RequestClose(kCloseQuietly | kCloseNoSaveConfig);
      RunApplication(app, StartOutcome::Started);
    }
    SetCommandArguments({});
    FreeUserMenus();
    Folders.UiConfig = savedUi;
    ReloadMenuLayout();
    BoxFunction = saved;
  }
  void Start() {
    // Menus and layout held from an earlier test are dropped first, so that the new application is
    // built from the files just written.
    FreeUserMenus();
    ReloadMenuLayout();
    StartOutcome outcome;
    app = TAccountingApp::Create(outcome);
    ASSERT_NE(app, nullptr);
    ASSERT_NE(app->MainFrame(), nullptr);
  }
  std::string File(const char* name) { return folder + "\\" + name; }
  TAccountingApp* app = nullptr;
  MessageBoxFunction saved = nullptr;
  std::string folder;
  ShortStr savedUi;
};

}  // namespace

TEST_F(UserMenusInMenuBar, MenuFilesAreShownRebuiltAfterAnEditAndWrittenBackEqual) {
  std::vector<std::string> user = SampleMenu();
  ASSERT_TRUE(WriteMenuFileLines(ShortStr(File("LVUSRMNU.INI")), user));
  std::vector<std::string> custom = {A("[\"Первый\",") + Kw(kMenuTypicalOperation) + ",\"OP1\"]",
                                     "[\"---\"," + Kw(kMenuOpenBlank) + ",\"X\"]",
                                     A("[\"Третий\",") + Kw(kMenuSourceProgram) + ",\"PROG\"]"};
  ASSERT_TRUE(WriteMenuFileLines(ShortStr(File("CUSTOM0.MNU")), custom));
  // A menu file without entries still gets its popup, unlike the group that names no file.
  ASSERT_TRUE(WriteMenuFileLines(ShortStr(File("CUSTOM1.MNU")), {}));
  std::vector<std::string> favourites = {A("[\"Касса\",\"KASSA.BLW\"]")};
  ASSERT_TRUE(WriteMenuFileLines(ShortStr(File("LVFAVOR.INI")), favourites));
  WriteText(File("LVMENU.INI"),
            A("[Custom0]\r\nText=Мои отчёты\r\nFile=CUSTOM0.MNU\r\nPos=Begin\r\n") +
            A("[Custom1]\r\nText=Пустое\r\nFile=CUSTOM1.MNU\r\nPos=documents\r\n") +
            A("[Custom2]\r\nText=Без файла\r\n") + "[Reports]\r\nVisible=OFF\r\n");
  // Of the three buttons only the command line becomes a command: the separator has none, and the
  // submenu kind is not accepted on the toolbar.
  WriteText(File("LVTBAR.INI"), "[Button0]\r\nType=" + Kw(kMenuSeparator) +
                                    "\r\n[Button1]\r\nType=" + Kw(kMenuCommandLine) +
                                    A("\r\nCommand=calc.exe\r\nShortText=Calc\r\nTooltip=Калькулятор\r\n") +
                                    "[Button2]\r\nType=" + Kw(kMenuSubmenu) + "\r\nCommand=x\r\n");
  Start();
  TMainWindow* main = app->MainFrame();
  HMENU bar = GetMenu(main->HWnd);
  ASSERT_NE(bar, nullptr);

  // The custom popup of "Begin" comes first, the empty one behind Documents,
  // Reports is hidden, the group without a file has no popup.
  EXPECT_EQ(ItemText(bar, 0), A("Мои отчёты"));
  HMENU first = GetSubMenu(bar, 0);
  ASSERT_NE(first, nullptr);
  // The caption "---" makes its entry a separator in the popup, but the entry keeps its place in
  // the numbering: the items around it have 39001 and 39003.
  EXPECT_EQ(GetMenuItemID(first, 0), 39001u);
  EXPECT_EQ(GetMenuItemID(first, 2), 39003u);
  MENUITEMINFOA info{sizeof info, MIIM_FTYPE};
  GetMenuItemInfoA(first, 1, TRUE, &info);
  EXPECT_TRUE(info.fType & MFT_SEPARATOR);  // the "---" caption
  EXPECT_EQ(ItemText(bar, 4), A("Пустое"));
  EXPECT_EQ(GetMenuItemCount(bar), 9);  // 8 - Reports + 2 custom
  TCustomMenu* second = UserMenus().Custom->Find(1);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->FirstId, 39004);  // one number skipped after the first file

  // The user menu at the end of Operations, its accelerator in the text and
  // in the application's extra key list.
  HMENU operations = GetSubMenu(bar, 1);
  int at = FindCommand(operations, 37705);
  ASSERT_GE(at, 0);
  // The "|" in the caption splits the text from its accelerator, and the menu shows a tab in its
  // place. Windows only displays the part behind the tab, so the key works only if it is in
  // ExtraKeyList too.
  EXPECT_EQ(ItemText(operations, at), A("Расчёт\tCtrl+Shift+F5"));
  EXPECT_TRUE(std::any_of(app->ExtraKeyList.begin(), app->ExtraKeyList.end(), [](const TAccelKey& e) {
    return e.Modifiers() == (kKeyCtrl | kKeyShift) && e.Key == VK_F5 && e.Command == 37705;
  }));

  // The favourite at the end of Documents.
  HMENU documents = GetSubMenu(bar, 3);
  // Favourites are numbered for the user from 1, with the digit as the menu's access key; their
  // commands start at 37101.
  EXPECT_EQ(ItemText(documents, FindCommand(documents, 37101)), A("&1. Касса"));

  // The toolbar definitions: the separator takes no number.
  ASSERT_EQ(ToolbarCommands().size(), 1u);
  EXPECT_EQ(ToolbarCommands()[0].CommandId, 39951);
  EXPECT_EQ(ToolbarCommands()[0].Kind, kMenuCommandLine);
  EXPECT_EQ(ToolbarCommands()[0].Command, "calc.exe");
  ASSERT_NE(main->Toolbar, nullptr);
  EXPECT_EQ(main->Toolbar->HintText(39951), A("Калькулятор"));
  // The toolbar control answers -1 for a command it has no button for.
  EXPECT_NE(SendMessageA(main->Toolbar->Handle(), TB_COMMANDTOINDEX, 39951, 0), -1);

  // An edit of the list and the rebuild.
  UserMenus().User[2].Caption = A("Пересчёт|Ctrl+Shift+F6");
  RebuildUserMenus(false);
  // The popup is taken from the bar again, so the checks do not depend on the rebuild keeping the
  // old handle.
  operations = GetSubMenu(bar, 1);
  at = FindCommand(operations, 37705);
  ASSERT_GE(at, 0);
  EXPECT_EQ(ItemText(operations, at), A("Пересчёт\tCtrl+Shift+F6"));
  EXPECT_TRUE(std::any_of(app->ExtraKeyList.begin(), app->ExtraKeyList.end(),
                          [](const TAccelKey& e) { return e.Key == VK_F6 && e.Command == 37705; }));
  // The old key must go along with the old caption, or Ctrl+Shift+F5 would still start the entry.
  EXPECT_FALSE(std::any_of(app->ExtraKeyList.begin(), app->ExtraKeyList.end(),
                           [](const TAccelKey& e) { return e.Key == VK_F5 && e.Command == 37705; }));
  // The items were replaced, not added twice.
  int count = 0;
  for (int i = 0; i < GetMenuItemCount(operations); ++i) count += GetMenuItemID(operations, i) == 37705;
  EXPECT_EQ(count, 1);
  // This handle was taken before the rebuild; the favourite must still be found in it.
  EXPECT_GE(FindCommand(documents, 37101), 0);

  // Written back: the edit, everything else as it was.
  ASSERT_TRUE(SaveUserMenus());
  user[4] = A("[\"Пересчёт|Ctrl+Shift+F6\",") + Kw(kMenuProgramByName) + ",\"lib\",\"run\"]";
  std::vector<std::string> readBack = ReadAll(File("LVUSRMNU.INI"));
  ASSERT_FALSE(readBack.empty());
  // The line end behind the last entry reads as one more, empty line.
  EXPECT_EQ(readBack.back(), "");
  readBack.pop_back();
  EXPECT_EQ(readBack, user);
  readBack = ReadAll(File("CUSTOM0.MNU"));
  readBack.pop_back();
  EXPECT_EQ(readBack, custom);
  // No file was reported as unreadable.
  for (const std::string& box : Boxes) EXPECT_EQ(box.find(".MNU"), std::string::npos) << box;
  for (const std::string& box : Boxes) EXPECT_EQ(box.find(".INI"), std::string::npos) << box;
}

// An entry or a toolbar button of the blank-event kind names the event it
// fires; its menu item waits for a filled blank with that event (greyed
// while no such window has the focus), other entries do not.
TEST_F(UserMenusInMenuBar, BlankEventEntriesAndButtonsNameTheirEvents) {
  ASSERT_TRUE(WriteMenuFileLines(ShortStr(File("LVUSRMNU.INI")),
                                 {A("[\"Проверка\",") + Kw(kMenuBlankEvent) + ",\"Check\"]",
                                  A("[\"Блокнот\",") + Kw(kMenuCommandLine) + ",\"notepad.exe\"]"}));
  WriteText(File("LVTBAR.INI"), "[Button0]\r\nType=" + Kw(kMenuBlankEvent) + "\r\nCommand=Go\r\nShortText=Go\r\n");
  Start();
  struct Case {
    uint16_t command;
    bool isEvent;
    const char* event;
  };
  // The cases are a menu entry with an event, a menu entry without one, a toolbar button with an
  // event, and a command of the program itself, which is no event either.
  const Case cases[] = {{37701, true, "Check"}, {37702, false, ""}, {39951, true, "Go"}, {12101, false, ""}};
  for (const Case& c : cases) {
    std::string event;
    EXPECT_EQ(BlankEventOfCommand(c.command, event), c.isEvent) << c.command;
    EXPECT_EQ(event, c.event) << c.command;
    // With no window given, the answer is false even for commands that are no events. Such a
    // command must therefore be told apart by BlankEventOfCommand before this answer is used to
    // grey an item.
    EXPECT_EQ(BlankEventCommandEnabled(nullptr, c.command), false) << c.command;
  }
  HWND main = app->MainFrame()->HWnd;
  // The popup is found by a command it holds, so the test does not depend on its position in the
  // bar.
  HMENU operations = TopPopupAt(FindTopPopupHolding(12101, 12101));
  ASSERT_NE(operations, nullptr);
  // GetMenuState returns -1 for a missing item, which has every flag set, so the test for
  // MF_GRAYED below would pass without the item. Its presence is checked first.
  ASSERT_GE(FindCommand(operations, 37701), 0);
  SetFocus(main);
  // Items are greyed when their popup is about to open. The message is sent by hand, as no user
  // opens the menu here.
  SendMessageA(main, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(operations), 0);
  EXPECT_TRUE(GetMenuState(operations, 37701, MF_BYCOMMAND) & MF_GRAYED);
  EXPECT_FALSE(GetMenuState(operations, 37702, MF_BYCOMMAND) & MF_GRAYED);
}

// ---------------------------------------------------------- recent lists --

TEST(RecentLists, TenKeysAreKeptWhateverTheStoredMaximum) {
  std::string ini = TempFolder("lv_recent") + "\\PRIVATE.INI";
  DeleteFileA(ini.c_str());
  std::string text = "[LastBlanks]\r\nBlankMax=15\r\n";
  // Twelve blanks are written under a stored maximum of 15. Ten are kept, from number 0 on, so
  // both the maximum and the surplus keys are cut to ten.
  for (int n = 0; n < 12; ++n)
    text += "Blank" + std::to_string(n) + "=T" + std::to_string(n) + "\r\nBlankPath" + std::to_string(n) +
            "=C:\\B\\F" + std::to_string(n) + ".BLW\r\n";
  text += "[RecentSources]\r\nMaxCount=3\r\nFile0=A.SRC\r\nFile1=B.SRC\r\nFile2=C.SRC\r\n";
  WriteText(ini, text);
  LoadRecentBlanks(ShortStr(ini));
  EXPECT_EQ(RecentBlanksMax(), 10);
  ASSERT_EQ(RecentBlanks().Items.size(), 10u);
  // The stored path C:\B\F0.BLW is reduced to its file name in File.
  EXPECT_EQ(RecentBlanks().Items[0].File, "F0.BLW");
  SaveRecentBlanks(ShortStr(ini));
  LoadRecentBlanks(ShortStr(ini));
  EXPECT_EQ(RecentBlanks().Items.size(), 10u);

  // Move to the end, one entry per name, the oldest goes first.
  TRecentBlanks blanks;
  blanks.Max = 3;
  // With room for three, A goes when D comes, which leaves B, C, D. Adding B again takes its old
  // entry out and puts it at the end with the new title: C, D, B.
  for (const char* name : {"A", "B", "C", "D"}) blanks.Add(name, std::string("X:\\") + name, true);
  blanks.Add("b again", "Y:\\B", true);
  ASSERT_EQ(blanks.Items.size(), 3u);
  EXPECT_EQ(blanks.Items[0].File, "C");
  EXPECT_EQ(blanks.Items[2].File, "B");
  EXPECT_EQ(blanks.Items[2].Title, "b again");

  LoadRecentSources(ShortStr(ini));
  TRecentSources& sources = RecentSources();
  // A source already in the list is refused and keeps its place. A.SRC is thus still the oldest
  // when D.SRC comes to the full list of three, and it is the one that goes.
  EXPECT_FALSE(sources.Add("a.src", false));  // equal without regard to case
  EXPECT_TRUE(sources.Add("D.SRC", true));
  EXPECT_EQ(sources.Items, (std::vector<std::string>{"B.SRC", "C.SRC", "D.SRC"}));
  FreeRecentLists();
  DeleteFileA(ini.c_str());
}

// ----------------------------------------------------- extension actions --

TEST(ExtensionActions, ActionsKeepTheirNumbersAndCallsQuoteTheirValues) {
  std::string ini = TempFolder("lv_ext_actions") + "\\PRIVATE.INI";
  DeleteFileA(ini.c_str());
  // MaxCount is not the number of keys read: 0 still lets key 1 in, and 3 lets key 4 in but not
  // key 5. In the log section key 1 is a separator, key 2 has no command, and keys 3 and 4 share
  // one accelerator.
  WriteText(ini,
            "[SourceTextExtActions]\r\nMaxCount=0\r\nMenuText1=Format\r\nCommand1=Fmt\r\n"
            "[HozOpExtActions]\r\nMenuText2=Show\r\nCommand2=ShowOp\r\n"
            "[PlanScExtActions]\r\nMenuText1=Card\r\nCommand1=Card\r\n"
            "[LogViewExtActions]\r\nMaxCount=3\r\nMenuText1=-\r\nMenuText3=Open\r\nCommand3=OpenLog\r\n"
            "Accel3=Ctrl+Shift+F5\r\nMenuText4=Dup\r\nCommand4=Dup\r\nAccel4=Ctrl+Shift+F5\r\n"
            "MenuText5=Beyond\r\nCommand5=Beyond\r\nMenuText2=NoCommand\r\n");
  LoadExtActionTables(ShortStr(ini));
  const TExtActionTable* source = ExtActionTable(kExtSourceText);
  ASSERT_NE(source, nullptr);
  ASSERT_EQ(source->Actions.size(), 1u);
  EXPECT_EQ(source->Actions[0].CommandId, 47501);

  const TExtActionTable* log = ExtActionTable(kExtLogView);
  ASSERT_NE(log, nullptr);
  ASSERT_EQ(log->Actions.size(), 3u);  // separator, Open, Dup: keys 1 to 4 only
  std::string macro;
  // Key 2 is dropped; key 3 still answers to its own number.
  EXPECT_FALSE(ExtActionMacro(kExtLogView, 47451, macro));
  // A number belongs to the key in the file and not to the place in the list. Key 1 stands for
  // 47450, so key 3 is 47452 although it is the second action kept, and dropping key 2 does not
  // shift it.
  ASSERT_TRUE(ExtActionMacro(kExtLogView, 47452, macro));
  EXPECT_EQ(macro, "OpenLog");
  EXPECT_FALSE(ExtActionMacro(kExtLogView, 47454, macro));
  // The first of two equal accelerators wins.
  EXPECT_EQ(ExtActionForKey(kExtLogView, VK_F5, kKeyCtrl | kKeyShift), 47452);

  // The last two numbers go into the call in reverse order, 7 and 3 as 3,7. Quotes inside a text
  // are doubled, so the text stays one script constant.
  EXPECT_EQ(LogViewExtActionCall(47452, "C:\\a\"b.log", "say \"hi\"", 7, 3),
            "OpenLog(\"C:\\a\"\"b.log\",3,7,\"say \"\"hi\"\"\")");
  // A call that would be too long is shortened to 255 bytes, but its closing bracket is kept.
  std::string longCall = LogViewExtActionCall(47452, "x.log", std::string(400, 'q'), 1, 1);
  EXPECT_EQ(longCall.size(), 255u);
  EXPECT_EQ(longCall.back(), ')');
  // Here too the two numbers change places, 4 and 12 becoming 12, 4.
  EXPECT_EQ(SourceTextExtActionCall(47501, "A.SRC", 4, 12), "Fmt(\"A.SRC\", 12, 4)");
  // The journal's actions get the arguments as the window gives them.
  EXPECT_EQ(ReportExtActionCall(0, 47451, "7"), "ShowOp(7)");
  EXPECT_EQ(ReportExtActionCall(0, 47450, "7"), "");
  // A call too long for the journal is not shortened but given up as an empty text, since a number
  // cut short would be a different number.
  EXPECT_EQ(ReportExtActionCall(0, 47451, std::string(300, '1')), "");
  // An account's code goes in as a string constant, never spliced.
  EXPECT_EQ(ReportExtActionCall(kExtChartOfAccounts, 47450, ScriptStringConstant("41\")+Bad(\"")),
            "Card(\"41\"\")+Bad(\"\"\")");
  EXPECT_EQ(ReportExtActionCall(kExtChartOfAccounts, 47451, "\"41\""), "");
  DeleteFileA(ini.c_str());
}

namespace {
// The entries read, depth first, without the lines kept unread.
std::vector<std::string> EntryTexts(const TUserMenu& list, int depth = 0) {
  // Each text starts with its depth, so an entry that slipped into another submenu compares
  // unequal even when its kind, caption and command are the same.
  std::vector<std::string> texts;
  for (const TUserMenuItem& item : list) {
    if (item.Kind == kMenuUnreadLine) continue;
    texts.push_back(std::to_string(depth) + "|" + std::to_string(item.Kind) + "|" + item.Caption + "|" + item.Command);
    for (std::string& inner : EntryTexts(item.Items, depth + 1)) texts.push_back(inner);
  }
  return texts;
}
}  // namespace

TEST_F(MenuFileLines, MutatedFilesNeverCrashAndNothingReadIsLostOnWriting) {
  std::vector<std::string> sample = SampleMenu();
  // The fixed seed gives the same damaged files on each run, so the round number printed with a
  // failure is enough to find its file again.
  uint32_t seed = 12345;
  // The comma makes the function return the shifted value after storing the new seed. The low bits
  // of such a generator repeat after a few steps, so they are shifted away before the remainders
  // are taken.
  auto next = [&] { return seed = seed * 1103515245u + 12345u, (seed >> 8); };
  // Brackets, quotes, commas and the other signs that shape an entry are mixed with control
  // characters and a byte above 127. The terminating zero is left out where a piece is picked.
  const char pieces[] = "[]\",/*| \t\x01\xFF";
  for (int round = 0; round < 300; ++round) {
    std::vector<std::string> lines = sample;
    for (int edits = 1 + int(next() % 4); edits > 0; --edits) {
      std::string& line = lines[next() % lines.size()];
      // An edited line may have become empty, and a remainder by its length would then divide by
      // zero.
      size_t at = line.empty() ? 0 : next() % line.size();
      // An edit puts in one character, takes one out or cuts the line off at that place.
      switch (next() % 3) {
        case 0: line.insert(at, 1, pieces[next() % (sizeof pieces - 1)]); break;
        case 1: if (!line.empty()) line.erase(at, 1); break;
        default: line = line.substr(0, at); break;
      }
    }
    TUserMenu list;
    std::vector<std::string> problems;
    uint16_t last = ParseUserMenuLines(lines, "X", list, kUserMenuBase, &problems);
    EXPECT_GE(last, kUserMenuBase);
    // Written and read again, every entry read is still there, and a second
    // writing changes nothing more.
    std::vector<std::string> written = UserMenuLines(list);
    TUserMenu again;
    ParseUserMenuLines(written, "X", again, kUserMenuBase, nullptr);
    // The text first written may differ from the damaged input, for example by lost comment lines,
    // so the entries are compared and not the lines.
    EXPECT_EQ(EntryTexts(again), EntryTexts(list)) << round;
    std::vector<std::string> second = UserMenuLines(again);
    TUserMenu third;
    ParseUserMenuLines(second, "X", third, kUserMenuBase, nullptr);
    // From the second writing on the text must stay the same, so saving the menus again and again
    // does not change the file.
    EXPECT_EQ(UserMenuLines(third), second) << round;
  }
}

TEST_F(UserMenusInMenuBar, AFullRebuildInsertsNewCustomPopupsAndTheSettingsFlowStoresOrDrops) {
  std::vector<std::string> user = SampleMenu();
  ASSERT_TRUE(WriteMenuFileLines(ShortStr(File("LVUSRMNU.INI")), user));
  ASSERT_TRUE(WriteMenuFileLines(ShortStr(File("CUSTOM0.MNU")), {A("[\"Первый\",") + Kw(kMenuTypicalOperation) + ",\"OP1\"]"}));
  std::string layout = A("[Custom0]\r\nText=Мои отчёты\r\nFile=CUSTOM0.MNU\r\nPos=Begin\r\n") +
                       "[Reports]\r\nVisible=OFF\r\n";
  WriteText(File("LVMENU.INI"), layout);
  Start();
  HMENU bar = GetMenu(app->MainFrame()->HWnd);
  // One custom popup is added and Reports is hidden, so the bar has as many items as without a
  // layout file.
  ASSERT_EQ(GetMenuItemCount(bar), 8);

  ASSERT_TRUE(WriteMenuFileLines(ShortStr(File("CUSTOM1.MNU")),
                                 {A("[\"А\",") + Kw(kMenuCommandLine) + ",\"a.exe\"]",
                                  A("[\"Б\",") + Kw(kMenuCommandLine) + ",\"b.exe\"]"}));
  WriteText(File("LVMENU.INI"), layout + A("[Custom1]\r\nText=Новое\r\nFile=CUSTOM1.MNU\r\nPos=FILES\r\n"));
  // The second menu file and its group appear while the application runs. The request has to read
  // the layout again and put the new popup into the same bar.
  ReloadMenusOnRequest();
  ASSERT_EQ(GetMenuItemCount(bar), 9);
  int files = -1;
  for (int i = 0; i < GetMenuItemCount(bar); ++i)
    if (HMENU popup = GetSubMenu(bar, i); popup && FindCommand(popup, 24330) >= 0) files = i;
  // Place 0 belongs to the first custom popup, so a result of 0 is as wrong as the -1 of a popup
  // not found.
  ASSERT_GT(files, 0);
  EXPECT_EQ(ItemText(bar, files + 1), A("Новое"));
  HMENU added = GetSubMenu(bar, files + 1);
  ASSERT_NE(added, nullptr);
  ASSERT_EQ(GetMenuItemCount(added), 2);
  // The single entry of the first file has 39001 and one number is left free, so the new popup
  // begins at 39003.
  EXPECT_EQ(GetMenuItemID(added, 0), 39003u);  // behind the first file's numbers
  // The window popup is still known (the client lists the documents there).
  TMainWindow* main = app->MainFrame();
  // A popup inserted in front of the window popup moves it along the bar, so the stored index has
  // to follow.
  ASSERT_GE(main->WindowMenuIndex, 0);
  EXPECT_EQ(GetMenuItemID(GetSubMenu(bar, main->WindowMenuIndex), 0), 24336u);
  // The first custom popup is rebuilt once, Reports stays hidden.
  EXPECT_EQ(ItemText(bar, 0), A("Мои отчёты"));
  EXPECT_EQ(GetMenuItemCount(GetSubMenu(bar, 0)), 1);
  for (int i = 0; i < GetMenuItemCount(bar); ++i)
    if (HMENU popup = GetSubMenu(bar, i)) {
      // Command 12401 serves as the mark of the Reports popup; finding it anywhere would mean that
      // the rebuild had brought the hidden popup back.
      EXPECT_LT(FindCommand(popup, 12401), 0);
    }

  // The settings dialog: unstored edits are dropped, stored ones written.
  HMENU operations = GetSubMenu(bar, 1);
  UserMenus().User[2].Caption = A("Пересчёт");
  // With false the edit in memory is thrown away, and the menu shows the caption and accelerator
  // of the file again. The edit therefore has to be made a second time before it is stored.
  StoreAndRebuildUserMenus(false);
  EXPECT_EQ(ItemText(operations, FindCommand(operations, 37705)), A("Расчёт\tCtrl+Shift+F5"));
  UserMenus().User[2].Caption = A("Пересчёт");
  StoreAndRebuildUserMenus(true);
  // The new caption has no "|" part, so the old accelerator disappears from the menu text together
  // with the old caption.
  EXPECT_EQ(ItemText(operations, FindCommand(operations, 37705)), A("Пересчёт"));
  std::vector<std::string> readBack = ReadAll(File("LVUSRMNU.INI"));
  ASSERT_GE(readBack.size(), 5u);
  EXPECT_EQ(readBack[4], A("[\"Пересчёт\",") + Kw(kMenuProgramByName) + ",\"lib\",\"run\"]");
}

// A favourite named without an extension is the ".BLW" file of the blank
// folders; when that file is there but cannot be opened (it is no blank),
// the click says so with the file's name, for the archive kind too.
TEST_F(UserMenusInMenuBar, AFavouriteFileFoundButNotOpenedIsToldByItsName) {
  ASSERT_TRUE(WriteMenuFileLines(ShortStr(File("LVFAVOR.INI")),
                                 {A("[\"Битый\",\"BROKENFAV\"]"),
                                  A("[\"Битый архив\",\"BROKENFAV\",") + Kw(kMenuOpenArchive) + "]"}));
  Start();
  ShortStr blanks;
  ASSERT_TRUE(GetBlankPath(0, blanks));
  // The folder may exist already, in which case the call fails without harm to the test; its
  // result is not needed.
  CreateDirectoryA(blanks.Str().c_str(), nullptr);
  const std::string broken = blanks.Str() + "\\BROKENFAV.BLW";
  // The file is there but its content is no blank, so the click gets past the search for the file
  // and fails on opening it.
  WriteText(broken, "not a blank at all");
  HMENU documents = nullptr;
  HMENU bar = GetMenu(app->MainFrame()->HWnd);
  // The Documents popup is searched for by command 12302, and the loop ends at the first popup
  // that holds it.
  for (int i = 0; i < GetMenuItemCount(bar) && !documents; ++i)
    if (HMENU popup = GetSubMenu(bar, i); popup && FindCommand(popup, 12302) >= 0) documents = popup;
  ASSERT_NE(documents, nullptr);
  EXPECT_EQ(ItemText(documents, FindCommand(documents, 37101)), A("&1. Битый"));

  // The two kinds fail with different messages, but both name the file with the extension that the
  // favourite itself leaves out.
  const struct {
    UINT Command;
    uint16_t Text;
  } cases[] = {{37101, 14849}, {37102, 14851}};
  for (const auto& c : cases) {
    Boxes.clear();
    // SendMessage returns only after the command has been handled, so the box is already recorded
    // when it is checked.
    SendMessageA(app->MainFrame()->HWnd, WM_COMMAND, c.Command, 0);
    ASSERT_FALSE(Boxes.empty()) << c.Command;
    EXPECT_EQ(Boxes.back(), LoadResString(c.Text).Str() + " \"BROKENFAV.BLW\"") << c.Command;
  }
  // The file lies in the blank folder the program uses, so it is removed here rather than left for
  // other tests to find.
  DeleteFileA(broken.c_str());
}

TEST(ExtensionActions, BlankEditorCallQuotesNameSectionAndTitleWhole) {
  std::string ini = TempFolder("lv_ext_actions") + "\\BLANKACT.INI";
  DeleteFileA(ini.c_str());
  WriteText(ini, "[BlankEditExtActions]\r\nMaxCount=0\r\nMenuText1=Note\r\nCommand1=Note\r\n");
  LoadExtActionTables(ShortStr(ini));
  // A quote in the title must not end the text and let the rest run as code.
  EXPECT_EQ(BlankEditorExtActionCall(kExtBlankEditor, 47450, "ACT.BLW", "Part", "Title\"); Danger(\""),
            "Note(\"ACT.BLW\",\"Part\",\"Title\"\"); Danger(\"\"\")");
  // The section defines key 1 only, which is 47450. The next number has no action and gives an
  // empty call instead of another action's command.
  EXPECT_EQ(BlankEditorExtActionCall(kExtBlankEditor, 47451, "ACT.BLW", "Part", "Title"), "");
  DeleteFileA(ini.c_str());
}
