// A typical operation's input dialog and binder: the dialog built from the
// layout's texts and fields, filled and confirmed by posted keys and clicks,
// the code adding postings that the journal then holds; cancel stopping the
// code; rows and scrolling; the dialog procedures' enabled fields; message
// places in the ".TOP" file.
#include <gtest/gtest.h>

#include <algorithm>
#include <windows.h>

#include "app/help_seams.h"
#include "app/typical_op_archive.h"
#include "core/date_text.h"
#include "core/path_names.h"
#include "app/typical_op_binder.h"
#include "app/typical_op_run_modules.h"
#include "app/typical_operation_dialog.h"
#include "app/typical_operation_runs.h"
#include "blanks/code/script_dialog_controls.h"
#include "script/builtins/builtin_bodies.h"
#include "script/builtins/operation_dialog_forms.h"
#include "script/runtime/script_data.h"
#include "script/runtime/script_messages.h"
#include "script_services_fixture.h"
#include "typical_op_fields.h"
#include "tests/ui/dialog_steps.h"
#include "tests/ui/window_picture.h"
#include "ui/grid_controls.h"
#include "ui/input_fields.h"

namespace {

using DialogSteps = TDialogSteps<TTypicalOperationDialog>;

// CharToOemBuffA converts byte for byte, so the length stays the same and one buffer can serve as
// source and target.
std::string Oem(const std::string& utf8) {
  std::string text = A(utf8.c_str());
  CharToOemBuffA(text.data(), text.data(), DWORD(text.size()));
  return text;
}

void Picture(TTypicalOperationDialog& dialog, const char* name) {
  // The redraw paints at once, children and frame included, so that a saved picture does not show
  // a half-drawn dialog. Without LV_SCREENSHOT_DIR nothing is written.
  RedrawWindow(dialog.HWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN | RDW_FRAME);
  if (const char* folder = std::getenv("LV_SCREENSHOT_DIR"))
    SaveWindowPicture(dialog.HWnd, std::string(folder) + "/" + name + ".bmp");
}

// The message is sent, not posted, so the click's handlers have finished when this returns; the
// nested run test below depends on that.
void Click(TWindow* control) { SendMessageA(control->HWnd, BM_CLICK, 0, 0); }

std::vector<std::string> HelpCalls;
// Stands in for WinHelp: it notes the file, command and data as one line separated by blanks and
// opens no help window.
BOOL WINAPI RecordWinHelp(HWND, LPCSTR file, UINT command, ULONG_PTR data) {
  HelpCalls.push_back(std::string(file) + " " + std::to_string(command) + " " + std::to_string(data));
  return TRUE;
}

// Runs typical operations from a text file with their dialogs driven by queued steps. A test first
// hands its steps to DialogSteps::Start, then calls RunOperation, which returns after the dialog
// has closed and the code has ended, and then looks at the saved transactions.
class TypicalOpDialog : public ScriptPostings {
 protected:
  void SetUp() override {
    ScriptPostings::SetUp();
    TypicalOperationDialogShownHook = &DialogSteps::Shown;
    // The transaction the code built goes to the user in the transaction
    // dialog at the run's end; OK stores it.
    transactionDialogs_ = 0;
    // The hook captures this fixture, so TearDown has to clear it before the object is gone.
    TransactionDialogShownHook = [this](TDialog& dialog) {
      ++transactionDialogs_;
      PressOk(dialog);
    };
    AddAccount("50", "Касса");
    AddAccount("60", "Поставщики");
  }
  void TearDown() override {
    TransactionDialogShownHook = nullptr;
    TypicalOperationDialogShownHook = nullptr;
    // The steps hold references to the test's local variables, so they are replaced by an empty
    // list once the test body has ended.
    DialogSteps::Start({});
    ScriptPostings::TearDown();
  }
  // One operation of the lines (UTF-8) in OPS.TOP; true when its run ended
  // well.
  bool RunOperation(const std::vector<std::string>& body, const char* name = "Ввод") {
    std::string text = Oem(std::string("ОПЕРАЦИЯ ") + name) + "\r\n";
    for (const std::string& line : body) text += Oem(line) + "\r\n";
    text += Oem("КОНЕЦ") + "\r\n";
    // The stream is a temporary and closes at the end of this statement, so the text is on disk
    // before the operation is read.
    std::ofstream(folder_ + "\\OPS.TOP", std::ios::binary) << text;
    return RunTypicalOperationByName(nullptr, "<" + folder_ + "\\OPS> " + A(name), false);
  }
  int transactionDialogs_ = 0;
};

}  // namespace

