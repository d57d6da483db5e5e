// Script tables: scripts open, create, fill, search, sort, save and pack
// dBASE and Paradox-kind tables in the DBF work folder, compiled and run
// directly alike, and run SQL over them.
#include "script_tables_fixture.h"

#include <functional>
#include <random>

#include "script/builtins/work_table.h"

namespace {

// A thousand rounds take some 16 seconds under Wine; the same loop with
// ten thousand was run once and held.
constexpr int kDbfMutations = 1000;
// Work tables also write each file anew twice a round: 200 rounds take some
// 18 seconds; a thousand were run once and held.
constexpr int kWorkTableMutations = 200;

// Formats a day through ValueToText, so expected dates are spelled by the program's own conversion
// rather than by a format fixed in the tests.
std::string DateText(DayNumber day)
{
    ValueBuffer value;
    value.SetDate(day);
    ShortStr text;
    ValueToText(value, TypeDate, text);
    return text.Str();
}

}  // namespace

// Covers what an untouched record reads as and how set values come back, first on a dBASE table
// and then on a .DB one. The scripts gather their readings in a string list and hand it over as
// "&out", where the C++ side picks it up.
TEST_F(ScriptTables, FieldsOfBothTableKindsReadAndWriteTheirValues) {
  // RunBoth empties the DBF folder before the compiled run and again before the direct one, so
  // СОЗДАТЬ starts from nothing each time and both runs must yield the same lines.
  const std::vector<std::string> out = RunBoth({
      "ОБЪЕКТ(o, ТИП_СТРОКИ)",
      "ОБЪЕКТ(t, ТИП_ТАБЛИЦА)",
      "t.СОЗДАТЬ(\"ACC\", [\"NAME\":СТРОКА:20, \"N\":ЧИСЛО:3, \"D\":ДАТА, \"L\":ЛОГИЧЕСКОЕ])",
      "t.ДОБАВИТЬ",
      "t.ПЕРВАЯ",
      "o.ДОБАВИТЬ(В_СТРОКУ(t.СЛЕДУЮЩАЯ))",
      "v1 = t.ПОЛЕ(\"d\")",
      "o.ДОБАВИТЬ(В_СТРОКУ(v1))",
      "v2 = t.ПОЛЕ(\"L\")",
      "o.ДОБАВИТЬ(В_СТРОКУ(v2))",
      "v3 = t.ПОЛЕ(\"NAME\")",
      "o.ДОБАВИТЬ(\"[\" + В_СТРОКУ(v3) + \"]\")",
      "v4 = t.ПОЛЕ(\"N\")",
      "o.ДОБАВИТЬ(В_СТРОКУ(v4))",
      "t.ЗАДАТЬ_ПОЛЕ(\"NAME\", \"Счёт \"\"главный\"\"\")",
      "t.ЗАДАТЬ_ПОЛЕ(\"N\", -99)",
      "t.СОХРАНИТЬ",
      "t.ПЕРЕЙТИ(1)",
      "v5 = t.ПОЛЕ(\"NAME\")",
      "o.ДОБАВИТЬ(В_СТРОКУ(v5))",
      "v6 = t.ПОЛЕ(\"N\")",
      "o.ДОБАВИТЬ(В_СТРОКУ(v6))",
      "o.ДОБАВИТЬ(t.ИМЯ_ПОЛЯ(2) + \" \" + В_СТРОКУ(t.ЧИСЛО_ПОЛЕЙ) + \" \" + В_СТРОКУ(t.ШИРИНА_ПОЛЯ(\"N\")) + \" \" + "
      "t.ВИД_ПОЛЯ(\"D\"))",
      "t.ЗАКРЫТЬ",
      "ОБЪЕКТ(p, ТИП_ТАБЛИЦА)",
      "p.СОЗДАТЬ(\"MONEY.DB\", [\"ID\":ЧИСЛО:4, \"SUM\":ЧИСЛО:17;2, \"T\":ВРЕМЯ])",
      "p.ЗАДАТЬ_ПОЛЕ(\"ID\", 1)",
      "p.ЗАДАТЬ_ПОЛЕ(\"SUM\", 99999999999999.99)",
      "p.ДОБАВИТЬ",
      "p.ЗАДАТЬ_ПОЛЕ(\"ID\", 2)",
      "p.ДОБАВИТЬ",
      "p.ПЕРВАЯ",
      "x = p.СЛЕДУЮЩАЯ",
      "v7 = p.ПОЛЕ(\"ID\")",
      "o.ДОБАВИТЬ(В_СТРОКУ(v7))",
      "x = p.СЛЕДУЮЩАЯ",
      "v8 = p.ПОЛЕ(\"T\")",
      "o.ДОБАВИТЬ(В_СТРОКУ(v8) + \" \" + В_СТРОКУ(p.ВСЕГО))",
      "o.ОТДАТЬ_СПИСОК(\"&out\")",
  });
  // The first record is appended with nothing set: its date reads as day 29219, its logical as
  // false (17043), its text as empty and its number as 0. Field names are found in either case, as
  // "d" reaches D. ИМЯ_ПОЛЯ(2) gives N, so fields count from 1. In the second table ID reads 1 in
  // the first record, and the unset T of the second reads as time 0.
  const std::vector<std::string> expected = {
      Text(17042), DateText(29219), Text(17043), "[]", "0", A("Счёт \"главный\""), "-99",
      "N 4 3 " + Text(23531), "1", TimeText(0) + " 2"};
  EXPECT_EQ(out, expected);
  // The dBASE table keeps its texts in 866 for every reader.
  EXPECT_EQ(DbfRows("ACC.DBF"), std::vector<std::string>{"Счёт \"главный\"|-99|None|None"});
}

