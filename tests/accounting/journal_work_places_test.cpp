// Two work places on one journal: numbers within a date handed out under
// the journal's numbering lock (either kind of table), and a soak of two
// processes posting, inserting, editing and moving transactions on the same
// dates that must end with every transaction kept, the numbers of each date
// distinct and every edit in the stored sums.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <atomic>
#include <map>
#include <set>
#include <sstream>
#include <thread>

#include "accounting/data_files.h"
#include "accounting/journal_exchange.h"
#include "accounting/journal_numbering_lock.h"
#include "accounting/program_tables.h"
#include "accounting/transaction_lock.h"
#include "accounting/transaction_records.h"
#include "core/res_text.h"
#include "db/engine/bde_engine.h"
#include "db/engine/bde_result.h"
#include "db/events/server_operations.h"
#include "outside/lvsock/socket_io.h"
#include "tests/accounting/journal_fixture.h"
#include "tests/db/server_wire.h"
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
    void ALoadHoldsTheJournalToItself();
    void ALoadKeepsItsHoldAfterEmptyingTheJournal();
    // throughServer: through the stand-in server whatever the environment says.
    void TwoWorkPlacesLoseNothing(bool throughServer = false);
    void PostingUnderTableLocksAndAKillLeavesEveryTransactionWhole();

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

// A load of the journal has the tables to itself on either kind: while
// another work place has the journal open, the load is refused (the table
// named). So nobody writes into a load that dies half way (here the loader
// would die at the load's third record ID), and the put-back of the next
// start takes no work place's later transactions away.
void JournalWorkPlacesTest::ALoadHoldsTheJournalToItself()
{
    journal_test::NextId = 100000;
    ASSERT_EQ(journal->AppendRecord(Make(day, {{"50", "51", 100}}, "file").get()), kInsertOk);
    const std::string file = db_test::FreshFolder("load_file") + "\\LOADED.DBF";
    ASSERT_TRUE(ExportJournalToTable(ShortStr(file), *journal, false, false));
    db_test::Peer writer, loader;
    StartPeer(writer, "WRITER");
    ASSERT_EQ(writer.Ask("append " + std::to_string(day) + " before"), "0 1");
    StartPeer(loader, "LOADER");
    ASSERT_EQ(loader.Ask("expect ok 24892"), "0 ");
    ASSERT_EQ(loader.Ask("expect ok 11024"), "0 ");  // the engine names the table in use too
    const std::string loaded = loader.Ask("loadjournal " + file + " 3");
    EXPECT_EQ(loaded, "1 ") << "the load ran (or died) while the writer had the journal open";
    if (loaded.empty())
        loader.Kill();
    ASSERT_EQ(writer.Ask("append " + std::to_string(day) + " after").substr(0, 2), "0 ");
    // the next start
    TPlScetTable chart(db, kTableCreateIfMissing);
    TPlOstTable balances(db, kTableCreateIfMissing);
    ASSERT_TRUE(chart.Construct() && balances.Construct());
    PlScetTable = &chart;
    PlOstTable = &balances;
    HozOpTable = journal.get();
    PutBackInterruptedDataLoads();
    PlScetTable = nullptr;
    PlOstTable = nullptr;
    HozOpTable = nullptr;
    EXPECT_EQ(Rows("SELECT MCOMMENT FROM " + Table("HOZOP") + " ORDER BY NUMINDATE"),
              (std::vector<std::string>{"file", "before", "after"}));
}