TEST(TypicalDialogRows, VisibleRowsFollowTheWorkArea) {
  // The dialog shows five rows fewer than the area holds, but at least three: 24 gives 19, while 7
  // would give 2 and is raised to 3. An area of 0 is treated like one of 24 rows and gives 19.
  const struct {
    int areaRows, rows;
  } cases[] = {{24, 19}, {7, 3}, {6, 3}, {20, 15}, {40, 35}, {0, 19}};
  for (const auto& c : cases) EXPECT_EQ(TypicalDialogVisibleRows(c.areaRows * 20, 20), c.rows) << c.areaRows;
}

TEST_F(TypicalOpDialog, FieldsAreFilledConfirmedAndTheCodePostsThem) {
  // The lines above "НАЧАЛО" are the layout and those below it the code. The value set with index
  // -1 is read back with the same index, so it shows up as the comment "ЛОЖЬ" and leaves the
  // field's text alone.
  const std::vector<std::string> body = {
      "Сумма: &СУММА:12:2        Дата ~ДАТА~~~~~~~~~~",
      "Документ *ДОК*******",
      "*%ОТМЕТКА:\"С отметкой\"",
      "НАЧАЛО",
      "ДИАЛОГ_ОПЕРАЦИИ",
      // The field built-ins reach the dialog's fields.
      "УСТАНОВИТЬ_ПОЛЕ(ДОК + \"7\", \"ДОК\")",
      "УСТАНОВИТЬ_ПОЛЕ(ЛОЖЬ, \"ДОК\", -1)",
      "ЕСЛИ ОТМЕТКА ТО",
      "  ДОБАВИТЬ_ПРОВОДКУ(\"50\", \"60\", СУММА, ТЕКСТ_ПОЛЯ(\"ДОК\"), ТЕКСТ_ПОЛЯ(\"ДОК\", -1))",
      "КОНЕЦ_ЕСЛИ",
  };
  int labels = 0;
  // Filling and confirming are two steps because the typed characters are posted: they reach the
  // field when the dialog's message loop runs between the steps.
  DialogSteps::Start({
      [&](TTypicalOperationDialog& d) {
        d.ForEachChild([&](TWindowBase* child) { labels += dynamic_cast<TTextLabel*>(child) != nullptr; });
        ASSERT_NE(FieldControl<TNumberField>(d, "СУММА"), nullptr);
        ASSERT_NE(FieldControl<TDateField>(d, "ДАТА"), nullptr);
        ASSERT_NE(FieldControl<TGridCheckBox>(d, "ОТМЕТКА"), nullptr);
        TInputField* document = FieldControl<TInputField>(d, "ДОК");
        ASSERT_NE(document, nullptr);
        // Typed keys reach the focused field.
        SetFocus(document->HWnd);
        for (char c : std::string("42")) PostMessageA(document->HWnd, WM_CHAR, WPARAM(c), 0);
        FieldControl<TInputField>(d, "СУММА")->SetText(ShortStr("123.45"));
        Click(FieldControl<TGridCheckBox>(d, "ОТМЕТКА"));
      },
      [&](TTypicalOperationDialog& d) {
        Picture(d, "typical-operation-dialog");
        Click(d.BarButtonWithCommand(IDOK));
      },
  });
  // Starts as the opposite of the expected result, so the check after the run proves that the
  // dialog set it.
  TypicalDialogAccepted = false;
  ASSERT_TRUE(RunOperation(body)) << (Boxes.empty() ? std::string() : Boxes[0]);
  EXPECT_TRUE(TypicalDialogAccepted);
  EXPECT_GE(labels, 3);
  EXPECT_EQ(transactionDialogs_, 1);
  const auto saved = Saved();
  ASSERT_EQ(saved.size(), 1u);
  // The typed "42" and the "7" appended by the code.
  EXPECT_EQ(saved[0].Document, "427");
  EXPECT_EQ(saved[0].Comment, A("ЛОЖЬ"));
  // Saved amounts are whole hundredths: 123.45 becomes 12345.
  EXPECT_EQ(saved[0].Postings, (std::vector<TSavedPosting>{{"50", "60", 12345}}));

  // Cancel stops the code: nothing more is posted.
  DialogSteps::Start({[](TTypicalOperationDialog& d) { Click(d.BarButtonWithCommand(IDCANCEL)); }});
  // The same operation runs again on the same journal, so both counts must stay at the 1 left by
  // the first run. The return value is not checked.
  RunOperation(body);
  EXPECT_FALSE(TypicalDialogAccepted);
  EXPECT_EQ(transactionDialogs_, 1);
  EXPECT_EQ(Saved().size(), 1u);
}


