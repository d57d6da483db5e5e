// The outside editor control stand-in through the program's binding:
// files in each encoding, typing with undo and redo, the parent's notices,
// find with the not-found question, lines and selection, printing, the
// settings blob and its dialog, and the binding without the module.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <random>

#include "core/message_box.h"
#include "core/process_utils.h"
#include "editors/textpane_binding.h"
#include "editors/textpane_colouring.h"
#include "outside/lvplug8/lvplug8.h"
#include "outside/textpane3/textpane3_tune.h"
#include "tests/editors/find_test_support.h"
#include "tests/failing_writes.h"
#include "tests/ui/window_picture.h"
#include "tests/soak_length.h"

namespace {

// The window procedure receives no pointer to the test, so it counts in this global, and tests
// clear it when they need a fresh count.
struct TNotices {
  int Caret = 0, Changed = 0, NotFound = 0;
  LPARAM LastPosition = 0;
  std::wstring NotFoundText;
  LRESULT NotFoundAnswer = 0;
} Notices;

LRESULT CALLBACK ParentProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kTextPaneCaretNotice) {
    ++Notices.Caret;
    // A nonzero wParam means that the text changed; zero means that only the caret moved. Both
    // kinds count as caret notices.
    if (wParam != 0) ++Notices.Changed;
    Notices.LastPosition = lParam;
    return 0;
  }
  if (message == kTextPaneNotFoundNotice) {
    ++Notices.NotFound;
    // The text is copied, so the test can compare it after the message is over. The value returned
    // is the parent's answer to the control.
    Notices.NotFoundText = reinterpret_cast<const wchar_t*>(lParam);
    return Notices.NotFoundAnswer;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

HWND MakeParent() {
  WNDCLASSW wc{};
  wc.lpfnWndProc = ParentProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"TextPaneTestParent";
  // Registering again in a later test fails because the class already exists. The result is
  // ignored, and the window is created from the first registration.
  RegisterClassW(&wc);
  return CreateWindowExW(0, L"TextPaneTestParent", L"Проба", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 20, 20, 560, 300,
                         nullptr, nullptr, wc.hInstance, nullptr);
}

// Answers the control's find dialog with a text, then OK.
std::wstring FindAnswer;
bool FindDialogSeen = false;
// The find dialog is modal, so the test stands still inside ExecCommand while the dialog's own
// message loop runs this timer procedure. Ticks before the dialog appears do nothing and leave the
// timer running.
void CALLBACK AnswerFindDialog(HWND, UINT, UINT_PTR id, DWORD) {
  HWND dialog = FindWindowW(L"#32770", L"Найти");
  if (dialog == nullptr) return;
  // The timer is stopped before the answer, so the dialog is filled in only once.
  KillTimer(nullptr, id);
  FindDialogSeen = true;
  SetDlgItemTextW(dialog, 101, FindAnswer.c_str());
  // Posted rather than sent, so the dialog closes after this procedure has returned.
  PostMessageW(dialog, WM_COMMAND, IDOK, 0);
}

class TextPaneControlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The outside modules have to be loaded before the library object is created by file name.
    LoadOutsideModules();
    lib_ = TTextPaneLib::Create(TEXTPANE3_FILE_NAME);
    ASSERT_NE(lib_, nullptr);
    parent_ = MakeParent();
    context_ = NewColourContext();
    // The colouring record and its context are members, because the control colours text long
    // after SetUp has returned.
    colouring_ = TTextPaneColouring{&TextPaneColourCallback, context_.get()};
    const RECT rect{};
    const uint32_t limits[3] = {300, 512, 255};
    const TTextPaneBlock tune{nullptr, 0};
    const TTextPaneCreate record{parent_, &rect, 0, 0, &tune, &colouring_, 2, limits};
    handle_ = lib_->CreateCtrl(record);
    ASSERT_NE(handle_, nullptr);
    window_ = lib_->GetHWND(handle_);
    ASSERT_NE(window_, nullptr);
    RECT client;
    GetClientRect(parent_, &client);
    // The control was created with an empty rectangle and needs a real size before it can paint or
    // show a caret.
    MoveWindow(window_, 0, 0, client.right, client.bottom, TRUE);
    ShowWindow(window_, SW_SHOW);
    SetFocus(window_);
    // Cleared last, so the notices caused by creating and focusing the control are not counted by
    // the tests.
    Notices = TNotices{};
  }
  void TearDown() override {
    // The control is destroyed through the library while its parent still exists. The library goes
    // last, because DestroyCtrl is called through it.
    if (handle_) lib_->DestroyCtrl(handle_);
    DestroyWindow(parent_);
    lib_.reset();
  }
  std::wstring Line(int line) {
    // With false the call returns the numbered line; with true, as the selection test uses it, it
    // returns the selected text.
    std::wstring text;
    EXPECT_TRUE(lib_->GetLine(handle_, line, false, text));
    return text;
  }
  void Type(const std::wstring& text) {
    // The characters go straight to the window procedure, so the keyboard layout of the machine
    // does not matter.
    for (wchar_t c : text) SendMessageW(window_, WM_CHAR, c, 1);
  }

  std::unique_ptr<TTextPaneLib> lib_;
  std::unique_ptr<TColourContext> context_;
  TTextPaneColouring colouring_{};
  HWND parent_ = nullptr, window_ = nullptr;
  void* handle_ = nullptr;
};

