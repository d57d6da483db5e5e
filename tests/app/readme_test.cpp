// The README tells a person every switch word the command line takes: a
// switch the parser learns and the README does not name is a switch nobody
// can find. What it tells of the running program is the program's: its
// menu paths, the buttons and windows it names, its examples.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/command_switches.h"
#include "app/office_detection.h"
#include "core/utf8_text_stream.h"
#include "tests/app/menu_paths.h"
#include "tests/app/running_program.h"

namespace {

// A file of the source tree, read through Wine's drive of the root.
std::string ReadSourceFile(const std::string& relative) {
  std::string path = std::string("Z:") + LV_SOURCE_DIR + "/" + relative;
  for (char& c : path)
    if (c == '/') c = '\\';
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

TEST(Readme, NamesEverySwitchWordBlankVerbAndExportList) {
  const std::string readme = ReadSourceFile("README.md");
  ASSERT_FALSE(readme.empty());
  for (const char* word : kSwitchWords)
    EXPECT_NE(readme.find(std::string("/") + word), std::string::npos) << word;
  for (const char* verb : kBlankVerbWords)
    EXPECT_NE(readme.find(std::string("/") + kSwitchBlankVerb + verb + "="), std::string::npos) << verb;
  EXPECT_NE(readme.find(std::string("/") + kSwitchExport + kExportBlankListName + "="), std::string::npos);
  EXPECT_NE(readme.find(std::string(".LVX=")), std::string::npos);
}

namespace {

// The parts of each "A → B" menu path the text quotes, in code page 1251.
std::vector<std::vector<std::string>> QuotedMenuPaths(const std::string& text) {
  const std::string arrow = " → ";
  std::vector<std::vector<std::string>> paths;
  for (size_t open = text.find('"'); open != std::string::npos; open = text.find('"', open + 1)) {
    const size_t close = text.find('"', open + 1);
    if (close == std::string::npos) break;
    // A quote may run over a line break.
    std::string quoted;
    for (char c : text.substr(open + 1, close - open - 1)) {
      const bool blank = std::isspace(static_cast<unsigned char>(c)) != 0;
      if (!blank)
        quoted += c;
      else if (!quoted.empty() && quoted.back() != ' ')
        quoted += ' ';
    }
    const std::string ellipsis = "…";  // the menu's "..."
    if (quoted.size() > ellipsis.size() && quoted.compare(quoted.size() - ellipsis.size(), ellipsis.size(), ellipsis) == 0)
      quoted.resize(quoted.size() - ellipsis.size());
    open = close;
    if (quoted.find(arrow) == std::string::npos) continue;
    std::vector<std::string> parts;
    for (size_t from = 0;;) {
      const size_t at = quoted.find(arrow, from);
      parts.push_back(Utf8ToAnsi(quoted.substr(from, at == std::string::npos ? std::string::npos : at - from)));
      if (at == std::string::npos) break;
      from = at + arrow.size();
    }
    paths.push_back(parts);
  }
  return paths;
}

class ReadmeOfTheProgram : public RunningProgram {};

}  // namespace

TEST_F(ReadmeOfTheProgram, ItsMenuPathsButtonsWindowsAndExamplesAreTheProgramsOwn) {
  const std::string readme = ReadSourceFile("README.md");
  ASSERT_FALSE(readme.empty());
  // Every menu path it quotes leads to an item (the office exports only
  // where the office suite is there).
  std::vector<std::string> known;
  menu_paths::CollectMenuPaths(GetMenu(Main()->HWnd), "", "|", known);
  const auto paths = QuotedMenuPaths(readme);
  EXPECT_GE(paths.size(), 8u);
  for (const auto& path : paths) {
    const std::string joined = menu_paths::Joined(path, "|");
    if (joined.find("OpenOffice") != std::string::npos && !IsOOCalcAvailable()) continue;
    EXPECT_NE(std::find(known.begin(), known.end(), joined), known.end()) << AnsiToUtf8(joined);
  }
  // The transaction dialog is written with its OK button.
  EXPECT_NE(readme.find("\"" + AnsiToUtf8(LoadResString(12130).Str()) + "\" writes it"), std::string::npos);
  // Enter on an account: the windows the choice names.
  for (uint16_t choice : {14467, 14468, 14469, 14470, 14471})
    EXPECT_NE(readme.find("\"" + AnsiToUtf8(LoadResString(choice).Str()) + "\""), std::string::npos) << choice;
  // The blank verbs with drive paths read as it says: OPEN takes the whole
  // text after "=", DUMPALL its two names in parentheses.
  const size_t open = readme.find("/BLW:OPEN=C:");
  ASSERT_NE(open, std::string::npos);
  TBlankVerb opened;
  ASSERT_TRUE(ParseBlankVerb(ShortStr(readme.substr(open + 5, readme.find('`', open) - open - 5)), opened));
  EXPECT_EQ(opened.Verb, kVerbOpen);
  EXPECT_EQ(opened.File.Str(), "C:\\BLANKS\\PKO.BLW");
  const size_t example = readme.find("/BLW:DUMPALL=(");
  ASSERT_NE(example, std::string::npos);
  const std::string word = readme.substr(example + 5, readme.find('`', example) - example - 5);
  TBlankVerb verb;
  ASSERT_TRUE(ParseBlankVerb(ShortStr(word), verb));
  EXPECT_EQ(verb.Verb, kVerbDumpAll);
  EXPECT_EQ(verb.File.Str(), "C:\\BLANKS\\PKO.BLW");
  EXPECT_EQ(verb.Part.Str(), "C:\\OUT\\PKO.XML");
}
