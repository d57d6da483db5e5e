// The shell's small services: START.INF, the XML export program started
// by its full name, the dealer file with its picture and web page dialogs, and the
// start-up tips' states with the plug-in that shows them.
#include <gtest/gtest.h>
#include <windows.h>

#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "app/application_services.h"
#include "app/data_folders.h"
#include "app/env_plugin.h"
#include "app/guide.h"
#include "app/guide_plugin.h"
#include "app/shell_options.h"
#include "app/web_page_dialog.h"
#include "core/day_number.h"
#include "core/message_box.h"
#include "menu_test_support.h"
#include "test_data_folder.h"
#include "../ui/window_picture.h"

namespace {

using menu_test::Boxes;
using menu_test::ProgramFolderSlash;

// Checks the shell's services by running them on real files, child programs and dialogs and
// looking at what they leave behind. The fixture gives its tests a scratch folder as the current
// one and puts a recorder in place of the message box function, so boxes land in a shared list
// instead of waiting for a user. Dialogs that do wait are closed by a message posted from a
// helper, a hook or a timer, which has to be in place before the call that opens the dialog.
// Settings are process-wide, so tests save them first and put them back at the end.
constexpr DWORD kLimitMs = 20000;
// Also the tip timer's period. With these values the search for the box makes at most 20000 / 50 =
// 400 rounds.
constexpr DWORD kStepMs = 50;

// A file that cannot be opened reads as empty, the same as an empty one; AwaitText relies on this
// to keep waiting. Binary mode keeps the CR LF pairs the tests compare.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Works in a fresh temporary folder as the current one.
class InScratchFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    GetCurrentDirectoryA(MAX_PATH, saved);
    // Clears what a run that ended early may have left, so the test starts with an empty folder.
    test_data::RemoveFolder(folder);
    CreateDirectoryA(folder.c_str(), nullptr);
    SetCurrentDirectoryA(folder.c_str());
    DoneGuide();  // the information files are looked for in the current folder
    savedBox = BoxFunction;
    BoxFunction = &menu_test::RecordBox;
    Boxes.clear();
  }
  void TearDown() override {
    // Leaves the folder before removing it: Windows does not delete a directory that is a
    // process's current one.
    SetCurrentDirectoryA(saved);
    test_data::RemoveFolder(folder);
    BoxFunction = savedBox;
  }
  char saved[MAX_PATH] = {};
  const std::string folder = menu_test::TempFolder("lv_app_services");
  MessageBoxFunction savedBox = nullptr;
};

TEST(StartInf, TheLastNewBasePathWinsAndTheFileIsGone) {
  const TShellSettings savedSettings = ShellSettings;
  const TFolderSettings savedFolders = Folders;
  const std::string file = ProgramFolderSlash() + "START.INF";
  // Of these lines two count. NewBasePathX is another key and the line without an equals sign is
  // passed over; the last match is found in lower case and behind spaces, its value is trimmed at
  // both ends but keeps the inner space, and LVW.DCF is appended to it.
  menu_test::WriteText(file,
                       "; moved by the dealer\r\n"
                       "NewBasePath = C:\\FIRST\r\n"
                       "NewBasePathX = C:\\NOT\r\n"
                       "NewBasePath C:\\NOEQUALS\r\n"
                       "  newbasepath=  D:\\Second Base  \r\n"
                       "Other=C:\\OTHER\r\n");
  ReadStartInf();
  EXPECT_EQ(ShellSettings.DatabaseOptionsFile.Str(), "D:\\Second Base\\LVW.DCF");
  EXPECT_FALSE(Exists(file));
  // A value unlike the one just read, so that a second reading of the old text would show.
  ShellSettings.DatabaseOptionsFile = ShortStr("C:\\KEPT\\LVW.DCF");
  ReadStartInf();
  EXPECT_EQ(ShellSettings.DatabaseOptionsFile.Str(), "C:\\KEPT\\LVW.DCF") << "no file, nothing changes";
  ShellSettings = savedSettings;
  Folders = savedFolders;
}

