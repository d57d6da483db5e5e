// The table export over DDE: item names and cell texts, what the stand-in
// spreadsheet reads from hostile blocks, and whole exports of the demo list
// into ddesheet.exe running as a second process.
#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/app_ini.h"
#include "core/message_box.h"
#include "demo_list_fixture.h"
#include "outside/ddesheet/dde_blocks.h"
#include "reports/dde_client.h"
#include "reports/dde_export.h"
#include "ui/dialog.h"
#include "tests/ui/dialog_steps.h"
#include "tests/ui/window_picture.h"

namespace {

std::vector<std::string> g_boxes;
int g_boxAnswer = IDNO;
int WINAPI RecordBox(HWND, LPCSTR text, LPCSTR, UINT) {
  g_boxes.push_back(text ? text : "");
  return g_boxAnswer;
}

struct BoxSeam {
  MessageBoxFunction saved = BoxFunction;
  explicit BoxSeam(int answer = IDNO) {
    g_boxes.clear();
    g_boxAnswer = answer;
    BoxFunction = RecordBox;
  }
  ~BoxSeam() { BoxFunction = saved; }
};

std::string ProgramFolderWithSeparator() {
  char path[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string folder(path);
  return folder.substr(0, folder.find_last_of("\\/") + 1);
}

std::string TempFile(const char* name) {
  char folder[MAX_PATH] = {};
  GetTempPathA(MAX_PATH, folder);
  std::string path = std::string(folder) + name;
  DeleteFileA(path.c_str());
  return path;
}

// ddesheet.exe as a second process, closed with the test.
class Sheet {
 public:
  Sheet(const std::string& app, const std::string& output, int refusals = 0, const char* manner = "") : app_(app) {
    std::string command = "\"" + ProgramFolderWithSeparator() + "ddesheet.exe\" " + app + " \"" + output + "\" " +
                          std::to_string(refusals) + " " + manner;
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info))
      return;
    CloseHandle(info.hThread);
    process_ = info.hProcess;
    // The window of this stand-in, not one of an earlier test's that is
    // still closing: a conversation with that one writes another file.
    for (int i = 0; i < 300 && !OwnWindow(info.dwProcessId); ++i) WaitForSingleObject(process_, 100);
    ownId_ = info.dwProcessId;
  }
  ~Sheet() {
    if (HWND window = FindWindowA("LvDdeSheet", app_.c_str())) PostMessageA(window, WM_CLOSE, 0, 0);
    if (process_) {
      if (WaitForSingleObject(process_, 10000) != WAIT_OBJECT_0) TerminateProcess(process_, 1);
      CloseHandle(process_);
    }
  }
  bool Running() const { return process_ && OwnWindow(ownId_) && OnlyWindow(); }

 private:
  HWND OwnWindow(DWORD processId) const {
    for (HWND window = FindWindowExA(nullptr, nullptr, "LvDdeSheet", app_.c_str()); window;
         window = FindWindowExA(nullptr, window, "LvDdeSheet", app_.c_str())) {
      DWORD owner = 0;
      GetWindowThreadProcessId(window, &owner);
      if (owner == processId) return window;
    }
    return nullptr;
  }
  // Waits (with a limit) until no other stand-in of the same name is left.
  bool OnlyWindow() const {
    for (int i = 0; i < 100; ++i) {
      HWND first = FindWindowExA(nullptr, nullptr, "LvDdeSheet", app_.c_str());
      if (first && !FindWindowExA(nullptr, first, "LvDdeSheet", app_.c_str())) return true;
      WaitForSingleObject(process_, 100);
    }
    return false;
  }

  std::string app_;
  HANDLE process_ = nullptr;
  DWORD ownId_ = 0;
};

