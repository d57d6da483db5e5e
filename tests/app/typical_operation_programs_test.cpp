// Typical operations with a program file: compiled into the compiled
// program and its field file, compiled again when the ".TOP" file is as new
// as either, loaded and run from the compiled program with the fields read
// back, and load failures shown with the file's name.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>

#include "accounting/journal_services.h"
#include "accounting/statement_services.h"
#include "app/batch_steps.h"
#include "app/typical_op_binder.h"
#include "app/typical_operation_bindings.h"
#include "app/typical_operation_chooser.h"
#include "app/typical_operation_programs.h"
#include "app/typical_operation_runs.h"
#include "blanks/batch/batch_options.h"
#include "blanks/batch/batch_run.h"
#include "core/day_number.h"
#include "core/item_collection.h"
#include "core/message_box.h"
#include "core/res_text.h"
#include "core/text_ops.h"
#include "editors/found_file_entries.h"
#include "editors/program_set_export.h"
#include "editors/typical_ops_kind.h"
#include "menu_test_support.h"
#include "typical_op_fields.h"
#include "reports/table_view.h"
#include "script/builtins/builtin_tables.h"
#include "script/compiler/builtin_descriptors.h"
#include "script/runtime/run_context.h"
#include "script/runtime/script_module.h"
#include "script/builtins/typical_op_field_file.h"
#include "script/compiler/compile_progress.h"
#include "script/runtime/compiled_program.h"
#include "script/runtime/script_messages.h"
#include "tests/script/file_times.h"
#include "script_services_fixture.h"
#include "app/typical_operation_dialog.h"
#include "blanks/code/script_dialog_controls.h"
#include "tests/ui/dialog_steps.h"
#include "ui/dialog.h"
#include "ui/grid_controls.h"
#include "ui/input_fields.h"

using namespace menu_test;

namespace {


class TypicalOperationPrograms : public ::testing::Test {
 protected:
  void SetUp() override {
    InitLocaleModule();
    ASSERT_TRUE(BuiltinsRegistered() || BuiltinsInit());
    // No progress window: one bound by an earlier start would wait at the end.
    savedProgress_ = CompileProgressServices;
    CompileProgressServices = {};
    savedBox_ = BoxFunction;
    BoxFunction = &RecordBox;
    Boxes.clear();
    folder_ = TempFolder("lv_typical_programs");
    std::filesystem::remove_all(folder_ + "\\LVX");
    CreateDirectoryA((folder_ + "\\LVX").c_str(), nullptr);
    savedFolder_ = CompiledFolderSetting.Folder;
    CompiledFolderSetting.Folder = ShortStr(folder_ + "\\LVX");
    top_ = folder_ + "\\OPS.TOP";
    WriteText(top_, Oem("ОПЕРАЦИЯ Программная <TOPPROG>\r\nСумма: &СУММА:12:2\r\nНАЧАЛО\r\n  x = СУММА\r\nКОНЕЦ\r\n"
                        "ОПЕРАЦИЯ Текст\r\n  x = 1\r\nКОНЕЦ\r\n"
                        "ОПЕРАЦИЯ Ошибка <BADPROG>\r\n  x = y\r\nКОНЕЦ\r\n"
                        "ОПЕРАЦИЯ Деление <DIVPROG>\r\n  y = 0\r\n  x = 1 / y\r\nКОНЕЦ\r\n"));
    LoadTypicalOperationsFile(list_, top_, kTopBothKinds);
  }
  void TearDown() override {
    CompiledFolderSetting.Folder = savedFolder_;
    std::filesystem::remove_all(folder_);
    BoxFunction = savedBox_;
    CompileProgressServices = savedProgress_;
  }
  const TTypicalOperation& Op(const char* name) {
    const TTypicalOperation* operation = list_.Find(A(name));
    EXPECT_NE(operation, nullptr) << name;
    return *operation;
  }
  std::string Lvx(const char* name) const { return folder_ + "\\LVX\\" + name + ".LVX"; }
  std::string Vfx(const char* name) const { return folder_ + "\\LVX\\" + name + ".VFX"; }
  std::string Group(const char* name) const { return "<" + top_ + "> " + A(name); }

