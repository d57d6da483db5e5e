// The find tools over the control: the panes with their INI rectangles and
// the work-area clamp, debug lines, the settings file, closing, the open
// callback, the log, and all of it without the control.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "core/app_ini.h"
#include "editors/editor_services.h"
#include "editors/find_log.h"
#include "editors/find_tools.h"
#include "editors/found_file_entries.h"
#include "editors/seekpane_binding.h"
#include "outside/lvplug8/lvplug8.h"
#include "script/runtime/script_host.h"
#include "tests/editors/find_test_support.h"
#include "tests/failing_writes.h"
#include "tests/ui/window_picture.h"

namespace {

// Drives the find tools through their own calls and checks what they leave behind: window
// rectangles, pane lines, INI entries and files. The fixture points the INI name and the current
// folder at a scratch folder, so settings files land there. A test then starts the tools, or lets
// a call load the control, and inspects the panes by window handle. Strings shared with hooks sit
// at namespace scope because the hook lambdas capture nothing.
std::string IniPath;

// A scratch current folder (for "seekpane.cfg") and INI file; the tools are
// freed after each test.
class FindToolsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LoadOutsideModules();
    char current[MAX_PATH] = {};
    GetCurrentDirectoryA(sizeof current, current);
    // Read before the folder is switched, since TearDown has to go back to it.
    saved_folder_ = current;
    SetCurrentDirectoryA(dir_.Path().c_str());
    IniPath = dir_.File("LVW.INI");
    saved_ini_ = AppIniNameQuery;
    // The hook reads IniPath at each call, so it follows the scratch folder of the test now
    // running.
    AppIniNameQuery = [](ShortStr& name) { name = ShortStr(IniPath); };
    SeekPaneFileName = SEEKPANE3_FILE_NAME;
  }
  // The tools go first, while the INI hook and the current folder still point at the scratch
  // folder, so anything written on the way out would land there. The folder is left last because
  // Windows does not remove a directory that is some process's current one.
  void TearDown() override {
    FreeFindTools();
    FoundFileEntries = TFoundFileEntries{};
    SeekPaneFileName = SEEKPANE3_FILE_NAME;
    AppIniNameQuery = saved_ini_;
    SetCurrentDirectoryA(saved_folder_.c_str());
  }
  // Null both for a missing pane and for a pane that reports no window, so one ASSERT_NE on the
  // result covers the two cases.
  static HWND Window(TFindOutput* pane) {
    HWND window = nullptr;
    if (pane) pane->GetProp(kSeekPaneWindow, &window);
    return window;
  }
  static RECT Rect(HWND window) {
    RECT rect{};
    GetWindowRect(window, &rect);
    return rect;
  }

  TScratchFolder dir_;
  std::string saved_folder_;
  IniNameQuery saved_ini_ = nullptr;
};

