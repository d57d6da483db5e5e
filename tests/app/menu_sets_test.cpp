// The operations over the live menu bar, the menu path, the recent typical
// operations, the document windows' menu command sets with their extension
// actions and positions, the script program paths and actions that reach
// services still to come.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "app/accounting_app.h"
#include "app/command_switches.h"
#include "app/env_plugin.h"
#include "app/ext_actions.h"
#include "app/main_window.h"
#include "app/menu_actions.h"
#include "app/menu_operations.h"
#include "app/program_block.h"
#include "app/recent_lists.h"
#include "app/script_programs.h"
#include "app/shell_options.h"
#include "app/startup_sequence.h"
#include "app/window_menu_sets.h"
#include "core/message_box.h"
#include "core/res_text.h"
#include "editors/source_opening.h"
#include "tests/editors/find_test_support.h"
#include "reports/option_list_view.h"
#include "ui/doc_window.h"
#include "ui/record_item.h"
#include "script/compiler/compiler_config.h"
#include "script/runtime/compiled_program.h"
#include "ui/service_pending.h"
#include "menu_test_support.h"

using namespace menu_test;

namespace {

// The items of a menu: command ids, 0 for a separator, -1 for a submenu.
std::vector<int> Ids(HMENU menu) {
  std::vector<int> ids;
  for (int i = 0; i < GetMenuItemCount(menu); ++i) {
    // GetSubMenu is asked first, so an item that opens a popup becomes -1 and its own items are
    // not listed. Separators are turned into 0 here, which keeps them apart from commands in the
    // vectors the tests compare: a popup of 5, separator, 6 reads {5, 0, 6}.
    if (GetSubMenu(menu, i))
      ids.push_back(-1);
    else
      ids.push_back(IsSeparatorItem(menu, i) ? 0 : int(GetMenuItemID(menu, i)));
  }
  return ids;
}


// Each test gets an application of its own, and the tests edit its live menu bar directly. The
// settings, recent lists and extension action tables outlive a test, so a test that changes them
// puts them back or clears them at its start.
class MenuShell : public ::testing::Test {
 protected:
  void SetUp() override {
    // The box function is process-wide. It is saved before the recorder goes in and put back in
    // TearDown, so that message texts land in Boxes during a test and later tests see the former
    // function.
    saved = BoxFunction;
    BoxFunction = &RecordBox;
    Boxes.clear();
    InitLocaleModule();
    // The settings are reset before Create, so that options left by an earlier test, such as the
    // editor options that shape the Edit popup, cannot reach this application.
    ShellSettings = TShellSettings{};
    SetCommandArguments({});
    StartOutcome outcome;
    app = TAccountingApp::Create(outcome);
    // A fatal failure here skips the test body but not TearDown, which is why TearDown checks app
    // before it closes anything.
    ASSERT_NE(app, nullptr);
    ASSERT_NE(app->MainFrame(), nullptr);
    main = app->MainFrame();
    bar = MainMenuHandle();
    ASSERT_NE(bar, nullptr);
    // The Edit popup is found by a command it holds directly, not by its caption or a fixed
    // position, so the fixture does not depend on the language of the menu.
    edit = TopPopupAt(FindTopPopupHolding(24320, 24320));
    ASSERT_NE(edit, nullptr);
  }
  void TearDown() override {
    if (app) {
      // The close is requested before RunApplication is entered: the run then has a request
      // waiting to end it. In the other order the call would sit in the message loop with nobody
      // to close the window.
      app->RequestClose(kCloseQuietly | kCloseNoSaveConfig);
      RunApplication(app, StartOutcome::Started);
    }
    BoxFunction = saved;
  }
  TAccountingApp* app = nullptr;
  TMainWindow* main = nullptr;
  HMENU bar = nullptr, edit = nullptr;
  MessageBoxFunction saved = nullptr;
};

}  // namespace

// ------------------------------------------------------ menu operations --

TEST_F(MenuShell, PopupsAreFoundByFirstCommandHeldCommandsAndCaption) {
  // Neither a hit nor a miss gives -2, so the checks below also prove that the function writes the
  // position: 0 when found and -1 when not.
  int position = -2;
  HMENU operations = FindTopPopupByFirstCommand(12101, &position);
  EXPECT_EQ(position, 0);
  EXPECT_EQ(operations, GetSubMenu(bar, 0));
  EXPECT_EQ(FindTopPopupByFirstCommand(24321, &position), nullptr);  // not a first item
  EXPECT_EQ(position, -1);
  EXPECT_EQ(FindTopPopupHolding(24320, 24320), 1);
  EXPECT_EQ(FindTopPopupHolding(24320, 24320, 2), -1);  // the start lies behind it
  // A start beyond the last popup is an ordinary miss and gives -1, so callers need not check it
  // against the item count.
  EXPECT_EQ(FindTopPopupHolding(24320, 24320, 99), -1);
  EXPECT_EQ(FindTopPopupByCaption(MenuItemText(bar, 1)), 1);
  EXPECT_EQ(FindTopPopupByCaption("no such popup"), -1);
  // Submenus are searched too: 190 lies in a submenu of the Files popup.
  HMENU holder = FindPopupHolding(190, 190);
  ASSERT_NE(holder, nullptr);
  // The handle returned is the popup that holds the item itself, not the top-level popup above it:
  // 190 is its first item.
  EXPECT_EQ(GetMenuItemID(holder, 0), 190u);
  EXPECT_EQ(FindTopPopupHolding(190, 190), -1);  // no direct item of a top-level popup
}

