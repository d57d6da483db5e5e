// DBF files in the record lists outside scripts: the lookup of a field's
// value from a chosen row (a cancelled list leaves the text alone, a file
// that is no readable table is refused, damaged ones never crash), and a
// found DBF file opened into its list, driven under Xvfb.
#include <fstream>
#include <random>

#include "app/found_file_opening.h"
#include "blanks/dialogs/record_list_windows.h"
#include "script/builtins/dbf_list_views.h"
#include "script/builtins/record_list_spec.h"
#include "script/builtins/work_table.h"
#include "script_tables_fixture.h"
#include "tests/reports/table_row_text.h"
#include "tests/ui/dialog_steps.h"
#include "tests/ui/window_picture.h"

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

// What the list was given, and the row it answers.
struct TListSeen {
  std::string Title;
  std::uint32_t Options = 0;
  bool Work = false;
  bool Cancel = false;
  std::uint16_t Help = 0, OkCaption = 0;
  std::string Columns;
  int Rows = -1;
};
TListSeen g_seen;
int g_answer = -1;
bool FakeList(TRootObject*, TRecordListSpec& spec, int& chosen) {
  g_seen = {spec.Title.Str(), spec.Options, spec.WorkTable, spec.CancelButton, spec.HelpContext, spec.OkCaption,
            "", spec.VisibleRows};
  for (const TRecordListColumn& column : spec.Columns) g_seen.Columns += column.Name.Str() + " ";
  chosen = g_answer;
  return true;
}

// One step on the real list dialog once it has shown itself; without one
// the dialog is cancelled.
std::function<void(TRecordListDialog&)> g_step;
TRecordListDialog* g_shown = nullptr;
void CALLBACK RunStep(HWND, UINT, UINT_PTR id, DWORD) {
  KillTimer(nullptr, id);
  auto step = std::move(g_step);
  g_step = nullptr;
  if (step) step(*g_shown);
  else PostMessageA(g_shown->HWnd, WM_COMMAND, IDCANCEL, 0);
}
void StepWhenShown(TDialog& dialog) {
  g_shown = static_cast<TRecordListDialog*>(&dialog);
  SetTimer(nullptr, 0, 20, &RunStep);
}

class DbfListViews : public ScriptTables {
 protected:
  void SetUp() override {
    ScriptTables::SetUp();
    savedHooks_ = RecordListHooks;
    RecordListHooks.RunDialog = &FakeList;
    g_answer = -1;
  }
  void TearDown() override {
    RecordListHooks = savedHooks_;
    RecordListDialogShownHook = nullptr;
    g_step = nullptr;
    ScriptTables::TearDown();
  }
  TRecordListHooks savedHooks_;
};

}  // namespace

TEST_F(DbfListViews, TheChosenRowsFieldBecomesTheLookedUpText) {
  ASSERT_TRUE(RunMayFail(kRows)) << Said();
  const std::vector<std::string> rows = DbfRows("LOOK.DBF");
  struct Case {
    const char* name;
    int row;  // what the list answers
    const char* field;
    const char* file;
    bool answer;
    std::string text;  // the text afterwards, "was" before
    bool taken;        // a row was chosen
  };
  const Case cases[] = {
      {"a string as it stands", 1, "NAME", "LOOK", true, A("Банк"), true},
      {"the field name in any case", 0, "name", "look.dbf", true, A("Касса"), true},
      {"a number as its text", 1, "SUM", "LOOK", true, "-3", true},
      {"decimals kept", 0, "SUM", "LOOK", true, "10.25", true},
      {"a field the file lacks", 2, "NONE", "LOOK", true, "was", true},
      {"cancelled", -1, "NAME", "LOOK", true, "was", false},
      {"a row that is not there", 3, "NAME", "LOOK", false, "was", false},
      {"no such file", 0, "NAME", "MISSING", false, "was", false},
  };
  for (const Case& c : cases) {
    g_answer = c.row;
    g_seen = TListSeen();
    ShortStr text("was");
    bool taken = !c.taken;
    EXPECT_EQ(LookupDbfValue(nullptr, text, ShortStr(A("Выбор")), ShortStr(c.field), ShortStr(c.file), &taken),
              c.answer)
        << c.name;
    EXPECT_EQ(text.Str(), c.text) << c.name;
    EXPECT_EQ(taken, c.taken) << c.name;
    if (std::string(c.file) != "MISSING") {
      EXPECT_EQ(g_seen.Title, A("Выбор")) << c.name;
      EXPECT_EQ(g_seen.Columns, "NAME SUM ") << c.name;
      EXPECT_TRUE(g_seen.Work && g_seen.Cancel) << c.name;
      EXPECT_EQ(g_seen.Options, 0u) << c.name;
      EXPECT_EQ(g_seen.Help, 1152) << c.name;
      EXPECT_EQ(g_seen.OkCaption, 12131) << c.name;
      EXPECT_EQ(g_seen.Rows, 15) << c.name;
    } else {
      EXPECT_EQ(g_seen.Rows, -1) << "a missing file shows no list";
    }
  }
  // The lookup never made the missing file, nor changed the one it read.
  EXPECT_FALSE(FileExists(DbfFolder() + "MISSING.DBF"));
  EXPECT_EQ(DbfRows("LOOK.DBF"), rows);
  // Without the list dialogs nothing is taken.
  RecordListHooks.RunDialog = nullptr;
  ShortStr text("was");
  EXPECT_FALSE(LookupDbfValue(nullptr, text, ShortStr("t"), ShortStr("NAME"), ShortStr("LOOK")));
}