// The text of the stand-in's message box, which is then closed and its
// program waited for; empty when none showed within the limit.
std::wstring AnswerXmlProgramBox() {
  // Nothing sets this event, so waiting on it is just a pause of one step.
  HANDLE idle = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  HWND box = nullptr;
  for (DWORD waited = 0; !box && waited < kLimitMs; waited += kStepMs) {
    // #32770 is the window class Windows gives its standard dialogs, message boxes included; the
    // title picks out the right one.
    box = FindWindowA("#32770", "LVXMLRUN");
    if (!box) WaitForSingleObject(idle, kStepMs);
  }
  CloseHandle(idle);
  if (!box) return {};
  wchar_t text[256] = {};
  GetDlgItemTextW(box, 0xFFFF, text, 256);
  DWORD id = 0;
  GetWindowThreadProcessId(box, &id);
  // Opened before the box is answered, since afterwards the process may be gone and its id of no
  // use. SYNCHRONIZE is all that waiting needs.
  HANDLE program = OpenProcess(SYNCHRONIZE, FALSE, id);
  PostMessageA(box, WM_COMMAND, IDOK, 0);
  if (program) {
    // The program must have ended before the fixture cleans up, because the file of a running
    // program cannot be deleted.
    EXPECT_EQ(WaitForSingleObject(program, kLimitMs), WAIT_OBJECT_0);
    CloseHandle(program);
  }
  return text;
}

// The file's text once it is there (empty after the limit).
std::string AwaitText(const std::string& folder, const std::string& path) {
  // The watch starts before the first read, so a change made between a read and the wait still
  // wakes the loop.
  HANDLE change = FindFirstChangeNotificationA(folder.c_str(), FALSE, FILE_NOTIFY_CHANGE_FILE_NAME |
                                                                          FILE_NOTIFY_CHANGE_SIZE);
  std::string text;
  // Counted by the clock: a change handle may signal again at once.
  for (const ULONGLONG start = GetTickCount64(); GetTickCount64() - start < kLimitMs;) {
    text = ReadAll(path);
    if (!text.empty()) break;
    // A timeout simply leads to another read. After a signal the handle has to be armed again
    // before it can report the next change.
    if (WaitForSingleObject(change, kStepMs) == WAIT_OBJECT_0) FindNextChangeNotification(change);
  }
  FindCloseChangeNotification(change);
  return text;
}

TEST_F(InScratchFolder, TheXmlExportProgramIsStartedByItsFullNameOnlyWhenItIsThere) {
  // A global that the fixture does not restore, hence the clear() at the end of the test.
  XmlOutputProgramFolder = folder;
  EXPECT_FALSE(XmlOutputProgramExists());
  // With no program in the folder the call must do nothing, without even a message.
  RunXmlOutputProgram();
  EXPECT_TRUE(Boxes.empty());
  ASSERT_TRUE(CopyFileA((ProgramFolderSlash() + "LVXMLRUN.EXE").c_str(), (folder + "\\LVXMLRUN.EXE").c_str(), FALSE));
  EXPECT_TRUE(XmlOutputProgramExists());
  RunXmlOutputProgram();
  EXPECT_EQ(AwaitText(folder, folder + "\\LVXMLRUN.OUT"), "/A\r\n/T=AUTO\r\n");
  // the stand-in makes no export: it says so instead of ending as if it had
  EXPECT_NE(AnswerXmlProgramBox().find(L"недоступна"), std::wstring::npos);
  EXPECT_TRUE(Boxes.empty());
  XmlOutputProgramFolder.clear();
}

TEST_F(InScratchFolder, TheXmlExportProgramInTheCurrentFolderIsNeverStarted) {
  // a program of that name planted in the current folder (a data folder)
  ASSERT_TRUE(CopyFileA((ProgramFolderSlash() + "LVXMLRUN.EXE").c_str(), (folder + "\\LVXMLRUN.EXE").c_str(), FALSE));
  // The output file appears beside the program that wrote it, which tells the two copies apart.
  const std::string besideProgram = ProgramFolderSlash() + "LVXMLRUN.OUT";
  // An output left from an earlier run would satisfy AwaitText before the program had written
  // anything.
  DeleteFileA(besideProgram.c_str());
  ASSERT_TRUE(XmlOutputProgramExists());
  RunXmlOutputProgram();
  EXPECT_EQ(AwaitText(ProgramFolderSlash(), besideProgram), "/A\r\n/T=AUTO\r\n");
  EXPECT_FALSE(AnswerXmlProgramBox().empty());
  EXPECT_FALSE(Exists(folder + "\\LVXMLRUN.OUT"));
  DeleteFileA(besideProgram.c_str());
}

