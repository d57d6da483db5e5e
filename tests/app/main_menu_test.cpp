// The main window's menu bar, key list, toolbar and status bar as the
// start-up makes them, the ALTACCEL keys, the temporary folders and the
// tile cell of the command line.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <set>
#include <string>

#include "app/accounting_app.h"
#include "app/command_switches.h"
#include "app/application_services.h"
#include "app/config_file.h"
#include "app/guide.h"
#include "app/main_menu.h"
#include "app/main_win_settings.h"
#include "app/office_detection.h"
#include "app/main_window.h"
#include "app/program_block.h"
#include "app/shell_options.h"
#include "app/startup_sequence.h"
#include "app/temp_folders.h"
#include "core/app_ini.h"
#include "core/message_box.h"
#include "core/res_text.h"
#include "menu_test_support.h"
#include "test_data_folder.h"

namespace {

int WINAPI AnswerBoxOk(HWND, LPCSTR, LPCSTR, UINT) { return IDOK; }

class MainMenu : public ::testing::Test {
 protected:
  void SetUp() override {
    saved = BoxFunction;
    BoxFunction = &AnswerBoxOk;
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

namespace {

std::set<std::wstring> RegisteredProgIds;
std::string PrivateIni;

// The commands of the Files popup after the backup popup's separator up to
// the print item (0 for a separator).
std::vector<uint16_t> OfficeItems(const std::vector<TMenuNode>& top) {
  std::vector<uint16_t> items;
  const std::vector<TMenuNode>& files = top.at(5).Children;
  auto at = std::find_if(files.begin(), files.end(), [](const TMenuNode& n) { return n.TextId == 15218; });
  for (at += 2; at != files.end() && at->Command != 65310; ++at) items.push_back(at->Command);
  return items;
}

// A fresh temporary folder as the current one while the object lives.
class ScratchFolder {
 public:
  explicit ScratchFolder(const char* name) : Path(menu_test::TempFolder(name)) {
    test_data::RemoveFolder(Path);
    CreateDirectoryA(Path.c_str(), nullptr);
    GetCurrentDirectoryA(MAX_PATH, saved_);
    SetCurrentDirectoryA(Path.c_str());
  }
  ~ScratchFolder() {
    SetCurrentDirectoryA(saved_);
    test_data::RemoveFolder(Path);
  }
  const std::string Path;

 private:
  char saved_[MAX_PATH] = {};
};

bool HasCommand(const std::vector<TMenuNode>& nodes, uint16_t command) {
  return std::any_of(nodes.begin(), nodes.end(), [&](const TMenuNode& n) { return n.Command == command; });
}

}  // namespace

TEST(OfficeItems, EachProgramFoundAddsItsItemsInTheirOrderAndItsToolbarPicture) {
  const ScratchFolder scratch("lv_office_items");
  const std::string& folder = scratch.Path;
  PrivateIni = folder + "\\PRIVATE.INI";
  const auto savedQuery = AppPrivateIniNameQuery;
  AppPrivateIniNameQuery = [](ShortStr& name) { name = ShortStr(PrivateIni); };
  XmlOutputProgramFolder = folder;
  const auto savedDetect = OfficeProgIdRegistered;
  OfficeProgIdRegistered = [](const wchar_t* id) { return RegisteredProgIds.count(id) != 0; };
  const ShortStr ini(PrivateIni);

  struct Case {
    std::set<std::wstring> ProgIds;
    bool XmlProgram, Balance, LvPrint;
    std::vector<uint16_t> Items;
    bool Print;
  } cases[] = {
      {{}, false, false, true, {0, 50021, 0}, false},
      {{L"Word.Application", L"Excel.Application"}, false, false, false, {0, 50018, 50017, 50021, 0}, false},
      {{L"Word.Application"}, false, false, true, {0, 50017, 50021, 0}, true},
      {{L"com.sun.star.ServiceManager"}, true, true, true, {0, 50020, 50023, 50021, 50022, 50019, 0}, false},
      {{L"Excel.Application", L"Word.Application", L"com.sun.star.ServiceManager"}, true, true, true,
       {0, 50018, 50017, 50020, 50023, 50021, 50022, 50019, 0}, true},
  };
  for (const Case& c : cases) {
    RegisteredProgIds = c.ProgIds;
    if (c.XmlProgram) menu_test::WriteText(folder + "\\LVXMLRUN.EXE", "MZ");
    else DeleteFileA((folder + "\\LVXMLRUN.EXE").c_str());
    IniWriteBool(ini, "ALTBAL", "EnableBalance2", c.Balance);
    IniWriteBool(ini, "Export", "lvprint", c.LvPrint);
    const std::vector<TMenuNode> top = MainMenuBuild();
    EXPECT_EQ(OfficeItems(top), c.Items) << c.Items.size();
    EXPECT_EQ(PrintThroughOfficeAvailable(), c.Print) << c.Items.size();
    EXPECT_EQ(ToolbarBitmapName(50017) == "WORD", c.ProgIds.count(L"Word.Application") != 0);
    EXPECT_EQ(ToolbarBitmapName(50020) == "OOCALC", c.ProgIds.count(L"com.sun.star.ServiceManager") != 0);
  }
  EXPECT_EQ(ToolbarHintId(50018), 15110);
  EXPECT_EQ(LoadResString(15339).Str().empty(), false);

  OfficeProgIdRegistered = savedDetect;
  AppPrivateIniNameQuery = savedQuery;
  XmlOutputProgramFolder.clear();
}

TEST(InformationFiles, TheyComeFromTheDocumentationFolderOnceItIsKnown) {
  const ScratchFolder scratch("lv_info_files");
  const std::string& folder = scratch.Path;
  DoneGuide();
  menu_test::WriteText(folder + "\\news.txt", "here");
  EXPECT_EQ(InfoFilePath("news.txt"), folder + "\\news.txt");
  EXPECT_TRUE(InfoFileExists("news.txt"));
  std::vector<TMenuNode> top = MainMenuBuild();  // locates the documentation folder
  const std::string docs = GetDocsFolder().Str();
  ASSERT_EQ(docs, menu_test::ProgramFolderSlash() + "docs");
  EXPECT_EQ(InfoFilePath("version.txt"), docs + "\\version.txt");
  EXPECT_FALSE(HasCommand(top.at(7).Children, 13605)) << "the current folder's file no longer counts";
  menu_test::WriteText(docs + "\\version.txt", "1.0");
  menu_test::WriteText(docs + "\\dealer.txt", "dealer");
  top = MainMenuBuild();
  EXPECT_TRUE(HasCommand(top.at(7).Children, 13606));
  EXPECT_TRUE(HasCommand(top.at(7).Children, 13607));
  ASSERT_TRUE(FindDealerFile().has_value());
  EXPECT_EQ(FindDealerFile()->Path, docs + "\\dealer.txt");
  DeleteFileA((docs + "\\version.txt").c_str());
  DeleteFileA((docs + "\\dealer.txt").c_str());
  DoneGuide();
}