// Damaged copies of a valid file: refused or read, every row and both
// fields asked for, never a crash.
TEST_F(DbfListViews, MutatedFilesAreRefusedOrReadSafely) {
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
      g_answer = int(random() % 4);
      g_seen = TListSeen();
      ShortStr text("was");
      LookupDbfValue(nullptr, text, ShortStr("t"), ShortStr(field), ShortStr("BAD"));
      if (g_seen.Rows >= 0) ++opened;
    }
    ClearScriptMessages();
    Boxes.clear();
  }
  EXPECT_GT(opened, 0) << "some damaged files still open";
}

// A found DBF file opens in its list (titled with its name, rows
// changeable, OK only); the lookup's list over the same file picks a row.
TEST_F(DbfListViews, AFoundFileAndALookupShowTheirListDialogs) {
  ASSERT_TRUE(RunMayFail(kRows)) << Said();
  InstallRecordListWindows();
  RecordListDialogShownHook = &StepWhenShown;
  std::vector<std::string> seen;
  g_step = [&](TRecordListDialog& d) {
    SaveDialogPictureIfAsked(d.HWnd, "dbf-file-list.bmp");
    TRecordListWindow* list = d.ListWindow();
    char title[256] = {};
    GetWindowTextA(d.HWnd, title, sizeof title);
    const HWND cancel = GetDlgItem(d.HWnd, IDCANCEL);
    seen.push_back(std::string(title) + " " + std::to_string(list->Options & 0x0F) + " " + Row(list, 0) + " " +
                   Row(list, 2) + (cancel && IsWindowVisible(cancel) ? " cancel" : ""));
    services_test::PressOk(d);
  };
  {
    TModalDeadline limit(120000);
    OpenFileByName(ShortStr(DbfFolder() + "LOOK.DBF"), 0, nullptr, false);
    EXPECT_FALSE(TModalDeadline::Passed());
  }
  Boxes.clear();
  g_step = [&](TRecordListDialog& d) {
    SaveDialogPictureIfAsked(d.HWnd, "dbf-lookup-list.bmp");
    TRecordListWindow* list = d.ListWindow();
    seen.push_back(std::to_string(list->Options));
    TableViewGoTo(list, 1, 1);
    services_test::PressOk(d);
  };
  ShortStr text("was");
  {
    TModalDeadline limit(120000);
    EXPECT_TRUE(LookupDbfValue(nullptr, text, ShortStr(A("Счета")), ShortStr("NAME"), ShortStr("LOOK")));
    EXPECT_FALSE(TModalDeadline::Passed());
  }
  EXPECT_EQ(text.Str(), A("Банк"));
  EXPECT_EQ(seen, (std::vector<std::string>{A("LOOK.DBF 15 1|Касса|10.25 3|Авансы|7.00"), "0"}));
  // With the script database closed, and its folder one that cannot be
  // made (a file stands in its way), a found file opens no list; the box
  // says the database is not open.
  const std::string look = DbfFolder() + "LOOK.DBF", saved = DbfSetting;
  ScriptDatabaseClose();
  const std::string blocker = folder_ + "\\NOTAFOLDER";
  CloseHandle(CreateFileA(blocker.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
  DbfSetting = blocker + "\\DEEPER";
  seen.clear();
  Boxes.clear();
  OpenFileByName(ShortStr(look), 0, nullptr, false);
  EXPECT_TRUE(seen.empty());
  EXPECT_TRUE(Reported(TextScriptDatabaseClosed)) << Said();
  DeleteFileA(blocker.c_str());
  DbfSetting = saved;
  EXPECT_TRUE(ScriptDatabaseOpen());
}