TEST_F(MenuShell, RangesAreDeletedWithOneSeparatorAndEnabledByCommand) {
  HMENU operations = FindTopPopupByFirstCommand(12101);
  std::vector<int> before = Ids(operations);
  // Command 0 with an empty text appends a separator. The popup is named by its first command,
  // 12101, in these calls as well as in DeleteMenuRange.
  AppendToPopup(12101, 0, "");
  AppendToPopup(12101, 21500, "A");
  AppendToPopup(12101, 21501, std::string(300, 'x'));
  // Of the 300 characters given, 127 are read back, so a long caption comes out shortened and the
  // append still succeeds.
  EXPECT_EQ(MenuItemText(operations, GetMenuItemCount(operations) - 1).size(), 127u);
  // The range may name commands that are not there: only 21500 and 21501 exist out of the ten.
  DeleteMenuRange(12101, 21500, 21509);
  EXPECT_EQ(Ids(operations), before);  // the separator in front went with them

  // No separator in front: the one behind goes.
  std::vector<int> editIds = Ids(edit);
  // The three commands stand at positions 0 to 2 and their separator at 3. With nothing in front
  // of them, the separator behind has to go, or the popup would start with a line. So four entries
  // vanish and the rest begins at index 4.
  ASSERT_EQ(editIds[3], 0);
  DeleteMenuRange(24320, 24320, 24322);
  std::vector<int> expected(editIds.begin() + 4, editIds.end());
  EXPECT_EQ(Ids(edit), expected);

  HMENU reports = TopPopupAt(FindTopPopupHolding(12401, 12401));
  ASSERT_NE(reports, nullptr);
  // The first flag says whether the range's first command is included, the second whether to
  // enable or grey. With both false 12401 keeps its state, 12402 to 12420 are greyed, and 12430
  // lies outside the range.
  EnableMenuRange(12401, 12401, 12420, false, false);
  EXPECT_FALSE(Greyed(reports, 12401));  // "from" only with include first
  EXPECT_TRUE(Greyed(reports, 12402));
  EXPECT_TRUE(Greyed(reports, 12420));
  EXPECT_FALSE(Greyed(reports, 12430));
  EnableMenuRange(12401, 12401, 12420, true, true);
  EXPECT_FALSE(Greyed(reports, 12402));
  EnableMenuCommand(12430, false);
  EXPECT_TRUE(Greyed(reports, 12430));
  int at = -1;
  FindTopPopupByFirstCommand(12401, &at);
  // A popup on the bar has no command id to address it by, so its first command names it here and
  // its state is read back by position.
  EnableTopPopup(12401, false);
  EXPECT_TRUE(GetMenuState(bar, UINT(at), MF_BYPOSITION) & MF_GRAYED);

  // Nothing found, nothing changed.
  std::vector<int> reportIds = Ids(reports);
  // The first argument must match a popup's first command. 9999 matches none, so nothing is
  // deleted even though the range does exist in the reports popup.
  DeleteMenuRange(9999, 12401, 12499);
  AppendToPopup(9999, 21500, "x");
  EXPECT_EQ(Ids(reports), reportIds);

  // This popup is never attached to the bar, so no window destroys it and the test has to do so
  // itself. ClearPopup only empties it and leaves the handle valid.
  HMENU popup = CreatePopupMenu();
  AppendPopupItem(popup, 5, "on", true);
  AppendPopupItem(popup, 0, "", true);
  AppendPopupItem(popup, 6, "off", false);
  EXPECT_EQ(Ids(popup), (std::vector<int>{5, 0, 6}));
  EXPECT_TRUE(Greyed(popup, 6));
  ClearPopup(popup);
  EXPECT_EQ(GetMenuItemCount(popup), 0);
  DestroyMenu(popup);
}

// ---------------------------------------------------------- menu paths --

TEST_F(MenuShell, APathOfCaptionsGivesTheCommandOfAnEnabledItem) {
  // Once appended, inner belongs to popup and popup to the bar. They are destroyed together with
  // the bar, so there is no DestroyMenu here.
  HMENU popup = CreatePopupMenu(), inner = CreatePopupMenu();
  AppendMenuA(popup, MF_STRING, 39500, A("&Пункт...\tCtrl+Q").c_str());
  AppendMenuA(popup, MF_STRING | MF_GRAYED, 39501, A("Серый").c_str());
  AppendMenuA(popup, MF_SEPARATOR, 0, nullptr);
  AppendMenuA(inner, MF_STRING, 39502, A("Глубже").c_str());
  AppendMenuA(popup, MF_POPUP | MF_STRING, UINT_PTR(inner), A("Вложенное").c_str());
  AppendMenuA(bar, MF_POPUP | MF_STRING, UINT_PTR(popup), A("&Тест").c_str());

  // A part matches the caption without its mnemonic mark, dots and shortcut, and blanks around a
  // part do not count. The result is 0 for a popup, a greyed item, an unknown name, a path that
  // goes on below a plain item, a part written with its dots, and an empty path.
  struct Case {
    const char* path;
    uint16_t command;
  } cases[] = {{"Тест:Пункт", 39500},
               {" Тест : Вложенное : Глубже ", 39502},
               {"Тест", 0},
               {"Тест:Серый", 0},
               {"Тест:Вложенное", 0},
               {"Тест:Нет такого", 0},
               {"Тест:Пункт:Ещё", 0},
               {"Тест:Пункт...", 0},
               {"", 0}};
  for (const Case& c : cases) EXPECT_EQ(FindMenuCommandByPath(A(c.path)), c.command) << c.path;

  MSG msg;
  // The queue is emptied of WM_COMMAND first, so that a message found below can only come from
  // ChooseMenuPath.
  while (PeekMessageA(&msg, main->HWnd, WM_COMMAND, WM_COMMAND, PM_REMOVE)) {
  }
  EXPECT_FALSE(ChooseMenuPath(A("Тест:Серый")));
  EXPECT_FALSE(PeekMessageA(&msg, main->HWnd, WM_COMMAND, WM_COMMAND, PM_NOREMOVE));
  EXPECT_TRUE(ChooseMenuPath(A("Тест:Пункт")));
  // The command is posted to the main window, not sent: it waits in the queue with its id in the
  // low word of wParam, and the handler has not run when ChooseMenuPath returns.
  ASSERT_TRUE(PeekMessageA(&msg, main->HWnd, WM_COMMAND, WM_COMMAND, PM_REMOVE));
  EXPECT_EQ(LOWORD(msg.wParam), 39500);
}

