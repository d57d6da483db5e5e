// Words, quoted strings and links under the caret, and the file name taken
// at the caret; with mutated lines at every column.
#include <gtest/gtest.h>

#include <random>

#include "editors/caret_links.h"
#include "editors/find_commands.h"
#include "tests/editors/find_test_support.h"

namespace {

class CaretLinksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LoadOutsideModules();  // the typical operation's keyword is a locale text
    saved = SyntaxWordLookup;
    SyntaxWordLookup = [](const ShortStr& word) { return word == Ansi("ЕСЛИ") || word == Ansi("ВЫВОД") ? 1 : 0; };
  }
  void TearDown() override { SyntaxWordLookup = saved; }
  int (*saved)(const ShortStr&) = nullptr;

  struct TLink {
    bool Found;
    std::string File, Routine;
  };
  static TLink Link(const std::string& line, int column) {
    ShortStr file, routine;
    const bool found = LinkAtColumn(column, ShortStr(Ansi(line)), file, routine);
    return {found, Utf8(file.View()), Utf8(routine.View())};
  }
};

TEST_F(CaretLinksTest, StarLinkGetsLvlAndTheRoutineWithoutItsArgumentsAtEveryColumnFromTheStar) {
  const std::string line = R"x(x = *~Calc("mylib", "Total(1, 2)") + 1)x";
  const int star = int(line.find('*')) + 1;
  for (int column = star; column <= int(line.size()); ++column) {
    const TLink link = Link(line, column);
    EXPECT_TRUE(link.Found) << column;
    EXPECT_EQ(link.File, "mylib.LVL") << column;
    EXPECT_EQ(link.Routine, "Total") << column;
  }
  const TLink hash = Link(R"(*#[ "other" ].Name("LIB.LVX", "Proc"))", 5);
  EXPECT_TRUE(hash.Found);
  EXPECT_EQ(hash.File, "LIB.LVX");
  EXPECT_EQ(hash.Routine, "Proc");
}

TEST_F(CaretLinksTest, LinkFormsAndTheirFallbacks) {
  const struct {
    const char* line;
    int column;
    bool found;
    const char* file;
    const char* routine;
  } cases[] = {
      // A star link that does not read ends the search, whatever else is there.
      {R"(*~Calc("lib" ["B"].Proc)", 18, false, "", ""},
      {R"(*~Calc("lib" plain)", 16, false, "", ""},
      // Bracket links: the last name.
      {R"(y = ["LIB"].Outer.Inner)", 8, true, "LIB.LVL", "Inner"},
      {R"(y = ["LIB.LVL"].Single)", 10, true, "LIB.LVL", "Single"},
      // A "(" after the "[" makes it no bracket link; a colon before it a colon link.
      {R"(ЗАПУСК :("Сервис", "Печать"))", 12, true, "Сервис.LVL", "Печать"},
      {R"(ЗАПУСК :("Сервис", "не имя"))", 24, false, "", ""},
      // The typical operation's built-in: "<file>" and the name.
      {R"(ТИПОВАЯ_ОПЕРАЦИЯ("<ЗАРПЛАТА> Начисление"))", 5, true, "ЗАРПЛАТА.TOP", "Начисление"},
      {R"(типовая_операция("Начисление"))", 20, true, "*.TOP", "Начисление"},
      {R"(ТИПОВАЯ_ОПЕРАЦИЯ("<ОПЕР.TOP>Сдача"))", 30, true, "ОПЕР.TOP", "Сдача"},
      // A plain identifier not in the syntax word list.
      {"  Итог = Сумма(а, б)", 11, true, "", "Сумма"},
      {"  ЕСЛИ а ТО", 4, false, "", ""},
      {"  Итог = 12", 11, false, "", ""},
      // A caret on the first character of a word finds no word.
      {"  Итог = Сумма(а, б)", 10, false, "", ""},
      // A quoted string under the caret gives nothing.
      {R"(ВЫВОД("Сумма"))", 10, false, "", ""},
  };
  for (const auto& c : cases) {
    const TLink link = Link(c.line, c.column);
    EXPECT_EQ(link.Found, c.found) << c.line << " @" << c.column;
    EXPECT_EQ(link.File, c.file) << c.line << " @" << c.column;
    EXPECT_EQ(link.Routine, c.routine) << c.line << " @" << c.column;
  }
}

