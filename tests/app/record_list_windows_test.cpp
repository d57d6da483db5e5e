// Record list dialogs opened by scripts over a script table and a work
// table, driven under Xvfb: handlers bound to adding, changing, deleting
// and choosing rows, the record dialog, copy and paste of rows, the option
// clamps and the answers of the built-ins.
#include <fstream>

#include "blanks/dialogs/record_list_windows.h"
#include "core/clipboard_stream.h"
#include "script_tables_fixture.h"
#include "tests/blanks/dialog_answer.h"
#include "tests/reports/table_row_text.h"
#include "tests/ui/dialog_steps.h"
#include "tests/ui/window_picture.h"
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

struct TStreamDisposer {
  void operator()(TClipboardStream* stream) const { DisposeObject(stream); }
};
using ClipboardStreamPtr = std::unique_ptr<TClipboardStream, TStreamDisposer>;

// Types the text into the value dialog of the record dialog's first field
// and confirms it; false when no value dialog came.
bool EnterFirstValue(TRecordEditDialog& edit, const char* typed) {
  static std::string text;
  text = A(typed);
  DialogAnswer answer(IDOK, [](TDialog& value) {
    for (HWND child = GetWindow(value.HWnd, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
      char name[16] = {};
      GetClassNameA(child, name, sizeof name);
      if (lstrcmpiA(name, "Edit") == 0) SetWindowTextA(child, text.c_str());
    }
  });
  TableViewGoTo(edit.Fields, 1, 0);
  edit.Fields->EditCurrent(false);
  return answer.Seen;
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
    // Rows go to the clipboard as the main window's.
    clipboardOwner_ = CreateWindowA("STATIC", "clipboard owner", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    savedMainWindow_ = BoxWindows.MainWindowHandle;
    static HWND owner;
    owner = clipboardOwner_;
    BoxWindows.MainWindowHandle = [] { return owner; };
    RegisterRecordClipboardFormats();
    if (OpenClipboard(clipboardOwner_)) {
      EmptyClipboard();
      CloseClipboard();
    }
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
        "ПРОЦЕДУРА ЛОГИЧЕСКОЕ: Скобки(ПЕРЕМЕННАЯ СТРОКА: v)",
        "  v = \"[\" + v + \"]\"",
        "  УСТАНОВИТЬ_ЗНАЧЕНИЕ(\"QTY\", 9)",
        "  Скобки = v <> \"[нет]\"",
        "КОНЕЦ_ПРОЦЕДУРЫ",
        "ПРОЦЕДУРА ЛОГИЧЕСКОЕ: Заменить(ПЕРЕМЕННАЯ СТРОКА: v)",
        "  УСТАНОВИТЬ_ЗНАЧЕНИЕ(\"NAME\", ЗНАЧЕНИЕ(\"NAME\") + \"!\")",
        "  v = v + \"?\"",
        "  Заменить = v <> \"Ящик?\"",
        "КОНЕЦ_ПРОЦЕДУРЫ",
        "ПРОЦЕДУРА ЛОГИЧЕСКОЕ: Отметить(ПЕРЕМЕННАЯ ЛОГИЧЕСКОЕ: v)",
        "  ЕСЛИ v ТО",
        "    УСТАНОВИТЬ_ЗНАЧЕНИЕ(\"#ЗАГОЛОВОК\", ЗНАЧЕНИЕ(\"цвет\") + \" \" + ЗНАЧЕНИЕ(\"стр2\"))",
        "    УСТАНОВИТЬ_ЗНАЧЕНИЕ(\"#КОЛОНКА_СПИСКА\", \"qty\")",
        "  КОНЕЦ_ЕСЛИ",
        "  Отметить = v",
        "КОНЕЦ_ПРОЦЕДУРЫ",
        "ПРОЦЕДУРА ТИП_ТАБЛИЦА ЛОГИЧЕСКОЕ: Заголовок(ПЕРЕМЕННАЯ СТРОКА: v)",
        "  v = v + \" (\" + ЗНАЧЕНИЕ(\"#КОЛОНКА_СПИСКА\") + \")\"",
        "  Заголовок = ИСТИНА",
        "КОНЕЦ_ПРОЦЕДУРЫ",
        "ПРОЦЕДУРА ЛОГИЧЕСКОЕ: Дальше(ПЕРЕМЕННАЯ СТРОКА: v)",
        "  Дальше = УСТАНОВИТЬ_ПАРАМЕТР(\"next_field\", \"qty\")",
        "  v = v + ПАРАМЕТР(\"next_field\")",
        "КОНЕЦ_ПРОЦЕДУРЫ",
        "ПРОЦЕДУРА ЛОГИЧЕСКОЕ: Загрузить(ПЕРЕМЕННАЯ СТРОКА: v)",
        "  УСТАНОВИТЬ_ЗНАЧЕНИЕ(\"QTY\", ЗНАЧЕНИЕ(\"qty\") + 100)",
        "  Загрузить = ЗНАЧЕНИЕ(\"Name\") <> \"B\"",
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
    BoxWindows.MainWindowHandle = savedMainWindow_;
    DestroyWindow(clipboardOwner_);
    ScriptTables::TearDown();
  }
  HWND clipboardOwner_ = nullptr;
  decltype(BoxWindows.MainWindowHandle) savedMainWindow_ = nullptr;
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
    };
    // The call may span lines.
    for (size_t at = 0; at <= call.size();) {
      const size_t end = std::min(call.find('\n', at), call.size());
      lines.push_back((at == 0 ? "r = " : "") + call.substr(at, end - at));
      at = end + 1;
    }
    for (const char* line : {
        "t.ПЕРВАЯ",
        "ЦИКЛ ПОКА(t.СЛЕДУЮЩАЯ)",
        "  o.ДОБАВИТЬ(t.ПОЛЕ(\"NAME\") + \" \" + В_СТРОКУ(t.ПОЛЕ(\"QTY\")))",
        "КОНЕЦ_ЦИКЛА",
        "o.ДОБАВИТЬ(\"=\" + В_СТРОКУ(r))",
        "o.ОТДАТЬ_СПИСОК(\"&out\")"})
      lines.push_back(line);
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
          seen.push_back(std::to_string(list->RowCount()) + " " + Row(list, kHeaderRow) + " " +
                         std::to_string(list->FindColumn));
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
        "РЕДАКТОР_ЗАПИСЕЙ(t, \"Склад\", [\"NAME\":\"Имя\", *\"QTY\":\"Кол-во\"], 1, ИСТИНА, ИСТИНА, ИСТИНА, ЛОЖЬ,"
        " [А:(\"HANDLERS\", \"Добавить\"), М:(\"HANDLERS\", \"Удвоить\"), У:(\"HANDLERS\", \"Отказать\")];"
        " @шаг = 7)",
        direct);
    EXPECT_EQ(seen, U({"3 N|Имя|Кол-во 2", "4", "2|B|4", "4"})) << direct << Said();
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
  EXPECT_EQ(seen, U({"Запись: NAME|C", "Новая запись: NAME|"})) << Said();
  EXPECT_EQ(out, U({"A 1", "B 2", "C 3", "=0"})) << Said();
}