// --------------------------------------------- recent typical operations --

TEST_F(MenuShell, RecentTypicalOperationsKeepTenAndEndTheOperationsPopup) {
  std::string ini = TempFolder("lv_recent_ops") + "\\PRIVATE.INI";
  DeleteFileA(ini.c_str());
  std::string text = "[LastTipOpers]\r\nTipOpMax=15\r\n";
  // Twelve entries go into the file: TipOp0 to TipOp10 name OP0 to OP10, and TipOp11 names OP0
  // again, because 11 % 11 is 0. Both this count and the maximum of 15 exceed what the list
  // accepts.
  for (int n = 0; n < 12; ++n) text += "TipOp" + std::to_string(n) + "=OP" + std::to_string(n % 11) + ".TOP\r\n";
  WriteText(ini, text);
  HMENU operations = FindTopPopupByFirstCommand(12101);
  // The list is emptied and the menu rebuilt before the layout is taken, so plain holds neither
  // recent entries nor their separator and can serve as the base for the counts below.
  RecentTypicalOperations().Items.clear();
  RebuildRecentTypicalOperationsMenu();
  std::vector<int> plain = Ids(operations);

  LoadRecentTypicalOperations(ShortStr(ini));
  TRecentTypicalOperations& list = RecentTypicalOperations();
  EXPECT_EQ(list.Max, 10);
  ASSERT_EQ(list.Items.size(), 10u);
  EXPECT_EQ(list.Items[0], "OP0.TOP");
  std::vector<int> ids = Ids(operations);
  // Ten entries and one separator make 11 more items. An entry's command is 21500 plus its index,
  // so the last one is 21509.
  ASSERT_EQ(ids.size(), plain.size() + 11);
  EXPECT_EQ(ids[plain.size()], 0);
  EXPECT_EQ(ids[plain.size() + 1], 21500);
  EXPECT_EQ(ids.back(), 21509);
  EXPECT_EQ(MenuItemText(operations, int(ids.size()) - 1), "OP9.TOP");

  SaveRecentTypicalOperations(ShortStr(ini));
  char value[64] = {};
  GetPrivateProfileStringA("LastTipOpers", "TipOp9", "", value, sizeof value, ini.c_str());
  EXPECT_STREQ(value, "OP9.TOP");
  // The default "gone" would show up if saving had removed the key, so a deleted key cannot pass
  // for a kept one.
  GetPrivateProfileStringA("LastTipOpers", "TipOp10", "gone", value, sizeof value, ini.c_str());
  EXPECT_STREQ(value, "OP10.TOP");  // a key beyond ten is not the program's: left alone
  EXPECT_EQ(GetPrivateProfileIntA("LastTipOpers", "TipOpMax", 0, ini.c_str()), 10);

  // Moving to the end, one entry per name.
  EXPECT_FALSE(list.Add("OP9.TOP", true));
  // OP9 was already last, so adding it gave false. OP0 moves from the front to the end and gives
  // true, and the size stays ten because its old place is dropped.
  EXPECT_TRUE(list.Add("OP0.TOP", true));
  EXPECT_EQ(list.Items.back(), "OP0.TOP");
  EXPECT_EQ(list.Items.size(), 10u);
  // After the move the list runs OP1 to OP9, then OP0, so three entries leave OP1, OP2 and OP3.
  // They take 21500 to 21502 and, with the separator, add four items. 21503 is therefore just past
  // the end and 21499 just before the range.
  list.Items.resize(3);
  RebuildRecentTypicalOperationsMenu();
  EXPECT_EQ(Ids(operations).size(), plain.size() + 4);
  EXPECT_FALSE(OpenRecentTypicalOperation(21503));  // no such entry
  EXPECT_FALSE(OpenRecentTypicalOperation(21499));
  Boxes.clear();
  EXPECT_TRUE(OpenRecentTypicalOperation(21502));  // the entry exists: its run is tried and fails
  ASSERT_EQ(Boxes.size(), 1u);
  // Command 21502 is index 2, so the failure message names OP3.TOP.
  EXPECT_EQ(Boxes[0], LoadResString(14886).Str() + " \"" + list.Items[2] + "\"");
  list.Items.clear();
  RebuildRecentTypicalOperationsMenu();
  EXPECT_EQ(Ids(operations), plain);
  DeleteFileA(ini.c_str());
}

// ------------------------------------------------- window command sets --

TEST_F(MenuShell, RecordListSetGoesBehindFindAndLeavesTheEditPopupAsItWas) {
  std::vector<int> plain = Ids(edit);
  TMenuSetState state;
  state.ShowItem173 = state.ShowItem174 = true;
  std::unique_ptr<TExtActionMenu> set = CreateWindowMenuSet(kSetRecordList, main->HWnd, state);
  ASSERT_NE(set, nullptr);
  set->Activate();
  set->Activate();  // twice inserts once
  std::vector<int> ids = Ids(edit);
  int find = CommandPosition(edit, 170);
  ASSERT_GE(find, 0);
  // Three more items are the two commands and the separator between them, which appears because
  // both flags are set in the state.
  ASSERT_EQ(ids.size(), plain.size() + 3);
  EXPECT_EQ(std::vector<int>(ids.begin() + find + 1, ids.begin() + find + 4), (std::vector<int>{173, 0, 174}));
  set->Deactivate();
  set->Deactivate();
  EXPECT_EQ(Ids(edit), plain);
  set->Activate();
  set.reset();  // the window goes: its items go with it
  EXPECT_EQ(Ids(edit), plain);
}