std::string ReadAll(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// The options dialog once its modal loop runs: the fill step, then OK
// (and Cancel, should OK refuse).
TDialog* g_optionsDialog = nullptr;
void (*g_fillOptions)(HWND dialog) = nullptr;
const char* g_optionsPicture = nullptr;
void CALLBACK OptionsStep(HWND, UINT, UINT_PTR timer, DWORD) {
  KillTimer(nullptr, timer);
  if (g_fillOptions) g_fillOptions(g_optionsDialog->HWnd);
  if (g_optionsPicture) SaveDialogPictureIfAsked(g_optionsDialog->HWnd, g_optionsPicture);
  EXPECT_TRUE(PressOkThenCancel(*g_optionsDialog));
}
void AnswerLater(TDialog& dialog, void (*fill)(HWND)) {
  g_optionsDialog = &dialog;
  g_fillOptions = fill;
  SetTimer(nullptr, 0, 20, &OptionsStep);
}
// Long enough for the slowest export under emulation.
constexpr UINT kExportWaitLimit = 120000;

// Answers the options dialog: workbook, sheet and application, then OK.
struct OptionsAnswer {
  static inline std::string Book, Sheet;
  static inline int Application = 0;
  OptionsAnswer(std::string book, std::string sheet, int application) {
    Book = Utf8ToAnsi(book);
    Sheet = Utf8ToAnsi(sheet);
    Application = application;
    DdeExportOptionsShownHook = [](TDialog& dialog) { AnswerLater(dialog, &Fill); };
  }
  static void Fill(HWND dialog) {
      std::vector<HWND> edits;
      HWND combo = nullptr;
      for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        char name[32] = {};
        GetClassNameA(child, name, sizeof name);
        if (lstrcmpiA(name, "Edit") == 0) edits.push_back(child);
        if (lstrcmpiA(name, "ComboBox") == 0) combo = child;
      }
      if (edits.size() >= 2) {
        SetWindowTextA(edits[0], Book.c_str());
        SetWindowTextA(edits[1], Sheet.c_str());
      }
      if (combo) SendMessageA(combo, CB_SETCURSEL, WPARAM(Application), 0);
  }
  ~OptionsAnswer() { DdeExportOptionsShownHook = nullptr; }
};

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Attempts that give up soon on a peer that does not answer.
struct ShortExecuteWait {
  ShortExecuteWait() { DdeClientWindow::ExecuteWait = 200; }
  ~ShortExecuteWait() { DdeClientWindow::ExecuteWait = 1000; }
};

}  // namespace

TEST(DdeItems, ColumnLettersAndItemNames) {
  const std::pair<int, const char*> letters[] = {{1, "A"}, {26, "Z"}, {27, "AA"}, {52, "AZ"}, {53, "BA"}, {702, "ZZ"},
                                                 {703, "AAA"}};
  for (auto [column, expected] : letters) EXPECT_EQ(DdeLotusColumnLetters(column), expected) << column;
  EXPECT_EQ(DdeExcelItem(5, 1), "r5c1");
  EXPECT_EQ(DdeLotusItem(5, 2), "A:B5");
}

TEST(DdeItems, CellTextsByKindAndRefusedNames) {
  EXPECT_EQ(DdePreparedCellText(ShortStr("a\"b\rc"), 0), "=\"a\"\"b c\"");
  EXPECT_EQ(DdePreparedCellText(ShortStr("-"), 1), "0");
  for (const char* bad : {"a\"b", "[x", "x]", "{x", "x}", "a;b", "a\nb", "a\rb"})
    EXPECT_FALSE(DdeNameAcceptable(bad)) << bad;
  EXPECT_TRUE(DdeNameAcceptable("Отчёт 2024"));
}

// Selection only without a block: the current cell, or under the whole-row
// cursor the current row; without the option every row and column.
TEST(DdeItems, ExportRangeOfTheSelection) {
  struct Case {
    uint16_t style;
    bool selectionOnly;
    TCellRange expected;
  };
  const Case cases[] = {{tvsBlocks, true, {2, 1, 2, 1}},
                        {tvsRowCursor, true, {0, 1, 4, 1}},
                        {tvsBlocks, false, {0, 0, 4, 3}}};
  for (const Case& c : cases) {
    DemoList list(MakeDemoRowSource(4), c.style);
    ASSERT_TRUE(TableViewSetCurrent(list.View, 2, 1, true));
    const TCellRange got = TableViewExportRange(list.View, c.selectionOnly);
    EXPECT_EQ((std::vector<int>{got.Left, got.Top, got.Right, got.Bottom}),
              (std::vector<int>{c.expected.Left, c.expected.Top, c.expected.Right, c.expected.Bottom}))
        << c.style << " " << c.selectionOnly;
  }
}

