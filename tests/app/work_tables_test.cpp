// Work tables: scripts keep scratch rows in DBF files of the DBF work
// folder through work-table objects and the program's own work table,
// compiled and run directly alike; other readers see the same rows.
#include "script_tables_fixture.h"

#include <random>

#include "script/builtins/work_table.h"

namespace {

// Three rows of a name and a sum, the table left closed.
const std::vector<std::string> kThreeRows = {
    "ОБЪЕКТ(w, ТИП_РАБ_ТАБЛИЦА)",
    "w.СОЗДАТЬ(\"ROWS\")",
    "w.ЗАДАТЬ_ПОЛЕ(\"NAME\", \"Касса\", 10)",
    "w.ЗАДАТЬ_ПОЛЕ(\"SUM\", 10.25, 12, 2)",
    "w.ЗАПИСАТЬ",
    "w.ЗАДАТЬ_ПОЛЕ(\"NAME\", \"Банк\")",
    "w.ЗАДАТЬ_ПОЛЕ(\"SUM\", -3)",
    "w.ЗАПИСАТЬ",
    "w.ЗАДАТЬ_ПОЛЕ(\"NAME\", \"Авансы\")",
    "w.ЗАДАТЬ_ПОЛЕ(\"SUM\", 99999999.99)",
    "w.ЗАКРЫТЬ",
};

// The lines come in by value, so kThreeRows stays as it is for the next test. The added lines run
// in the same script, where w is already declared and its table already closed.
std::vector<std::string> With(std::vector<std::string> lines, const std::vector<std::string>& more) {
  lines.insert(lines.end(), more.begin(), more.end());
  return lines;
}

}  // namespace

// Here ЗАКРЫТЬ stores the pending first record, СОХРАНИТЬ writes the field N back into that same
// row, and ЗАПИСАТЬ adds a second one. Each ДОБАВИТЬ leaves one line for the comparison below.
TEST_F(ScriptTables, WorkTableMembersKeepRowsOtherReadersSee) {
  const std::vector<std::string> out = RunBoth({
      "ОБЪЕКТ(o, ТИП_СТРОКИ)",
      "ОБЪЕКТ(w, ТИП_РАБ_ТАБЛИЦА)",
      "w.ОТКРЫТЬ(\"data\")",
      "o.ДОБАВИТЬ(w.ИМЯ_ФАЙЛА + \" \" + В_СТРОКУ(w.ВСЕГО) + \" \" + В_СТРОКУ(w.НОМЕР) + \" \" + "
      "В_СТРОКУ(w.ИЗМЕНЕНА))",
      "w.ЗАДАТЬ_ПОЛЕ(\"NAME\", \"Счёт\", 20)",
      "w.ЗАДАТЬ_ПОЛЕ(\"SUM\", 12.5, 12, 2)",
      "o.ДОБАВИТЬ(В_СТРОКУ(w.ИЗМЕНЕНА))",
      "w.ЗАКРЫТЬ",
      "w.ОТКРЫТЬ(\"DATA\")",
      "v1 = w.ПОЛЕ(\"name\")",
      "o.ДОБАВИТЬ(В_СТРОКУ(w.ВСЕГО) + \" \" + В_СТРОКУ(v1) + \" \" + В_СТРОКУ(w.НОМЕР))",
      "w.ЗАДАТЬ_ПОЛЕ(\"N\", 7)",
      "w.СОХРАНИТЬ",
      "w.ЗАДАТЬ_ПОЛЕ(\"NAME\", \"Касса\")",
      "w.ЗАПИСАТЬ",
      "w.ПЕРЕЙТИ(1)",
      "x = w.ЧИТАТЬ",
      "v2 = w.ПОЛЕ(\"N\")",
      "v3 = w.ПОЛЕ(\"SUM\")",
      "o.ДОБАВИТЬ(В_СТРОКУ(w.ВСЕГО) + \" \" + В_СТРОКУ(v2) + \" \" + В_СТРОКУ(v3) + \" \" + В_СТРОКУ(w.НОМЕР))",
      "x = w.ЧИТАТЬ",
      "v4 = w.ПОЛЕ(\"NAME\")",
      "o.ДОБАВИТЬ(В_СТРОКУ(v4))",
      "w.ЗАКРЫТЬ",
      "o.ДОБАВИТЬ(\"[\" + w.ИМЯ_ФАЙЛА + \"]\")",
      "o.ОТДАТЬ_СПИСОК(\"&out\")",
  });
  // Text 17043 stands for an unchanged table and 17042 for a changed one. A new table counts 0
  // rows but already stands at number 1. After the reopening, "1 Счёт 2" means one row, whose
  // field is read without a ЧИТАТЬ before it, and a counter that then points behind that row.
  const std::vector<std::string> expected = {
      DbfFolder() + "DATA.DBF 0 1 " + Text(17043), Text(17042), A("1 Счёт 2"), "2 7 12.5 2", A("Касса"), "[]"};
  EXPECT_EQ(out, expected);
  // N was set after the table already held a row, so a new field joins the existing columns at the
  // end.
  EXPECT_EQ(DbfFields("DATA.DBF"), (std::vector<std::string>{"NAME", "SUM", "N"}));
  // The second row was given a NAME alone. Its 12.5 and 7 come from the record still held after
  // СОХРАНИТЬ, so storing a row does not blank the fields.
  EXPECT_EQ(DbfRows("DATA.DBF"), (std::vector<std::string>{"Счёт|12.5|7", "Касса|12.5|7"}));
  EXPECT_FALSE(FileExists(DbfFolder() + "__DELDBF.DBF"));
}