// A row copied from one list is pasted into a second list over another
// table (the fields of the same name taken, the record dialog showing
// them); a third list over a table without a common field refuses it.
TEST_F(RecordListWindows, RowsCopiedFromOneListArePastedIntoAnother) {
  std::vector<std::string> seen;
  static std::vector<std::string>* record;
  record = &seen;
  RecordEditDialogShownHook = [](TDialog& dialog) {
    auto& edit = static_cast<TRecordEditDialog&>(dialog);
    record->push_back(edit.GetTitle().Str() + ": " + Row(edit.Fields, 0) + " " + Row(edit.Fields, 1));
    EXPECT_TRUE(edit.StoreCurrent());
    PostMessageA(dialog.HWnd, WM_COMMAND, IDCANCEL, 0);
  };
  ListSteps::Start({
      [&](TRecordListDialog& d) {
        TRecordListWindow* list = ListOf(d);
        TableViewGoTo(list, 1, 1);
        Command(list, cmCopy);
        ListSteps::Ok(d);
      },
      [&](TRecordListDialog& d) {
        TRecordListWindow* list = ListOf(d);
        seen.push_back(std::to_string(SendMessageA(list->HWnd, kMsgCommandEnabled, cmListPaste, 0)));
        Command(list, cmListPaste);
        seen.push_back(std::to_string(list->RowCount()));
        ListSteps::Ok(d);
      },
      [&](TRecordListDialog& d) {
        TRecordListWindow* list = ListOf(d);
        Command(list, cmListPaste);
        seen.push_back(std::to_string(list->RowCount()));
      },
  });
  const std::vector<std::string> out = RunList(
      "РЕДАКТОР_ЗАПИСЕЙ(t, \"Склад\")\n"
      "ОБЪЕКТ(p, ТИП_ТАБЛИЦА)\n"
      "p.СОЗДАТЬ(\"PRICES\", [\"PRICE\":ЧИСЛО:8, \"NAME\":СТРОКА:12])\n"
      "r = r + 10 * РЕДАКТОР_ЗАПИСЕЙ(p, \"Цены\")\n"
      "ОБЪЕКТ(n, ТИП_ТАБЛИЦА)\n"
      "n.СОЗДАТЬ(\"CODES\", [\"CODE\":ЧИСЛО:4])\n"
      "r = r + 100 * РЕДАКТОР_ЗАПИСЕЙ(n, \"Коды\")\n"
      "p.ПЕРВАЯ\n"
      "x = p.СЛЕДУЮЩАЯ\n"
      "o.ДОБАВИТЬ(p.ПОЛЕ(\"NAME\") + \" \" + В_СТРОКУ(p.ПОЛЕ(\"PRICE\")))",
      true);
  EXPECT_EQ(seen, U({"1", "Вставленная запись: PRICE|0 NAME|B", "1", "0"})) << Said();
  EXPECT_TRUE(Reported(TextPasteRefused)) << Said();
  EXPECT_EQ(out, U({"B 0", "A 1", "B 2", "C 3", "=12"})) << Said();
}