// A field bound back to its control answers, through the program's owner
// value service, what the control holds: a number field its number, a
// check box its state.
TEST_F(TypicalOpDialog, AFieldBoundBackAnswersItsControlsValue) {
  std::vector<std::string> seen;
  DialogSteps::Start({
      [&](TTypicalOperationDialog& d) {
        // The binder is installed as the module's handler table, so the running dialog's module
        // leads to its fields.
        auto* binder = dynamic_cast<TTypicalOpBinder*>(GetModuleHandlerTable(d.Module));
        ASSERT_NE(binder, nullptr);
        FieldControl<TInputField>(d, "СУММА")->SetText(ShortStr("123.45"));
        Click(FieldControl<TGridCheckBox>(d, "ОТМЕТКА"));
        for (const char* name : {"СУММА", "ОТМЕТКА"}) {
          TFormFieldDescriptor* field = binder->FieldNamed(A(name));
          ASSERT_NE(field, nullptr) << name;
          // Binding back makes the control the source of the value; the service is then asked
          // through the descriptor's owner and not through the control itself.
          BindDescriptorControlBack(field, GetDescriptorControl(field));
          ValueBuffer value;
          ValueType type = field->ValueKind;
          ASSERT_TRUE(ScriptData.FieldOwnerValue(GetDescriptorOwner(field), value, type)) << name;
          ShortStr text;
          ValueToText(value, type, text);
          seen.push_back(std::to_string(type) + " " + text.Str());
        }
        Click(d.BarButtonWithCommand(IDOK));
      },
  });
  EXPECT_TRUE(RunOperation({"Сумма: &СУММА:12:2", "*%ОТМЕТКА:\"С отметкой\"", "НАЧАЛО", "ДИАЛОГ_ОПЕРАЦИИ"}))
      << (Boxes.empty() ? std::string() : Boxes[0]);
  // The expected text for true is made by the same conversion, so the test does not depend on how
  // a logical value is worded.
  ShortStr yes;
  ValueBuffer logical;
  logical.SetLogical(true);
  ValueToText(logical, TypeLogical, yes);
  EXPECT_EQ(seen, (std::vector<std::string>{std::to_string(TypeNumber) + " 123.45",
                                            std::to_string(TypeLogical) + " " + yes.Str()}));
}

namespace {

// Kept outside the tests because the height override is a plain function pointer and cannot
// capture a local.
int AreaRows = 0;
// Multiplying by the dialog's own row height makes the area exactly AreaRows rows high, whatever
// the font.
int AreaHeight() { return AreaRows * TypicalDialogRowHeight(nullptr); }

// Layout lines with an input field on each of the given lines.
std::vector<std::string> FieldsOnLines(std::initializer_list<int> lines) {
  std::vector<std::string> body;
  for (int line : lines) {
    body.resize(std::size_t(line));
    body[std::size_t(line - 1)] = "*П" + std::to_string(line) + "*****";
  }
  body.push_back("НАЧАЛО");
  body.push_back("ДИАЛОГ_ОПЕРАЦИИ");
  return body;
}

}  // namespace

