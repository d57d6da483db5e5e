// The main window's menu bar, key list, toolbar and status bar as the
// start-up makes them, the ALTACCEL keys, the temporary folders and the
// tile cell of the command line.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <fstream>
#include <iterator>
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
#include "core/std_fonts.h"
#include "ui/drag_tracker.h"
#include "ui/window_base.h"
#include "ui/status_bar.h"
#include "menu_test_support.h"
#include "test_data_folder.h"

namespace {

// Stands in for the message box call: no window appears and the answer is IDOK at once, so a start
// or close that asks something cannot hang the test.
int WINAPI AnswerBoxOk(HWND, LPCSTR, LPCSTR, UINT) { return IDOK; }

// Runs the whole application once per Start. The globals it changes (box function, shell settings,
// command arguments) outlive a test, so SetUp and TearDown reset them around each one.
class MainMenu : public ::testing::Test {
 protected:
  void SetUp() override {
    saved = BoxFunction;
    BoxFunction = &AnswerBoxOk;
    ShellSettings = TShellSettings{};
  }
  // A close is requested first and the application run afterwards, so the run has the close
  // waiting for it and can return. BoxFunction goes back last, because closing may still raise
  // boxes that need an answer. A test that closed the application itself must set app to nullptr,
  // or it would be closed twice.
  void TearDown() override {
    if (app) {
      app->RequestClose(kCloseQuietly | kCloseNoSaveConfig);
      RunApplication(app, StartOutcome::Started);
    }
    SetCommandArguments({});
    BoxFunction = saved;
  }
  // The arguments are set before Create because the start-up reads them. A failed ASSERT in here
  // returns from this helper only; the calling test carries on.
  void Start(std::vector<std::string> arguments = {}) {
    SetCommandArguments(std::move(arguments));
    StartOutcome outcome;
    app = TAccountingApp::Create(outcome);
    ASSERT_NE(app, nullptr);
    ASSERT_NE(app->MainFrame(), nullptr);
  }
  // The modifiers must match exactly: an entry for Ctrl+Shift+C does not count as Ctrl+C.
  bool HasKey(uint16_t flags, uint16_t key, uint16_t command) {
    return std::any_of(app->AcceleratorList.begin(), app->AcceleratorList.end(), [&](const TAccelKey& e) {
      return e.Modifiers() == flags && e.Key == key && e.Command == command;
    });
  }
  TAccountingApp* app = nullptr;
  MessageBoxFunction saved = nullptr;
};

// Positions count from 0 and include separators. The zeroed buffer yields an empty string when
// there is no such item; text beyond 127 characters is cut.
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
  // The flags tell this entry apart from the Ctrl+X one above: the same letter gives 24341 with
  // Alt and 24320 with Ctrl.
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
  // Both rectangles are in screen coordinates, so they compare directly although the windows
  // differ. The bottom edge is exclusive: equal values mean the two touch without overlapping.
  GetWindowRect(main->ClientWnd->HWnd, &client);
  GetWindowRect(main->StatusBar, &status);
  EXPECT_LE(client.bottom, status.top);
  EXPECT_GT(client.top, GetSystemMetrics(SM_CYCAPTION));  // below the toolbar
}