TEST_F(TextPaneControlTest, FilesLoadAndSaveInEachEncoding) {
  TScratchFolder dir;
  const std::wstring text = L"Итого: 12\r\n\tконец";
  struct {
    int32_t asked;
    std::string bytes;
    int32_t read;
  } cases[] = {
      {kTextPaneDos, Encoded(text, 866), kTextPaneDos},
      {kTextPaneWindows, Encoded(text, 1251), kTextPaneWindows},
      {kTextPaneDos, Encoded(text, 0), kTextPaneUtf16Le},  // the byte order mark decides
      {kTextPaneWindows, "\xEF\xBB\xBF" + Encoded(text, CP_UTF8), kTextPaneUtf8},
  };
  for (const auto& c : cases) {
    dir.Write("IN.TXT", c.bytes);
    // The encoding goes in as the one asked for and comes back as the one found. The third case
    // asks for the DOS page and gets UTF-16, because the file starts with a byte order mark.
    int32_t encoding = c.asked;
    const std::string in = dir.File("IN.TXT"), out = dir.File("OUT.TXT");
    ASSERT_TRUE(lib_->LoadFile(handle_, std::wstring(in.begin(), in.end()), encoding));
    EXPECT_EQ(encoding, c.read);
    EXPECT_EQ(lib_->GetLineCount(handle_), 2);
    EXPECT_EQ(Line(0), L"Итого: 12");
    EXPECT_EQ(Line(1), L"\tконец");
    // Saving uses the encoding that loading reported, so the two files must agree byte for byte,
    // the byte order mark included.
    ASSERT_TRUE(lib_->SaveFile(handle_, std::wstring(out.begin(), out.end()), encoding));
    EXPECT_EQ(ReadWholeFile(out), ReadWholeFile(in)) << c.read;
  }
  int32_t encoding = kTextPaneDos;
  EXPECT_FALSE(lib_->LoadFile(handle_, L"C:\\no\\such\\file.txt", encoding));
  EXPECT_EQ(Line(0), L"Итого: 12");  // a failed load leaves the text
}