// Whatever memory a client hands over, the reader stays inside it.
TEST(DdeBlocks, MutatedPokeBlocksAreReadWithinBounds) {
  const unsigned char valid[] = {0x00, 0xA0, 0x01, 0x00, 'a', 'b', 'c', 0};
  std::mt19937 random(53);
  for (int round = 0; round < 2000; ++round) {
    std::vector<unsigned char> block(valid, valid + sizeof valid);
    block.resize(random() % (sizeof valid + 4));
    for (int flips = int(random() % 4); flips > 0 && !block.empty(); --flips)
      block[random() % block.size()] = static_cast<unsigned char>(random());
    // A copy of exactly that size: a read past it is what the sanitiser-free build cannot see otherwise.
    std::vector<unsigned char> exact(block);
    std::string text;
    bool release = false;
    if (ddesheet::PokeText(exact.data(), exact.size(), text, release)) {
      EXPECT_GE(exact.size(), 4u);
      EXPECT_LE(text.size(), exact.size() - 4);
    }
    EXPECT_LE(ddesheet::BlockText(exact.data(), exact.size()).size(), exact.size());
  }
  std::string text;
  bool release = false;
  EXPECT_FALSE(ddesheet::PokeText(valid, 3, text, release));
  const unsigned char bitmap[] = {0x00, 0xA0, 0x02, 0x00, 'x', 0};
  EXPECT_FALSE(ddesheet::PokeText(bitmap, sizeof bitmap, text, release));
  ASSERT_TRUE(ddesheet::PokeText(valid, 6, text, release));  // no nul: up to the end
  EXPECT_EQ(text, "ab");
  EXPECT_TRUE(release);
}

TEST(DdeExport, DemoListIntoExcelStandIn) {
  TModalDeadline limit(kExportWaitLimit);
  const std::string output = TempFile("dde_excel.txt");
  Sheet sheet("EXCEL", output);
  ASSERT_TRUE(sheet.Running());
  DemoList list(MakeDemoRowSource(3), tvsBlocks);
  BoxSeam boxes;
  OptionsAnswer answer("Отчёт.xls", "Лист1", 0);
  g_optionsPicture = "dde_options.bmp";
  EXPECT_EQ(DdeExportTable(list.View, true), 1);
  g_optionsPicture = nullptr;
  EXPECT_TRUE(g_boxes.empty()) << g_boxes.front();
  const std::string got = ReadAll(output);
  EXPECT_TRUE(Has(got, "CMD\t[error(false)]\n")) << got;
  EXPECT_TRUE(Has(got, Utf8ToAnsi("CMD\t[OPEN(\"Отчёт.XLS\")]\n"))) << got;
  EXPECT_TRUE(Has(got, Utf8ToAnsi("CELL\tR4C1\t=\"№\"\n"))) << got;
  EXPECT_TRUE(Has(got, "CMD\t[Select(\"r4c1:r4c5\")]\n")) << got;
  EXPECT_TRUE(Has(got, "CELL\tR5C1\t")) << got;
  EXPECT_TRUE(Has(got, "CELL\tR7C5\t")) << got;
  EXPECT_FALSE(Has(got, "CELL\tR8C1\t")) << got;
  EXPECT_TRUE(Has(got, "CMD\t[COLUMN.WIDTH(,,,3)]\nCMD\t[SAVE()]\n")) << got;
}