TEST_F(ScriptTables, WorkTableRowsAreDeletedOnlyWhenTheNumberIsARow) {
  // Refused numbers leave the file as it was, named in the message.
  for (const char* number : {"0", "4", "-1"}) {
    // Each number starts from a freshly built table, so a row lost in one round cannot hide in the
    // next.
    ClearDbfFolder();
    ASSERT_TRUE(RunMayFail(kThreeRows)) << Said();
    // Messages gathered while the rows were built are dropped, so the text found below can come
    // only from the refused deletion.
    Boxes.clear();
    ClearScriptMessages();
    EXPECT_FALSE(RunMayFail({"ОБЪЕКТ(w, ТИП_РАБ_ТАБЛИЦА)", "w.ОТКРЫТЬ(\"ROWS\")",
                             std::string("w.УДАЛИТЬ(") + number + ")"}))
        << number;
    EXPECT_TRUE(BoxHas(A(("Неверный номер записи: " + std::string(number)).c_str()))) << number << Said();
    // The script wrote -3 into a column of two decimals; DbfRows shows such whole numbers with one
    // decimal, hence -3.0.
    EXPECT_EQ(DbfRows("ROWS.DBF"), (std::vector<std::string>{"Касса|10.25", "Банк|-3.0", "Авансы|99999999.99"}));
  }
  const std::vector<std::string> out = RunBoth(With(kThreeRows, {
      "ОБЪЕКТ(o, ТИП_СТРОКИ)",
      "w.ОТКРЫТЬ(\"ROWS\")",
      "w.УДАЛИТЬ(2)",
      "v1 = w.ПОЛЕ(\"NAME\")",
      "o.ДОБАВИТЬ(В_СТРОКУ(w.ВСЕГО) + \" \" + В_СТРОКУ(v1) + \" \" + В_СТРОКУ(w.ИЗМЕНЕНА))",
      "w.УДАЛИТЬ(2)",
      "w.УДАЛИТЬ(1)",
      "o.ДОБАВИТЬ(В_СТРОКУ(w.ВСЕГО))",
      "o.ОТДАТЬ_СПИСОК(\"&out\")",
  }));
  // Deleting row 2 of Касса, Банк, Авансы leaves two rows and a changed table, and the field then
  // reads from the first row, Касса. The next deletion of row 2 takes Авансы, which had moved up,
  // and deleting row 1 leaves 0 rows.
  EXPECT_EQ(out, (std::vector<std::string>{A("2 Касса ") + Text(17042), "0"}));
  // A table emptied row by row keeps its columns.
  EXPECT_EQ(DbfFields("ROWS.DBF"), (std::vector<std::string>{"NAME", "SUM"}));
  // A table without rows may be reported as an empty list or as one empty line; both count as
  // empty here.
  EXPECT_TRUE(DbfRows("ROWS.DBF").empty() || DbfRows("ROWS.DBF") == std::vector<std::string>{""});
  EXPECT_FALSE(FileExists(DbfFolder() + "__DELDBF.DBF"));
}