// The status bar is written in the user's status font and is as high as
// its text + 4: a larger font chosen in the settings makes the bar higher
// and its hint pane wider. A bar outside a frame (no MDI client beside it)
// is 4 pixels higher still, its panes beginning below its top line.
TEST_F(MainMenu, TheStatusBarFollowsTheUsersStatusFont) {
  Start();
  TMainWindow* main = app->MainFrame();
  ASSERT_NE(main->StatusBar, nullptr);
  // StdFontRecs is shared by the whole program, so the record is kept here and put back at the end
  // for the tests that follow.
  const LOGFONTA saved = StdFontRecs[sfStatus];
  // Measures the font as the window's own device context renders it. The old font is selected
  // again before the release, since a context must not be given back with a foreign object in it.
  // Returns the cell height and the average character width.
  auto fontHeight = [](HWND window) {
    HDC dc = GetDC(window);
    HGDIOBJ old = SelectObject(dc, StdFont(sfStatus));
    TEXTMETRICA metrics{};
    GetTextMetricsA(dc, &metrics);
    SelectObject(dc, old);
    ReleaseDC(window, dc);
    return std::make_pair(int(metrics.tmHeight), int(metrics.tmAveCharWidth));
  };
  auto barHeight = [&] {
    RECT bar{};
    GetWindowRect(main->StatusBar, &bar);
    return int(bar.bottom - bar.top);
  };
  auto [height, average] = fontHeight(main->StatusBar);
  // 16 is the lower limit: a font 11 pixels high gives 15 and so 16, one 13 high gives 17.
  EXPECT_EQ(barHeight(), std::max(16, height + 4));
  const std::vector<TStatusPane> panes = {{"", 50}};
  // A pane's width is counted in average characters, so it grows with the font: at an average of 6
  // pixels the right edge of this one lies at 50 * 6 + 5 = 305.
  EXPECT_EQ(StatusPaneRects(main->StatusBar, panes).at(0).right, 50 * average + 5);

  // As the settings' font dialog leaves it: a 20-point face, then 45004.
  LOGFONTA large = saved;
  // A negative lfHeight asks for the character height without the internal leading. 20 points at
  // 96 dpi are 20 * 96 / 72 = 26.7, rounded to 27 pixels.
  large.lfHeight = -27;
  lstrcpyA(large.lfFaceName, "Arial");
  StdFontRecs[sfStatus] = large;
  // The order matters: first the record, then the font made from it, then the message that lets
  // the window lay itself out with the new font.
  CreateStdFont(sfStatus);
  // SendMessage returns only after the window has handled the message, so the bar can be measured
  // straight away.
  SendMessageA(main->HWnd, kMsgAppCommand, kNotifyFontsChanged, 0);
  auto [largeHeight, largeAverage] = fontHeight(main->StatusBar);
  EXPECT_GT(largeHeight, height);
  EXPECT_EQ(barHeight(), std::max(16, largeHeight + 4));
  EXPECT_EQ(StatusPaneRects(main->StatusBar, panes).at(0).right, 50 * largeAverage + 5);
  // The client ends where the bar begins.
  RECT client{}, status{};
  // Checks that the notification resized the client too: a higher bar alone would cover the
  // client's lower edge.
  GetWindowRect(main->ClientWnd->HWnd, &client);
  GetWindowRect(main->StatusBar, &status);
  EXPECT_EQ(client.bottom, status.top);

  // A bare popup window with no MDI client among its children, which makes the bar created in it
  // one outside a frame.
  HWND plain = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 400, 100, nullptr, nullptr, nullptr, nullptr);
  // The pane source is empty because the panes are handed to StatusPaneRects directly below.
  HWND own = CreateStatusBar(plain, [] { return std::vector<TStatusPane>{}; });
  ASSERT_NE(own, nullptr);
  EXPECT_FALSE(StatusBarInFrame(own));
  EXPECT_TRUE(StatusBarInFrame(main->StatusBar));
  // The limit of 16 applies before the extra 4 are added: a font 31 pixels high gives 35 in a
  // frame and 39 here.
  EXPECT_EQ(StatusBarHeight(own), std::max(16, largeHeight + 4) + 4);
  // The test gives the bar its height itself, so that the pane rectangles are worked out for a bar
  // of the proper size.
  MoveWindow(own, 0, 0, 400, StatusBarHeight(own), FALSE);
  EXPECT_EQ(StatusPaneRects(own, panes).at(0).top, 3);
  EXPECT_EQ(StatusPaneRects(main->StatusBar, panes).at(0).top, 1);
  DestroyWindow(plain);

  StdFontRecs[sfStatus] = saved;
  CreateStdFont(sfStatus);
  // The main window is still open, so it has to be told about the restored font as well, or it
  // would keep the layout of the large one.
  SendMessageA(main->HWnd, kMsgAppCommand, kNotifyFontsChanged, 0);
}

