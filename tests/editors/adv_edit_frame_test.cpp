// The outside editor windows: opening sources, logs and views in them, the
// frame's file query and go-to, saving with a backup, re-encoding, the
// file watch, the control's keys through the program's subclass, the save
// question, and the "#RUN:" lines of library sources.
#include <gtest/gtest.h>

#include <windows.h>

#include <deque>
#include <fstream>
#include <random>

#include "core/message_box.h"
#include "core/res_text.h"
#include "blanks/editor/blank_editor.h"
#include "blanks/editor/blank_editor_frame.h"
#include "blanks/editor/formulae_window.h"
#include "editors/adv_edit_frame.h"
#include "editors/outside_formulae.h"
#include "editors/anti_word.h"
#include "editors/lib_editor.h"
#include "editors/source_opening.h"
#include "editors/text_doc_kinds.h"
#include "editors/text_pane_printout.h"
#include "editors/text_pane_shell.h"
#include "editors/caret_links.h"
#include "editors/find_tools_editor.h"
#include "blanks/editor/editor_hooks.h"
#include "editors/found_file_entries.h"
#include "editors/typical_ops_kind.h"
#include "core/app_ini.h"
#include "editors/textpane_binding.h"
#include "tests/blanks/sample_blanks.h"
#include "tests/core/cp1251.h"
#include "tests/editors/find_test_support.h"
#include "tests/ui/window_picture.h"
#include "ui/window_base.h"

namespace {

// Texts passed to BoxFunction during a test, oldest first. Tests clear it between steps so that
// the counts they check cover one step.
std::vector<std::string> Boxes;
// Answers given to coming boxes, taken from the front. A test sets them before the step that asks,
// and TearDown expects none left, so a question that never came fails the test.
std::deque<int> Answers;
// Takes the place of the message box, so no test waits for a user. A box without a prepared answer
// gets IDOK, so plain notices need no entry in Answers, while a question must have one to get
// anything else.
int WINAPI RecordBox(HWND, LPCSTR text, LPCSTR, UINT) {
  Boxes.push_back(text);
  if (Answers.empty()) return IDOK;
  const int answer = Answers.front();
  Answers.pop_front();
  return answer;
}

// Collects the outside editor windows by walking this thread's top-level windows and asking each
// for its window object. The pointers are borrowed: they are good only until messages are pumped
// or a window is closed.
std::vector<TAdvEditFrame*> Frames() {
  std::vector<TAdvEditFrame*> found;
  EnumThreadWindows(
      GetCurrentThreadId(),
      [](HWND window, LPARAM list) WINAPI -> BOOL {
        // The cast gives null for windows of another class, so the program's own editor and blank
        // frames are skipped.
        if (auto* frame = dynamic_cast<TAdvEditFrame*>(WindowObjectFromHandle(window)))
          reinterpret_cast<std::vector<TAdvEditFrame*>*>(list)->push_back(frame);
        // TRUE goes on with the enumeration; FALSE would stop it at the first window and hide a
        // second frame from the size checks.
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&found));
  return found;
}

// Keys held while a message is sent (the subclass reads the key state).
void HoldKeys(bool control, bool shift) {
  // The present state is read first, so only Ctrl and Shift change and the other keys stay as they
  // were.
  BYTE keys[256] = {};
  GetKeyboardState(keys);
  // The high bit, 0x80, marks a key as down in the key state table. The table belongs to this
  // thread, so the setting lasts until the next HoldKeys, and a test that holds keys has to
  // release them.
  keys[VK_CONTROL] = control ? 0x80 : 0;
  keys[VK_SHIFT] = shift ? 0x80 : 0;
  SetKeyboardState(keys);
}

// Each test starts with no outside window, an empty box log and RecordBox in place, and has to end
// with its windows closable and its answers used up.
class AdvEditFrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LoadOutsideModules();
    InitLocaleModule();
    // The frames host a control from this library, so a failure here ends SetUp and the test body
    // does not run.
    ASSERT_TRUE(CreateTextPaneLib());
    // The earlier box function is kept before it is replaced, because BoxFunction is global and
    // TearDown has to put it back.
    savedBox_ = BoxFunction;
    BoxFunction = &RecordBox;
    Boxes.clear();
    Answers.clear();
  }
  // Closes what a test left open, including after a failed ASSERT. The order matters: keys
  // released, windows closed, messages pumped, and only then the box function and the control's
  // library given up.
  void TearDown() override {
    // A test that stopped early may have left Ctrl or Shift down, and the closing messages would
    // then be handled with those keys held.
    HoldKeys(false, false);
    for (TAdvEditFrame* frame : Frames()) {
      // A modified window asks before it closes. Clearing the mark keeps that question from adding
      // a box or taking an answer.
      frame->Editor()->SetModified(false);
      SendMessageA(frame->HWnd, WM_CLOSE, 0, 0);
    }
    // Lets posted work of the closing windows finish before they are counted.
    PumpPending();
    EXPECT_TRUE(Frames().empty());
    BoxFunction = savedBox_;
    // Comes after the windows are gone, since the controls they hosted come from this library.
    FreeTextPaneLib();
    EXPECT_TRUE(Answers.empty());
  }
  // Pumps first, so that an opening in progress settles, then expects exactly one frame. With two
  // it records a failure but still returns the first; with none it returns null, so callers assert
  // the pointer before use.
  TAdvEditFrame* OnlyFrame() {
    PumpPending();
    auto frames = Frames();
    EXPECT_EQ(frames.size(), 1u);
    return frames.empty() ? nullptr : frames[0];
  }
  TScratchFolder dir_;
  // Holds the box function between SetUp and TearDown.
  MessageBoxFunction savedBox_ = nullptr;
};