  std::string folder_, top_;
  TTypicalOperationList list_;
  ShortStr savedFolder_;
  MessageBoxFunction savedBox_ = nullptr;
  TCompileProgressServices savedProgress_;
};

TEST_F(TypicalOperationPrograms, CompiledOnceAndAgainWhenTheTopIsAsNew) {
  const TTypicalOperation& op = Op("Программная");
  EXPECT_EQ(TypicalOpCompiledPath(op), UpperShort(ShortStr(Lvx("TOPPROG"))).Str());
  EXPECT_TRUE(TypicalProgramNeedsCompile(op, false));
  ASSERT_EQ(CompileTypicalOperationProgram(op, true, 0), 0) << (Boxes.empty() ? "" : Boxes[0]);
  ASSERT_TRUE(std::filesystem::exists(Lvx("TOPPROG")));
  ASSERT_TRUE(std::filesystem::exists(Vfx("TOPPROG")));

  // Newer than the source by a second: fresh. As new (to the second) as
  // the source, the program or its field file is compiled again.
  struct Case {
    int top, lvx, vfx;
    bool compile;
  } cases[] = {
      {0, 10, 10, false}, {10, 10, 20, true}, {10, 20, 10, true}, {10, 10, 10, true},
      {10, 11, 11, false}, {0, 0, 0, true},
  };
  for (const Case& c : cases) {
    SetTestFileTime(top_, c.top, 900);
    SetTestFileTime(Lvx("TOPPROG"), c.lvx);
    SetTestFileTime(Vfx("TOPPROG"), c.vfx);
    EXPECT_EQ(TypicalProgramNeedsCompile(op, false), c.compile) << c.top << " " << c.lvx << " " << c.vfx;
  }
  SetTestFileTime(top_, 0);
  SetTestFileTime(Lvx("TOPPROG"), 10);
  SetTestFileTime(Vfx("TOPPROG"), 10);
  EXPECT_EQ(CompileTypicalOperationProgram(op, true, 0), 2);
  // A missing field file alone makes it compile.
  DeleteFileA(Vfx("TOPPROG").c_str());
  EXPECT_EQ(CompileTypicalOperationProgram(op, true, 0), 0);
  EXPECT_TRUE(std::filesystem::exists(Vfx("TOPPROG")));

  EXPECT_EQ(CompileTypicalOperationProgram(Op("Текст"), true, 0), 3);
  ClearScriptMessages();
  EXPECT_EQ(CompileTypicalOperationProgram(Op("Ошибка"), false, 0), 1);
  EXPECT_FALSE(std::filesystem::exists(Vfx("BADPROG")));
  // The error counts its line in the ".TOP" file: the header, then "x = y"
  // with its unknown name.
  int errorLine = 0;
  for (const TScriptMessage* message : ScriptMessages().Messages)
    if (IsSeriousSeverity(message->Severity) && message->Line != 0 && errorLine == 0) errorLine = message->Line;
  EXPECT_EQ(errorLine, Op("Ошибка").FirstLine + 1);
}

TEST_F(TypicalOperationPrograms, RunFromTheCompiledProgramWithItsFields) {
  // The first run compiles; the code ran when a failing one fails.
  EXPECT_TRUE(RunTypicalOperationByName(nullptr, Group("Программная"), false)) << (Boxes.empty() ? "" : Boxes[0]);
  EXPECT_TRUE(std::filesystem::exists(Lvx("TOPPROG")));
  Boxes.clear();
  EXPECT_FALSE(RunTypicalOperationByName(nullptr, Group("Деление"), false));
  EXPECT_FALSE(Boxes.empty());

  // The loaded program's module holds the fields of the field file, with
  // the compiled program's handler table as its own.
  TLoadedTypicalOp program = LoadTypicalOperationProgram(Op("Программная"));
  ASSERT_TRUE(program);
  auto* fields = dynamic_cast<TTypicalOpBinder*>(program->Module->HandlerTable);
  ASSERT_NE(fields, nullptr);
  ASSERT_EQ(fields->Descriptors->Count, 1);
  auto* field = static_cast<TFormFieldDescriptor*>(fields->Descriptors->ItemAt(0));
  EXPECT_EQ(HeapStrView(field->Name), A("СУММА"));
  EXPECT_EQ(field->Width, 12);
  EXPECT_EQ(field->Length, 2);
  EXPECT_EQ(field->RunContext, program->Module);
  ASSERT_FALSE(fields->Labels.empty());
  EXPECT_EQ(fields->Labels[0].Text.rfind(A("Сумма"), 0), 0u) << fields->Labels[0].Text;
}

TEST_F(TypicalOperationPrograms, DamagedFilesAreNotRun) {
  const TTypicalOperation& op = Op("Программная");
  ASSERT_EQ(CompileTypicalOperationProgram(op, false, 0), 0);
  // A damaged field file beside a fresh program: no run, nothing shown.
  WriteText(Vfx("TOPPROG"), "LV\0VFTO");
  SetTestFileTime(top_, 0);
  SetTestFileTime(Lvx("TOPPROG"), 10);
  SetTestFileTime(Vfx("TOPPROG"), 10);
  Boxes.clear();
  EXPECT_FALSE(RunTypicalOperationByName(nullptr, Group("Программная"), false));
  // A damaged program cannot be checked: it runs as it is and its load
  // names the file.
  WriteText(Lvx("TOPPROG"), "LV\0PL\0damaged");
  SetTestFileTime(Lvx("TOPPROG"), 10);
  Boxes.clear();
  EXPECT_FALSE(RunTypicalOperationByName(nullptr, Group("Программная"), false));
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_NE(Boxes[0].find("TOPPROG.LVX)"), std::string::npos) << Boxes[0];
  bool loadText = false;
  for (std::uint16_t id : {22130, 22131, 22132, 22133, 22134, 22136})
    loadText = loadText || Boxes[0].rfind(LoadResString(id).Str(), 0) == 0;
  EXPECT_TRUE(loadText) << Boxes[0];
}

TEST_F(TypicalOperationPrograms, BatchStepsCompileTheOperationsWithPrograms) {
  // No status window: the walk goes on after a failure without asking.
  const std::uint16_t options = kBatchNoStatus;
  // Three operations name a program (one fails); the text one is not counted.
  BatchCompileTopFile(options, ShortStr(top_));
  EXPECT_EQ(BatchTotals.Success, 2);
  EXPECT_EQ(BatchTotals.Errors, 1);
  EXPECT_TRUE(std::filesystem::exists(Vfx("DIVPROG")));
  // MINIMAL skips what is fresh; a mask takes the matching files.
  for (const char* name : {"TOPPROG", "DIVPROG"}) {
    SetTestFileTime(top_, 0);
    SetTestFileTime(Lvx(name), 10);
    SetTestFileTime(Vfx(name), 10);
  }
  CompileTypicalOperations(options | kBatchMinimal, ShortStr(folder_ + "\\O*.TOP"));
  EXPECT_EQ(BatchTotals.Success, 2);
  EXPECT_EQ(BatchTotals.Skipped, 2);
  EXPECT_EQ(BatchTotals.Errors, 1);
  CompileTypicalOperations(options, ShortStr(folder_ + "\\NONE*.TOP"));
  EXPECT_EQ(BatchTotals.Success + BatchTotals.Errors, 0);
}

using ChooserSteps = TDialogSteps<TDialog>;
ShortStr ExportTarget;
ShortStr AnswerExportFolder(TWindowBase*, const ShortStr&, const ShortStr&) { return ExportTarget; }

TEST_F(TypicalOperationPrograms, EditorCommandsAndTheListOfAFile) {
  const TTypicalOpsServices savedServices = TypicalOpsServices;
  const TTypicalOperationHooks savedHooks = TypicalOperationHooks;
  const auto savedAdd = AccountingWindowHooks.AddTransactionByTypicalOperation;
  const auto savedFind = FoundFileEntries.FindTypicalOperation;
  BindTypicalOperations();
  // F9 on the operation's lines compiles it; on a text operation nothing.
  const int line = Op("Программная").FirstLine + 1;
  TypicalOpsServices.EditOperation(nullptr, top_, line);
  EXPECT_TRUE(std::filesystem::exists(Lvx("TOPPROG")));
  EXPECT_TRUE(std::filesystem::exists(Vfx("TOPPROG")));
  EXPECT_FALSE(CompileTypicalOperationAtLine(top_, Op("Текст").FirstLine + 1));

  // The export copies the program with its field file.
  ExportTarget = ShortStr(folder_ + "\\SET");
  CreateDirectoryA(ExportTarget.Str().c_str(), nullptr);
  ChooseProgramSetFolder = &AnswerExportFolder;
  TypicalOpsServices.ExportOperationProgram(nullptr, top_, line);
  ChooseProgramSetFolder = nullptr;
  int copied = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(ExportTarget.Str())) {
    const std::string name = entry.path().filename().string();
    copied += name == "TOPPROG.LVX" || name == "TOPPROG.VFX" || name == "OPS.TOP";
  }
  EXPECT_EQ(copied, 3);

