// Work file names and the loading of accounting data files into the
// program's tables.
#include <windows.h>

#include <algorithm>
#include <fstream>

#include "accounting/chart_exchange.h"
#include "accounting/data_files.h"
#include "accounting/data_load_note.h"
#include "accounting/journal_exchange.h"
#include "accounting/program_tables.h"
#include "accounting/shp_format.h"
#include "accounting/user_table.h"
#include "core/res_text.h"
#include "core/text_ops.h"
#include "core/utf8_text_stream.h"
#include "reports/data_file_dialogs.h"
#include "tests/accounting/chart_files.h"
#include "tests/accounting/journal_fixture.h"
#include "tests/db/test_processes.h"
#include "tests/failing_statements.h"
#include "tests/ui/file_dialog_step.h"

using namespace journal_test;

namespace {

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}
void Write(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

class DataFiles : public ChartJournalTest {
 protected:
  void SetUp() override {
    ChartJournalTest::SetUp();
    PlScetTable = chart.get();
    HozOpTable = journal.get();
    PlOstTable = balances.get();
    char current[MAX_PATH] = {};
    GetCurrentDirectoryA(MAX_PATH, current);
    savedFolder = current;
    SetCurrentDirectoryA(folder.c_str());
  }
  void TearDown() override {
    SetCurrentDirectoryA(savedFolder.c_str());
    PlScetTable = nullptr;
    HozOpTable = nullptr;
    PlOstTable = nullptr;
    ChartJournalTest::TearDown();
  }
  void Fill() {
    for (const char* code : {"50", "60/1"}) {
      TAccountRecord account(code, 3, code);
      ASSERT_TRUE(AddAccountWithParents(*chart, account));
    }
    ASSERT_TRUE(SetAccountBalanceIn(*balances, *chart->FindAccount("50"), 1234, 0, false));
    auto t = Make(day, {{"50", "60/1", 700}}, "kept");
    ASSERT_EQ(journal->AppendRecord(t.get()), kInsertOk);
  }
  std::string State() {
    std::string text;
    for (const std::string& row : Rows("SELECT MCOD FROM PLSCET ORDER BY MCOD")) text += row + ";";
    for (const std::string& row : Rows("SELECT MCOMMENT FROM HOZOP")) text += row + ";";
    for (const std::string& row : Rows("SELECT DEBIT, CREDIT FROM PROVOD")) text += row + ";";
    auto balance = FindBalanceRecord(*balances, "50");
    return text + std::to_string(balance ? balance->Sum : 0);
  }
  std::string savedFolder;
};

}  // namespace

TEST_F(DataFiles, TempNamesSkipEveryTakenNumber) {
  ShortStr name;
  UniqueTempName("DBF", name);
  EXPECT_EQ(name.Str(), "NONAME0.DBF");
  for (const char* taken : {"NONAME0.DBF", "NONAME1.TXT", "NONAME2", "NONAME3.SHP", "NONAME4.X"})
    Write(folder + "\\" + taken, "x");
  UniqueTempName("DBF", name);
  EXPECT_EQ(name.Str(), "NONAME5.DBF");
  UniqueTempName("", name);
  EXPECT_EQ(name.Str(), "NONAME5");
  EXPECT_TRUE(SameExtension("dbf", "DBF"));
  EXPECT_FALSE(SameExtension("DBF", "DB"));
  TempSiblingName("C:\\A\\DATA.SHP", name);
  EXPECT_EQ(name.Str(), "C:\\A\\DATA.T$$");
}

TEST_F(DataFiles, ReplacingWithABackupKeepsTheOldFile) {
  const std::string a = folder + "\\A.TXT", bak = folder + "\\A.BAK", fresh = folder + "\\A.T$$";
  Write(a, "old");
  Write(bak, "older");
  Write(fresh, "new");
  ASSERT_TRUE(ReplaceWithBackup(ShortStr(a), ShortStr(fresh), true));
  EXPECT_EQ(Read(a), "new");
  EXPECT_EQ(Read(bak), "old");
  EXPECT_FALSE(db_test::FileExists(fresh));
  // A missing source counts as done; without a backup the target goes.
  EXPECT_TRUE(ReplaceFile(ShortStr(folder + "\\NONE.TXT"), ShortStr(bak)));
  EXPECT_FALSE(db_test::FileExists(bak));
}

std::vector<std::string> LoadFilesLeft(const std::string& folder);