// Follows one window through its life: opened, asked for its file, moved by a second opening,
// typed into and saved. Each part relies on the state the one before left, above all on the caret
// position.
TEST_F(AdvEditFrameTest, SourceOpensOnceAnswersItsFileAndSavesWithABackup) {
  dir_.Write("SOURCE.LVL", Encoded(L"ПРОЦЕДУРА А\r\n  x = 1\r\n  y = 2\r\nКОНЕЦ", 1251));
  const std::string path = dir_.File("SOURCE.LVL");
  ASSERT_TRUE(OpenSourceFile(path, nullptr));
  TAdvEditFrame* frame = OnlyFrame();
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->Editor()->Encoding(), kEncodingWindows);
  EXPECT_EQ(frame->Editor()->LineText(1), "  x = 1");
  char title[256] = {};
  GetWindowTextA(frame->HWnd, title, sizeof title);
  EXPECT_EQ(std::string(title), Cp1251("Редактор библиотек - SOURCE.LVL"));

  // The file query: any letter case, relative or full; another file is not it.
  char old[MAX_PATH] = {};
  // The current directory belongs to the whole process. It is kept here and put back after the
  // queries, and is changed only so that the relative names below lead to the test's folder.
  GetCurrentDirectoryA(MAX_PATH, old);
  SetCurrentDirectoryA(dir_.Path().c_str());
  for (const char* asked : {"source.lvl", ".\\SOURCE.LVL"})
    EXPECT_EQ(SendMessageA(frame->HWnd, kFileOpenQueryMessage, 1, LPARAM(asked)), kFileIsOpenHere) << asked;
  // The full path in small letters must match too, since Windows file names ignore case. This
  // query passes 4 as its first parameter where the others pass 1, and the answer is the same.
  std::string lower = path;
  for (char& c : lower) c = char(tolower(c));
  EXPECT_EQ(SendMessageA(frame->HWnd, kFileOpenQueryMessage, 4, LPARAM(lower.c_str())), kFileIsOpenHere);
  // A file that is not in the window gets 0, which a caller can tell from kFileIsOpenHere.
  EXPECT_EQ(SendMessageA(frame->HWnd, kFileOpenQueryMessage, 1, LPARAM("OTHER.LVL")), 0);
  SetCurrentDirectoryA(old);

  // A second opening moves the window: line 3, column 0 lands in column 1.
  const TTextPosition position{0, 3, 0};
  ASSERT_TRUE(OpenSourceFile(path, &position));
  PumpPending();
  // Still one window: the second opening found the file already open and moved the caret there.
  EXPECT_EQ(Frames().size(), 1u);
  EXPECT_EQ(frame->Editor()->CaretLine(), 2);
  EXPECT_EQ(frame->Editor()->CaretColumn(), 0);

  // Typing through the control marks the window modified; a save keeps the
  // old file as SOURCE.bak.
  SendMessageA(frame->Editor()->ControlWindow(), WM_CHAR, 'z', 1);
  EXPECT_TRUE(frame->Editor()->IsModified());
  // The caret was left at line index 2, column 0 by the second opening, so the letter lands before
  // the two spaces of the third line.
  EXPECT_EQ(frame->Editor()->LineText(2), "z  y = 2");
  const auto panes = frame->StatusPanes();
  // An ASSERT, because the checks below index the panes and would read past the end of a shorter
  // list.
  ASSERT_EQ(panes.size(), 7u);
  // The pane shows column, then line, both counted from 1. After the typed letter the caret is at
  // column index 1 and line index 2, which gives 2:3.
  EXPECT_EQ(panes[0].Text, " 2:3 ");
  EXPECT_EQ(panes[5].Text, " WIN ");
  // A picture is written only when the variable names a folder. The window is given a set size
  // first, so pictures from different runs can be compared.
  if (const char* pictures = std::getenv("LV_SCREENSHOT_DIR")) {
    MoveWindow(frame->HWnd, 10, 10, 560, 260, TRUE);
    PumpPending();
    SaveWindowPicture(frame->HWnd, std::string(pictures) + "\\outside_editor.bmp");
  }
  // 24333 is the frame's save command. It writes the text, clears the modified mark and leaves the
  // text from before the change in SOURCE.bak.
  SendMessageA(frame->HWnd, WM_COMMAND, 24333, 0);
  EXPECT_FALSE(frame->Editor()->IsModified());
  EXPECT_EQ(ReadWholeFile(dir_.File("SOURCE.bak")), L"ПРОЦЕДУРА А\r\n  x = 1\r\n  y = 2\r\nКОНЕЦ");
  EXPECT_EQ(ReadWholeFile(path), L"ПРОЦЕДУРА А\r\n  x = 1\r\nz  y = 2\r\nКОНЕЦ");
}

TEST_F(AdvEditFrameTest, ReEncodingAnsweredNoReloadsWithoutWriting) {
  // The raw DOS bytes are kept, because they are compared twice: with the text as reread and with
  // the file on disk.
  const std::string bytes = Encoded(L"Привет", 866);
  dir_.Write("NOTES.TXT", bytes);
  // The kind made with 2 reads the file as DOS text, as the status pane confirms below.
  ASSERT_TRUE(OpenFileInEditorFrame(std::make_unique<TTextFileKind>(false, 2), dir_.File("NOTES.TXT"), nullptr));
  TAdvEditFrame* frame = OnlyFrame();
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->Editor()->LineText(0), Cp1251("Привет"));
  EXPECT_EQ(frame->StatusPanes()[5].Text, " DOS ");
  // No refuses the save, so SetEncoding must not touch the file. It reads the same bytes again
  // under the new code page, and what was on screen changes.
  Answers = {IDNO};
  frame->Editor()->SetEncoding(kEncodingWindows);
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0], Cp1251("Сохранить файл в новой кодировке?"));
  EXPECT_EQ(frame->Editor()->Encoding(), kEncodingWindows);
  // LineText gives Windows text, so bytes read as Windows pass through unchanged. The first letter
  // was stored as 0x8F in the DOS page and must come back as 0x8F, no longer as the letter itself.
  std::string read = frame->Editor()->LineText(0), expected = bytes;  // the DOS bytes read as Windows text
  EXPECT_EQ(read, expected);
  EXPECT_FALSE(frame->Editor()->IsModified());
  HANDLE file = CreateFileA(dir_.File("NOTES.TXT").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  // The file is read as plain bytes, since a comparison of decoded text could miss a change of
  // encoding on disk.
  char buffer[64] = {};
  DWORD got = 0;
  ReadFile(file, buffer, sizeof buffer, &got, nullptr);
  CloseHandle(file);
  EXPECT_EQ(std::string(buffer, got), bytes);
}

