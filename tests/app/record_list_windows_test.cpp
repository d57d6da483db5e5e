// Record list dialogs opened by scripts over a script table and a work
// table, driven under Xvfb: handlers bound to adding, changing, deleting
// and choosing rows, the record dialog, copy and paste of rows, the option
// clamps and the answers of the built-ins.
#include <fstream>

#include "blanks/dialogs/record_list_windows.h"
#include "script_tables_fixture.h"
#include "tests/ui/dialog_steps.h"
#include "ui/record_item.h"

namespace {

// The steps run one after another from a timer once the list dialog has
// shown itself; when none is left the dialog is cancelled. A step that ends
// the dialog itself says so (Ok), and no timer outlives the dialog.
struct ListSteps {
  static inline std::vector<std::function<void(TRecordListDialog&)>> Steps;
  static inline size_t Next = 0;
  static inline TRecordListDialog* Current = nullptr;
  static inline bool Ended = false;

  static void Start(std::vector<std::function<void(TRecordListDialog&)>> steps) {
    Steps = std::move(steps);
    Next = 0;
  }
  static void Shown(TDialog& dialog) {
    Current = static_cast<TRecordListDialog*>(&dialog);
    Ended = false;
    SetTimer(nullptr, 0, 20, &Run);
  }
  static void Ok(TRecordListDialog& dialog) {
    Ended = true;
    services_test::PressOk(dialog);
  }
  static void CALLBACK Run(HWND, UINT, UINT_PTR id, DWORD) {
    KillTimer(nullptr, id);
    if (Current == nullptr || Ended) return;
    if (Next < Steps.size()) {
      Steps[Next++](*Current);
      if (!Ended) SetTimer(nullptr, 0, 20, &Run);
    } else {
      Ended = true;
      PostMessageA(Current->HWnd, WM_COMMAND, IDCANCEL, 0);
    }
  }
};

TRecordListWindow* ListOf(TRecordListDialog& dialog) { return dialog.ListWindow(); }

void Command(TRecordListWindow* window, std::uint16_t command) { SendMessageA(window->HWnd, WM_COMMAND, command, 0); }

// The row's cell texts joined by "|".
std::string Row(TTableView* window, int row) {
  std::string text;
  TStringValueNode* items = window->RowItems(row);
  for (TListNode* node = items; node; node = node->Next) {
    if (node != items) text += "|";
    text += HeapStrView(static_cast<TStringValueNode*>(node)->Text);
  }
  ListFreeAll(items);
  return text;
}

}  // namespace

