// The developer popups of the Setup menu, the waiter as the main window's
// tracker, dialog help through the shell, the hint window, the cache scope,
// the compiler folders made with the data folders, and the posting filter's
// preset files and its older configuration forms.
#include <gtest/gtest.h>

#include "outside/seekpane3/seekpane3.h"
#include "app/guide.h"
#include "app/help_system.h"

#include <windows.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "app/accounting_app.h"
#include "accounting/cache_scope.h"
#include "app/command_switches.h"
#include "app/config_file.h"
#include "app/config_objects.h"
#include "app/data_folders.h"
#include "app/main_window.h"
#include "app/posting_filter.h"
#include "app/program_block.h"
#include "app/shell_options.h"
#include "app/startup_sequence.h"
#include "blanks/editor/editor_hooks.h"
#include "core/buf_file_stream.h"
#include "core/code_page.h"
#include "core/date_text.h"
#include "core/message_box.h"
#include "core/path_names.h"
#include "core/res_text.h"
#include "core/text_ops.h"
#include "core/utf8_text_stream.h"
#include "script/compiler/compiler_config.h"
#include "tests/app/running_program.h"
#include "ui/dialog.h"
#include "ui/hint_window.h"
#include "ui/waiter.h"

namespace {

// The test's texts in the program's code page.
std::string AnsiText(const char* utf8) { return Utf8ToAnsi(utf8); }

// What RecordShownBox has collected, shared by the tests here. The preset fixture clears it in
// SetUp, so an empty list at the end of such a test means no message box was asked for through
// BoxFunction.
std::vector<std::string> ShownBoxes;
// Stands in for the real message box: it keeps the text and answers IDOK at once, so a test never
// waits for a user. A null text is kept as an empty string, because building a std::string from
// null is undefined.
int WINAPI RecordShownBox(HWND, LPCSTR text, LPCSTR, UINT) {
  ShownBoxes.emplace_back(text ? text : "");
  return IDOK;
}

// GetTempPathA returns the path with its closing backslash, so callers append a name directly.
std::string TempFolder() {
  char path[MAX_PATH + 1] = {};
  GetTempPathA(MAX_PATH, path);
  return path;
}

// Binary mode keeps CR LF pairs and code page bytes exactly as given, and trunc replaces an
// earlier file of that name, which the loops below rely on when they reuse one path.
void WriteFile(const std::string& path, const std::string& data) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(data.data(), std::streamsize(data.size()));
}

// A file that does not open reads as an empty string, so a check that the result is not empty also
// checks that the file exists.
std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// INVALID_FILE_ATTRIBUTES has every bit set, the directory bit included, so it must be ruled out
// first or a missing path would count as a folder.
bool FolderThere(const std::string& path) {
  DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Looks the item up by its place and not by its command, since a popup has no command id of its
// own. The text keeps its ampersand, which is why callers compare it with TildeToAmpersand of the
// resource string.
std::string MenuText(HMENU menu, int position) {
  char text[128] = {};
  GetMenuStringA(menu, UINT(position), text, sizeof text, MF_BYPOSITION);
  return text;
}

// The running program's main window.
class ShellWindow : public RunningProgram {};

}  // namespace

// ------------------------------------------------------------ main window --

TEST_F(ShellWindow, SetupHoldsTheDeveloperPopupAndTheRecentSources) {
  // Places on the menu bar count from 0, so this is the fifth popup.
  HMENU setup = GetSubMenu(GetMenu(Main()->HWnd), 4);
  ASSERT_NE(setup, nullptr);
  HMENU developer = nullptr, recent = nullptr;
  int developerAt = -1;
  for (int i = 0; i < GetMenuItemCount(setup); ++i) {
    HMENU sub = GetSubMenu(setup, i);
    // The popup is recognised by the command of its first item, so it may stand at any place in
    // Setup. Items without a submenu give a null handle and are passed over.
    if (sub && GetMenuItemID(sub, 0) == 13597) {
      developer = sub;
      developerAt = i;
    }
  }
  ASSERT_NE(developer, nullptr);
  EXPECT_EQ(MenuText(setup, developerAt), TildeToAmpersand(LoadResString(14941)).Str());
  // GetMenuItemID gives 0 for a separator, so the zeros check where the groups are divided. The
  // places used further down count them too: index 13 is 13613 and index 2 is 13610.
  const UINT expected[] = {13597, 0, 13610, 13611, 0, 13599, 13600, 13601, 0, 13602,
                           13617, 13612, 0, 13613, 13614, 0, 13604, 13603, 13609};
  ASSERT_EQ(GetMenuItemCount(developer), int(std::size(expected)));
  for (int i = 0; i < int(std::size(expected)); ++i) EXPECT_EQ(GetMenuItemID(developer, i), expected[i]) << i;
  EXPECT_NE(MenuText(developer, 13).find("..."), std::string::npos);  // 13613 opens a dialog
  EXPECT_EQ(MenuText(developer, 2).find("..."), std::string::npos);
  // The recent sources follow it: their places are commands 21620 to 21630.
  recent = GetSubMenu(setup, developerAt + 1);
  ASSERT_NE(recent, nullptr);
  EXPECT_EQ(MenuText(setup, developerAt + 1), TildeToAmpersand(LoadResString(15281)).Str());
  ASSERT_GT(GetMenuItemCount(recent), 0);
  // The number of places is not fixed here. Only the range is checked, together with the earlier
  // test that the popup is not empty.
  for (int i = 0; i < GetMenuItemCount(recent); ++i) {
    UINT id = GetMenuItemID(recent, i);
    EXPECT_TRUE(id >= 21620 && id <= 21630) << id;
  }
  // Their hints reach the status bar through the hint list.
  EXPECT_EQ(Main()->CommandHelpId(13613), 4002);
  EXPECT_EQ(Main()->CommandHelpId(13597), 4000);
}