bool SameRect(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Moving comes before cutting: {700,100,1000,200} is 300 wide and passes the right edge 800 by
// 200, so both sides shift left by 200 to 500 and 800. A rectangle 1100 wide cannot fit by moving,
// so it takes the area's full width, while its top and bottom stay as they were.
TEST(FindPaneRectTest, ClampMovesIntoTheWorkAreaKeepingTheSizeAndCutsWhatIsTooBig) {
  const RECT area{0, 0, 800, 600};
  const struct {
    RECT in, out;
  } cases[] = {
      {{10, 20, 310, 120}, {10, 20, 310, 120}},        // inside: kept
      {{-50, 10, 250, 110}, {0, 10, 300, 110}},        // left of it: moved right
      {{100, -30, 400, 70}, {100, 0, 400, 100}},       // above it: moved down
      {{700, 100, 1000, 200}, {500, 100, 800, 200}},   // beyond the right: moved left
      {{100, 550, 400, 650}, {100, 500, 400, 600}},    // below: moved up
      {{-100, 100, 1000, 200}, {0, 100, 800, 200}},    // wider: cut, left on the edge
      {{100, -10, 200, 700}, {100, 0, 200, 600}},      // taller: cut, top on the edge
  };
  for (const auto& c : cases) {
    const RECT got = ClampToWorkArea(c.in, area);
    EXPECT_TRUE(SameRect(got, c.out)) << c.in.left << "," << c.in.top << " -> " << got.left << "," << got.top << ","
                                      << got.right << "," << got.bottom;
  }
}

// The entry holds a width and a height, the RECT a right and a bottom: "10,20,300,100" gives 10 +
// 300 = 310 and 20 + 100 = 120. A value with a missing number, letters or other separators yields
// the whole fallback, with no part of it kept.
TEST_F(FindToolsTest, PaneCoordsReadLeftTopWidthHeightOrTheDefault) {
  const RECT fallback{50, 50, 650, 250};
  const struct {
    const char* value;
    RECT rect;
  } cases[] = {
      {"10,20,300,100", {10, 20, 310, 120}},
      {"", fallback},
      {"10,20,300", fallback},
      {"a,b,c,d", fallback},
      {"10;20;300;100", fallback},
  };
  for (const auto& c : cases) {
    AppIniWriteString(ShortStr("FileFindOutput"), ShortStr("Coords"), ShortStr(c.value));
    EXPECT_TRUE(SameRect(ReadPaneCoords(ShortStr("FileFindOutput"), fallback), c.rect)) << c.value;
  }
}

TEST_F(FindToolsTest, PanesOpenAtTheirIniRectangleOrTheirDefault) {
  // Written before the start, and for one pane only: the other has no entry, so it shows the
  // default rectangle, 600 by 200 at 100,100.
  AppIniWriteString(ShortStr("FileFindOutput"), ShortStr("Coords"), ShortStr("10,20,300,100"));
  StartFindTools();
  ASSERT_TRUE(FindToolsLoaded());
  ShowFileFindOutput();
  ShowDebugOutput();
  HWND results = Window(FileFindOutputPane()), debug = Window(DebugOutputPane());
  ASSERT_NE(results, nullptr);
  ASSERT_NE(debug, nullptr);
  EXPECT_TRUE(IsWindowVisible(results));
  EXPECT_TRUE(IsWindowVisible(debug));
  EXPECT_TRUE(SameRect(Rect(results), RECT{10, 20, 310, 120}));
  EXPECT_TRUE(SameRect(Rect(debug), RECT{100, 100, 700, 300}));
  // Commands 16006 and 16005 show the same panes.
  ShowWindow(results, SW_HIDE);
  // The pane was hidden just before, so its being visible again comes from this call.
  ShowResultsPane();
  EXPECT_TRUE(IsWindowVisible(results));
}

// Only the first character counts as a mark: "!" gives 3, "?" gives 2, "@" gives 1, and anything
// else gives 0 with the text kept whole. DebugOutputText does not interpret marks, so its "!"
// stays in the line.
TEST_F(FindToolsTest, DebugLinesTakeTheirMarkAsAttribute) {
  LoadFindControl();
  DebugOutputLine(Ansi("!Ошибка в строке 3"));
  DebugOutputLine(Ansi("?Вопрос"));
  DebugOutputLine(Ansi("@Заметка"));
  DebugOutputLine(Ansi("итог ! не метка"));
  // Adds no line: seven writes are made in this test and six lines are expected.
  DebugOutputText("");
  DebugOutputText(Ansi("!как есть"));
  // Scripts reach the same pane through the host.
  ScriptHost.OutputPaneWrite(Ansi("?из сценария").c_str());
  ShowDebugOutput();
  UpdateWindow(Window(DebugOutputPane()));
  // Goes to the folder the test was started in, not to the scratch folder.
  SaveWindowPicture(Window(DebugOutputPane()), saved_folder_ + "\\debug_pane.bmp");
  const auto lines = PaneLines(Window(DebugOutputPane()));
  // An ASSERT, because the loop below indexes expected by the pane's line count and a longer list
  // would run past the array.
  ASSERT_EQ(lines.size(), 6u);
  const struct {
    const wchar_t* text;
    LPARAM attribute;
  } expected[] = {{L"Ошибка в строке 3", 3}, {L"Вопрос", 2},  {L"Заметка", 1},
                  {L"итог ! не метка", 0},   {L"!как есть", 0}, {L"из сценария", 2}};
  for (size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(lines[i].Text, expected[i].text);
    EXPECT_EQ(lines[i].Attribute, expected[i].attribute) << i;
  }
}

TEST_F(FindToolsTest, ClosingWritesTheSettingsAndBothRectanglesAndTheNextStartReadsThem) {
  // False here means that no settings were read, not that the control is absent, so loading is
  // checked separately.
  ASSERT_FALSE(StartFindTools());  // no "seekpane.cfg" yet
  ASSERT_TRUE(FindToolsLoaded());
  HWND results = Window(FileFindOutputPane()), debug = Window(DebugOutputPane());
  // MoveWindow takes left, top, width and height, the order of the INI entry, so the same four
  // numbers come back as text below.
  MoveWindow(results, 30, 40, 400, 150, FALSE);
  MoveWindow(debug, 60, 70, 500, 160, FALSE);
  StopFindTools();
  EXPECT_TRUE(FileExists(dir_.File(kFindSettingsFile)));
  EXPECT_EQ(AppIniReadString(ShortStr("FileFindOutput"), ShortStr("Coords"), ShortStr()), "30,40,400,150");
  EXPECT_EQ(AppIniReadString(ShortStr("DebugOutput"), ShortStr("Coords"), ShortStr()), "60,70,500,160");
  // Freed before the second start, so the rectangle checked afterwards comes from the INI and not
  // from a surviving pane: 60 + 500 = 560, 70 + 160 = 230.
  FreeFindTools();
  EXPECT_FALSE(FindToolsLoaded());
  EXPECT_TRUE(StartFindTools());
  EXPECT_TRUE(SameRect(Rect(Window(DebugOutputPane())), RECT{60, 70, 560, 230}));
}

// The settings saved with each file step failing in turn: the old file
// whole or the new one; a failed save says so and where the settings went.
TEST_F(FindToolsTest, SettingsSavedWithEachStepFailingAreTheOldFileOrTheNewWhole) {
  StartFindTools();
  const std::string file = dir_.File(kFindSettingsFile);
  // Binary, so line ends compare exactly. A missing file reads as an empty string, which is why
  // fresh is checked for being non-empty.
  auto bytesOf = [](const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
  ASSERT_TRUE(SaveFindSettings().Saved());
  const std::string fresh = bytesOf(file);
  ASSERT_FALSE(fresh.empty());
  TSaveResult last;
  // The first lambda restores the old file and removes a ".NEW" left by a failed round, so the
  // rounds start alike; the second saves; the third compares the outcome with whether a step was
  // made to fail.
  const int steps = failing_writes::EachStepFailingInTurn(
      [&] {
        dir_.Write(kFindSettingsFile, "old");
        DeleteFileA((file + ".NEW").c_str());
      },
      [&] {
        last = SaveFindSettings();
        return last.Saved();
      },
      [&](bool succeeded, bool stepFailed) {
        EXPECT_EQ(succeeded, !stepFailed) << failing_writes::failed;
        EXPECT_EQ(bytesOf(file), succeeded ? fresh : "old") << failing_writes::failed;
        if (!succeeded) {
          EXPECT_TRUE(last.Failed());
          EXPECT_EQ(last.KeptCopy, std::string(kFindSettingsFile) + ".NEW");
          EXPECT_EQ(bytesOf(file + ".NEW"), fresh);
        }
      });
  EXPECT_EQ(steps, 2);  // the new file beside, then the swap
  DeleteFileA((file + ".NEW").c_str());
}

TEST_F(FindToolsTest, EveryCallIntoTheControlGoesThroughManageState) {
  // GetModuleHandleA finds a module already loaded and does not load one, so this depends on
  // LoadOutsideModules in SetUp.
  auto calls = reinterpret_cast<EnvDiagManageStateCallsProc>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA(LVPLUG8_FILE_NAME), "envDiagManageStateCalls")));
  ASSERT_NE(calls, nullptr);
  StartFindTools();
  const DWORD before = calls();
  DebugOutputLine(Ansi("строка"));  // makes the pane (create, set callback) and adds the line
  // Compared as a difference, since starting the tools may already have made calls, and as a lower
  // bound, so further calls do not break the test.
  EXPECT_GE(calls() - before, 3u);
}

