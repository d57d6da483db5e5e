// The database server's built-ins run by scripts against the stand-in server
// on loopback, beside a second work place: locks refused with the holder's
// name, keys from the client library, the socket service without keys; and
// the engine's date picture and registry settings.
#include "script_services_fixture.h"

#include "db/engine/bde_fields.h"
#include "db/events/server_client.h"
#include "db/events/server_event_table.h"
#include "db/events/server_operations.h"

namespace {

constexpr const char* kSettingsKey = "SOFTWARE\\Borland\\Database Engine\\Settings\\LVTEST";

}  // namespace

class ScriptServer : public ScriptAccounts {
 protected:
  void SetUp() override {
    ScriptAccounts::SetUp();
    EventTable = TServerEventTable::Create(db_, false);
    ASSERT_TRUE(EventTable);
    data_ = folder_ + "\\DATA";
  }
  void TearDown() override {
    peer_.Stop();
    StopServerClient();
    ServerSettings = TServerSettings{};
    server_.Stop();
    EventTable.reset();
    ScriptAccounts::TearDown();
    for (const std::string& folder : temps_) RemoveFolder(folder);
  }
  std::string Temp(const std::string& name) {
    temps_.push_back(TempFolder(("lv_script_server_" + name).c_str()));
    return temps_.back();
  }
  void StartServer(int version) {
    const int port = server_.Start({data_}, Temp("srv"));
    ASSERT_GT(port, 0);
    port_ = port;
    ServerSettings = TServerSettings{true, "127.0.0.1", port, version};
    StartServerClient();
    ASSERT_TRUE(ServerSettings.UseServer);
  }
  // The lines, then the values handed back as texts in that order.
  std::vector<std::string> Out(std::vector<std::string> lines, const std::vector<std::string>& values) {
    lines.insert(lines.begin(), "ОБЪЕКТ(out, ТИП_СТРОКИ)");
    for (const std::string& value : values) lines.push_back("out.ДОБАВИТЬ(В_СТРОКУ(" + value + "))");
    lines.push_back("out.ОТДАТЬ_СПИСОК(\"&out\")");
    return Run(lines);
  }
  std::string data_;
  int port_ = 0;
  db_test::ServerProcess server_;
  db_test::Peer peer_;
  std::vector<std::string> temps_;
};

// Through the client library: a lock the other work place holds is refused
// with its name in the string variable (a granted one leaves the variable
// alone); keys increase; a release answers; the server is in use.
TEST_F(ScriptServer, LocksAndKeysThroughTheClientLibrary) {
  StartServer(2);
  ASSERT_EQ(peer_.Start(data_, "PEER", Temp("peer")), "0 ready");
  ASSERT_EQ(peer_.Ask("server " + std::to_string(port_) + " 2"), "0 ");
  ASSERT_EQ(peer_.Ask("serverlock SHARED 5"), "0 ");
  const std::string yes = Text(TextLogicalTrue), no = Text(TextLogicalFalse);
  EXPECT_EQ(Out({"ok = ИСТИНА", "who = \"-\"", "r = СЕРВЕР_БЛОКИРОВАТЬ(\"SHARED\", 5, ok, who)",
                 "ok2 = ЛОЖЬ", "who2 = \"-\"", "r2 = СЕРВЕР_БЛОКИРОВАТЬ([\"\"], \"OWN\", 1, ok2, who2)",
                 "ok3 = ЛОЖЬ", "r3 = СЕРВЕР_РАЗБЛОКИРОВАТЬ(\"OWN\", 1, ok3)",
                 "k1 = СЕРВЕР_НОВЫЙ_КЛЮЧ(\"HOZOP\", \"HOZOP:OPER_NUMB\")", "k2 = СЕРВЕР_НОВЫЙ_КЛЮЧ(\"HOZOP\")",
                 "k3 = СЕРВЕР_НОВЫЙ_КЛЮЧ([\"\", \"\"], \"HOZOP\")", "u = СЕРВЕР_ИСПОЛЬЗУЕТСЯ"},
                {"r", "ok", "who", "r2", "ok2", "who2", "r3", "ok3", "k1 > 0", "k2 > k1", "k3 > k2", "u"}),
            (std::vector<std::string>{yes, no, "PEER", yes, yes, "-", yes, yes, yes, yes, yes, yes}));
}