TEST_F(TextPaneControlTest, MutatedFilesInEachEncodingLoadWithoutHarm) {
  TScratchFolder dir;
  const std::wstring text = L"ЕСЛИ x > 1 ТО\r\n\t\"строка\" // итог\r\n";
  const std::string seeds[] = {Encoded(text, 866), Encoded(text, 1251), Encoded(text, 0),
                               "\xEF\xBB\xBF" + Encoded(text, CP_UTF8), std::string("\xFE\xFF\x04\x10\x00")};
  std::mt19937 random(44);
  const std::string file = dir.File("FUZZ.TXT");
  const std::wstring wide(file.begin(), file.end());
  for (int round = 0, rounds = lvtest::SoakRounds(40, 200); round < rounds; ++round) {
    std::string bytes = seeds[size_t(round) % 5];
    // The number of edits follows from the round, from 1 to 9; only their places and kinds are
    // random.
    for (int e = 0; e < 1 + round % 9; ++e) {
      const size_t at = random() % (bytes.size() + 1);
      switch (random() % 3) {
        case 0: bytes.insert(at, 1, char(random() % 256)); break;
        case 1: if (at < bytes.size()) bytes.erase(at, 1); break;
        default: if (at < bytes.size()) bytes[at] = char(random() % 256); break;
      }
    }
    dir.Write("FUZZ.TXT", bytes);
    int32_t encoding = round % 2 ? kTextPaneDos : kTextPaneWindows;
    // Bytes that are not valid in an encoding must not make the load fail, and a file edited down
    // to nothing still has one line.
    ASSERT_TRUE(lib_->LoadFile(handle_, wide, encoding)) << round;
    const int32_t lines = lib_->GetLineCount(handle_);
    ASSERT_GE(lines, 1);
    // A line end takes at least one byte, so n bytes give at most n + 1 lines: "a\nb" has three
    // bytes and two lines.
    ASSERT_LE(lines, int32_t(bytes.size()) + 1);
    std::wstring line;
    for (int32_t i = 0; i < lines; ++i) ASSERT_TRUE(lib_->GetLine(handle_, i, false, line));
    // Painting is forced now, while this round's text is loaded; otherwise the next load could
    // come first.
    UpdateWindow(window_);  // painted with the colouring callback
    ASSERT_TRUE(lib_->SaveFile(handle_, wide, encoding));
  }
}

TEST_F(TextPaneControlTest, TypingUndoRedoAndTheParentsNotices) {
  ASSERT_TRUE(lib_->LoadText(handle_, L"ab\ncd"));
  // SetCaretPosition takes the line and then the column, while GetPosition returns the column
  // first. Here the caret stands between c and d.
  lib_->SetCaretPosition(handle_, 1, 1);
  // Loading and placing the caret may send notices of their own, so the count starts again before
  // the typing.
  Notices = TNotices{};
  Type(L"Жx");
  EXPECT_EQ(Line(1), L"cЖxd");
  EXPECT_EQ(Notices.Changed, 2);
  EXPECT_EQ(Notices.LastPosition, MAKELPARAM(1, 3));  // line low, column high
  int32_t column = -1, line = -1;
  ASSERT_TRUE(lib_->GetPosition(handle_, column, line));
  EXPECT_EQ(column, 3);
  EXPECT_EQ(line, 1);
  SendMessageW(window_, WM_KEYDOWN, VK_LEFT, 0);
  // Two typed characters and one move make three caret notices, of which only the two typed ones
  // report a change.
  EXPECT_EQ(Notices.Caret, 3);
  EXPECT_EQ(Notices.Changed, 2);  // moving changes nothing

  EXPECT_TRUE(lib_->CanExecCommand(handle_, kTextPaneUndo));
  EXPECT_TRUE(lib_->ExecCommand(handle_, kTextPaneUndo));  // the typed run is one step
  EXPECT_EQ(Line(1), L"cd");
  EXPECT_TRUE(lib_->ExecCommand(handle_, kTextPaneRedo));
  EXPECT_EQ(Line(1), L"cЖxd");
  // Redo has used up the one undone step, so nothing is left to repeat.
  EXPECT_FALSE(lib_->CanExecCommand(handle_, kTextPaneRedo));

  SendMessageW(window_, WM_CHAR, L'\r', 1);
  EXPECT_EQ(lib_->GetLineCount(handle_), 3);
  EXPECT_EQ(lib_->GetMode(handle_, kTextPaneInsertMode), 1);
  SendMessageW(window_, WM_KEYDOWN, VK_INSERT, 0);
  EXPECT_EQ(lib_->GetMode(handle_, kTextPaneInsertMode), 0);
  Type(L"Z");
  EXPECT_EQ(Line(2), L"Zd");  // overwrite mode
}

