// Help and the guide: the topic table, help references resolved against a
// document, help by context number shown by the plug-in's help window, the
// guide window with its pages, links and caption, and the guide pages'
// reader fed with damaged pages.
#include <gtest/gtest.h>

#include <windows.h>

#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "app/accounting_app.h"
#include "app/command_switches.h"
#include "app/config_file.h"
#include "app/guide.h"
#include "app/guide_window.h"
#include "app/help_seams.h"
#include "app/help_system.h"
#include "app/link_command.h"
#include "app/main_window.h"
#include "app/program_block.h"
#include "app/startup_sequence.h"
#include "core/message_box.h"
#include "menu_test_support.h"
#include "outside/lvplug8/lvplug8_guide_page.h"
#include "reports/choice_dialog.h"
#include "ui/dialog_utils.h"
#include "ui/mdi_windows.h"

using namespace menu_test;

namespace {

// The length of -1 makes the conversion carry the terminating zero along, so the buffer can be
// read back as a plain string. 1024 bytes hold 511 Cyrillic letters at two bytes each plus the
// zero, which is as many characters as Caption reads.
std::string Utf8(const std::wstring& text) {
  char out[1024] = {};
  WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, out, sizeof out, nullptr, nullptr);
  return out;
}

// Reads up to 511 characters as UTF-16 and gives them back as UTF-8 for comparison with the
// Russian literals below. A window without text gives an empty string, so callers that must tell
// it from a missing window test the handle first.
std::string Caption(HWND window) {
  wchar_t text[512] = {};
  GetWindowTextW(window, text, 512);
  return Utf8(text);
}

// Handles what is already in this thread's queue, and what that handling posts in turn, then
// returns. It does not wait, so it suits effects that are posted and not those that come after a
// delay.
void Pump() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    // A quit message is taken off the queue and dropped; left there, it would end whichever
    // message loop runs next in this process.
    if (msg.message == WM_QUIT) continue;
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}

// GetTempPathA ends its answer with a backslash, so the name is appended directly. The folder
// comes back without one, and callers add their own. A folder that already exists is used again
// with whatever lies in it.
std::string TempFolder(const char* name) {
  char temp[MAX_PATH] = {};
  GetTempPathA(MAX_PATH, temp);
  std::string folder = std::string(temp) + name;
  CreateDirectoryA(folder.c_str(), nullptr);
  return folder;
}

// An existing file is cut down to the one byte. The temporary stream closes at the end of the
// statement, so the file is complete before the next call looks for it.
void Touch(const std::string& path) { std::ofstream(path, std::ios::binary) << "x"; }

// ------------------------------------------------------- without windows --

TEST(HelpTopics, TheFirstRowWithTheNumberGivesTheTopic) {
  // A null topic stands for a number without a row, here 4321 and 0.
  const std::pair<int16_t, const char*> cases[] = {
      {801, "h8.menu.open"},          {2047, "h8.menu.save_all"}, {501, "h8.menu.zap_blanks"},
      {1001, "h8.dlg.calcul"},        {710, "h8.setup.other"},    {13, "h8.win.blank_editor"},
      {28889, "h8.menu.usrmnu"},      {4321, nullptr},            {0, nullptr},
  };
  for (const auto& [number, topic] : cases) {
    // Null becomes an empty string on both sides before the comparison, because a std::string must
    // not be built from a null pointer.
    const char* found = HelpTopicByContext(number);
    EXPECT_EQ(found ? std::string(found) : "", topic ? std::string(topic) : "") << number;
  }
}