TEST_F(InScratchFolder, TheFirstDealerFileOfTheOrderIsOfferedAndAMessageFileIsShownAsItsLines) {
  struct Case {
    std::vector<const char*> Files;
    const char* Offered;  // nil: none
    DealerKind Kind;
  } cases[] = {
      {{}, nullptr, DealerKind::Text},
      {{"dealer.txt", "dealer.chm"}, "dealer.chm", DealerKind::HtmlHelp},
      {{"dealer.htd", "dealer.jpg"}, "dealer.jpg", DealerKind::Picture},
      {{"dealer.msg", "dealer.txt"}, "dealer.msg", DealerKind::Message},
      {{"dealer.doc"}, "dealer.doc", DealerKind::Document},
  };
  for (const Case& c : cases) {
    // Removes the previous case's files, which could otherwise win over this case's. The bare
    // names resolve in the scratch folder because it is the current one.
    for (const char* name : {"dealer.chm", "dealer.htm", "dealer.doc", "dealer.bmp", "dealer.jpg", "dealer.htd",
                             "dealer.msg", "dealer.txt"})
      DeleteFileA(name);
    for (const char* name : c.Files) menu_test::WriteText(folder + "\\" + name, "x");
    const auto found = FindDealerFile();
    // Has to stop the test on a mismatch: the lines below use both the found file and the expected
    // name.
    ASSERT_EQ(found.has_value(), c.Offered != nullptr) << c.Files.size();
    if (!found) continue;
    EXPECT_EQ(found->Path, folder + "\\" + c.Offered);
    EXPECT_EQ(found->Kind, c.Kind) << c.Offered;
  }
  // Left by the last case; without it the message file is the sole candidate.
  DeleteFileA("dealer.doc");
  menu_test::WriteText(folder + "\\dealer.msg", "Line 1\r\nLine 2\nLast");
  OpenDealerFile();
  // CR LF, a lone LF and the unended last line all come out as one CR, so three lines give three.
  EXPECT_EQ(Boxes, std::vector<std::string>{"Line 1\rLine 2\rLast\r"});
}

// What the web page dialog showed: the browser's window inside the host
// control, and whether the page was taken.
struct WebPageSeen {
  // The hook captures nothing, so it passes its findings to the test through this global.
  bool Hosted = false, Loaded = false;
  std::string Title;
} PageSeen;