// A new data set names a work folder nobody made: the start goes on without
// it, and the first script that needs the tables has it made.
TEST_F(ScriptTables, AMissingWorkFolderIsMadeAtTheFirstScriptThatNeedsIt) {
  // SetUp has already opened the database on the fixture's own folder, so it is closed before the
  // setting moves elsewhere.
  ScriptDatabaseClose();
  // Two levels are missing here, NEWDBF and WORK inside it, so making the work folder has to make
  // its parent too.
  DbfSetting = folder_ + "\\NEWDBF\\WORK";
  EXPECT_FALSE(ScriptDatabaseOpen());
  EXPECT_FALSE(FileExists(DbfSetting));
  ASSERT_TRUE(RunMayFail({"ОБЪЕКТ(t, ТИП_ТАБЛИЦА)", "t.СОЗДАТЬ(\"W\", [\"N\":ЧИСЛО:3])"}));
  EXPECT_FALSE(Reported(TextScriptDatabaseClosed));
  EXPECT_TRUE(FileExists(DbfFolder() + "W.DBF"));
  // The order matters: clearing goes through the open database handle, so it precedes the close,
  // and RemoveDirectoryA takes only an empty folder, so the files go first, then WORK, then
  // NEWDBF.
  ClearDbfFolder();
  ScriptDatabaseClose();
  RemoveDirectoryA(DbfSetting.c_str());
  RemoveDirectoryA((folder_ + "\\NEWDBF").c_str());
}

TEST_F(ScriptTables, IntegerFieldsOfDbaseTablesTakeOnlyWhatTheirWidthHolds) {
  // W.DBF is made once and each case opens it by name. The cases only set the field and add no
  // record, so no case depends on the one before.
  ASSERT_TRUE(RunMayFail({"ОБЪЕКТ(t, ТИП_ТАБЛИЦА)", "t.СОЗДАТЬ(\"W\", [\"N\":ЧИСЛО:3])"}));
  struct Case { const char* value; bool taken; };
  // The width counts characters, the sign included: 999 and -99 both fill three, while 1000 and
  // -100 need four. The quoted "9" would fit, but it is a text and a number field does not take
  // it.
  const Case cases[] = {{"999", true}, {"-99", true}, {"1000", false}, {"-100", false}, {"\"9\"", false}};
  for (const Case& c : cases) {
    // Both ways of running a script must agree, so each value goes through the compiled path and
    // the direct one.
    for (bool direct : {false, true}) {
      const std::vector<std::string> lines = {"ОБЪЕКТ(t, ТИП_ТАБЛИЦА)", "t.ОТКРЫТЬ(\"W.DBF\")",
                                              std::string("t.ЗАДАТЬ_ПОЛЕ(\"N\", ") + c.value + ")"};
      Boxes.clear();
      ClearScriptMessages();
      EXPECT_EQ(direct ? RunDirectMayFail(lines) : RunMayFail(lines), c.taken) << c.value << " direct " << direct
                                                                              << Said();
      // A failed run is not enough: the failure must be the refused value, and an accepted value
      // must leave no such message.
      EXPECT_EQ(Reported(TextValueRefused), !c.taken) << c.value << " direct " << direct;
    }
  }
}

TEST_F(ScriptTables, CodePageModesAreChosenByExactWords) {
  // A Paradox table keeps 1251: OEM mode stores the text in 866, read back
  // unchanged in NATIVE mode; "oem" in lower case is ANSI.
  struct Case { const char* mode; const char* stored; };
  // Ж is byte C6 in 1251 and 86 in 866. Reading in NATIVE mode returns the stored byte
  // unconverted, so only the exact word OEM shows 86, and writing in NATIVE mode keeps the
  // script's own C6.
  const Case cases[] = {{"OEM", "\x86"}, {"oem", "\xC6"}, {"ANSI", "\xC6"}, {"NATIVE", "\xC6"}};
  for (const Case& c : cases) {
    // The folder is not cleared between cases, so СОЗДАТЬ has to replace the CP.DB of the case
    // before. If the old record stayed, the first record read would still hold the 86 written in
    // OEM mode.
    const std::vector<std::string> out = RunReported({
        "ОБЪЕКТ(o, ТИП_СТРОКИ)", "ОБЪЕКТ(t, ТИП_ТАБЛИЦА)", "t.СОЗДАТЬ(\"CP.DB\", [\"S\":СТРОКА:5])",
        std::string("t.КОДИРОВКА(\"") + c.mode + "\")", "t.ЗАДАТЬ_ПОЛЕ(\"S\", \"Ж\")", "t.ДОБАВИТЬ",
        "t.КОДИРОВКА(\"NATIVE\")", "t.ПЕРВАЯ", "x = t.СЛЕДУЮЩАЯ", "v9 = t.ПОЛЕ(\"S\")", "o.ДОБАВИТЬ(В_СТРОКУ(v9))",
        "o.ОТДАТЬ_СПИСОК(\"&out\")"});
    EXPECT_EQ(out, std::vector<std::string>{c.stored}) << c.mode;
  }
}