TEST_F(ShellWindow, WaitersAreTheMainWindowsTrackerAndFollowItsSize) {
  TMainWindow* main = Main();
  ShowWindow(main->HWnd, SW_SHOWNORMAL);
  // Waiters nest: each new one becomes the window's Tracker and keeps the one before it in Outer.
  // The checks below follow that chain up, and then down again as the waiters are disposed.
  TWaiter* outer = TWaiter::Create(10, ShortStr(std::string_view(AnsiText("Внешний"))), 1);
  ASSERT_NE(outer, nullptr);
  EXPECT_EQ(main->Tracker, outer);
  TWaiter* inner = TWaiter::Create(10, ShortStr(std::string_view(AnsiText("Внутренний"))), 2);
  ASSERT_NE(inner, nullptr);
  EXPECT_EQ(main->Tracker, inner);
  EXPECT_EQ(inner->Outer, outer);

  // While a waiter runs the window neither closes nor opens its menu.
  SendMessageA(main->HWnd, WM_SYSCOMMAND, SC_CLOSE, 0);
  ASSERT_TRUE(IsWindow(main->HWnd));
  EXPECT_EQ(app->MainFrame(), main);

  // A new size moves the strip to the new bottom of the window.
  RECT before{};
  GetWindowRect(main->HWnd, &before);
  SetWindowPos(main->HWnd, nullptr, 0, 0, 600, 420, SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOMOVE);
  RECT client{};
  GetClientRect(main->HWnd, &client);
  ASSERT_NE(inner->AbortWindow, nullptr);
  RECT strip{};
  GetWindowRect(inner->AbortWindow->HWnd, &strip);
  // Turns the strip's screen rectangle into the main window's client coordinates, treating the
  // RECT as two points. Without this its edges could not be compared with the client rectangle.
  MapWindowPoints(nullptr, main->HWnd, reinterpret_cast<POINT*>(&strip), 2);
  EXPECT_EQ(strip.bottom, client.bottom);
  EXPECT_EQ(strip.right, client.right);

  // The inner waiter goes first, the reverse of creation: its disposal hands Tracker back to the
  // outer one, and the outer one's disposal leaves it null.
  DisposeObject(inner);
  EXPECT_EQ(main->Tracker, outer);
  DisposeObject(outer);
  EXPECT_EQ(main->Tracker, nullptr);
  // Gives the window its first width and height again, so that the 600 by 420 size does not
  // outlast the test.
  SetWindowPos(main->HWnd, nullptr, 0, 0, before.right - before.left, before.bottom - before.top,
               SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOMOVE);
}

// Cancels the find control's dialog once it shows.
void CALLBACK CancelFindDialog(HWND, UINT, UINT_PTR id, DWORD) {
  if (HWND dialog = FindWindowW(L"#32770", SEEKPANE3_FIND_DIALOG_TITLE)) {
    KillTimer(nullptr, id);
    PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
  }
}

TEST_F(ShellWindow, DialogHelpGoesThroughTheShellsHelp) {
  ASSERT_NE(DialogHelp.ShowTopic, nullptr);
  ASSERT_NE(DialogHelp.ShowContents, nullptr);
  ASSERT_NE(DialogHelp.ShowControlHelp, nullptr);
  EXPECT_EQ(DialogHelp.ShowTopic, &RunHelpCommand);
  EXPECT_EQ(DialogHelp.ShowContents, &ShowHelpContents);
  // Dialogs and editors get the guide's page of their help number; a
  // control's own request (WM_HELP) shows nothing.
  ASSERT_TRUE(IsGuideAvailable());
  // Runs one help request and returns the caption of the help window it opened, or an empty string
  // when there is none. A window left by the previous request is destroyed first, otherwise its
  // caption would be taken for the new answer.
  auto shown = [](auto request) {
    if (HWND help = FindWindowA("Lv8GuideHelp", nullptr)) DestroyWindow(help);
    request();
    wchar_t caption[256] = {};
    if (HWND help = FindWindowA("Lv8GuideHelp", nullptr)) GetWindowTextW(help, caption, 256);
    return std::wstring(caption);
  };
  EXPECT_EQ(shown([] { DialogHelp.ShowTopic(-13); }), L"");
  EXPECT_EQ(shown([] { DialogHelp.ShowTopic(1001); }), L"Калькулятор");
  EXPECT_EQ(shown([] { DialogHelp.ShowContents(); }), L"Навигатор по программе");
  EXPECT_EQ(shown([this] { DialogHelp.ShowControlHelp(Main()->HWnd, 1001); }), L"");
  // The document editors reach the same help and find in files.
  ASSERT_NE(EditorHooks.Help, nullptr);
  ASSERT_NE(EditorHooks.FindInFiles, nullptr);
  EXPECT_EQ(shown([] { EditorHooks.Help(1001); }), L"Калькулятор");
  // The last request leaves its window open, and no further call of the helper will close it.
  if (HWND help = FindWindowA("Lv8GuideHelp", nullptr)) DestroyWindow(help);
  EXPECT_TRUE(ShownBoxes.empty());
  // Find in files opens the find control's dialog (cancelled here) and
  // tells nothing when the control is absent.
  const UINT_PTR answer = SetTimer(nullptr, 0, 50, CancelFindDialog);
  EditorHooks.FindInFiles("word");
  // Needed when no dialog appeared, since the procedure then never stopped its timer. If it did,
  // this second KillTimer merely fails.
  KillTimer(nullptr, answer);
  EXPECT_TRUE(ShownBoxes.empty());
}

// ------------------------------------------------------------ hint window --