// With the switch Ctrl+C becomes 24321 and 24333 moves to Ctrl+S. The last check makes sure that
// the old entry is gone, not merely joined by a second one for the same key.
TEST_F(MainMenu, AltAccelMovesSavingToCtrlS) {
  Start({"/ALTACCEL"});
  EXPECT_TRUE(HasKey(kKeyCtrl, 'C', 24321));
  EXPECT_TRUE(HasKey(kKeyCtrl, 'S', 24333));
  EXPECT_FALSE(HasKey(kKeyCtrl, 'C', 24333));
}

TEST_F(MainMenu, TheToolbarAsksTheMainWindowForItsTooltips) {
  Start();
  TMainWindow* main = app->MainFrame();
  // The notification is built by hand and passed straight to OnNotify, so no tooltip window has to
  // appear. For a toolbar button idFrom carries the command, and the answer is expected in the
  // structure's own szText buffer.
  NMTTDISPINFOA info{};
  info.hdr.code = TTN_NEEDTEXTA;
  info.hdr.idFrom = 24320;
  EXPECT_TRUE(main->Toolbar->OnNotify(&info.hdr));
  EXPECT_EQ(std::string(info.szText), LoadResString(14037).Str());
}

TEST(ProgramCursors, TheSplitBarAndTheDragTrackerHaveTheProgramsOwn) {
  // LoadCursor finds these by name in the program's module, so a name missing from the resources
  // gives null and is reported by the streamed text.
  for (const char* name : {"IDC_VSPLIT", "sizeNW", "sizeNS", "sizeSE", "sizeEW", "HeavyCross", "drag"})
    EXPECT_NE(LoadCursorA(ProgramInstance(), name), nullptr) << name;
  // the move zone shows its own cursor and another while dragging
  TDragTracker tracker(nullptr);
  ASSERT_NE(tracker.Zone[dzMove], nullptr);
  EXPECT_NE(tracker.Zone[dzMove]->Cursor, tracker.Zone[dzMove]->SecondCursor);
  // A null instance loads the system's cursor; the tracker's must differ from it, which shows that
  // the program's own is in use.
  EXPECT_NE(tracker.Zone[dzTop]->Cursor, LoadCursorA(nullptr, IDC_SIZENS));
}

TEST(TempFolders, PathsLevelsAndThePrivateFolder) {
  char temp[MAX_PATH] = {};
  GetTempPathA(MAX_PATH, temp);
  // GetTempPath ends its result with a backslash, so this path mixes both kinds of slash. The
  // folder is then looked up with backslashes only, and none of its four levels needs to exist
  // beforehand.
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
  // The file was opened without sharing, so it could not be deleted while this handle is open.
  CloseHandle(file);
  char before[MAX_PATH] = {};
  GetEnvironmentVariableA("TEMP", before, MAX_PATH);
  ASSERT_TRUE(CreatePrivateTempFolder());
  EXPECT_EQ(GetFileAttributesA((own + "\\old.tmp").c_str()), INVALID_FILE_ATTRIBUTES);
  char now[MAX_PATH] = {};
  GetEnvironmentVariableA("TEMP", now, MAX_PATH);
  EXPECT_EQ(std::string(now), own);
  // Switches TEMP back while the private folder still exists.
  UseOriginalTempEnv();
  GetEnvironmentVariableA("TEMP", now, MAX_PATH);
  EXPECT_EQ(std::string(now), std::string(before));
  // TEMP points to the private folder again before the removal, so the check after it proves that
  // RemovePrivateTempFolder restores the variable itself.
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
  // Two by two cells, then the column and the row, both counted from 1: the right cell of the top
  // row. With a work area of 1920 by 1040 that is left 960, top 0, width 960 and height 520.
  ASSERT_TRUE(TileRect(TTileRecord{2, 2, 2, 1}, cell));
  EXPECT_EQ(cell.left, (area.right - area.left) / 2);
  EXPECT_EQ(cell.top, 0);
  EXPECT_EQ(cell.right - cell.left, (area.right - area.left) / 2);
  EXPECT_EQ(cell.bottom - cell.top, (area.bottom - area.top) / 2);
}