// A text file opened without a code page follows the program's option for
// text files; on closing its code page becomes that option, and a file to
// remember becomes the last text file.
TEST_F(AdvEditFrameTest, TextFilesFollowAndKeepTheDosOptionAndTheLastFile) {
  dir_.Write("NOTES.TXT", "text\r\n");
  char current[MAX_PATH] = {};
  GetCurrentDirectoryA(MAX_PATH, current);
  SetCurrentDirectoryA(dir_.Path().c_str());
  // TextFileServices is shared by the whole program, so the full set is kept and put back at the
  // end.
  const TTextFileServices saved = TextFileServices;
  // A lambda used as a plain function pointer cannot capture, so it reaches its data through
  // statics. The value is assigned on a separate line because a static's initializer runs only
  // once, while the scratch folder belongs to one test.
  static std::string iniName;
  iniName = dir_.File("LVW.INI");
  const IniNameQuery savedIni = AppIniNameQuery;
  AppIniNameQuery = [](ShortStr& name) { name = ShortStr(iniName); };
  // Stands for the program's DOS option; the two service functions read and write it.
  static bool dos = false;
  TextFileServices.TextFilesInDos = [] { return dos; };
  TextFileServices.SetTextFilesInDos = [](bool value) { dos = value; };
  // Both values are tried, so a window that ignored the option and used one code page would fail
  // in one of the rounds.
  for (bool inDos : {true, false}) {
    dos = inDos;
    // Empties the remembered name, so the second round cannot pass on what the first one stored.
    RememberTextFile("");
    ASSERT_TRUE(OpenFileInEditorFrame(std::make_unique<TTextFileKind>(true, 0), dir_.File("NOTES.TXT"), nullptr));
    TAdvEditFrame* frame = OnlyFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->StatusPanes()[5].Text, inDos ? " DOS " : " WIN ");
    // The option is turned round while the window is open. In the first round the file opened as
    // DOS, the option is now false, and only closing the window can make it true again. Without
    // this step the check after closing would prove nothing.
    dos = !inDos;
    SendMessageA(frame->HWnd, WM_CLOSE, 0, 0);
    PumpPending();
    EXPECT_EQ(dos, inDos);
    // The name is expected bare, without its folder, while the test's folder is the current
    // directory.
    EXPECT_EQ(LastTextFile(), "NOTES.TXT");
  }
  TextFileServices = saved;
  AppIniNameQuery = savedIni;
  SetCurrentDirectoryA(current);
}

TEST_F(AdvEditFrameTest, AFileChangedByAnotherProgramReloadsWithItsOldTextInTheBackup) {
  dir_.Write("WATCH.LVL", "first\r\n");
  const std::string path = dir_.File("WATCH.LVL");
  ASSERT_TRUE(OpenSourceFile(path, nullptr));
  TAdvEditFrame* frame = OnlyFrame();
  ASSERT_NE(frame, nullptr);
  // Another program writes the file later.
  dir_.Write("WATCH.LVL", "second\r\n");
  // The handle asks only for the right to write attributes and shares reading and writing, so it
  // can set the time without standing in the way of the window's own access.
  HANDLE file = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  // A file time is two 32-bit halves. They are joined into one 64-bit number so that a carry from
  // the addition reaches the high half.
  ULARGE_INTEGER later{{now.dwLowDateTime, now.dwHighDateTime}};
  // File times count units of 100 nanoseconds, so 50,000,000 units make five seconds. Two writes
  // close together might bear nearly the same time; the shift makes the change plain.
  later.QuadPart += 50000000;  // five seconds on
  const FILETIME stamp{later.LowPart, later.HighPart};
  SetFileTime(file, nullptr, nullptr, &stamp);
  CloseHandle(file);
  // The reload comes while messages are handled, so the test pumps until the text changes and
  // gives up at the limit.
  ASSERT_TRUE(PumpUntil([&] { return frame->Editor()->LineText(0) == "second"; }, 20000));
  EXPECT_TRUE(Boxes.empty());  // no changes: no question
  // By now the disk holds only the second text, so the backup can only come from what the window
  // had loaded.
  EXPECT_EQ(ReadWholeFile(dir_.File("WATCH.bak")), L"first\r\n");
}