class RecordListWindows : public ScriptTables {
 protected:
  void SetUp() override {
    ScriptTables::SetUp();
    BoxFunction = &services_test::AnswerBox;
    services_test::BoxReplies.clear();
    ScriptHost.LibraryPath = [](ShortStr& out) { out = ShortStr(Library()); };
    Library() = folder_;
    RecordListDialogShownHook = &ListSteps::Shown;
    // The routines the lists bind: each answers as its name says and leaves
    // a trace in the text list "&trace".
    WriteLibrary("HANDLERS", {
        "ПРОЦЕДУРА ЛОГИЧЕСКОЕ: Добавить(ПЕРЕМЕННАЯ СТРОКА: v)",
        "  УСТАНОВИТЬ_ЗНАЧЕНИЕ(\"NAME\", \"Новая\")",
        "  УСТАНОВИТЬ_ЗНАЧЕНИЕ(\"QTY\", ЗНАЧЕНИЕ(\"шаг\"))",
        "  Добавить = ИСТИНА",
        "КОНЕЦ_ПРОЦЕДУРЫ",
        "ПРОЦЕДУРА ЛОГИЧЕСКОЕ: Повторить(ПЕРЕМЕННАЯ СТРОКА: v)",
        "  УСТАНОВИТЬ_ЗНАЧЕНИЕ(\"NAME\", \"Повтор\")",
        "  ЕСЛИ ЗНАЧЕНИЕ(\"#СТРОКА\") < 5 ТО",
        "    УСТАНОВИТЬ_ПАРАМЕТР(\"custom_dlg_action\", \"repeat\")",
        "  КОНЕЦ_ЕСЛИ",
        "  УСТАНОВИТЬ_ЗНАЧЕНИЕ(\"#СТРОКА\", ЗНАЧЕНИЕ(\"#СТРОКА\") + 1)",
        "  Повторить = ИСТИНА",
        "КОНЕЦ_ПРОЦЕДУРЫ",
        "ПРОЦЕДУРА ЛОГИЧЕСКОЕ: Удвоить(ПЕРЕМЕННАЯ СТРОКА: v)",
        "  УСТАНОВИТЬ_ЗНАЧЕНИЕ(\"QTY\", ЗНАЧЕНИЕ(\"QTY\") * 2)",
        "  Удвоить = ИСТИНА",
        "КОНЕЦ_ПРОЦЕДУРЫ",
        "ПРОЦЕДУРА ЛОГИЧЕСКОЕ: Отказать(ПЕРЕМЕННАЯ СТРОКА: v)",
        "  УСТАНОВИТЬ_ЗНАЧЕНИЕ(\"NAME\", \"не записано\")",
        "  Отказать = ЛОЖЬ",
        "КОНЕЦ_ПРОЦЕДУРЫ",
        "ПРОЦЕДУРА ЛОГИЧЕСКОЕ: Продолжить(ПЕРЕМЕННАЯ СТРОКА: v)",
        "  УСТАНОВИТЬ_ПАРАМЕТР(\"custom_dlg_action\", \"continue\")",
        "  Продолжить = ЛОЖЬ",
        "КОНЕЦ_ПРОЦЕДУРЫ",
    });
  }
  void TearDown() override {
    RecordListDialogShownHook = nullptr;
    RecordEditDialogShownHook = nullptr;
    ListSteps::Steps.clear();
    ListSteps::Current = nullptr;
    ScriptTables::TearDown();
  }
  static std::string& Library() {
    static std::string folder;
    return folder;
  }
  void WriteLibrary(const std::string& name, const std::vector<const char*>& lines) {
    std::ofstream out(folder_ + "\\" + name + ".LVL", std::ios::binary);
    // Libraries are kept in the OEM code page, as source files are.
    for (const char* line : lines) {
      std::string text = A(line);
      CharToOemBuffA(text.data(), text.data(), DWORD(text.size()));
      out << text << "\r\n";
    }
  }
  // The table ITEMS with rows "A" 1, "B" 2, "C" 3, then the lines, then
  // the table's rows as "NAME QTY" and the built-in's answer.
  std::vector<std::string> RunList(const std::string& call, bool direct) {
    std::vector<std::string> lines = {
        "ОБЪЕКТ(o, ТИП_СТРОКИ)",
        "ОБЪЕКТ(t, ТИП_ТАБЛИЦА)",
        "t.СОЗДАТЬ(\"ITEMS\", [\"NAME\":СТРОКА:12, \"QTY\":ЧИСЛО:6])",
        "t.ЗАДАТЬ_ПОЛЕ(\"NAME\", \"A\")", "t.ЗАДАТЬ_ПОЛЕ(\"QTY\", 1)", "t.ДОБАВИТЬ",
        "t.ЗАДАТЬ_ПОЛЕ(\"NAME\", \"B\")", "t.ЗАДАТЬ_ПОЛЕ(\"QTY\", 2)", "t.ДОБАВИТЬ",
        "t.ЗАДАТЬ_ПОЛЕ(\"NAME\", \"C\")", "t.ЗАДАТЬ_ПОЛЕ(\"QTY\", 3)", "t.ДОБАВИТЬ",
        "r = " + call,
        "t.ПЕРВАЯ",
        "ЦИКЛ ПОКА(t.СЛЕДУЮЩАЯ)",
        "  o.ДОБАВИТЬ(t.ПОЛЕ(\"NAME\") + \" \" + В_СТРОКУ(t.ПОЛЕ(\"QTY\")))",
        "КОНЕЦ_ЦИКЛА",
        "o.ДОБАВИТЬ(\"=\" + В_СТРОКУ(r))",
        "o.ОТДАТЬ_СПИСОК(\"&out\")",
    };
    ClearDbfFolder();
    Boxes.clear();
    ClearScriptMessages();
    TModalDeadline limit(120000);
    std::vector<std::string> out;
    if (direct)
      EXPECT_TRUE(RunDirectMayFail(lines, &out)) << Said();
    else
      out = RunReported(lines);
    EXPECT_FALSE(TModalDeadline::Passed());
    return out;
  }
  static std::vector<std::string> U(std::vector<std::string> lines) {
    for (std::string& line : lines) line = A(line.c_str());
    return lines;
  }
};

