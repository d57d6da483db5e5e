// Find in files and the routine, variable and typical-operation links: the
// environment's categories, the busy control, the silent find for a routine
// missing from the current library, the warnings, and all of it without the
// control.
#include <gtest/gtest.h>

#include "core/message_box.h"
#include "core/text_ops.h"
#include "reports/file_find_ready.h"
#include "editors/editor_services.h"
#include "editors/find_commands.h"
#include "editors/find_tools.h"
#include "editors/found_file_entries.h"
#include "editors/seekpane_binding.h"
#include "script/compiler/script_library.h"
#include "script/runtime/script_host.h"
#include "script/runtime/script_messages.h"
#include "tests/editors/find_test_support.h"

namespace {

// Kept outside the fixture because the LibraryPath hook is a lambda without captures and cannot
// reach lib_.
std::string LibraryFolder;
// All the opening hooks append to the one Calls list, so a test can check the order between
// different hooks and not just that each was called.
struct TOpened {
  std::vector<std::string> Calls;  // "action7", "lib <path> <line>", "top <path> <line>"
  std::vector<std::string> Boxes;
} Opened;

// The text is turned into UTF-8 so that it compares directly with the literals in this source. It
// must not be null, as Utf8 takes a string view.
int WINAPI RecordFindBox(HWND, LPCSTR text, LPCSTR, UINT) {
  Opened.Boxes.push_back(Utf8(text));
  return IDOK;
}

class FindCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LoadOutsideModules();
    LibraryFolder = lib_.Path();
    ScriptHost.LibraryPath = [](ShortStr& out) { out = ShortStr(LibraryFolder); };
    LibraryFileOptionsQuery = [](const ShortStr&) { return std::uint32_t(LibraryOptionCp1251); };
    std::string bank;
    for (const char* line : {"ПЕРЕМЕННАЯ Ставка = 5", "ПРОЦЕДУРА Платеж(СТРОКА: a, b, c)", "КОНЕЦ_ПРОЦЕДУРЫ",
                             "ПРОЦЕДУРА Акт", "КОНЕЦ_ПРОЦЕДУРЫ"})
      bank += Ansi(line) + "\r\n";
    lib_.Write("BANK.LVL", bank);
    // Libraries are searched as text in the DOS code page.
    lib_.Write("OLD.LVL", Encoded(L"ПРОЦЕДУРА Старая()\r\nКОНЕЦ_ПРОЦЕДУРЫ\r\n", 866));
    Opened = TOpened{};
    saved_box_ = BoxFunction;
    BoxFunction = RecordFindBox;
    FoundFileEntries.SendActiveChildAction7 = [] { Opened.Calls.push_back("action7"); };
    FoundFileEntries.OpenLibraryFileInEditor = [](const ShortStr& path, int line) {
      // The path is upper-cased here and in Bank(), so the comparison does not depend on the case
      // in which the library path was built.
      Opened.Calls.push_back("lib " + UpperShort(path).Str() + " " + std::to_string(line));
    };
    FoundFileEntries.OpenTypicalOperationsFile = [](const ShortStr& path, int line) {
      Opened.Calls.push_back("top " + path.Str() + " " + std::to_string(line));
    };
    FoundFileEntries.FindTypicalOperation = [](const ShortStr& file, const ShortStr& name, int& line) {
      Opened.Calls.push_back("find [" + file.Str() + "] " + Utf8(name.View()));
      line = 7;
      return name == Ansi("Сдача");
    };
    SeekPaneFileName = SEEKPANE3_FILE_NAME;
  }
  void TearDown() override {
    // The find tools are freed before the hooks and the library path are reset, so nothing they do
    // while closing meets the cleared state.
    FreeFindTools();
    FoundFileEntries = TFoundFileEntries{};
    SeekPaneFileName = SEEKPANE3_FILE_NAME;
    ScriptHost.LibraryPath = nullptr;
    LibraryFileOptionsQuery = nullptr;
    BoxFunction = saved_box_;
    ClearScriptMessages();
  }
  std::string Bank() const { return UpperShort(ShortStr(lib_.File("BANK.LVL"))).Str(); }

  TScratchFolder lib_;
  MessageBoxFunction saved_box_ = nullptr;
};