// A work table in the select list: the visible rows clamped (3 gives 5,
// 99 gives 50), the rows shown with their numbers; in the edit list Enter
// opens the record dialog on the row and a changed field is written back.
TEST_F(RecordListWindows, WorkTableRowsAreListedAndEdited) {
  std::vector<std::string> seen;
  RecordEditDialogShownHook = [](TDialog& dialog) {
    auto& edit = static_cast<TRecordEditDialog&>(dialog);
    SaveDialogPictureIfAsked(dialog.HWnd, "record-edit-dialog.bmp");
    ValueBuffer value;
    value.Text = ShortStr(A("Касса 50"));
    EXPECT_TRUE(edit.Fields->NamedValues()->SetColumnValue(ShortStr("NAME"), value, TypeString));
    EXPECT_TRUE(edit.StoreCurrent());
    PostMessageA(dialog.HWnd, WM_COMMAND, IDCANCEL, 0);
  };
  ListSteps::Start({
      [&](TRecordListDialog& d) {
        TRecordListWindow* list = ListOf(d);
        SaveDialogPictureIfAsked(d.HWnd, "record-list-dialog.bmp");
        seen.push_back(std::to_string(d.VisibleRowCount) + " " + std::string(list->ClassName()) + " " +
                       Row(list, 0) + " " + std::to_string(SendMessageA(list->HWnd, kMsgCommandEnabled, cmListAdd, 0)));
        TableViewGoTo(list, 1, 2);
        ListSteps::Ok(d);
      },
      [&](TRecordListDialog& d) {
        TRecordListWindow* list = ListOf(d);
        seen.push_back(std::to_string(d.VisibleRowCount));
        TableViewGoTo(list, 1, 1);
        Command(list, cmListChoose);
        seen.push_back(Row(list, 1));
        ListSteps::Ok(d);
      },
  });
  Boxes.clear();
  ClearScriptMessages();
  std::vector<std::string> out;
  {
    TModalDeadline limit(120000);
    ClearDbfFolder();
    ASSERT_TRUE(RunDirectMayFail(
        {"ОБЪЕКТ(o, ТИП_СТРОКИ)", "ОБЪЕКТ(w, ТИП_РАБ_ТАБЛИЦА)", "w.СОЗДАТЬ(\"ROWS\")",
         "w.ЗАДАТЬ_ПОЛЕ(\"NAME\", \"Касса\", 10)", "w.ЗАДАТЬ_ПОЛЕ(\"SUM\", 10.25, 12, 2)", "w.ЗАПИСАТЬ",
         "w.ЗАДАТЬ_ПОЛЕ(\"NAME\", \"Банк\")", "w.ЗАДАТЬ_ПОЛЕ(\"SUM\", -3)", "w.ЗАПИСАТЬ",
         "w.ЗАДАТЬ_ПОЛЕ(\"NAME\", \"Авансы\")", "w.ЗАДАТЬ_ПОЛЕ(\"SUM\", 7)", "w.ЗАПИСАТЬ",
         "r = СПИСОК_ЗАПИСЕЙ(w, \"Строки таблицы\"; СТРОК = 3)",
         "o.ДОБАВИТЬ(В_СТРОКУ(r))",
         "r = РЕДАКТОР_ЗАПИСЕЙ(w, \"Строки таблицы\", 1, ИСТИНА, ИСТИНА, ИСТИНА, ИСТИНА; СТРОК = 99)",
         "o.ДОБАВИТЬ(В_СТРОКУ(r))",
         "w.ПЕРЕЙТИ(2)", "x = w.ЧИТАТЬ", "v = w.ПОЛЕ(\"NAME\")", "o.ДОБАВИТЬ(v)",
         "o.ОТДАТЬ_СПИСОК(\"&out\")"},
        &out))
        << Said();
    EXPECT_FALSE(TModalDeadline::Passed());
  }
  EXPECT_EQ(seen, U({"5 lvwDbRec 1|Касса|10.25 0", "50", "2|Касса 50|-3.00"})) << Said();
  EXPECT_EQ(out, U({"3", "2", "Касса 50"})) << Said();
}