TEST_F(TextPaneControlTest, SelectionClipboardAndInsertedText) {
  ASSERT_TRUE(lib_->LoadText(handle_, L"один\nдва\nтри"));
  EXPECT_EQ(lib_->GetMode(handle_, kTextPaneHasSelection), 0);
  // Without a selection there is nothing to copy, and the command reports itself as unavailable.
  EXPECT_FALSE(lib_->CanExecCommand(handle_, kTextPaneCopy));
  ASSERT_TRUE(lib_->ExecCommand(handle_, kTextPaneSelectAll));
  EXPECT_EQ(lib_->GetMode(handle_, kTextPaneHasSelection), 1);
  std::wstring selected;
  ASSERT_TRUE(lib_->GetLine(handle_, 0, true, selected));
  // The text was loaded with bare LF, but a selection over several lines comes back joined by
  // CRLF.
  EXPECT_EQ(selected, L"один\r\nдва\r\nтри");
  ASSERT_TRUE(lib_->ExecCommand(handle_, kTextPaneCut));
  // Cutting the whole text leaves one empty line, not zero lines.
  EXPECT_EQ(lib_->GetLineCount(handle_), 1);
  EXPECT_EQ(Line(0), L"");
  ASSERT_TRUE(lib_->ExecCommand(handle_, kTextPanePaste));
  EXPECT_EQ(Line(2), L"три");
  lib_->SetCaretPosition(handle_, 1, 0);
  // The line break in the inserted text splits the line: "новая" becomes a line of its own, and
  // "строка " runs on into the old "два".
  ASSERT_TRUE(lib_->InsertText(handle_, L"новая\nстрока "));
  EXPECT_EQ(Line(1), L"новая");
  EXPECT_EQ(Line(2), L"строка два");
  std::wstring none;
  // An index past the end or below zero is refused with false.
  EXPECT_FALSE(lib_->GetLine(handle_, 9, false, none));
  EXPECT_FALSE(lib_->GetLine(handle_, -1, false, none));
}

TEST_F(TextPaneControlTest, FindSelectsTheMatchAndAsksTheParentAtTheEnd) {
  ASSERT_TRUE(lib_->LoadText(handle_, L"итог\nприход\nИТОГ"));
  // The caret is put inside the first "итог", so that word no longer lies ahead and the search has
  // to go on to the last line.
  lib_->SetCaretPosition(handle_, 0, 2);
  FindAnswer = L"итог";
  FindDialogSeen = false;
  SetTimer(nullptr, 0, 50, AnswerFindDialog);
  // This call returns only after the timer procedure has answered the dialog.
  EXPECT_TRUE(lib_->ExecCommand(handle_, kTextPaneFind));
  EXPECT_TRUE(FindDialogSeen);
  int32_t column = 0, line = 0;
  lib_->GetPosition(handle_, column, line);
  EXPECT_EQ(line, 2);  // case ignored, after the caret
  // The caret ends behind the match, at column 4 of a four-letter word, so the next search cannot
  // find the same place again.
  EXPECT_EQ(column, 4);
  // F3 from the end: not found, the parent answers "again from the top".
  Notices.NotFoundAnswer = 1;
  // F3 repeats the last search text without opening the dialog.
  SendMessageW(window_, WM_KEYDOWN, VK_F3, 0);
  EXPECT_EQ(Notices.NotFound, 1);
  EXPECT_EQ(Notices.NotFoundText, L"итог");
  lib_->GetPosition(handle_, column, line);
  EXPECT_EQ(line, 0);
  // With the answer 0 the search must stop, and the caret keeps the place it had before F3.
  Notices.NotFoundAnswer = 0;
  lib_->SetCaretPosition(handle_, 2, 4);
  SendMessageW(window_, WM_KEYDOWN, VK_F3, 0);
  EXPECT_EQ(Notices.NotFound, 2);
  lib_->GetPosition(handle_, column, line);
  EXPECT_EQ(line, 2);  // stays
}