// A record list's view answers its window's set: its actions run with the
// set's items out of the Edit popup, and the toggle's item shows its state.
class RecordListView : public TOptionListView {
 public:
  RecordListView(TWindowBase* parent, TExtActionMenu* set, HMENU edit)
      : TOptionListView(parent, olAdd | olToggle | olToggleOn), Set(set), Edit(edit) {}
  TStringValueNode* RowItems(int row) override {
    // The header row has a number outside the data range and is let through on its own; other rows
    // outside 0 to RowCount() - 1 get no values.
    if (row != kHeaderRow && (row < 0 || row >= RowCount())) return nullptr;
    return NewStringValueNode(ShortStr("r"), 10, nullptr);
  }
  int ColumnCount() override { return 1; }
  // The position is looked up while the action runs, since the set is back in the popup by the
  // time the test can look.
  void EditCurrent(bool) override { ItemsDuringAction = CommandPosition(Edit, 174) >= 0; }
  TViewCommandSet* MenuCommandSet() override { return Set; }
  TExtActionMenu* Set;
  HMENU Edit;
  // Starting as true makes the test fail if the action never runs, as only EditCurrent can turn it
  // to false.
  bool ItemsDuringAction = true;
};

TEST_F(MenuShell, ARecordListsActionsRunWithItsMenuSetTakenOut) {
  TMenuSetState state;
  state.ShowItem173 = state.ShowItem174 = true;
  std::unique_ptr<TExtActionMenu> set = CreateWindowMenuSet(kSetRecordList, main->HWnd, state);
  ASSERT_NE(set, nullptr);
  // The view holds plain pointers to this collection and to the set. Both are declared before the
  // host and outlive it, because the host is deleted by hand at the end of the test.
  TItemCollection items(4, 4);
  items.InsertAt(0, new TRecordItem(0, 0, ShortStr("r")));
  auto* host = new TWindow(nullptr, "host");
  host->Style = WS_OVERLAPPEDWINDOW;
  host->W = 300;
  host->H = 200;
  ASSERT_TRUE(host->CreateHandle());
  auto* view = new RecordListView(host, set.get(), edit);
  view->W = 280;
  view->H = 160;
  ASSERT_TRUE(view->CreateHandle());
  view->SetList(&items, 0);
  set->Activate();
  // SendMessageA returns only after the window has handled the command, so the result can be
  // checked on the next line without pumping messages.
  SendMessageA(view->HWnd, WM_COMMAND, cmListAdd, 0);
  EXPECT_FALSE(view->ItemsDuringAction);
  EXPECT_TRUE(set->IsActive()) << "back in the popup after the action";
  // The query does two things: it answers whether the command is enabled and brings the item's
  // check mark up to date. That is why it is sent again after olToggleOn is cleared, before the
  // mark is read a second time.
  EXPECT_TRUE(SendMessageA(view->HWnd, kMsgCommandEnabled, cmListToggle, 0));
  EXPECT_TRUE(GetMenuState(edit, cmListToggle, MF_BYCOMMAND) & MF_CHECKED);
  view->Options &= ~olToggleOn;
  SendMessageA(view->HWnd, kMsgCommandEnabled, cmListToggle, 0);
  EXPECT_FALSE(GetMenuState(edit, cmListToggle, MF_BYCOMMAND) & MF_CHECKED);
  set->Deactivate();
  delete host;
}

TEST_F(MenuShell, TextEditorSetTakesOutTheStandardItemsAndRestoresThemGreyed) {
  std::vector<int> plain = Ids(edit);
  int paste = CommandPosition(edit, 24322);
  std::unique_ptr<TExtActionMenu> set = CreateWindowMenuSet(kSetTextEditor, main->HWnd);
  ASSERT_NE(set, nullptr);
  set->Activate();
  std::vector<int> ids = Ids(edit);
  EXPECT_EQ(ids.size(), plain.size() - 4);  // separator, 130, 131, 24323; no undo items
  EXPECT_EQ(CommandPosition(edit, 130), -1);
  set->Deactivate();
  EXPECT_EQ(Ids(edit), plain);
  // Behind Paste come the separator and then 130, hence paste + 2: the items return to their old
  // places and not to the end of the popup.
  EXPECT_EQ(CommandPosition(edit, 130), paste + 2);
  EXPECT_TRUE(Greyed(edit, 130));
  EXPECT_TRUE(Greyed(edit, 24323));

  TMenuSetState undo;
  undo.UndoItems = true;
  // The new set is created before the assignment destroys the old one, so both exist for a moment.
  // The old one is already deactivated and its items are out of the popup.
  set = CreateWindowMenuSet(kSetTextEditor, main->HWnd, undo);
  set->Activate();
  ids = Ids(edit);
  EXPECT_EQ(std::vector<int>(ids.begin(), ids.begin() + 4), (std::vector<int>{24325, 171, 0, 24320}));
  set->Deactivate();
  EXPECT_EQ(Ids(edit), plain);
}

