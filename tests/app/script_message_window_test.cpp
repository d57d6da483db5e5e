// The script message window in the running program: a failed compile opens
// it with the message and its position, its Edit-menu items come with the
// focus, Enter opens the source at the message's line, a library message
// opens the library source, and the clear command empties it.
#include <gtest/gtest.h>

#include <windows.h>

#include <cctype>
#include <cstdlib>

#include "app/script_message_window.h"
#include "app/data_folders.h"
#include "app/link_command.h"
#include "app/menu_actions.h"
#include "app/script_programs.h"
#include "blanks/archive/byte_stream.h"
#include "blanks/model/blank_model.h"
#include "app/window_menu_sets.h"
#include "core/path_names.h"
#include "core/res_text.h"
#include "editors/source_opening.h"
#include "menu_test_support.h"
#include "running_program.h"
#include "script/runtime/script_messages.h"
#include "tests/editors/find_test_support.h"
#include "tests/ui/window_picture.h"
#include "text_window_side.h"

using namespace menu_test;

namespace {

namespace side = text_window_side;

class ScriptMessageWindow : public RunningProgram {
 protected:
  void SetUp() override {
    RunningProgram::SetUp();
    ClearScriptMessages();
  }
  void TearDown() override {
    for (const char* file : {"BAD.SRC", "CALC.LVL", "GOOD.LVL", "BROKEN.LVL"}) side::ForgetChanges(dir.File(file));
    RunningProgram::TearDown();
    ClearScriptMessages();
  }
  TScratchFolder dir;
};

TEST_F(ScriptMessageWindow, FailedCompileShowsItsMessageAndEnterOpensTheSourceAtItsLine) {
  ASSERT_EQ(FindMessageWindow(), nullptr);
  dir.Write("BAD.SRC", Oem("x = 1\r\ny = Неизвестное\r\n"));
  EXPECT_FALSE(CompileSourceRequest(ShortStr(dir.File("BAD.SRC"))));
  PumpPending();

  TErrorWindow* window = FindMessageWindow();
  ASSERT_NE(window, nullptr);
  ASSERT_GE(window->RowCount(), 1);
  EXPECT_NE(TableViewShownCellText(window, 1, 0).Str().find("BAD.SRC :(16,2)"), std::string::npos)
      << TableViewShownCellText(window, 1, 0).Str();
  EXPECT_FALSE(TableViewShownCellText(window, 0, 0).Empty());
  char caption[128] = {};
  GetWindowTextA(TableViewFrame(window), caption, sizeof caption);
  EXPECT_EQ(std::string(caption).rfind(LoadResString(22016).Str(), 0), 0u) << caption;
  // No box beside the window.
  EXPECT_TRUE(Boxes.empty());

  // With the focus the Edit popup gets the clear and log items.
  SetFocus(window->HWnd);
  PumpPending();
  ASSERT_NE(window->MenuSet(), nullptr);
  EXPECT_TRUE(window->MenuSet()->IsActive());
  EXPECT_NE(GetMenuState(window->MenuSet()->Popup(), cmClearMessages, MF_BYCOMMAND), UINT(-1));
  EXPECT_NE(GetMenuState(window->MenuSet()->Popup(), cmOpenMessageLog, MF_BYCOMMAND), UINT(-1));

  SendMessageA(window->HWnd, WM_KEYDOWN, VK_RETURN, 0);
  PumpPending();
  EXPECT_EQ(side::CaretLine(dir.File("BAD.SRC")), 2);
  EXPECT_EQ(FindMessageWindow(), window);

  // The menu set leaves with the focus.
  EXPECT_FALSE(window->MenuSet()->IsActive());

  uint16_t command = cmClearMessages;
  ASSERT_TRUE(window->CommandEnabled(command));
  window->DoCommand(command);
  EXPECT_EQ(window->RowCount(), 0);
  EXPECT_FALSE(window->CommandEnabled(cmClearMessages));
}

// A blank whose formula fails when it is filled: the window names the
// blank, the line and the column; Enter opens the blank's formulae there.
TEST_F(ScriptMessageWindow, AFailingFormulaOfAFilledBlankLeadsToItsLine) {
  ShortStr folder;
  ASSERT_TRUE(GetBlankPath(0, folder));
  CreateDirectoryA(folder.Str().c_str(), nullptr);
  const std::string path = folder.Str() + "\\LVMSGBAD.BLW";
  TBlankModel model;
  model.Lines.assign(4, TTextLine(""));
  model.Formulae = {TTextLine("x = 1"), TTextLine(A("y = Неизвестное + 1"))};
  TByteStream out;
  ASSERT_FALSE(model.StoreBinary(out));
  WriteText(path, std::string(out.Bytes().begin(), out.Bytes().end()));

  OpenBlankAction(ShortStr(path), false, false, false);
  PumpPending();
  TErrorWindow* window = FindMessageWindow();
  ASSERT_NE(window, nullptr);
  ASSERT_GE(window->RowCount(), 1);
  const std::string position = TableViewShownCellText(window, 1, 0).Str();
  EXPECT_NE(position.find("LVMSGBAD.BLW :("), std::string::npos) << position;
  EXPECT_NE(position.find(",2)"), std::string::npos) << position;
  // The viewer, shown after its calculation, does not cover the messages.
  EXPECT_EQ(HWND(SendMessageA(Main()->ClientWindow()->HWnd, WM_MDIGETACTIVE, 0, 0)), TableViewFrame(window));

  if (const char* shots = std::getenv("LV_SCREENSHOT_DIR"); shots && *shots) {
    RedrawWindow(Main()->HWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    PumpPending();
    SaveWindowPicture(Main()->HWnd, std::string(shots) + "\\message_window.bmp");
  }
  SetFocus(window->HWnd);
  SendMessageA(window->HWnd, WM_KEYDOWN, VK_RETURN, 0);
  int line = 0, column = 0, formulaeLine = 0;
  PumpUntil([&] { return side::BlankEditorPlace(path, line, column, formulaeLine) && formulaeLine != 0; }, 3000);
  ASSERT_TRUE(side::BlankEditorPlace(path, line, column, formulaeLine));
  EXPECT_EQ(formulaeLine, 2) << position << " " << line << " " << column;
  DeleteFileA(path.c_str());
}

// A message naming a compiled library opens the library source of the same
// name, and nothing when there is none.
TEST_F(ScriptMessageWindow, ACompiledLibraryMessageOpensItsSource) {
  dir.Write("CALC.LVC", "compiled");
  dir.Write("LOST.LVC", "compiled");
  dir.Write("CALC.LVL", "proc A\r\nend\r\nproc B\r\n  x = y\r\nend\r\n");
  for (const char* file : {"LOST.LVC", "CALC.LVC"}) {
    TScriptMessage* message = TScriptMessage::Create("error", SeverityRuntimeError);
    ASSERT_NE(message, nullptr);
    message->FileText = NewHeapStr(dir.File(file));
    message->Line = 4;
    message->Column = 3;
    ShowMessageSource(message);
    DisposeObject(message);
  }
  PumpPending();
  EXPECT_EQ(FindTextWindow(dir.File("LOST.LVL")), nullptr);
  EXPECT_EQ(side::CaretLine(dir.File("CALC.LVL")), 4);
}

// F9 in the library editor saves what was typed and checks every routine:
// a sound library is named in a box, a broken one fills the message window.
TEST_F(ScriptMessageWindow, LibrariesAreCheckedFromTheirEditor) {
  dir.Write("GOOD.LVL", Oem("ПРОЦЕДУРА Один\r\n  x = 1\r\nКОНЕЦ_ПРОЦЕДУРЫ\r\n"));
  dir.Write("BROKEN.LVL", Oem("ПРОЦЕДУРА Один\r\n  x = 1\r\nКОНЕЦ_ПРОЦЕДУРЫ\r\n"));
  auto open = [&](const char* file) {
    EXPECT_TRUE(OpenInLibraryEditor(dir.File(file), "", false, nullptr));
    PumpPending();
    return side::EditorWindow(dir.File(file));
  };
  auto f9 = [](HWND editor) {
    SendMessageA(editor, WM_KEYDOWN, VK_F9, 0);
    PumpPending();
  };

  HWND good = open("GOOD.LVL");
  ASSERT_NE(good, nullptr);
  EXPECT_TRUE(side::CommandEnabled(dir.File("GOOD.LVL"), 1012));
  f9(good);
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_NE(Boxes[0].find("GOOD.LVL"), std::string::npos) << Boxes[0];
  EXPECT_EQ(FindMessageWindow(), nullptr);

  // The broken routine exists only in the editor until F9 saves it.
  Boxes.clear();
  HWND broken = open("BROKEN.LVL");
  ASSERT_NE(broken, nullptr);
  side::AppendLines(dir.File("BROKEN.LVL"), {A("ПРОЦЕДУРА Сломана"), "  y = (1 +", A("КОНЕЦ_ПРОЦЕДУРЫ")});
  f9(broken);
  EXPECT_TRUE(Boxes.empty()) << Boxes.front();
  EXPECT_FALSE(side::EditorModified(dir.File("BROKEN.LVL")));
  TErrorWindow* window = FindMessageWindow();
  ASSERT_NE(window, nullptr);
  ASSERT_GE(window->RowCount(), 1);
  EXPECT_NE(TableViewShownCellText(window, 1, 0).Str().find("BROKEN.LVL"), std::string::npos)
      << TableViewShownCellText(window, 1, 0).Str();
}

// Programs started by link commands ("/LV:" on the command line) end
// unattended: a failing call, a source that does not compile and a program
// that is not there each fill the message window, and no box waits.
TEST_F(ScriptMessageWindow, FailingProgramsOfLinkCommandsReportInTheWindowWithoutABox) {
  ShortStr libraries, sources;
  GetLibraryPath(libraries);
  ExpandPath(libraries, libraries);
  sources = SourceFolder();
  ExpandPath(sources, sources);
  for (const ShortStr& folder : {libraries, sources}) CreateDirectoryA(folder.Str().c_str(), nullptr);
  const std::string library = libraries.Str() + "\\LVMSGFN.LVL", source = sources.Str() + "\\LVMSGRUN.SRC";
  WriteText(library, Oem("ПРОЦЕДУРА Сломана()\r\n  y = Неизвестное + 1\r\nКОНЕЦ_ПРОЦЕДУРЫ\r\n"));
  WriteText(source, Oem("x = 1\r\ny = (1 +\r\n"));

  struct Case {
    const char* command;
    const char* named;  // upper case: a text one of the window's messages holds
  } const cases[] = {
      {"function(LVMSGFN, Сломана)", "LVMSGFN"},
      {"start(LVMSGRUN)", "LVMSGRUN"},
      {"start(LVMSGNOTHERE)", "LVMSGNOTHERE"},
  };
  for (const Case& c : cases) {
    Boxes.clear();
    ClearScriptMessages();
    EXPECT_TRUE(RunLinkCommand(ShortStr(A(c.command)))) << c.command;
    PumpPending();
    EXPECT_TRUE(Boxes.empty()) << c.command << ": " << Boxes.front();
    TErrorWindow* window = FindMessageWindow();
    ASSERT_NE(window, nullptr) << c.command;
    ASSERT_GE(window->RowCount(), 1) << c.command;
    std::string shown;
    for (const TScriptMessage* message : ScriptMessages().Messages)
      shown += std::string(message->TextView()) + " " + std::string(message->FileView()) + "|";
    for (char& letter : shown) letter = char(std::toupper(static_cast<unsigned char>(letter)));
    EXPECT_NE(shown.find(c.named), std::string::npos)
        << c.command << ": " << shown;
  }
  DeleteFileA(library.c_str());
  DeleteFileA(source.c_str());
}

}  // namespace
