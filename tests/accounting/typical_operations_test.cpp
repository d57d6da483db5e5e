// The typical-operations loader, the choice rows and the look-ups.
#include <gtest/gtest.h>

#include <windows.h>

#include <fstream>
#include <random>

#include "accounting/typical_operations.h"
#include "core/code_page.h"
#include "tests/core/cp1251.h"
#include "tests/accounting/waiter_totals.h"

namespace {

// The first tests here feed text straight to LoadTypicalOperationsText and compare the sorted list
// with expected blocks, line numbers and byte positions, or with the rows TypicalOperationRows
// builds from it. The folder tests go the longer way: the fixture writes files in the OEM code
// page, LoadTypicalOperationsFromFolder fills the program-wide list, and the look-ups read that
// list. Messages of a folder load reach the fixture through a global pointer that has to be set
// before the load and cleared before the fixture goes. The last test loads randomly edited text
// and checks only the rules that hold for any input.
struct TExpected {
  const char* Name;
  // Lines count from 1, and LineCount is LastLine - FirstLine. A block without its end line has
  // LastLine equal to FirstLine and a LineCount of 0, however much text follows it.
  int FirstLine, LastLine, LineCount;
  bool Unclosed;
  // 0 for a block opened by ОПЕРАЦИЯ, 1 for one opened by ПОДОПЕРАЦИЯ.
  int Kind;
  // Expected true in the rows that name no program and false in the one that does.
  bool TextOnly;
  const char* Program;
  const char* Help;
};

struct TLoaderCase {
  const char* What;
  const char* Text;
  std::vector<TExpected> Operations;  // in name order
};

// The report hook is set to a plain function, which can carry no fixture pointer, so the target is
// kept here. While it is null, messages are dropped.
std::vector<ShortStr>* CapturedMessages = nullptr;
void CaptureMessage(const ShortStr& text) {
  if (CapturedMessages) CapturedMessages->push_back(text);
}

TEST(TypicalOperationsLoader, BlocksOfAFile) {
  const TLoaderCase cases[] = {
      {"bracket group and levels",
       "ОПЕРАЦИЯ <  ?kassa.hlp#12 , prog1 ,, prog2 > Касса : Приход  \r\nДебет;\r\nКОНЕЦ\r\n",
       {{"Касса : Приход", 1, 3, 2, false, 0, false, "prog2", "kassa.hlp#12"}}},
      {"empty or unclosed brackets kept", "ОПЕРАЦИЯ A <> B\nКОНЕЦ\nОПЕРАЦИЯ C < D\nКОНЕЦ\n",
       {{"A <> B", 1, 2, 1, false, 0, true, "", ""}, {"C < D", 3, 4, 1, false, 0, true, "", ""}}},
      {"second header before the end", "ОПЕРАЦИЯ Первая\nx\nПОДОПЕРАЦИЯ Вторая\nКОНЕЦ\n",
       {{"Вторая", 3, 4, 1, false, 1, true, "", ""}, {"Первая", 1, 1, 0, true, 0, true, "", ""}}},
      {"end lines outside blocks, unclosed at the end", "КОНЕЦ\nОПЕРАЦИЯ Z\r\rКОНЕЦ\r\nКОНЕЦ\nОПЕРАЦИЯ Y\nx",
       {{"Y", 6, 6, 0, true, 0, true, "", ""}, {"Z", 2, 4, 2, false, 0, true, "", ""}}},
      {"keywords as whole words, case counts, comments skipped",
       "операция a\nОПЕРАЦИЯX b\n// ОПЕРАЦИЯ c\n /* x */ ОПЕРАЦИЯ d\x1a  КОНЕЦ;\n",
       {{"d", 4, 5, 1, false, 0, true, "", ""}}},
      {"a duplicate name keeps the first", "ОПЕРАЦИЯ A\nКОНЕЦ\nПОДОПЕРАЦИЯ A\nКОНЕЦ\n",
       {{"A", 1, 2, 1, false, 0, true, "", ""}}},
  };
  for (const TLoaderCase& c : cases) {
    SCOPED_TRACE(c.What);
    TTypicalOperationList list;
    std::vector<ShortStr> messages;
    // The true after the kinds goes with text already in code page 1251. The next test passes
    // false with OEM bytes.
    LoadTypicalOperationsText(list, Cp1251(c.Text), "C:\\OPS\\A.TOP", kTopProgramReload, true, &messages);
    // The loop below indexes the expected rows by the list's positions, so a longer list must stop
    // the test here rather than read past them.
    ASSERT_EQ(list.Count(), int(c.Operations.size()));
    for (int i = 0; i < list.Count(); ++i) {
      const TExpected& e = c.Operations[std::size_t(i)];
      const TTypicalOperation& o = *list.At(i);
      EXPECT_EQ(o.Name, Cp1251(e.Name));
      EXPECT_EQ(o.FirstLine, e.FirstLine);
      EXPECT_EQ(o.LastLine, e.LastLine);
      EXPECT_EQ(o.LineCount, e.LineCount);
      EXPECT_EQ(o.Unclosed, e.Unclosed);
      EXPECT_EQ(o.Kind, e.Kind);
      EXPECT_EQ(o.TextOnly, e.TextOnly);
      EXPECT_EQ(o.ProgramFile, e.Program);
      EXPECT_EQ(o.HelpRef, e.Help);
      EXPECT_EQ(o.SourceFile, "C:\\OPS\\A.TOP");
    }
  }
}

TEST(TypicalOperationsLoader, PositionsLineEndsAndCodePage) {
  // Code page 866 on disk; each kind of line end; the body starts after
  // the header's line end.
  std::string text = Cp1251("ОПЕРАЦИЯ Приход\r\nx\rКОНЕЦ\n\nПОДОПЕРАЦИЯ Б\x1a") + std::string(300, 'y') + "\n" +
                     Cp1251("КОНЕЦ");
  // The conversion works in place and keeps the length, so byte positions worked out on the 1251
  // text still hold.
  AnsiToOemBytes(text.data(), text.size());
  TTypicalOperationList list;
  std::vector<ShortStr> messages;
  LoadTypicalOperationsText(list, text, "F", kTopProgramReload, false, &messages);
  ASSERT_EQ(list.Count(), 2);
  const TTypicalOperation* income = list.Find(Cp1251("Приход"));
  ASSERT_NE(income, nullptr);
  // The header has 8 + 1 + 6 = 15 letters and blanks, and "\r\n" adds 2, so the body starts at
  // byte 17.
  EXPECT_EQ(income->TextPosition, 17);
  EXPECT_EQ(income->LastLine, 3);
  const TTypicalOperation* second = list.Find(Cp1251("Б"));
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->FirstLine, 5);
  EXPECT_EQ(second->TextPosition, int(text.find('y')));
  EXPECT_EQ(second->LastLine, 7);
  EXPECT_TRUE(messages.empty());