// The library is named as "bank", "BANK.LVL" and "BANK", and all three must lead to the same file.
// Платеж is found by its bare name although its definition carries arguments.
TEST_F(FindCommandsTest, RoutineAndVariableLinksOpenTheLibraryAtTheirDefinition) {
  OpenRoutineLink(nullptr, ShortStr("bank"), ShortStr(Ansi("Акт")), false);
  OpenVariableLink(nullptr, ShortStr("BANK.LVL"), ShortStr(Ansi("Ставка")), false);
  OpenRoutineLinkObject(TRoutineLink{ShortStr("BANK"), ShortStr(Ansi("Платеж"))});
  // A routine that is gone: the library at its start, no action first.
  OpenRoutineLinkObject(TRoutineLink{ShortStr("BANK"), ShortStr(Ansi("Удалена"))});
  const std::vector<std::string> expected = {"action7", "lib " + Bank() + " 4", "action7", "lib " + Bank() + " 1",
                                             "action7", "lib " + Bank() + " 2", "lib " + Bank() + " 0"};
  EXPECT_EQ(Opened.Calls, expected);
  EXPECT_TRUE(Opened.Boxes.empty());
}

TEST_F(FindCommandsTest, MissingRoutinesAndFilesAreWarnedAboutByName) {
  OpenRoutineLink(nullptr, ShortStr("BANK"), ShortStr(Ansi("Нет")), false);
  OpenVariableLink(nullptr, ShortStr("BANK"), ShortStr(Ansi("Курс")), false);
  // The last argument is true here, yet the missing file is still warned about: the silent find
  // replaces only the warning for a routine missing from a library that exists.
  OpenRoutineLink(nullptr, ShortStr("NOSUCH"), ShortStr(Ansi("Акт")), true);
  OpenRoutineLinkObject(TRoutineLink{ShortStr("NOSUCH"), ShortStr("X")});
  ASSERT_EQ(Opened.Boxes.size(), 4u);
  EXPECT_EQ(Opened.Boxes[0], "Процедура Нет не найдена");
  EXPECT_EQ(Opened.Boxes[1], "Переменная Курс не найдена");
  EXPECT_EQ(Opened.Boxes[2], "Файл NOSUCH не найден");
  EXPECT_EQ(Opened.Boxes[3], "Файл NOSUCH не найден");
  // Not even action7 may be sent when the target is missing, so the lookup has to come before it.
  EXPECT_TRUE(Opened.Calls.empty());
}

TEST_F(FindCommandsTest, TypicalOperationLinksLookInTheNamedFileOrInAllOfThem) {
  lib_.Write("OPS.TOP", "");
  const std::string ops = lib_.File("OPS.TOP");
  OpenRoutineLink(nullptr, ShortStr("*.TOP"), ShortStr(Ansi("Сдача")), false);
  OpenRoutineLink(nullptr, ShortStr(ops), ShortStr(Ansi("Сдача")), false);
  OpenRoutineLink(nullptr, ShortStr(ops), ShortStr(Ansi("Приём")), false);
  // "*.TOP" reaches the lookup as an empty file name, shown as "find []", and the opening then has
  // an empty path, hence the two spaces in "top  7". For Приём the lookup fails, so neither
  // action7 nor an opening follows.
  const std::vector<std::string> expected = {"find [] Сдача",       "action7", "top  7", "find [" + ops + "] Сдача",
                                             "action7",             "top " + ops + " 7",
                                             "find [" + ops + "] Приём"};
  EXPECT_EQ(Opened.Calls, expected);
  ASSERT_EQ(Opened.Boxes.size(), 1u);
  EXPECT_EQ(Opened.Boxes[0], "Процедура Приём не найдена");
}

TEST_F(FindCommandsTest, RoutineMissingFromTheCurrentLibraryStartsASilentFindOverTheLibraries) {
  StartFindTools();
  ASSERT_TRUE(FindToolsLoaded());
  // BANK.LVL has no Старая, and the true argument turns the warning into a find that is still
  // running when the call returns; messages must be pumped for the test to see its end.
  OpenRoutineLink(nullptr, ShortStr("BANK"), ShortStr(Ansi("Старая")), true);
  EXPECT_TRUE(Opened.Boxes.empty());
  EXPECT_FALSE(FileFindReady());  // the find runs
  ASSERT_TRUE(PumpUntil(FileFindReady));
  HWND pane = nullptr;
  FileFindOutputPane()->GetProp(kSeekPaneWindow, &pane);
  const auto lines = PaneLines(pane);
  EXPECT_NE(FindShownLine(lines, L"OLD.LVL(1): ПРОЦЕДУРА Старая()"), -1) << lines.size();
  EXPECT_EQ(FindShownLine(lines, L"BANK.LVL"), -1);
}