// The load keeps the journal to itself after it emptied it too: a work
// place that opens the journal's tables while the load reads in the file
// (here the loader is held at its third record ID) is refused, and so
// writes nothing into books the loader's crash leaves half loaded; the
// next start puts the kept journal back whole.
void JournalWorkPlacesTest::ALoadKeepsItsHoldAfterEmptyingTheJournal()
{
    journal_test::NextId = 100000;
    for (int k = 0; k < 3; ++k)
        ASSERT_EQ(journal->AppendRecord(Make(day, {{"50", "51", 100}}, ("file" + std::to_string(k)).c_str()).get()),
                  kInsertOk);
    const std::string file = db_test::FreshFolder("load_file") + "\\LOADED.DBF";
    ASSERT_TRUE(ExportJournalToTable(ShortStr(file), *journal, false, false));
    ASSERT_EQ(Sql("DELETE FROM " + Table("PROVOD")), 0);
    ASSERT_EQ(Sql("DELETE FROM " + Table("HOZOP")), 0);
    ASSERT_EQ(journal->AppendRecord(Make(day, {{"50", "51", 100}}, "kept").get()), kInsertOk);
    // the loader alone has the books
    journal.reset();
    db_test::Peer loader, late;
    StartPeer(loader, "LOADER");
    loader.Send("loadjournal " + file + " 3 pause");
    ASSERT_EQ(loader.Reply(), "2 paused");
    StartPeer(late, "LATE");
    const bool dbase = Kind == TJournalKind::Dbase;
    const std::vector<std::string> tables{dbase ? "HOZOP.DBF" : "HOZOP", dbase ? "PROVOD.DBF" : "PROVOD"};
    for (const std::string& table : tables)
        EXPECT_NE(late.Ask("hold " + table), "0 ") << table << " opened under the load";
    loader.Send("crash");
    loader.Kill();
    // The hold went with the loader: the refusal above was the load's.
    for (const std::string& table : tables) {
        ASSERT_EQ(late.Ask("hold " + table), "0 ") << table;
        ASSERT_EQ(late.Ask("unhold"), "0 ");
    }
    // the next start
    journal = std::make_unique<THozOpTable>(db, kTableCreateIfMissing | (dbase ? kTableDbase : 0));
    ASSERT_TRUE(journal->Construct());
    TPlScetTable chart(db, kTableCreateIfMissing);
    TPlOstTable balances(db, kTableCreateIfMissing);
    ASSERT_TRUE(chart.Construct() && balances.Construct());
    PlScetTable = &chart;
    PlOstTable = &balances;
    HozOpTable = journal.get();
    EXPECT_EQ(PutBackInterruptedDataLoads(), 1);
    PlScetTable = nullptr;
    PlOstTable = nullptr;
    HozOpTable = nullptr;
    ASSERT_EQ(db_test::Boxes.size(), 1u);  // the put-back told, with the copy it came from
    EXPECT_NE(db_test::Boxes[0].Text.find("LDJ"), std::string::npos) << db_test::Boxes[0].Text;
    EXPECT_EQ(Rows("SELECT MCOMMENT FROM " + Table("HOZOP")), (std::vector<std::string>{"kept"}));
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM " + Table("PROVOD")).front(), "1");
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

// What the third work place did, by its "mark ID", "document ID TEXT" and
// "move 0" lines: the marks set or cleared on each transaction, the last
// document it wrote into each, and the moves of the postings' account.
struct TMeddlerLog {
    std::map<int32_t, int> Marks;
    std::map<int32_t, std::string> Documents;
    int Moves = 0;
    int Lines = 0;
};

void ReadMeddlerLog(const std::string& file, TMeddlerLog& log)
{
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string verb, document;
        int32_t id = 0;
        fields >> verb >> id >> document;
        ++log.Lines;
        if (verb == "mark")
            ++log.Marks[id];
        else if (verb == "document")
            log.Documents[id] = document;
        else if (verb == "move")
            ++log.Moves;
    }
}

}  // namespace