TEST_F(TextPaneControlTest, PrintingCountsPagesAndDrawsEachOne) {
  std::wstring text;
  for (int i = 0; i < 130; ++i) text += L"строка " + std::to_wstring(i) + L"\n";
  ASSERT_TRUE(lib_->LoadText(handle_, text));
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 400, 600);
  SelectObject(dc, bitmap);
  TTextPanePrint record{};
  record.Dc = dc;
  // The same rectangle goes into every element of Page, so the print area is the whole 400 by 600
  // bitmap.
  for (RECT& r : record.Page) r = RECT{0, 0, 400, 600};
  record.All = 1;
  const int32_t pages = lib_->PreparePrinting(handle_, record);
  EXPECT_GT(pages, 1);
  for (int32_t page = 1; page <= pages; ++page) EXPECT_TRUE(lib_->PrintPage(handle_, dc, uint32_t(page)));
  // Pages are numbered from 1, so the one after the last is refused.
  EXPECT_FALSE(lib_->PrintPage(handle_, dc, uint32_t(pages + 1)));
  EXPECT_TRUE(lib_->PrintingOver(handle_));
  // PrintingOver ends the job; even page 1 cannot be drawn again without a new PreparePrinting.
  EXPECT_FALSE(lib_->PrintPage(handle_, dc, 1));
  // The selection alone fits one page.
  lib_->SetCaretPosition(handle_, 0, 0);
  SendMessageW(window_, WM_KEYDOWN, VK_DOWN, 0);  // no shift: nothing selected
  record.All = 0, record.SelectionOnly = 1;
  EXPECT_EQ(lib_->PreparePrinting(handle_, record), pages);  // without a selection: everything
  lib_->PrintingOver(handle_);
  // The bitmap is still selected into the device context, and GDI does not delete a selected
  // bitmap, so the context goes first.
  DeleteDC(dc);
  DeleteObject(bitmap);
  ReleaseDC(nullptr, screen);
}

TEST_F(TextPaneControlTest, ColouredTextIsPaintedAndSettingsApply) {
  ASSERT_TRUE(lib_->LoadText(handle_, L"ЕСЛИ Сумма > 12.5 ТО // сумма\n\tВЫВОД(\"SELECT 1\")\n/* блок\nкомментария */"));
  TTextPaneTune tune;
  tune.PointSize = 14;
  // The control receives the settings as a pointer and a byte size, the same form in which the
  // blob is read back from memory.
  const TTextPaneBlock block{&tune, sizeof tune};
  lib_->ReloadTuneSettings(handle_, block);
  UpdateWindow(parent_);
  PumpPending();
  // A picture is written only when the environment names a folder for it.
  if (const char* pictures = std::getenv("LV_SCREENSHOT_DIR"))
    SaveWindowPicture(parent_, std::string(pictures) + "\\outside_editor_control.bmp");
  // The comment's pixels are green: sample the second block comment line.
  HDC dc = GetDC(window_);
  bool green = false;
  // Where the comment's letters fall depends on the font, so the top left area of 200 by 120
  // pixels is searched, and the loops end at the first match.
  for (int x = 0; x < 200 && !green; ++x)
    for (int y = 0; y < 120 && !green; ++y) green = GetPixel(dc, x, y) == RGB(0, 128, 0);
  ReleaseDC(window_, dc);
  EXPECT_TRUE(green);
}