TEST_F(MenuShell, SourceEditorSetFollowsTheEditorOptionsAndAddsItsExtensionActions) {
  std::string ini = TempFolder("lv_menu_sets") + "\\PRIVATE.INI";
  DeleteFileA(ini.c_str());
  WriteText(ini,
            "[SourceTextExtActions]\r\nMaxCount=5\r\n"
            "MenuText1=One\r\nCommand1=M1\r\nSubMenu1=Tools\r\n"
            "MenuText2=Two\r\nCommand2=M2\r\nAccel2=Ctrl+F11\r\n"
            "MenuText3=Three\r\nCommand3=M3\r\nSubMenu3=Tools\r\n"
            "MenuText4=-\r\nSubMenu4=Tools\r\n"
            "MenuText5=Four\r\nCommand5=M4\r\nSubMenu5=Tools\r\n");
  LoadExtActionTables(ShortStr(ini));
  std::vector<int> plain = Ids(edit);
  // The set's own items begin at this index, and the offsets below count from it: end + 4 is the
  // submenu, end + 6 the positions, end + 8 and end + 10 the two Tools popups.
  const int end = int(plain.size()) - 4;  // the standard items behind Paste are out

  // All three group bits: the separator in front of the submenu is the only
  // one between the compile items and the submenu.
  ShellSettings.ProgramOptions.EditorOptions = 0x1C;
  std::unique_ptr<TExtActionMenu> set = CreateWindowMenuSet(kSetSourceEditor, main->HWnd);
  ASSERT_NE(set, nullptr);
  set->Activate();
  std::vector<int> ids = Ids(edit);
  std::vector<int> tail(ids.begin() + end, ids.end());
  // separator, 1012, 1017, separator, submenu, separator, positions,
  // separator, Tools, Two, Tools.
  EXPECT_EQ(tail, (std::vector<int>{0, 1012, 1017, 0, -1, 0, -1, 0, -1, 47502, -1})) << tail.size();
  HMENU more = GetSubMenu(edit, end + 4);
  ASSERT_NE(more, nullptr);
  EXPECT_EQ(MenuItemText(edit, end + 4), LoadResString(15380).Str());
  EXPECT_GE(CommandPosition(more, 1013), 0);  // bit 4 moved it into the submenu
  EXPECT_GE(CommandPosition(more, 1019), 0);
  EXPECT_EQ(MenuItemText(edit, end + 1), A("Компилировать\tCtrl+F9"));
  HMENU positions = GetSubMenu(edit, end + 6);
  ASSERT_NE(positions, nullptr);
  EXPECT_EQ(Ids(positions), (std::vector<int>{1050, 0, 1042, 1043, 0, 1040, 0, 1041}));
  EXPECT_EQ(MenuItemText(edit, end + 9), "Two\tCtrl+F11");
  // An extension command is 47500 plus the entry's number, and the separator entry uses up number
  // 4, so Four gets 47505. Only neighbouring entries share a submenu: Two stands between One and
  // Three, so Tools appears twice.
  EXPECT_EQ(Ids(GetSubMenu(edit, end + 8)), (std::vector<int>{47501}));
  EXPECT_EQ(Ids(GetSubMenu(edit, end + 10)), (std::vector<int>{47503, 0, 47505}));
  set->Deactivate();
  EXPECT_EQ(Ids(edit), plain);

  // No option bits: the groups stay at the top level, no positions bit 1.
  ShellSettings.ProgramOptions.EditorOptions = 1;
  // The same set is activated again without being made anew, so the editor options are read at
  // each activation and not when the set is created.
  set->Activate();
  ids = Ids(edit);
  tail.assign(ids.begin() + end, ids.end());
  // Without the group bits, 1013, 1016, 1019 and 1027 stand directly in the popup where the
  // submenu was before.
  EXPECT_EQ(std::vector<int>(tail.begin(), tail.begin() + 9),
            (std::vector<int>{0, 1012, 1017, 0, 1013, 1016, 1019, 1027, 0}));
  EXPECT_EQ(tail[9], -1);
  EXPECT_EQ(tail[10], 0);  // the ext actions' separator: no positions submenu
  set.reset();
  EXPECT_EQ(Ids(edit), plain);
  // Options and tables are shared by all tests. Loading from the file just deleted leaves the
  // tables empty, so these actions do not turn up in the sets of later tests.
  ShellSettings.ProgramOptions.EditorOptions = 0;
  DeleteFileA(ini.c_str());
  LoadExtActionTables(ShortStr(ini));
}

TEST_F(MenuShell, ExtensionActionsAtTheTopReadInListOrder) {
  std::string ini = TempFolder("lv_menu_sets") + "\\TOP.INI";
  DeleteFileA(ini.c_str());
  WriteText(ini, "[HozOpExtActions]\r\nMaxCount=2\r\nMenuText1=A\r\nCommand1=MA\r\n"
                 "MenuText2=B\r\nCommand2=MB\r\nSubMenu2=S\r\nMenuText3=C\r\nCommand3=MC\r\nSubMenu3=S\r\n");
  LoadExtActionTables(ShortStr(ini));
  struct TTopSet : TExtActionMenu {
    explicit TTopSet(HWND owner) : TExtActionMenu(owner) { AttachToPopup(); }
    // Deactivate is called in this destructor, while virtual calls still reach TTopSet. By the
    // time the base destructor runs, the derived part is gone.
    ~TTopSet() override { Deactivate(); }
    void InsertItems() override { InsertExtActions(*this, false, 0); }
  } set(main->HWnd);
  std::vector<int> plain = Ids(edit);
  set.Activate();
  std::vector<int> ids = Ids(edit);
  // The set's items go in front of 24320: A as 47450, the submenu S, then a separator. B and C
  // name S one after the other, so they share one popup with 47451 and 47452.
  EXPECT_EQ(std::vector<int>(ids.begin(), ids.begin() + 4), (std::vector<int>{47450, -1, 0, 24320}));
  EXPECT_EQ(Ids(GetSubMenu(edit, 1)), (std::vector<int>{47451, 47452}));
  EXPECT_EQ(set.Count(kMenuPointTop), 3);
  set.Deactivate();
  EXPECT_EQ(Ids(edit), plain);
  DeleteFileA(ini.c_str());
  LoadExtActionTables(ShortStr(ini));
}