  // The list of one file's operations: the chosen one runs (compiled first).
  DeleteFileA(Lvx("DIVPROG").c_str());
  TypicalOperationChooserShownHook = &ChooserSteps::Shown;
  int rows = 0;
  ChooserSteps::Start({[&](TDialog& d) {
    rows = TypicalOperationChooserTable(d)->RowCount();
    SendMessageA(TypicalOperationChooserTable(d)->HWnd, WM_KEYDOWN, VK_HOME, 0);
    PostMessageA(d.HWnd, WM_COMMAND, IDOK, 0);
  }});
  Boxes.clear();
  // The first row, "Деление", divides by zero: the run fails.
  EXPECT_FALSE(OpenTypicalOperationsListWindow(ShortStr(top_)));
  EXPECT_EQ(rows, 4);
  EXPECT_TRUE(std::filesystem::exists(Lvx("DIVPROG")));
  TypicalOperationChooserShownHook = nullptr;
  ChooserSteps::Start({});
  TypicalOpsServices = savedServices;
  TypicalOperationHooks = savedHooks;
  AccountingWindowHooks.AddTransactionByTypicalOperation = savedAdd;
  FoundFileEntries.FindTypicalOperation = savedFind;
  TypicalOperationsListHook = nullptr;
}

using OperationDialogSteps = TDialogSteps<TTypicalOperationDialog>;