TEST(DdeExport, SelectionOnlyIntoLotusStandIn) {
  TModalDeadline limit(kExportWaitLimit);
  const std::string output = TempFile("dde_123.txt");
  Sheet sheet("123W", output);
  ASSERT_TRUE(sheet.Running());
  DemoList list(MakeDemoRowSource(4), tvsBlocks);
  TableViewSetCurrent(list.View, 2, 1, true);
  BoxSeam boxes;
  // A ceiling, not a pause: a loaded machine answers late, never wrongly.
  DdeClientWindow::ExecuteWait = 15000;
  OptionsAnswer answer("Book", "S", 1);
  // With no block the option starts cleared; ask for the selection directly.
  DdeExportOptionsShownHook = [](TDialog& dialog) { AnswerLater(dialog, [](HWND options) {
    for (HWND child = GetWindow(options, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
      char name[32] = {};
      GetClassNameA(child, name, sizeof name);
      if (lstrcmpiA(name, "ComboBox") == 0) SendMessageA(child, CB_SETCURSEL, 1, 0);
      if (lstrcmpiA(name, "Button") == 0 && ((GetWindowLongA(child, GWL_STYLE) & 0x0F) == BS_AUTOCHECKBOX || (GetWindowLongA(child, GWL_STYLE) & 0x0F) == BS_CHECKBOX))
        SendMessageA(child, BM_SETCHECK, BST_CHECKED, 0);
    }
  }); };
  EXPECT_EQ(DdeExportTable(list.View, true), 1);
  DdeClientWindow::ExecuteWait = 1000;
  EXPECT_TRUE(g_boxes.empty()) << g_boxes.front();
  const std::string got = ReadAll(output);
  EXPECT_TRUE(Has(got, "CMD\t[run(\"{FILE-NEW LVW}\")]\n") || Has(got, "{INSERT-SHEETS before;1;a:a1}")) << got;
  EXPECT_TRUE(Has(got, "CELL\tA:E4\t")) << got;
  EXPECT_TRUE(Has(got, "CELL\tA:C6\t")) << got;  // the current cell only: column 2, row 1
  EXPECT_FALSE(Has(got, "CELL\tA:A6\t")) << got;
  EXPECT_FALSE(Has(got, "CELL\tA:C5\t")) << got;
  EXPECT_TRUE(Has(got, "{COLUMN-WIDTH-FIT-WIDEST a1..C6}")) << got;
  // The header style covers the column after the last one too.
  EXPECT_TRUE(Has(got, ";A4..F4}")) << got;
}

TEST(DdeExport, RetriesAskOnlyWhenEveryAttemptFailed) {
  TModalDeadline limit(kExportWaitLimit);
  {
    const std::string output = TempFile("dde_retry.txt");
    Sheet sheet("EXCEL", output, 2);
    ASSERT_TRUE(sheet.Running());
    DdeClientWindow client;
    ASSERT_TRUE(DdeConnect(client, "EXCEL", "SYSTEM"));
    BoxSeam boxes;
    EXPECT_TRUE(DdeExecute(client, "[error(false)]"));  // the third attempt
    EXPECT_TRUE(g_boxes.empty());
  }
  {
    const std::string output = TempFile("dde_refused.txt");
    Sheet sheet("EXCEL", output, 100);
    ASSERT_TRUE(sheet.Running());
    DdeClientWindow client;
    DdeClientWindow::ExecuteWait = DdeClientWindow::PokeWait = 3000;
    ASSERT_TRUE(DdeConnect(client, "EXCEL", "SYSTEM"));
    BoxSeam boxes(IDNO);
    EXPECT_FALSE(DdeExecute(client, "[error(false)]"));
    ASSERT_EQ(g_boxes.size(), 1u);
    EXPECT_TRUE(Has(g_boxes[0], LoadResString(7045).Str()));
    EXPECT_TRUE(client.Failed);
    EXPECT_TRUE(DdePoke(client, "r5c1", "x")) << "a failed conversation skips its pokes";
    DdeClientWindow::ExecuteWait = 1000;
    DdeClientWindow::PokeWait = 500;
  }
}

// A peer that never answers, or ends the conversation instead, leaves the
// client with the retry question once its attempts are spent, never hanging.
TEST(DdeExport, SilentOrHangingUpPeerEndsInTheRetryQuestion) {
  TModalDeadline limit(kExportWaitLimit);
  ShortExecuteWait wait;
  for (const char* manner : {"silent", "hangup"}) {
    Sheet sheet("EXCEL", TempFile("dde_peer.txt"), 0, manner);
    ASSERT_TRUE(sheet.Running()) << manner;
    DdeClientWindow client;
    ASSERT_TRUE(DdeConnect(client, "EXCEL", "SYSTEM")) << manner;
    BoxSeam boxes(IDNO);
    EXPECT_FALSE(DdeExecute(client, "[error(false)]")) << manner;
    ASSERT_EQ(g_boxes.size(), 1u) << manner;
    EXPECT_TRUE(Has(g_boxes[0], LoadResString(7045).Str())) << manner;
    EXPECT_TRUE(client.Failed) << manner;
    EXPECT_EQ(client.Connected, std::string(manner) == "silent") << manner;
    // the unanswered commands' memory is kept until the conversation ends, then freed
    EXPECT_EQ(client.UnansweredCommands.size(), std::string(manner) == "silent" ? 7u : 1u) << manner;
    DdeTerminate(client);
    EXPECT_TRUE(client.UnansweredCommands.empty()) << manner;
  }
}

// An export started while another waits for its peer does nothing: it
// neither runs inside the first nor asks its own questions.
TEST(DdeExport, ASecondExportWhileOneRunsDoesNothing) {
  TModalDeadline limit(kExportWaitLimit);
  ShortExecuteWait wait;
  Sheet sheet("EXCEL", TempFile("dde_twice.txt"), 0, "silent");
  ASSERT_TRUE(sheet.Running());
  static DemoList* list = nullptr;
  static int inner = 7;
  static size_t innerBoxes = 0;
  DemoList demo(MakeDemoRowSource(3), tvsBlocks);
  list = &demo;
  inner = 7;
  AppIniWriteString(ShortStr("DDE"), ShortStr("LASTAPP"), ShortStr("0"));
  BoxSeam boxes(IDNO);
  struct Second {
    static void CALLBACK Start(HWND, UINT, UINT_PTR timer, DWORD) {
      KillTimer(nullptr, timer);
      const size_t before = g_boxes.size();
      inner = DdeExportTable(list->View, false);
      innerBoxes = g_boxes.size() - before;
    }
  };
  SetTimer(nullptr, 0, 20, &Second::Start);
  EXPECT_EQ(DdeExportTable(demo.View, false), -1);
  EXPECT_EQ(inner, 0);
  EXPECT_EQ(innerBoxes, 0u) << "the second export asked its own questions";
  EXPECT_FALSE(g_boxes.empty()) << "the first export's retry question";
  list = nullptr;
}

TEST(DdeExport, UnregisteredApplicationAndRefusedNames) {
  TModalDeadline limit(kExportWaitLimit);
  WriteProfileStringA("embedding", "ExcelWorksheet", nullptr);
  WriteProfileStringA("embedding", "123Worksheet", nullptr);
  DemoList list(MakeDemoRowSource(2), tvsBlocks);
  {
    BoxSeam boxes;
    OptionsAnswer answer("B", "S", 0);
    EXPECT_EQ(DdeExportTable(list.View, true), -1);
    ASSERT_EQ(g_boxes.size(), 1u);
    EXPECT_TRUE(Has(g_boxes[0], LoadResString(7046).Str()));
  }
  {
    BoxSeam boxes;
    OptionsAnswer answer("B", "S", 1);
    EXPECT_EQ(DdeExportTable(list.View, true), -1);
    ASSERT_EQ(g_boxes.size(), 1u);
    EXPECT_TRUE(Has(g_boxes[0], LoadResString(7025).Str()));
  }
  {
    // A name that would end the macro command is refused; the dialog stays until cancelled.
    BoxSeam boxes;
    OptionsAnswer answer("Book\")]", "S", 0);
    EXPECT_EQ(DdeExportTable(list.View, true), 0);
    ASSERT_EQ(g_boxes.size(), 1u);
    EXPECT_EQ(g_boxes[0], LoadResString(7031).Str());
  }
}

TEST(DdeExport, StartsTheRegisteredApplication) {
  TModalDeadline limit(kExportWaitLimit);
  const std::string output = TempFile("dde_started.txt");
  WriteProfileStringA("embedding", "ExcelWorksheet",
                      ("Лист,Лист," + ProgramFolderWithSeparator() + "ddesheet.exe EXCEL " + output + ",picture").c_str());
  DemoList list(MakeDemoRowSource(1), tvsBlocks);
  BoxSeam boxes;
  OptionsAnswer answer("B", "S", 0);
  EXPECT_EQ(DdeExportTable(list.View, true), 1);
  WriteProfileStringA("embedding", "ExcelWorksheet", nullptr);
  EXPECT_TRUE(Has(ReadAll(output), "CELL\tR5C1\t"));
  if (HWND window = FindWindowA("LvDdeSheet", "EXCEL")) PostMessageA(window, WM_CLOSE, 0, 0);
}