TEST_F(ScriptTables, SqlResultsAreWalkedAndChangesLeaveTheTableCurrent) {
  // The query result is walked by q with no ПЕРВАЯ before the loop, since the first СЛЕДУЮЩАЯ
  // already yields the first row. Meanwhile t stays open on ITEMS and later runs the UPDATE
  // itself.
  const std::vector<std::string> out = RunBoth({
      "ОБЪЕКТ(o, ТИП_СТРОКИ)",
      "ОБЪЕКТ(t, ТИП_ТАБЛИЦА)",
      "t.СОЗДАТЬ(\"ITEMS\", [\"CODE\":СТРОКА:8, \"Q\":ЧИСЛО:6])",
      "t.ЗАДАТЬ_ПОЛЕ(\"CODE\", \"IV1\")", "t.ЗАДАТЬ_ПОЛЕ(\"Q\", 3)", "t.ДОБАВИТЬ",
      "t.ЗАДАТЬ_ПОЛЕ(\"CODE\", \"AB\")", "t.ЗАДАТЬ_ПОЛЕ(\"Q\", 5)", "t.ДОБАВИТЬ",
      "t.ЗАДАТЬ_ПОЛЕ(\"CODE\", \"IV*\")", "t.ЗАДАТЬ_ПОЛЕ(\"Q\", 7)", "t.ДОБАВИТЬ",
      "ОБЪЕКТ(q, ТИП_ТАБЛИЦА)",
      "q.ВЫПОЛНИТЬ_SQL(\"SELECT CODE, Q FROM ITEMS WHERE Q > 4 ORDER BY Q\")",
      "ЦИКЛ ПОКА(q.СЛЕДУЮЩАЯ)",
      "  v10 = q.ПОЛЕ(\"CODE\")",
      "  o.ДОБАВИТЬ(В_СТРОКУ(v10))",
      "КОНЕЦ_ЦИКЛА",
      "o.ДОБАВИТЬ(В_СТРОКУ(q.ВРЕМЕННАЯ) + \" \" + В_СТРОКУ(t.ВРЕМЕННАЯ))",
      // A text whose type only the run knows: an array's element.
      "sql!1 = \"UPDATE ITEMS SET Q = Q + 1\"",
      "t.ВЫПОЛНИТЬ_SQL(sql!1)",
      "o.ДОБАВИТЬ(t.ИМЯ_ФАЙЛА)",
      "t.ПЕРВАЯ",
      "x = t.СЛЕДУЮЩАЯ",
      "v11 = t.ПОЛЕ(\"Q\")",
      "o.ДОБАВИТЬ(В_СТРОКУ(v11))",
      "o.ДОБАВИТЬ(В_СТРОКУ(t.НАЙТИ_ПО_УСЛОВИЯМ(\"CODE*\", \"IV*\")))",
      "o.ДОБАВИТЬ(В_СТРОКУ(t.НАЙТИ_ПО_УСЛОВИЯМ(\"CODE\", \"IV*\")))",
      "o.ДОБАВИТЬ(В_СТРОКУ(t.НАЙТИ_ПО_УСЛОВИЯМ(\"CODE!\", \"IV1\", \"Q\", 8)))",
      "o.ДОБАВИТЬ(В_СТРОКУ(t.НАЙТИ_ПО_УСЛОВИЯМ(\"CODE\", \"ZZ\")) + \" \" + В_СТРОКУ(t.СЛЕДУЮЩАЯ))",
      "c = КОПИЯ_ТАБЛИЦЫ(t)",
      "o.ДОБАВИТЬ(В_СТРОКУ(c.ВСЕГО) + \" \" + В_СТРОКУ(c = t))",
      "o.ДОБАВИТЬ(В_СТРОКУ(SQL_ДОСТУПЕН))",
      "o.ОТДАТЬ_СПИСОК(\"&out\")",
  });
  // Q > 4 leaves AB (5) and IV* (7). The result table is temporary, t is not, and after the UPDATE
  // t still names ITEMS.DBF with Q now 4, 6 and 8. "CODE*" treats the value as a pattern and stops
  // at record 1, IV1. Plain "CODE" takes the star literally and finds record 3. "CODE!" excludes
  // IV1, and with Q = 8 that is record 3 again. A search without a match gives 0, and СЛЕДУЮЩАЯ
  // after it finds nothing.
  const std::vector<std::string> expected = {
      "AB", "IV*", Text(17042) + " " + Text(17043), DbfFolder() + "ITEMS.DBF", "4", "1", "3", "3",
      "0 " + Text(17043), "3 " + Text(17042), Text(17042)};
  EXPECT_EQ(out, expected);
}

TEST_F(ScriptTables, BadSqlAndBadNamesReachNoSecondStatement) {
  // KEEP is the witness: each statement below tries to drop or change it, or must fail before
  // doing anything, and the file is looked for after every case.
  ASSERT_TRUE(RunMayFail({"ОБЪЕКТ(t, ТИП_ТАБЛИЦА)", "t.СОЗДАТЬ(\"KEEP\", [\"A\":СТРОКА:5])"}));
  struct Case { const char* line; const char* reported; };
  // The embedded statements sit in the SQL text, in a field name, in a table name and in the name
  // of an added field, so each place where script text could end up in a statement is tried. A
  // null expectation asks only that the run fails.
  const Case cases[] = {
      {"t.ВЫПОЛНИТЬ_SQL(\"   \")", "Empty SQL"},
      {"t.ВЫПОЛНИТЬ_SQL(\"SELECT * FROM KEEP; DROP TABLE KEEP\")", "SQL: "},
      {"t.СОЗДАТЬ(\"X\", [\"A) ; DROP TABLE KEEP ; (B\":СТРОКА:5])", nullptr},
      {"t.СОЗДАТЬ(\"K\"\" (A CHARACTER(1)); DROP TABLE \"\"KEEP\", [\"A\":СТРОКА:5])", nullptr},
      {"t.ОТКРЫТЬ(\"KEEP.DBF\")\nt.НОВОЕ_ПОЛЕ(\"B CHARACTER(1)); DROP TABLE KEEP; (\", СТРОКА, 3)", nullptr},
      {"t.ОТКРЫТЬ(\"KEEP.DBF\")\nt.НОВОЕ_ПОЛЕ(\"a\", СТРОКА, 3)", nullptr},
  };
  for (const Case& c : cases) {
    // A case may hold two script statements parted by a newline. They are split here because each
    // element of the list becomes one script line.
    std::vector<std::string> lines = {"ОБЪЕКТ(t, ТИП_ТАБЛИЦА)"};
    for (std::string rest = c.line; !rest.empty();) {
      const size_t end = rest.find('\n');
      lines.push_back(rest.substr(0, end));
      rest = end == std::string::npos ? "" : rest.substr(end + 1);
    }
    Boxes.clear();
    EXPECT_FALSE(RunMayFail(lines)) << c.line;
    if (c.reported != nullptr) {
      EXPECT_TRUE(BoxHas(c.reported)) << c.line;
    }
    // The last case adds "a" to a table that has "A". It must fail as an existing field, so field
    // names are compared without regard to case. Its message is known by id, hence the check apart
    // from the literal texts.
    if (std::string(c.line).find("\"a\"") != std::string::npos) {
      EXPECT_TRUE(Reported(TextFieldExists));
    }
    EXPECT_TRUE(FileExists(DbfFolder() + "KEEP.DBF")) << c.line;
  }
  // The file still being there does not show that it is unaltered, so its field list is read on
  // the host as well.
  EXPECT_EQ(DbfFields("KEEP.DBF"), std::vector<std::string>{"A"});
}