TEST_F(DataFiles, AJournalFileLoadsIntoAnEmptyJournalWithoutAQuestion) {
  Fill();
  ASSERT_TRUE(ExportDataFile("JOURNAL.DBF", kDataJournal, false));
  EXPECT_EQ(LastDataFile().Str(), folder + "\\JOURNAL.DBF");
  const std::string before = State();
  ASSERT_TRUE(journal->Empty());
  ASSERT_TRUE(LoadDataFile("JOURNAL.DBF", kDataJournal, false));
  EXPECT_EQ(State(), before);
  // Into a journal that holds transactions the load asks first; No keeps them.
  db_test::BoxAnswers.push_back(IDNO);
  EXPECT_FALSE(LoadDataFile("JOURNAL.DBF", kDataJournal, false));
  ASSERT_EQ(db_test::Boxes.size(), 1u);
  EXPECT_EQ(db_test::Boxes[0].Text, Utf8ToAnsi("Удалить все операции журнала?"));
  EXPECT_EQ(State(), before);
  // Yes there, and the journal table asks about its own emptying: No there
  // keeps them as well, Yes loads the file.
  db_test::Boxes.clear();
  db_test::BoxAnswers = {IDYES, IDNO};
  EXPECT_FALSE(LoadDataFile("JOURNAL.DBF", kDataJournal, false));
  ASSERT_EQ(db_test::Boxes.size(), 2u);
  EXPECT_EQ(db_test::Boxes[1].Text, FormatShort1(LoadResString(11034), journal->TableName).Str());
  EXPECT_EQ(State(), before);
  EXPECT_TRUE(LoadFilesLeft(folder).empty());
  db_test::Boxes.clear();
  db_test::BoxAnswers = {IDYES, IDYES};
  EXPECT_TRUE(LoadDataFile("JOURNAL.DBF", kDataJournal, false));
  EXPECT_EQ(db_test::Boxes.size(), 2u);
  EXPECT_EQ(State(), before);
}

TEST_F(DataFiles, AFileThatCannotBeLoadedLeavesTheTablesAsTheyWere) {
  Fill();
  const std::string before = State();
  ASSERT_TRUE(ExportDataFile("GOOD.DBF", kDataChart, false));
  // A chart with a code that cannot be added, and a file that is no table.
  {
    TChartExchangeTable bad(db, "BADCODE", TExchangeTable::kCreateAnew);
    ASSERT_TRUE(bad.Prepare());
    TFieldRecord row;
    ValueBuffer code;
    code.Text = ShortStr("60*1");
    row.SetValue("COD", code, TypeString);
    ASSERT_TRUE(bad.AppendRow(row));
  }
  Write(folder + "\\DAMAGED.DBF", Read(folder + "\\GOOD.DBF").substr(0, 40));
  for (const char* file : {"BADCODE.DBF", "DAMAGED.DBF"}) {
    EXPECT_FALSE(LoadDataFile(file, kDataChart, true)) << file;
    EXPECT_EQ(State(), before) << file;
    db_test::Boxes.clear();
  }
  EXPECT_FALSE(LoadDataFile("DAMAGED.DBF", kDataJournal, true));
  EXPECT_EQ(State(), before);
  db_test::Boxes.clear();
}

// The files a load keeps beside the data (copies of the tables and the
// note naming them), by name.
std::vector<std::string> LoadFilesLeft(const std::string& folder) {
  std::vector<std::string> names;
  for (const char* pattern : {"LDC*", "LDJ*", "LDN*", "LDCHARTK*", "LDJOURNK*"}) {
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + "\\" + pattern).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) continue;
    do names.push_back(found.cFileName);
    while (FindNextFileA(search, &found));
    FindClose(search);
  }
  return names;
}

bool AnyBoxSays(const std::string& part) {
  for (const auto& box : db_test::Boxes)
    if (box.Text.find(part) != std::string::npos) return true;
  return false;
}