// Add through a kind А handler (free value "@шаг" read by it), edit through
// a kind М handler, delete through a kind У handler that refuses, then the
// confirmation path; OK answers the current row.
TEST_F(RecordListWindows, HandlersAddEditAndDeleteRowsOfAScriptTable) {
  for (bool direct : {true, false}) {
    std::vector<std::string> seen;
    ListSteps::Start({
        [&](TRecordListDialog& d) {
          TRecordListWindow* list = ListOf(d);
          seen.push_back(std::to_string(list->RowCount()) + " " + Row(list, kHeaderRow));
          Command(list, cmListAdd);  // А: a row "Новая" 7 without a dialog
          seen.push_back(std::to_string(list->RowCount()));
          TableViewGoTo(list, 1, 1);
          Command(list, cmListModify);  // М: B's quantity doubled
          seen.push_back(Row(list, 1));
          TableViewGoTo(list, 1, 0);
          Command(list, cmListDelete);  // У refuses: A stays
          seen.push_back(std::to_string(list->RowCount()));
          TableViewGoTo(list, 1, 2);
        },
        [&](TRecordListDialog& d) { ListSteps::Ok(d); },
    });
    const std::vector<std::string> out = RunList(
        "РЕДАКТОР_ЗАПИСЕЙ(t, \"Склад\", [\"NAME\":\"Имя\", \"QTY\":\"Кол-во\"], 1, ИСТИНА, ИСТИНА, ИСТИНА, ЛОЖЬ,"
        " [А:(\"HANDLERS\", \"Добавить\"), М:(\"HANDLERS\", \"Удвоить\"), У:(\"HANDLERS\", \"Отказать\")];"
        " @шаг = 7)",
        direct);
    EXPECT_EQ(seen, U({"3 N|Имя|Кол-во", "4", "2|B|4", "4"})) << direct << Said();
    EXPECT_EQ(out, U({"A 1", "B 4", "C 3", "Новая 7", "=3"})) << direct << Said();
  }
}

// "repeat" runs the add command again until the handler stops asking; the
// handler moves the row through "#СТРОКА". Cancel answers 0 although a row
// is selected.
TEST_F(RecordListWindows, RepeatAddsAgainAndCancelAnswersZero) {
  ListSteps::Start({
      [&](TRecordListDialog& d) {
        TRecordListWindow* list = ListOf(d);
        TableViewGoTo(list, 1, 0);
        Command(list, cmListAdd);
      },
  });
  const std::vector<std::string> out = RunList(
      "РЕДАКТОР_ЗАПИСЕЙ(t, \"Склад\", 1, ИСТИНА, ИСТИНА, ИСТИНА, ЛОЖЬ, [А:(\"HANDLERS\", \"Повторить\")])", true);
  EXPECT_EQ(out, U({"A 1", "B 2", "C 3", "Повтор 0", "Повтор 0", "Повтор 0", "Повтор 0", "Повтор 0", "=0"}))
      << Said();
}

// Enter with edit-on-enter and no kind В handler opens the record dialog on
// the selected row; a kind И handler that refuses keeps it open with
// nothing written, and "continue" from a kind А handler opens the new
// record dialog whose save inserts the row.
TEST_F(RecordListWindows, RecordDialogOpensOnEnterAndARefusedSaveKeepsItOpen) {
  std::vector<std::string> seen;
  static std::vector<std::string>* record;
  record = &seen;
  RecordEditDialogShownHook = [](TDialog& dialog) {
    auto& edit = static_cast<TRecordEditDialog&>(dialog);
    record->push_back(edit.GetTitle().Str() + ": " + Row(edit.Fields, 0));
    // OK is refused by the handler: the dialog stays, Cancel ends it.
    EXPECT_FALSE(edit.StoreCurrent());
    PostMessageA(dialog.HWnd, WM_COMMAND, IDCANCEL, 0);
  };
  ListSteps::Start({
      [&](TRecordListDialog& d) {
        TRecordListWindow* list = ListOf(d);
        TableViewGoTo(list, 1, 2);
        Command(list, cmListChoose);
        Command(list, cmListAdd);
      },
  });
  const std::vector<std::string> out =
      RunList("РЕДАКТОР_ЗАПИСЕЙ(t, \"Склад\", 1, ИСТИНА, ИСТИНА, ИСТИНА, ИСТИНА, [И:(\"HANDLERS\", \"Отказать\"),"
              " Д:(\"HANDLERS\", \"Отказать\"), А:(\"HANDLERS\", \"Продолжить\")])",
              true);
  EXPECT_EQ(seen, U({"запись: NAME|C", "Новая запись: NAME|"})) << Said();
  EXPECT_EQ(out, U({"A 1", "B 2", "C 3", "=0"})) << Said();
}