// A hint belongs to the window that showed it and ends only through it: a
// close request sent to the hint (as anything enumerating the thread's
// windows may send) leaves it in place, so its owner's pointer stays good.
TEST(ShellHintWindow, ACloseRequestLeavesTheHintToItsOwner) {
  THintWindow* hint = THintWindow::Create(nullptr, ShortStr(AnsiText("Подсказка")), 30, 20);
  ASSERT_NE(hint, nullptr);
  // The handle is copied because the object is gone after DisposeObject, while the last check
  // still has to ask Windows about the window.
  const HWND handle = hint->HWnd;
  SendMessageA(handle, WM_CLOSE, 0, 0);
  ASSERT_TRUE(IsWindow(handle));
  EXPECT_EQ(hint->HWnd, handle);
  DisposeObject(hint);
  EXPECT_FALSE(IsWindow(handle));
}

// Callers must therefore be ready for a null result from Create when the text is empty.
TEST(ShellHintWindow, AnEmptyTextMakesNoWindow) { EXPECT_EQ(THintWindow::Create(nullptr, ShortStr(), 10, 10), nullptr); }

TEST(ShellHintWindow, ShowsItsTextInsideTheDesktopWithoutTakingTheFocus) {
  // Remembered for the last check: showing and disposing all the hints must leave the foreground
  // window as it was.
  HWND foreground = GetForegroundWindow();
  RECT desktop{};
  GetClientRect(GetDesktopWindow(), &desktop);
  struct Case {
    int x, y;
    std::string text;
  };
  std::string longText;
  for (int i = 0; i < 40; ++i) longText += "слово ";  // a hint holds at most 255 characters
  // Converted before it goes into a ShortStr: 40 times 6 letters is 240 bytes in the program's
  // code page and fits into 255, while the same text in UTF-8 takes 440 bytes and would not.
  longText = AnsiText(longText.c_str());
  const Case cases[] = {
      {20, 30, AnsiText("Подсказка")},                                     // where asked
      {desktop.right - 5, desktop.bottom - 5, AnsiText("Подсказка в углу")},  // moved left and up
      {0, 0, longText},                                  // wrapped at 640 pixels
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    // Create takes the vertical place before the horizontal one, so c.y is passed ahead of c.x.
    THintWindow* hint = THintWindow::Create(nullptr, ShortStr(c.text), c.y, c.x);
    ASSERT_NE(hint, nullptr);
    char className[32] = {};
    GetClassNameA(hint->HWnd, className, sizeof className);
    EXPECT_STREQ(className, kHintWindowClass);
    EXPECT_TRUE(IsWindowVisible(hint->HWnd));
    EXPECT_FALSE(IsWindowEnabled(hint->HWnd));
    EXPECT_NE(GetForegroundWindow(), hint->HWnd);
    RECT r{};
    GetWindowRect(hint->HWnd, &r);
    // The window must have exactly the size SizeForText computes, so the same function can be used
    // to foresee where a hint will end.
    SIZE size = THintWindow::SizeForText(c.text);
    EXPECT_EQ(r.right - r.left, size.cx);
    EXPECT_EQ(r.bottom - r.top, size.cy);
    EXPECT_LE(r.right, desktop.right - 1);
    EXPECT_LE(r.bottom, desktop.bottom - 1);
    // The left edge is exact only when the hint fits. On a desktop 1920 wide the second case asks
    // for 1915, and any hint wider than 4 would pass 1919, so it is moved and only the limits
    // above apply to it.
    if (c.x + size.cx <= desktop.right - 1) {
      EXPECT_EQ(r.left, c.x);
    }
    EXPECT_LE(size.cx, kHintTextWidth + 2 * GetSystemMetrics(SM_CXBORDER) + 3);
    DisposeObject(hint);
  }
  // The long text needs more than one line.
  EXPECT_GT(THintWindow::SizeForText(longText).cy, 2 * THintWindow::SizeForText("w").cy - 2);
  EXPECT_EQ(GetForegroundWindow(), foreground);
}

// ------------------------------------------------------------ cache scope --

namespace {
std::string CacheLog;
bool AccountsOpen = true, BalancesOpen = true;
}  // namespace

TEST(ShellCacheScope, HoldsWhatOpenedAndReleasesBalancesFirst) {
  const CacheScopeServices program = CacheScopeCaches;  // the accounting caches, given back at the end
  // The four functions are, in order, open and close for accounts, then open and close for
  // balances. An opening is logged even when it answers false, so "A+" alone means tried but not
  // held.
  CacheScopeCaches = {[] { CacheLog += "A+"; return AccountsOpen; }, [] { CacheLog += "A-"; },
                      [] { CacheLog += "B+"; return BalancesOpen; }, [] { CacheLog += "B-"; }};
  struct Case {
    bool accounts, balances, accountsOpen, balancesOpen;
    const char* log;
  };
  // The first log shows the full rule: accounts open before balances, and closing runs the other
  // way round.
  const Case cases[] = {
      {true, true, true, true, "A+B+B-A-"},
      {true, false, true, true, "A+A-"},
      {false, true, true, true, "B+B-"},
      {true, true, false, true, "A+B+B-"},  // a cache that did not open is not closed
      {true, true, true, false, "A+B+A-"},
      {false, false, true, true, ""},
  };
  for (const Case& c : cases) {
    CacheLog.clear();
    AccountsOpen = c.accountsOpen;
    BalancesOpen = c.balancesOpen;
    TCacheScope* scope = TCacheScope::Create(c.accounts, c.balances);
    ASSERT_NE(scope, nullptr);
    // A cache is held only if it was both asked for and opened; disposing the scope closes just
    // the held ones.
    EXPECT_EQ(scope->AccountsHeld, c.accounts && c.accountsOpen);
    EXPECT_EQ(scope->BalancesHeld, c.balances && c.balancesOpen);
    DisposeObject(scope);
    EXPECT_EQ(CacheLog, c.log);
  }
  // Without the caches' owners nothing is held.
  CacheScopeCaches = {};
  TCacheScope* scope = TCacheScope::Create(true, true);
  ASSERT_NE(scope, nullptr);
  EXPECT_FALSE(scope->AccountsHeld || scope->BalancesHeld);
  DisposeObject(scope);
  CacheScopeCaches = program;
}