class CompiledOperationPostings : public ScriptPostings {
 protected:
  void SetUp() override {
    ScriptPostings::SetUp();
    CreateDirectoryA((folder_ + "\\LVX").c_str(), nullptr);
    CompiledFolderSetting.Folder = ShortStr(folder_ + "\\LVX");
    savedProgress_ = CompileProgressServices;
    CompileProgressServices = {};
    TypicalOperationDialogShownHook = &OperationDialogSteps::Shown;
    // The run's transaction is confirmed in the transaction dialog.
    TransactionDialogShownHook = [](TDialog& dialog) { PressOk(dialog); };
    AddAccount("50", "Касса");
    AddAccount("60", "Поставщики");
  }
  void TearDown() override {
    TransactionDialogShownHook = nullptr;
    TypicalOperationDialogShownHook = nullptr;
    OperationDialogSteps::Start({});
    CompileProgressServices = savedProgress_;
    ScriptPostings::TearDown();
  }
  TCompileProgressServices savedProgress_;
};

TEST_F(CompiledOperationPostings, TypedValuesReachTheCompiledProgram) {
  const std::string top = folder_ + "\\OPS.TOP";
  std::string text;
  for (const char* line : {"ОПЕРАЦИЯ Ввод <INPROG>", "Сумма: &СУММА:12:2        Дата ~ДАТА~~~~~~~~~~",
                           "Документ *ДОК*******", "*%ОТМЕТКА:\"С отметкой\" &ПРИМ:10&&&&&&&&&&&&&&&&&&&&&&&&&&&&&&&&&&&&", "НАЧАЛО", "ДОК = \"N\"",
                           "ДИАЛОГ_ОПЕРАЦИИ", "ЕСЛИ ОТМЕТКА ТО", "  ДОБАВИТЬ_ПРОВОДКУ(\"50\", \"60\", СУММА, ДОК, \"c\")",
                           "КОНЕЦ_ЕСЛИ", "КОНЕЦ"})
    text += Oem(line) + "\r\n";
  WriteText(top, text);
  TTypicalOperationList list;
  LoadTypicalOperationsFile(list, top, kTopBothKinds);
  const TTypicalOperation* operation = list.Find(A("Ввод"));
  ASSERT_NE(operation, nullptr);
  ASSERT_EQ(CompileTypicalOperationProgram(*operation, false, 0), 0) << (Boxes.empty() ? "" : Boxes[0]);
  // Fresh: the run loads the compiled program as it stands.
  SetTestFileTime(top, 0);
  SetTestFileTime(folder_ + "\\LVX\\INPROG.LVX", 10);
  SetTestFileTime(folder_ + "\\LVX\\INPROG.VFX", 10);

  std::string shownDocument;
  DayNumber shownDate = kNoDate;
  OperationDialogSteps::Start({
      [&](TTypicalOperationDialog& d) {
        TInputField* document = FieldControl<TInputField>(d, "ДОК");
        ASSERT_NE(document, nullptr);
        ASSERT_NE(FieldControl<TGridCheckBox>(d, "ОТМЕТКА"), nullptr);
        // What the code set before the dialog is shown; a date it never
        // set shows today.
        shownDocument = document->GetText().Str();
        // The field after the check box's text is there, and the run of
        // markers after a written width makes no field of its own.
        auto* binder = dynamic_cast<TTypicalOpBinder*>(GetModuleHandlerTable(d.Module));
        ASSERT_NE(binder, nullptr);
        std::vector<std::string> names;
        for (int i = 0; i < binder->FieldCount(); ++i) names.push_back(std::string(HeapStrView(binder->Field(i)->Name)));
        EXPECT_EQ(names, (std::vector<std::string>{A("СУММА"), A("ДАТА"), A("ДОК"), A("ОТМЕТКА"), A("ПРИМ")}));
        TDateField* date = FieldControl<TDateField>(d, "ДАТА");
        ASSERT_NE(date, nullptr);
        shownDate = date->GetDate();
        SetFocus(document->HWnd);
        SendMessageA(document->HWnd, EM_SETSEL, 0, -1);
        for (char c : std::string("42")) PostMessageA(document->HWnd, WM_CHAR, WPARAM(c), 0);
        FieldControl<TInputField>(d, "СУММА")->SetText(ShortStr("123.45"));
        SendMessageA(FieldControl<TGridCheckBox>(d, "ОТМЕТКА")->HWnd, BM_CLICK, 0, 0);
      },
      [&](TTypicalOperationDialog& d) { SendMessageA(d.BarButtonWithCommand(IDOK)->HWnd, BM_CLICK, 0, 0); },
  });
  ASSERT_TRUE(RunTypicalOperationByName(nullptr, "<" + top + "> " + A("Ввод"), false))
      << (Boxes.empty() ? "" : Boxes[0]);
  EXPECT_EQ(shownDocument, "N");
  EXPECT_EQ(shownDate, Today());
  const auto saved = Saved();
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_EQ(saved[0].Document, "42");
  EXPECT_EQ(saved[0].Postings, (std::vector<TSavedPosting>{{"50", "60", 12345}}));
}

}  // namespace