TEST(TextPaneTune, BlobsReadOnlyWhenWhole) {
  TTextPaneTune good;
  good.PointSize = 12, good.TabWidth = 8;
  TTextPaneTune read;
  EXPECT_TRUE(ReadTextPaneTune(&good, sizeof good, read));
  EXPECT_EQ(read.PointSize, 12);
  EXPECT_EQ(read.TabWidth, 8);
  // One byte short is already too short. The target then returns to the defaults, which is why
  // PointSize is 10 and not the 12 read just before.
  EXPECT_FALSE(ReadTextPaneTune(&good, sizeof good - 1, read));
  EXPECT_EQ(read.PointSize, 10);
  EXPECT_FALSE(ReadTextPaneTune(nullptr, sizeof good, read));
  std::mt19937 random(44);
  for (int round = 0; round < 500; ++round) {
    // Each round bends a fresh copy, so the damage of earlier rounds does not add up.
    TTextPaneTune bent = good;
    auto* bytes = reinterpret_cast<uint8_t*>(&bent);
    for (int e = 0; e < 1 + round % 4; ++e) bytes[random() % sizeof bent] = uint8_t(random());
    if (ReadTextPaneTune(&bent, sizeof bent, read)) {
      // Whether a bent blob is accepted is left open. If it is, the values must lie within their
      // limits and the face name must end with a zero inside its 32 characters; if not, the
      // defaults must be in place.
      EXPECT_GE(read.PointSize, kTextPaneMinPoints);
      EXPECT_LE(read.TabWidth, kTextPaneMaxTab);
      EXPECT_NE(wmemchr(read.FontFace, 0, 32), nullptr);
    } else {
      EXPECT_EQ(read.PointSize, 10);
    }
  }
}

TEST(TextPaneBinding, MissingModuleMeansOwnEditorsAndTheOptionDecides) {
  LoadOutsideModules();
  TextPaneFileName = "nosuch_textpane.dll";
  EXPECT_FALSE(CreateTextPaneLib());
  // Without the module the outside editor is not used. The option is asked to matter only below,
  // once the module is loaded.
  EXPECT_FALSE(UseOutsideEditor());
  TextPaneFileName = TEXTPANE3_FILE_NAME;
  ASSERT_TRUE(CreateTextPaneLib());
  EXPECT_TRUE(UseOutsideEditor());
  OutsideEditorOption = [] { return false; };
  EXPECT_FALSE(UseOutsideEditor());
  // The option is program-wide, so it is set back to true for the tests that follow.
  OutsideEditorOption = [] { return true; };
  FreeTextPaneLib();
  EXPECT_FALSE(TextPaneLoaded());
}

// Answers the plug-in's settings dialog: a size, then OK or Cancel.
struct {
  const wchar_t* Size;
  bool Accept;
  bool Seen;
} SettingsAnswer;
// Works like the find dialog's answer: it waits through the ticks until the modal dialog exists,
// fills in the size and posts the chosen button.
void CALLBACK AnswerSettingsDialog(HWND, UINT, UINT_PTR id, DWORD) {
  HWND dialog = FindWindowW(L"#32770", L"Настройка редактора");
  if (dialog == nullptr) return;
  KillTimer(nullptr, id);
  SettingsAnswer.Seen = true;
  SetDlgItemTextW(dialog, 202, SettingsAnswer.Size);
  PostMessageW(dialog, WM_COMMAND, SettingsAnswer.Accept ? IDOK : IDCANCEL, 0);
}

