// The server settings of section Net: read with their defaults and limits,
// written back in their forms, and switched off in the file.
#include <windows.h>

#include <fstream>

#include <gtest/gtest.h>

#include "core/app_ini.h"
#include "db/events/server_client.h"
#include "tests/db/db_fixture.h"

using namespace db_test;

TEST(ServerSettings, AreReadWithTheirLimitsAndWrittenBack) {
  std::string file = FreshFolder("settings") + "\\LVW.INI";
  {
    std::ofstream ini(file);
    ini << "[Net]\nUseServer=ON\nServerIP=192.168.100.200.300.9\nServerPort=4085\nServerVer=2\n";
  }
  ReadServerSettings(file);
  EXPECT_TRUE(ServerSettings.UseServer);
  EXPECT_EQ(ServerSettings.ServerIP.Str(), "192.168.100.200.");  // cut to 16
  EXPECT_EQ(ServerSettings.ServerPort, 4085);
  EXPECT_EQ(ServerSettings.ServerVer, 2);
  WriteServerSettings(file);
  EXPECT_EQ(IniReadString(file, "Net", "ServerIP", "").Str(), "192.168.100.200.");
  SwitchServerOff(file);
  EXPECT_FALSE(ServerSettings.UseServer);
  EXPECT_EQ(IniReadString(file, "Net", "UseServer", "").Str(), "OFF");

  std::string empty = FreshFolder("settings2") + "\\LVW.INI";
  ReadServerSettings(empty);
  EXPECT_FALSE(ServerSettings.UseServer);
  EXPECT_EQ(ServerSettings.ServerIP.Str(), "127.0.0.1");
  EXPECT_EQ(ServerSettings.ServerPort, 85);
  EXPECT_EQ(ServerSettings.ServerVer, 1);
  ServerSettings = TServerSettings{};
}