namespace {

// The program INI file the start reads [MainWin] from: the program folder's
// when the Windows folder holds one too, else the current folder's.
std::string ProgramIniFile() {
  char windows[MAX_PATH] = {};
  GetWindowsDirectoryA(windows, MAX_PATH);
  const std::string inProgramFolder = menu_test::ProgramFolderSlash() + "LVW.INI";
  if (GetFileAttributesA((std::string(windows) + "\\LVW.INI").c_str()) != INVALID_FILE_ATTRIBUTES &&
      GetFileAttributesA(inProgramFolder.c_str()) != INVALID_FILE_ATTRIBUTES)
    return inProgramFolder;
  char full[MAX_PATH] = {};
  // The full path is needed because the profile functions look for a bare file name in the Windows
  // folder, not in the current one.
  GetFullPathNameA("LVW.INI", MAX_PATH, full, nullptr);
  return full;
}

// The file's bytes while the object lives; put back (or the file removed)
// at its end.
class KeptFile {
 public:
  // Binary mode keeps the line ends as they are, so the file is later put back byte for byte.
  // Create the object before the first write to the file.
  explicit KeptFile(std::string path) : Path(std::move(path)) {
    std::ifstream in(Path, std::ios::binary);
    existed_ = in.good();
    if (existed_) bytes_.assign(std::istreambuf_iterator<char>(in), {});
  }
  ~KeptFile() {
    if (!existed_) {
      DeleteFileA(Path.c_str());
      return;
    }
    std::ofstream out(Path, std::ios::binary | std::ios::trunc);
    out.write(bytes_.data(), std::streamsize(bytes_.size()));
  }
  const std::string Path;

 private:
  bool existed_ = false;
  std::string bytes_;
};

}  // namespace