TEST_F(MenuShell, RememberedPositionsTakeTheCommandsFrom1051To1060) {
  std::unique_ptr<TExtActionMenu> set = CreateWindowMenuSet(kSetLogView, main->HWnd);
  ASSERT_NE(set, nullptr);
  set->Activate();
  // The range takes in 1050, the item shown when no place is remembered, as well as the places
  // themselves, so the popup is found in either state.
  HMENU positions = FindPopupHolding(1050, 1060);
  ASSERT_NE(positions, nullptr);
  // The source of the list is a replaceable function shared by the whole process. It is kept here
  // and put back at the end, since the plug-in test reads the real one.
  auto savedSource = RememberedPositions;
  RememberedPositions = [] {
    std::vector<TRememberedPosition> list;
    for (int n = 0; n < 12; ++n) list.push_back({"P" + std::to_string(n), n == 1});
    return list;
  };
  RefreshPositionList(*set);
  std::vector<int> ids = Ids(positions);
  ASSERT_GE(ids.size(), 10u);
  // Twelve places are offered and ten are shown, as 1051 to 1060. Place n gets 1051 + n, so the
  // checked P1 is found at 1052.
  for (int n = 0; n < 10; ++n) EXPECT_EQ(ids[n], 1051 + n);
  EXPECT_EQ(ids[10], 0);
  EXPECT_TRUE(GetMenuState(positions, 1052, MF_BYCOMMAND) & MF_CHECKED);
  EXPECT_EQ(MenuItemText(positions, 0), "P0");
  RememberedPositions = [] { return std::vector<TRememberedPosition>{}; };
  RefreshPositionList(*set);
  // With no places left, the greyed 1050 takes their position, so the popup does not begin with a
  // separator.
  EXPECT_EQ(Ids(positions)[0], 1050);
  EXPECT_EQ(Ids(positions)[1], 0);
  EXPECT_TRUE(Greyed(positions, 1050));
  RememberedPositions = savedSource;
}

// The plug-in keeps the places the position commands remember: newest
// first, one per file line, at most ten; going back opens the place.
TEST_F(MenuShell, ThePluginRemembersPlacesAndGoingBackOpensThem) {
  ASSERT_TRUE(LoadEnvPluginFrom(PluginFileName(), kEnvPluginInterface));
  TScratchFolder dir;
  dir.Write("ONE.LVL", "a\r\nb\r\nc\r\nd\r\n");
  const std::string one = dir.File("ONE.LVL");
  // Operation 4 forgets all places, so the test starts from an empty list whatever ran before.
  // Operation 1 then answers false.
  RunPluginRpOperation(4, nullptr);
  EXPECT_FALSE(RunPluginRpOperation(1, nullptr));
  // A record holds file, column and line, both counted from 0, while the texts show line and
  // column from 1: {5, 2} reads (3:6) and {3, 9} reads (10:4).
  const TPositionRecord first{one, 1, 2}, second{"C:\\TWO.TXT", 0, 0}, again{one, 5, 2}, marked{"C:\\M.TXT", 3, 9};
  EXPECT_TRUE(RunPluginRpOperation(2, &first));
  for (const TPositionRecord* place : {&first, &second, &again}) EXPECT_TRUE(RunPluginRpOperation(5, place));
  EXPECT_TRUE(RunPluginRpOperation(7, &marked));
  EXPECT_TRUE(RunPluginRpOperation(3, &first));
  std::vector<TRememberedPosition> list = RememberedPositions();
  // Four places were added but three remain, because first and again name the same line of
  // ONE.LVL. The later one replaces the earlier and moves in front of TWO.TXT.
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].Text, "M.TXT (10:4)");
  EXPECT_TRUE(list[0].Checked);
  EXPECT_EQ(list[1].Text, "ONE.LVL (3:6)");
  EXPECT_FALSE(list[1].Checked);
  EXPECT_EQ(list[2].Text, "TWO.TXT (1:1)");
  // A place of an empty file name is not kept.
  const TPositionRecord none{"", 0, 0};
  EXPECT_FALSE(RunPluginRpOperation(5, &none));

  // Item 1 opens ONE.LVL at line 3.
  EXPECT_TRUE(RunPluginRpOperation(8, &first, 1));
  // The file is opened through the message queue, so the messages have to be handled before the
  // window can be found.
  PumpPending();
  HWND opened = FindTextWindow(one);
  ASSERT_NE(opened, nullptr);
  // Items count from 0, so with three places 3 is the first number past the end and is refused.
  EXPECT_FALSE(RunPluginRpOperation(8, &first, 3));
  // Going back opens the newest place and forgets it.
  RunPluginRpOperation(4, nullptr);
  RunPluginRpOperation(5, &again);
  EXPECT_TRUE(RunPluginRpOperation(6, &first));
  PumpPending();
  EXPECT_TRUE(RememberedPositions().empty());
  EXPECT_FALSE(RunPluginRpOperation(6, &first));
  // Twelve lines of one file are twelve different places, so it is the limit of ten that shortens
  // the list here and not the rule of one place per line.
  for (int line = 0; line < 12; ++line) {
    const TPositionRecord place{one, 0, line};
    RunPluginRpOperation(5, &place);
  }
  EXPECT_EQ(RememberedPositions().size(), 10u);
  RunPluginRpOperation(4, nullptr);
  EXPECT_TRUE(RememberedPositions().empty());
  // The text window is closed and its messages handled inside the test, so the application does
  // not still have it open when TearDown requests the close.
  SendMessageA(opened, WM_CLOSE, 0, 0);
  PumpPending();
}

// ------------------------------------------------------ script programs --