TEST_F(ScriptTables, WorkTableGoesToAnyPlaceTheCounterCanStandAndKeepsAnUnstoredRecord) {
  const std::vector<std::string> out = RunBoth(With(kThreeRows, {
      "ОБЪЕКТ(o, ТИП_СТРОКИ)",
      "ОБЪЕКТ(e, ТИП_РАБ_ТАБЛИЦА)",
      "e.СОЗДАТЬ(\"EMPTY\")",
      // an empty table goes to its start, also for numbers below 1
      "e.ПЕРЕЙТИ(1)",
      "e.ПЕРЕЙТИ(-5)",
      "o.ДОБАВИТЬ(В_СТРОКУ(e.НОМЕР))",
      "w.ОТКРЫТЬ(\"ROWS\")",
      "x = w.ЧИТАТЬ",
      "x = w.ЧИТАТЬ",
      "x = w.ЧИТАТЬ",
      // the last row read, changed and not stored, outlives the moves (to
      // the place after the last row, where a full read leaves the counter,
      // and back) and is added as a row when the table closes
      "w.ЗАДАТЬ_ПОЛЕ(\"NAME\", \"Итог\")",
      "o.ДОБАВИТЬ(В_СТРОКУ(w.НОМЕР))",
      "w.ПЕРЕЙТИ(w.НОМЕР)",
      "w.ПЕРЕЙТИ(1)",
      "o.ДОБАВИТЬ(В_СТРОКУ(w.НОМЕР))",
      "w.ЗАКРЫТЬ",
      "o.ОТДАТЬ_СПИСОК(\"&out\")",
  }));
  // The empty table stands at 1 even after a move to -5. Three reads of three rows leave the
  // counter at 4, and moving to 4 is accepted before the move back to 1.
  EXPECT_EQ(out, (std::vector<std::string>{"1", "4", "1"}));
  // Row 3 keeps the name Авансы: the changed record is added as a fourth row instead of replacing
  // the row it was read from, and it carries that row's sum along.
  EXPECT_EQ(DbfRows("ROWS.DBF"),
            (std::vector<std::string>{"Касса|10.25", "Банк|-3.0", "Авансы|99999999.99", "Итог|99999999.99"}));
  // a number after the place behind the last row is still refused, named
  ASSERT_TRUE(RunMayFail(kThreeRows)) << Said();
  Boxes.clear();
  ClearScriptMessages();
  // Three rows allow the places 1 to 4, so 5 is the first number refused.
  EXPECT_FALSE(RunMayFail({"ОБЪЕКТ(w, ТИП_РАБ_ТАБЛИЦА)", "w.ОТКРЫТЬ(\"ROWS\")", "w.ПЕРЕЙТИ(5)"}));
  EXPECT_TRUE(BoxHas(A("Неверный номер записи: 5"))) << Said();
}