// The show commands that minimise or maximise the main window, in order.
std::vector<int> MainShowCommands;
// Windows calls this before the change takes place, with the window in wParam and the show command
// in the low word of lParam. The class name filters out the thread's other windows, and passing
// the call on lets the change go ahead.
LRESULT CALLBACK RecordMainShowCommands(int code, WPARAM wParam, LPARAM lParam) {
  char name[64] = {};
  if (code == HCBT_MINMAX && GetClassNameA(reinterpret_cast<HWND>(wParam), name, sizeof name) &&
      std::string(name) == kMainWindowClass)
    MainShowCommands.push_back(int(LOWORD(lParam)));
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

// The main window takes its place and its maximised state from [MainWin]
// unless the command line says otherwise, and writes them back at its end.
TEST_F(MainMenu, TheMainWindowTakesItsStoredPlaceAndShowStateAndWritesThemBack) {
  // Declared first so that it outlives the ini pointer, which points into its path, and restores
  // the file after the last case.
  const KeptFile kept(ProgramIniFile());
  const char* ini = kept.Path.c_str();
  RECT desktop{};
  GetClientRect(GetDesktopWindow(), &desktop);
  RECT tile{};
  ASSERT_TRUE(TileRect(TTileRecord{2, 2, 2, 1}, tile));
  // Must stay alive as long as the table below, which keeps only a pointer to its characters.
  const std::string tooWide = std::to_string(desktop.right + 10);
  // The edges that belong to the stored 0, 30, 600, 450: right 0 + 600, bottom 30 + 450. The case
  // with -40 expects them too, so the left edge is moved to 0 and the width stays 600.
  const RECT stored{0, 30, 600, 480};
  // The values are INI texts; nullptr leaves the key out, so the start uses its default. In
  // ToolbarStyle 0x04 goes with FlatToolBar and 0x08 with TextInToolBar; without either key the
  // result is 0x04, flat and without text.
  struct TCase {
    const char* What;
    std::vector<std::string> Arguments;
    const char *X, *Y, *Width, *Height, *Zoomed, *Flat, *Text;
    bool TakesStoredPlace;  // else the tile, or (without /W:T) not the stored one
    bool Maximised, Minimised;
    uint16_t ToolbarStyle;
  } cases[] = {
      {"a negative left is taken as 0", {}, "-40", "30", "600", "450", "0", nullptr, nullptr, true, false, false, 0x04},
      {"IsZoomed maximises", {}, "0", "30", "600", "450", "1", "1", "0", true, true, false, 0x04},
      {"/W:X maximises", {"/W:X"}, "0", "30", "600", "450", "0", nullptr, nullptr, true, true, false, 0x04},
      {"/W:M minimises over IsZoomed", {"/W:M"}, "0", "30", "600", "450", "1", nullptr, nullptr, true, false, true, 0x04},
      {"a tile cell keeps IsZoomed out", {"/W:T(2,2,2,1)"}, "0", "30", "600", "450", "1", nullptr, nullptr, false, false,
       false, 0x04},
      {"a saved width 0 is ignored", {}, "0", "30", "0", "450", "0", nullptr, nullptr, false, false, false, 0x04},
      {"a place off the desktop is ignored", {}, "0", "30", tooWide.c_str(), "450", "0", nullptr, nullptr, false, false,
       false, 0x04},
      {"toolbar style", {}, "0", "30", "600", "450", "0", "0", "1", true, false, false, 0x08},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    // A null key deletes the whole section, so nothing the previous case wrote at its end reaches
    // this start.
    WritePrivateProfileStringA("MainWin", nullptr, nullptr, ini);
    WritePrivateProfileStringA("MainWin", "winX", c.X, ini);
    WritePrivateProfileStringA("MainWin", "winY", c.Y, ini);
    WritePrivateProfileStringA("MainWin", "winWid", c.Width, ini);
    WritePrivateProfileStringA("MainWin", "winHeig", c.Height, ini);
    WritePrivateProfileStringA("MainWin", "IsZoomed", c.Zoomed, ini);
    WritePrivateProfileStringA("MainWin", "FlatToolBar", c.Flat, ini);
    WritePrivateProfileStringA("MainWin", "TextInToolBar", c.Text, ini);
    MainShowCommands.clear();
    // The hook covers this thread and only the start, so the closing further down adds nothing to
    // the list.
    HHOOK hook = SetWindowsHookExA(WH_CBT, &RecordMainShowCommands, nullptr, GetCurrentThreadId());
    Start(c.Arguments);
    UnhookWindowsHookEx(hook);
    TMainWindow* main = app->MainFrame();
    HWND window = main->HWnd;
    EXPECT_TRUE(IsWindowVisible(window));
    EXPECT_EQ(IsZoomed(window) != FALSE, c.Maximised);
    // Shown minimised; the start's first dialog (the log-in) brings a
    // minimised main window back, as every dialog does.
    const bool shownMinimised = std::find(MainShowCommands.begin(), MainShowCommands.end(), SW_SHOWMINIMIZED) !=
                                MainShowCommands.end();
    EXPECT_EQ(shownMinimised, c.Minimised);
    EXPECT_EQ(main->ToolbarStyle, c.ToolbarStyle);
    // Windows requires the length member to be filled in before the call; the initialiser sets it
    // and zeroes the rest.
    WINDOWPLACEMENT placement{sizeof placement};
    ASSERT_TRUE(GetWindowPlacement(window, &placement));
    // This is the restored position even while the window is maximised or minimised, so one
    // comparison serves every case.
    const RECT normal = placement.rcNormalPosition;
    if (c.TakesStoredPlace) {
      EXPECT_TRUE(EqualRect(&normal, &stored))
          << normal.left << "," << normal.top << "," << normal.right << "," << normal.bottom;
    } else if (!c.Arguments.empty()) {
      EXPECT_TRUE(EqualRect(&normal, &tile)) << normal.left << "," << normal.top;
    } else {
      // No exact place is known for an ignored entry. The width must be a real one and differ from
      // the stored value, be it 0 or the desktop's width plus 10.
      EXPECT_GT(normal.right - normal.left, 0);
      EXPECT_NE(normal.right - normal.left, atoi(c.Width));
    }

    // The case closes its application here because the section is written at the end of the run
    // and is read right after it.
    app->RequestClose(kCloseQuietly | kCloseNoSaveConfig);
    RunApplication(app, StartOutcome::Started);
    // Tells TearDown that nothing is left to close, also when the last case has run.
    app = nullptr;
    SetCommandArguments({});

    // What the window was at its end.
    auto read = [&](const char* key) { return GetPrivateProfileIntA("MainWin", key, -9999, ini); };
    EXPECT_EQ(read("winX"), normal.left);
    EXPECT_EQ(read("winY"), normal.top);
    EXPECT_EQ(read("winWid"), normal.right - normal.left);
    EXPECT_EQ(read("winHeig"), normal.bottom - normal.top);
    const ShortStr file(kept.Path);
    // The default is the opposite of what is expected, so a missing key fails. The /W:M case
    // started with IsZoomed 1 and expects 0 here: the state at the end counts, not the stored one.
    EXPECT_EQ(IniReadBool(file, "MainWin", "IsZoomed", !c.Maximised), c.Maximised);
    EXPECT_EQ(IniReadBool(file, "MainWin", "FlatToolBar", false), (c.ToolbarStyle & 0x04) != 0);
    EXPECT_EQ(IniReadBool(file, "MainWin", "TextInToolBar", true), (c.ToolbarStyle & 0x08) != 0);
    char path[MAX_PATH] = {}, program[MAX_PATH] = {};
    GetPrivateProfileStringA("MainWin", "Path", "", path, MAX_PATH, ini);
    GetModuleFileNameA(nullptr, program, MAX_PATH);
    EXPECT_STREQ(path, program);
  }
}

namespace {

// These two stand at namespace level because the lambdas that read them are installed as hooks and
// capture nothing.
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
  // Clears away what an aborted run left before creating the folder, and notes the current folder
  // before changing it.
  explicit ScratchFolder(const char* name) : Path(menu_test::TempFolder(name)) {
    test_data::RemoveFolder(Path);
    CreateDirectoryA(Path.c_str(), nullptr);
    GetCurrentDirectoryA(MAX_PATH, saved_);
    SetCurrentDirectoryA(Path.c_str());
  }
  // The current folder is changed back first, because Windows does not remove a folder that is a
  // process's current one.
  ~ScratchFolder() {
    SetCurrentDirectoryA(saved_);
    test_data::RemoveFolder(Path);
  }
  const std::string Path;

 private:
  char saved_[MAX_PATH] = {};
};

// Looks at the given level only; the children of the nodes are not searched.
bool HasCommand(const std::vector<TMenuNode>& nodes, uint16_t command) {
  return std::any_of(nodes.begin(), nodes.end(), [&](const TMenuNode& n) { return n.Command == command; });
}

}  // namespace