  // Only the kinds asked for are collected; the other kind still closes an
  // open block.
  TTypicalOperationList firstOnly;
  // B's header ends A although B is not collected, and B's end line does not reach back to close
  // A. The null message list is allowed: A's missing end is then just flagged on the operation.
  LoadTypicalOperationsText(firstOnly, Cp1251("ОПЕРАЦИЯ A\nПОДОПЕРАЦИЯ B\nКОНЕЦ\n"), "F", kTopFirstKind, true, nullptr);
  ASSERT_EQ(firstOnly.Count(), 1);
  EXPECT_TRUE(firstOnly.At(0)->Unclosed);
}

TEST(TypicalOperationsLoader, ChoiceRowsByLevels) {
  TTypicalOperationList list;
  LoadTypicalOperationsText(list,
                            Cp1251("ОПЕРАЦИЯ Банк : Приход : Наличные\nКОНЕЦ\nОПЕРАЦИЯ Банк:Расход\nКОНЕЦ\n"
                                   "ОПЕРАЦИЯ банк\nКОНЕЦ\nОПЕРАЦИЯ Аванс\nКОНЕЦ\nПОДОПЕРАЦИЯ Банк : Скрытая\nКОНЕЦ\n"),
                            "C:\\A.TOP", kTopBothKinds, true, nullptr);
  // Flattens rows for comparison: "/" marks a folder and "|" ends each row, so no rows give an
  // empty string.
  const auto texts = [](const std::vector<TTypicalOperationEntry>& rows) {
    std::string all;
    for (const auto& row : rows) all += row.Text + (row.IsFolder ? "/" : "") + "|";
    return all;
  };
  // The two names under "Банк" give one folder row. "банк" stays a row of its own, since levels
  // are compared with case, and the ПОДОПЕРАЦИЯ block is left out by its kind.
  EXPECT_EQ(texts(TypicalOperationRows(list, kTopFirstKind, "", 1, "")), Cp1251("Аванс|Банк/|банк|"));
  // Rows below the first level carry the whole path, with " : " between levels even where the
  // header had a bare colon, as in "Банк:Расход".
  EXPECT_EQ(texts(TypicalOperationRows(list, kTopFirstKind, "", 2, Cp1251("Банк"))),
            Cp1251("Банк : Приход/|Банк : Расход|"));
  EXPECT_EQ(texts(TypicalOperationRows(list, kTopBothKinds, "", 2, Cp1251("Банк"))),
            Cp1251("Банк : Приход/|Банк : Расход|Банк : Скрытая|"));
  // An empty file name puts no limit on the source; a given one keeps that file's operations. The
  // comparison ignores case, as the "c:\a.top" query below finds what was loaded as "C:\A.TOP".
  EXPECT_EQ(texts(TypicalOperationRows(list, kTopBothKinds, "c:\\b.top", 1, "")), "");
  const auto rows = TypicalOperationRows(list, kTopFirstKind, "c:\\a.top", 3, Cp1251("Банк : Приход"));
  ASSERT_EQ(rows.size(), 1u);
  // Index points into the list, which is how a chosen row leads back to its operation.
  EXPECT_EQ(list.At(rows[0].Index)->Name, Cp1251("Банк : Приход : Наличные"));
}

class TypicalOperationsFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    // The process id keeps test processes running side by side out of each other's folder.
    // GetTempPathA's result already ends in a backslash.
    Folder = std::string(temp) + "lv_top_" + std::to_string(GetCurrentProcessId());
    CreateDirectoryA(Folder.c_str(), nullptr);
    TypicalOperationHooks.ReportMessage = CaptureMessage;
    CapturedMessages = &Messages;
  }
  // The files go first because RemoveDirectoryA removes an empty folder only. The list is loaded
  // last, when the files are gone and the hook is cleared, so the operations of this test do not
  // stay in the program-wide list and nothing is reported into a fixture that is ending.
  void TearDown() override {
    for (const std::string& name : Written) DeleteFileA(name.c_str());
    RemoveDirectoryA(Folder.c_str());
    TypicalOperationHooks.ReportMessage = nullptr;
    CapturedMessages = nullptr;
    LoadTypicalOperationsFromFolder(Folder);
  }
  std::string Write(const char* name, const char* utf8) {
    const std::string path = Folder + "\\" + name;
    std::string bytes = Cp1251(utf8);
    AnsiToOemBytes(bytes.data(), bytes.size());
    // Binary mode keeps each "\n" a single byte. The temporary stream is closed at the end of the
    // statement, so the file is complete before a load reads it.
    std::ofstream(path, std::ios::binary) << bytes;
    Written.push_back(path);
    return path;
  }
  std::string Folder;
  std::vector<std::string> Written;
  std::vector<ShortStr> Messages;
};

TEST_F(TypicalOperationsFolder, ProgramListLookupsAndDuplicates) {
  Write("ONE.TOP", "ОПЕРАЦИЯ Общая\nКОНЕЦ\nОПЕРАЦИЯ Первая\nx\nКОНЕЦ\nОПЕРАЦИЯ Открытая\n");
  Write("TWO.TOP", "\n\nОПЕРАЦИЯ Общая\nКОНЕЦ\n");
  const std::string other = Write("OTHER.TXT", "ОПЕРАЦИЯ Чужая\nКОНЕЦ\n");
  LoadTypicalOperationsFromFolder(Folder);
  ASSERT_EQ(TypicalOperationFileCount(), 2);
  EXPECT_EQ(TypicalOperationCount(), 3);
  // The order of the two files is taken from the loader, not assumed: the shared operation must
  // come from whichever is first, and the duplicate's message must name the other.
  const std::string first = TypicalOperationFiles()[0], second = TypicalOperationFiles()[1];
  const TTypicalOperation* shared = TypicalOperations()->Find(Cp1251("Общая"));
  ASSERT_NE(shared, nullptr);
  EXPECT_EQ(shared->SourceFile, first);

  // The unclosed block and the duplicate are reported, naming their files.
  std::vector<std::string> texts;
  for (const ShortStr& m : Messages) texts.push_back(m.Str());
  EXPECT_EQ(std::count_if(texts.begin(), texts.end(),
                          [&](const std::string& t) {
                            return t.find(Cp1251("Открытая")) != std::string::npos && t.find("ONE.TOP") != std::string::npos;
                          }),
            1);
  EXPECT_EQ(std::count_if(texts.begin(), texts.end(),
                          [&](const std::string& t) {
                            return t.find(Cp1251("Общая")) != std::string::npos && t.find(second) != std::string::npos;
                          }),
            1);
  EXPECT_EQ(texts.size(), 2u);

  // Look-ups by line (paths compared upper-cased) and by name.
  const std::string one = Folder + "\\ONE.TOP";
  std::string lower = one;
  for (char& c : lower) c = char(tolower(static_cast<unsigned char>(c)));
  const TTypicalOperation* at = FindTypicalOperationAt(lower, 4, nullptr);
  ASSERT_NE(at, nullptr);
  EXPECT_EQ(at->Name, Cp1251("Первая"));
  EXPECT_EQ(FindTypicalOperationAt(one, 6, nullptr), TypicalOperations()->Find(Cp1251("Открытая")));
  EXPECT_EQ(FindTypicalOperationAt(one, 7, nullptr), nullptr);
  // ONE.TOP is already in the program-wide list, and for such a file the call returns null, here
  // even with the path in lower case.
  EXPECT_EQ(LoadTypicalOperationsOfFile(lower), nullptr);

  std::string path;
  int line = 0;
  // With an empty path the program-wide list is searched, and path and line come back filled in.
  EXPECT_TRUE(FindTypicalOperationByName(Cp1251("Первая"), path, line));
  EXPECT_EQ(path, one);
  EXPECT_EQ(line, 3);
  path = other;
  // A path given on entry confines the search to that file, even one outside the program-wide
  // list. A name missing there fails with line -1, though the list has it.
  EXPECT_TRUE(FindTypicalOperationByName(Cp1251("Чужая"), path, line));
  EXPECT_EQ(path, other);
  EXPECT_EQ(line, 1);
  path = other;
  EXPECT_FALSE(FindTypicalOperationByName(Cp1251("Первая"), path, line));
  EXPECT_EQ(line, -1);

  // Only the length is compared, because the order of the names is not fixed. Both names have 7
  // letters, so the cut at 10 leaves one name and "..." either way.
  EXPECT_EQ(TypicalOperationFileNames(100).size(), std::string("ONE.TOP, TWO.TOP").size());
  EXPECT_EQ(TypicalOperationFileNames(10).substr(7), "...");
}