// Two processes post, insert in front, edit and move transactions between
// two dates at once, while a third marks them, replaces in their document
// and moves their postings' account: every transaction either wrote is
// there, no two of a date share a number, every posting sits at its
// transaction's place, each edit (a hundredth onto the first posting) is in
// the stored sum, every mark and document the third wrote is in the stored
// row, and every posting stands on the account the third's moves left it
// on.
void JournalWorkPlacesTest::TwoWorkPlacesLoseNothing(bool throughServer)
{
    TSoakOptions options = SoakOptionsFromEnvironment();
    options.Server = options.Server || throughServer;
    db_test::ServerProcess server;
    int serverPort = 0;
    const char* const users[] = {"SOAKA", "SOAKB"};
    db_test::Peer peers[2];
    for (int k = 0; k < 2; ++k) {
        StartPeer(peers[k], users[k]);
        if (options.Server) {
            if (k == 0)
                serverPort = server.Start({folder}, db_test::FreshFolder("soak_server_tmp"));
            ASSERT_NE(serverPort, 0);
            ASSERT_EQ(peers[k].Ask("server " + std::to_string(serverPort) + " 2"), "0 ");
        }
        ASSERT_EQ(peers[k].Ask("numberwait 60000"), "0 ");
    }
    // The third work place marks, replaces in and moves the postings of
    // the transactions the two edit, under the same locks (through the
    // server as the two go).
    db_test::Peer meddler;
    StartPeer(meddler, "MEDDLER");
    if (options.Server)
        ASSERT_EQ(meddler.Ask("server " + std::to_string(serverPort) + " 2"), "0 ");
    std::string logs[2];
    for (int k = 0; k < 2; ++k) {
        logs[k] = folder + "\\" + users[k] + ".log";
        peers[k].Send("soak " + std::to_string(day) + " " + std::to_string(options.Rounds) + " " + users[k] + " " +
                      logs[k]);
    }
    meddler.Send("meddle " + std::to_string(day) + " " + std::to_string(options.Rounds) + " " + folder +
                     "\\MEDDLER.log");
    for (db_test::Peer& peer : peers)
        EXPECT_EQ(peer.Reply().substr(0, 2), "0 ");
    const std::string meddled = meddler.Reply();
    EXPECT_EQ(meddled.substr(0, 2), "0 ");
    // A work place refused by another's lock says so (and who holds it);
    // those boxes are part of the play, nothing is lost by them.
    for (db_test::Peer* peer : {&peers[0], &peers[1], &meddler})
        if (const std::string told = peer->Ask("takeboxes"); told != "0 ")
            std::printf("told while soaking: %s\n", told.c_str());

    TSoakLog log;
    for (const std::string& file : logs)
        ReadSoakLog(file, log);
    TMeddlerLog meddlerLog;
    ReadMeddlerLog(folder + "\\MEDDLER.log", meddlerLog);
    // every change it counted is in its log (the last move back is logged
    // beyond the count)
    EXPECT_GE(meddlerLog.Lines, std::atoi(meddled.c_str() + 2)) << meddled;
    EXPECT_GT(meddlerLog.Lines, 0);
    const std::string hozop = Table("HOZOP");
    std::set<int32_t> stored;
    for (const std::string& id : Rows("SELECT OPER_NUMB FROM " + hozop))
        stored.insert(std::stoi(id));
    EXPECT_EQ(stored, log.Appended);
    for (const auto& [id, marks] : meddlerLog.Marks)
        EXPECT_TRUE(stored.count(id)) << id << " marked and gone";
    for (const auto& [id, document] : meddlerLog.Documents)
        EXPECT_TRUE(stored.count(id)) << id << " given a document and gone";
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
        // the third's changes, none lost to another's save
        const auto marked = meddlerLog.Marks.find(id);
        const bool markSet = marked != meddlerLog.Marks.end() && marked->second % 2 == 1;
        EXPECT_EQ((transaction->Flags & 0x0001) != 0, markSet) << id;
        const auto documented = meddlerLog.Documents.find(id);
        EXPECT_EQ(TransactionGetDocument(*transaction),
                  documented == meddlerLog.Documents.end() ? std::string() : documented->second)
            << id;
        // the moves took the posting's account along, and back
        EXPECT_EQ(posting.Debit.Str(), "50") << id;
        if (meddlerLog.Moves % 2 == 0) {
            EXPECT_EQ(posting.Credit.Str(), "51") << id;
        } else {
            EXPECT_TRUE(posting.Credit.Str() == "51" || posting.Credit.Str() == "52") << id << " " << posting.Credit.Str();
        }
    }
}