// A journal file loaded over the journal with each changing statement
// refused in turn (the kept copy, the emptying, the load and the putting
// back included): the tables end with the old data or the file's, or, when
// even the old data could not be put back, its kept copy stays, the user
// is told where, and the next start puts it back.
TEST_F(DataFiles, ALoadWithEachWriteRefusedLosesNothing) {
  Fill();
  ASSERT_TRUE(ExportDataFile("JOURNAL.DBF", kDataJournal, false));
  const std::string whole = State();
  std::string before;
  const int changes = failing_statements::EachChangeRefusedInTurn(
      [&] {
        ASSERT_TRUE(journal->Empty());
        auto other = Make(day, {{"60/1", "50", 300}}, "other");
        ASSERT_EQ(journal->AppendRecord(other.get()), kInsertOk);
        before = State();
        db_test::Boxes.clear();
      },
      [&] { return LoadDataFile("JOURNAL.DBF", kDataJournal, true); },
      [&](bool succeeded, bool refused) {
        const std::string now = State();
        EXPECT_TRUE(succeeded || refused);
        EXPECT_TRUE(now == before || now == whole || (AnyBoxSays("LDJ") && !LoadFilesLeft(folder).empty()))
            << now << " after " << failing_statements::failed;
        EXPECT_EQ(succeeded, now == whole) << failing_statements::failed;
        failing_statements::failAt = 0;
        if (!LoadFilesLeft(folder).empty()) {
          db_test::Boxes.clear();
          EXPECT_EQ(PutBackInterruptedDataLoads(), 1);
          EXPECT_EQ(State(), before) << failing_statements::failed;
          EXPECT_TRUE(AnyBoxSays(Utf8ToAnsi("возвращены в таблицы")));
        }
        EXPECT_EQ(LoadFilesLeft(folder), std::vector<std::string>{}) << failing_statements::failed;
        db_test::Boxes.clear();
      });
  EXPECT_GE(changes, 4);
}

// A chart file with a code the chart does not take: the load names it and
// the data stays as it was before the load, with no copy left over.
TEST_F(DataFiles, AChartFileWithACodeTheChartRefusesIsToldAndTheDataStays) {
  Fill();
  const std::string before = State();
  ASSERT_TRUE(WriteChartFile(db, "BADCODE", {"70", "60*1", "71"}));
  EXPECT_FALSE(LoadDataFile("BADCODE.DBF", kDataChart, true));
  EXPECT_TRUE(AnyBoxSays("60*1"));
  EXPECT_EQ(State(), before);
  EXPECT_EQ(LoadFilesLeft(folder), std::vector<std::string>{});
  db_test::Boxes.clear();
}

// The work place stops writing at each change of a chart load in turn (a
// crash, a power cut): what it leaves is the old data, the file's, or
// emptied tables whose copies the next start puts back.
TEST_F(DataFiles, ALoadCutShortAtAnyChangeIsPutBackAtTheNextStart) {
  Fill();
  const std::string before = State();
  ASSERT_TRUE(ExportDataFile("CHART.DBF", kDataChart, false));
  ASSERT_TRUE(LoadDataFile("CHART.DBF", kDataChart, true));
  const std::string whole = State();
  int putBack = 0;
  failing_statements::EachChangeOnwardRefusedInTurn(
      [&] {
        ASSERT_TRUE(journal->Empty());
        ASSERT_TRUE(chart->Empty());
        ASSERT_TRUE(balances->Empty());
        Fill();
        ASSERT_EQ(State(), before);
        db_test::Boxes.clear();
      },
      [&] { return LoadDataFile("CHART.DBF", kDataChart, true); },
      [&](bool succeeded, bool) {
        failing_statements::failAt = 0;
        if (succeeded) {
          EXPECT_EQ(State(), whole);
        } else if (!LoadFilesLeft(folder).empty()) {
          const bool emptied = State() != before;
          db_test::Boxes.clear();
          EXPECT_EQ(PutBackInterruptedDataLoads(), 1) << failing_statements::failed;
          putBack += emptied;
        }
        if (!succeeded) EXPECT_EQ(State(), before) << failing_statements::failed;
        EXPECT_EQ(LoadFilesLeft(folder), std::vector<std::string>{}) << failing_statements::failed;
        db_test::Boxes.clear();
      });
  EXPECT_GE(putBack, 1);
}

// Two loads at once each keep their copies under names of their own, and
// the start leaves alone the note of a load that still runs.
TEST_F(DataFiles, EachLoadKeepsItsCopiesUnderItsOwnNames) {
  TDataLoadNote first, second;
  ASSERT_TRUE(first.Reserve(db, true));
  ASSERT_TRUE(second.Reserve(db, false));
  EXPECT_NE(first.ChartCopy(), "");
  EXPECT_EQ(second.ChartCopy(), "");
  EXPECT_NE(first.JournalCopy(), second.JournalCopy());
  EXPECT_NE(first.Path(), second.Path());
  EXPECT_EQ(DataLoadNotesIn(db).size(), 2u);
  EXPECT_EQ(PutBackInterruptedDataLoads(), 0);
  EXPECT_TRUE(db_test::Boxes.empty());
  first.Finish();
  second.Finish();
  EXPECT_EQ(LoadFilesLeft(folder), std::vector<std::string>{});
}

