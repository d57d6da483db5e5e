// Loading the engine through the registry and its ordinal table.
#include "tests/bde/bde_fixture.h"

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
}