// Two work places post, insert in front and edit through the server while
// a third, a backup, takes and gives back the write locks of both journal
// tables, and a fourth (through the client library) is killed half way
// through its posting. Whenever the backup holds both locks the books
// it would copy are whole, and so are they at the end: every transaction
// with its posting, no posting without its transaction. (A few rounds in a
// test run, a hundred under LV_SOAK=1.)
void JournalWorkPlacesTest::PostingUnderTableLocksAndAKillLeavesEveryTransactionWhole()
{
    const int rounds = lvtest::SoakRounds(8, 100);
    lvsock::StartWinsock();
    db_test::ServerProcess server;
    const int port = server.Start({folder}, db_test::FreshFolder("soak_server_tmp"));
    ASSERT_NE(port, 0);
    const char* const users[] = {"POSTA", "POSTB", "DYING"};
    const char* const forms[] = {"1", "1", "2"};
    db_test::Peer peers[3];
    std::string logs[3];
    for (int k = 0; k < 3; ++k) {
        StartPeer(peers[k], users[k]);
        ASSERT_EQ(peers[k].Ask(std::string("server ") + std::to_string(port) + " " + forms[k]), "0 ");
        ASSERT_EQ(peers[k].Ask("numberwait 60000"), "0 ");
        // a save refused for the backup's lock says so, and the unit goes back
        ASSERT_EQ(peers[k].Ask("expect ok " + std::to_string(kTextTableInUse)), "0 ");
        ASSERT_EQ(peers[k].Ask("expectstatements ok"), "0 ");
        logs[k] = folder + "\\" + users[k] + ".log";
    }
    const std::string hozop = Table("HOZOP"), provod = Table("PROVOD");
    const std::string torn = "SELECT OPER_NUMB FROM " + hozop + " h WHERE (SELECT COUNT(*) FROM " + provod +
                             " p WHERE p.OPER_NUMB = h.OPER_NUMB) <> 1 UNION SELECT OPER_NUMB FROM " + provod +
                             " p WHERE NOT EXISTS (SELECT 1 FROM " + hozop + " h WHERE h.OPER_NUMB = p.OPER_NUMB)";
    for (int k = 0; k < 3; ++k)
        peers[k].Send("soak " + std::to_string(day) + " " + std::to_string(rounds) + " " + users[k] + " " + logs[k]);
    // The backup, meanwhile: both locks, a look at the books, both given back.
    std::atomic<int> copies{0};
    std::vector<std::string> tornSeen;
    std::atomic<bool> posting{true};
    std::thread backup([&] {
        auto lock = [&](const char* table, const char* mode) {
            return db_test::AskFrom("127.0.0.1", port, {"LOCK", folder, "BACKUP", table, "-1", mode, "bk"});
        };
        while (posting) {
            if (lock("HOZOP", "0") != "OK")
                continue;
            if (lock("PROVOD", "0") == "OK") {
                ++copies;
                for (const std::string& id : Rows(torn))
                    tornSeen.push_back(id);
                lock("PROVOD", "1");
            }
            lock("HOZOP", "1");
        }
    });
    // the fourth ends as a work place that crashed, wherever it is
    while (copies < 3)
        std::this_thread::yield();
    peers[2].Kill();
    for (int k = 0; k < 2; ++k)
        EXPECT_EQ(peers[k].Reply().substr(0, 2), "0 ") << users[k];
    posting = false;
    backup.join();
    EXPECT_GE(copies.load(), 3);
    EXPECT_TRUE(tornSeen.empty()) << tornSeen.size() << " torn, the first " << tornSeen.front();
    EXPECT_TRUE(Rows(torn).empty());
    TSoakLog log;
    for (int k = 0; k < 2; ++k)
        ReadSoakLog(logs[k], log);
    std::set<int32_t> stored;
    for (const std::string& id : Rows("SELECT OPER_NUMB FROM " + hozop))
        stored.insert(std::stoi(id));
    for (int32_t id : log.Appended)
        EXPECT_TRUE(stored.count(id)) << id << " was written and is gone";
    for (int k = 0; k < 2; ++k)
        peers[k].Stop();
    server.Stop();
    lvsock::StopWinsock();
}