// A value typed into the record dialog passes the column's field handler:
// its answer true stores the routine's value (and what it set in other
// fields), false keeps the typed value; compiled and run directly alike.
// While the routine runs the field reads as typed; a routine that sets that
// very field and refuses leaves the field as it set it.
TEST_F(RecordListWindows, FieldHandlersOfColumnsRunOnEnteredValues) {
  const std::string inlineColumns =
      "РЕДАКТОР_ЗАПИСЕЙ(t, \"Склад\", [\"NAME\":\"Имя\":(\"HANDLERS\", \"Скобки\", \"П\"), \"QTY\"])";
  // The named list names its field's handler reference in the hint.
  const std::string namedList =
      "0\n"
      "УДАЛИТЬ_ПОЛЕ(\"Поля\")\n"
      "ДОБАВИТЬ_ПОЛЕ(\"Поля\", \"NAME\", \"Имя\", 20, \"п\", \"скобки\")\n"
      "ДОБАВИТЬ_ПОЛЕ(\"Поля\", \"QTY\")\n"
      "r = РЕДАКТОР_ЗАПИСЕЙ(t, \"Склад\", [СПИСОК_ПОЛЕЙ(\"Поля\"), \"СКОБКИ\":(\"HANDLERS\", \"Скобки\")])";
  const std::string ownField =
      "РЕДАКТОР_ЗАПИСЕЙ(t, \"Склад\", [\"NAME\":\"Имя\":(\"HANDLERS\", \"Заменить\"), \"QTY\"])";
  const struct {
    const std::string& Call;
    std::vector<const char*> Typed;
    std::vector<std::string> Seen, Out;
  } cases[] = {
      {inlineColumns, {"Ящик", "нет"}, {"Имя|[Ящик] QTY|9", "Имя|нет QTY|9"}, {"нет 9", "B 2", "C 3", "=0"}},
      {namedList, {"Ящик", "нет"}, {"Имя|[Ящик] QTY|9", "Имя|нет QTY|9"}, {"нет 9", "B 2", "C 3", "=0"}},
      {ownField, {"Ящик", "да"}, {"Имя|Ящик! QTY|1", "Имя|да? QTY|1"}, {"да? 1", "B 2", "C 3", "=0"}},
  };
  for (const auto& c : cases)
  for (bool direct : {true, false}) {
    static std::vector<std::string> seen;
    static std::vector<const char*> typed;
    seen.clear();
    typed = c.Typed;
    RecordEditDialogShownHook = [](TDialog& dialog) {
      auto& edit = static_cast<TRecordEditDialog&>(dialog);
      for (const char* text : typed) {
        EXPECT_TRUE(EnterFirstValue(edit, text));
        seen.push_back(Row(edit.Fields, 0) + " " + Row(edit.Fields, 1));
      }
      EXPECT_TRUE(edit.StoreCurrent());
      PostMessageA(dialog.HWnd, WM_COMMAND, IDCANCEL, 0);
    };
    ListSteps::Start({
        [&](TRecordListDialog& d) {
          TRecordListWindow* list = ListOf(d);
          TableViewGoTo(list, 1, 0);
          Command(list, cmListModify);
        },
    });
    const std::vector<std::string> out = RunList(c.Call, direct);
    EXPECT_EQ(seen, U(c.Seen)) << direct << c.Call << Said();
    EXPECT_EQ(out, U(c.Out)) << direct << c.Call << Said();
  }
}