// ----------------------------------------------------------- data folders --

TEST(ShellDataFolders, TheCompilerFoldersAreMadeByTheirOwnFlags) {
  std::string base = TempFolder() + AnsiText("lv_ensure_данные");
  std::string common = TempFolder() + AnsiText("lv_ensure_общая");
  CreateDirectoryA(base.c_str(), nullptr);
  CreateDirectoryA(common.c_str(), nullptr);
  // The three global settings are copied here and put back at the end, since EnsureDataFolders
  // takes its folders from them and other tests share them.
  TShellSettings savedSettings = ShellSettings;
  TFolderSettings savedFolders = Folders;
  TCompilerConfig savedCompiler = CompilerConfig;
  ShellSettings.ProgramOptions.OptionFlags = kOptionFiltersOnDatabase;
  ShellSettings.ProgramOptions.CommonFolderFlags = 0;
  Folders.CommonFolder = ShortStr(common);
  Folders.FilterFolder = ShortStr("FILTERS");
  // Two levels deep, while neither exists yet: the parent SRC has to be made before LIB.
  CompilerConfig.SourceFolder = "SRC\\LIB";
  CompilerConfig.ProgramFolder = "LVX";
  // Each flag picks the base of one folder: the sources go below the data folder and the programs
  // below the common folder. That is why LVX must appear under the common folder and not under the
  // data folder.
  CompilerConfig.FolderFlags = SourceFolderUnderData | ProgramFolderUnderCommon;
  EnsureDataFolders(ShortStr(base));
  EXPECT_TRUE(FolderThere(base + "\\FILTERS"));
  EXPECT_TRUE(FolderThere(base + "\\SRC\\LIB"));
  EXPECT_TRUE(FolderThere(common + "\\LVX"));
  EXPECT_FALSE(FolderThere(base + "\\LVX"));
  // Neither base, or an absolute setting: nothing is made.
  CompilerConfig.FolderFlags = 0;
  CompilerConfig.SourceFolder = "NOWHERE";
  // An absolute path is tried twice, first with no flag and then with the flag for the data
  // folder. It is made in neither case.
  CompilerConfig.ProgramFolder = common + "\\ABS";
  EnsureDataFolders(ShortStr(base));
  EXPECT_FALSE(FolderThere(base + "\\NOWHERE"));
  CompilerConfig.FolderFlags = ProgramFolderUnderData;
  EnsureDataFolders(ShortStr(base));
  EXPECT_FALSE(FolderThere(common + "\\ABS"));
  // RemoveDirectoryA removes only empty folders, so LIB comes before SRC in this list and the two
  // base folders go last.
  for (const std::string& folder : {base + "\\FILTERS", base + "\\SRC\\LIB", base + "\\SRC", common + "\\LVX"})
    RemoveDirectoryA(folder.c_str());
  RemoveDirectoryA(base.c_str());
  RemoveDirectoryA(common.c_str());
  ShellSettings = savedSettings;
  Folders = savedFolders;
  CompilerConfig = savedCompiler;
}

// ---------------------------------------------------------- filter presets --

