// The main window's menu bar, key list, toolbar and status bar as the
// start-up makes them, the ALTACCEL keys, the temporary folders and the
// tile cell of the command line.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <string>

#include "app/accounting_app.h"
#include "app/command_switches.h"
#include "app/config_file.h"
#include "app/main_menu.h"
#include "app/main_win_settings.h"
#include "app/main_window.h"
#include "app/program_block.h"
#include "app/shell_options.h"
#include "app/startup_sequence.h"
#include "app/temp_folders.h"
#include "core/message_box.h"
#include "core/res_text.h"

namespace {

int WINAPI AnswerOk(HWND, LPCSTR, LPCSTR, UINT) { return IDOK; }

class MainMenu : public ::testing::Test {
 protected:
  void SetUp() override {
    saved = BoxFunction;
    BoxFunction = &AnswerOk;
    ShellSettings = TShellSettings{};
  }
  void TearDown() override {
    if (app) {
      app->RequestClose(kCloseQuietly | kCloseNoSaveConfig);
      RunApplication(app, StartOutcome::Started);
    }
    SetCommandArguments({});
    BoxFunction = saved;
  }
  void Start(std::vector<std::string> arguments = {}) {
    SetCommandArguments(std::move(arguments));
    StartOutcome outcome;
    app = TAccountingApp::Create(outcome);
    ASSERT_NE(app, nullptr);
    ASSERT_NE(app->MainFrame(), nullptr);
  }
  bool HasKey(uint16_t flags, uint16_t key, uint16_t command) {
    return std::any_of(app->AcceleratorList.begin(), app->AcceleratorList.end(), [&](const TAccelKey& e) {
      return e.Modifiers() == flags && e.Key == key && e.Command == command;
    });
  }
  TAccountingApp* app = nullptr;
  MessageBoxFunction saved = nullptr;
};

std::string MenuText(HMENU menu, int position) {
  char text[128] = {};
  GetMenuStringA(menu, UINT(position), text, sizeof text, MF_BYPOSITION);
  return text;
}

}  // namespace

TEST_F(MainMenu, TheMenuBarHasItsEightPopupsWithTheirItemsAndKeys) {
  Start();
  TMainWindow* main = app->MainFrame();
  HMENU bar = GetMenu(main->HWnd);
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(GetMenuItemCount(bar), 8);
  // Captions from the locale module, the first "~" as the mnemonic.
  EXPECT_EQ(MenuText(bar, 0), "&" + LoadResString(14021).Str().substr(1));
  HMENU edit = GetSubMenu(bar, 1);
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(GetMenuItemID(edit, 0), 24320u);
  // An item with "..." and its shortcut text after a tab.
  std::string find = MenuText(edit, 8);
  EXPECT_NE(find.find("...\tCtrl+F"), std::string::npos) << find;
  // Keys: Ctrl+X cuts, Ctrl+C saves without ALTACCEL, F7 adds.
  EXPECT_TRUE(HasKey(kKeyCtrl, 'X', 24320));
  EXPECT_TRUE(HasKey(kKeyCtrl, 'C', 24333));
  EXPECT_FALSE(HasKey(kKeyCtrl, 'C', 24321));
  EXPECT_TRUE(HasKey(0, VK_F7, 131));
  EXPECT_TRUE(HasKey(kKeyAlt, 'X', 24341));
  // Hints and enable rules came with the items.
  EXPECT_EQ(main->CommandHelpId(12101), 400);
  EXPECT_TRUE(std::any_of(main->EnableRules.begin(), main->EnableRules.end(),
                          [](const TMainWindow::TEnableRule& r) { return r.Command == 65314 && (r.Flags & 0x02); }));
  // The toolbar holds the pictures of the commands, the status bar lies
  // below the client.
  ASSERT_NE(main->Toolbar, nullptr);
  EXPECT_GT(main->Toolbar->ButtonCount(), 10);
  ASSERT_NE(main->StatusBar, nullptr);
  RECT client{}, status{};
  GetWindowRect(main->ClientWnd->HWnd, &client);
  GetWindowRect(main->StatusBar, &status);
  EXPECT_LE(client.bottom, status.top);
  EXPECT_GT(client.top, GetSystemMetrics(SM_CYCAPTION));  // below the toolbar
}

TEST_F(MainMenu, AltAccelMovesSavingToCtrlS) {
  Start({"/ALTACCEL"});
  EXPECT_TRUE(HasKey(kKeyCtrl, 'C', 24321));
  EXPECT_TRUE(HasKey(kKeyCtrl, 'S', 24333));
  EXPECT_FALSE(HasKey(kKeyCtrl, 'C', 24333));
}

TEST_F(MainMenu, TheToolbarAsksTheMainWindowForItsTooltips) {
  Start();
  TMainWindow* main = app->MainFrame();
  NMTTDISPINFOA info{};
  info.hdr.code = TTN_NEEDTEXTA;
  info.hdr.idFrom = 24320;
  EXPECT_TRUE(main->Toolbar->OnNotify(&info.hdr));
  EXPECT_EQ(std::string(info.szText), LoadResString(14037).Str());
}

TEST(TempFolders, PathsLevelsAndThePrivateFolder) {
  char temp[MAX_PATH] = {};
  GetTempPathA(MAX_PATH, temp);
  std::string deep = std::string(temp) + "lv_tf_test/a/b/c";
  EXPECT_TRUE(CreateTempFolderPath(ShortStr(deep)));
  DWORD attributes = GetFileAttributesA((std::string(temp) + "lv_tf_test\\a\\b\\c").c_str());
  EXPECT_TRUE(attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY));
  DeleteFolderTree(ShortStr(std::string(temp) + "lv_tf_test"));
  EXPECT_EQ(GetFileAttributesA((std::string(temp) + "lv_tf_test").c_str()), INVALID_FILE_ATTRIBUTES);

  // A leftover folder of the same process id is emptied first.
  std::string own = std::string(temp) + "lv" + std::to_string(GetCurrentProcessId());
  CreateDirectoryA(own.c_str(), nullptr);
  HANDLE file = CreateFileA((own + "\\old.tmp").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  CloseHandle(file);
  char before[MAX_PATH] = {};
  GetEnvironmentVariableA("TEMP", before, MAX_PATH);
  ASSERT_TRUE(CreatePrivateTempFolder());
  EXPECT_EQ(GetFileAttributesA((own + "\\old.tmp").c_str()), INVALID_FILE_ATTRIBUTES);
  char now[MAX_PATH] = {};
  GetEnvironmentVariableA("TEMP", now, MAX_PATH);
  EXPECT_EQ(std::string(now), own);
  UseOriginalTempEnv();
  GetEnvironmentVariableA("TEMP", now, MAX_PATH);
  EXPECT_EQ(std::string(now), std::string(before));
  UsePrivateTempEnv();
  RemovePrivateTempFolder();
  GetEnvironmentVariableA("TEMP", now, MAX_PATH);
  EXPECT_EQ(std::string(now), std::string(before));
  EXPECT_EQ(GetFileAttributesA(own.c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST(MainWinSettings, TileCellsDivideTheWorkArea) {
  RECT area{};
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
  RECT cell{};
  ASSERT_TRUE(TileRect(TTileRecord{2, 2, 2, 1}, cell));
  EXPECT_EQ(cell.left, (area.right - area.left) / 2);
  EXPECT_EQ(cell.top, 0);
  EXPECT_EQ(cell.right - cell.left, (area.right - area.left) / 2);
  EXPECT_EQ(cell.bottom - cell.top, (area.bottom - area.top) / 2);
}
