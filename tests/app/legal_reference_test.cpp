// The legal reference link: through our GLINK32.DLL over a base of text
// documents (found ones are shown by the reference program, other results
// give their messages), without the library, while a call is under way,
// and through a configured program that gets the text as one braced
// argument.
#include <gtest/gtest.h>
#include <windows.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/legal_reference.h"
#include "app/main_menu.h"
#include "core/message_box.h"
#include "core/res_text.h"
#include "core/text_ops.h"
#include "outside/legalref/legalref.h"
#include "glink_loads.h"
#include "menu_test_support.h"

namespace {

using menu_test::Boxes;

// Also the timeout for messages sent to the viewer. With steps of 50 ms a wait loop looks at most
// 400 times (20000 / 50).
constexpr DWORD kLimitMs = 20000;
constexpr DWORD kStepMs = 50;

// The viewer window titled so, waited for on the folder's change handle;
// nil when it did not show within the limit.
HWND AwaitViewer(const char* title) {
  // Nothing signals this event, so each wait on it lasts its full step and is simply the pause
  // between two looks for the window.
  HANDLE idle = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  HWND viewer = nullptr;
  for (DWORD waited = 0; !viewer && waited < kLimitMs; waited += kStepMs) {
    viewer = FindWindowA(kViewerClass, title);
    if (!viewer) WaitForSingleObject(idle, kStepMs);
  }
  CloseHandle(idle);
  return viewer;
}

// The link's settings, the box function and the recorded boxes are shared by the whole process, so
// SetUp and TearDown must set and undo them around each test.
class LegalReference : public ::testing::Test {
 protected:
  void SetUp() override {
    savedBox = BoxFunction;
    BoxFunction = &menu_test::RecordBox;
    Boxes.clear();
    CreateDirectoryA(base.c_str(), nullptr);
    // The first line becomes the caption of the viewer's window, which AwaitViewer looks for. The
    // lookups find the document by its file name or by words of this line.
    menu_test::WriteText(document, "Tax code for the link tests\r\nArticle 1. Every tax is paid on time.\r\n");
    menu_test::WriteText(ini, "");
  }
  void TearDown() override {
    // The viewer is another process: the close is sent and waited for, so
    // the next test does not find it still closing.
    for (int left = 4; left > 0; --left) {
      // Without a title any window of the class matches, whichever document it shows. The loop
      // ends early when none is left or when the close is not answered in time.
      HWND viewer = FindWindowA(kViewerClass, nullptr);
      DWORD_PTR answer = 0;
      if (!viewer || !SendMessageTimeoutA(viewer, WM_CLOSE, 0, 0, SMTO_ABORTIFHUNG, kLimitMs, &answer)) break;
    }
    DeleteFileA(document.c_str());
    // RemoveDirectoryA removes an empty folder only, so the document has to be deleted first.
    RemoveDirectoryA(base.c_str());
    DeleteFileA(ini.c_str());
    BoxFunction = savedBox;
    // The settings file is gone by now, so this load and the init after it replace what the test
    // had configured.
    LoadLegalRefSettings(ShortStr(ini));
    LegalRefInit();
  }
  // The order matters: the three keys are written first, then loaded, then the link is set up from
  // what was loaded. A test that changes LegalLibraryFolder must do so before calling this.
  void Settle(bool useProgram, const std::string& program = "") {
    WritePrivateProfileStringA("LawSupportSystem", "Use", useProgram ? "ON" : "OFF", ini.c_str());
    WritePrivateProfileStringA("LawSupportSystem", "Executable", program.c_str(), ini.c_str());
    WritePrivateProfileStringA("LawSupportSystem", "ContextName", "Find in the tax base", ini.c_str());
    LoadLegalRefSettings(ShortStr(ini));
    LegalRefInit();
  }