// Through the socket service the client library is not there: keys are 0
// and locks fail their call; the server is still in use and keeps query
// results in tables (an empty text asks nothing). Switched off, it is not.
TEST_F(ScriptServer, TheSocketServiceGivesNoKeys) {
  StartServer(1);
  const std::string yes = Text(TextLogicalTrue), no = Text(TextLogicalFalse);
  EXPECT_EQ(Out({"k = СЕРВЕР_НОВЫЙ_КЛЮЧ(\"HOZOP\", \"HOZOP:OPER_NUMB\")", "ok = ЛОЖЬ",
                 "r = СЕРВЕР_БЛОКИРОВАТЬ(\"SHARED\", 5, ok)", "u = СЕРВЕР_ИСПОЛЬЗУЕТСЯ",
                 "s = СЕРВЕР_SQL_В_ТАБЛИЦУ(\"SELECT * FROM HOZOP\", \"RESULT.DB\")",
                 "e = СЕРВЕР_SQL_В_ТАБЛИЦУ(\"\", \"RESULT.DB\")",
                 "d = СЕРВЕР_SQL_В_ТАБЛИЦУ(\"SELECT * FROM HOZOP\", \"RES2\", DBASE)"},
                {"k", "r", "u", "s", "e", "d"}),
            (std::vector<std::string>{"0", no, yes, yes, no, yes}));
  // The server wrote the query's rows into the tables, of the driver asked.
  for (const char* file : {"\\RESULT.DB", "\\RES2.DBF"})
    EXPECT_NE(GetFileAttributesA((data_ + file).c_str()), INVALID_FILE_ATTRIBUTES) << file;
  StopServerClient();
  ServerSettings.UseServer = false;
  EXPECT_EQ(Value("СЕРВЕР_ИСПОЛЬЗУЕТСЯ"), no);
  // Without a database (no event table) the server built-ins fail.
  EventTable.reset();
  EXPECT_FALSE(RunMayFail({"k = СЕРВЕР_НОВЫЙ_КЛЮЧ(\"HOZOP\")"}));
}

// The engine's date picture; registry settings read only as texts.
TEST_F(ScriptServer, EngineDatePictureAndSettings) {
  ShortStr picture;
  BdeDatePicture(EncodeDayNumber(5, 6, 2024), picture);
  EXPECT_EQ(Value("ДАТА_SQL(05.06.2024)"), picture.Str());
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, kSettingsKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  const char text[] = "C:\\IDAPI";
  const DWORD number = 7;
  RegSetValueExA(key, "PATH", 0, REG_SZ, reinterpret_cast<const BYTE*>(text), sizeof text);
  RegSetValueExA(key, "COUNT", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof number);
  // A value of 255 characters fills the text; one longer than the buffer
  // is not read.
  const std::string full(255, 'a'), longer(300, 'b');
  RegSetValueExA(key, "FULL", 0, REG_SZ, reinterpret_cast<const BYTE*>(full.c_str()), DWORD(full.size() + 1));
  RegSetValueExA(key, "LONGER", 0, REG_SZ, reinterpret_cast<const BYTE*>(longer.c_str()), DWORD(longer.size() + 1));
  RegCloseKey(key);
  EXPECT_EQ(Value("ПАРАМЕТР_BDE(\"LVTEST\", \"FULL\")"), full);
  EXPECT_EQ(Value("ПАРАМЕТР_BDE(\"LVTEST\", \"LONGER\")"), "");
  EXPECT_EQ(Value("ПАРАМЕТР_BDE(\"LVTEST\", \"PATH\")"), text);
  EXPECT_EQ(Value("ПАРАМЕТР_BDE(\"LVTEST\", \"COUNT\")"), "");
  EXPECT_EQ(Value("ПАРАМЕТР_BDE(\"LVTEST\", \"NONE\")"), "");
  EXPECT_EQ(Value("ПАРАМЕТР_BDE(\"NOSUCHKEY\", \"PATH\")"), "");
  RegDeleteKeyA(HKEY_LOCAL_MACHINE, kSettingsKey);
}