TEST_F(ScriptTables, CreatedTablesTakeTheirKindAndKeyFromTheName) {
  struct Case { const char* name; const char* file; bool keyed; };
  // A name without an extension becomes a .DBF with no index. The upper-case .DB gets one index,
  // while the same extension in lower case gets none, although the file keeps the name as given.
  const Case cases[] = {{"ACCOUNTS", "ACCOUNTS.DBF", false}, {"ACCOUNTS.DB", "ACCOUNTS.DB", true},
                        {"accounts.db", "accounts.db", false}};
  for (const Case& c : cases) {
    // ACCOUNTS.DB and accounts.db are the same file to Windows, so without this the third case
    // would meet the table of the second.
    ClearDbfFolder();
    ASSERT_TRUE(RunMayFail({"ОБЪЕКТ(t, ТИП_ТАБЛИЦА)",
                            std::string("t.СОЗДАТЬ(\"") + c.name + "\", [\"CODE\":СТРОКА:5, \"N\":ЧИСЛО:4])"}))
        << c.name;
    EXPECT_TRUE(FileExists(DbfFolder() + c.file)) << c.name;
    // KeyFieldCount gives -1 for a table that does not open, so the expected 0 also proves that
    // the table can be opened.
    EXPECT_EQ(KeyFieldCount(c.file), c.keyed ? 1 : 0) << c.name;
  }
}

TEST_F(ScriptTables, TablesAreAlteredSortedPackedAndSaved) {
  WriteText(DbfFolder() + "X.TXT", "not a table");
  // The long sort list ends in NOPE, a field the table lacks, yet the sort succeeds: a name that
  // far down the list does not stop it. Sorting by N puts Анна, Борис, Вера in places 1 to 3, so
  // record 2, which gets the note, is Борис, and the deleted record 1 is Анна.
  const std::vector<std::string> out = RunBoth({
      "ОБЪЕКТ(o, ТИП_СТРОКИ)",
      "ОБЪЕКТ(t, ТИП_ТАБЛИЦА)",
      "t.СОЗДАТЬ(\"S\", [\"NAME\":СТРОКА:10, \"N\":ЧИСЛО:5])",
      "t.ЗАДАТЬ_ПОЛЕ(\"NAME\", \"Вера\")", "t.ЗАДАТЬ_ПОЛЕ(\"N\", 3)", "t.ДОБАВИТЬ",
      "t.ЗАДАТЬ_ПОЛЕ(\"NAME\", \"Анна\")", "t.ЗАДАТЬ_ПОЛЕ(\"N\", 1)", "t.ДОБАВИТЬ",
      "t.ЗАДАТЬ_ПОЛЕ(\"NAME\", \"Борис\")", "t.ЗАДАТЬ_ПОЛЕ(\"N\", 2)", "t.ДОБАВИТЬ",
      "t.СОРТИРОВАТЬ(\"N\", \"N\", \"N\", \"N\", \"N\", \"N\", \"N\", \"N\", \"N\", \"N\", \"N\", \"N\", \"N\", \"N\", "
      "\"N\", \"N\", \"N\", \"N\", \"N\", \"N\", \"N\", \"N\", \"N\", \"N\", \"N\", \"N\", \"N\", \"N\", \"N\", \"N\", "
      "\"N\", \"N\", \"NOPE\")",
      "t.ПЕРВАЯ",
      "x = t.СЛЕДУЮЩАЯ",
      "v12 = t.ПОЛЕ(\"NAME\")",
      "o.ДОБАВИТЬ(В_СТРОКУ(v12) + \" \" + В_СТРОКУ(t.ИЗМЕНЕНА))",
      "t.НОВОЕ_ПОЛЕ(\"NOTE\", СТРОКА, 12)",
      "t.ПЕРЕЙТИ(2)",
      "t.ЗАДАТЬ_ПОЛЕ(\"NOTE\", \"вторая\")",
      "t.СОХРАНИТЬ",
      "t.ПЕРЕЙТИ(1)",
      "t.УДАЛИТЬ",
      "t.УПАКОВАТЬ",
      "o.ДОБАВИТЬ(В_СТРОКУ(t.ВСЕГО) + \" \" + В_СТРОКУ(t.ЧИСЛО_ПОЛЕЙ))",
      "t.УБРАТЬ_ПОЛЕ(\"N\")",
      "o.ДОБАВИТЬ(В_СТРОКУ(t.ЧИСЛО_ПОЛЕЙ))",
      "t.ЗАПИСАТЬ(\"COPY\")",
      "o.ДОБАВИТЬ(t.ИМЯ_ФАЙЛА)",
      "ОБЪЕКТ(p, ТИП_ТАБЛИЦА)",
      "p.СОЗДАТЬ(\"P.DB\", [\"ID\":ЧИСЛО:4])",
      "p.ЗАДАТЬ_ПОЛЕ(\"ID\", 7)",
      "p.ДОБАВИТЬ",
      "p.ВЫПОЛНИТЬ_SQL(\"SELECT ID FROM \"\"P.DB\"\"\")",
      "p.ЗАПИСАТЬ(\"X.TXT\")",
      "o.ДОБАВИТЬ(В_СТРОКУ(p.ВРЕМЕННАЯ) + \" \" + В_СТРОКУ(p.ВСЕГО))",
      "o.ОТДАТЬ_СПИСОК(\"&out\")",
  });
  // Packing leaves 2 records with 3 fields (NAME, N, NOTE), and removing N leaves 2. ЗАПИСАТЬ
  // moves t over to COPY.DBF. For p, the SQL result stops being temporary once it is written under
  // a name, and it keeps its single record.
  const std::vector<std::string> expected = {A("Анна ") + Text(17042), "2 3", "2", DbfFolder() + "COPY.DBF",
                                             Text(17043) + " 1"};
  EXPECT_EQ(out, expected);
  // RunBoth clears the folder before a run, not after it, so these are the files of the direct
  // run. S.DBF stays as it was when t moved on to the copy.
  EXPECT_EQ(DbfRows("S.DBF"), (std::vector<std::string>{"Борис|вторая", "Вера|"}));
  EXPECT_EQ(DbfRows("COPY.DBF"), DbfRows("S.DBF"));
}