namespace {

// Gives each preset test an empty filter folder of its own and fresh global settings, with message
// boxes recorded and not shown. Tests may leave any files directly in the folder, but a subfolder
// would not be removed by TearDown.
class ShellFilterPresets : public ::testing::Test {
 protected:
  void SetUp() override {
    savedBox = BoxFunction;
    BoxFunction = &RecordShownBox;
    ShownBoxes.clear();
    InitLocaleModule();
    LoadLocaleDateFormats();
    ShellSettings = TShellSettings{};
    Folders = TFolderSettings{};
    folder = TempFolder() + AnsiText("lv_filters_фильтры");
    CreateDirectoryA(folder.c_str(), nullptr);
    // StartFolder is set before InitDataFolderDefaults and the filter folder after it, so whatever
    // defaults that call fills in, presets go to the temporary folder.
    Folders.StartFolder = ShortStr(TempFolder());
    ASSERT_TRUE(InitDataFolderDefaults());
    Folders.FilterFolder = ShortStr(folder);
  }
  void TearDown() override {
    WIN32_FIND_DATAA found{};
    // The pattern also finds the "." and ".." entries, on which DeleteFileA simply fails. The
    // folder must be emptied and the search closed before RemoveDirectoryA can take it away.
    HANDLE search = FindFirstFileA((folder + "\\*.*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
      do DeleteFileA((folder + "\\" + found.cFileName).c_str());
      while (FindNextFileA(search, &found));
      FindClose(search);
    }
    RemoveDirectoryA(folder.c_str());
    ShellSettings = TShellSettings{};
    Folders = TFolderSettings{};
    BoxFunction = savedBox;
  }
  std::string Path(const std::string& name) { return folder + "\\" + name; }
  std::string folder;
  MessageBoxFunction savedBox = nullptr;
};

// A filter with values that test the file format: quotes inside a mask, Cyrillic text, a negative
// sum and an upper bound with a fraction. Sums count hundredths, so 123456789 is 1234567.89.
TPostingFilter SampleFilter() {
  TPostingFilter filter;
  ResetPostingFilter(filter);
  filter.PeriodFirst = EncodeDayNumber(1, 2, 2024);
  filter.PeriodLast = EncodeDayNumber(31, 3, 2024);
  filter.DateMask = ShortStr("*.02.2024");
  filter.ContentMask = ShortStr(std::string_view(AnsiText("Оплата \"Ромашка\"*")));
  filter.DocumentMask = ShortStr(std::string_view(AnsiText("ПП-1*")));
  filter.DebitMask = ShortStr("60*");
  filter.CreditMask = ShortStr("51");
  filter.WorkPlaceMask = ShortStr("2;3");
  filter.AccountMask = ShortStr("62*");
  filter.NumberFrom = 5;
  filter.NumberTo = 900;
  filter.SumFrom = -1250;  // -12.50
  filter.SumTo = 123456789;
  // The on bit is left out on purpose of the comparison: a preset does not carry it, and
  // ExpectSameFilter compares the whole Flags value.
  filter.Flags = kFilterActive | kFilterIgnoreCase | kFilterPeriodOn;
  filter.PostingState = 3;
  return filter;
}

// Compares field by field, so a failure names the field. PresetFile is not among them; a test that
// cares about it has to check it separately.
void ExpectSameFilter(const TPostingFilter& a, const TPostingFilter& b) {
  EXPECT_EQ(a.PeriodFirst, b.PeriodFirst);
  EXPECT_EQ(a.PeriodLast, b.PeriodLast);
  EXPECT_EQ(a.DateMask, b.DateMask);
  EXPECT_EQ(a.ContentMask, b.ContentMask);
  EXPECT_EQ(a.DocumentMask, b.DocumentMask);
  EXPECT_EQ(a.DebitMask, b.DebitMask);
  EXPECT_EQ(a.CreditMask, b.CreditMask);
  EXPECT_EQ(a.WorkPlaceMask, b.WorkPlaceMask);
  EXPECT_EQ(a.AccountMask, b.AccountMask);
  EXPECT_EQ(a.NumberFrom, b.NumberFrom);
  EXPECT_EQ(a.NumberTo, b.NumberTo);
  EXPECT_EQ(a.SumFrom, b.SumFrom);
  EXPECT_EQ(a.SumTo, b.SumTo);
  EXPECT_EQ(a.Flags, b.Flags);
  EXPECT_EQ(a.PostingState, b.PostingState);
}

}  // namespace

TEST_F(ShellFilterPresets, APresetIsWrittenByNameOrderAndReadBackEqual) {
  TPostingFilter filter = SampleFilter();
  ShortStr path;
  // A bare name gets both the filter folder and the .FLT extension.
  FilterPresetPath(ShortStr(std::string_view(AnsiText("МОЙ"))), path);
  EXPECT_EQ(path.Str(), Path(AnsiText("МОЙ.FLT")));
  ASSERT_TRUE(SaveFilterPreset(filter, path));
  std::string text = ReadWholeFile(path.Str());
  // One CR LF line per property, names sorted byte by byte, in code page
  // 866; strings quoted with inner quotes doubled, money in units.
  std::vector<std::string> lines;
  // Every line must end in CR LF, the last one included: a tail without it makes find return npos
  // and stops the test.
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find("\r\n", start);
    ASSERT_NE(end, std::string::npos);
    ShortStr line(std::string_view(text).substr(start, end - start));
    OemToAnsiShort(line);
    lines.push_back(line.Str());
    start = end + 2;
  }
  ASSERT_EQ(lines.size(), 18u);
  // A strict comparison, so a property written twice fails as well as one out of order. The lines
  // were converted first, so the order is that of the program's code page and not of 866.
  for (size_t i = 1; i < lines.size(); ++i) EXPECT_LT(lines[i - 1], lines[i]);
  // Finds a property's value by its resource name at the very start of a line. The equals sign is
  // part of the search, so a name that merely begins another name does not match; "?" stands for a
  // property that is absent.
  auto lineOf = [&](uint16_t id) {
    std::string name = LoadResString(id).Str() + "=";
    for (const std::string& line : lines)
      if (line.rfind(name, 0) == 0) return line.substr(name.size());
    return std::string("?");
  };
  EXPECT_EQ(lineOf(17169), AnsiText("\"Оплата \"\"Ромашка\"\"*\""));
  EXPECT_EQ(lineOf(17175), "-12.50");
  EXPECT_EQ(lineOf(17176), "1234567.89");
  EXPECT_EQ(lineOf(17177), "0");  // masks ignore case
  EXPECT_EQ(lineOf(17179), "1");
  EXPECT_EQ(lineOf(17244), "3");
  TPostingFilter back;
  ResetPostingFilter(back);
  ASSERT_TRUE(LoadFilterPreset(back, path));
  ExpectSameFilter(filter, back);
}