// A handler reference declared twice, or one a field names but the call
// does not declare, fails the call before any window opens.
TEST_F(RecordListWindows, HandlerReferencesOfNamedListsAreChecked) {
  const struct {
    const char* References;
    std::uint16_t Text;
  } cases[] = {
      {", \"a\":(\"HANDLERS\", \"Скобки\"), \"A\":(\"HANDLERS\", \"Удвоить\")", 22332},
      {", \"другая\":(\"HANDLERS\", \"Скобки\")", 22333},
  };
  for (const auto& c : cases) {
    Boxes.clear();
    ClearScriptMessages();
    EXPECT_FALSE(RunDirectMayFail({"УДАЛИТЬ_ПОЛЕ(\"Поля\")", "ДОБАВИТЬ_ПОЛЕ(\"Поля\", \"NAME\", \"\", 0, \"\", \"a\")",
                                   "ОБЪЕКТ(t, ТИП_ТАБЛИЦА)", "t.СОЗДАТЬ(\"REFS\", [\"NAME\":СТРОКА:12])",
                                   std::string("r = РЕДАКТОР_ЗАПИСЕЙ(t, [СПИСОК_ПОЛЕЙ(\"Поля\")") + c.References + "])"}));
    EXPECT_TRUE(Reported(c.Text)) << c.Text << Said();
  }
}

// The mark handler reads free values of text objects ("@@" lines of
// "name = value", "@стр" one value per line) and sets the caption and the
// current column through "#" words (a field name in small letters); the
// bar button's handler gets the caption the list was opened with.
TEST_F(RecordListWindows, MarkAndBarButtonHandlersUseFreeValuesAndWords) {
  for (bool direct : {true, false}) {
  std::vector<std::string> seen;
  ListSteps::Start({
      [&](TRecordListDialog& d) {
        TRecordListWindow* list = ListOf(d);
        seen.push_back(std::to_string(SendMessageA(list->HWnd, kMsgCommandEnabled, cmListSelectAll, 0)) +
                       std::to_string(SendMessageA(list->HWnd, kMsgCommandEnabled, cmList175, 0)));
        Command(list, cmListSelectAll);
        seen.push_back(d.GetTitle().Str() + " " + std::to_string(list->CurColumn));
        Command(list, cmList175);
        seen.push_back(d.GetTitle().Str());
      },
  });
  const std::vector<std::string> out = RunList(
      "0\n"
      "ИМПОРТ (\"HANDLERS\")\n"
      "ОБЪЕКТ(пары, ТИП_СТРОКИ)\n"
      "пары.ДОБАВИТЬ(\" цвет = синий \")\n"
      "ОБЪЕКТ(л, ТИП_СТРОКИ)\n"
      "л.ДОБАВИТЬ(\"один\")\n"
      "л.ДОБАВИТЬ(\"два\")\n"
      "r = РЕДАКТОР_ЗАПИСЕЙ(t, \"Склад\", 1, [Ж:(\"HANDLERS\", \"Отметить\"), Ф:(\"HANDLERS\", \"Заголовок\")];"
      " @@ = пары; @стр = л)",
      direct);
  EXPECT_EQ(seen, U({"11", "синий два 2", "Склад (QTY)"})) << direct << Said();
  EXPECT_EQ(out, U({"A 1", "B 2", "C 3", "=0"})) << direct << Said();
  }
}

