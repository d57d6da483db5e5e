// Loading the engine through the registry and its ordinal table.
#include "tests/bde/bde_fixture.h"

#include <string>

using namespace bde_test;

TEST(EngineLoader, BindsEveryEntryByOrdinalFromTheRegisteredFolder) {
  bde::EngineEntries& e = Engine();
  EXPECT_EQ(bde::EngineFolderFromRegistry(), ProgramFolder());
#define CHECK_ENTRY(ord, name, ret, params) EXPECT_NE(e.name, nullptr) << #name " @" #ord;
  BDE_ENTRIES(CHECK_ENTRY)
#undef CHECK_ENTRY
  uint16_t version = 0;
  EXPECT_EQ(e.BdeGetSysVersion(&version), BDE_OK);
  EXPECT_GE(version, 500);
  // The version as people read it: "5.00" and the build's date DD.MM.YYYY.
  BdeSysVersion info{};
  ASSERT_EQ(e.BdeGetSysVersionInfo(&info), BDE_OK);
  EXPECT_EQ(info.version, version);
  EXPECT_STREQ(info.versionText, "5.00");
  const std::string date = info.dateText;
  ASSERT_EQ(date.size(), 10u) << date;
  EXPECT_TRUE(date[2] == '.' && date[5] == '.') << date;
  EXPECT_GE(std::stoi(date.substr(0, 2)), 1);
  EXPECT_LE(std::stoi(date.substr(3, 2)), 12);
  EXPECT_EQ(e.BdeGetSysVersionInfo(nullptr), BDE_INVALIDPARAM);
}