TEST(MenuScriptPrograms, SourceLinesAndPaths) {
  InitLocaleModule();
  std::string folder = TempFolder("lv_script_programs");
  std::string file = folder + "\\A.SRC";
  // "Привет" in code page 866, a line of one character 0, trailing blanks.
  WriteText(file, std::string("\x8f\xe0\xa8\xa2\xa5\xe2  \r\n", 10) + std::string("\0\r\nx = 1 \t\r\n", 12));
  std::vector<std::string> lines;
  ASSERT_TRUE(ReadSourceLines(ShortStr(file), false, lines));
  // The lengths 10 and 12 are given when the file is written because a plain literal would end at
  // the character 0. Three lines come back: the one holding only that character is dropped,
  // trailing blanks and tabs are cut, and a closing line from the resources is added.
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], A("Привет"));
  EXPECT_EQ(lines[1], "x = 1");
  EXPECT_EQ(lines[2], LoadResString(17073).Str());
  EXPECT_FALSE(ReadSourceLines(ShortStr(folder + "\\NONE.SRC"), false, lines));

  // Resetting the configuration brings back the default SOURCE folder, which a bare name is placed
  // in. A name with a path keeps its own folder; in both cases the extension becomes SRC and the
  // result is in capitals.
  ResetCompilerConfig();
  EXPECT_EQ(ResolveSourcePath(ShortStr("prog")).Str(), "SOURCE\\PROG.SRC");
  EXPECT_EQ(ResolveSourcePath(ShortStr("C:\\x\\p.txt")).Str(), "C:\\X\\P.SRC");
  DeleteFileA(file.c_str());
}

TEST(MenuScriptPrograms, AProgramFileOutsideTheProgramsFolderIsLoadedWithoutCompiling) {
  MessageBoxFunction saved = BoxFunction;
  BoxFunction = &RecordBox;
  Boxes.clear();
  InitLocaleModule();
  ResetCompilerConfig();
  std::string missing = TempFolder("lv_script_programs") + "\\ELSEWHERE.LVX";
  DeleteFileA(missing.c_str());
  EXPECT_FALSE(RunSourceProgram(nullptr, ShortStr(missing), ShortStr("M")));
  ASSERT_EQ(Boxes.size(), 1u);
  ASSERT_FALSE(LoadResString(22131).Empty());
  // Position 0 means the message begins with the resource text; the file name may follow further
  // on.
  EXPECT_EQ(Boxes[0].find(LoadResString(22131).Str()), 0u) << Boxes[0];
  EXPECT_NE(Boxes[0].find("ELSEWHERE.LVX)"), std::string::npos) << Boxes[0];
  // A source without its compiled program goes to the compiler first.
  Boxes.clear();
  std::string sources = TempFolder("lv_script_programs");
  WriteText(sources + "\\NEW.SRC", "x = 1\r\n");
  // The compiled file is removed first, so its presence after the run proves that the compiler
  // made it in this test.
  DeleteFileA((sources + "\\NEW.LVX").c_str());
  CompilerConfig.SourceFolder = sources;
  // The folder for compiled programs is a global setting. It is pointed at the scratch folder so
  // that NEW.LVX lands beside its source, and the saved copy goes back at the end.
  TCompiledFolderSetting savedFolder = CompiledFolderSetting;
  CompiledFolderSetting.Folder = ShortStr(sources);
  CompiledFolderSetting.Flags = 0;
  EXPECT_TRUE(RunSourceProgram(nullptr, ShortStr("new"), ShortStr("M")));
  EXPECT_TRUE(Boxes.empty());
  EXPECT_NE(GetFileAttributesA((sources + "\\NEW.LVX").c_str()), INVALID_FILE_ATTRIBUTES);
  DeleteFileA((sources + "\\NEW.LVX").c_str());
  CompiledFolderSetting = savedFolder;
  ResetCompilerConfig();
  BoxFunction = saved;
}

TEST(MenuActions, AccountWindowsAreOpenedOnlyByTheirNames) {
  MessageBoxFunction saved = BoxFunction;
  BoxFunction = &RecordBox;
  Boxes.clear();
  InitLocaleModule();
  EXPECT_FALSE(OpenAccountWindowByName(ShortStr("unknown"), ShortStr("50")));
  EXPECT_FALSE(OpenAccountWindowByName(ShortStr(""), ShortStr("50")));
  EXPECT_TRUE(Boxes.empty());
  // The chart of accounts by its name in other case and with blanks: it
  // is the chart window's opener that answers (here, without an open data
  // folder, no window), not the notice of a missing window.
  ASSERT_FALSE(LoadResString(14014).Empty());
  std::string name = "  " + LoadResString(14014).Str() + " ";
  // The name is lowered in place with the Windows function, which also handles the letters of the
  // ANSI code page beyond Latin.
  CharLowerBuffA(name.data(), DWORD(name.size()));
  EXPECT_FALSE(OpenAccountWindowByName(ShortStr(name), ShortStr("50")));
  // Other messages are allowed, as the opener may report the missing data folder. Only the notice
  // of a service still to come would show that the name led nowhere.
  for (const std::string& box : Boxes) EXPECT_NE(box, LoadResString(kTextServicePending).Str());
  BoxFunction = saved;
}