// An empty table shows no rows: edit, cut and delete are off, add and
// paste follow their bits.
TEST_F(RecordListWindows, AnEmptyTableEnablesOnlyAddingCommands) {
  std::vector<std::string> seen;
  ListSteps::Start({
      [&](TRecordListDialog& d) {
        TRecordListWindow* list = ListOf(d);
        std::string states = std::to_string(list->RowCount()) + ":";
        for (std::uint16_t command : {std::uint16_t(cmListModify), cmCut, std::uint16_t(cmListDelete),
                                      std::uint16_t(cmListAdd), std::uint16_t(cmListPaste)})
          states += std::to_string(SendMessageA(list->HWnd, kMsgCommandEnabled, command, 0));
        seen.push_back(states);
      },
  });
  {
    // A row on the clipboard, so that paste follows the add bit alone.
    TDbRecordValues row;
    row.emplace_back(TTypedValue::Create("A", TypeString));
    ClipboardStreamPtr out(CreateDbRecordClipboardStream(nullptr, ClipboardWrite));
    ASSERT_TRUE(out && WriteDbRecord(*out, {row[0].get()}));
  }
  const std::vector<std::string> out =
      RunList("0\nОБЪЕКТ(e, ТИП_ТАБЛИЦА)\ne.СОЗДАТЬ(\"EMPTY\", [\"A\":СТРОКА:5])\n"
              "r = РЕДАКТОР_ЗАПИСЕЙ(e, \"Пусто\", 1, ИСТИНА, ИСТИНА, ИСТИНА)",
              true);
  EXPECT_EQ(seen, std::vector<std::string>{"0:00011"}) << Said();
  EXPECT_EQ(out.back(), "=0") << Said();
}

// The window's own menu: its items follow the option bits, it is in the
// main menu while the window lives and out while an operation runs, and
// the Enter toggle's item shows the toggle's state.
namespace {
struct LoggedMenu : TViewCommandSet {
  static inline std::vector<std::string> Log;
  LoggedMenu(bool unmark, bool toggle) { Log.push_back(std::string("new ") + (unmark ? "173" : "") + (toggle ? "174" : "")); }
  ~LoggedMenu() override { Log.push_back("gone"); }
  void Activate() override { Log.push_back("in"); }
  void Deactivate() override { Log.push_back("out"); }
  void CheckMenuItemDeep(std::uint16_t command, bool checked) override {
    Log.push_back(std::to_string(command) + (checked ? "+" : "-"));
  }
};
}  // namespace

TEST_F(RecordListWindows, TheListsMenuFollowsItsOptionsAndLeavesDuringOperations) {
  const auto saved = RecordListMenuSet;
  RecordListMenuSet = [](HWND, bool unmark, bool toggle) -> std::unique_ptr<TViewCommandSet> {
    return std::make_unique<LoggedMenu>(unmark, toggle);
  };
  const struct {
    const char* Call;
    std::vector<std::string> Log;
  } cases[] = {
      {"РЕДАКТОР_ЗАПИСЕЙ(t, \"Склад\", 1, ИСТИНА, ИСТИНА, ИСТИНА, ИСТИНА, [Ж:(\"HANDLERS\", \"Отметить\")];"
       " ПЕРЕКЛЮЧЕНИЕ = ИСТИНА)",
       {"new 173174", "in", "out", "in", "174+", "out", "in", "174-", "gone"}},
      {"РЕДАКТОР_ЗАПИСЕЙ(t, \"Склад\", 1, ИСТИНА, ИСТИНА, ИСТИНА, ИСТИНА)",
       {"new ", "in", "out", "in", "174+", "out", "in", "174+", "gone"}},
  };
  for (const auto& c : cases) {
    LoggedMenu::Log.clear();
    ListSteps::Start({
        [&](TRecordListDialog& d) {
          TRecordListWindow* list = ListOf(d);
          TableViewGoTo(list, 1, 0);
          Command(list, cmListUnselect);
          SendMessageA(list->HWnd, kMsgCommandEnabled, cmListToggle, 0);
          Command(list, cmListToggle);
          SendMessageA(list->HWnd, kMsgCommandEnabled, cmListToggle, 0);
        },
    });
    const std::vector<std::string> out = RunList(c.Call, true);
    EXPECT_EQ(LoggedMenu::Log, c.Log) << c.Call << Said();
    EXPECT_EQ(out.back(), "=0") << Said();
  }
  RecordListMenuSet = saved;
}

