// The fixtures of the script services tests: a data set with a chart,
// balances and a journal on the engine, the program's script services bound
// to it, scripts compiled and run as the shell runs them; the journal's
// transactions read back; boxes answered from a queue.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "accounting/account_dialog.h"
#include "accounting/account_dialogs.h"
#include "accounting/catalog_record.h"
#include "accounting/chart_of_accounts.h"
#include "accounting/journal_table.h"
#include "accounting/login.h"
#include "accounting/opening_balances.h"
#include "accounting/turnover_data.h"
#include "accounting/program_tables.h"
#include "accounting/user_table.h"
#include "app/command_switches.h"
#include "app/data_folders.h"
#include "app/script_programs.h"
#include "app/script_system_services.h"
#include "app/script_transaction_save.h"
#include "script/builtins/builtin_errors.h"
#include "script/builtins/journal_builtins.h"
#include "script/builtins/control_builtins.h"
#include "tests/db/test_processes.h"
#include "app/shell_options.h"
#include "core/message_box.h"
#include "reports/transaction_dialog.h"
#include "core/process_utils.h"
#include "core/res_text.h"
#include "core/text_ops.h"
#include "db/engine/bde_session.h"
#include "db/tables/event_ids.h"
#include "menu_test_support.h"
#include "outside/lvplug8/lvplug8.h"
#include "data_set_side.h"
#include "test_data_folder.h"
#include "script/builtins/builtin_host.h"
#include "script/builtins/builtin_tables.h"
#include "script/compiler/compiler_config.h"
#include "script/compiler/symbol_table.h"
#include "script/runtime/compiled_program.h"
#include "script/runtime/diagnostics_logs.h"
#include "script/runtime/script_data.h"
#include "script/runtime/script_messages.h"
#include "script/runtime/script_host.h"
#include "script/runtime/script_module.h"
#include "script/runtime/system_variables.h"
#include "ui/application_base.h"
#include "ui/waiter.h"
#include "ui/dialog.h"
#include "tests/ui/dialog_steps.h"
#include "ui/grid_controls.h"
#include "ui/window.h"


using namespace menu_test;

namespace services_test {

inline std::int32_t NextEventId = 1;
inline std::int32_t CountIds(const ShortStr&, std::int32_t count) {
  const std::int32_t id = NextEventId;
  NextEventId += count;
  return id;
}
inline bool KeepResult(const ShortStr&, std::int32_t, std::uint16_t) { return true; }

inline std::string Text(std::uint16_t id) { return LoadResString(id).Str(); }

using test_data::RemoveFolder;

}  // namespace services_test

using namespace services_test;