TEST(HelpReferences, ResolveAgainstTheDocumentsFolder) {
  const std::string folder = TempFolder("lv_help_refs");
  for (const char* file : {"manual.chm", "OWN.BLW", "OWN.HLP", "notes.txt"}) Touch(folder + "\\" + file);
  const std::string d = folder + "\\";
  struct Case {
    std::string document, reference;
    bool resolved;
    int kind;
    std::string target;
    int32_t context;  // after resolving; 77 given
  } const cases[] = {
      {d + "doc.blw", "manual.chm::/page.htm", true, kHelpTargetHtml, d + "manual.chm::/page.htm", 0},
      {"", "*LIST", true, kHelpTargetGuide, "*LIST", 77},
      {d + "TAX.BLW", "", true, kHelpTargetGuide, "*TAX.BLW", 77},
      {d + "ops.top", "", true, kHelpTargetGuide, "*OPS.TOP", 77},
      {d + "OWN.BLW", "", true, kHelpTargetHlp, d + "OWN.HLP", 77},
      {d + "letter.doc", "", false, 0, "", 77},
      {d + "doc.blw", "notes.txt", true, kHelpTargetWinHelp, d + "notes.txt", 77},
      {d + "doc.blw", "missing.chm", false, 0, "", 77},
      {"", "", false, 0, "", 77},
  };
  for (const Case& c : cases) {
    // The context goes in by reference and may be changed. Starting each case at 77 shows that the
    // .chm reference sets it to 0 and the other resolved ones leave it alone.
    int32_t context = 77;
    THelpTarget target;
    ASSERT_EQ(ResolveHelpReference(ShortStr(c.document), ShortStr(c.reference), context, target), c.resolved)
        << c.document << " | " << c.reference;
    // A refused reference promises nothing about the target or the context, so neither is looked
    // at.
    if (!c.resolved) continue;
    EXPECT_EQ(target.Kind, c.kind) << c.reference;
    // Compared without regard to case: the target for ops.top may come back as *OPS.TOP or
    // *ops.top.
    EXPECT_EQ(_stricmp(target.Text.Str().c_str(), c.target.c_str()), 0) << target.Text.Str() << " vs " << c.target;
    EXPECT_EQ(context, c.context) << c.reference;
  }
  // RemoveDirectoryA takes away an empty folder only, so the files go first.
  for (const char* file : {"manual.chm", "OWN.BLW", "OWN.HLP", "notes.txt"}) DeleteFileA((d + file).c_str());
  RemoveDirectoryA(folder.c_str());
}

TEST(GuidePages, ReadIntoTitleHeadingsTextAndLinks) {
  // The sample leaves its p and li elements unclosed, breaks a line inside a paragraph and hides a
  // link in a comment. The page must still be accepted.
  TGuidePage page;
  ASSERT_TRUE(ParseGuidePage("<html><head><title> Раздел &laquo;А&raquo; </title><style>p{}</style></head><body>"
                             "<h1>Заголовок</h1><p>Первый\r\n   абзац &amp; <a href=\"usage.html\">ссылка</a> хвост"
                             "<!-- <a href=x>нет</a> --><li><a href='lv:help(*FORM.BLW)'>Бланк</a>",
                             page));
  EXPECT_EQ(page.Title, "Раздел «А»");
  // The five blocks are the heading, the text before the first link, that link, the text after it,
  // and the link of the list item. The commented-out link and the style's text give none.
  ASSERT_EQ(page.Blocks.size(), 5u);
  EXPECT_EQ(page.Blocks[0].BlockKind, TGuideBlock::Heading);
  // The line break and the three spaces shrink to one space, &amp; is decoded, and the space
  // before the link is trimmed.
  EXPECT_EQ(page.Blocks[1].Content, "Первый абзац &");
  EXPECT_EQ(page.Blocks[2].BlockKind, TGuideBlock::Link);
  EXPECT_EQ(page.Blocks[2].Address, "usage.html");
  EXPECT_EQ(page.Blocks[3].Content, "хвост");
  EXPECT_EQ(page.Blocks[4].Address, "lv:help(*FORM.BLW)");
  // Relative addresses are taken from the folder of the current page, with slashes turned round
  // and the part after # dropped. Addresses with a scheme or a drive stay as written, and a bare
  // #top names no page, so it gives an empty string.
  const std::pair<const char*, const char*> addresses[] = {
      {"usage.html", "C:\\docs\\guide\\lv8\\usage.html"},
      {"sub/page.html#part", "C:\\docs\\guide\\lv8\\sub\\page.html"},
      {"lv:menu(Файл)", "lv:menu(Файл)"},
      {"file://C:/x.html", "file://C:/x.html"},
      {"D:\\y.html", "D:\\y.html"},
      {"#top", ""},
  };
  for (const auto& [address, target] : addresses)
    EXPECT_EQ(ResolveGuideAddress("C:\\docs\\guide\\lv8\\index.html", address), target) << address;
}