namespace {

int g_runs = 0;
std::uint8_t g_repeat = 0;
// Keeps the operation's dialog running until its third run, then hands
// the repeat byte to the caller.
bool RunAgainUntilThird(TScriptContext* run, void*, ValueBuffer& value, ValueType& type) {
  ++g_runs;
  TRunState* state = GetRunState(run);
  if (state != nullptr) {
    state->DialogMode = 1;
    state->RunAgain = g_runs < 3 ? 1 : 0;
    state->Repeat = g_repeat;
  }
  value.SetLogical(true);
  type = TypeLogical;
  return true;
}

}  // namespace

// A run goes on while the dialog-mode and run-again bytes are set; the
// repeat byte is what the caller is told.
TEST_F(TypicalOperationPrograms, RunAgainAndRepeatBytesAreRead) {
  const std::string top = folder_ + "\\AGAIN.TOP";
  WriteText(top, Oem("ОПЕРАЦИЯ Снова\r\n  x = AGAINTEST(1)\r\nКОНЕЦ\r\n"));
  TTypicalOperationList list;
  LoadTypicalOperationsFile(list, top, kTopBothKinds);
  const TTypicalOperation* operation = list.Find(A("Снова"));
  ASSERT_NE(operation, nullptr);
  TBuiltinDescriptor* again =
      TBuiltinDescriptor::Create("AGAINTEST", nullptr, RunAgainUntilThird, FormById(1), TypeLogical, 4000, 0);
  ASSERT_NE(again, nullptr);
  BuiltinFunctions->AddItem(again);
  for (std::uint8_t repeatByte : {std::uint8_t(0), std::uint8_t(1)}) {
    g_runs = 0;
    g_repeat = repeatByte;
    bool stop = false, repeat = false;
    EXPECT_TRUE(RunTypicalOperation(nullptr, operation, stop, repeat)) << Boxes.size();
    EXPECT_EQ(g_runs, 3);
    EXPECT_EQ(repeat, repeatByte != 0);
  }
  BuiltinFunctions->RemoveAndFree(again);
}
