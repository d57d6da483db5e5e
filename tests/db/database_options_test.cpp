// The network options of section Net: values a user may have edited badly
// fall back to their defaults, RefreshTime is kept in milliseconds and
// written back in seconds, and the keys that are only read stay unwritten.
#include <gtest/gtest.h>

#include <string>

#include "core/app_ini.h"
#include "db/database_services.h"
#include "db/events/event_waits.h"
#include "tests/db/db_fixture.h"

namespace {

// No database session is needed here: the options live in globals and in an INI file of the test's
// own.
class DatabaseOptions : public ::testing::Test {
 protected:
  void SetUp() override {
    // A full path is needed, as the profile functions look for a bare file name in the Windows
    // folder.
    file = db_test::FreshFolder("net_options") + "\\LVW.INI";
    NetworkOptions = TNetworkOptions{};
  }
  void TearDown() override {
    NetworkOptions = TNetworkOptions{};
    // Reading the options also sets the event service's lock wait, so it is put back for the tests
    // that follow.
    EventWaits.LockWaitMs = TNetworkOptions{}.LockWaitTime;
  }
  // A null value removes the key.
  void Set(const char* key, const char* value) { WritePrivateProfileStringA("Net", key, value, file.c_str()); }
  std::string Get(const char* key) {
    char value[64] = {};
    // The default text tells a missing key from one with an empty value.
    GetPrivateProfileStringA("Net", key, "<none>", value, sizeof value, file.c_str());
    return value;
  }
  std::string file;
};

TEST_F(DatabaseOptions, RefreshTimeIsKeptInMillisecondsAndWrittenBackInSeconds) {
  Set("RefreshTime", "15");
  ReadDbOptions(ShortStr(file));
  EXPECT_EQ(NetworkOptions.RefreshTime, 15000u);
  // The key is removed first, so the "15" found below can only come from WriteDbOptions.
  Set("RefreshTime", nullptr);
  WriteDbOptions(ShortStr(file));
  EXPECT_EQ(Get("RefreshTime"), "15");
  EXPECT_EQ(Get("LockWaitTime"), "<none>") << "only read";
  EXPECT_EQ(Get("SmartUpdate"), "<none>") << "only read";
}

TEST_F(DatabaseOptions, ValuesOutOfTheirBoundsGiveTheDefaults) {
  struct Case {
    const char* Key;
    const char* Value;
    // A pointer to member lets one loop check different options.
    uint32_t TNetworkOptions::*Field;
    uint32_t Expected;
  };
  // The accepted refresh times run from 1 to 86400 seconds, one day. Multiplied in 32 bits,
  // 4294968 seconds would wrap round to 704 milliseconds and look valid.
  const Case cases[] = {
      {"RefreshTime", "0", &TNetworkOptions::RefreshTime, 15000},
      {"RefreshTime", "-3", &TNetworkOptions::RefreshTime, 15000},
      {"RefreshTime", "4294968", &TNetworkOptions::RefreshTime, 15000},  // more milliseconds than 32 bits hold
      {"RefreshTime", "86401", &TNetworkOptions::RefreshTime, 15000},
      {"RefreshTime", "1", &TNetworkOptions::RefreshTime, 1000},
      {"RefreshTime", "86400", &TNetworkOptions::RefreshTime, 86400000},
      {"LockWaitTime", "0", &TNetworkOptions::LockWaitTime, 200},
      {"LockWaitTime", "-1", &TNetworkOptions::LockWaitTime, 200},
      {"LockWaitTime", "60001", &TNetworkOptions::LockWaitTime, 200},
      {"LockWaitTime", "1", &TNetworkOptions::LockWaitTime, 1},
  };
  for (const Case& c : cases) {
    // The reset keeps a value read by the previous case from passing as this one's result.
    NetworkOptions = TNetworkOptions{};
    Set(c.Key, c.Value);
    ReadDbOptions(ShortStr(file));
    EXPECT_EQ(NetworkOptions.*c.Field, c.Expected) << c.Key << "=" << c.Value;
    // Removing the key leaves each case alone in the section.
    Set(c.Key, nullptr);
  }
  Set("LockWaitTime", "350");
  ReadDbOptions(ShortStr(file));
  EXPECT_EQ(EventWaits.LockWaitMs, 350u) << "the event service waits as the option says";
}

}  // namespace