TEST_F(ShellFilterPresets, ValueRulesOfThePresetFile) {
  // A lower number bound below 1 is no bound; default sums are written as 0
  // and two zeros read back as no bounds; a state outside 0-5 reads as 0;
  // the on bit is not part of a preset.
  TPostingFilter filter = SampleFilter();
  filter.NumberFrom = INT32_MIN;
  filter.SumFrom = kFilterSumFromDefault;
  filter.SumTo = kFilterSumToDefault;
  filter.Flags |= kFilterOn;
  std::string path = Path("RULES.FLT");
  ASSERT_TRUE(SaveFilterPreset(filter, ShortStr(path)));
  std::string text = ReadWholeFile(path);
  // The same file, saved with the on bit set, is read into a filter that is off and into one that
  // is on. Each keeps its own state, so loading a preset never switches a filter.
  TPostingFilter off;
  ResetPostingFilter(off);
  ASSERT_TRUE(LoadFilterPreset(off, ShortStr(path)));
  EXPECT_EQ(off.NumberFrom, INT32_MIN);
  EXPECT_EQ(off.SumFrom, kFilterSumFromDefault);
  EXPECT_EQ(off.SumTo, kFilterSumToDefault);
  EXPECT_FALSE(off.IsOn());
  TPostingFilter on;
  ResetPostingFilter(on);
  on.Flags = kFilterOn;
  ASSERT_TRUE(LoadFilterPreset(on, ShortStr(path)));
  EXPECT_TRUE(on.IsOn());

  struct Case {
    uint16_t id;
    const char* value;
    int64_t sumFrom, sumTo;
    int32_t numberFrom;
    uint8_t state;
  };
  // The columns after the value are what must be read back. A state of 3 is the sample's own, and
  // a number bound of 7 shows that a value from 1 upward does count.
  const Case cases[] = {
      {17244, "9", kFilterSumFromDefault, kFilterSumToDefault, INT32_MIN, 0},
      {17244, "-1", kFilterSumFromDefault, kFilterSumToDefault, INT32_MIN, 0},
      {17173, "0", kFilterSumFromDefault, kFilterSumToDefault, INT32_MIN, 3},
      {17173, "7", kFilterSumFromDefault, kFilterSumToDefault, 7, 3},
      {17175, "10,5", 1050, kFilterSumToDefault, INT32_MIN, 3},       // a zero beside a bound: no bound
      {17175, "1 000.25", 100025, kFilterSumToDefault, INT32_MIN, 3},  // blanks group digits
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    ShortStr line(std::string_view(LoadResString(c.id).Str() + "=" + c.value));
    AnsiToOemShort(line);
    // The changed line is added after the full preset, so its property occurs twice and the later
    // value is the one that counts. With "10,5" the lower sum becomes 1050, while the upper one
    // stays the 0 written earlier, which reads as no bound.
    WriteFile(path, text + line.Str() + "\r\n");
    TPostingFilter read;
    ResetPostingFilter(read);
    ASSERT_TRUE(LoadFilterPreset(read, ShortStr(path)));
    EXPECT_EQ(read.SumFrom, c.sumFrom);
    EXPECT_EQ(read.SumTo, c.sumTo);
    EXPECT_EQ(read.NumberFrom, c.numberFrom);
    EXPECT_EQ(read.PostingState, c.state);
  }
  TPostingFilter missing;
  EXPECT_FALSE(LoadFilterPreset(missing, ShortStr(Path("NONE.FLT"))));

  // A value that does not read stops the reading and nothing of the file
  // reaches the filter; an unknown name is only skipped.
  const struct {
    uint16_t id;
    const char* value;
  } refused[] = {{17175, "1.005"}, {17175, "abc"}, {17173, "x"}, {17178, "2"}};
  for (const auto& r : refused) {
    SCOPED_TRACE(r.value);
    ShortStr line(std::string_view(LoadResString(r.id).Str() + "=" + r.value));
    AnsiToOemShort(line);
    TPostingFilter kept;
    kept.DebitMask = ShortStr("KEPT");
    // The bad line stands first and the good text after it. Had reading gone on, DebitMask would
    // be the sample's "60*" and not "KEPT".
    EXPECT_FALSE(LoadFilterPresetText(kept, line.Str() + "\r\n" + text));
    EXPECT_EQ(kept.DebitMask, "KEPT");
  }
  // A date that is no date reads as today, in either end of the period.
  {
    ShortStr line(std::string_view(LoadResString(17171).Str() + "=31.02.2020"));
    AnsiToOemShort(line);
    TPostingFilter dated;
    EXPECT_TRUE(LoadFilterPresetText(dated, line.Str() + "\r\n"));
    EXPECT_EQ(dated.PeriodFirst, Today());
  }
  {
    ShortStr badDate(std::string_view(LoadResString(17172).Str() + "=31.02.2020"));
    AnsiToOemShort(badDate);
    TPostingFilter dated;
    // Here the bad date comes after a good one for the same property, so today replaces 31.03.2024
    // while the other values of the file stay.
    ASSERT_TRUE(LoadFilterPresetText(dated, text + badDate.Str() + "\r\n"));
    EXPECT_EQ(dated.PeriodLast, Today());
    EXPECT_EQ(dated.DebitMask, filter.DebitMask);
  }
  TPostingFilter unknown;
  EXPECT_TRUE(LoadFilterPresetText(unknown, "NOSUCHNAME=?\r\nno equals sign\r\n" + text));
  EXPECT_EQ(unknown.DebitMask, filter.DebitMask);
  TPostingFilter longLine;
  longLine.DebitMask = ShortStr("KEPT");
  // 300 characters are more than the 255 a ShortStr holds. The line comes last, yet the good lines
  // before it must not reach the filter either.
  EXPECT_FALSE(LoadFilterPresetText(longLine, text + std::string(300, 'x') + "\r\n"));
  EXPECT_EQ(longLine.DebitMask, "KEPT");
}

TEST_F(ShellFilterPresets, TheDefaultPresetIsAFreeNameInTheFilterFolder) {
  EXPECT_EQ(FreeFilterPresetName(), "NONAME0.FLT");
  WriteFile(Path("NONAME0.TXT"), "x");  // any extension takes the name
  WriteFile(Path("NONAME1.FLT"), "x");
  // NONAME0 is taken by the .TXT file and NONAME1 by the .FLT file, so the first free number is 2.
  EXPECT_EQ(FreeFilterPresetName(), "NONAME2.FLT");
  EXPECT_EQ(FirstFreeNoName(ShortStr(folder), ""), "NONAME2");
  // The exchange files of older versions get such a name too.
  EXPECT_EQ(ShellSettings.ExchangeDefaultName.View().substr(0, 6), "NONAME");
  ShortStr out;
  FilterPresetPath(ShortStr(), out);
  // An empty name turns into a search pattern for the filter folder, while a full path with its
  // own extension passes unchanged.
  EXPECT_EQ(out.Str(), Path("*.FLT"));
  FilterPresetPath(ShortStr("C:\\ELSE\\A.PRE"), out);
  EXPECT_EQ(out, "C:\\ELSE\\A.PRE");
  // A chosen file is kept by its name in the filter folder, else whole: its
  // name alone would find another file there.
  EXPECT_EQ(FilterPresetRelativeName(ShortStr(Path("MINE.FLT"))), "MINE.FLT");
  EXPECT_EQ(FilterPresetRelativeName(ShortStr("C:\\ELSE\\A.FLT")), "C:\\ELSE\\A.FLT");
  // A file in a subfolder counts as lying elsewhere: cut down to B.FLT it would be looked for in
  // the filter folder itself. PresetNameToKeep must then leave the full path alone.
  const ShortStr below = FilterPresetRelativeName(ShortStr(Path("SUB\\B.FLT")));
  EXPECT_TRUE(IsAbsolutePath(below)) << below.Str();
  EXPECT_EQ(PresetNameToKeep(below), below);
}