TEST_F(ScriptTables, WorkTableSortsByTheFirstThirtyTwoNames) {
  // Lines are short: the name comes from a variable.
  std::string names;
  // Thirty-two uses of the variable fill the limit, so НЕТ_ТАКОГО comes as the 33rd name. It
  // matches no field, and the script could not finish if it were looked up.
  for (int i = 0; i < 32; ++i) names += "a, ";
  const std::vector<std::string> out = RunBoth(With(kThreeRows, {
      "ОБЪЕКТ(o, ТИП_СТРОКИ)",
      "w.ОТКРЫТЬ(\"ROWS\")",
      "a = \"NAME\"",
      "w.СОРТИРОВАТЬ(" + names + "\"НЕТ_ТАКОГО\")",
      "x = w.ЧИТАТЬ", "v1 = w.ПОЛЕ(\"NAME\")", "o.ДОБАВИТЬ(В_СТРОКУ(v1))",
      "x = w.ЧИТАТЬ", "v2 = w.ПОЛЕ(\"NAME\")", "o.ДОБАВИТЬ(В_СТРОКУ(v2))",
      "x = w.ЧИТАТЬ", "v3 = w.ПОЛЕ(\"NAME\")", "o.ДОБАВИТЬ(В_СТРОКУ(v3))",
      "o.ДОБАВИТЬ(В_СТРОКУ(w.ИЗМЕНЕНА))",
      "o.ОТДАТЬ_СПИСОК(\"&out\")",
  }));
  // The first ЧИТАТЬ after the sort returns the first row of the new order, so sorting leaves the
  // counter at the start. It also marks the table as changed.
  EXPECT_EQ(out, (std::vector<std::string>{A("Авансы"), A("Банк"), A("Касса"), Text(17042)}));
}

TEST_F(ScriptTables, ProgramWorkTableProceduresAndFunctions) {
  // Before it is opened the procedures fail without a message and the
  // counts are 0.
  const std::vector<std::string> before = RunBoth({
      "ОБЪЕКТ(o, ТИП_СТРОКИ)",
      "o.ДОБАВИТЬ(В_СТРОКУ(БАЗА_ЧИСЛО_ЗАПИСЕЙ) + \" \" + В_СТРОКУ(БАЗА_НОМЕР_ЗАПИСИ))",
      "o.ОТДАТЬ_СПИСОК(\"&out\")",
  });
  // An unopened table gives number 0, while an opened empty one gives number 1, as the first line
  // of the next script shows.
  EXPECT_EQ(before, (std::vector<std::string>{"0 0"}));
  ClearScriptMessages();
  Boxes.clear();
  // Both calls fail without an open table, but they differ in what they report: the procedure
  // stays silent, while the function БАЗА_ПОЛЕ says that the table is not open.
  EXPECT_FALSE(RunMayFail({"БАЗА_СЛЕДУЮЩАЯ"}));
  EXPECT_FALSE(Reported(TextTableNotOpen)) << Said();
  EXPECT_FALSE(RunMayFail({"x = БАЗА_ПОЛЕ(\"NAME\")"}));
  EXPECT_TRUE(Reported(TextTableNotOpen)) << Said();

  const std::vector<std::string> out = RunBoth({
      "ОБЪЕКТ(o, ТИП_СТРОКИ)",
      "БАЗА_ОТКРЫТЬ(\"PROG\")",
      "o.ДОБАВИТЬ(В_СТРОКУ(БАЗА_ЧИСЛО_ЗАПИСЕЙ) + \" \" + В_СТРОКУ(БАЗА_НОМЕР_ЗАПИСИ))",
      "БАЗА_ПОЛЕ(\"CODE\", \"Б\", 4)",
      "БАЗА_ПОЛЕ(\"Q\", 2, 5, 1)",
      "БАЗА_ДОБАВИТЬ",
      "БАЗА_ПОЛЕ(\"CODE\", \"А\")",
      "БАЗА_ПОЛЕ(\"Q\", 1.5)",
      "БАЗА_ДОБАВИТЬ",
      "БАЗА_СОРТИРОВАТЬ(\"CODE\")",
      "БАЗА_ПЕРЕЙТИ(2)",
      "БАЗА_СЛЕДУЮЩАЯ",
      "v1 = БАЗА_ПОЛЕ(\"code\")",
      "o.ДОБАВИТЬ(В_СТРОКУ(БАЗА_ЧИСЛО_ЗАПИСЕЙ) + \" \" + В_СТРОКУ(v1))",
      "БАЗА_ПОЛЕ(\"Q\", 9)",
      "БАЗА_ЗАПИСАТЬ",
      "БАЗА_ЗАКРЫТЬ",
      "o.ДОБАВИТЬ(В_СТРОКУ(БАЗА_ЧИСЛО_ЗАПИСЕЙ))",
      "w = БАЗА_ОТКРЫТЬ(\"PROG\")",
      "n = w.ВСЕГО",
      "c = БАЗА_ОТКРЫТЬ_ЗАПИСЬ(\"EMPTY\")",
      "o.ДОБАВИТЬ(В_СТРОКУ(n) + \" \" + В_СТРОКУ(c.ВСЕГО) + \" \" + c.ИМЯ_ФАЙЛА)",
      "o.ОТДАТЬ_СПИСОК(\"&out\")",
  });
  // The rows go in as Б, А and are sorted to А, Б. Moving to 2 and reading the next row therefore
  // gives Б. After the close the count falls back to 0, and the table opened again through w holds
  // both rows.
  EXPECT_EQ(out, (std::vector<std::string>{"0 1", A("2 Б"), "0", "2 0 " + DbfFolder() + "EMPTY.DBF"}));
  // БАЗА_ЗАПИСАТЬ stores the 9 into the row just read, and БАЗА_ДОБАВИТЬ is the call that adds
  // rows. This differs from the object's ЗАПИСАТЬ, which adds a row in kThreeRows.
  EXPECT_EQ(DbfRows("PROG.DBF"), (std::vector<std::string>{"А|1.5", "Б|9.0"}));
}