class ScriptSystemServices : public ::testing::Test {
 protected:
  void SetUp() override {
    InitLocaleModule();
    ASSERT_TRUE(BuiltinsRegistered() || BuiltinsInit());
    savedBox_ = BoxFunction;
    BoxFunction = &RecordBox;
    Boxes.clear();
    savedLists_ = SystemListServices;
    savedValues_ = SystemValueServices;
    savedHost_ = BuiltinHost;
    savedScriptHost_ = ScriptHost;
    savedData_ = ScriptData;
    savedNames_ = SymbolNameSources;
    savedSettings_ = ShellSettings;
    savedIds_ = TableIdServices;
    ResetCompilerConfig();
    savedFolder_ = CompiledFolderSetting;
    folder_ = TempFolder("lv_script_services");
    RemoveFolder(folder_);
    CreateDirectoryA(folder_.c_str(), nullptr);
    CompilerConfig.SourceFolder = ShortStr(folder_);
    CompilerConfig.ProgramFolder = ShortStr(folder_);

    NextEventId = 1;
    // Scripts read the work place of the log-in; a test before may have logged
    // the default user in (work place 99). TearDown sets 1 back as well.
    SetCurrentWorkPlace(1);
    TableIdServices = TTableIdServices{};
    TableIdServices.AllocateEventId = &CountIds;
    TableIdServices.SaveEventResult = &KeepResult;
    const std::string data = folder_ + "\\DATA";
    CreateDirectoryA(data.c_str(), nullptr);
    ASSERT_TRUE(InitDatabaseSession());
    ASSERT_TRUE(OpenDatabaseHandle(db_, ShortStr(data), false));
    chart_ = std::make_unique<TPlScetTable>(db_, kTableCreateIfMissing);
    ASSERT_TRUE(chart_->Construct());
    journal_ = std::make_unique<THozOpTable>(db_, kTableCreateIfMissing);
    ASSERT_TRUE(journal_->Construct());
    balances_ = std::make_unique<TPlOstTable>(db_, kTableCreateIfMissing);
    ASSERT_TRUE(balances_->Construct());
    ASSERT_TRUE(data_set_side::Open(db_));
    PlScetTable = chart_.get();
    HozOpTable = journal_.get();
    PlOstTable = balances_.get();
    savedTurnover_ = TurnoverSettings;
    TurnoverSettings.Balances = balances_.get();
    InvalidateTurnoverCache();
    BindScriptSystemServices();
    Boxes.clear();
  }
  void TearDown() override {
    PlScetTable = nullptr;
    HozOpTable = nullptr;
    PlOstTable = nullptr;
    UsersTable = nullptr;
    TurnoverSettings = savedTurnover_;
    InvalidateTurnoverCache();
    chart_.reset();
    journal_.reset();
    balances_.reset();
    data_set_side::Close();
    data_set_side::RestoreConfigObjects();
    CloseDatabaseHandle(db_);
    EndBdeSession();
    SetCurrentWorkPlace(1);
    SystemListServices = savedLists_;
    SystemValueServices = savedValues_;
    BuiltinHost = savedHost_;
    ScriptHost = savedScriptHost_;
    ScriptData = savedData_;
    SymbolNameSources = savedNames_;
    ShellSettings = savedSettings_;
    TableIdServices = savedIds_;
    CompiledFolderSetting = savedFolder_;
    ResetCompilerConfig();
    BoxFunction = savedBox_;
    RemoveFolder(folder_);
  }

  void AddAccount(const char* code, const char* name) {
    TAccountRecord account(code, 1, A(name));
    ASSERT_EQ(chart_->AppendRecord(&account), kInsertOk) << code;
  }
  void AddTransaction(std::vector<std::pair<const char*, const char*>> postings) {
    TTransactionRecord transaction(EncodeDayNumber(10, 2, 2025));
    for (const auto& [debit, credit] : postings) AddPosting(transaction, debit, credit, 1000);
    ASSERT_EQ(journal_->AppendRecord(&transaction), kInsertOk);
  }

  // Compiles the lines (UTF-8) as a source program and runs it as the
  // shell does; the lines the script handed to the global list "&out".
  std::vector<std::string> Run(const std::vector<std::string>& lines) {
    WriteSource("SERVICES", lines);
    std::vector<std::string> none;
    SetListVar(GlobalVariables(), "out", none);
    EXPECT_TRUE(CompileAndRunSource(nullptr, ShortStr("services"), ShortStr("SERVICES"), true))
        << (Boxes.empty() ? std::string() : Boxes[0]);
    std::vector<std::string> out;
    GetListVar(GlobalVariables(), "out", out);
    SetListVar(GlobalVariables(), "out", none);
    return out;
  }

  // The lines (UTF-8) as the source program NAME.SRC, in the OEM code page
  // as source files are kept; no compiled program of the name is left.
  void WriteSource(const std::string& name, const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
      std::string ansi = A(line.c_str());
      CharToOemBuffA(ansi.data(), ansi.data(), DWORD(ansi.size()));
      text += ansi + "\r\n";
    }
    WriteText(folder_ + "\\" + name + ".SRC", text);
    DeleteFileA((folder_ + "\\" + name + ".LVX").c_str());
  }

  hBdeDb db_ = 0;
  std::unique_ptr<TPlScetTable> chart_;
  std::unique_ptr<THozOpTable> journal_;
  std::unique_ptr<TPlOstTable> balances_;
  TTurnoverSettings savedTurnover_;
  std::string folder_;
  MessageBoxFunction savedBox_ = nullptr;
  TSystemListServices savedLists_;
  TSystemValueServices savedValues_;
  TBuiltinHost savedHost_;
  TScriptHost savedScriptHost_;
  TScriptDataServices savedData_;
  TSymbolNameSources savedNames_;
  TShellSettings savedSettings_;
  TTableIdServices savedIds_;
  TCompiledFolderSetting savedFolder_;
};