TEST_F(TypicalOpDialog, TallLayoutsScrollByRowsAndPages) {
  TypicalDialogWorkAreaHeight = &AreaHeight;
  const struct {
    int areaRows;
    std::initializer_list<int> lines;
    bool scrolling;
    int visible;
  } cases[] = {{24, {1, 19}, false, 19}, {24, {1, 20}, true, 19}, {7, {1, 2, 3}, false, 3}, {7, {1, 4}, true, 3}};
  for (const auto& c : cases) {
    AreaRows = c.areaRows;
    // Starts as the opposite of the expected state, so a dialog that never appears fails the
    // check.
    bool scrolling = !c.scrolling;
    int visible = 0;
    int room = 0, barWidth = 0;
    DialogSteps::Start({[&](TTypicalOperationDialog& d) {
      scrolling = d.Scrolling && d.ScrollBar && d.ScrollBar->HWnd;
      visible = d.VisibleRows;
      if (scrolling) {
        // The dialog is widened by the bar: a bar's width of room stays
        // between the widest field and the bar.
        RECT bar{};
        GetWindowRect(d.ScrollBar->HWnd, &bar);
        LONG right = 0;
        // Looks at the direct children by window class, so labels and buttons do not count. A
        // class name too long for the buffer is cut to 15 characters and still cannot equal
        // "Edit".
        for (HWND child = GetWindow(d.HWnd, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
          char name[16] = {};
          GetClassNameA(child, name, sizeof name);
          RECT r{};
          GetWindowRect(child, &r);
          if (lstrcmpiA(name, "Edit") == 0) right = std::max(right, r.right);
        }
        room = int(bar.left - right);
        barWidth = int(bar.right - bar.left);
      }
      Click(d.BarButtonWithCommand(IDOK));
    }});
    EXPECT_TRUE(RunOperation(FieldsOnLines(c.lines)));
    EXPECT_EQ(scrolling, c.scrolling) << c.areaRows;
    // The row count is compared for scrolling dialogs alone.
    if (c.scrolling) EXPECT_EQ(visible, c.visible) << c.areaRows;
    if (c.scrolling) EXPECT_GE(room, barWidth) << c.areaRows;
  }

  // Three rows of eight: page keys go to the ends; out of sight is above
  // the client area; an edit that takes the focus is scrolled into view.
  AreaRows = 7;
  std::vector<int> tops;
  int firstY = 0, lastY = 0;
  DialogSteps::Start({
      [&](TTypicalOperationDialog& d) {
        SendMessageA(d.HWnd, WM_VSCROLL, SB_PAGEDOWN, LPARAM(d.ScrollBar->HWnd));
        tops.push_back(d.TopRow);
        // Read while the dialog is scrolled down, when the first row is out of sight and must have
        // been moved to kHiddenRowY.
        firstY = FieldControl<TInputField>(d, "П1")->Y;
        SendMessageA(d.HWnd, WM_VSCROLL, SB_PAGEUP, LPARAM(d.ScrollBar->HWnd));
        tops.push_back(d.TopRow);
        SendMessageA(d.HWnd, WM_VSCROLL, SB_LINEDOWN, LPARAM(d.ScrollBar->HWnd));
        tops.push_back(d.TopRow);
        // Two line-up messages from row 1: the second finds the dialog at the top already and must
        // leave it at 0.
        SendMessageA(d.HWnd, WM_VSCROLL, SB_LINEUP, LPARAM(d.ScrollBar->HWnd));
        SendMessageA(d.HWnd, WM_VSCROLL, SB_LINEUP, LPARAM(d.ScrollBar->HWnd));
        tops.push_back(d.TopRow);
        Picture(d, "typical-operation-dialog-scrolling");
        // Tabbing from the last visible field into the hidden one below.
        SetFocus(FieldControl<TInputField>(d, "П4")->HWnd);
        // With zero and FALSE the message moves the focus to the next control, here from the
        // fourth field to the fifth. The result is read in the next step.
        SendMessageA(d.HWnd, WM_NEXTDLGCTL, 0, FALSE);
      },
      [&](TTypicalOperationDialog& d) {
        tops.push_back(d.TopRow);
        lastY = FieldControl<TInputField>(d, "П5")->Y;
        Click(d.BarButtonWithCommand(IDOK));
      },
  });
  EXPECT_TRUE(RunOperation(FieldsOnLines({1, 2, 3, 4, 5, 6, 7, 8})));
  // In order: page down to 4, page up to 0, line down to 1, two lines up to 0, and 1 again after
  // tabbing into the hidden field.
  EXPECT_EQ(tops, (std::vector<int>{4, 0, 1, 0, 1}));
  EXPECT_EQ(firstY, kHiddenRowY);
  EXPECT_GE(lastY, 0);
  // TearDown does not clear this override, so it is put back here. The checks above are EXPECTs,
  // which do not leave the test early.
  TypicalDialogWorkAreaHeight = nullptr;
}

TEST_F(TypicalOpDialog, TheDialogProcedureEnablesTheNamedFields) {
  const struct {
    const char* call;
    std::vector<bool> enabled;  // А, Б, В
    // Without arguments the three fields are enabled. A list enables just the fields it names, and
    // a false second argument turns that round. The focus goes to the first name in the list, so
    // "[Б, А]" starts at "Б"; with the list disabled it goes to the field still enabled, "В". The
    // names may also come as one text, where blanks at the ends do not matter.
    const char* focus;
  } cases[] = {
      {"ДИАЛОГ_ОПЕРАЦИИ", {true, true, true}, nullptr},
      {"ДИАЛОГ_ОПЕРАЦИИ([А, Б], ЛОЖЬ)", {false, false, true}, "В"},
      {"ДИАЛОГ_ОПЕРАЦИИ([Б, А])", {true, true, false}, "Б"},
      {"ДИАЛОГ_ОПЕРАЦИИ(\" А,Б \")", {true, true, false}, "А"},
  };
  for (const auto& c : cases) {
    std::vector<bool> enabled;
    bool focused = false;
    DialogSteps::Start({[&](TTypicalOperationDialog& d) {
      for (const char* name : {"А", "Б", "В"})
        enabled.push_back(IsWindowEnabled(FieldControl<TInputField>(d, name)->HWnd) != FALSE);
      // A null focus in the table means that the focus is not checked.
      focused = !c.focus || GetFocus() == FieldControl<TInputField>(d, c.focus)->HWnd;
      Click(d.BarButtonWithCommand(IDOK));
    }});
    EXPECT_TRUE(RunOperation({"*А*** *Б*** *В***", "НАЧАЛО", c.call})) << c.call;
    EXPECT_EQ(enabled, c.enabled) << c.call;
    EXPECT_TRUE(focused) << c.call;
  }

  // Closing with false (as a field's handler does) ends the dialog and
  // stops the code before it posts.
  DialogSteps::Start({[](TTypicalOperationDialog& d) {
    std::uint8_t accepted = 0;
    ProcCloseOperationDialog(d.Module, &accepted);
  }});
  // Starting from true shows that closing with false overrides an earlier acceptance; were the
  // flag left alone, the posting could go through.
  TypicalDialogAccepted = true;
  RunOperation({"&СУММА&&&&&", "НАЧАЛО", "ДИАЛОГ_ОПЕРАЦИИ", "ДОБАВИТЬ_ПРОВОДКУ(\"50\", \"60\", 1)"});
  EXPECT_TRUE(Saved().empty());
}

TEST(TypicalOpMessages, MessagesNamingAFieldTakeItsPlaceInTheFile) {
  TTypicalOpBinder* binder = CreateTypicalOpBinder(nullptr);
  ASSERT_NE(binder, nullptr);
  binder->Descriptors->AddItem(CreateFormFieldDescriptor("SUM", 1, 2, 10, 3, 8, 2));
  binder->Descriptors->AddItem(CreateFormFieldDescriptor("FLAG", 4, 4, 10, 3, 2, 255));
  const struct {
    const char* text;
    int line, column;
    const char* kept;
    int placedLine, placedColumn;
  } cases[] = {
      {"bad;SUM", 0, 0, "bad", 43, 12},    // styles below 4
      {"bad;FLAG", 0, 0, "bad", 43, 13},   // check boxes to buttons sit one more in
      {"bad;NONE", 0, 0, "bad", 40, 0},    // no such field: the line is the header's
      {"bad;", 0, 0, "bad", 40, 0},
      {"at 5;SUM", 5, 7, "at 5;SUM", 45, 7},  // a message with its line keeps its place
  };
  for (const auto& c : cases) {
    // Placing rewrites the message's text and position, so each case gets a new one.
    TScriptMessage* message = TScriptMessage::Create(c.text, 0);
    ASSERT_NE(message, nullptr);
    message->Line = c.line;
    message->Column = c.column;
    PlaceTypicalOpMessage(binder, 40, message);
    EXPECT_EQ(message->TextView(), c.kept) << c.text;
    EXPECT_EQ(message->Line, c.placedLine) << c.text;
    EXPECT_EQ(message->Column, c.placedColumn) << c.text;
    DisposeObject(message);
  }
  DisposeObject(binder);
}

namespace {

std::string IniValue(const std::string& file, const char* section, const char* key) {
  char buffer[256] = {};
  // The default "-" tells a missing key from one stored with an empty value.
  GetPrivateProfileStringA(A(section).c_str(), A(key).c_str(), "-", buffer, sizeof buffer, file.c_str());
  return buffer;
}

}  // namespace

TEST_F(TypicalOpDialog, TheArchiveRemembersTheFieldsUnlessAKeySaysNo) {
  const std::string ini = folder_ + "\\TipOpArc.ini";
  // The keys cover the separate rules: "<no load>" blocks loading but not saving, "<NO SAVE>"
  // blocks both and stays in the file, and case does not matter. "СУММА" and "ДАТА" have no key
  // yet and are added by the first confirmed run.
  std::ofstream(ini, std::ios::binary) << A("[Ввод]\r\nUseArchive=yes\r\nДОК=<no load>\r\nПРИМ=<NO SAVE>\r\n"
                                           "ФЛАГ=True\r\n");
  const std::vector<std::string> body = {"&СУММА:10:2 *ДОК***** *ПРИМ****", "*%ФЛАГ:\"Флаг\"", "~ДАТА~~~~~~~~",
                                         "НАЧАЛО", "ДИАЛОГ_ОПЕРАЦИИ"};
  std::vector<std::string> seen;
  const auto look = [&](TTypicalOperationDialog& d) {
    for (const char* name : {"СУММА", "ДОК", "ПРИМ"}) seen.push_back(FieldControl<TInputField>(d, name)->GetText().Str());
    seen.push_back(std::to_string(FieldControl<TGridCheckBox>(d, "ФЛАГ")->GetCheck()));
  };
  DialogSteps::Start({[&](TTypicalOperationDialog& d) {
    look(d);
    FieldControl<TInputField>(d, "СУММА")->SetText(ShortStr("7.5"));
    FieldControl<TInputField>(d, "ДОК")->SetText(ShortStr("A1"));
    FieldControl<TInputField>(d, "ПРИМ")->SetText(ShortStr("x"));
    Click(d.BarButtonWithCommand(IDOK));
  }});
  ASSERT_TRUE(RunOperation(body));
  // "True" loads; "<no load>" and "<NO SAVE>" do not.
  EXPECT_EQ(seen, (std::vector<std::string>{"0.00", "", "", "1"}));
  EXPECT_EQ(IniValue(ini, "Ввод", "СУММА"), "7.5");
  EXPECT_EQ(IniValue(ini, "Ввод", "ДОК"), "A1");
  EXPECT_EQ(IniValue(ini, "Ввод", "ПРИМ"), "<NO SAVE>");
  // The flag was not touched in the dialog, yet it is written again in the program's own spelling,
  // so "True" has become "TRUE".
  EXPECT_EQ(IniValue(ini, "Ввод", "ФЛАГ"), "TRUE");
  ShortStr today;
  DayNumberToDateText(Today(), today);
  // The step leaves the date field alone, so what is stored is the date the dialog itself offered.
  EXPECT_EQ(IniValue(ini, "Ввод", "ДАТА"), today.Str());

  // The next run starts from what was stored.
  seen.clear();
  DialogSteps::Start({[&](TTypicalOperationDialog& d) {
    look(d);
    Click(d.BarButtonWithCommand(IDOK));
  }});
  ASSERT_TRUE(RunOperation(body));
  // "ДОК" loads now because the first run replaced its "<no load>" mark with "A1", while "ПРИМ"
  // still has its mark and stays blank. The 7.5 from the file is shown with the field's two
  // decimals.
  EXPECT_EQ(seen, (std::vector<std::string>{"7.50", "A1", "", "1"}));
}

TEST_F(TypicalOpDialog, ArchiveTextsLoadOnlyWhenTheyReadAsTheirType) {
  const std::string ini = folder_ + "\\TipOpArc.ini";
  TScriptModule* module = CreateScriptModule(nullptr, A("Ввод"), ModuleKindProgram, nullptr);
  ASSERT_NE(module, nullptr);
  SetModuleSourceFile(module, folder_ + "\\OPS.TOP");
  const struct {
    const char* use;
    bool on;
  } switches[] = {{"YES", true}, {"Yes", true}, {"no", false}, {"", false}};
  for (const auto& s : switches) {
    // Opening the stream empties the file, so each case begins with just this section and switch.
    std::ofstream(ini, std::ios::binary) << A("[Ввод]\r\nUseArchive=") << s.use << "\r\n";
    EXPECT_EQ(TipOpArchiveOpen(module) != nullptr, s.on) << s.use;
  }
  std::ofstream(ini, std::ios::binary) << A("[Ввод]\r\nUseArchive=YES\r\n");
  auto archive = TipOpArchiveOpen(module);
  ASSERT_NE(archive, nullptr);
  // The text has to be valid as a whole for its type: "12,5x" has a letter left over, "25:99" is
  // no time of day, and a logical value must be a word, so "1" is refused. For a string an empty
  // text is a value, but the no-load mark is not.
  const struct {
    const char* text;
    ValueType type;
    bool loads;
  } cases[] = {
      {"True", TypeLogical, true}, {"false", TypeLogical, true}, {"1", TypeLogical, false},
      {"12.5", TypeNumber, true},  {"12,5x", TypeNumber, false}, {"10:20:30", TypeTime, true},
      {"25:99", TypeTime, false},  {"abc", TypeDate, false},     {"<No Load>", TypeString, false},
      {"", TypeString, true},
  };
  for (const auto& c : cases) {
    // The key is changed behind the open archive, so each load has to take the value from the file
    // at that moment.
    WritePrivateProfileStringA(A("Ввод").c_str(), "K", c.text, ini.c_str());
    ValueBuffer value;
    EXPECT_EQ(TipOpArchiveLoad(*archive, "K", value, c.type), c.loads) << c.text;
  }
  // A value that would break the file's lines is not written.
  ValueBuffer multiLine;
  // Written as it is, the line break would start a new section "[X]" in the file.
  multiLine.Text = ShortStr("a\r\n[X]");
  EXPECT_FALSE(TipOpArchiveStore(*archive, "K", multiLine, TypeString));
  DisposeObject(module);
}

TEST_F(TypicalOpDialog, ArchiveValuesReadBackUnchanged) {
  const std::string ini = folder_ + "\\TipOpArc.ini";
  TScriptModule* module = CreateScriptModule(nullptr, A("Ввод"), ModuleKindProgram, nullptr);
  ASSERT_NE(module, nullptr);
  SetModuleSourceFile(module, folder_ + "\\OPS.TOP");
  std::ofstream(ini, std::ios::binary) << A("[Ввод]\r\nUseArchive=YES\r\n");
  auto archive = TipOpArchiveOpen(module);
  ASSERT_NE(archive, nullptr);
  // These are texts that an ini file easily damages, since Windows profile reads drop blanks at
  // the ends and one pair of surrounding quotes. The last two are 255 characters long, the second
  // counting its quotes, so any protection added in the file must not cost text.
  for (const std::string& text : std::vector<std::string>{A("\"в кавычках\""), "'a'", "  blanks around  ", "\"", "a\"b", "", std::string(255, 'x'),
                                 "\"" + std::string(253, 'q') + "\""}) {
    ValueBuffer stored;
    stored.Text = ShortStr(text);
    ASSERT_TRUE(TipOpArchiveStore(*archive, "T", stored, TypeString)) << text;
    ValueBuffer loaded;
    ASSERT_TRUE(TipOpArchiveLoad(*archive, "T", loaded, TypeString)) << text;
    EXPECT_EQ(loaded.Text.Str(), text);
  }
  // One third has no finite decimal form and the last number has twenty digits, so the stored text
  // must carry enough digits to rebuild the value.
  for (long double number : {7.5L, 0.1L, 1.0L / 3, -123456789.0123456789L, 1e-9L, 12345678901234567890.0L}) {
    ValueBuffer stored;
    stored.SetNumber(number);
    ASSERT_TRUE(TipOpArchiveStore(*archive, "N", stored, TypeNumber));
    ValueBuffer loaded;
    ASSERT_TRUE(TipOpArchiveLoad(*archive, "N", loaded, TypeNumber)) << IniValue(ini, "Ввод", "N");
    // Compared for exact equality, with no tolerance for rounding.
    EXPECT_EQ(loaded.Number(), number) << IniValue(ini, "Ввод", "N");
  }
  DisposeObject(module);
}

TEST_F(TypicalOpDialog, HelpIsOfferedOnlyWithAHelpReference) {
  TScriptModule* module = CreateScriptModule(nullptr, "help", ModuleKindProgram, nullptr);
  ASSERT_NE(module, nullptr);
  // The dialog takes its form from the module's handler table, so the binder must be in place
  // before Create is called.
  SetModuleHandlerTable(module, CreateTypicalOpBinder(module));
  for (const char* help : {"", "OPS.HLP#12"}) {
    TTypicalOperationDialog* dialog = TTypicalOperationDialog::Create(nullptr, help, folder_ + "\\OPS.TOP", module);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->BarButtonWithCommand(kCmDialogHelp) != nullptr, *help != '\0') << help;
    EXPECT_NE(dialog->BarButtonWithCommand(IDOK), nullptr);
    DisposeObject(dialog);
  }
  // Help opens the reference's file beside the operations file at the
  // context after "#"; a file that is nowhere opens nothing.
  HelpCalls.clear();
  // The seam is shared by the program, so the former function is kept and put back after the two
  // dialogs.
  const auto savedWinHelp = HelpSeams.CallWinHelp;
  HelpSeams.CallWinHelp = &RecordWinHelp;
  std::ofstream(folder_ + "\\OPS.HLP", std::ios::binary) << "help";
  for (const char* help : {"OPS.HLP#12", "NONE.HLP#3"}) {
    TTypicalOperationDialog* dialog = TTypicalOperationDialog::Create(nullptr, help, folder_ + "\\OPS.TOP", module);
    ASSERT_NE(dialog, nullptr);
    // Called directly on a dialog that is never shown; the recorder takes the call that would open
    // the help.
    dialog->OnHelpCommand();
    DisposeObject(dialog);
  }
  HelpSeams.CallWinHelp = savedWinHelp;
  ShortStr helpFile;
  ExpandPath(ShortStr(folder_ + "\\OPS.HLP"), helpFile);
  // One entry for two dialogs: "OPS.HLP#12" gives the expanded path with context 12, and
  // "NONE.HLP#3" adds nothing.
  EXPECT_EQ(HelpCalls, std::vector<std::string>{helpFile.Str() + " " + std::to_string(HELP_CONTEXT) + " 12"});
  // Without a binder there is no form to show.
  THandlerTable* binder = GetModuleHandlerTable(module);
  SetModuleHandlerTable(module, nullptr);
  DisposeObject(binder);
  EXPECT_EQ(TTypicalOperationDialog::Create(nullptr, "", "", module), nullptr);
  DisposeObject(module);
}