// Saved under a new name, the window watches the file it just wrote: its
// own save is no change by another program (no reload, no backup).
TEST_F(AdvEditFrameTest, SaveAsWatchesTheNewFileAsItWasWritten) {
  dir_.Write("OLD.LVL", "first\r\n");
  const std::string path = dir_.File("OLD.LVL");
  HANDLE file = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  ULARGE_INTEGER earlier{{now.dwLowDateTime, now.dwHighDateTime}};
  // 36,000,000,000 units of 100 nanoseconds are 3600 seconds. With the old file an hour behind, a
  // window that went on comparing with the old file's time would take its own fresh save for a
  // change by someone else.
  earlier.QuadPart -= 36000000000ull;  // an hour ago
  const FILETIME stamp{earlier.LowPart, earlier.HighPart};
  SetFileTime(file, nullptr, nullptr, &stamp);
  CloseHandle(file);
  ASSERT_TRUE(OpenSourceFile(path, nullptr));
  TAdvEditFrame* frame = OnlyFrame();
  ASSERT_NE(frame, nullptr);
  // Static, because the dialog function below cannot capture it.
  static std::string target;
  target = dir_.File("NEW.LVL");
  // Answers the save dialog without showing it: the name goes into the request's buffer, cut to
  // its size, and true means the user chose a file. Filter 1 keeps this an ordinary text save,
  // where the next test uses 3.
  RunTextFileDialog = [](OPENFILENAMEA& request, bool) {
    lstrcpynA(request.lpstrFile, target.c_str(), int(request.nMaxFile));
    request.nFilterIndex = 1;
    return true;
  };
  // The result is kept and checked only after the dialog function is reset, since a failed ASSERT
  // leaves the test at once and would leave the function in place for later tests.
  const bool saved = frame->Editor()->SaveAs();
  RunTextFileDialog = nullptr;
  ASSERT_TRUE(saved);
  // The check is called directly, so the test does not have to wait for the watch to come round.
  frame->Editor()->CheckFileChanged();
  // A reload after an outside change leaves a .bak file, so its absence shows that no reload took
  // place.
  EXPECT_EQ(GetFileAttributesA(dir_.File("NEW.bak").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_TRUE(Boxes.empty());
}

// A library saved under the compiled libraries' filter is written compiled
// beside, and the window keeps its file.
TEST_F(AdvEditFrameTest, ALibrarySavedAsCompiledKeepsItsWindowsFile) {
  dir_.Write("BANK.LVL", "PROC A\r\nEND\r\n");
  const std::string path = dir_.File("BANK.LVL");
  ASSERT_TRUE(OpenSourceFile(path, nullptr));
  TAdvEditFrame* frame = OnlyFrame();
  ASSERT_NE(frame, nullptr);
  static std::string target;
  // The name has no extension; the save is expected to add .lvc.
  target = dir_.File("BANK2");
  RunTextFileDialog = [](OPENFILENAMEA& request, bool) {
    lstrcpynA(request.lpstrFile, target.c_str(), int(request.nMaxFile));
    // Filter 3 is the compiled libraries' entry, and this choice is what turns the save into a
    // compilation.
    request.nFilterIndex = 3;
    return true;
  };
  const bool saved = frame->Editor()->SaveAs();
  RunTextFileDialog = nullptr;
  EXPECT_TRUE(saved);
  EXPECT_NE(GetFileAttributesA(dir_.File("BANK2.lvc").c_str()), INVALID_FILE_ATTRIBUTES);
  // The compiled file is only a product. If the window took its name, the next save would write
  // source text over it.
  EXPECT_EQ(frame->Editor()->FileName(), path);
}

// Sends messages straight to the control, so they pass through the subclass as real keys would.
// The steps build on one another: the text and caret left by undo and redo decide the place the
// action gets later.
TEST_F(AdvEditFrameTest, ControlKeysGoThroughTheProgramsCommands) {
  dir_.Write("KEYS.LVL", "abc");
  ASSERT_TRUE(OpenSourceFile(dir_.File("KEYS.LVL"), nullptr));
  TAdvEditFrame* frame = OnlyFrame();
  ASSERT_NE(frame, nullptr);
  HWND control = frame->Editor()->ControlWindow();
  SendMessageA(control, WM_CHAR, 'x', 1);
  EXPECT_EQ(frame->Editor()->LineText(0), "xabc");
  // Undo and redo arrive as the same character, 0x1A, the code of Ctrl with the 26th letter. Only
  // the held Shift tells them apart, so the key state has to be set before each message.
  HoldKeys(true, false);
  SendMessageA(control, WM_CHAR, 0x1A, 1);  // Ctrl+Z undoes
  EXPECT_EQ(frame->Editor()->LineText(0), "abc");
  HoldKeys(true, true);
  SendMessageA(control, WM_CHAR, 0x1A, 1);  // Ctrl+Shift+Z redoes
  EXPECT_EQ(frame->Editor()->LineText(0), "xabc");
  // Released before the next steps, which would otherwise be taken as Ctrl+Shift combinations.
  HoldKeys(false, false);
  // A search that found nothing asks; Retry means again from the start.
  Answers = {IDRETRY, IDCANCEL};
  // The notice's result tells the control what to do: 1 for Retry, to search again from the start,
  // and 0 for Cancel, to stop.
  EXPECT_EQ(SendMessageA(frame->HWnd, kTextPaneNotFoundNotice, WPARAM(frame->HWnd), LPARAM(L"итог")), 1);
  EXPECT_EQ(SendMessageA(frame->HWnd, kTextPaneNotFoundNotice, WPARAM(frame->HWnd), LPARAM(L"итог")), 0);
  ASSERT_EQ(Boxes.size(), 2u);
  EXPECT_EQ(Boxes[0], Cp1251("Текст \"итог\" не найден."));
  Boxes.clear();
  // A source-text extension action gets the file and the caret place.
  static std::string actionFile;
  // Filled by the function below, which cannot capture locals.
  static int actionCommand = 0, actionLine = 0, actionColumn = 0;
  BlankEditorHooks.RunSourceTextAction = [](HWND, uint16_t command, const std::string& file, int line, int column) {
    actionCommand = command, actionFile = file, actionLine = line, actionColumn = column;
  };
  // The enabled query uses 47501 and the command sent is 47503, so more than one number of the
  // extension actions is covered.
  EXPECT_TRUE(frame->CommandEnabled(47501));
  SendMessageA(frame->HWnd, WM_COMMAND, 47503, 0);
  BlankEditorHooks.RunSourceTextAction = nullptr;
  EXPECT_EQ(actionCommand, 47503);
  EXPECT_EQ(actionFile, dir_.File("KEYS.LVL"));
  EXPECT_EQ(actionLine, 1);
  EXPECT_EQ(actionColumn, 2);
  // Insert text (2050) and the enabled query (1525) of the frame.
  EXPECT_EQ(SendMessageA(frame->HWnd, kInsertTextMessage, 0, LPARAM("12\r3")), 1);
  // The lone carriage return inside the inserted text breaks the line, so one line becomes two.
  EXPECT_EQ(frame->Editor()->LineCount(), 2);
  // The query is sent to the control, not to the frame, and still gets the frame's answer for the
  // command.
  EXPECT_EQ(SendMessageA(control, kMsgCommandEnabled, 24325, 0), 1);
  EXPECT_EQ(SendMessageA(control, kMsgCommandEnabled, 1012, 0), 0);  // a library does not compile

  // Closing with changes asks; No closes without writing.
  Answers = {IDNO};
  SendMessageA(frame->HWnd, WM_CLOSE, 0, 0);
  PumpPending();
  // With No as the answer the window closes, and the file keeps the text it had before typing.
  EXPECT_TRUE(Frames().empty());
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_NE(Boxes[0].find("KEYS.LVL"), std::string::npos);
  EXPECT_EQ(ReadWholeFile(dir_.File("KEYS.LVL")), L"abc");
}

TEST_F(AdvEditFrameTest, LogsOpenAtTheirLastLineAndViewsStayReadOnly) {
  dir_.Write("RUN.LOG", Encoded(L"один\r\nдва\r\nтри", 866));
  // With true the log is read as DOS text, which the check of its first line confirms.
  ASSERT_TRUE(OpenLogFile(dir_.File("RUN.LOG"), true, nullptr));
  TAdvEditFrame* log = OnlyFrame();
  ASSERT_NE(log, nullptr);
  // Three lines counted from 0 put the last at index 2; a log opens at its newest entry.
  EXPECT_EQ(log->Editor()->CaretLine(), 2);
  EXPECT_EQ(log->Editor()->LineText(0), Cp1251("один"));
  // The save command is off for a log.
  EXPECT_FALSE(log->CommandEnabled(24333));
  // Closed here, since the next OnlyFrame expects a single window.
  SendMessageA(log->HWnd, WM_CLOSE, 0, 0);
  PumpPending();

  dir_.Write("NEWS.TXT", "news");
  ASSERT_TRUE(OpenTextViewer(dir_.File("NEWS.TXT"), Cp1251("Новости"), false, nullptr));
  TAdvEditFrame* view = OnlyFrame();
  ASSERT_NE(view, nullptr);
  // The character goes to the control itself, so the read-only state has to hold there and not
  // only in the frame's commands.
  SendMessageA(view->Editor()->ControlWindow(), WM_CHAR, 'x', 1);
  EXPECT_EQ(view->Editor()->LineText(0), "news");
  EXPECT_FALSE(view->Editor()->IsModified());
  // A viewer for a missing file returns false after one box. It must not create the file either,
  // which the attribute check shows.
  EXPECT_FALSE(OpenTextViewer(dir_.File("MISSING.TXT"), "x", false, nullptr));
  EXPECT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(GetFileAttributesA(dir_.File("MISSING.TXT").c_str()), INVALID_FILE_ATTRIBUTES);
}

// The choice between the two editors is made at each opening, so turning the option off for one
// call is enough to send that file to the program's own frame.
TEST_F(AdvEditFrameTest, WithTheOptionOffSourcesOpenInTheProgramsOwnEditor) {
  dir_.Write("OWN.LVL", "own");
  OutsideEditorOption = [] { return false; };
  EXPECT_TRUE(OpenSourceFile(dir_.File("OWN.LVL"), nullptr));
  // Turned on again right after the call, since the other tests expect their sources in the
  // outside editor.
  OutsideEditorOption = [] { return true; };
  PumpPending();
  EXPECT_TRUE(Frames().empty());
  // Frames() finds only outside windows, so the program's own window is looked up by its file
  // name.
  HWND own = FindTextWindow(dir_.File("OWN.LVL"));
  ASSERT_NE(own, nullptr);
  EXPECT_NE(dynamic_cast<TLibEditorFrame*>(WindowObjectFromHandle(own)), nullptr);
  // TearDown closes outside frames only, so this window has to be closed by the test itself.
  SendMessageA(own, WM_CLOSE, 0, 0);
}

TEST_F(AdvEditFrameTest, PrintoutCountsPagesThroughTheControlAndOutlivesItsWindow) {
  std::string text;
  // 150 lines are more than one page of the bitmap below holds, so the page count has something to
  // divide.
  for (int i = 0; i < 150; ++i) text += "line " + std::to_string(i) + "\r\n";
  dir_.Write("LONG.TXT", text);
  ASSERT_TRUE(OpenFileInEditorFrame(std::make_unique<TTextFileKind>(false, 1), dir_.File("LONG.TXT"), nullptr));
  TAdvEditFrame* frame = OnlyFrame();
  ASSERT_NE(frame, nullptr);
  HDC screen = GetDC(nullptr);
  // A memory context with an 800 by 1100 bitmap takes the printer's place, so pages are measured
  // and drawn without a printer.
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 800, 1100);
  HGDIOBJ old = SelectObject(dc, bitmap);
  auto* printout = new TTextPanePrintout(*frame->Editor(), "LONG.TXT");
  printout->SetPrinterDC(dc);
  // Pages count from 1, so the last valid page equals the count and the one after it must be
  // refused.
  const int pages = printout->PageCount();
  EXPECT_GT(pages, 1);
  EXPECT_TRUE(printout->HasPage(pages));
  EXPECT_FALSE(printout->HasPage(pages + 1));
  for (int page = 1; page <= pages; ++page) printout->PrintPage(dc, page, 0, RECT{});
  // The window goes first (as under an open preview): the printout stays harmless.
  frame->Editor()->SetModified(false);
  SendMessageA(frame->HWnd, WM_CLOSE, 0, 0);
  PumpPending();
  // The printout was made from a reference to an editor that no longer exists. Printing must
  // notice this and not reach into it.
  printout->PrintPage(dc, 1, 0, RECT{});
  TRootObject* disposed = printout;
  // The printout outlived its window and nothing else here releases it, so the test does.
  DisposeObject(disposed);
  // The first bitmap goes back into the context before the test's own is deleted, because a bitmap
  // still selected into a context cannot be deleted.
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
}

TEST_F(AdvEditFrameTest, ABlanksFormulaeEditInTheOutsideEditorAndGoBackOnClosing) {
  // With the link installed, ShowFormulae opens an outside editor window in place of the blank
  // editor's own.
  InstallOutsideFormulaeLink();
  const std::string built = BuildBlank(RichSample());
  dir_.Write("TEST.BLW", built);
  auto* blankFrame = new TBlankEditorFrame(nullptr, dir_.File("TEST.BLW"));
  ASSERT_TRUE(blankFrame->CreateHandle());
  TBlankEditor* blank = blankFrame->BlankEditor();
  ASSERT_NE(blank, nullptr);
  blank->ShowFormulae();
  TAdvEditFrame* frame = OnlyFrame();
  ASSERT_NE(frame, nullptr);
  ASSERT_NE(blank->FormulaeWindow, nullptr);
  EXPECT_EQ(blank->FormulaeWindow->WindowHandle(), frame->HWnd);
  char title[256] = {};
  GetWindowTextA(frame->HWnd, title, sizeof title);
  // Searching backwards from position 0 can match only at the start, so this tests the title's
  // beginning and leaves the rest of it open.
  EXPECT_EQ(std::string(title).rfind(Cp1251("Формульный раздел - "), 0), 0u);
  EXPECT_EQ(frame->Editor()->LineCount(), 3);
  EXPECT_EQ(frame->Editor()->LineText(2), Cp1251("ИТОГ := x;"));
  // Loading the text into the outside window must not count as a change to the blank.
  EXPECT_FALSE(blank->BlankModified());

  // Typing marks the blank; closing the window hands the text back.
  SendMessageA(frame->Editor()->ControlWindow(), WM_CHAR, 'y', 1);
  EXPECT_TRUE(blank->BlankModified());
  EXPECT_TRUE(frame->CommandEnabled(24333));
  SendMessageA(frame->HWnd, WM_CLOSE, 0, 0);
  PumpPending();
  EXPECT_TRUE(Frames().empty());
  // The blank editor has to drop its pointer when the window goes, or it would later use a
  // destroyed window.
  EXPECT_EQ(blank->FormulaeWindow, nullptr);
  ASSERT_EQ(blank->Blank.Formulae.size(), 3u);
  // Each line of the window comes back as one formula. The letter typed at the very start
  // therefore changes only the first: "x := 1;" becomes "yx := 1;".
  EXPECT_EQ(blank->Blank.Formulae[0].Text(), "yx := 1;");
  EXPECT_TRUE(blank->Document.Modified);

  // Closing the blank editor closes a formulae window it has open.
  blank->ShowFormulae();
  ASSERT_NE(OnlyFrame(), nullptr);
  // Both marks are cleared, as either one could bring up the save question while the blank frame
  // is deleted.
  blank->SetModified(false);
  blank->FormulaeWindow->SetModified(false);
  delete blankFrame;
  PumpPending();
  EXPECT_TRUE(Frames().empty());
  // The link is global; cleared, it no longer affects later tests.
  OutsideFormulaeLink = nullptr;
}

// The typical-operations kind over bound services: the operation at the
// caret line decides 1022 and 50011, F9 edits it, a save keeps TipOpANSI
// in step with the code page; unbound, the commands tell the user.
TEST_F(AdvEditFrameTest, TypicalOperationsFilesWorkOnTheOperationAtTheCaret) {
  static std::string iniName;
  iniName = dir_.File("LVW.INI");
  const IniNameQuery savedIni = AppIniNameQuery;
  AppIniNameQuery = [](ShortStr& name) { name = ShortStr(iniName); };
  // The stored option decides the code page at opening: false gives DOS, which matches the bytes
  // written next.
  AppIniWriteBool(ShortStr("Options"), ShortStr("TipOpANSI"), false);
  dir_.Write("OPS.TOP", Encoded(L"ОПЕРАЦИЯ Продажа\r\n  x = 1\r\nКОНЕЦ\r\n", 866));
  const std::string path = dir_.File("OPS.TOP");

  // Unbound services: the file still opens (a found place), commands tell the user.
  OpenTypicalOperationsFile(ShortStr(path), 2);
  TAdvEditFrame* frame = OnlyFrame();
  ASSERT_NE(frame, nullptr);
  char title[256] = {};
  GetWindowTextA(frame->HWnd, title, sizeof title);
  EXPECT_EQ(std::string(title), Cp1251("Типовые операции - OPS.TOP"));
  EXPECT_EQ(frame->Editor()->Encoding(), kEncodingDos);
  EXPECT_EQ(frame->Editor()->LineText(0), Cp1251("ОПЕРАЦИЯ Продажа"));
  EXPECT_EQ(frame->Editor()->CaretLine(), 1);
  EXPECT_FALSE(frame->CommandEnabled(50011));
  EXPECT_TRUE(frame->CommandEnabled(1017));
  EXPECT_FALSE(frame->CommandEnabled(1012));
  // Sent although the command is disabled, as a shortcut might do. The frame then shows resource
  // text 9805 and runs nothing.
  SendMessageA(frame->HWnd, WM_COMMAND, 50011, 0);
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0], std::string(LoadResString(9805).View()));
  Boxes.clear();

  struct TCalls {
    std::vector<std::string> list;
  };
  // Static, so the service functions can add to it without capturing; cleared because a static
  // keeps its content when the test is repeated in one process.
  static TCalls calls;
  calls.list.clear();
  TypicalOpsServices.OperationAtLine = [](const std::string&, int line, bool& hasCode) {
    hasCode = line == 2;
    return line >= 1 && line <= 3;
  };
  // Records the line and whether the backup existed at that moment. The last three letters of the
  // name are replaced, so OPS.TOP is checked as OPS.bak, and a 1 proves that the save came before
  // the edit.
  TypicalOpsServices.EditOperation = [](HWND, const std::string& file, int line) {
    calls.list.push_back("edit " + std::to_string(line) + " " + std::to_string(GetFileAttributesA((file.substr(0, file.size() - 3) + "bak").c_str()) != INVALID_FILE_ATTRIBUTES));
  };
  TypicalOpsServices.RunOperation = [](HWND, const std::string&, int line) {
    calls.list.push_back("run " + std::to_string(line));
  };
  TypicalOpsServices.ReloadOperations = [] { calls.list.push_back("reload"); };
  EXPECT_TRUE(frame->CommandEnabled(50011));
  EXPECT_TRUE(frame->CommandEnabled(1022));
  frame->Editor()->GoTo(0, 3);  // past the operation
  EXPECT_FALSE(frame->CommandEnabled(50011));
  frame->Editor()->GoTo(0, 1);

  // F9 saves the change first (keeping the old text as .bak), then edits.
  SendMessageA(frame->Editor()->ControlWindow(), WM_CHAR, 'y', 1);
  // F9 goes to the control as a key, so the way from the subclass to the kind's command is covered
  // too.
  SendMessageA(frame->Editor()->ControlWindow(), WM_KEYDOWN, VK_F9, 1);
  SendMessageA(frame->HWnd, WM_COMMAND, 50011, 0);
  EXPECT_EQ(calls.list, (std::vector<std::string>{"reload", "edit 2 1", "run 2"}));
  // The default given is the opposite of the expected value, so a missing entry would fail too.
  EXPECT_FALSE(AppIniReadBool(ShortStr("Options"), ShortStr("TipOpANSI"), true));
  std::ifstream saved(path, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(saved), {}), Encoded(L"ОПЕРАЦИЯ Продажа\r\ny  x = 1\r\nКОНЕЦ\r\n", 866));
  // Closed before the next save, so that the test's own stream does not hold the file while it is
  // written.
  saved.close();
  // A save in the Windows code page turns the option on.
  Answers = {IDNO};
  frame->Editor()->SetEncoding(kEncodingWindows);
  // After the re-encoding the text counts as unchanged. The letter makes it modified again, so the
  // save has something to write.
  SendMessageA(frame->Editor()->ControlWindow(), WM_CHAR, 'z', 1);
  SendMessageA(frame->HWnd, WM_COMMAND, 24333, 0);
  EXPECT_TRUE(AppIniReadBool(ShortStr("Options"), ShortStr("TipOpANSI"), false));
  EXPECT_TRUE(Boxes.size() == 1u);
  Boxes.clear();

  // Empty services and the earlier ini name go back, because both are global.
  TypicalOpsServices = {};
  AppIniNameQuery = savedIni;
}

