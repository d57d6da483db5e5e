// Two work places on one journal: numbers within a date handed out under
// the journal's numbering lock (either kind of table), and a soak of two
// processes posting, inserting, editing and moving transactions on the same
// dates that must end with every transaction kept, the numbers of each date
// distinct and every edit in the stored sums.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "accounting/journal_numbering_lock.h"
#include "db/engine/bde_result.h"
#include "tests/accounting/journal_fixture.h"
#include "tests/soak_length.h"

namespace {

enum class TJournalKind { Paradox, Dbase };

// The tests run on either kind of journal: a fixture of each kind below.
class JournalWorkPlacesTest : public journal_test::JournalTest {
 protected:
    explicit JournalWorkPlacesTest(TJournalKind kind) : Kind(kind) {}
    void SetUp() override
    {
        JournalTest::SetUp();
        if (Kind == TJournalKind::Dbase) {
            journal.reset();
            journal = std::make_unique<THozOpTable>(db, kTableCreateIfMissing | kTableDbase);
            ASSERT_TRUE(journal->Construct());
        }
        savedWait = JournalNumberingWaitMs;
    }
    void TearDown() override
    {
        JournalNumberingWaitMs = savedWait;
        JournalTest::TearDown();
    }
    std::string Table(const char* name) const
    {
        return Kind == TJournalKind::Dbase ? std::string("\"") + name + ".DBF\"" : name;
    }
    // A peer on the folder working on a journal of this test's kind.
    void StartPeer(db_test::Peer& peer, const std::string& user)
    {
        ASSERT_EQ(peer.Start(folder, user, db_test::FreshFolder(user + "_tmp")), "0 ready");
        ASSERT_EQ(peer.Ask("events"), "0 ");
        ASSERT_EQ(peer.Ask(std::string("journalkind ") + (Kind == TJournalKind::Dbase ? "dbase" : "paradox")),
                  "0 ");
    }

    void OneWorkPlaceNumbersADateAtATime();
    // throughServer: through the stand-in server whatever the environment says.
    void TwoWorkPlacesLoseNothing(bool throughServer = false);

    const TJournalKind Kind;
    std::uint32_t savedWait = 0;
};

class ParadoxJournalWorkPlaces : public JournalWorkPlacesTest {
 protected:
    ParadoxJournalWorkPlaces() : JournalWorkPlacesTest(TJournalKind::Paradox) {}
};

class DbaseJournalWorkPlaces : public JournalWorkPlacesTest {
 protected:
    DbaseJournalWorkPlaces() : JournalWorkPlacesTest(TJournalKind::Dbase) {}
};

// The other work place posts on the same date while this one has read the
// date's last number and not yet written its transaction.
namespace numbering_meanwhile {
db_test::Peer* peer = nullptr;
std::string command, answer;
int32_t (*counter)(const ShortStr&, int32_t) = nullptr;
int32_t TakeId(const ShortStr& table, int32_t count)
{
    if (!command.empty()) {
        answer = peer->Ask(command);
        command.clear();
    }
    return counter(table, count);
}
}  // namespace numbering_meanwhile

}  // namespace

// The peer, numbering while this work place holds the date's numbering, is
// kept waiting (here: asked at once, and told no), so the two transactions
// never share a number; the peer's next try follows them.
void JournalWorkPlacesTest::OneWorkPlaceNumbersADateAtATime()
{
    // This process's IDs far from the peer's event table.
    journal_test::NextId = 100000;
    ASSERT_EQ(journal->AppendRecord(Make(day, {{"50", "51", 100}}, "first").get()), kInsertOk);
    db_test::Peer peer;
    StartPeer(peer, "NUMPEER");
    ASSERT_EQ(peer.Ask("numberwait 0"), "0 ");
    ASSERT_EQ(peer.Ask("expect no " + std::to_string(kTextLockedBy)), "0 ");
    numbering_meanwhile::peer = &peer;
    numbering_meanwhile::command = "append " + std::to_string(day) + " peer";
    numbering_meanwhile::counter = TableIdServices.AllocateEventId;
    TableIdServices.AllocateEventId = &numbering_meanwhile::TakeId;
    const int mine = journal->AppendRecord(Make(day, {{"50", "51", 100}}, "mine").get());
    TableIdServices.AllocateEventId = numbering_meanwhile::counter;
    EXPECT_EQ(mine, kInsertOk);
    EXPECT_EQ(numbering_meanwhile::answer.substr(0, 1), std::to_string(kInsertFailed));
    EXPECT_EQ(peer.Ask("append " + std::to_string(day) + " later"), "0 2");
    EXPECT_EQ(Rows("SELECT MCOMMENT, NUMINDATE FROM " + Table("HOZOP") + " ORDER BY NUMINDATE, MCOMMENT"),
              (std::vector<std::string>{"first|0", "mine|1", "later|2"}));
}