TEST_F(ScriptTables, WorkTableWithoutANameTakesTheProgramsOwn) {
  // The compiled program's source is SERVICES.
  const std::vector<std::string> out = RunReported({
      "ОБЪЕКТ(o, ТИП_СТРОКИ)", "ОБЪЕКТ(w, ТИП_РАБ_ТАБЛИЦА)", "w.ОТКРЫТЬ", "o.ДОБАВИТЬ(w.ИМЯ_ФАЙЛА)",
      "o.ОТДАТЬ_СПИСОК(\"&out\")"});
  // The expected name depends on the compiled program's source, so the script goes through
  // RunReported and not through RunBoth.
  EXPECT_EQ(out, (std::vector<std::string>{DbfFolder() + "SERVICES.DBF"}));
}

TEST_F(ScriptTables, WorkTableFieldsKeepTheirTypes) {
  // A known field takes only its own type; an unknown one is named.
  struct Case { const char* line; bool ok; const char* said; };
  // NAME holds text of width 10 and SUM is a number, so the first two lines offer the wrong type
  // and the third a width of 300. The unknown field is written in small letters but reported in
  // capitals.
  const Case cases[] = {
      {"w.ЗАДАТЬ_ПОЛЕ(\"NAME\", 5)", false, nullptr},
      {"w.ЗАДАТЬ_ПОЛЕ(\"SUM\", \"x\")", false, nullptr},
      {"w.ЗАДАТЬ_ПОЛЕ(\"NAME\", \"x\", 300)", false, nullptr},
      {"v = w.ПОЛЕ(\"none\")", false, "NONE"},
      {"w.ЗАДАТЬ_ПОЛЕ(\"SUM\", 1)", true, nullptr},
  };
  for (const Case& c : cases) {
    ClearDbfFolder();
    ASSERT_TRUE(RunMayFail(kThreeRows)) << Said();
    Boxes.clear();
    ClearScriptMessages();
    EXPECT_EQ(RunMayFail({"ОБЪЕКТ(w, ТИП_РАБ_ТАБЛИЦА)", "w.ОТКРЫТЬ(\"ROWS\")", c.line}), c.ok) << c.line << Said();
    if (c.said != nullptr) EXPECT_TRUE(BoxHas(FormatShort1(LoadResString(TextFieldNotFound), ShortStr(c.said)).Str())) << Said();
    // Neither a refused nor an accepted line may add or drop a column.
    EXPECT_EQ(DbfFields("ROWS.DBF"), (std::vector<std::string>{"NAME", "SUM"})) << c.line;
  }
}