// The dialog's categories are read from a timer inside its modal loop.
struct TSeenDialog {
  std::vector<std::wstring> Categories;
  std::wstring Text;
} SeenDialog;

// While the dialog does not exist yet the callback returns with the timer alive and tries again at
// the next tick. Once it is found the timer is killed, so the categories are collected once. The
// cancel is posted, not sent, which lets this callback return before the dialog handles it.
void CALLBACK ReadAndCancelFindDialog(HWND, UINT, UINT_PTR id, DWORD) {
  HWND dialog = FindWindowW(L"#32770", SEEKPANE3_FIND_DIALOG_TITLE);
  if (dialog == nullptr) return;
  KillTimer(nullptr, id);
  wchar_t text[256] = {};
  GetDlgItemTextW(dialog, 101, text, 255);
  SeenDialog.Text = text;
  const LRESULT count = SendDlgItemMessageW(dialog, 102, CB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    // CB_GETLBTEXT takes no buffer size, so a category name must fit in 255 characters and a
    // terminator.
    SendDlgItemMessageW(dialog, 102, CB_GETLBTEXT, WPARAM(i), LPARAM(text));
    SeenDialog.Categories.push_back(text);
  }
  PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
}

TEST_F(FindCommandsTest, FindInFilesOffersTheSevenCategoriesAndAllTextsAndABusyControlAnswersFalse) {
  LoadFindControl();
  ASSERT_TRUE(FileFindReady());
  // The shell's command 172 and the table views ask the same.
  EXPECT_TRUE(FindInFilesAvailable());
  EXPECT_TRUE(FindInFilesReady());
  SeenDialog = TSeenDialog{};
  // The timer has to be set before StartFileFind, which does not return until its dialog is
  // closed. Its id is not kept, because the callback kills it.
  SetTimer(nullptr, 0, 50, ReadAndCancelFindDialog);
  EXPECT_FALSE(StartFileFind(nullptr, ShortStr(Ansi("итог"))));  // cancelled
  EXPECT_EQ(SeenDialog.Text, L"итог");
  const std::vector<std::wstring> expected = {L"Бланки",          L"Бланки в формате XML", L"Библиотеки",
                                              L"Исходные тексты программ", L"Типовые операции", L"Текстовые файлы",
                                              L"Файлы XML",       L"Все текстовые файлы"};
  EXPECT_EQ(SeenDialog.Categories, expected);

  // Starting a silent find is what makes the control busy for the checks that follow.
  ASSERT_TRUE(StartSilentFind(nullptr, kTextRoutineKeyword, ShortStr("X")));
  EXPECT_FALSE(FindInFilesAvailable());
  SeenDialog = TSeenDialog{};
  // No dialog is expected this time, so the callback would never kill its timer; the id is kept to
  // do it here.
  const UINT_PTR timer = SetTimer(nullptr, 0, 50, ReadAndCancelFindDialog);
  EXPECT_FALSE(StartFileFind(nullptr, ShortStr("x")));
  KillTimer(nullptr, timer);
  EXPECT_TRUE(SeenDialog.Categories.empty());  // no dialog while busy
  // Waits for the silent find to end, so that TearDown does not free the tools in the middle of
  // it.
  ASSERT_TRUE(PumpUntil(FileFindReady));
}

TEST_F(FindCommandsTest, WithoutTheControlFindsAnswerFalseAndMissingRoutinesStartNothing) {
  // The name must be changed before LoadFindControl, which is where the load is tried; TearDown
  // puts the real name back.
  SeekPaneFileName = "nosuch_seekpane.dll";
  LoadFindControl();
  EXPECT_FALSE(FileFindReady());
  EXPECT_FALSE(FindInFilesReady());
  EXPECT_EQ(FileFindEnv(nullptr), nullptr);
  EXPECT_FALSE(StartFileFind(nullptr, ShortStr("x")));
  EXPECT_FALSE(StartSilentFind(nullptr, kTextRoutineKeyword, ShortStr("X")));
  // With the find requested but impossible, the link stays silent: no warning, no opening and no
  // action7.
  OpenRoutineLink(nullptr, ShortStr("BANK"), ShortStr(Ansi("Старая")), true);
  EXPECT_TRUE(Opened.Boxes.empty());
  EXPECT_TRUE(Opened.Calls.empty());
}

}  // namespace
