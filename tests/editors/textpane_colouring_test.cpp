// The outside editor's colouring callback: codes of the characters of a
// line by the syntax words, strings, comments and number stretches, the
// block comment state, long lines and mutated lines.
#include <gtest/gtest.h>

#include <fstream>
#include <random>

#include "editors/syntax_words.h"
#include "editors/textpane_colouring.h"
#include "tests/core/cp1251.h"

namespace {

class TextPaneColouringTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char folder[MAX_PATH] = {};
    GetTempPathA(sizeof folder, folder);
    path_ = std::string(folder) + "lv_pane_colours_" + std::to_string(GetCurrentProcessId()) + ".snx";
    std::ofstream(path_, std::ios::binary)
        << Cp1251("[KEYWORDS]\nЕСЛИ\nТО\n[FUNCTIONS]\nСТР\n[SLANG]\nSELECT\n[MACRO]\nНДС\n");
    // A fatal failure in SetUp skips the test body, so no test colours lines without its word
    // list.
    ASSERT_TRUE(LoadSyntaxWords(path_));
  }
  void TearDown() override {
    FreeSyntaxWords();
    DeleteFileA(path_.c_str());
  }
  std::string path_;
};

// One letter per code: 1-9 as digits, D for 100.
std::string Codes(const std::string& line, bool inBlock = false) {
  // The callee gets a bare pointer and writes one code per character, so the buffer must be as
  // long as the line.
  std::vector<uint16_t> codes(line.size(), 0);
  ColourTextPaneLine(line, inBlock, codes.data());
  std::string out;
  // Every code takes one letter, so an expected string lines up with its source text character by
  // character.
  for (uint16_t c : codes) out += c == 100 ? 'D' : char('0' + c);
  return out;
}

// Keywords and functions share 3, macro names give 100. A word not in the list is coded by
// character: in these cases Latin letters give 1, while Cyrillic letters, "_", "?" and a digit
// inside the word give 2, hence "212211". Inside a string, quotes and spaces are 5, slang words 9
// and other words 8, numbers included: the 12 after SELECT is 88, not 66.
TEST_F(TextPaneColouringTest, LineCodesFollowWordsStringsCommentsAndNumbers) {
  struct {
    const char* line;
    const char* codes;
  } cases[] = {
      {"x = \"abc SELECT 12\" // note", "114158885999999588517777777"},
      {"ЕСЛИ Сумма > 12.5 ТО // сумма", "33331222221416666133177777777"},
      {"a//b", "1777"},
      {"a/b", "141"},
      {"*//x", "4441"},  // a slash right after an asterisk starts no comment
      {"НДС+СТР(1)", "DDD4333464"},
      {"1.5E+3;", "6666664"},
      {"12.03.24", "66666666"},
      {"10:30", "66466"},
      {"_a1? $", "212211"},
      {"/* a */ b", "777777711"},
      {"\"a", "58"},
  };
  for (const auto& c : cases) EXPECT_EQ(Codes(Cp1251(c.line)), c.codes) << c.line;
}

TEST_F(TextPaneColouringTest, BlockCommentStateCarriesIntoTheLine) {
  EXPECT_EQ(Codes("still */ x", true), "7777777711");
  EXPECT_EQ(Codes("all comment", true), "77777777777");
  // The opening mark stands inside a string and starts no comment; otherwise the codes from the
  // slash on would be 7.
  EXPECT_EQ(Codes("\"/* no\"", false), "5555885");
}

TEST_F(TextPaneColouringTest, NumberStretchesTakeTheFirstReadingThatSucceeds) {
  // "12.03.24" is taken whole as eight characters, not stopped after "12.03". "10:30" gives only
  // 2, so the colon is coloured as an operator, and "1e5x" stops before the letter. Zero means
  // that no number starts here.
  struct {
    const char* text;
    int length;
  } cases[] = {{"1.5E+3", 6}, {"12.03.24", 8}, {"10:30", 2},      {"1e5x", 3},
               {"7", 1},      {"1e-2", 4},     {"31.12.2024", 10}, {"x1", 0}};
  for (const auto& c : cases) EXPECT_EQ(NumberPrefixLength(c.text), c.length) << c.text;
}

TEST_F(TextPaneColouringTest, CharactersBeyondTheColouredLengthKeepTheStateThere) {
  // The comment starts at 250 and runs to the end at 273, so its 23 characters lie on both sides
  // of position 255.
  const std::string comment = std::string(250, ' ') + "// " + std::string(20, 'x');
  const std::string codes = Codes(comment);
  EXPECT_EQ(codes.size(), comment.size());
  EXPECT_EQ(codes.substr(250), std::string(23, '7'));
  const std::string plain = Codes(std::string(300, 'z'));
  EXPECT_EQ(plain, std::string(300, '1'));
  const std::string string = Codes("\"" + std::string(299, ' '));
  // The string is never closed; its last 300 - 255 = 45 characters keep the string code.
  EXPECT_EQ(string.substr(255), std::string(45, '5'));
}

TEST_F(TextPaneColouringTest, CallbackWritesOverTheWideLineAndRefusesForeignContexts) {
  auto context = NewColourContext();
  std::wstring line = L"ЕСЛИ x";
  TextPaneColourCallback(context.get(), line.data(), 0);
  // The wide line is both input and output: each character is replaced by its code, four keyword
  // letters, then the space and the x.
  EXPECT_EQ(line, std::wstring({3, 3, 3, 3, 1, 1}));
  std::wstring untouched = L"ЕСЛИ";
  // With a null context, or one that points at something else, the callback must return without
  // writing, so the text stays readable.
  TextPaneColourCallback(nullptr, untouched.data(), 0);
  int foreign = 0;
  TextPaneColourCallback(&foreign, untouched.data(), 0);
  EXPECT_EQ(untouched, L"ЕСЛИ");
}

TEST_F(TextPaneColouringTest, MutatedLinesAreColouredWithoutOverrun) {
  std::mt19937 random(44);
  const std::string seeds[] = {Cp1251("ЕСЛИ x = \"SELECT 1\" /* a */ // b"), "1.5E+3 12.03.24 10:30:59", "\"\"/**/"};
  auto context = NewColourContext();
  for (int round = 0; round < 400; ++round) {
    std::string line = seeds[size_t(round) % 3];
    const int edits = 1 + int(random() % 8);
    for (int e = 0; e < edits; ++e) {
      const size_t at = random() % (line.size() + 1);
      if (random() % 2) line.insert(at, 1, char(random() % 256));
      else if (at < line.size()) line.erase(at, 1);
    }
    // In every fiftieth round 300 digits are added, which takes the line past the coloured length.
    if (round % 50 == 0) line += std::string(300, '9');
    // One element more than the line needs: its marker value must survive, which shows that
    // nothing was written past the end.
    std::vector<uint16_t> codes(line.size() + 1, 0xBEEF);
    ColourTextPaneLine(line, (round & 1) != 0, codes.data());
    EXPECT_EQ(codes.back(), 0xBEEF);
    // The buffer was filled with the marker, so a character that was skipped fails here too.
    for (size_t i = 0; i < line.size(); ++i)
      ASSERT_TRUE((codes[i] >= 1 && codes[i] <= 9) || codes[i] == 100) << round;
    std::wstring wide(line.size(), L' ');
    // In code page 1251 one byte gives one character, so the wide buffer has the same length as
    // the line.
    MultiByteToWideChar(1251, 0, line.data(), int(line.size()), wide.data(), int(wide.size()));
    TextPaneColourCallback(context.get(), wide.data(), uint32_t(round));
  }
}

}  // namespace