// What the windows ask of the shell: their menu set (active with the focus)
// with the link items naming what the caret is on, the position commands
// over the caret's place, the context menu, shortcuts and log actions.
struct TShellCalls {
  // One list for all the fakes, so that the order between different services can be checked, not
  // only their calls.
  std::vector<std::string> list;
  void Add(const std::string& call) { list.push_back(call); }
};
TShellCalls ShellCalls;

// Notes when a window turns its menu set on or off and when it destroys it. The set's number is
// part of each entry, so a source's set and a log's can be told apart.
class TFakeMenuSet : public TViewCommandSet {
 public:
  explicit TFakeMenuSet(int set) : set_(set) {}
  // The entry proves that the window owns its set and frees it on closing.
  ~TFakeMenuSet() override { ShellCalls.Add("gone " + std::to_string(set_)); }
  void Activate() override { ShellCalls.Add("on " + std::to_string(set_)); }
  void Deactivate() override { ShellCalls.Add("off " + std::to_string(set_)); }
  // Check marks are left out of the list, as they would only clutter the expected order.
  void CheckMenuItemDeep(uint16_t, bool) override {}

 private:
  int set_;
};

// Far along a line longer than 255 characters, a link is read around the
// caret.
TEST_F(AdvEditFrameTest, LinksFarAlongALongLineAreReadAroundTheCaret) {
  // The four characters at the start, 260 letters and a space put the opening quote at index 265,
  // and the name fills indexes 266 to 272. The whole link lies beyond the 255th character.
  dir_.Write("LONG.LVL", "x = " + std::string(260, 'a') + " \"FAR.TXT\"\r\n");
  ASSERT_TRUE(OpenSourceFile(dir_.File("LONG.LVL"), nullptr));
  TAdvEditFrame* frame = OnlyFrame();
  ASSERT_NE(frame, nullptr);
  // Passes the line on as a ShortStr, the type the finder takes. The editor therefore has to hand
  // over a piece around the caret, with the column counted within that piece.
  EditorHooks.QuotedStringAt = [](const std::string& line, int column, std::string& text) {
    ShortStr found;
    QuotedStringAt(column, ShortStr(line), found);
    text = found.Str();
    return !text.empty();
  };
  // Column index 268 is the third letter of the name, well inside the quotes.
  frame->Editor()->GoTo(268, 0);
  const bool enabled = frame->CommandEnabled(1023);
  // The hook is global, so it is cleared before the result is checked.
  EditorHooks.QuotedStringAt = nullptr;
  EXPECT_TRUE(enabled);
}