TEST_F(ScriptTables, MisusedTablesAndAClosedDatabaseAreReported) {
  struct Case { std::vector<std::string> lines; std::uint16_t reported; };
  // Field numbers run from 1, so both 0 and 2 miss in a table of one field. НАЙТИ needs a key
  // index, which a dBASE table made by СОЗДАТЬ lacks. СОХРАНИТЬ changes a stored record, and a
  // table just created has none. The last case uses a table that was never opened.
  const Case cases[] = {
      {{"t.СОЗДАТЬ(\"M\", [\"A\":СТРОКА:5])", "x = t.ИМЯ_ПОЛЯ(0)"}, TextNoFieldNumber},
      {{"t.СОЗДАТЬ(\"M\", [\"A\":СТРОКА:5])", "x = t.ИМЯ_ПОЛЯ(2)"}, TextNoFieldNumber},
      {{"t.СОЗДАТЬ(\"M\", [\"A\":СТРОКА:5])", "x = t.НАЙТИ(\"A\", \"x\")"}, TextNoKeyIndex},
      {{"t.СОЗДАТЬ(\"M\", [\"A\":СТРОКА:5])", "t.ИНДЕКС(\"NOPE\")"}, TextNoSuchIndex},
      {{"t.СОЗДАТЬ(\"M\", [\"A\":СТРОКА:5])", "t.СОХРАНИТЬ"}, TextRecordNotStored},
      {{"x = t.ВСЕГО"}, TextTableNotOpen},
  };
  for (const Case& c : cases) {
    std::vector<std::string> lines = {"ОБЪЕКТ(t, ТИП_ТАБЛИЦА)"};
    lines.insert(lines.end(), c.lines.begin(), c.lines.end());
    Boxes.clear();
    ClearScriptMessages();
    EXPECT_FALSE(RunMayFail(lines)) << c.lines.back();
    EXPECT_TRUE(Reported(c.reported)) << c.lines.back();
  }
  // A DBF folder that cannot be made (a file stands in its way) leaves the
  // database unusable.
  ScriptDatabaseClose();
  // The path is formed while the old setting still holds, because DbfFolder follows DbfSetting,
  // which changes two lines further on.
  const std::string blocker = DbfFolder() + "NOTAFOLDER";
  CloseHandle(CreateFileA(blocker.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
  DbfSetting = blocker + "\\DEEPER";
  EXPECT_FALSE(ScriptDatabaseOpen());
  // With no database the script can still ask: SQL_ДОСТУПЕН answers false and the run succeeds,
  // whereas opening a table fails with the message checked below.
  EXPECT_EQ(Run({"ОБЪЕКТ(o, ТИП_СТРОКИ)", "o.ДОБАВИТЬ(В_СТРОКУ(SQL_ДОСТУПЕН))", "o.ОТДАТЬ_СПИСОК(\"&out\")"}),
            std::vector<std::string>{Text(17043)});
  Boxes.clear();
  EXPECT_FALSE(RunMayFail({"ОБЪЕКТ(t, ТИП_ТАБЛИЦА)", "t.ОТКРЫТЬ(\"M.DBF\")"}));
  EXPECT_TRUE(Reported(TextScriptDatabaseClosed));
  DeleteFileA(blocker.c_str());
}

TEST_F(ScriptTables, MoneyFieldsKeepEveryHundredth) {
  ASSERT_TRUE(RunMayFail({"ОБЪЕКТ(t, ТИП_ТАБЛИЦА)", "t.СОЗДАТЬ(\"CASH.DB\", [\"ID\":ЧИСЛО:4, \"SUM\":ЧИСЛО:17;2])"}));
  TScriptTable* table = CreateScriptTable("cash");
  ASSERT_TRUE(ScriptTableOpenByName(table, "CASH.DB"));
  const BdeFieldDesc* id = nullptr;
  const BdeFieldDesc* sum = nullptr;
  // The lookup returns the field's number, counted from 1, and hands the descriptor back through
  // its last argument.
  ASSERT_EQ(ScriptTableFieldByName(table, nullptr, ShortStr("ID"), id), 1);
  ASSERT_EQ(ScriptTableFieldByName(table, nullptr, ShortStr("SUM"), sum), 2);
  struct Case { long double value; std::int64_t units; };
  // The amounts go in as long double and are checked as whole hundredths: 1234567.89 is 123456789
  // units. Near 99999999999999.99 neighbouring doubles lie 1/64 apart, wider than a hundredth, so
  // a detour through double would lose the last digit.
  const Case cases[] = {{99999999999999.99L, 9999999999999999LL}, {-99999999999999.99L, -9999999999999999LL},
                        {0.01L, 1}, {1234567.89L, 123456789}};
  int n = 0;
  for (const Case& c : cases) {
    ASSERT_TRUE(ScriptTableNewRecord(table, nullptr));
    ValueBuffer value;
    // CASH.DB is keyed on its first field, so each record needs an ID of its own. Rising IDs also
    // keep the records in the order of the cases, which the reading loop below relies on.
    value.SetNumber(++n);
    ASSERT_TRUE(ScriptTableSetFieldValue(table, nullptr, *id, value, TypeNumber));
    value.SetNumber(c.value);
    ASSERT_TRUE(ScriptTableSetFieldValue(table, nullptr, *sum, value, TypeNumber));
    std::uint8_t raw[BDE_BCD_SIZE + 2] = {}, blank = 0;
    std::int64_t units = 0;
    // The stored form is checked in the record buffer before the insert, apart from the program's
    // own reading code, so an error in writing cannot be hidden by a matching one in reading.
    ASSERT_EQ(Bde().BdeGetField(table->Cursor, sum->fieldNum, table->Record.data(), raw, &blank), BDE_OK);
    ASSERT_EQ(Bde().BdeBcdToScaled(raw, 2, &units), BDE_OK);
    EXPECT_EQ(units, c.units);
    ASSERT_TRUE(ScriptTableInsertRecord(table, nullptr));
  }
  // This places the cursor before the first record, and the first ScriptTableNext then reads it.
  ASSERT_TRUE(ScriptTableFirst(table, nullptr));
  for (const Case& c : cases) {
    bool read = false;
    ASSERT_TRUE(ScriptTableNext(table, nullptr, read));
    ASSERT_TRUE(read);
    ValueBuffer back;
    ValueType type = TypeNone;
    ASSERT_TRUE(ScriptTableFieldValue(table, nullptr, *sum, back, type));
    EXPECT_EQ(type, TypeNumber);
    // The comparison is exact on purpose, since a tolerance would hide the loss of a hundredth.
    EXPECT_TRUE(back.Number() == c.value) << double(c.value);
  }
  DisposeObject(table);
}

TEST_F(ScriptTables, GuillemetsBecomeQuotesWhereTheTableCannotHoldThem) {
  ASSERT_TRUE(RunMayFail({"ОБЪЕКТ(t, ТИП_ТАБЛИЦА)", "t.СОЗДАТЬ(\"G\", [\"S\":СТРОКА:9])",
                          "t.СОЗДАТЬ(\"G.DB\", [\"S\":СТРОКА:9])"}));
  struct Case { const char* file; std::uint8_t mode; const char* read; };
  // AB and BB are the guillemets in 1251, and 866 has no such characters. So they turn into plain
  // quotes where the text is stored in 866: a dBASE table in ANSI mode or a .DB table in OEM mode.
  // A .DB table in ANSI mode keeps 1251, and NATIVE mode passes the bytes through even to a dBASE
  // table.
  const Case cases[] = {{"G.DBF", CodePageAnsi, "\"x\""}, {"G.DB", CodePageAnsi, "\xABx\xBB"},
                        {"G.DB", CodePageOem, "\"x\""}, {"G.DBF", CodePageNative, "\xABx\xBB"}};
  for (const Case& c : cases) {
    TScriptTable* table = CreateScriptTable("g");
    ASSERT_TRUE(ScriptTableOpenByName(table, c.file));
    table->CodePageMode = c.mode;
    const BdeFieldDesc* field = ScriptTableFieldByNumber(table, 1);
    ASSERT_NE(field, nullptr);
    // The value is set and read back in the record buffer alone. Nothing is inserted, so the cases
    // sharing a file do not affect each other.
    ASSERT_TRUE(ScriptTableNewRecord(table, nullptr));
    ValueBuffer value;
    value.Text = ShortStr("\xABx\xBB");
    ASSERT_TRUE(ScriptTableSetFieldValue(table, nullptr, *field, value, TypeString));
    ValueBuffer back;
    ValueType type = TypeNone;
    ASSERT_TRUE(ScriptTableFieldValue(table, nullptr, *field, back, type));
    EXPECT_EQ(back.Text.Str(), c.read) << c.file << " mode " << int(c.mode);
    DisposeObject(table);
  }
}

// Tables in the DBF folder are shared and may be damaged: mutated files
// (header, field descriptors, record count, length) of a valid table, each
// handed to the probe as FUZZ.DBF and let go of by the engine afterwards.
void ScriptTables::ForEachDamagedDbf(int rounds, const std::function<void(int round, const std::string& bytes)>& probe) {
  // The good table mixes text, number, date and logical fields, some of them left unset, so that
  // damage can reach the reading of each kind.
  ASSERT_TRUE(RunMayFail({"ОБЪЕКТ(t, ТИП_ТАБЛИЦА)",
                          "t.СОЗДАТЬ(\"GOOD\", [\"NAME\":СТРОКА:12, \"N\":ЧИСЛО:8;2, \"D\":ДАТА, \"L\":ЛОГИЧЕСКОЕ])",
                          "t.ЗАДАТЬ_ПОЛЕ(\"NAME\", \"Первая\")", "t.ЗАДАТЬ_ПОЛЕ(\"N\", 12.5)", "t.ДОБАВИТЬ",
                          "t.ЗАДАТЬ_ПОЛЕ(\"NAME\", \"Вторая\")", "t.ЗАДАТЬ_ПОЛЕ(\"L\", ИСТИНА)", "t.ДОБАВИТЬ"}));
  const std::string good = unix_shell::ReadText(DbfFolder() + "GOOD.DBF");
  ASSERT_GT(good.size(), 32u * 6);
  const std::string fuzz = DbfFolder() + "FUZZ.DBF";
  // The seed is fixed and the generator is used without a distribution, whose results may differ
  // between libraries, so a failing round number names the same bytes on every run.
  std::mt19937 random(20261215);
  for (int round = 0; round < rounds; ++round) {
    // Each round starts again from the good file, so damage does not pile up from round to round.
    std::string bytes = good;
    const int changes = 1 + int(random() % 4);
    for (int i = 0; i < changes; ++i) {
      switch (random() % 4) {
        case 0: bytes[random() % 32] = char(random()); break;                    // header
        // The table has four fields, whose descriptors of 32 bytes each take offsets 32 to 159.
        case 1: bytes[32 + random() % (32 * 4)] = char(random()); break;         // field descriptors
        // The count is the four bytes from offset 4, lowest first. Writing FF half of the time
        // favours huge counts, far beyond the records the file holds.
        case 2: bytes[4 + random() % 4] = char(random() % 2 ? 0xFF : random()); break;  // record count
        // The new length is below the current one and may be 0, so an empty file is among the
        // cases.
        default: bytes.resize(random() % bytes.size()); break;                   // cut short
      }
      if (bytes.size() < 40) break;
    }
    ASSERT_TRUE(unix_shell::WriteText(fuzz, bytes));
    // The probes take any box they find as caused by their own file, so those of the round before
    // must be gone.
    Boxes.clear();
    probe(round, bytes);
    // The engine lets go of the file before the next round writes it.
    Bde().BdeDeleteTable(ScriptDatabaseHandle(), fuzz.c_str(), "DBASE");
    // The result of the engine's deletion is not looked at, as it may refuse a damaged table. The
    // file is therefore removed directly as well.
    DeleteFileA(fuzz.c_str());
  }
}

// A dBASE text field of no width is refused when the table opens, naming
// the field; the script's call fails and the table stays closed.
TEST_F(ScriptTables, ADbaseTextFieldOfNoWidthIsRefused) {
  ASSERT_TRUE(RunMayFail({"ОБЪЕКТ(t, ТИП_ТАБЛИЦА)", "t.СОЗДАТЬ(\"GOOD\", [\"NAME\":СТРОКА:12, \"N\":ЧИСЛО:8;2])"}));
  // The damage goes into a copy, ZERO.DBF, so GOOD.DBF stays as the engine wrote it.
  std::string bytes = unix_shell::ReadText(DbfFolder() + "GOOD.DBF");
  ASSERT_GT(bytes.size(), 32u * 3);
  bytes[32 + 16] = 0;  // the first field descriptor's width
  ASSERT_TRUE(unix_shell::WriteText(DbfFolder() + "ZERO.DBF", bytes));
  Boxes.clear();
  ClearScriptMessages();
  EXPECT_FALSE(RunMayFail({"ОБЪЕКТ(t, ТИП_ТАБЛИЦА)", "t.ОТКРЫТЬ(\"ZERO.DBF\")", "x = t.ВСЕГО"}));
  EXPECT_TRUE(BoxHas("NAME: invalid field")) << Said();
  // The script run shows only the failure and its message. Opening the same file from C++ shows
  // that the refusal leaves no cursor behind.
  TScriptTable* table = CreateScriptTable("zero");
  ASSERT_NE(table, nullptr);
  EXPECT_FALSE(ScriptTableOpenByName(table, "ZERO.DBF"));
  EXPECT_EQ(table->Cursor, hBdeCur(0));
  DisposeObject(table);
}

// Opened as a script table: the engine's error or reads as far as it can,
// never a crash or a hang.
TEST_F(ScriptTables, DamagedDbfFilesAreRefusedOrReadSafely) {
  int opened = 0;
  ForEachDamagedDbf(kDbfMutations, [&](int round, const std::string&) {
    TScriptTable* table = CreateScriptTable("fuzz");
    // Inside the lambda a failed ASSERT ends only this probe, and the loop over the rounds goes
    // on.
    ASSERT_NE(table, nullptr);
    if (ScriptTableOpenByName(table, "FUZZ.DBF")) {
      ++opened;
      bool read = true;
      // A damaged header can claim billions of records, so the walk stops after 50 rows. It also
      // ends when ScriptTableNext fails or reports no further record through read.
      for (int row = 0; read && row < 50 && ScriptTableNext(table, nullptr, read); ++row)
        for (int n = 1; read && n <= ScriptTableFieldCount(table); ++n) {
          ValueBuffer value;
          ValueType type = TypeNone;
          // The result is ignored: a field that cannot be read is acceptable in a damaged file,
          // and what counts is that the call returns.
          ScriptTableFieldValue(table, nullptr, *ScriptTableFieldByNumber(table, n), value, type);
        }
    } else {
      EXPECT_FALSE(Boxes.empty()) << "round " << round << ": refused without the engine's error";
    }
    DisposeObject(table);
  });
  // If every mutant were refused, the reading loop would never run and the test would pass without
  // testing it.
  EXPECT_GT(opened, 0);
}

// Opened as a work table: read, given a new field and a row less. Nothing
// crashes or hangs, and a field or row change that fails leaves the file
// as it was.
TEST_F(ScriptTables, DamagedDbfFilesOpenedAsWorkTablesAreNeverLost) {
  int read = 0, rewritten = 0;
  ForEachDamagedDbf(kWorkTableMutations, [&](int round, const std::string& bytes) {
    const std::string fuzz = DbfFolder() + "FUZZ.DBF";
    TWorkTable* table = CreateWorkTable("fuzz");
    ASSERT_NE(table, nullptr);
    // Whether the file opened is not checked. The comparisons below hold either way, as a failed
    // change must leave the bytes alone.
    table->OpenFile(nullptr, ShortStr("FUZZ"), false);
    for (int row = 0; row < 50 && table->ReadNext(nullptr); ++row, ++read)
      for (const char* name : {"NAME", "N", "D", "L"}) {
        // The names are those of the good table. Damaged descriptors may no longer carry them, so
        // a failed lookup is tolerated.
        ValueBuffer value;
        ValueType type = TypeNone;
        table->FieldValue(nullptr, ShortStr(name), value, type);
      }
    ValueBuffer number;
    number.SetNumber(7);
    // Setting a field the table does not have adds it, here with width 5 and no decimals, and the
    // file is written anew with it.
    if (table->SetField(nullptr, ShortStr("EXTRA"), number, TypeNumber, 5, 0))
      ++rewritten;
    else
      EXPECT_EQ(unix_shell::ReadText(fuzz), bytes) << "round " << round << ": a failed new field changed the file";
    // A successful new field has rightly changed the file, so the deletion is compared with the
    // file as it stands now and not with the mutated bytes.
    const std::string before = unix_shell::ReadText(fuzz);
    Boxes.clear();
    if (table->RowCount() > 0 && !table->DeleteRow(nullptr, 1))
      EXPECT_EQ(unix_shell::ReadText(fuzz), before) << "round " << round << ": a failed deletion changed the file";
    DisposeObject(table);
  });
  EXPECT_GT(read, 0);
  EXPECT_GT(rewritten, 0);
}

// The DBF folder setting changes (50058): a missing folder is offered for
// creation, and the script database follows the setting either way.
TEST_F(ScriptTables, TheDatabaseFollowsTheDbfFolderSetting) {
  const TFolderSettings saved = Folders;
  // The real host takes the place of the fixture's, so the folder comes from Folders.DbfFolder
  // instead of DbfSetting. TearDown puts the saved host back.
  BindScriptTableHost();
  BoxFunction = &AnswerBox;
  struct Case { int reply; bool usable; };
  // Refusal comes first, so the second case also shows that a database left unusable becomes
  // usable again once a folder is accepted.
  const Case cases[] = {{IDNO, false}, {IDYES, true}};
  for (const Case& c : cases) {
    // The reply's number is part of the name, so the two cases never share a folder and the second
    // one also starts with its folder missing.
    const std::string folder = folder_ + "\\NEWDBF" + std::to_string(c.reply);
    Folders.DbfFolder = ShortStr(folder);
    BoxReplies = {c.reply};
    Boxes.clear();
    DbfFolderChanged();
    EXPECT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(GetFileAttributesA(folder.c_str()) != INVALID_FILE_ATTRIBUTES, c.usable);
    EXPECT_EQ(ScriptDatabaseUsable(), c.usable) << c.reply;
  }
  ShortStr formed;
  FormDbfWorkFolder(formed);
  // The formed folder comes back in upper case and with a closing backslash, which is why callers
  // can append a file name to it directly.
  EXPECT_EQ(formed.Str(), UpperShort(ShortStr(folder_ + "\\NEWDBF" + std::to_string(IDYES) + "\\")).Str());
  // Folders is global and the fixture's TearDown restores only the table host, so the test puts it
  // back itself.
  Folders = saved;
  BoxReplies.clear();
}

// The record list windows take a record as named values (to edit it or
// copy it) and write such values back into a record.
TEST_F(ScriptTables, RecordsBecomeNamedValuesAndBack) {
  ClearDbfFolder();
  ASSERT_TRUE(RunMayFail({"ОБЪЕКТ(t, ТИП_ТАБЛИЦА)",
                          "t.СОЗДАТЬ(\"REC\", [\"NAME\":СТРОКА:12, \"N\":ЧИСЛО:8;2, \"D\":ДАТА, \"L\":ЛОГИЧЕСКОЕ])",
                          "t.ЗАДАТЬ_ПОЛЕ(\"NAME\", \"Первая\")", "t.ЗАДАТЬ_ПОЛЕ(\"N\", 12.5)",
                          "t.ЗАДАТЬ_ПОЛЕ(\"L\", ИСТИНА)", "t.ДОБАВИТЬ"}))
      << Said();
  TScriptTable* table = CreateScriptTable("");
  ASSERT_NE(table, nullptr);
  ASSERT_TRUE(ScriptTableOpenByName(table, "REC.DBF"));
  // Turns each value into "NAME=text", so one comparison covers names, order, types and contents.
  const auto texts = [](const TDbRecordValues& values) {
    std::vector<std::string> out;
    for (const TTypedValuePtr& value : values) {
      ValueBuffer buffer;
      ValueType type = TypeNone;
      value->GetValue(buffer, type);
      ShortStr text;
      ValueToText(buffer, type, text);
      out.push_back(std::string(value->NameView()) + "=" + text.Str());
    }
    return out;
  };
  TDbRecordValues values;
  ASSERT_TRUE(ScriptTableFirst(table, nullptr));
  bool read = false;
  ASSERT_TRUE(ScriptTableNext(table, nullptr, read) && read);
  // The flag chooses the source: false takes the current record, true, as used below, gives the
  // defaults for a new one.
  ASSERT_TRUE(ScriptTableRecordToValues(table, nullptr, false, values));
  const std::vector<std::string> first = texts(values);
  EXPECT_EQ(first, (std::vector<std::string>{A("NAME=Первая"), "N=12.5", "D=" + DateText(29219),
                                              "L=" + Text(17042)}));
  TDbRecordValues blank;
  ASSERT_TRUE(ScriptTableRecordToValues(table, nullptr, true, blank));
  // The two kinds of empty date differ: a blank set of values proposes today, while the stored
  // record whose date was never set reads as day 29219.
  EXPECT_EQ(texts(blank), (std::vector<std::string>{"NAME=", "N=0", "D=" + DateText(Today()), "L=" + Text(17043)}));

  // The values make a second record like the first.
  ASSERT_TRUE(ScriptTableNewRecord(table, nullptr));
  ASSERT_TRUE(ScriptTableValuesToRecord(table, nullptr, values));
  ASSERT_TRUE(ScriptTableInsertRecord(table, nullptr));
  ASSERT_TRUE(ScriptTableGoToRecord(table, nullptr, 2));
  // The list still holds the values of the first record. Comparing equal to "first" therefore also
  // shows that the call replaces the contents instead of adding to them.
  ASSERT_TRUE(ScriptTableRecordToValues(table, nullptr, false, values));
  EXPECT_EQ(texts(values), first);
  std::uint32_t count = 0;
  EXPECT_TRUE(ScriptTableRecordCount(table, nullptr, count));
  EXPECT_EQ(count, 2u);

  // A value of another type or without its field stops the transfer.
  for (auto [name, type] : {std::pair{"NAME", TypeNumber}, std::pair{"NONE", TypeString}}) {
    // NAME exists but is a text field, so a number is refused. NONE has a fitting type but no such
    // field.
    TDbRecordValues wrong;
    wrong.emplace_back(TTypedValue::Create(name, type));
    EXPECT_FALSE(ScriptTableValuesToRecord(table, nullptr, wrong)) << name;
  }
  // An empty list is no error: there is nothing to transfer and the call succeeds.
  EXPECT_TRUE(ScriptTableValuesToRecord(table, nullptr, {}));
  table->Close();
  // Once the table is closed there is no current record, and the call reports failure instead of
  // returning the values read earlier.
  EXPECT_FALSE(ScriptTableRecordToValues(table, nullptr, false, values));
  DisposeObject(table);
}