namespace {
// The path callback below captures nothing, so it reads the folder from here.
std::string LibraryFolder;
}  // namespace

TEST_F(TypicalOpDialog, AFieldButtonRunsItsRoutineWhichMayEndTheDialog) {
  // Libraries in code page 866 in the test's folder.
  LibraryFolder = folder_;
  ScriptHost.LibraryPath = [](ShortStr& out) { out.Assign(LibraryFolder); };
  // The amount is set only if the second argument equals the button's name "К", so the saved
  // posting also proves what the routine was given. The closing call with "ИСТИНА" ends the dialog
  // as accepted, and the step needs no OK.
  std::ofstream(folder_ + "\\LIB.LVL", std::ios::binary)
      << Oem("ПРОЦЕДУРА Нажатие(СТРОКА: e, a, b)\r\n  ЕСЛИ a = \"К\" ТО\r\n    УСТАНОВИТЬ_ПОЛЕ(5, \"СУММА\")\r\n"
             "  КОНЕЦ_ЕСЛИ\r\n"
             "  ЗАКРЫТЬ_ДИАЛОГ_ОПЕРАЦИИ(ИСТИНА)\r\nКОНЕЦ_ПРОЦЕДУРЫ\r\n");
  bool stillWaiting = false;
  DialogSteps::Start({
      [&](TTypicalOperationDialog& d) {
        // Read before the click, while the dialog is still waiting; the routine started by the
        // click ends that wait.
        stillWaiting = TypicalOpModalLoop;
        Click(FieldControl<TWindow>(d, "К"));
      },
  });
  // The routine gets the button's name and ends the dialog accepted.
  EXPECT_TRUE(RunOperation({"&СУММА&&&&&  *#К(\"LIB\",\"Нажатие\"):\"Сумма 5\"", "НАЧАЛО", "ДИАЛОГ_ОПЕРАЦИИ",
                            "ДОБАВИТЬ_ПРОВОДКУ(\"50\", \"60\", СУММА)"}));
  EXPECT_TRUE(stillWaiting);
  const auto saved = Saved();
  ASSERT_EQ(saved.size(), 1u);
  // The 5 set by the routine, in hundredths.
  EXPECT_EQ(saved[0].Postings, (std::vector<TSavedPosting>{{"50", "60", 500}}));
  // The streamed text is evaluated only when the check fails, and then there is at least one box
  // to show.
  EXPECT_TRUE(Boxes.empty()) << Boxes[0];
}

