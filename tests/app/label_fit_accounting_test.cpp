// The label-fit sweep over the accounting's and the shell's own small
// dialogs that the menu sweeps do not reach: the password questions, the
// account choices and questions, the account filter, the replacement of a
// bad account, the log-in, the options of script files, an application
// hook's routine, the name of a new database, the dealer's web page, the
// calculator, the transfer of the books, a typical operation's input and
// the source editor's menu options. Each opens as the program opens it,
// over the demo books, and its pickers are pressed in turn; every label is
// measured with the program's dialog font and a larger bold one.
//
// Left out: the account pair dialog and the balance dialog, reached by the
// menu sweep; the settings pages themselves, measured by the settings
// tests.
#include "label_fit_sweep.h"

#include "accounting/account_dialog.h"
#include "accounting/account_dialogs.h"
#include "accounting/account_filter_dialog.h"
#include "accounting/account_replacement_dialog.h"
#include "accounting/chart_of_accounts.h"
#include "accounting/login.h"
#include "accounting/password_dialogs.h"
#include "accounting/program_tables.h"
#include "accounting/user_table.h"
#include "app/calc_dialog.h"
#include "app/database_opening.h"
#include "app/database_transfer_command.h"
#include "app/file_options.h"
#include "app/settings_dialog.h"
#include "app/settings_editor_pages.h"
#include "app/settings_page_hooks.h"
#include "app/typical_op_binder.h"
#include "app/typical_operation_runs.h"
#include "app/web_page_dialog.h"
#include "tests/blanks/dialog_answer.h"
#include "ui/tab_page_list.h"

