// The session's private folder: the temporary folder, a lock left by a
// session that is gone removed with one box, and a live session of another
// process never robbed of its lock file.
#include "core/utf8_text_stream.h"
#include "db/engine/bde_engine.h"
#include "db/engine/bde_session.h"
#include "tests/db/db_fixture.h"

using namespace db_test;

namespace {

class Session : public DbTest {
 protected:
  // Makes folder the temporary (and so the private) folder for a while.
  void UseTemp(const std::string& temp) {
    char old[MAX_PATH] = {};
    GetEnvironmentVariableA("TMP", old, MAX_PATH);
    savedTemp = old;
    SetEnvironmentVariableA("TMP", temp.c_str());
    SetEnvironmentVariableA("TEMP", temp.c_str());
  }
  void TearDown() override {
    if (!savedTemp.empty()) {
      SetEnvironmentVariableA("TMP", savedTemp.c_str());
      SetEnvironmentVariableA("TEMP", savedTemp.c_str());
    }
    db = 0;  // the session ended in the test took its handle along
    DbTest::TearDown();
  }
  std::string savedTemp;
};

}  // namespace

TEST_F(Session, ThePrivateFolderIsTheTemporaryFolder) {
  char tmp[MAX_PATH] = {};
  GetTempPathA(MAX_PATH, tmp);
  std::string expected = tmp;
  expected.pop_back();
  EXPECT_EQ(SessionPrivateFolder().Str(), expected);
  EXPECT_TRUE(FileExists(expected + "\\PDOXUSRS.LCK"));
}

TEST_F(Session, ALockLeftByAnEndedSessionIsRemovedWithOneBox) {
  std::string stale = FreshFolder("stale");
  // an earlier session of this program still holds the folder
  hBdeSession old = 0;
  ASSERT_EQ(Bde().BdeStartSession("Old", &old, nullptr), BDE_OK);
  ASSERT_EQ(Bde().BdeSetPrivateDir(stale.c_str()), BDE_OK);
  HANDLE paradoxLock = CreateFileA((stale + "\\PARADOX.LCK").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  CloseHandle(paradoxLock);
  UseTemp(stale);
  ASSERT_TRUE(InitDatabaseSession());
  EXPECT_EQ(SessionPrivateFolder().Str(), stale);
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0].Style & 0xF0, UINT(MB_ICONINFORMATION));
  EXPECT_NE(Boxes[0].Text.find("PDOXUSRS.LCK & PARADOX.LCK"), std::string::npos) << Boxes[0].Text;
  EXPECT_NE(Boxes[0].Text.find(stale), std::string::npos);
  EXPECT_FALSE(FileExists(stale + "\\PARADOX.LCK"));
}

TEST_F(Session, AnotherLiveProcessNeverLosesItsPrivateFolder) {
  std::string shared = FreshFolder("shared_tmp");
  std::string data = FreshFolder("data");
  Peer peer;
  ASSERT_EQ(peer.Start(data, "PEER", shared), "0 ready");
  ASSERT_EQ(peer.Ask("private"), "0 " + shared);
  UseTemp(shared);
  ASSERT_TRUE(InitDatabaseSession());
  EXPECT_EQ(SessionPrivateFolder().Str(), "C:\\");
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0].Caption, Utf8ToAnsi("Выбор папки базы данных"));
  EXPECT_EQ(Boxes[0].Text.rfind(Utf8ToAnsi("Личная папка ") + shared, 0), 0u) << Boxes[0].Text;
  EXPECT_TRUE(FileExists(shared + "\\PDOXUSRS.LCK"));
  // the peer goes on with its folder and its locks
  EXPECT_EQ(peer.Ask("private"), "0 " + shared);
}