// Pages are files anybody edits: damaged ones are read within their bounds.
TEST(GuidePages, DamagedPagesAreReadSafely) {
  // The path is relative, so the test has to run from the folder that holds docs. The check below
  // stops it otherwise, since an empty seed would leave nothing to damage and make the modulo
  // divide by zero.
  std::ifstream in("docs\\guide\\lv8\\index.html", std::ios::binary);
  const std::string seed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(seed.empty());
  // The fixed seed gives the same 3000 damaged texts on every run, so a failure can be repeated.
  std::mt19937 random(155);
  for (int round = 0; round < 3000; ++round) {
    std::string text = seed;
    for (int edits = 1 + int(random() % 8); edits > 0; --edits) {
      const size_t at = random() % text.size();
      // Position at is below the size, so no edit throws: erase stops at the end of the text by
      // itself, and resize keeps at least one byte.
      switch (random() % 4) {
        case 0: text.erase(at, random() % 40); break;
        case 1: text.insert(at, 1, "<>&\"';=/!-"[random() % 10]); break;
        case 2: text.resize(at + 1); break;
        default: text[at] = char(random() % 256); break;
      }
      // An erase from position 0 can empty a short text. One character is put back, because the
      // next edit takes a remainder by the size.
      if (text.empty()) text = "<";
    }
    TGuidePage page;
    // Damage is no reason to refuse a page: the reader returns true and keeps to its limits on the
    // number of blocks and the bytes in each.
    ASSERT_TRUE(ParseGuidePage(text, page));
    ASSERT_LE(page.Blocks.size(), kGuidePageMaxBlocks);
    for (const TGuideBlock& block : page.Blocks) ASSERT_LE(block.Content.size(), kGuideBlockMaxBytes);
  }
  TGuidePage page;
  // Size is what gets a page refused, here at one byte over the limit. The next call stays within
  // it with a hundred thousand tags opened and none closed, and the reader must still come to an
  // end.
  EXPECT_FALSE(ParseGuidePage(std::string(kGuidePageMaxBytes + 1, 'a'), page));
  EXPECT_TRUE(ParseGuidePage(std::string(100000, '<'), page));
}

// ------------------------------------------------ the running application --

int WINAPI NoWinHelp(HWND, LPCSTR, UINT, ULONG_PTR) { return TRUE; }

// Runs each test in a freshly created application. Message boxes are recorded in Boxes instead of
// being shown, and calls to WinHelp end in a function that does nothing.
class GuideAndHelp : public ::testing::Test {
 protected:
  void SetUp() override {
    // The replacements are in place before Create, because the start itself shows a box that would
    // otherwise wait for a user.
    Boxes.clear();
    savedBox = BoxFunction;
    BoxFunction = &RecordBox;
    savedWinHelp = HelpSeams.CallWinHelp;
    HelpSeams.CallWinHelp = &NoWinHelp;
    SetCommandArguments({});
    StartOutcome outcome;
    app = TAccountingApp::Create(outcome);
    ASSERT_NE(app, nullptr);
    ASSERT_NE(app->MainFrame(), nullptr);
    Pump();
    Boxes.clear();  // the start's notice of the missing configuration file
    ASSERT_TRUE(IsGuideAvailable());
  }
  // Runs even when an ASSERT has ended SetUp early, hence the check of app. The close is requested
  // before RunApplication so that its loop finds the request waiting and ends. The saved functions
  // go back last, since closing may still use them.
  void TearDown() override {
    CloseHelpWindow();
    if (app) {
      app->RequestClose(kCloseQuietly);
      RunApplication(app, StartOutcome::Started);
    }
    Pump();
    HelpSeams.CallWinHelp = savedWinHelp;
    BoxFunction = savedBox;
  }
  // Looks for a top-level window by its class; null while no help is open.
  static HWND HelpWindow() { return FindWindowA("Lv8GuideHelp", nullptr); }
  static void CloseHelpWindow() {
    if (HWND help = HelpWindow()) DestroyWindow(help);
  }
  // The caption of the help window after the request, empty without one.
  template <class Request>
  std::string HelpShown(Request request) {
    // A window left from an earlier request goes first, so the caption read below belongs to this
    // one. A hidden window counts as no help.
    CloseHelpWindow();
    request();
    Pump();
    HWND help = HelpWindow();
    return help && IsWindowVisible(help) ? Caption(help) : std::string();
  }
  // Null when no guide is open: the cast passes a null pointer through and also refuses a window
  // of another type.
  TGuideWindow* Guide() {
    return dynamic_cast<TGuideWindow*>(FindMdiChildByKind(kGuideWindowKind, false));
  }
  HWND GuideControl() { return Guide() ? PluginGuideHwndOf(Guide()) : nullptr; }
  // The guide's first child window is taken as the control that shows the page and receives the
  // keys.
  static HWND PluginGuideHwndOf(TGuideWindow* guide) {
    HWND child = GetWindow(guide->HWnd, GW_CHILD);
    return child;
  }
  // SendMessageA has the key handled before it returns and bypasses TranslateMessage, so no
  // character message follows. The pump then deals with whatever the keys have posted.
  void Key(HWND window, WPARAM key, int times = 1) {
    for (int i = 0; i < times; ++i) SendMessageA(window, WM_KEYDOWN, key, 1);
    Pump();
  }