std::string OpenedFile, OpenedPlace;

TEST_F(FindToolsTest, PickedPlaceReachesTheOpenEntryInTheAnsiCodePage) {
  StartFindTools();
  FoundFileEntries.OpenFoundFile = [](const ShortStr& file, const ShortStr& place) {
    OpenedFile = file.Str();
    OpenedPlace = place.Str();
  };
  const std::string file = dir_.File(Ansi("ЗАМЕТКИ.TXT"));
  dir_.Write(Ansi("ЗАМЕТКИ.TXT"), Ansi("первая\r\nискомая строка\r\n"));
  const std::wstring folder(dir_.Path().begin(), dir_.Path().end());
  TSeekCategory text{L"Текстовые", L"*.txt", folder.c_str(), L"text", -1, nullptr, 0x10000};
  uint32_t result = 0;
  ASSERT_TRUE(FindEnv()->Event(kSeekAddCategory, &text, &result));
  void* pane = FileFindOutputPane()->Handle();
  ASSERT_TRUE(FindEnv()->SetProp(kSeekEnvResultsPane, &pane));
  TSeekSilentRequest request{L"ИСКОМАЯ", L"text", 0, 0, kSeekOptionIgnoreCase, 0};
  ASSERT_TRUE(FindEnv()->GoSilentFind(request));
  // The search goes on after GoSilentFind returns, so messages are pumped until it is idle. busy
  // starts at 1, so a property that was not filled in does not pass for a finished search.
  ASSERT_TRUE(PumpUntil([] {
    uint32_t busy = 1;
    FindEnv()->GetProp(kSeekEnvBusy, &busy);
    return busy == 0;
  }));
  HWND window = Window(FileFindOutputPane());
  const int found = FindShownLine(PaneLines(window), L"(2): искомая строка");
  ASSERT_NE(found, -1);
  PickPaneLine(window, found);
  EXPECT_EQ(OpenedFile, file);
  EXPECT_EQ(OpenedPlace, "2");
}

