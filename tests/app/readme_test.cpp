// The README tells a person every switch word the command line takes: a
// switch the parser learns and the README does not name is a switch nobody
// can find.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "app/command_switches.h"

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