TEST_F(ShellFilterPresets, TheOnSwitchAloneComesBackAfterARestart) {
  // Bit 0 switches the journal's filter; bit 1 (the third box) reaches the
  // statements too. The configuration's byte keeps the first, the preset
  // the second.
  for (const uint8_t flags : {uint8_t(kFilterOn), uint8_t(kFilterOn | kFilterActive), uint8_t(kFilterActive),
                              uint8_t(0)}) {
    SCOPED_TRACE(int(flags));
    TConfigObjects& objects = *ConfigObjects;
    objects.PostingFilter = SampleFilter();
    objects.PostingFilter.PresetFile = ShortStr("MY.FLT");
    // Clears both switch bits of the sample and sets just those of this round; the remaining bits
    // stay as they were.
    objects.PostingFilter.Flags = uint8_t((objects.PostingFilter.Flags & ~(kFilterOn | kFilterActive)) | flags);
    const std::string config = Path("TEST.CFG");
    ASSERT_TRUE(SaveConfigFile(ShortStr(config)));
    // The filter in memory is wiped between saving and loading, so bits that are set afterwards
    // can only have come from the files.
    ResetPostingFilter(objects.PostingFilter);
    objects.PostingFilter.Flags = 0;
    TBufFileStream* stream = TBufFileStream::Init(ShortStr(config), FileModeRead | FileFlagNoRetry);
    ASSERT_NE(stream, nullptr);
    int version = -1;
    const bool loaded = LoadConfigStream(*stream, true, version);
    // Closed before the result is checked, because a failed assertion leaves the test at once and
    // a file still open could keep TearDown from deleting it.
    CloseStream(stream);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(objects.PostingFilter.Flags & (kFilterOn | kFilterActive), flags);
  }
}

TEST_F(ShellFilterPresets, TheConfigurationKeepsThePresetNameAndTheFilterFolder) {
  TConfigObjects& objects = *ConfigObjects;
  objects.PostingFilter = SampleFilter();
  objects.PostingFilter.PresetFile = ShortStr("SUB\\MY.FLT");  // relative: its name part is kept
  objects.PostingFilter.SwitchOn();
  std::string config = Path("TEST.CFG");
  ASSERT_TRUE(SaveConfigFile(ShortStr(config)));
  // The global filter went to its preset file in the filter folder.
  ASSERT_FALSE(ReadWholeFile(Path("MY.FLT")).empty());
  // Copied before loading, which writes into the same global object.
  TPostingFilter written = objects.PostingFilter;

  ASSERT_TRUE(InitDataFolderDefaults());
  // A wrong folder on purpose: the check for the right one below can hold only if loading brings
  // it back from the configuration.
  Folders.FilterFolder = ShortStr("ELSEWHERE");
  TBufFileStream* stream = TBufFileStream::Init(ShortStr(config), FileModeRead | FileFlagNoRetry);
  ASSERT_NE(stream, nullptr);
  int version = -1;
  bool loaded = LoadConfigStream(*stream, true, version);
  CloseStream(stream);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(Folders.FilterFolder.Str(), folder);
  EXPECT_EQ(ConfigObjects->PostingFilter.PresetFile, "MY.FLT");
  ExpectSameFilter(written, ConfigObjects->PostingFilter);
  EXPECT_TRUE(ConfigObjects->PostingFilter.IsSwitchedOn());
}