namespace services_test {

struct TSavedPosting {
  std::string Debit, Credit;
  Money Sum;
  bool operator==(const TSavedPosting&) const = default;
};

struct TSavedTransaction {
  std::string Document, Comment;
  std::vector<TSavedPosting> Postings;
};

}  // namespace services_test

class ScriptPostings : public ScriptSystemServices {
 protected:
  // The transactions of the date in their order.
  std::vector<TSavedTransaction> Saved(DayNumber date = Today()) {
    std::vector<std::int32_t> numbers;
    EXPECT_TRUE(TransactionNumbersOfDate(*journal_, date, numbers));
    std::vector<TSavedTransaction> out;
    for (std::int32_t number : numbers) {
      auto t = journal_->FindTransaction(number);
      if (!t) continue;
      TSavedTransaction saved{TransactionGetDocument(*t), t->Comment, {}};
      for (const auto& p : t->Postings) saved.Postings.push_back({p->Debit.Str(), p->Credit.Str(), p->Sum});
      out.push_back(saved);
    }
    return out;
  }
  // Runs lines that may fail; true when the run succeeded.
  bool RunMayFail(const std::vector<std::string>& lines) {
    WriteSource("SERVICES", lines);
    return CompileAndRunSource(nullptr, ShortStr("services"), ShortStr("SERVICES"), true);
  }
};

namespace services_test {

// Boxes recorded and answered from the queue (IDYES when it is empty).
inline std::vector<int> BoxReplies;
// Presses the dialog's OK; a disabled OK fails the test, and Cancel
// follows either way so that a dialog OK did not close ends all the same.
inline void PressOk(TDialog& dialog) {
  if (!PressOkThenCancel(dialog)) ADD_FAILURE() << "OK is not enabled";
}

inline int WINAPI AnswerBox(HWND, LPCSTR text, LPCSTR, UINT) {
  Boxes.push_back(text ? text : "");
  if (BoxReplies.empty()) return IDYES;
  const int reply = BoxReplies.front();
  BoxReplies.erase(BoxReplies.begin());
  return reply;
}

}  // namespace services_test

class ScriptAccounts : public ScriptPostings {
 protected:
  void SetUp() override {
    ScriptPostings::SetUp();
    BoxFunction = &AnswerBox;
    BoxReplies.clear();
    // Deletes ask the logged-in user's rights.
    users_ = std::make_unique<TUserTable>(0, 0);
    users_->CurrentUser = std::make_unique<TUserRecord>("Ivanov");
    UsersTable = users_.get();
  }
  void TearDown() override {
    AccountDialogShownHook = nullptr;
    AccountPropertiesShownHook = nullptr;
    ScriptPostings::TearDown();
    users_.reset();
  }
  std::unique_ptr<TUserTable> users_;
  std::string Value(const std::string& expression) {
    const std::vector<std::string> out =
        Run({"ОБЪЕКТ(t, ТИП_СТРОКИ)", "t.ДОБАВИТЬ(В_СТРОКУ(" + expression + "))", "t.ОТДАТЬ_СПИСОК(\"&out\")"});
    return out.size() == 1 ? out[0] : "?";
  }
  bool Has(const char* code) { return chart_->FindAccountByCode(code) != nullptr; }
  Money BalanceOf(const char* code) {
    const auto balance = FindBalanceRecord(*balances_, code);
    return balance ? balance->Sum : -1;
  }
  // Every posting as "debit|credit".
  std::vector<std::string> PostingRows() {
    std::vector<std::string> rows;
    journal_->Postings->ScanRecords([&](TDbRecord& record) {
      const auto& posting = static_cast<TPostingRecord&>(record);
      rows.push_back(posting.Debit.Str() + "|" + posting.Credit.Str());
      return false;
    });
    return rows;
  }
};