TEST_F(AdvEditFrameTest, WindowsUseTheShellsMenuSetsPositionsAndActions) {
  ShellCalls.list.clear();
  // Each shell function is replaced by one that writes a short entry to ShellCalls, so the whole
  // exchange can be compared as one list.
  TextPaneShell.CreateMenuSet = [](int set, HWND, TTextDocKind&) -> std::unique_ptr<TViewCommandSet> {
    ShellCalls.Add("set " + std::to_string(set));
    return std::make_unique<TFakeMenuSet>(set);
  };
  TextPaneShell.SetMenuItemText = [](TViewCommandSet&, uint16_t command, const std::string& text) {
    ShellCalls.Add(std::to_string(command) + " " + text);
  };
  TextPaneShell.RefreshPositions = [](TViewCommandSet&) { ShellCalls.Add("refresh"); };
  TextPaneShell.ShowEditPopup = [](HWND, POINT) { ShellCalls.Add("popup"); return true; };
  TextPaneShell.PositionOperation = [](int operation, const std::string* file, int column, int line, int value) {
    // The folder differs from run to run, so only the part after the last backslash is recorded; a
    // call without a file shows as a dash.
    std::string name = file ? file->substr(file->find_last_of('\\') + 1) : "-";
    ShellCalls.Add("rp " + std::to_string(operation) + " " + name + " " + std::to_string(column) + ":" +
                   std::to_string(line) + " " + std::to_string(value));
    return true;
  };
  TextPaneShell.RunShortcut = [](HWND, int kind, uint16_t key) {
    ShellCalls.Add("key " + std::to_string(kind) + " " + std::to_string(key));
    return false;
  };
  TextPaneShell.RunLogViewAction = [](HWND, uint16_t command, const std::string&, const std::string& text, int line,
                                      int column) {
    ShellCalls.Add("log " + std::to_string(command) + " " + text + " " + std::to_string(line) + ":" +
                   std::to_string(column));
    return true;
  };

  dir_.Write("LINKS.LVL", "x = \"OTHER.TXT\"\r\ny = 2\r\n");
  ASSERT_TRUE(OpenSourceFile(dir_.File("LINKS.LVL"), nullptr));
  TAdvEditFrame* frame = OnlyFrame();
  ASSERT_NE(frame, nullptr);
  TTextPaneEditor* editor = frame->Editor();
  HWND control = editor->ControlWindow();
  PumpPending();
  // The list is set to a known start, as the window may or may not have had real focus by now.
  // From here on the focus messages are sent by hand.
  ShellCalls.list = {"set 6"};  // the window's own focus may have come first
  EditorHooks.QuotedStringAt = [](const std::string& line, int column, std::string& text) {
    ShortStr found;
    QuotedStringAt(column, ShortStr(line), found);
    text = found.Str();
    return !text.empty();
  };
  SendMessageA(control, WM_SETFOCUS, 0, 0);
  SendMessageA(control, WM_KILLFOCUS, 0, 0);
  // The opening quote is at index 4 and the name starts at index 5, so column 7 is inside the
  // link.
  editor->GoTo(7, 0);
  // Asking for 1023 also renames its menu item after the link, which gives the text entry in the
  // list below; 1016 finds no link and adds nothing.
  EXPECT_TRUE(frame->CommandEnabled(1023));
  EXPECT_FALSE(frame->CommandEnabled(1016));  // no library link here
  SendMessageA(frame->HWnd, WM_COMMAND, 1042, 0);
  SendMessageA(frame->HWnd, WM_COMMAND, 1053, 0);
  EXPECT_TRUE(frame->CommandEnabled(1041));
  SendMessageA(frame->HWnd, WM_COMMAND, 1041, 0);
  // A position of -1 is how Windows reports a context menu asked for from the keyboard, with no
  // mouse point.
  SendMessageA(control, WM_CONTEXTMENU, WPARAM(control), -1);
  SendMessageA(control, WM_KEYDOWN, 'Q', 1);
  // The positions carry the file and the caret as column and line, both from 0: 7:0. Going back to
  // a position carries no file and -1:-1. The key entry ends in 81, the code of Q.
  EXPECT_EQ(ShellCalls.list,
            (std::vector<std::string>{"set 6", "on 6", "off 6", Cp1251("1023 Перейти к строке OTHER.TXT\tCtrl+E"),
                                      "rp 5 LINKS.LVL 7:0 0", "rp 8 LINKS.LVL 7:0 2", "refresh", "rp 1 - -1:-1 0",
                                      "rp 4 - -1:-1 0", "popup", "key 5 81"}));
  SendMessageA(frame->HWnd, WM_CLOSE, 0, 0);
  PumpPending();
  // The last thing the window does with its set is to destroy it.
  EXPECT_EQ(ShellCalls.list.back(), "gone 6");
  EditorHooks.QuotedStringAt = nullptr;

  // A log's actions get the caret line's text and place; its keys are kind 6.
  ShellCalls.list.clear();
  dir_.Write("RUN.LOG", "one\r\ntwo \"x\"");
  ASSERT_TRUE(OpenLogFile(dir_.File("RUN.LOG"), false, nullptr));
  TAdvEditFrame* log = OnlyFrame();
  ASSERT_NE(log, nullptr);
  ShellCalls.list = {"set 7"};
  EXPECT_TRUE(log->CommandEnabled(47460));
  SendMessageA(log->HWnd, WM_COMMAND, 47460, 0);
  SendMessageA(log->Editor()->ControlWindow(), WM_KEYDOWN, VK_F5, 1);
  // A log action counts from 1, unlike the position calls: the caret at line index 1, column index
  // 0 is given as 2:1. F5 has key code 116.
  EXPECT_EQ(ShellCalls.list, (std::vector<std::string>{"set 7", "log 47460 two \"x\" 2:1", "key 6 116"}));
  // Removes the fakes, which would otherwise go on writing to the list from later tests' windows.
  TextPaneShell = {};
}