TEST_F(InScratchFolder, AWebPageDealerFileOpensInTheBrowserDialog) {
  UnloadEnvPlugin();
  EXPECT_EQ(TWebPageDialog::Create(nullptr, 5, 30, "file://" + folder + "\\x.htd", "x"), IDCANCEL)
      << "no browser, no dialog";
  ASSERT_TRUE(LoadEnvPlugin());
  menu_test::WriteText(folder + "\\dealer.htd",
                       "<html><head><title>\xD0\x94\xD0\xB8\xD0\xBB\xD0\xB5\xD1\x80</title></head>"
                       "<body><h1>\xD0\x9D\xD0\xBE\xD0\xB2\xD0\xBE\xD1\x81\xD1\x82\xD0\xB8</h1>"
                       "<p>\xD0\xA1\xD1\x82\xD1\x80\xD0\xB0\xD0\xBD\xD0\xB8\xD1\x86\xD0\xB0 "
                       "\xD0\xB4\xD0\xB8\xD0\xBB\xD0\xB5\xD1\x80\xD0\xB0</p></body></html>");
  const auto dealer = FindDealerFile();
  ASSERT_TRUE(dealer.has_value());
  EXPECT_EQ(dealer->Kind, DealerKind::WebPage);
  PageSeen = {};
  // Runs while OpenDealerFile is still inside the dialog, so anything about its windows must be
  // read here; they are gone when the call returns.
  WebPageDialogShownHook = [](TDialog& dialog) {
    auto& page = static_cast<TWebPageDialog&>(dialog);
    HWND view = page.Control ? PluginWBHwnd(page.Control->Browser()) : nullptr;
    PageSeen.Hosted = view && GetParent(view) == page.Control->HWnd;
    PageSeen.Loaded = page.Control && page.Control->Loaded();
    char title[128] = {};
    GetWindowTextA(dialog.HWnd, title, sizeof title);
    PageSeen.Title = title;
    if (PageSeen.Loaded) SaveDialogPictureIfAsked(dialog.HWnd, "web_page_dialog.bmp");
    // Posted rather than sent, so the hook returns before the dialog starts to close. Without it
    // the test would wait for a user.
    PostMessageA(dialog.HWnd, WM_COMMAND, IDOK, 0);
  };
  OpenDealerFile();
  EXPECT_TRUE(PageSeen.Hosted);
  EXPECT_TRUE(PageSeen.Loaded);
  EXPECT_FALSE(PageSeen.Title.empty());
  EXPECT_TRUE(Boxes.empty());

  // A page the browser cannot take still shows the dialog.
  EXPECT_EQ(TWebPageDialog::Create(nullptr, 5, 30, "file://" + folder + "\\missing.htd", "x"), IDOK);
  EXPECT_TRUE(PageSeen.Hosted);
  EXPECT_FALSE(PageSeen.Loaded);
  WebPageDialogShownHook = nullptr;
}

// A 24-bit BMP of the size, in one colour.
std::string SmallBmp(int width, int height) {
  // BMP rows are padded to a multiple of four bytes: width 5 needs 15, and (15 + 3) & ~3 gives 16.
  // With height 3 that makes 48 bytes of pixels and a file of 14 + 40 + 48 = 102.
  const int stride = (width * 3 + 3) & ~3;
  std::string pixels(size_t(stride) * height, '\x40');
  BITMAPFILEHEADER file{};
  BITMAPINFOHEADER info{};
  info.biSize = sizeof info;
  info.biWidth = width;
  info.biHeight = height;
  info.biPlanes = 1;
  info.biBitCount = 24;
  // Stored low byte first, this gives the letters BM at the start of the file.
  file.bfType = 0x4D42;
  file.bfOffBits = sizeof file + sizeof info;
  file.bfSize = DWORD(file.bfOffBits + pixels.size());
  return std::string(reinterpret_cast<char*>(&file), sizeof file) + std::string(reinterpret_cast<char*>(&info), sizeof info) +
         pixels;
}

TEST_F(InScratchFolder, PicturesAreDecodedAndDamagedOnesShowNothing) {
  const std::string picture = folder + "\\dealer.bmp";
  menu_test::WriteText(picture, SmallBmp(5, 3));
  HBITMAP bitmap = LoadPictureFile(picture);
  ASSERT_NE(bitmap, nullptr);
  BITMAP info{};
  GetObjectA(bitmap, sizeof info, &info);
  EXPECT_EQ(info.bmWidth, 5);
  EXPECT_EQ(info.bmHeight, 3);
  // The bitmap belongs to the caller, who must delete it.
  DeleteObject(bitmap);
  for (const std::string& damaged : {std::string(), std::string("BM"), std::string(500, '\xFF')}) {
    menu_test::WriteText(picture, damaged);
    EXPECT_EQ(LoadPictureFile(picture), nullptr) << damaged.size();
    ShowPictureDialog(nullptr, picture);  // returns at once: nothing to show
  }
  // The fixed seed makes the damaged files the same in every run.
  std::mt19937 random(109);
  const std::string valid = SmallBmp(5, 3);
  for (int round = 0; round < 200; ++round) {
    std::string bytes = valid;
    for (int n = 0; n < 3; ++n) bytes[random() % bytes.size()] = char(random());
    // About half the files are also cut, to between 0 and 101 of their 102 bytes.
    if (random() % 2) bytes.resize(random() % bytes.size());
    menu_test::WriteText(picture, bytes);
    // Either outcome is accepted, as some changes touch nothing but pixels; the decoder just has
    // to come back.
    if (HBITMAP decoded = LoadPictureFile(picture)) DeleteObject(decoded);
  }
  EXPECT_EQ(LoadPictureFile(folder + "\\missing.bmp"), nullptr);
}