TEST_F(ScriptTables, WorkTableSortsInPlaceWhileTheScriptDatabaseIsUnusable) {
  ClearDbfFolder();
  ASSERT_TRUE(RunMayFail(kThreeRows)) << Said();
  // The full path is taken before the setting changes, so it goes on naming the file with the
  // three rows.
  const std::string rows = DbfFolder() + "ROWS.DBF", saved = DbfSetting;
  // A DBF folder setting naming no folder leaves the database unusable.
  DbfSetting = folder_ + "\\NO_SUCH_FOLDER";
  // Refreshing makes a changed setting count: it answers false for the missing folder and true at
  // the end, once the saved setting is back.
  EXPECT_FALSE(ScriptDatabaseRefresh());
  ASSERT_FALSE(ScriptDatabaseUsable());
  TWorkTable* table = CreateWorkTable("w");
  ASSERT_NE(table, nullptr);
  table->OpenFile(nullptr, ShortStr(rows), false);
  Boxes.clear();
  // One unknown name refuses the whole sort, even after a known one; the next call shows that the
  // case of a name does not matter.
  EXPECT_FALSE(table->Sort(nullptr, {ShortStr("NAME"), ShortStr("NONE")}));
  EXPECT_TRUE(BoxHas(FormatShort1(LoadResString(TextFieldNotFound), ShortStr("NONE")).Str())) << Said();
  EXPECT_TRUE(table->Sort(nullptr, {ShortStr("name")})) << Said();
  std::vector<std::string> names;
  // The loop needs no move to the start because Sort leaves the table there; FieldValue then gives
  // the field of the row just read.
  while (table->ReadNext(nullptr)) {
    ValueBuffer value;
    ValueType type = TypeNone;
    ASSERT_TRUE(table->FieldValue(nullptr, ShortStr("NAME"), value, type));
    names.push_back(value.Text.Str());
  }
  EXPECT_EQ(names, (std::vector<std::string>{A("Авансы"), A("Банк"), A("Касса")}));
  EXPECT_TRUE(table->Modified());
  DisposeObject(table);
  DbfSetting = saved;
  EXPECT_TRUE(ScriptDatabaseRefresh());
}

TEST_F(ScriptTables, WorkTablesCompareByFileAndTakeOnlyNewTables) {
  const std::vector<std::string> out = RunBoth({
      "ОБЪЕКТ(o, ТИП_СТРОКИ)",
      "ОБЪЕКТ(a, ТИП_РАБ_ТАБЛИЦА)",
      "a.ОТКРЫТЬ(\"X\")",
      "b = БАЗА_ОТКРЫТЬ(\"x.dbf\")",
      "c = БАЗА_ОТКРЫТЬ(\"Y\")",
      "o.ДОБАВИТЬ(В_СТРОКУ(a = b) + \" \" + В_СТРОКУ(a = c))",
      "o.ОТДАТЬ_СПИСОК(\"&out\")",
  });
  // "X" and "x.dbf" lead to the same file, so a and b are equal although they are separate
  // objects; "Y" is another file.
  EXPECT_EQ(out, (std::vector<std::string>{Text(17042) + " " + Text(17043)}));
  // Another variable's table is not shared.
  EXPECT_FALSE(RunMayFail({"ОБЪЕКТ(a, ТИП_РАБ_ТАБЛИЦА)", "ОБЪЕКТ(b, ТИП_РАБ_ТАБЛИЦА)", "a.ОТКРЫТЬ(\"X\")", "b = a"}));
}