// Sources open in the code page their options keep; 1025 re-encodes.
TEST_F(AdvEditFrameTest, SourcesOpenInTheirOptionsCodePageAndFileOptionsReEncode) {
  // Only names containing WIN count as Windows files, so DOSLIB.LVL has to open as DOS text.
  LibEditorServices.InWindowsCodePage = [](bool, const std::string& file) {
    return file.find("WIN") != std::string::npos;
  };
  // Plays a user who changes the code page in the options and accepts; the new value goes back
  // through the reference.
  LibEditorServices.EditFileOptions = [](HWND, bool, const std::string&, bool& windows) {
    windows = !windows;
    return true;
  };
  dir_.Write("DOSLIB.LVL", Encoded(L"Привет", 866));
  ASSERT_TRUE(OpenSourceFile(dir_.File("DOSLIB.LVL"), nullptr));
  TAdvEditFrame* frame = OnlyFrame();
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->Editor()->Encoding(), kEncodingDos);
  EXPECT_EQ(frame->Editor()->LineText(0), Cp1251("Привет"));
  EXPECT_TRUE(frame->CommandEnabled(1025));
  // The change leads to the question about saving in the new encoding. No makes the window reread
  // the file, so only its encoding changes.
  Answers = {IDNO};
  SendMessageA(frame->HWnd, WM_COMMAND, 1025, 0);
  EXPECT_EQ(frame->Editor()->Encoding(), kEncodingWindows);
  ASSERT_EQ(Boxes.size(), 1u);
  Boxes.clear();
  LibEditorServices = {};
}