TEST(OfficeItems, EachProgramFoundAddsItsItemsInTheirOrderAndItsToolbarPicture) {
  const ScratchFolder scratch("lv_office_items");
  const std::string& folder = scratch.Path;
  PrivateIni = folder + "\\PRIVATE.INI";
  const auto savedQuery = AppPrivateIniNameQuery;
  // Redirects the private INI file into the scratch folder, so the settings written below stay out
  // of a real one.
  AppPrivateIniNameQuery = [](ShortStr& name) { name = ShortStr(PrivateIni); };
  XmlOutputProgramFolder = folder;
  const auto savedDetect = OfficeProgIdRegistered;
  OfficeProgIdRegistered = [](const wchar_t* id) { return RegisteredProgIds.count(id) != 0; };
  const ShortStr ini(PrivateIni);

  // 50021 appears in every case, even with nothing registered. Excel's 50018 comes before Word's
  // 50017 whatever the registration. Print is true only where Word is registered and lvprint is
  // on: the second case lacks the setting, the fourth lacks Word.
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
    // Two letters are enough as content, because the menu depends on the file being there, not on
    // its being run.
    if (c.XmlProgram) menu_test::WriteText(folder + "\\LVXMLRUN.EXE", "MZ");
    else DeleteFileA((folder + "\\LVXMLRUN.EXE").c_str());
    IniWriteBool(ini, "ALTBAL", "EnableBalance2", c.Balance);
    IniWriteBool(ini, "Export", "lvprint", c.LvPrint);
    const std::vector<TMenuNode> top = MainMenuBuild();
    // The expected lists have 3, 5, 4, 7 and 9 entries, so the printed size tells which case
    // failed.
    EXPECT_EQ(OfficeItems(top), c.Items) << c.Items.size();
    EXPECT_EQ(PrintThroughOfficeAvailable(), c.Print) << c.Items.size();
    // Compares two truth values, so the picture name has to be there with the registration and
    // must be absent without it.
    EXPECT_EQ(ToolbarBitmapName(50017) == "WORD", c.ProgIds.count(L"Word.Application") != 0);
    EXPECT_EQ(ToolbarBitmapName(50020) == "OOCALC", c.ProgIds.count(L"com.sun.star.ServiceManager") != 0);
  }
  EXPECT_EQ(ToolbarHintId(50018), 15110);
  EXPECT_EQ(LoadResString(15339).Str().empty(), false);

  // The hooks are global and would otherwise answer for later tests, with a folder that no longer
  // exists.
  OfficeProgIdRegistered = savedDetect;
  AppPrivateIniNameQuery = savedQuery;
  XmlOutputProgramFolder.clear();
}