TEST_F(ShellFilterPresets, OlderConfigurationFormsOfTheFilterByVersion) {
  // The older forms hold their texts in code page 866, so the test data is converted before it is
  // written.
  auto oem = [](const std::string& text) {
    ShortStr s{std::string_view(text)};
    AnsiToOemShort(s);
    return s.Str();
  };
  // A short string as stored: one length byte, then the characters. "60" takes 3 bytes.
  auto shortText = [](const std::string& text) { return std::string(1, char(text.size())) + text; };
  auto word = [](int v) { return std::string{char(v & 0xFF), char((v >> 8) & 0xFF)}; };
  auto dword = [&](uint32_t v) { return word(int(v & 0xFFFF)) + word(int(v >> 16)); };
  // Low half first, going through unsigned so that a negative sum splits cleanly: -100 becomes
  // FFFFFF9C and then FFFFFFFF.
  auto qword = [&](int64_t v) { return dword(uint32_t(uint64_t(v))) + dword(uint32_t(uint64_t(v) >> 32)); };
  // The form grew by version: 0 to 2 have three masks in fixed fields, 3 adds more masks, number
  // bounds and sums with strings of their own length, 4 adds the account mask, and 5 widens the
  // number bounds from 16 to 32 bits.
  for (int version = 0; version <= 6; ++version) {
    SCOPED_TRACE(version);
    std::string data = word(100) + word(200);
    if (version <= 2) {
      // Fixed fields of 50, 13 and 13 bytes: the length byte and text lie at the front and zeros
      // fill the rest. The reader has to step over the whole field, not just the text.
      std::string content(50, '\0'), debit(13, '\0'), credit(13, '\0');
      std::string c = shortText(oem(AnsiText("Касса"))), d = shortText("60"), k = shortText("51");
      content.replace(0, c.size(), c), debit.replace(0, d.size(), d), credit.replace(0, k.size(), k);
      data += content + debit + credit;
    } else {
      for (const std::string& mask : {AnsiText("Касса"), std::string("60"), std::string("51"), std::string("*.01.*"), AnsiText("ПП*"), std::string("1")}) data += shortText(oem(mask));
      if (version >= 4) data += shortText("62*");
      // 70000 does not fit into 16 bits, so a reader that took the narrow form for version 5 or 6
      // would be caught.
      data += version <= 4 ? word(3) + word(40) : dword(3) + dword(70000);
      data += qword(-100) + qword(500000);
    }
    data += char(kFilterOn | kFilterInvert);
    std::string path = Path("OLD.BIN");
    WriteFile(path, data + "TAIL");
    TBufFileStream* stream = TBufFileStream::Init(ShortStr(path), FileModeRead | FileFlagNoRetry);
    ASSERT_NE(stream, nullptr);
    TPostingFilter filter;
    bool read = LoadPostingFilter(filter, *stream, version);
    // Read straight after the form, so it shows where the reader stopped: one byte too few or too
    // many would not give the T of "TAIL".
    uint8_t next = stream->ReadByte();
    CloseStream(stream);
    ASSERT_TRUE(read);
    EXPECT_EQ(next, 'T');  // the whole form and no more was read
    EXPECT_EQ(filter.PeriodFirst, 100);
    EXPECT_EQ(filter.ContentMask.Str(), AnsiText("Касса"));
    EXPECT_EQ(filter.DebitMask, "60");
    EXPECT_EQ(filter.CreditMask, "51");
    EXPECT_EQ(filter.Flags, kFilterOn | kFilterInvert);
    EXPECT_EQ(filter.AccountMask, version >= 4 ? "62*" : "*");
    if (version >= 3) {
      EXPECT_EQ(filter.DocumentMask.Str(), AnsiText("ПП*"));
      EXPECT_EQ(filter.NumberTo, version <= 4 ? 40 : 70000);
      EXPECT_EQ(filter.SumFrom, -100);
    } else {
      // Versions 0 to 2 have no field for these, so they must come out as defaults: a mask that
      // matches everything and no upper number bound.
      EXPECT_EQ(filter.DateMask, "*");
      EXPECT_EQ(filter.NumberTo, INT32_MAX);
    }
    // Cut anywhere, the form is refused; the filter keeps what was read
    // before the cut and its defaults after it, nothing of before the read.
    const size_t debitEnd = version <= 2 ? 4 + 50 + 13 : 4 + 1 + AnsiText("Касса").size() + 3;
    for (size_t cut = 0; cut < data.size(); ++cut) {
      WriteFile(path, data.substr(0, cut));
      TBufFileStream* part = TBufFileStream::Init(ShortStr(path), FileModeRead | FileFlagNoRetry);
      ASSERT_NE(part, nullptr);
      TPostingFilter kept;
      // Marks that must be gone after a refused read: each field then holds either the file's
      // value or its default.
      kept.DebitMask = ShortStr("KEPT");
      kept.CreditMask = ShortStr("KEPT");
      kept.Flags = kFilterInvert;
      EXPECT_FALSE(LoadPostingFilter(kept, *part, version)) << cut;
      CloseStream(part);
      EXPECT_EQ(kept.DebitMask, cut >= debitEnd ? "60" : "*") << cut;
      EXPECT_EQ(kept.CreditMask, cut >= debitEnd + (version <= 2 ? 13 : 3) ? "51" : "*") << cut;
      // The flags byte is the last of the form, so every cut loses it, and the earlier
      // kFilterInvert must be cleared too.
      EXPECT_EQ(kept.Flags, 0) << cut;
      // The first day lies in bytes 0 and 1, yet it counts only from 4 bytes on: both ends of the
      // period are taken together or not at all.
      EXPECT_EQ(kept.PeriodFirst == 100, cut >= 4) << cut;
    }
  }
  // None of the short files may raise a message box; a refusal is told only by the return value.
  EXPECT_TRUE(ShownBoxes.empty());
}

TEST_F(ShellFilterPresets, MutatedPresetFilesNeverCrash) {
  TPostingFilter filter = SampleFilter();
  std::string path = Path("FUZZ.FLT");
  ASSERT_TRUE(SaveFilterPreset(filter, ShortStr(path)));
  const std::string valid = ReadWholeFile(path);
  // A fixed seed repeats the same rounds on every run of the same build, so a failing round can be
  // found again.
  std::mt19937 random(1405);
  int accepted = 0;
  for (int round = 0; round < 100000; ++round) {
    std::string data = valid;
    int changes = 1 + int(random() % 8);
    for (int i = 0; i < changes; ++i) {
      // May equal the size, which is a valid place to insert at the end but not to overwrite or
      // erase, hence the checks in cases 0 and 2.
      size_t at = random() % (data.size() + 1);
      switch (random() % 4) {
        case 0: if (at < data.size()) data[at] = char(random()); break;
        // Inserts up to 399 equal bytes, enough to push a line past the 255 character limit.
        case 1: data.insert(at, std::string(random() % 400, char(random()))); break;
        case 2: if (at < data.size()) data.erase(at, random() % 30); break;
        default: data.insert(at, "\r\n=\"\"\"="); break;
      }
    }
    // Starts from the sample in every round, so a refused text can be checked for having changed
    // nothing.
    TPostingFilter read = filter;
    if (LoadFilterPresetText(read, data)) {
      ++accepted;
      EXPECT_LE(read.PostingState, 5);
    } else {
      ASSERT_EQ(read.DebitMask, filter.DebitMask);  // refused: unchanged
      ASSERT_EQ(read.SumFrom, filter.SumFrom);
    }
  }
  // Makes sure that the accepting branch ran at all; if every text were refused, the check of
  // PostingState would never have been tried.
  EXPECT_GT(accepted, 0);
  // A file far too large for a preset is refused.
  WriteFile(path, std::string(200000, 'x'));
  TPostingFilter big;
  EXPECT_FALSE(LoadFilterPreset(big, ShortStr(path)));
}