// Under a main window the program-wide reload shows a waiter per file over
// its size, and none is left when the reload ends.
TEST_F(TypicalOperationsFolder, TheReloadCountsEachFilesBytesInAWaiter) {
  const std::string text = "ОПЕРАЦИЯ Общая\nКОНЕЦ\n";
  Write("ONE.TOP", text.c_str());
  TWaiterTotals waiters;
  ASSERT_TRUE(waiters.Ready);
  LoadTypicalOperationsFromFolder(Folder);
  // The expected total is in bytes on disk: 21 with one byte per letter, where the UTF-8 literal
  // has 39.
  EXPECT_EQ(waiters.Totals(), std::vector<int32_t>{int32_t(Cp1251(text.c_str()).size())});
  EXPECT_TRUE(waiters.NoneLeft());
}

// Mutated files never crash the loader, and what it loads keeps its shape.
TEST(TypicalOperationsLoader, SurvivesMutatedFiles) {
  std::string seed = Cp1251(
      "ОПЕРАЦИЯ <prog, ?help#1> Касса : Приход\r\n  Дебет(\"50\");\r\nКОНЕЦ\r\n"
      "ПОДОПЕРАЦИЯ Б : В : Г\nКОНЕЦ\n/* x */ ОПЕРАЦИЯ <> C\rКОНЕЦ\x1a");
  const std::string pieces[] = {Cp1251("ОПЕРАЦИЯ "), Cp1251("КОНЕЦ"), Cp1251("ПОДОПЕРАЦИЯ"), "<", ">", ":", ",", "?",
                                "\r", "\n", "\x1a", "/*", "*/", std::string(300, 'z')};
  // The fixed seed makes each run produce the same texts, so a failing round can be repeated.
  std::mt19937 random(52);
  for (int round = 0; round < 100000; ++round) {
    std::string text = seed;
    const int edits = 1 + int(random() % 4);
    for (int e = 0; e < edits; ++e) {
      // Earlier edits may have emptied the text, and a remainder by zero must not be taken.
      // Position 0 still suits the insert, erase and resize below.
      const std::size_t at = text.empty() ? 0 : random() % text.size();
      switch (random() % 4) {
        case 0: if (!text.empty()) text[at] = char(random()); break;
        case 1: text.insert(at, pieces[random() % std::size(pieces)]); break;
        case 2: text.erase(at, random() % 16); break;
        default: text.resize(at); break;
      }
    }
    TTypicalOperationList list;
    LoadTypicalOperationsText(list, text, "F", kTopProgramReload, round % 2 == 0, nullptr);
    for (int i = 0; i < list.Count(); ++i) {
      const TTypicalOperation& o = *list.At(i);
      ASSERT_LE(o.FirstLine, o.LastLine);
      ASSERT_EQ(o.LineCount, o.LastLine - o.FirstLine);
      ASSERT_TRUE(!o.Unclosed || o.LineCount == 0);
      ASSERT_LE(o.Name.size(), kTopLineLimit);
      // The position may equal the size: a header that ends the text has an empty body there.
      ASSERT_LE(std::size_t(o.TextPosition), text.size());
      // Strictly ascending names prove both the sort order and that no duplicate got in.
      if (i > 0) ASSERT_LT(list.At(i - 1)->Name, o.Name);
    }
  }
}

}  // namespace