TEST_F(MenuShell, EachSetAddsItsItemsAtTheEndOfTheEditPopup) {
  std::string ini = TempFolder("lv_menu_sets") + "\\NONE.INI";
  DeleteFileA(ini.c_str());
  LoadExtActionTables(ShortStr(ini));  // no extension actions
  ShellSettings.ProgramOptions.EditorOptions = 0;
  TMenuSetState readOnly;
  readOnly.ReadOnly = true;
  TMenuSetState editable;
  editable.UsesCompiler = editable.MayEdit = editable.CompileEnabled = true;
  // Every command in tail that is not listed in greyed must be enabled, so the second list tests
  // both states.
  struct Case {
    int set;
    TMenuSetState state;
    std::vector<int> tail;  // the items behind the popup's own (less the ones taken out)
    std::vector<int> greyed;
  } cases[] = {
      {kSetBlankChooser, {}, {0, 1026, 0, 1014, 1021, 1015}, {}},
      {kSetViewer, {}, {1011}, {1011}},
      {kSetViewer, editable, {1011}, {}},
      {kSetBlankEditor, readOnly, {0, 1001, 1005, 45008, 14614, 1018, 1024, 0, 1009, 1012, 1022, 0, 1020},
       {1001, 45008, 14614, 1018, 1009, 1012, 1022}},
      {kSetBlankEditor, editable, {0, 1001, 1005, 45008, 14614, 1018, 1024, 0, 1009, 1012, 1022, 0, 1020}, {}},
      {kSetFormulae, {}, {0, 1012, 0, 1016, 1019, 1027, 0, -1, 0, -1}, {1012}},
      {kSetJournal, {}, {}, {}},
      {kSetChartOfAccounts, {}, {0, 13504}, {}},
      {kSetErrorWindow, {}, {0, 13615, 0, 13616}, {}},
  };
  std::vector<int> plain = Ids(edit);
  for (const Case& c : cases) {
    std::unique_ptr<TExtActionMenu> set = CreateWindowMenuSet(c.set, main->HWnd, c.state);
    ASSERT_NE(set, nullptr);
    set->Activate();
    std::vector<int> ids = Ids(edit);
    // The formulae set takes four standard items out of the popup while it is active, so its own
    // items begin four places earlier than those of the other sets.
    size_t own = c.set == kSetFormulae ? plain.size() - 4 : plain.size();
    ASSERT_GE(ids.size(), own) << c.set;
    EXPECT_EQ(std::vector<int>(ids.begin() + long(own), ids.end()), c.tail) << "set " << c.set;
    for (int command : c.tail)
      if (command > 0) {
        bool expected = std::find(c.greyed.begin(), c.greyed.end(), command) != c.greyed.end();
        EXPECT_EQ(Greyed(edit, UINT(command)), expected) << "set " << c.set << " item " << command;
      }
    if (c.set == kSetFormulae) {
      // In this set's tail the first submenu is at index 7, behind 0, 1012, 0, 1016, 1019, 1027
      // and 0.
      EXPECT_EQ(Ids(GetSubMenu(edit, int(own) + 7)), (std::vector<int>{1009, 1022, 0, 1020, 0, 1023}));
    }
    set.reset();
    EXPECT_EQ(Ids(edit), plain) << "set " << c.set;
  }
  // The library editor with compile state puts its extra items first.
  std::unique_ptr<TExtActionMenu> set = CreateWindowMenuSet(kSetLibraryCompileEditor, main->HWnd);
  set->Activate();
  HMENU more = GetSubMenu(edit, int(plain.size()) - 4 + 7);
  ASSERT_NE(more, nullptr);
  EXPECT_EQ(Ids(more), (std::vector<int>{1025, 0, 1009, 1022, 0, 1020, 0, 1023}));
  // A number without a set gives a null pointer, so callers have to check the result before they
  // activate it.
  EXPECT_EQ(CreateWindowMenuSet(14, main->HWnd), nullptr);
}

namespace {

// A timer callback has no access to the test object, so what it sees is passed back through these
// two variables.
bool GreyedWhileShown = false;
bool MenuWasShown = false;
void CALLBACK CloseMenu(HWND, UINT, UINT_PTR id, DWORD) {
  // A timer set without a window repeats until it is killed, and its id is the one handed to the
  // callback. Killing it first makes it fire once.
  KillTimer(nullptr, id);
  HMENU edit = TopPopupAt(FindTopPopupHolding(24320, 24320));
  MenuWasShown = true;
  GreyedWhileShown = Greyed(edit, 24320);
  // Ending the menu lets the modal menu loop finish, and only then does ShowEditPopupMenu return
  // to the test.
  EndMenu();
}

}  // namespace

TEST_F(MenuShell, TheEditPopupShowsAsAContextMenuEnabledForTheWindow) {
  // Cut is enabled by hand first, so a greyed item seen later must come from the update made when
  // the menu is shown.
  EnableMenuItem(edit, 24320, MF_BYCOMMAND | MF_ENABLED);
  MenuWasShown = false;
  // The timer has to be running before the menu opens, because the call that shows it does not
  // return while the menu is up. The menu's own message loop still delivers the timer.
  SetTimer(nullptr, 0, 300, &CloseMenu);
  POINT point{100, 100};
  // The frame passes its focus on to the MDI client: that window takes it.
  ASSERT_NE(main->ClientWnd, nullptr);
  SetForegroundWindow(main->HWnd);
  ASSERT_TRUE(ShowEditPopupMenu(main->ClientWnd->HWnd, point)) << GetFocus() << " " << main->ClientWnd->HWnd;
  EXPECT_TRUE(MenuWasShown);
  // No document window answers for Cut: the rules greyed it.
  EXPECT_TRUE(GreyedWhileShown);
}

TEST_F(MenuShell, RecentBlanksEndTheDocumentsPopupBehindOneSeparator) {
  HMENU documents = FindTopPopupByFirstCommand(12302);
  ASSERT_NE(documents, nullptr);
  TRecentBlanks& blanks = RecentBlanks();
  // Rebuilding from an empty list removes entries left from before, so plain is the popup without
  // recent blanks.
  blanks.Items.clear();
  RebuildRecentBlanksMenu();
  std::vector<int> plain = Ids(documents);
  blanks.Items = {{A("Касса"), "KASSA.BLW"}, {A("Банк"), "BANK.BLW"}};
  RebuildRecentBlanksMenu();
  RebuildRecentBlanksMenu();  // made again, not added twice
  std::vector<int> ids = Ids(documents);
  ASSERT_EQ(ids.size(), plain.size() + 3);
  // Two entries and their separator make three items. The commands count up from 21600 in list
  // order, and an item shows the entry's title, not its file name.
  EXPECT_EQ(std::vector<int>(ids.end() - 3, ids.end()), (std::vector<int>{0, 21600, 21601}));
  EXPECT_EQ(MenuItemText(documents, int(ids.size()) - 1), A("Банк"));
  blanks.Items.clear();
  RebuildRecentBlanksMenu();
  EXPECT_EQ(Ids(documents), plain);
}