TEST(InformationFiles, TheyComeFromTheDocumentationFolderOnceItIsKnown) {
  const ScratchFolder scratch("lv_info_files");
  const std::string& folder = scratch.Path;
  // Drops a documentation folder found by an earlier test; only while none is known does the
  // lookup fall back to the current folder.
  DoneGuide();
  menu_test::WriteText(folder + "\\news.txt", "here");
  EXPECT_EQ(InfoFilePath("news.txt"), folder + "\\news.txt");
  EXPECT_TRUE(InfoFileExists("news.txt"));
  std::vector<TMenuNode> top = MainMenuBuild();  // locates the documentation folder
  const std::string docs = GetDocsFolder().Str();
  ASSERT_EQ(docs, menu_test::ProgramFolderSlash() + "docs");
  // The path is given although version.txt is only written further down, so a path from here does
  // not mean that the file exists.
  EXPECT_EQ(InfoFilePath("version.txt"), docs + "\\version.txt");
  EXPECT_FALSE(HasCommand(top.at(7).Children, 13605)) << "the current folder's file no longer counts";
  menu_test::WriteText(docs + "\\version.txt", "1.0");
  menu_test::WriteText(docs + "\\dealer.txt", "dealer");
  // The tree is a snapshot of the files found while it was built, so it has to be built again to
  // show the new ones.
  top = MainMenuBuild();
  EXPECT_TRUE(HasCommand(top.at(7).Children, 13606));
  EXPECT_TRUE(HasCommand(top.at(7).Children, 13607));
  ASSERT_TRUE(FindDealerFile().has_value());
  EXPECT_EQ(FindDealerFile()->Path, docs + "\\dealer.txt");
  // These two lie in the program's docs folder, outside the scratch folder, so its destructor
  // would not remove them.
  DeleteFileA((docs + "\\version.txt").c_str());
  DeleteFileA((docs + "\\dealer.txt").c_str());
  // Forgets the documentation folder again, so that later tests start without a known one.
  DoneGuide();
}
