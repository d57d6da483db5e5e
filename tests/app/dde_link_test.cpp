// The DDE server "LVW": range items, the execute command and their fuzzing;
// a peer process reads topics, ranges and evaluations from the running
// program's main window; a copy from a report window carries its link.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "app/calc_evaluation.h"
#include "app/calculator_messages.h"
#include "app/dde_link_server.h"
#include "core/code_page.h"
#include "core/list_nodes.h"
#include "core/res_text.h"
#include "core/utf8_text_stream.h"
#include "reports/report_window.h"
#include "tests/app/running_program.h"
#include "ui/message.h"
#include "ui/window.h"

namespace {

std::string AnsiOf(const char* utf8) { return Utf8ToAnsi(utf8); }

// ---- range items and the execute command ----

TEST(DdeLinkText, RangesParseIntoZeroBasedCorners) {
  struct Case {
    const char* Item;
    bool Parses;
    TDdeRange Range;
  } cases[] = {
      {"r1c1:r3c4", true, {0, 0, 3, 2}},
      {"r2c2", true, {1, 1, 1, 1}},
      {"R10C3:R12C5", true, {2, 9, 4, 11}},
      {"r3c4:r1c1", true, {0, 0, 0, 0}},  // reversed: the second corner alone
      {"r1c5:r3c4", true, {3, 2, 3, 2}},
      {"r0c1", false, {}},
      {"r-1c1", false, {}},
      {"r1c1:", false, {}},
      {"r1c1:r2", false, {}},
      {"r1c1x", false, {}},
      {"r4294967297c1", false, {}},  // beyond 32 bits must not wrap to row 1
      {"c1r1", false, {}},
      {"", false, {}},
  };
  for (const Case& c : cases) {
    TDdeRange range{-7, -7, -7, -7};
    EXPECT_EQ(ParseRange(c.Item, range), c.Parses) << c.Item;
    if (c.Parses) EXPECT_EQ(range, c.Range) << c.Item;
  }
  EXPECT_EQ(RangeItemText({0, 0, 3, 2}), "r1c1:r3c4");
  EXPECT_EQ(RangeItemText({1, 1, 1, 1}), "r2c2");
}

TEST(DdeLinkText, ExecuteCommandsGiveTheirExpressionUpperCased) {
  ShortStr expression;
  EXPECT_TRUE(ScanExecuteCommand("[calc(2+3*4)]", expression));
  EXPECT_EQ(expression.Str(), "2+3*4");
  EXPECT_TRUE(ScanExecuteCommand(AnsiOf("[CALC(\"абв\")]"), expression));
  EXPECT_EQ(expression.Str(), AnsiOf("\"АБВ\""));
  for (const char* text : {"", "calc(1)", "[CALC(1", "[CAL(1)]"}) EXPECT_FALSE(ScanExecuteCommand(text, expression)) << text;
}

// Mutated valid texts never crash the parsers, and what parses is sound.
TEST(DdeLinkText, FuzzedRangesCommandsAndTopicsAreRefusedOrSound) {
  std::mt19937 random(551);
  const std::string seeds[] = {"r1c1:r3c4", "r2c2", "[CALC(1+2)]",
                               AnsiOf("Движение средств <01:01:24-31:01:24> 51(60)"), AnsiOf("Оборотная ведомость 51")};
  const char alphabet[] = "rc:0123456789-+()[]<> \t\r\xff\xc0";
  for (int round = 0; round < 4000; ++round) {
    std::string text = seeds[round % std::size(seeds)];
    for (int edits = 1 + int(random() % 4); edits > 0; --edits) {
      const size_t at = text.empty() ? 0 : random() % text.size();
      switch (random() % 4) {
        case 0: if (!text.empty()) text.erase(at, 1); break;
        case 1: text.insert(at, 1, alphabet[random() % (sizeof alphabet - 1)]); break;
        case 2: if (!text.empty()) text[at] = char(random()); break;
        default: text.insert(at, text.substr(at, random() % 40)); break;
      }
    }
    TDdeRange range;
    if (ParseRange(text, range)) {
      EXPECT_TRUE(range.FirstRow >= 0 && range.FirstColumn >= 0) << text;
      EXPECT_TRUE(range.FirstRow <= range.LastRow && range.FirstColumn <= range.LastColumn) << text;
    }
    ShortStr expression;
    ScanExecuteCommand(text, expression);
    const ShortStr topic(text);
    EXPECT_GE(ReportKindOfTitle(topic), 0);
    TopicParameter(topic, 0);
    TopicParameter(topic, 1);
    TopicDate(topic, 0);
    TopicDate(topic, 1);
  }
}

// ---- the running program ----

std::string TestProgramFolder() {
  char path[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string folder = path;
  return folder.substr(0, folder.find_last_of('\\'));
}

std::string TempFile(const char* name) {
  char path[MAX_PATH + 1] = {};
  GetTempPathA(MAX_PATH, path);
  return std::string(path) + name;
}

// A report of five rows and four columns: "r<row>c<column>" except a cell
// with a CR (1,1), a missing cell (2,3) and an empty one (3,2).
class FixedReport : public TReportWindow {
 public:
  using TReportWindow::TReportWindow;
  int ColumnCount() override { return 4; }
  int RowCount() override { return 5; }
  uint8_t ColumnKind(int) override { return 0; }
  TStringValueNode* RowItems(int) override { return nullptr; }
  TStringValueNode* CellItem(int column, int row) override {
    if (row == 2 && column == 3) return nullptr;
    std::string text = "r" + std::to_string(row) + "c" + std::to_string(column);
    if (row == 0 && column == 0) text = AnsiOf("Касса");
    if (row == 1 && column == 1) text = "a\rb";
    if (row == 3 && column == 2) text.clear();
    return NewStringValueNode(ShortStr(text), 0, nullptr);
  }
};

class DdeLinkServer : public RunningProgram {
 protected:
  void SetUp() override {
    RunningProgram::SetUp();
    ASSERT_NE(Main()->Link, nullptr);
    host = std::make_unique<TWindow>(nullptr, AnsiOf("Оборотная ведомость").c_str());
    host->Style = WS_OVERLAPPEDWINDOW;
    ASSERT_TRUE(host->CreateHandle());
    report = new FixedReport(host.get(), tvsVertLines | tvsBlocks);
    report->TopicAccount = ShortStr("51");
    ASSERT_TRUE(report->CreateHandle());
  }
  void TearDown() override {
    host.reset();
    RunningProgram::TearDown();
  }

  // Runs the peer over the lines, serving it meanwhile; its answer lines.
  std::vector<std::string> Peer(const std::vector<std::string>& lines) {
    const std::string input = TempFile("h55_dde_in.txt"), output = TempFile("h55_dde_out.txt");
    {
      std::ofstream in(input, std::ios::binary | std::ios::trunc);
      for (const std::string& line : lines) in << line << "\n";
    }
    DeleteFileA(output.c_str());
    std::string command = "\"" + TestProgramFolder() + "\\dde_peer.exe\" \"" + input + "\" \"" + output + "\"";
    STARTUPINFOA si{sizeof si};
    PROCESS_INFORMATION pi{};
    if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
      ADD_FAILURE() << "dde_peer.exe did not start";
      return {};
    }
    if (!PumpUntil([&] { return WaitForSingleObject(pi.hProcess, 0) == WAIT_OBJECT_0; }, 120000)) {
      TerminateProcess(pi.hProcess, 1);
      ADD_FAILURE() << "dde_peer.exe did not end";
    }
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    std::vector<std::string> answers;
    std::ifstream out(output, std::ios::binary);
    for (std::string line; std::getline(out, line);) answers.push_back(line);
    return answers;
  }

  std::unique_ptr<TWindow> host;
  FixedReport* report = nullptr;
};

TEST_F(DdeLinkServer, APeerReadsTopicsRangesAndEvaluations) {
  const std::string topic = ReportTopicName(report).Str();
  ASSERT_EQ(topic, AnsiOf("Оборотная ведомость 51"));
  const std::string longCommand = "[CALC(" + std::string(600, '1') + ")]";
  const std::vector<std::string> answers = Peer({
      "R\tSystem\tTOPICS",
      "R\t" + topic + "\tr1c1:r3c4",
      "R\t" + topic + "\tr2c2",
      "R\t" + topic + "\tr4c3:r9c9",
      "R\t" + topic + "\tx",
      "X\tSystem\t[calc(2+3*4)]",
      "R\tCALC\tS",
      "R\tCALC\tR",
      "R\tCALC\tR",
      "X\tSystem\t[calc(2+)]",
      "R\tCALC\tS",
      "R\tCALC\tR",
      "X\tSystem\t" + AnsiOf("[calc(ЗАПУСТИТЬ_ПРОГРАММУ(\"cmd.exe\"))]"),
      "R\tCALC\tS",
      "R\tCALC\tR",
      "X\tSystem\thello",
      "X\tSystem\t" + longCommand,
  });
  ASSERT_EQ(answers.size(), 17u);
  // The system topic first, then the report windows.
  EXPECT_EQ(answers[0].rfind("DATA System,", 0), 0u) << answers[0];
  EXPECT_NE(answers[0].find("," + topic), std::string::npos) << answers[0];
  EXPECT_EQ(answers[0].substr(answers[0].size() - 2), "\\0");
  // Each cell followed by a tab, rows ended by CR, a CR inside a cell a
  // blank, a missing cell nothing, an empty cell only its tab.
  EXPECT_EQ(answers[1], AnsiOf("DATA Касса\\tr0c1\\tr0c2\\tr0c3\\t\\r") + "r1c0\\ta b\\tr1c2\\tr1c3\\t\\rr2c0\\tr2c1\\tr2c2\\t\\r");
  EXPECT_EQ(answers[2], "DATA a b\\t\\r");
  EXPECT_EQ(answers[3], "DATA \\tr3c3\\t\\rr4c2\\tr4c3\\t\\r") << "clipped to the table";
  EXPECT_EQ(answers[4], "NIL");
  EXPECT_EQ(answers[5], "ACK");
  EXPECT_EQ(answers[6], "DATA OK\\0");
  EXPECT_EQ(answers[7], "DATA 14\\0");
  EXPECT_EQ(answers[8], "NIL") << "the result is read once";
  EXPECT_EQ(answers[9], "ACK");
  EXPECT_EQ(answers[10], "DATA \\0");
  EXPECT_GT(answers[11].size(), std::string("DATA \\0").size()) << "the evaluator's message";
  // A peer's expression calls no built-in that acts: refused by name.
  EXPECT_EQ(answers[12], "ACK");
  EXPECT_EQ(answers[13], "DATA \\0");
  EXPECT_NE(answers[14].find(AnsiOf("ЗАПУСТИТЬ_ПРОГРАММУ")), std::string::npos) << answers[14];
  EXPECT_EQ(answers[15], "NAK");
  EXPECT_EQ(answers[16], "NAK") << "cut to 254 bytes the command has no end";
  EXPECT_TRUE(Boxes.empty()) << Boxes.front();
  EXPECT_TRUE(Main()->Link->Ready);
}

// A topic no window has opens the report its name says; a name of no
// report kind gets no data.
TEST_F(DdeLinkServer, AnUnknownTopicOpensItsReport) {
  const std::string journal = AnsiOf("Журнал хозяйственных операций");
  // The record windows: a text over a period, each of its own kind.
  const std::string period = " <01:01:26-31:12:26> 51";
  const std::vector<std::string> records = {AnsiOf("Журнал-ордер") + period, AnsiOf("Обороты по дебету") + period,
                                            AnsiOf("Главная книга") + period, AnsiOf("Ведомость") + period};
  std::vector<std::string> lines = {"R\t" + journal + "\tr1c1", "R\tNoSuchReport\tr1c1"};
  for (const std::string& record : records) lines.push_back("R\t" + record + "\tr1c1");
  lines.push_back("R\tSystem\tTOPICS");
  const std::vector<std::string> answers = Peer(lines);
  ASSERT_EQ(answers.size(), 7u);
  EXPECT_EQ(answers[0].rfind("DATA", 0), 0u) << answers[0];
  EXPECT_EQ(answers[1], "NIL");
  for (size_t i = 0; i < records.size(); ++i) {
    EXPECT_EQ(answers[2 + i].rfind("DATA", 0), 0u) << records[i] << ": " << answers[2 + i];
    // The opened window publishes the topic it was asked by.
    EXPECT_NE(answers[6].find("," + records[i]), std::string::npos) << records[i];
  }
  EXPECT_NE(answers[6].find("," + journal), std::string::npos) << answers[6];
  EXPECT_TRUE(Boxes.empty()) << Boxes.front();
}

// A statement asked for by its account publishes the topic of that
// account: the next ask is served by the same window.
TEST_F(DdeLinkServer, AStatementsTopicNamesItsAccount) {
  const std::string topic = AnsiOf("Сальдовая ведомость 60");
  const std::vector<std::string> answers = Peer({"R\t" + topic + "\tr1c1", "R\tSystem\tTOPICS"});
  ASSERT_EQ(answers.size(), 2u);
  EXPECT_NE(answers[1].find("," + topic), std::string::npos) << answers[1];
  EXPECT_TRUE(Boxes.empty()) << Boxes.front();
}

// Another program opens report windows by naming topics: only topics the
// program itself names, and only so many windows at once.
TEST_F(DdeLinkServer, TopicsOfNoSoundPeriodAndTooManyWindowsAreRefused) {
  const std::string order = AnsiOf("Журнал-ордер");
  std::vector<std::string> lines = {"R\t" + order + " 51\tr1c1",                        // no period
                                    "R\t" + order + " <31:12:26-01:01:26> 51\tr1c1",    // reversed
                                    "R\t" + order + " <01:01:26-xx:01:26> 51\tr1c1"};   // no date
  for (int day = 1; day <= 17; ++day) {
    char period[32] = {};
    std::snprintf(period, sizeof period, " <01:01:26-%02d:01:26> 51", day);
    lines.push_back("R\t" + order + period + "\tr1c1");
  }
  lines.push_back("R\t" + order + " <01:01:26-01:01:26> 51\tr1c1");  // open already: its window answers
  const std::vector<std::string> answers = Peer(lines);
  ASSERT_EQ(answers.size(), lines.size());
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(answers[i], "NIL") << lines[i];
  for (size_t i = 3; i < 3 + 16; ++i) EXPECT_EQ(answers[i].rfind("DATA", 0), 0u) << lines[i] << ": " << answers[i];
  EXPECT_EQ(answers[3 + 16], "NIL") << "the seventeenth window";
  EXPECT_EQ(answers.back().rfind("DATA", 0), 0u) << answers.back();
  EXPECT_TRUE(Boxes.empty()) << Boxes.front();
}

TEST_F(DdeLinkServer, ACopyPutsTheLinkRecordAndTheTextsWithoutTheLastTab) {
  TableViewReload(report);
  TableViewSelectAll(report);
  SendMessageA(Main()->HWnd, kMsgAppCommand, cmReportCopyLink, reinterpret_cast<LPARAM>(report));
  ASSERT_TRUE(OpenClipboard(nullptr));
  auto bytes = [](UINT format) {
    HANDLE data = GetClipboardData(format);
    std::string copy;
    if (data) {
      const char* p = static_cast<const char*>(GlobalLock(data));
      copy.assign(p, GlobalSize(data));
      GlobalUnlock(data);
    }
    return copy;
  };
  const std::string link = bytes(RegisterClipboardFormatA("LINK"));
  const std::string text = bytes(CF_TEXT);
  const std::string wide = bytes(CF_UNICODETEXT);
  CloseClipboard();
  EXPECT_EQ(link, std::string("LVW\0", 4) + AnsiOf("Оборотная ведомость 51") + std::string("\0r1c1:r5c4\0\0", 12));
  const std::string rows = AnsiOf("Касса\tr0c1\tr0c2\tr0c3|r1c0\ta b\tr1c2\tr1c3|r2c0\tr2c1\tr2c2|r3c0\tr3c1\t\tr3c3|") +
                           "r4c0\tr4c1\tr4c2\tr4c3|";
  std::string expected = rows;
  for (char& c : expected) if (c == '|') c = '\r';
  EXPECT_EQ(text.substr(0, text.find('\0')), expected);
  std::wstring expectedWide;
  for (char c : rows) {
    if (c == '|') expectedWide += L"\r\n";
    else {
      wchar_t w = 0;
      MultiByteToWideChar(CP_ACP, 0, &c, 1, &w, 1);
      expectedWide += w;
    }
  }
  std::wstring got(reinterpret_cast<const wchar_t*>(wide.data()), wide.size() / sizeof(wchar_t));
  EXPECT_EQ(got.substr(0, got.find(L'\0')), expectedWide);
}

// The outside calculator's question is answered by the main window only,
// with 0x33 in the high word.
MSG Answer;
LRESULT CALLBACK RecordAnswer(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == LVWM_ANSWER) Answer = MSG{window, message, wParam, lParam, 0, {}};
  return DefWindowProcA(window, message, wParam, lParam);
}

TEST_F(DdeLinkServer, TheMainWindowAnswersTheCalculatorsQuestion) {
  CalculatorUnitInit();  // the program block runs it at start
  ASSERT_NE(LVWM_ASK, 0u);
  ASSERT_NE(LVWM_ANSWER, 0u);
  Answer = {};
  HWND asking = CreateWindowA("STATIC", "", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(asking, nullptr);
  SetWindowLongPtrA(asking, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&RecordAnswer));
  PostMessageA(Main()->HWnd, LVWM_ASK, reinterpret_cast<WPARAM>(asking), 0);
  ASSERT_TRUE(PumpUntil([] { return Answer.message != 0; }, 10000));
  EXPECT_EQ(Answer.wParam, reinterpret_cast<WPARAM>(Main()->HWnd));
  EXPECT_EQ(Answer.lParam, LPARAM(MAKELPARAM(0, 0x33)));
  DestroyWindow(asking);
}

}  // namespace