namespace {

// Starts a peer on the folder that a stop ends at the step given
// (LVBDE_STOP_AT_STEP); its first answer, empty when the stop came first.
std::string StartStoppingPeer(db_test::Peer& peer, const std::string& folder, int step)
{
    SetEnvironmentVariableA("LVBDE_STOP_AT_STEP", std::to_string(step).c_str());
    const std::string ready = peer.Start(folder, "UNIT", db_test::FreshFolder("unit_tmp"));
    SetEnvironmentVariableA("LVBDE_STOP_AT_STEP", nullptr);
    return ready;
}

// Asks the commands in turn; true when the last was answered 0, false when
// the peer ended (the stop) on the way.
bool AskedThrough(db_test::Peer& peer, const std::vector<std::string>& commands)
{
    for (const std::string& command : commands) {
        const std::string answer = peer.Ask(command);
        if (answer.empty())
            return false;
        EXPECT_EQ(answer.substr(0, 2), "0 ") << command << ": " << answer;
    }
    return true;
}

// Whether a dBASE undo journal of the folder still holds its header: the
// unit of a writer that ended before the unit stood.
bool UnitLeftHalfDone(const std::string& folder)
{
    WIN32_FIND_DATAA found{};
    HANDLE search = FindFirstFileA((folder + "\\LVUNDO-*.DBU").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return false;
    bool live = false;
    do {
        std::ifstream in(folder + "\\" + found.cFileName, std::ios::binary);
        char magic[8] = {};
        live = (in.read(magic, sizeof magic) && std::string(magic, sizeof magic) == "LVDBUNDO") || live;
    } while (FindNextFileA(search, &found));
    FindClose(search);
    return live;
}

}  // namespace

// The units of dBASE books, their writer ended at each step that makes a
// write last: the save of a transaction (its row and its posting), then the
// change of an account's code (the chart, the balances, both sides of the
// postings). This work place, at its next look at the shared data, finds
// each unit whole or not at all.
TEST_F(DbaseJournalWorkPlaces, SavesAndCodeChangesEndedAtAnyStepAreFoundWholeOrNotAtAll)
{
    TPlScetTable chart(db, kTableCreateIfMissing | kTableDbase);
    TPlOstTable balances(db, kTableCreateIfMissing | kTableDbase);
    ASSERT_TRUE(chart.Construct() && balances.Construct());
    for (const char* code : {"50", "60"}) {
        TAccountRecord account(code, 1, code);
        ASSERT_TRUE(AddAccountWithParents(chart, account));
    }
    ASSERT_TRUE(SetAccountBalanceIn(balances, *chart.FindAccount("60"), 500, 0, false));
    journal_test::NextId = 100000;
    ASSERT_EQ(journal->AppendRecord(Make(day, {{"60", "50", 100}}, "first").get()), kInsertOk);
    const auto count = [&](const std::string& sql) { return Rows(sql).front(); };
    const std::string hozop = Table("HOZOP"), provod = Table("PROVOD");
    constexpr int kMostSteps = 40;
    // The saves: each transaction with its posting, or neither.
    bool finished = false;
    int ended = 0;
    for (int step = 1; step <= kMostSteps && !finished; ++step) {
        {
            db_test::Peer peer;
            finished = !StartStoppingPeer(peer, folder, step).empty() &&
                       AskedThrough(peer, {"journalkind dbase", "countids " + std::to_string(1000 * step),
                                           "append " + std::to_string(day) + " saved" + std::to_string(step)});
            if (!finished) {
                ++ended;
                peer.Kill();
            }
        }
        Bde().BdeCheckRefresh();
        EXPECT_EQ(count("SELECT COUNT(*) FROM " + hozop + " h WHERE NOT EXISTS (SELECT * FROM " + provod +
                        " p WHERE p.OPER_NUMB = h.OPER_NUMB)"),
                  "0")
            << "ended at step " << step;
        EXPECT_EQ(count("SELECT COUNT(*) FROM " + provod + " p WHERE NOT EXISTS (SELECT * FROM " + hozop +
                        " h WHERE h.OPER_NUMB = p.OPER_NUMB)"),
                  "0")
            << "ended at step " << step;
    }
    EXPECT_TRUE(finished);
    EXPECT_GT(ended, 2);
    // The code change: every place of the code changed, or none; the first
    // found changed is the change's end.
    finished = false;
    ended = 0;
    bool changed = false;
    for (int step = 1; step <= kMostSteps && !finished && !changed; ++step) {
        {
            db_test::Peer peer;
            finished = !StartStoppingPeer(peer, folder, step).empty() &&
                       AskedThrough(peer, {"journalkind dbase", "countids 500000", "changecode 60 61"});
            if (!finished) {
                ++ended;
                peer.Kill();
            }
        }
        Bde().BdeCheckRefresh();
        const std::string inChart = count("SELECT COUNT(*) FROM \"PLSCET.DBF\" WHERE MCOD = '61'");
        const std::string inBalances = count("SELECT COUNT(*) FROM \"PLOST.DBF\" WHERE MCOD = '61'");
        const std::string inPostings =
            count("SELECT COUNT(*) FROM " + provod + " WHERE DEBIT = '61' OR CREDIT = '61'");
        const std::string oldPostings =
            count("SELECT COUNT(*) FROM " + provod + " WHERE DEBIT = '60' OR CREDIT = '60'");
        changed = inChart == "1";
        EXPECT_EQ(count("SELECT COUNT(*) FROM \"PLSCET.DBF\" WHERE MCOD = '60'"), changed ? "0" : "1") << step;
        EXPECT_EQ(inBalances, changed ? "1" : "0") << "ended at step " << step;
        EXPECT_EQ(changed ? oldPostings : inPostings, "0") << "ended at step " << step;
        EXPECT_NE(changed ? inPostings : oldPostings, "0") << "ended at step " << step;
    }
    EXPECT_TRUE(changed);
    EXPECT_GT(ended, 2);
}

// A work place whose edit of a dBASE journal's transaction died half way
// through its save leaves its unit to be played back; this work place,
// with the journal open from before and no look at the shared data since,
// locks the transaction for its own edit and reads it as it stood before
// the dead save (or as saved, when the save got to its end), and its own
// save keeps what it wrote and the stored postings.
TEST_F(DbaseJournalWorkPlaces, AnEditAfterAWriterDiedMidSaveReadsTheTransactionAsItStood)
{
    journal_test::NextId = 100000;
    const std::unique_ptr<TTransactionRecord> first = Make(day, {{"50", "51", 100}}, "first");
    ASSERT_EQ(journal->AppendRecord(first.get()), kInsertOk);
    const int32_t id = first->Id;
    std::string standing = "first";
    Money sum = 100;
    int tornSeen = 0;
    bool finished = false;
    int ended = 0;
    for (int step = 1; step <= 40 && !finished; ++step) {
        const std::string dead = "dead" + std::to_string(step);
        {
            db_test::Peer peer;
            finished = !StartStoppingPeer(peer, folder, step).empty() &&
                       AskedThrough(peer, {"journalkind dbase", "countids " + std::to_string(1000 * step),
                                           "edit " + std::to_string(id) + " " + dead});
            if (!finished) {
                ++ended;
                peer.Kill();
            }
        }
        if (finished)
            standing = dead;
        // A journal left with its header is a unit that never stood: its
        // save must not be read. (Ended after its end, or before its first
        // write, the save is there or not.)
        const bool torn = !finished && UnitLeftHalfDone(folder);
        tornSeen += torn ? 1 : 0;
        std::unique_ptr<TTransactionRecord> transaction = journal->FindTransaction(id);
        ASSERT_TRUE(transaction) << step;
        ShortStr holder;
        ASSERT_NE(LockTransactionAsStored(transaction, &holder, 63), TTransactionLock::Refused) << step;
        if (finished || torn)
            EXPECT_EQ(transaction->Comment, standing) << "ended at step " << step;
        else
            EXPECT_TRUE(transaction->Comment == standing || transaction->Comment == dead)
                << "ended at step " << step << ": " << transaction->Comment;
        ASSERT_EQ(transaction->Postings.size(), 1u) << step;
        EXPECT_EQ(transaction->Postings[0]->Sum, sum) << step;
        transaction->Comment = standing = "mine" + std::to_string(step);
        transaction->Postings[0]->Sum = ++sum;
        EXPECT_TRUE(journal->UpdateRecord(*transaction)) << step;
        transaction->Unlock();
        const std::unique_ptr<TTransactionRecord> stored = journal->FindTransaction(id);
        ASSERT_TRUE(stored && stored->Postings.size() == 1u) << step;
        EXPECT_EQ(stored->Comment, standing) << step;
        EXPECT_EQ(stored->Postings[0]->Sum, sum) << step;
    }
    EXPECT_TRUE(finished);
    EXPECT_GT(ended, 1);
    EXPECT_GT(tornSeen, 0);
}

TEST_F(ParadoxJournalWorkPlaces, ADateIsNumberedByOneWorkPlaceAtATime) { OneWorkPlaceNumbersADateAtATime(); }
TEST_F(DbaseJournalWorkPlaces, ADateIsNumberedByOneWorkPlaceAtATime) { OneWorkPlaceNumbersADateAtATime(); }
TEST_F(ParadoxJournalWorkPlaces, ALoadHoldsTheJournalToItself) { ALoadHoldsTheJournalToItself(); }

// A folder in the shared folder under the name of the numbering's lock
// file never opens: every save of the journal stops there, and says so,
// naming the file, instead of failing without a word.
TEST_F(ParadoxJournalWorkPlaces, ANumberingLockThatNeverOpensIsToldAtTheSave)
{
    const std::string lock = folder + "\\HOZOP.NUM.LCK";
    ASSERT_TRUE(CreateDirectoryA(lock.c_str(), nullptr));
    db_test::Boxes.clear();
    EXPECT_NE(journal->AppendRecord(Make(day, {{"50", "51", 100}}, "stopped").get()), kInsertOk);
    ASSERT_EQ(db_test::Boxes.size(), 1u);
    EXPECT_NE(db_test::Boxes[0].Text.find(lock), std::string::npos) << db_test::Boxes[0].Text;
    EXPECT_EQ(db_test::Boxes[0].Text.rfind(LoadResString(16042).Str().substr(0, 20), 0), 0u);
    db_test::Boxes.clear();
    RemoveDirectoryA(lock.c_str());
    EXPECT_EQ(journal->AppendRecord(Make(day, {{"50", "51", 100}}, "saved").get()), kInsertOk);
    EXPECT_TRUE(db_test::Boxes.empty());
}
TEST_F(DbaseJournalWorkPlaces, ALoadHoldsTheJournalToItself) { ALoadHoldsTheJournalToItself(); }
TEST_F(ParadoxJournalWorkPlaces, ALoadKeepsItsHoldAfterEmptyingTheJournal)
{
    ALoadKeepsItsHoldAfterEmptyingTheJournal();
}
TEST_F(DbaseJournalWorkPlaces, ALoadKeepsItsHoldAfterEmptyingTheJournal)
{
    ALoadKeepsItsHoldAfterEmptyingTheJournal();
}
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
TEST_F(ParadoxJournalWorkPlaces, PostingThroughTheServerUnderTableLocksAndAKillLeavesEveryTransactionWhole)
{
    PostingUnderTableLocksAndAKillLeavesEveryTransactionWhole();
}
TEST_F(DbaseJournalWorkPlaces, PostingThroughTheServerUnderTableLocksAndAKillLeavesEveryTransactionWhole)
{
    PostingUnderTableLocksAndAKillLeavesEveryTransactionWhole();
}