// The record dialog's field list is a handler list window over the shown
// record: while the load handler runs, scripts' names reach its entries
// (any case); what the handler set shows in the window and is saved with
// the record; a refusing handler's changes are taken back and leave the
// record read-only for the user, not for the save handler. Only a new
// record's dialog shows a single record.
TEST_F(RecordListWindows, TheRecordDialogsFieldsAreTheLoadHandlersNamedValues) {
  static std::vector<std::string> seen;
  seen.clear();
  RecordEditDialogShownHook = [](TDialog& dialog) {
    auto& edit = static_cast<TRecordEditDialog&>(dialog);
    THandlerListWindow* fields = edit.Fields;
    THandlerEntry* qty = FindRecordListHandler(fields, ShortStr("QTY"));
    ASSERT_NE(qty, nullptr);
    seen.push_back(Row(fields, 0) + " " + Row(fields, 1) + " " + TableViewShownCellText(fields, 1, 1).Str() + " " +
                   std::to_string(int(qty->Value.Number())) + (fields->ReadOnly ? " ro" : "") +
                   (HandlerListIsSingleRecord(fields) ? " single" : ""));
    if (seen.size() == 1) SaveDialogPictureIfAsked(dialog.HWnd, "record_dialog_fields.bmp");
    if (seen.size() < 3)
      EXPECT_TRUE(edit.StoreCurrent());
    PostMessageA(dialog.HWnd, WM_COMMAND, IDCANCEL, 0);
  };
  ListSteps::Start({
      [&](TRecordListDialog& d) {
        TableViewGoTo(ListOf(d), 1, 0);
        Command(ListOf(d), cmListModify);
        TableViewGoTo(ListOf(d), 1, 1);
        Command(ListOf(d), cmListModify);
        Command(ListOf(d), cmListAdd);
      },
  });
  const std::vector<std::string> out = RunList(
      "РЕДАКТОР_ЗАПИСЕЙ(t, \"Склад\", [\"NAME\":\"Имя\", \"QTY\":\"Кол-во\"], 1, ИСТИНА, ИСТИНА, ИСТИНА, ЛОЖЬ,"
      " [П:(\"HANDLERS\", \"Загрузить\"), И:(\"HANDLERS\", \"Удвоить\")])",
      true);
  EXPECT_EQ(seen, U({"Имя|A Кол-во|101 101 101", "Имя|B Кол-во|2 2 2 ro", "Имя| Кол-во|0 0 0 single"})) << Said();
  // The save handler doubles what the record holds, also on a record shown
  // read-only.
  EXPECT_EQ(out, U({"A 202", "B 4", "C 3", "=0"})) << Said();
}

// A field handler names the field the record dialog goes on with: after
// the entry the field list stands on it; without a name it stays. With no
// record dialog open there is no next field.
TEST_F(RecordListWindows, AFieldHandlerNamesTheFieldToGoOnWith) {
  const struct {
    const char* Handler;
    std::string Seen;
  } cases[] = {
      {"Дальше", "Имя|ЯщикQTY 1"},
      {"Скобки", "Имя|[Ящик] 0"},
  };
  for (const auto& c : cases) {
    static std::vector<std::string> seen;
    seen.clear();
    RecordEditDialogShownHook = [](TDialog& dialog) {
      auto& edit = static_cast<TRecordEditDialog&>(dialog);
      EXPECT_TRUE(EnterFirstValue(edit, "Ящик"));
      seen.push_back(Row(edit.Fields, 0) + " " + std::to_string(edit.Fields->CurRow));
      PostMessageA(dialog.HWnd, WM_COMMAND, IDCANCEL, 0);
    };
    ListSteps::Start({
        [&](TRecordListDialog& d) {
          TableViewGoTo(ListOf(d), 1, 0);
          Command(ListOf(d), cmListModify);
        },
    });
    const std::vector<std::string> out = RunList(
        std::string("РЕДАКТОР_ЗАПИСЕЙ(t, \"Склад\", [\"NAME\":\"Имя\":(\"HANDLERS\", \"") + c.Handler +
            "\", \"П\"), \"QTY\"])\n"
            "o.ДОБАВИТЬ(\"[\" + ПАРАМЕТР(\"next_field\") + \"]\" + В_СТРОКУ(УСТАНОВИТЬ_ПАРАМЕТР(\"next_field\", \"qty\")))",
        true);
    EXPECT_EQ(seen, U({c.Seen})) << c.Handler << Said();
    EXPECT_EQ(out.front(), A("[]ЛОЖЬ")) << c.Handler << Said();
  }
}