namespace {

// The soak's size: rounds per work place (LV_JOURNAL_SOAK_ROUNDS, else 12,
// and 200 at full length under LV_SOAK: about a minute under Wine and
// qemu), and whether the two
// go through the stand-in server (LV_JOURNAL_SOAK_SERVER=1; the server
// variants always do).
struct TSoakOptions {
    int Rounds = 12;
    bool Server = false;
};

TSoakOptions SoakOptionsFromEnvironment()
{
    TSoakOptions options;
    options.Rounds = lvtest::SoakRounds(options.Rounds, 200);
    if (const char* rounds = std::getenv("LV_JOURNAL_SOAK_ROUNDS"); rounds && std::atoi(rounds) > 0)
        options.Rounds = std::atoi(rounds);
    if (const char* server = std::getenv("LV_JOURNAL_SOAK_SERVER"))
        options.Server = std::string(server) == "1";
    return options;
}

// The "append ID" and "edit ID" lines a soaking peer wrote.
struct TSoakLog {
    std::set<int32_t> Appended;
    std::map<int32_t, int> Edits;
};

void ReadSoakLog(const std::string& file, TSoakLog& log)
{
    std::ifstream in(file);
    std::string verb;
    int32_t id = 0;
    while (in >> verb >> id) {
        if (verb == "append")
            log.Appended.insert(id);
        else if (verb == "edit")
            ++log.Edits[id];
    }
}

}  // namespace

// Two processes post, insert in front, edit and move transactions between
// two dates at once: every transaction either wrote is there, no two of a
// date share a number, every posting sits at its transaction's place, and
// each edit (a hundredth onto the first posting) is in the stored sum.
void JournalWorkPlacesTest::TwoWorkPlacesLoseNothing(bool throughServer)
{
    TSoakOptions options = SoakOptionsFromEnvironment();
    options.Server = options.Server || throughServer;
    db_test::ServerProcess server;
    const char* const users[] = {"SOAKA", "SOAKB"};
    db_test::Peer peers[2];
    for (int k = 0; k < 2; ++k) {
        StartPeer(peers[k], users[k]);
        if (options.Server) {
            static int port = 0;
            if (k == 0)
                port = server.Start({folder}, db_test::FreshFolder("soak_server_tmp"));
            ASSERT_NE(port, 0);
            ASSERT_EQ(peers[k].Ask("server " + std::to_string(port) + " 2"), "0 ");
        }
        ASSERT_EQ(peers[k].Ask("numberwait 60000"), "0 ");
    }
    std::string logs[2];
    for (int k = 0; k < 2; ++k) {
        logs[k] = folder + "\\" + users[k] + ".log";
        peers[k].Send("soak " + std::to_string(day) + " " + std::to_string(options.Rounds) + " " + users[k] + " " +
                      logs[k]);
    }
    for (db_test::Peer& peer : peers)
        EXPECT_EQ(peer.Reply().substr(0, 2), "0 ");

    TSoakLog log;
    for (const std::string& file : logs)
        ReadSoakLog(file, log);
    const std::string hozop = Table("HOZOP");
    std::set<int32_t> stored;
    for (const std::string& id : Rows("SELECT OPER_NUMB FROM " + hozop))
        stored.insert(std::stoi(id));
    EXPECT_EQ(stored, log.Appended);
    std::set<std::pair<DayNumber, int>> places;
    for (int32_t id : stored) {
        const std::unique_ptr<TTransactionRecord> transaction = journal->FindTransaction(id);
        ASSERT_TRUE(transaction && transaction->Postings.size() == 1u) << id;
        EXPECT_TRUE(places.insert({transaction->Date, transaction->NumberInDate}).second)
            << id << " shares its number " << transaction->NumberInDate;
        const auto found = log.Edits.find(id);
        const int edits = found == log.Edits.end() ? 0 : found->second;
        const std::string& comment = transaction->Comment;
        EXPECT_EQ(comment.substr(comment.rfind('#') + 1), std::to_string(edits)) << id << " " << comment;
        const TPostingRecord& posting = *transaction->Postings[0];
        EXPECT_EQ(std::make_pair(posting.Date, posting.NumberInDate),
                  std::make_pair(transaction->Date, transaction->NumberInDate))
            << id;
        EXPECT_EQ(posting.Sum, 100 + edits) << id;
    }
}

TEST_F(ParadoxJournalWorkPlaces, ADateIsNumberedByOneWorkPlaceAtATime) { OneWorkPlaceNumbersADateAtATime(); }
TEST_F(DbaseJournalWorkPlaces, ADateIsNumberedByOneWorkPlaceAtATime) { OneWorkPlaceNumbersADateAtATime(); }
TEST_F(ParadoxJournalWorkPlaces, TwoPostingEditingAndNumberingOneDateLoseNothing) { TwoWorkPlacesLoseNothing(); }
TEST_F(DbaseJournalWorkPlaces, TwoPostingEditingAndNumberingOneDateLoseNothing) { TwoWorkPlacesLoseNothing(); }
TEST_F(ParadoxJournalWorkPlaces, TwoPostingEditingAndNumberingOneDateThroughTheServerLoseNothing)
{
    TwoWorkPlacesLoseNothing(true);
}
TEST_F(DbaseJournalWorkPlaces, TwoPostingEditingAndNumberingOneDateThroughTheServerLoseNothing)
{
    TwoWorkPlacesLoseNothing(true);
}