TEST(StartupTips, StatesFollowTheShowingsAndThePluginForgetsTipsItNoLongerKnows) {
  const TShellSettings saved = ShellSettings;
  ShellSettings.Tips.clear();
  EXPECT_EQ(TipState("tip.period"), 0);
  SetTipState("tip.period", 1);
  ASSERT_EQ(ShellSettings.Tips.size(), 1u);
  EXPECT_EQ(ShellSettings.Tips[0].Showings, 1);
  EXPECT_EQ(TipState("tip.period"), 2) << "shown today";
  EXPECT_EQ(TipState("TIP.PERIOD"), 0) << "names compare exactly";
  // Moves the showing to yesterday: the same record that read 2 on its own day now reads 1.
  ShellSettings.Tips[0].LastShown = Today() - 1;
  EXPECT_EQ(TipState("tip.period"), 1);
  SetTipState("tip.find", 2);
  EXPECT_EQ(ShellSettings.Tips[0].Name.Str(), "tip.find") << "a new state goes in front";
  EXPECT_EQ(TipState("tip.find"), 3);
  // 7 is out of range and leaves the stored state alone.
  SetTipState("tip.find", 7);
  EXPECT_EQ(TipState("tip.find"), 3);
  // After 3 the tip reads 0, just like a name that was never set.
  SetTipState("tip.find", 3);
  EXPECT_EQ(TipState("tip.find"), 0);
  // A name the plug-in does not know; ShowStartupTip must drop it and keep tip.period.
  SetTipState("tip.gone", 1);

  ASSERT_TRUE(LoadEnvPlugin());
  ShowStartupTip();  // the plug-in's settings ask for no tip
  ASSERT_EQ(ShellSettings.Tips.size(), 1u);
  EXPECT_EQ(ShellSettings.Tips[0].Name.Str(), "tip.period");
  ShellSettings = saved;
}

// Called from the tip's own message loop, since ShowStartupTip does not return while the tip is
// open. Until the window exists it leaves the timer running to try again.
void CALLBACK AnswerTip(HWND, UINT, UINT_PTR id, DWORD) {
  HWND tip = FindWindowW(nullptr, L"Совет дня");
  if (!tip) return;
  // Stops the timer first, so the tip is answered once.
  KillTimer(nullptr, id);
  // Ticked before OK is posted, so the box is already set when the dialog handles the button.
  CheckDlgButton(tip, 101, BST_CHECKED);
  PostMessageA(tip, WM_COMMAND, IDOK, 0);
}

TEST(StartupTips, TheDueTipIsShownAndItsNeverAgainBoxIsKept) {
  const TShellSettings saved = ShellSettings;
  const std::string ini = ProgramFolderSlash() + "LVPLUG8.INI";
  WritePrivateProfileStringA("Tips", "Show", "1", ini.c_str());
  ShellSettings.Tips.clear();
  SetTipState("tip.period", 1);  // shown today: the next one is due
  ASSERT_TRUE(LoadEnvPlugin());
  const UINT_PTR timer = SetTimer(nullptr, 0, kStepMs, &AnswerTip);
  ShowStartupTip();
  // Needed when no tip came up and the callback never stopped the timer itself.
  KillTimer(nullptr, timer);
  DeleteFileA(ini.c_str());
  EXPECT_EQ(TipState("tip.period"), 2);
  // 3 is what a state set to 2 reads on the day of showing, as in the test above, while tip.period
  // keeps its 2.
  EXPECT_EQ(TipState("tip.backup"), 3);
  ShellSettings = saved;
}

}  // namespace