  // Members are initialised in the order of their declaration, and document is built from base, so
  // base must stay above it.
  const std::string base = menu_test::ProgramFolderSlash() + "LEGALREF";
  const std::string document = base + "\\LVTEST55.txt";
  const std::string ini = menu_test::TempFolder("lv_legal_ref") + "\\PRIVATE.INI";
  MessageBoxFunction savedBox = nullptr;
};

TEST_F(LegalReference, AFoundTextIsShownOtherResultsGiveTheirMessages) {
  Settle(false);
  ASSERT_TRUE(LegalReferenceConfigured()) << "GLINK32.DLL beside the tests";
  // The file LVTEST55.txt is found by its name without the extension and in other letter case; the
  // next line finds it by its text.
  EXPECT_TRUE(LegalRefPresent(ShortStr("lvtest55")));
  EXPECT_TRUE(LegalRefPresent(ShortStr("tax code")));
  EXPECT_FALSE(LegalRefPresent(ShortStr("civil code")));
  EXPECT_FALSE(LegalRefPresent(ShortStr()));

  EXPECT_TRUE(LegalRefOpen(ShortStr("LVTEST55")));
  EXPECT_TRUE(Boxes.empty());
  EXPECT_NE(AwaitViewer("Tax code for the link tests"), nullptr);
  // Text that matches no document and text of blanks alone have messages of their own.
  struct Case {
    const char* Text;
    uint16_t Message;
  } cases[] = {{"civil code", 14911}, {"   ", 14912}};
  for (const Case& c : cases) {
    // The check below compares the whole list, so it must start empty to prove that this call
    // showed exactly one box.
    Boxes.clear();
    EXPECT_FALSE(LegalRefOpen(ShortStr(c.Text))) << c.Text;
    EXPECT_EQ(Boxes, std::vector<std::string>{ResText(c.Message)}) << c.Text;
  }
  Boxes.clear();
  // The text that opened a document above now gives a third message, because the base has lost the
  // document. The deletion in TearDown then finds nothing to do.
  DeleteFileA(document.c_str());
  EXPECT_FALSE(LegalRefOpen(ShortStr("LVTEST55")));
  EXPECT_EQ(Boxes, std::vector<std::string>{ResText(14910)}) << "an empty base";
}

// The start settles the link twice (for the menu, then at its step): each
// settling loads the library once to see whether it is there, none in
// executable mode, and settles the same as the settings and the probe.
TEST_F(LegalReference, ASettlingProbesTheLibraryOnce) {
  struct Case {
    const char* Name;
    bool UseProgram;
    bool LibraryThere;
    int Loads;
    bool Configured;
  } cases[] = {{"library", false, true, 1, true},
               {"no library", false, false, 1, false},
               {"program", true, false, 0, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // Written directly, not through Settle, which would load and initialise the link itself before
    // the counting starts.
    WritePrivateProfileStringA("LawSupportSystem", "Use", c.UseProgram ? "ON" : "OFF", ini.c_str());
    if (!c.LibraryThere) LegalLibraryFolder = menu_test::TempFolder("lv_legal_ref");
    {
      // The inner braces limit the counting to the one settling call. The rows expect 1, 1 and 0,
      // not a running sum, so each new object has to start from zero.
      const glink_loads::TCounting counting;
      SettleLegalReference(ShortStr(ini));
    }
    // Restored before the checks: the false expected in the "no library" row must therefore come
    // from the settling itself, not from a new look at the folder.
    LegalLibraryFolder.clear();
    EXPECT_EQ(glink_loads::Count, c.Loads);
    EXPECT_EQ(LegalReferenceConfigured(), c.Configured);
  }
  EXPECT_TRUE(Boxes.empty());
}

TEST_F(LegalReference, WithoutTheLibraryTheLinkIsOffAndACallSaysWhichLibraryIsMissing) {
  LegalLibraryFolder = menu_test::TempFolder("lv_legal_ref");
  Settle(false);
  EXPECT_FALSE(LegalReferenceConfigured());
  EXPECT_FALSE(LegalRefOpen(ShortStr("LVTEST55")));
  // Cleared before the last check, so later tests look in the usual folder again.
  LegalLibraryFolder.clear();
  EXPECT_EQ(Boxes, std::vector<std::string>{FormatShort1(LoadResString(14909), ShortStr("GLINK32.DLL")).Str()});
}

TEST_F(LegalReference, TheLibraryComesFromTheProgramsFolderNeverFromTheCurrentOne) {
  const std::string planted = menu_test::TempFolder("lv_legal_plant");
  // A file of the right name that cannot be loaded: if the current folder were searched first, the
  // link would come out as not configured.
  menu_test::WriteText(planted + "\\GLINK32.DLL", "MZ not a library");
  char current[MAX_PATH] = {};
  GetCurrentDirectoryA(MAX_PATH, current);
  SetCurrentDirectoryA(planted.c_str());
  Settle(false);
  std::string path;
  GlinkPath(path);
  const bool configured = LegalReferenceConfigured();
  // The current folder belongs to the whole process, so the results are kept in variables and the
  // folder is put back before they are checked.
  SetCurrentDirectoryA(current);
  DeleteFileA((planted + "\\GLINK32.DLL").c_str());
  EXPECT_EQ(path, menu_test::ProgramFolderSlash() + "GLINK32.DLL");
  EXPECT_TRUE(configured);
}

// A window of the viewer's class in another program: the library must not
// send it the documents' paths.
std::vector<std::string> ImpostorGot;
// It keeps the bytes of each WM_COPYDATA and answers 1, as a viewer that shows the document does.
// Other messages need DefWindowProcA, without which the window could not even be created.
LRESULT CALLBACK ImpostorProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COPYDATA) {
    const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    ImpostorGot.emplace_back(static_cast<const char*>(data->lpData), data->cbData);
    return 1;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

TEST_F(LegalReference, TheViewerShowsOnlyDocumentsOfItsBaseAndOnlyTheRealViewerIsUsed) {
  WNDCLASSA impostorClass{};
  impostorClass.lpfnWndProc = ImpostorProc;
  impostorClass.hInstance = GetModuleHandleA(nullptr);
  impostorClass.lpszClassName = kViewerClass;
  ASSERT_TRUE(RegisterClassA(&impostorClass));
  HWND impostor = CreateWindowExA(0, kViewerClass, "impostor", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr,
                                  GetModuleHandleA(nullptr), nullptr);
  ASSERT_NE(impostor, nullptr);
  ImpostorGot.clear();
  Settle(false);
  EXPECT_TRUE(LegalRefOpen(ShortStr("LVTEST55")));
  // The text after << is evaluated only when the check fails, so front() is not called on an empty
  // list.
  EXPECT_TRUE(Boxes.empty()) << Boxes.front();
  EXPECT_TRUE(ImpostorGot.empty()) << ImpostorGot.front();
  // The window must go before its class can be unregistered, and TearDown, which searches by class
  // alone, would otherwise find this one.
  DestroyWindow(impostor);
  UnregisterClassA(kViewerClass, GetModuleHandleA(nullptr));
  HWND viewer = AwaitViewer("Tax code for the link tests");
  ASSERT_NE(viewer, nullptr);

  // Another program sends the viewer paths of its own choosing.
  const std::string outside = menu_test::TempFolder("lv_legal_ref") + "\\SECRET.txt";
  menu_test::WriteText(outside, "Secret title\r\nnot of the base\r\n");
  const std::string inBaseFolder = base + "\\NOTES.dat";
  menu_test::WriteText(inBaseFolder, "Notes title\r\n");
  // In turn: a file outside the base, a file in its folder with another extension, a device, a
  // stream of the real document, and the folder itself.
  for (const std::string& path : {outside, inBaseFolder,
                                  std::string("\\\\.\\NUL"), document + ":stream", base}) {
    COPYDATASTRUCT data{kShowDocument, DWORD(path.size() + 1), const_cast<char*>(path.c_str())};
    // Starts at a value that is neither answer, so the 0 checked below must have come from the
    // viewer.
    DWORD_PTR answer = 7;
    ASSERT_TRUE(SendMessageTimeoutA(viewer, WM_COPYDATA, 0, LPARAM(&data), SMTO_ABORTIFHUNG, kLimitMs, &answer));
    EXPECT_EQ(answer, 0u) << path;
  }
  char title[128] = {};
  GetWindowTextA(viewer, title, sizeof title);
  // The refused paths must also leave the document shown before in place.
  EXPECT_STREQ(title, "Tax code for the link tests");
  // its own documents, also by a roundabout name, are shown
  const std::string roundabout = base + "\\..\\LEGALREF\\LVTEST55.TXT";
  COPYDATASTRUCT data{kShowDocument, DWORD(roundabout.size() + 1), const_cast<char*>(roundabout.c_str())};
  DWORD_PTR answer = 0;
  ASSERT_TRUE(SendMessageTimeoutA(viewer, WM_COPYDATA, 0, LPARAM(&data), SMTO_ABORTIFHUNG, kLimitMs, &answer));
  EXPECT_EQ(answer, 1u);
  DeleteFileA(outside.c_str());
  // A file left here would keep TearDown from removing the base folder.
  DeleteFileA(inBaseFolder.c_str());
}

// Starts true, so a false after the test proves that the nested call was made and refused.
bool SecondCall = true;
int WINAPI CallAgain(HWND, LPCSTR text, LPCSTR, UINT) {
  Boxes.push_back(text);
  // Runs inside the outer call, which is still waiting for its box to return. The document exists,
  // so outside another call this one would open the viewer.
  SecondCall = LegalRefOpen(ShortStr("LVTEST55"));
  return IDOK;
}

TEST_F(LegalReference, ACallWhileAnotherIsUnderWayAnswersFalseAndShowsNothing) {
  Settle(false);
  BoxFunction = &CallAgain;
  // Finds no document, so its message box starts CallAgain.
  EXPECT_FALSE(LegalRefOpen(ShortStr("civil code")));
  EXPECT_FALSE(SecondCall);
  EXPECT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(FindWindowA(kViewerClass, "Tax code for the link tests"), nullptr);
}

TEST_F(LegalReference, TheConfiguredProgramGetsTheTextAsOneBracedArgumentWithoutBracesOrLineBreaks) {
  const std::string echo = menu_test::TempFolder("lv_legal_ref") + "\\echo.txt";
  // An echo left by an earlier run would end the wait below at once with old text.
  DeleteFileA(echo.c_str());
  // The started program inherits the environment, so the variable must be set before the link is
  // opened.
  SetEnvironmentVariableA("LV_ARGUMENT_ECHO", echo.c_str());
  Settle(true, "\"" + menu_test::ProgramFolderSlash() + "argument_echo.exe\"");
  EXPECT_TRUE(LegalReferenceConfigured());
  // In program mode there is no base to look in: any text that is not empty counts as present.
  EXPECT_TRUE(LegalRefPresent(ShortStr("anything")));
  EXPECT_FALSE(LegalRefPresent(ShortStr()));
  ShortStr caption;
  LegalRefCaption(true, caption);
  EXPECT_EQ(caption.Str(), "Find in the tax base");
  std::vector<std::string> shown;
  for (const TMenuNode& popup : MainMenuBuild())
    for (const TMenuNode& item : popup.Children)
      if (item.Command == 50016) shown.push_back(item.Caption);
  EXPECT_EQ(shown, std::vector<std::string>{"Find in the tax base"}) << "the menu uses the configured name";
  // The answer is false although the program is started, so the echo file is the proof that it
  // ran.
  EXPECT_FALSE(LegalRefOpen(ShortStr("Article}\r\n 1} /X")));
  std::string echoed;
  HANDLE idle = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  for (DWORD waited = 0; echoed.empty() && waited < kLimitMs; waited += kStepMs) {
    std::ifstream in(echo, std::ios::binary);
    // While the file does not exist yet, the stream yields nothing, echoed stays empty and the
    // loop goes on.
    echoed.assign(std::istreambuf_iterator<char>(in), {});
    if (echoed.empty()) WaitForSingleObject(idle, kStepMs);
  }
  CloseHandle(idle);
  SetEnvironmentVariableA("LV_ARGUMENT_ECHO", nullptr);
  // The text's own braces and line breaks are dropped and one pair is put around the whole. The
  // echo writes one line for each part between blanks: "{Article", "1" and "/X}".
  EXPECT_EQ(echoed, "{Article\n1\n/X}\n");
  EXPECT_TRUE(Boxes.empty());
}

}  // namespace