  TAccountingApp* app = nullptr;
  MessageBoxFunction savedBox = nullptr;
  BOOL(WINAPI* savedWinHelp)(HWND, LPCSTR, UINT, ULONG_PTR) = nullptr;
};

TEST_F(GuideAndHelp, HelpNumbersShowTheirPagesAndAnUnknownOneIsReported) {
  struct Case {
    int16_t code;
    const char* caption;  // "" no help window
  } const cases[] = {
      {0, "Навигатор по программе"},   {-3, "Как пользоваться навигатором"},
      {1001, "Калькулятор"},          {-13, ""},
      {4321, ""},
  };
  // The number -3 is the one the guide window gives as its own help number. -13 opens nothing and
  // is not reported either, so the one box recorded belongs to 4321.
  for (const Case& c : cases) EXPECT_EQ(HelpShown([&] { RunHelpCommand(c.code); }), c.caption) << c.code;
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0], "Unknown help context #4321");
}

TEST_F(GuideAndHelp, ReferencesReachTheGuideWithTheDocumentsTopic) {
  // The folder stays empty: TAX.BLW and letter.doc are never created, so the topic follows from
  // the name alone, and the folder can be removed at the end without deleting files.
  const std::string folder = TempFolder("lv_help_docs");
  EXPECT_EQ(HelpShown([] { ShowHelpTopic(ShortStr(), ShortStr("*FORM.BLW"), 0, 0); }), "Бланк FORM");
  // A blank without its own help file: the guide's page of blank filling.
  EXPECT_EQ(HelpShown([&] { ShowHelpTopic(ShortStr(folder + "\\TAX.BLW"), ShortStr(), 0, 0); }), "Заполнение бланков");
  // A context of the document's own wins over its kind's topic.
  EXPECT_EQ(HelpShown([&] { ShowHelpTopic(ShortStr(folder + "\\TAX.BLW"), ShortStr(), 0, 1001); }), "Калькулятор");
  // A star followed by blanks names no topic, so no window opens.
  EXPECT_EQ(HelpShown([] { ShowHelpTopic(ShortStr(), ShortStr("*   "), 0, 0); }), "");
  EXPECT_FALSE(ShowHelpTopic(ShortStr(folder + "\\letter.doc"), ShortStr(), 0, 0));
  RemoveDirectoryA(folder.c_str());
}

// A choice dialog with a help reference of its own (a script's record list
// names its help file) shows that reference through the help system.
TEST_F(GuideAndHelp, AChoiceDialogsHelpReferenceReachesTheHelpSystem) {
  ASSERT_NE(ShowHelpReference, nullptr);
  EXPECT_EQ(HelpShown([] { ShowHelpReference("*FORM.BLW", 0); }), "Бланк FORM");
}