// Notes the start finds that are not notes of an ended load whose copies
// were whole: cut short, garbage, huge, naming paths, another load's
// copies or copies that are not there or were never finished. The start
// neither fails nor empties a table on their word, and touches nothing
// but the note's own copies.
TEST_F(DataFiles, ANoteTheStartCannotTrustLeavesTheTablesAsTheyAre) {
  // Another load's copies, of other data than the tables hold, and the
  // first rows of a journal copy (none) as a load left it when it ended.
  ASSERT_TRUE(ExportChartToTable(ShortStr("LDC0008"), *chart, *balances));
  ASSERT_TRUE(ExportJournalToTable(ShortStr("LDJ0008"), *journal, true, false, true));
  ASSERT_TRUE(ExportJournalToTable(ShortStr("SHORTJ"), *journal, true, false, true));
  Fill();
  const std::string before = State();
  const std::string outside = folder + "\\..\\OUTSIDE.DBF";
  Write(outside, "not a table");
  struct Case {
    const char* what;
    const char* note;
    std::string text;
    bool journalCopyCutShort;
  };
  std::string garbage(4096, '\0');
  for (std::size_t i = 0; i < garbage.size(); ++i) garbage[i] = char(i * 151 + 7);
  const Case cases[] = {
      {"empty", "LDN0007.TXT", "", false},
      {"cut short", "LDN0007.TXT", "LDC0007\r\nLDJ00", false},
      {"without line ends", "LDN0007.TXT", "LDC0007LDJ0007kept", false},
      {"garbage", "LDN0007.TXT", garbage, false},
      {"huge", "LDN0007.TXT", "LDC0007\r\nLDJ0007\r\nkept\r\n" + std::string(2 << 20, 'A'), false},
      {"a path up", "LDN0007.TXT", "..\\..\\OUTSIDE\r\nLDJ0007\r\nkept\r\n", false},
      {"a drive path", "LDN0007.TXT", "C:\\OUTSIDE\r\n..\\OUTSIDE\r\nkept\r\n", false},
      {"no journal copy", "LDN0007.TXT", "LDC0007\r\n\r\nkept\r\n", false},
      {"another load's copies", "LDN0007.TXT", "LDC0008\r\nLDJ0008\r\nkept\r\n", false},
      {"not a note's name", "LDNABCD.TXT", "LDC0008\r\nLDJ0008\r\nkept\r\n", false},
      {"copies not there", "LDN0007.TXT", "LDC0007\r\nLDJ0007\r\nkept\r\n", false},
      {"copies never finished", "LDN0007.TXT", "LDC0007\r\nLDJ0007\r\n", true},
      {"a journal copy never finished", "LDN0007.TXT", "\r\nLDJ0007\r\n", true},
  };
  for (const Case& c : cases) {
    if (c.journalCopyCutShort) {
      ASSERT_TRUE(CopyFileA((folder + "\\SHORTJ.DBF").c_str(), (folder + "\\LDJ0007.DBF").c_str(), FALSE));
    }
    Write(folder + "\\" + c.note, c.text);
    db_test::Boxes.clear();
    EXPECT_EQ(PutBackInterruptedDataLoads(), 0) << c.what;
    EXPECT_EQ(State(), before) << c.what;
    EXPECT_TRUE(db_test::Boxes.empty()) << c.what;
    EXPECT_EQ(Read(outside), "not a table") << c.what;
    const std::vector<std::string> left = LoadFilesLeft(folder);
    for (const char* copy : {"LDC0008.DBF", "LDJ0008.DBF"})
      EXPECT_NE(std::find(left.begin(), left.end(), copy), left.end()) << c.what << " " << copy;
    EXPECT_EQ(std::find(left.begin(), left.end(), std::string("LDJ0007.DBF")), left.end()) << c.what;
    DeleteFileA((folder + "\\" + c.note).c_str());
  }
  DeleteFileA(outside.c_str());
}