// An operation run from a button of another operation's dialog: a second
// kind one leaves that dialog waiting, a first kind one ends its wait.
TEST_F(TypicalOpDialog, ANestedRunEndsTheOuterWaitOnlyForTheFirstKind) {
  LibraryFolder = folder_;
  ScriptHost.LibraryPath = [](ShortStr& out) { out.Assign(LibraryFolder); };
  std::ofstream(folder_ + "\\LIB.LVL", std::ios::binary)
      << Oem("ПРОЦЕДУРА Вложить(СТРОКА: e, a, b)\r\n") << "  " << Oem("ТИПОВАЯ_ОПЕРАЦИЯ(\"<") << folder_
      << Oem("\\NEST> Внутри\")\r\nКОНЕЦ_ПРОЦЕДУРЫ\r\n");
  // NEST.TOP is written anew for both keywords, while the library and the outer operation stay the
  // same, so the keyword alone makes the difference.
  for (const char* keyword : {"ПОДОПЕРАЦИЯ", "ОПЕРАЦИЯ"}) {
    std::ofstream(folder_ + "\\NEST.TOP", std::ios::binary) << Oem(std::string(keyword) + " Внутри\r\nКОНЕЦ\r\n");
    bool waiting = false;
    DialogSteps::Start({
        [&](TTypicalOperationDialog& d) {
          Click(FieldControl<TWindow>(d, "К"));
          // The nested operation has already run inside the click, so this shows whether the outer
          // dialog survived it.
          waiting = TypicalOpModalLoop;
          // A dialog still waiting needs an OK to let the run finish; it is posted, so this step
          // returns first. For the other keyword the wait is over and an OK would have nothing to
          // confirm.
          if (waiting) PostMessageA(d.HWnd, WM_COMMAND, IDOK, 0);
        },
    });
    EXPECT_TRUE(RunOperation({"&СУММА&&&&&  *#К(\"LIB\",\"Вложить\"):\"Вложить\"", "НАЧАЛО", "ДИАЛОГ_ОПЕРАЦИИ"}))
        << keyword;
    EXPECT_EQ(waiting, std::string(keyword) == "ПОДОПЕРАЦИЯ") << keyword;
    EXPECT_TRUE(Boxes.empty()) << keyword << " " << Boxes[0];
  }
}

TEST_F(TypicalOpDialog, ALayoutThatDoesNotParseIsReportedAtItsLineInTheFile) {
  // Messages stay in a shared list, so one left by an earlier test could otherwise pass for this
  // run's.
  ClearScriptMessages();
  EXPECT_FALSE(RunOperation({"", "&B&&  &A:x", "НАЧАЛО", "ДИАЛОГ_ОПЕРАЦИИ"}));
  // The header is line 1: the layout's second line is the file's third.
  bool placed = false;
  for (const TScriptMessage* message : ScriptMessages().Messages) placed = placed || message->Line == 3;
  EXPECT_TRUE(placed);
}