TEST_F(FindToolsTest, WithoutTheControlEveryOperationDoesNothingSilently) {
  // Set before anything loads the control; TearDown puts the real name back for the next test.
  SeekPaneFileName = "nosuch_seekpane.dll";
  EXPECT_FALSE(StartFindTools());
  EXPECT_FALSE(FindToolsLoaded());
  EXPECT_EQ(FindEnv(), nullptr);
  EXPECT_EQ(FileFindOutputPane(), nullptr);
  EXPECT_EQ(DebugOutputPane(), nullptr);
  ShowFileFindOutput();
  ShowDebugOutput();
  DebugOutputLine(Ansi("!ничего"));
  EXPECT_FALSE(LoadFindSettings());
  const TSaveResult nothing = SaveFindSettings();
  // A third outcome besides saved and failed: there was nothing to save, so a caller has no
  // failure to report.
  EXPECT_FALSE(nothing.Failed());
  EXPECT_FALSE(nothing.Saved());
  StopFindTools();
  EXPECT_FALSE(FileExists(dir_.File(kFindSettingsFile)));
  EXPECT_EQ(FindWindowW(SEEKPANE3_PANE_CLASS, nullptr), nullptr);
}

// LogLine drops the leading mark and LogText keeps it; both end the line with CR LF. A name given
// with the call sends that line to the other file and leaves the current log as it was.
TEST_F(FindToolsTest, LogGetsTheDefaultExtensionAFullPathAndLinesWithoutTheirMark) {
  EXPECT_FALSE(LogLine(Ansi("без журнала")));
  // The bare name becomes a full path in the current folder, which SetUp made the scratch folder.
  SetFileFindLogName(ShortStr("found"));
  const std::string log = GetFileFindLogName().Str();
  EXPECT_EQ(log, dir_.File("found.log"));
  EXPECT_TRUE(LogLine(Ansi("!первая")));
  EXPECT_TRUE(LogText(Ansi("?вторая")));
  const std::string other = dir_.File("other.log");
  EXPECT_TRUE(LogLine(Ansi("@третья"), ShortStr(other)));
  EXPECT_EQ(ReadWholeFile(log), L"первая\r\n?вторая\r\n");
  EXPECT_EQ(ReadWholeFile(other), L"третья\r\n");
  SetFileFindLogName(ShortStr());
  EXPECT_TRUE(GetFileFindLogName().Empty());
}

}  // namespace