TEST_F(CaretLinksTest, WordsAroundAndBeforeTheCaret) {
  const ShortStr line(Ansi("ab, Сумма_1 +x Ёлка"));
  const struct {
    int column;
    const char* around;
    const char* before;
  } cases[] = {
      {1, "", "ab"},          // the first character of a word
      {2, "ab", "ab"},
      {3, "", "ab"},          // on the separator after it
      {5, "", "Сумма_1"},
      {6, "Сумма_1", "Сумма_1"},
      {14, "", "x"},          // a word of one character is never around
      {16, "", "x"},          // Ё separates: "лка" starts at 17
      {18, "лка", "лка"},
  };
  for (const auto& c : cases) {
    ShortStr around, before;
    WordAround(c.column, line, WordSeparators(), around);
    WordAtOrBefore(c.column, line, WordSeparators(), before);
    EXPECT_EQ(Utf8(around.View()), c.around) << c.column;
    EXPECT_EQ(Utf8(before.View()), c.before) << c.column;
  }
}

TEST_F(CaretLinksTest, QuotedStringsMaskDoubledQuotesAndTheShorterContentWins) {
  EXPECT_EQ(QuoteMask(ShortStr(R"(a "b""c" d)"), '"'), "__(tqqt)__");
  const struct {
    const char* line;
    int column;
    const char* text;
  } cases[] = {
      {R"(x = "say ""hi""" + y)", 8, R"(say "hi")"},
      {R"(x = "abc")", 9, "abc"},             // on the closing quote
      {R"(x = "abc")", 5, ""},                // on the opening quote, nothing before it
      {R"(x = "abc")", 2, ""},                // outside
      {R"("ab 'c' d")", 6, "c"},              // inside both: the shorter
      {R"('a"b'c")", 4, R"(a"b)"},            // equally long: the single-quoted one
  };
  for (const auto& c : cases) {
    ShortStr text;
    QuotedStringAt(c.column, ShortStr(c.line), text);
    EXPECT_EQ(text.Str(), c.text) << c.line << " @" << c.column;
  }
  ShortStr file, word;
  EXPECT_FALSE(PlainWordAt(8, ShortStr(Ansi(R"(x = "сумма")")), file, word));
  EXPECT_TRUE(PlainWordAt(4, ShortStr(Ansi("  сумма")), file, word));
  EXPECT_EQ(Utf8(word.View()), "сумма");
  EXPECT_TRUE(file.Empty());
}

TEST_F(CaretLinksTest, CaretFileNamesLoseSlashesAndKeepWhatIsInAngleBrackets) {
  const struct {
    const char* text;
    const char* name;
  } cases[] = {
      {R"(\\DOCS\NOTES.TXT\)", R"(DOCS\NOTES.TXT)"},
      {"//a/b.txt//", "a/b.txt"},
      {"<ЗАРПЛАТА.TOP>", "ЗАРПЛАТА.TOP"},
      {"see <a> and <b.lvl>", "b.lvl"},
      {"name>", "name"},
      {"\\", ""},  // one character is kept, then dropped as trailing
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(Utf8(CleanCaretFileName(ShortStr(Ansi(c.text))).View()), c.name) << c.text;
}

TEST_F(CaretLinksTest, MutatedLinkLinesReadAtEveryColumnWithoutOverrun) {
  const char* const pieces[] = {"*~", "*#", "[", "]", ".", "(", ")", ":", ",", "\"", "\"\"", "'", " ", "LIB",
                                "Имя", "ТИПОВАЯ_ОПЕРАЦИЯ", "<", ">", "_1", "//", "\t", "\xFF", "!"};
  std::mt19937 random(126);
  for (int round = 0; round < 1500; ++round) {
    std::string line;
    while (line.size() < 255 && random() % 24 != 0) line += pieces[random() % std::size(pieces)];
    if (line.size() > 255) line.resize(255);
    const ShortStr text(line);
    for (int column = 0; column <= int(line.size()) + 2; ++column) {
      ShortStr a, b;
      LinkAtColumn(column, text, a, b);
      ASSERT_LE(a.Length() + b.Length(), 510);
      PlainWordAt(column, text, a, b);
      QuotedStringAt(column, text, a);
      WordAround(column, text, WordSeparators(), a);
      WordAtOrBefore(column, text, WordSeparators(), b);
      ASSERT_LE(int(b.Length()), int(line.size()));
    }
    CleanCaretFileName(text);
  }
}

}  // namespace