// A load replaces every work place's data: without the right to empty
// the journal, for a user who sees only part of it, and while another work
// place has the tables open it is refused and the data stays.
TEST_F(DataFiles, ALoadNeedsTheRightTheWholeJournalAndTheTablesToItself) {
  Fill();
  ASSERT_TRUE(ExportDataFile("JOURNAL.DBF", kDataJournal, false));
  const std::string before = State();
  TUserTable users(db, kTableCreateIfMissing);
  ASSERT_TRUE(users.Construct());
  UsersTable = &users;
  users.CurrentUser = std::make_unique<TUserRecord>("Ivanov");
  users.CurrentUser->ReadMask = ShortStr("*");
  struct Case {
    std::int32_t flags;
    const char* readMask;
    const char* told;
  };
  for (const Case& c : {Case{0, "*", "правом очищать журнал"}, Case{0x4, "5*", "показан не целиком"}}) {
    users.CurrentUser->UserFlags = c.flags;
    users.CurrentUser->ReadMask = ShortStr(c.readMask);
    for (int kind : {kDataChart, kDataJournal}) {
      EXPECT_FALSE(LoadDataFile("JOURNAL.DBF", kind, true)) << c.told;
      EXPECT_EQ(State(), before) << c.told;
      ASSERT_EQ(db_test::Boxes.size(), 1u) << c.told;
      EXPECT_NE(db_test::Boxes[0].Text.find(Utf8ToAnsi(c.told)), std::string::npos) << db_test::Boxes[0].Text;
      db_test::Boxes.clear();
    }
  }
  users.CurrentUser->UserFlags = 0x4;
  users.CurrentUser->ReadMask = ShortStr("*");
  {
    db_test::Peer peer;
    ASSERT_EQ(peer.Start(folder, "PEER", db_test::FreshFolder("load_peer_tmp")), "0 ready");
    ASSERT_EQ(peer.Ask("hold PROVOD").substr(0, 2), "0 ");
    EXPECT_FALSE(LoadDataFile("JOURNAL.DBF", kDataJournal, true));
    EXPECT_EQ(State(), before);
    EXPECT_TRUE(AnyBoxSays(Utf8ToAnsi("использует другое рабочее место"))) << db_test::Boxes.size();
    EXPECT_TRUE(AnyBoxSays("PROVOD"));
    db_test::Boxes.clear();
  }
  ASSERT_TRUE(journal->Empty());
  EXPECT_TRUE(LoadDataFile("JOURNAL.DBF", kDataJournal, true));
  EXPECT_EQ(State(), before);
  EXPECT_TRUE(db_test::Boxes.empty());
  UsersTable = nullptr;
  EXPECT_EQ(LoadFilesLeft(folder), std::vector<std::string>{});
}

// The commands' dialogs: the file is chosen in the real save and open
// dialogs; the load confirms the replacement and each emptied table.
TEST_F(DataFiles, TheDialogsSaveAndLoadTheChosenFile) {
  using namespace file_dialog_step;
  Fill();
  const std::string saved = folder + "\\SAVED.DBF";
  {
    DialogStep step([&](HWND dialog) { ChooseName(dialog, saved); });
    ExportDataFileDialog(kDataChart, 0);
    ASSERT_TRUE(DialogStep::Ran);
  }
  ASSERT_TRUE(db_test::FileExists(saved));
  EXPECT_EQ(LastDataFile().Str(), saved);
  {
    DialogStep step([&](HWND dialog) { PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0); });
    EXPECT_EQ(LoadDataFileDialog(kDataChart), 0);
    ASSERT_TRUE(DialogStep::Ran);
  }
  EXPECT_TRUE(db_test::Boxes.empty());
  // The replacement, the journal and the chart; emptying the chart empties
  // the balances with it, so they are not asked for.
  for (int i = 0; i < 3; ++i) db_test::BoxAnswers.push_back(IDYES);
  {
    DialogStep step([&](HWND dialog) { ChooseName(dialog, saved); });
    EXPECT_EQ(LoadDataFileDialog(kDataChart), 1);
    ASSERT_TRUE(DialogStep::Ran);
  }
  ASSERT_EQ(db_test::Boxes.size(), 3u);
  EXPECT_EQ(db_test::Boxes[0].Text.rfind(Utf8ToAnsi("Удалить все проводки и весь план счетов"), 0), 0u);
  // The chart file holds no journal: the accounts and balances come back.
  EXPECT_EQ(State(), "50;60;60/1;1234");
}

// The save dialog's file type decides the exchange file's version: the
// third entry writes a 2.0 file without asking the export options.
TEST_F(DataFiles, TheExportFilterEntryChoosesTheExchangeVersion) {
  using namespace file_dialog_step;
  Fill();
  const std::string saved = folder + "\\OLD.SHP";
  {
    DialogStep step([&](HWND dialog) {
      HWND types = GetDlgItem(dialog, cmb1);
      SendMessageA(types, CB_SETCURSEL, 2, 0);
      SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(cmb1, CBN_SELENDOK), reinterpret_cast<LPARAM>(types));
      ChooseName(dialog, saved);
    });
    ExportDataFileDialog(kDataJournal, 0);
    ASSERT_TRUE(DialogStep::Ran);
  }
  const std::string bytes = Read(saved);
  const std::string header = ShpHeader(TShpVersion::V20);
  EXPECT_EQ(bytes.find(header), 1u);  // after the header line's length byte
  EXPECT_TRUE(db_test::Boxes.empty());
}
