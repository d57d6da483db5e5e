// The DBF lookup: a row chosen from a DBF file gives the named field's value
// as the field's text; a cancelled list leaves the text alone; a file that
// is no readable table is refused, damaged ones never crash.
#include "script_tables_fixture.h"

#include <fstream>
#include <random>

#include "script/builtins/dbf_lookup.h"
#include "script/builtins/work_table.h"

namespace {

// Three rows of a name and a sum, the table left closed.
const std::vector<std::string> kRows = {
    "ОБЪЕКТ(w, ТИП_РАБ_ТАБЛИЦА)",          "w.СОЗДАТЬ(\"LOOK\")",
    "w.ЗАДАТЬ_ПОЛЕ(\"NAME\", \"Касса\", 10)", "w.ЗАДАТЬ_ПОЛЕ(\"SUM\", 10.25, 12, 2)",
    "w.ЗАПИСАТЬ",                           "w.ЗАДАТЬ_ПОЛЕ(\"NAME\", \"Банк\")",
    "w.ЗАДАТЬ_ПОЛЕ(\"SUM\", -3)",           "w.ЗАПИСАТЬ",
    "w.ЗАДАТЬ_ПОЛЕ(\"NAME\", \"Авансы\")",  "w.ЗАДАТЬ_ПОЛЕ(\"SUM\", 7)",
    "w.ЗАКРЫТЬ",
};

class DbfLookup : public ScriptTables {
 protected:
  void TearDown() override {
    DbfLookupHost = TDbfLookupHost();
    ScriptTables::TearDown();
  }
  // The list answers `row`; what it was shown is kept.
  void Choose(std::int32_t row) {
    DbfLookupHost.ChooseRow = [this, row](TWindowBase*, TWorkTable& table, const ShortStr& title) {
      shownTitle = title.Str();
      shownRows = table.RowCount();
      return row;
    };
  }
  std::string shownTitle;
  std::int32_t shownRows = -1;
};

}  // namespace

TEST_F(DbfLookup, TheChosenRowsFieldBecomesTheText) {
  ASSERT_TRUE(RunMayFail(kRows)) << Said();
  const std::vector<std::string> rows = DbfRows("LOOK.DBF");
  struct Case {
    const char* name;
    std::int32_t row;  // what the list answers
    const char* field;
    const char* file;
    bool answer;
    std::string text;  // the text afterwards, "was" before
  };
  const Case cases[] = {
      {"a string as it stands", 1, "NAME", "LOOK", true, A("Банк")},
      {"the field name in any case", 0, "name", "look.dbf", true, A("Касса")},
      {"a number as its text", 1, "SUM", "LOOK", true, "-3"},
      {"decimals kept", 0, "SUM", "LOOK", true, "10.25"},
      {"a field the file lacks", 2, "NONE", "LOOK", true, "was"},
      {"cancelled", -1, "NAME", "LOOK", true, "was"},
      {"a row that is not there", 3, "NAME", "LOOK", false, "was"},
      {"no such file", 0, "NAME", "MISSING", false, "was"},
  };
  for (const Case& c : cases) {
    Choose(c.row);
    shownRows = -1;
    ShortStr text("was");
    EXPECT_EQ(LookupDbfValue(nullptr, text, ShortStr(A("Выбор")), ShortStr(c.field), ShortStr(c.file)), c.answer)
        << c.name;
    EXPECT_EQ(text.Str(), c.text) << c.name;
    if (std::string(c.file) != "MISSING") {
      EXPECT_EQ(shownRows, 3) << c.name;
      EXPECT_EQ(shownTitle, A("Выбор")) << c.name;
    } else {
      EXPECT_EQ(shownRows, -1) << "a missing file shows no list";
    }
  }
  // The lookup never made the missing file, nor changed the one it read.
  EXPECT_FALSE(FileExists(DbfFolder() + "MISSING.DBF"));
  EXPECT_EQ(DbfRows("LOOK.DBF"), rows);
  // Without a list to choose from nothing is taken.
  DbfLookupHost = TDbfLookupHost();
  ShortStr text("was");
  EXPECT_FALSE(LookupDbfValue(nullptr, text, ShortStr("t"), ShortStr("NAME"), ShortStr("LOOK")));
}

// Damaged copies of a valid file: refused or read, every row and column
// asked for, never a crash.
TEST_F(DbfLookup, MutatedFilesAreRefusedOrReadSafely) {
  ASSERT_TRUE(RunMayFail(kRows)) << Said();
  std::ifstream in(DbfFolder() + "LOOK.DBF", std::ios::binary);
  const std::string original((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  in.close();
  ASSERT_GT(original.size(), 64u);
  std::mt19937 random(228);
  int opened = 0;
  for (int i = 0; i < 300; ++i) {
    std::string bytes = original;
    for (int edit = 1 + int(random() % 3); edit > 0; --edit) {
      const std::size_t at = random() % bytes.size();
      switch (random() % 3) {
        case 0: bytes[at] = char(random() % 2 ? random() % 256 : (random() % 2 ? 0xFF : 0x00)); break;
        case 1: bytes.resize(std::max<std::size_t>(at, 1)); break;
        default: bytes.insert(at, std::string(1 + random() % 16, char(random() % 256))); break;
      }
    }
    {
      std::ofstream out(DbfFolder() + "BAD.DBF", std::ios::binary | std::ios::trunc);
      out.write(bytes.data(), std::streamsize(bytes.size()));
    }
    for (const char* field : {"NAME", "SUM"}) {
      Choose(std::int32_t(random() % 4));
      shownRows = -1;
      ShortStr text("was");
      LookupDbfValue(nullptr, text, ShortStr("t"), ShortStr(field), ShortStr("BAD"));
      if (shownRows >= 0) ++opened;
    }
    ClearScriptMessages();
    Boxes.clear();
  }
  EXPECT_GT(opened, 0) << "some damaged files still open";
}