namespace {

// The titles each sweep must measure.
constexpr std::initializer_list<const char*> kAccountingDialogs = {
    "Пароль файла обмена", "Пароль:", "Проводки по счёту 60", "Твёрдая цена счёта изменилась",
    "Объединение журналов", "Счет 60", "Предупреждение", "Фильтр счетов",
    "Неверный номер счета в проводке 1 операции 2", "Вход в систему", "Параметры файла - DEMO.LVL",
    "Параметры файла - DEMO.SRC", "Функция библиотеки", "Меню редактора", "Выбор папки для новой базы данных",
    "Калькулятор", "Перенос базы данных на дату", "Ввод", "Дилер"};

// The plug-in's folder chooser (a plain Windows dialog) answered ahead of
// the sweep's catcher: first with a folder that holds no database, so that
// the program asks for the new database's name, then cancelled.
struct FolderChooserAnswer {
  static inline std::string Folder;
  static inline int Seen = 0;
  static LRESULT CALLBACK OnActivate(int code, WPARAM wParam, LPARAM lParam) {
    HWND window = reinterpret_cast<HWND>(wParam);
    if (code == HCBT_ACTIVATE && label_fit::ClassOf(window) == "#32770" &&
        !dynamic_cast<TDialog*>(WindowObjectFromHandle(window)) && GetDlgItem(window, 101)) {
      if (Seen++ == 0) {
        SetDlgItemTextA(window, 101, Folder.c_str());
        PostMessageA(window, WM_COMMAND, IDOK, 0);
      } else {
        PostMessageA(window, WM_COMMAND, IDCANCEL, 0);
      }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
  }
};

// The files the options commands take, as the plug-in's group choice
// gives them.
std::string ChosenLibrary, ChosenSource;
bool ChooseDemoFile(HWND, int kind, std::vector<std::string>& files) {
  files = {kind == kFileKindLibrary ? ChosenLibrary : ChosenSource};
  return true;
}

// The typical operation's input dialog waits in its own loop, not as a
// modal dialog: once measured, it is cancelled.
void CancelTypicalDialog(TDialog& dialog) { PostMessageA(dialog.HWnd, WM_COMMAND, IDCANCEL, 0); }

void AccountingSteps(const TSweepPlaces& at) {
  // Some titles serve several dialogs.
  Catcher::EachWindow = true;
  Catcher::Deeper = true;
  TModalDeadline limit(60000);
  const auto never = [](std::string_view) { return false; };
  // The password asked before an exchange file is read, and the change
  // of an exchange file's password.
  Catcher::Step("the password prompt and change");
  PasswordPrompt(nullptr, LoadResString(14771).Str().c_str(), true, never);
  std::string typed;
  PasswordChangeDialog(nullptr, LoadResString(14780).Str().c_str(), never, typed);
  // The radio choices: an account's postings, its changed fixed price,
  // another journal's merge.
  Catcher::Step("the radio choices");
  PostingsChoiceDialog(nullptr, "60");
  PostingRecalculationChoiceDialog(nullptr);
  TwoWayChoiceDialog();
  // What to show for an account (Enter in a statement; an analytic one
  // offers its item as well), and the pasted
  // account whose code exists.
  Catcher::Step("the account list choice and the existing account");
  ASSERT_NE(PlScetTable, nullptr);
  std::string code, sourceCode;
  for (bool analytic : {false, true}) AccountListChoiceDialog(nullptr, *PlScetTable, "60", analytic, code, sourceCode);
  const std::unique_ptr<TAccountRecord> existing = PlScetTable->FindAccount("60");
  ASSERT_NE(existing, nullptr);
  AskExistingAccountDialog(nullptr, *existing);
  // The account filter with its presets, and the account named for a
  // bad one of an exchange file's posting.
  Catcher::Step("the account filter and the replacement account");
  TAccountFilter filter;
  RunAccountFilterDialog(nullptr, filter, ShortStr(at.Folder));
  TReplacementAccounts accounts;
  accounts.Debit = "999";
  accounts.DebitBad = true;
  accounts.Credit = "60";
  AskReplacementAccounts(FormatShort2(LoadResString(14366), ShortStr("1"), ShortStr("2")).Str(), *PlScetTable, accounts);
  // The log-in dialog itself, not the tests' stand-in.
  Catcher::Step("the log-in");
  ASSERT_NE(UsersTable, nullptr);
  const TLogInPrompt prompt = LogInPromptHook;
  LogInPromptHook = nullptr;
  RunLogIn(*UsersTable, TLogInRequest{});
  LogInPromptHook = prompt;
  Catcher::EachWindow = false;
  EXPECT_FALSE(TModalDeadline::Passed());
}

void ShellSteps(const TSweepPlaces& at) {
  Catcher::EachWindow = true;
  Catcher::Deeper = true;
  TModalDeadline limit(60000);
  // The options of a library and of a source, by their commands.
  Catcher::Step("the file options commands");
  ChosenLibrary = at.Library;
  ChosenSource = at.Source;
  const auto chooser = SelectFileGroup;
  SelectFileGroup = &ChooseDemoFile;
  for (uint16_t command : {uint16_t(13613), uint16_t(13614)}) {
    SetFocus(at.Main);
    SendMessageA(at.Main, WM_COMMAND, command, 0);
    DrainMessages();
  }
  SelectFileGroup = chooser;
  // An application hook's routine, from the hooks page of the settings
  // (the page itself is measured elsewhere: its pickers are not pressed
  // here again).
  Catcher::Step("an application hook from the settings");
  Catcher::EachWindow = false;
  Catcher::Expanded.insert(A("Настройки программы"));
  {
    bool edited = false;
    DialogAnswer settings(IDCANCEL, [&](TDialog& dialog) {
      auto* shown = dynamic_cast<TSettingsDialog*>(&dialog);
      if (!shown) return;
      shown->Pages->SelectPage(10);
      auto* page = dynamic_cast<TAppHooksPage*>(shown->Pages->CurrentPage);
      if (!page || !page->Window || !page->Window->List()) return;
      TAppHooksList* hooks = page->Window->List();
      hooks->CurRow = 0;
      uint16_t command = cmEditRow;
      hooks->DoCommand(command);
      edited = true;
    });
    RunSettingsDialog(0, nullptr);
    EXPECT_TRUE(edited);
  }
  Catcher::EachWindow = true;
  // The source editor's menu options (a button of the editor page).
  Catcher::Step("the editor's menu options");
  uint16_t editorOptions = ShellSettings.ProgramOptions.EditorOptions;
  EditorOptionsDialog(nullptr, editorOptions);
  // The name of a new database, asked when the folder chosen holds none.
  Catcher::Step("the name of a new database");
  FolderChooserAnswer::Folder = at.Folder + "\\NEWBOOKS";
  FolderChooserAnswer::Seen = 0;
  CreateDirectoryA(FolderChooserAnswer::Folder.c_str(), nullptr);
  {
    HHOOK hook = SetWindowsHookExA(WH_CBT, &FolderChooserAnswer::OnActivate, nullptr, GetCurrentThreadId());
    ShortStr path = ShellSettings.DatabaseOptionsFile, name;
    bool readOnly = false;
    EXPECT_FALSE(ChooseDatabaseFolderRaw(true, path, readOnly, &name));
    UnhookWindowsHookEx(hook);
    EXPECT_EQ(FolderChooserAnswer::Seen, 2);
  }
  // The dealer's page in the plug-in's browser.
  Catcher::Step("the dealer's web page");
  WriteText(at.Folder + "\\dealer.htd", "<html><body><h1>Dealer</h1></body></html>");
  std::string dealer = LoadResString(15274).Str();
  std::erase(dealer, '~');
  TWebPageDialog::Create(nullptr, 10, 60, "file://" + at.Folder + "\\dealer.htd", dealer);
  // The calculator of the menu (the program's own, not the outside one).
  Catcher::Step("the calculator");
  ShortStr text("12.5");
  RunCalcDialog(nullptr, text, 20, false);
  // The date of a transfer of the books (only its dialog).
  Catcher::Step("the transfer");
  TTransferParams params;
  RunTransferDialog(params);
  // A typical operation's input: a layout of texts and fields.
  Catcher::Step("a typical operation's input");
  WriteText(at.Folder + "\\OPS.TOP",
            menu_test::Oem("ОПЕРАЦИЯ Ввод") + "\r\n" + menu_test::Oem("Сумма платежа: &СУММА:12:2   Дата ~ДАТА~~~~~~~~~~") +
                "\r\n" + menu_test::Oem("Документ *ДОК*******") + "\r\n" + menu_test::Oem("*%ОТМЕТКА:\"С отметкой\"") +
                "\r\n" + menu_test::Oem("НАЧАЛО") + "\r\n" + menu_test::Oem("ДИАЛОГ_ОПЕРАЦИИ") + "\r\n" + menu_test::Oem("КОНЕЦ") +
                "\r\n");
  TypicalOperationDialogShownHook = &CancelTypicalDialog;
  RunTypicalOperationByName(nullptr, "<" + at.Folder + "\\OPS> " + A("Ввод"), false);
  TypicalOperationDialogShownHook = nullptr;
  Catcher::EachWindow = false;
  EXPECT_FALSE(TModalDeadline::Passed());
}

}  // namespace

TEST_F(LabelFitSweep, EveryLabelOfAccountingDialogsFitsInTheDefaultFont) {
  const TSweepPlaces at = Places();
  Measure(false, [&] { AccountingSteps(at); ShellSteps(at); }, kAccountingDialogs, 22);
}
TEST_F(LabelFitSweep, EveryLabelOfAccountingDialogsFitsInALargeBoldFont) {
  const TSweepPlaces at = Places();
  Measure(true, [&] { AccountingSteps(at); ShellSteps(at); }, kAccountingDialogs, 22);
}