TEST(RunDirective, OnlyTheLeadingCommentLinesAreRead) {
  // The names come back in capitals, and an empty one means no directive. Quotes let a name
  // contain spaces and end it, so the rest of that line is dropped. The first directive wins, and
  // a line of code ends the search. An unclosed quote runs to the end of the line.
  struct {
    std::vector<std::string> lines;
    const char* name;
  } cases[] = {
      {{"// #RUN: report"}, "REPORT"},
      {{"  // about", "//#run:\"my prog\" rest", "// #RUN: later"}, "MY PROG"},
      {{"// about", "ПРОЦЕДУРА А", "// #RUN: late"}, ""},
      {{"x = 1 // #RUN: inline"}, ""},
      {{"// #RUN:   "}, ""},
      {{"// #RUN: \"\""}, ""},
      {{"// #RUN: \"open"}, "OPEN"},
      {{}, ""},
  };
  // The message shows the case's first line; the case with no lines has none to show, hence the
  // test for empty.
  for (const auto& c : cases) EXPECT_EQ(FindRunDirective(c.lines), c.name) << (c.lines.empty() ? "" : c.lines[0]);
  // A constant seed gives the same damaged lines in each run, so a failure can be repeated.
  std::mt19937 random(44);
  for (int round = 0; round < 300; ++round) {
    std::string line = "// #RUN: \"name\" tail";
    // One to six edits a round, each putting in a byte of any value, zero included, or taking one
    // out.
    for (int e = 0; e < 1 + round % 6; ++e) {
      // The place may equal the length. Inserting there appends, while erasing there is skipped.
      const size_t at = random() % (line.size() + 1);
      if (random() % 2) line.insert(at, 1, char(random() % 256));
      else if (at < line.size()) line.erase(at, 1);
    }
    const std::string name = FindRunDirective({line, line});
    // Damaged lines have no expected name. What must hold is that the search returns and gives no
    // more characters than the line had.
    EXPECT_LE(name.size(), line.size());
  }
}

}  // namespace