// The steps build on one another: each one starts from the page and the windows that the step
// before has left.
TEST_F(GuideAndHelp, TheGuideWindowShowsPagesFollowsLinksAndRunsLinkCommands) {
  ASSERT_TRUE(OpenGuide(ShortStr()));
  Pump();
  TGuideWindow* guide = Guide();
  ASSERT_NE(guide, nullptr);
  char cls[32] = {};
  GetClassNameA(guide->HWnd, cls, sizeof cls);
  EXPECT_STREQ(cls, "NavFrame");
  // The class has the guide's own icon, not the generic one.
  WNDCLASSEXA info{sizeof info};
  ASSERT_TRUE(GetClassInfoExA(GetModuleHandleA(nullptr), "NavFrame", &info));
  EXPECT_NE(info.hIcon, nullptr);
  EXPECT_NE(info.hIcon, LoadIconA(nullptr, IDI_APPLICATION));
  EXPECT_NE(LoadIconA(GetModuleHandleA(nullptr), "WBNAVIGICON"), nullptr);
  // This is the number F1 uses further down, where -3 leads to the page on using the guide.
  EXPECT_EQ(SendMessageA(guide->HWnd, kMsgHelpId, 0, 0), -3);
  EXPECT_EQ(Caption(guide->HWnd), "Навигатор - Навигатор по программе");
  // Asked again without a page, the open window only comes forward.
  EXPECT_FALSE(OpenGuide(ShortStr()));
  EXPECT_TRUE(OpenGuide(ShortStr("usage")));
  Pump();
  // The same object as before shows that the page was changed in the open window and no second one
  // was made.
  EXPECT_EQ(Guide(), guide);
  EXPECT_EQ(Caption(guide->HWnd), "Навигатор - Как пользоваться навигатором");
  HWND control = GuideControl();
  ASSERT_NE(control, nullptr);
  Key(control, VK_TAB);  // "К началу"
  Key(control, VK_RETURN);
  EXPECT_EQ(Caption(guide->HWnd), "Навигатор - Навигатор по программе");
  // The third link is lv:help(*FORM.BLW): the command runs, the page stays.
  CloseHelpWindow();
  // The return to the start page begins the walk over the links anew, so three Tabs reach its
  // third link.
  Key(control, VK_TAB, 3);
  Key(control, VK_RETURN);
  ASSERT_NE(HelpWindow(), nullptr);
  EXPECT_EQ(Caption(HelpWindow()), "Бланк FORM");
  EXPECT_EQ(Caption(guide->HWnd), "Навигатор - Навигатор по программе");
  // F1 in the guide shows how to use it.
  CloseHelpWindow();
  SendMessageA(app->MainFrame()->HWnd, WM_COMMAND, kCmHelpForWindow, 0);
  Pump();
  ASSERT_NE(HelpWindow(), nullptr);
  EXPECT_EQ(Caption(HelpWindow()), "Как пользоваться навигатором");
  // A page without a title leaves the window's own name.
  EXPECT_TRUE(guide->SetPageTitle(""));
  EXPECT_EQ(Caption(guide->HWnd), "Навигатор");
  // A link command given as the page runs without the guide.
  EXPECT_TRUE(OpenGuide(ShortStr("lv:Menu(x)")));
  ASSERT_EQ(Boxes.size(), 1u);
  // The box holds the command without its lv: prefix. It is the first box of this test, so the
  // earlier steps ran without a message.
  EXPECT_EQ(Boxes[0], "Menu(x)");
}

TEST_F(GuideAndHelp, AltF1OpensTheStartPage) {
  BYTE keys[256] = {};
  // Alt is set in this thread's key table, which GetKeyState reads, because a message passed
  // straight to a function does not change that table.
  GetKeyboardState(keys);
  keys[VK_MENU] = 0x80;
  SetKeyboardState(keys);
  // Bit 29 of the last field tells that Alt is down, as in a real WM_SYSKEYDOWN; the 1 is the
  // repeat count.
  MSG key{app->MainFrame()->HWnd, WM_SYSKEYDOWN, VK_F1, 1 | (1 << 29)};
  const bool taken = app->TranslateMdiAccelerators(key);
  // Alt is released before the first check, so a failure cannot leave it held for the tests that
  // follow.
  keys[VK_MENU] = 0;
  SetKeyboardState(keys);
  EXPECT_TRUE(taken);
  Pump();
  TGuideWindow* guide = Guide();
  ASSERT_NE(guide, nullptr);
  EXPECT_EQ(Caption(guide->HWnd), "Навигатор - Навигатор по программе");
}

}  // namespace

namespace {

// Asks each direct child of the MDI client for its kind, so further windows count too, where
// Guide() gives just one.
int CountGuideWindows(HWND client) {
  int count = 0;
  for (HWND child = GetWindow(client, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
    if (SendMessageA(child, kMsgWindowKind, 0, 0) == kGuideWindowKind) ++count;
  return count;
}

TEST_F(GuideAndHelp, LinkCommandsReachTheMenuAndTheHelpAndTheGuideOpensFurtherWindows) {
  // The guide's own menu item, chosen by its path of captions.
  EXPECT_TRUE(RunLinkCommand(ShortStr(A("menu(Справка:Навигатор)"))));
  Pump();
  TGuideWindow* guide = Guide();
  ASSERT_NE(guide, nullptr);
  EXPECT_EQ(HelpShown([] { RunLinkCommand(ShortStr("help(*FORM.BLW)")); }), "Бланк FORM");
  // The Window popup's new window: the control asks for a further guide.
  SendMessageA(guide->HWnd, WM_COMMAND, 201, 0);
  Pump();
  // One window came from the menu command and one from command 201, which must not reuse the open
  // guide.
  EXPECT_EQ(CountGuideWindows(app->MdiClient()->HWnd), 2);
  // A link command that cannot be carried out shows its text in a box, as Menu(x) does in the test
  // above, so no box means that both were carried out.
  EXPECT_TRUE(Boxes.empty());
}

}  // namespace