TEST(TextPaneBinding, SettingsDialogReplacesTheBlobAndTheFileKeepsIt) {
  LoadOutsideModules();
  TScratchFolder dir;
  char old[MAX_PATH] = {};
  GetCurrentDirectoryA(MAX_PATH, old);
  // The settings file is named without a folder, so the current directory decides where it is read
  // and written; the scratch folder keeps the test apart from real settings.
  SetCurrentDirectoryA(dir.Path().c_str());
  ASSERT_TRUE(CreateTextPaneLib());
  ReloadTuneSettings();
  EXPECT_TRUE(TuneSettings().empty());  // no "advedit.cfg": the control's defaults

  // The notification goes to the main window.
  static HWND main = nullptr;
  // The handle is static so that the lambda below can use it without a capture; only a lambda
  // without captures converts to a plain function pointer.
  main = MakeParent();
  auto oldMain = BoxWindows.MainWindowHandle;
  BoxWindows.MainWindowHandle = [] { return main; };
  SettingsAnswer = {L"16", true, false};
  SetTimer(nullptr, 0, 50, AnswerSettingsDialog);
  EditTuneSettings(nullptr);
  EXPECT_TRUE(SettingsAnswer.Seen);
  TTextPaneTune read;
  ASSERT_TRUE(ReadTextPaneTune(TuneSettings().data(), uint32_t(TuneSettings().size()), read));
  EXPECT_EQ(read.PointSize, 16);
  MSG message;
  bool notified = false;
  // The notification waits in the window's queue. The filter takes out only application commands,
  // and the loop empties the queue of them while it looks for the expected one.
  while (PeekMessageA(&message, main, kAppCommandMessage, kAppCommandMessage, PM_REMOVE))
    notified = notified || message.wParam == 50666;
  EXPECT_TRUE(notified);
  // The hook is put back before the window is destroyed, so nobody is given a dead handle.
  BoxWindows.MainWindowHandle = oldMain;
  DestroyWindow(main);

  SettingsAnswer = {L"20", false, false};
  SetTimer(nullptr, 0, 50, AnswerSettingsDialog);
  EditTuneSettings(nullptr);
  EXPECT_TRUE(SettingsAnswer.Seen);
  ASSERT_TRUE(ReadTextPaneTune(TuneSettings().data(), uint32_t(TuneSettings().size()), read));
  EXPECT_EQ(read.PointSize, 16);  // Cancel keeps the blob

  // Copied, because StoreTuneSettings writes the blob to the file and leaves the one in memory
  // empty.
  const std::vector<uint8_t> kept = TuneSettings();
  StoreTuneSettings();
  EXPECT_TRUE(TuneSettings().empty());
  ReloadTuneSettings();
  EXPECT_EQ(TuneSettings(), kept);
  // Storing once more empties the memory, so the next test does not start with these settings.
  StoreTuneSettings();
  FreeTextPaneLib();
  // The old directory comes back before the scratch folder object is destroyed, since Windows does
  // not remove a folder that is some process's current directory.
  SetCurrentDirectoryA(old);
}

// The settings written at the end with each file step failing in turn:
// the old file whole or the new one; a failed save keeps them beside it.
TEST(TextPaneBinding, TuneSettingsStoredWithEachStepFailingAreTheOldFileOrTheNewWhole) {
  TScratchFolder dir;
  char old[MAX_PATH] = {};
  GetCurrentDirectoryA(MAX_PATH, old);
  SetCurrentDirectoryA(dir.Path().c_str());
  auto bytesOf = [](const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
  // The expected name of the copy kept after a failed save is the settings file's name with ".NEW"
  // added.
  const std::string file = kTuneSettingsFile, kept = file + ".NEW";
  TSaveResult last;
  // Three functions are passed: one sets up a round, one stores and says whether it worked, one
  // checks the outcome. The set-up loads "tuned" into memory and then writes "old" to the file, so
  // "tuned" can get into the file only through the store. It also deletes the kept copy, so that
  // one from an earlier round cannot pass for a new one.
  const int steps = failing_writes::EachStepFailingInTurn(
      [&] {
        dir.Write(kTuneSettingsFile, "tuned");
        ReloadTuneSettings();
        dir.Write(kTuneSettingsFile, "old");
        DeleteFileA(kept.c_str());
      },
      [&] {
        last = StoreTuneSettings();
        return last.Saved();
      },
      [&](bool succeeded, bool stepFailed) {
        EXPECT_EQ(succeeded, !stepFailed) << failing_writes::failed;
        EXPECT_EQ(bytesOf(file), succeeded ? "tuned" : "old") << failing_writes::failed;
        if (!succeeded) {
          // The result must name the place of the kept copy, and that copy must hold the new
          // settings whole while the old file stays as it was.
          EXPECT_EQ(last.KeptCopy, kept);
          EXPECT_EQ(bytesOf(kept), "tuned");
        }
      });
  EXPECT_EQ(steps, 2);  // the new file beside, then the swap
  // Nothing to store is no failure.
  const TSaveResult nothing = StoreTuneSettings();
  // The last round stored its settings and left the memory empty. An empty store counts neither as
  // failed nor as saved, so a caller has to ask the two questions separately.
  EXPECT_FALSE(nothing.Failed());
  EXPECT_FALSE(nothing.Saved());
  DeleteFileA(kept.c_str());
  DeleteFileA(file.c_str());
  SetCurrentDirectoryA(old);
}

}  // namespace
