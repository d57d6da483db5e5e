// The boxes of the settings dialog's number, editor, journal and period
// pages in the running program: each is set as a person sets it (its tab,
// the box, OK) and its effect is seen where the program shows it: the
// journal, a statement, the funds movement, a script's value, the viewer's
// status bar, the message window, the output pane and the logs. One row
// closes the program, starts it again and finds the effect kept.
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "accounting/account_dialogs.h"
#include "accounting/chart_of_accounts.h"
#include "accounting/journal_services.h"
#include "accounting/journal_table.h"
#include "accounting/opening_balances.h"
#include "accounting/program_tables.h"
#include "accounting/statement_services.h"
#include "accounting/transaction_records.h"
#include "accounting/turnover_data.h"
#include "app/config_objects.h"
#include "app/data_folders.h"
#include "app/posting_filter_dialog.h"
#include "app/settings_dialog.h"
#include "app/settings_editor_pages.h"
#include "app/settings_fonts_page.h"
#include "blanks/archive/byte_stream.h"
#include "blanks/model/blank_model.h"
#include "blanks/model/field_element.h"
#include "blanks/viewer/field_cell_editor.h"
#include "blanks/viewer/field_element_view.h"
#include "blanks/viewer/viewing_machine.h"
#include "core/app_ini.h"
#include "core/date_text.h"
#include "core/number_text.h"
#include "core/std_fonts.h"
#include "keyboard_program.h"
#include "reports/funds_movement_view.h"
#include "reports/journal_actions.h"
#include "reports/journal_view.h"
#include "reports/journal_window.h"
#include "reports/statement_view.h"
#include "reports/table_window.h"
#include "reports/transaction_dialog.h"
#include "reports/view_cell_editor.h"
#include "script/compiler/compiler.h"
#include "script/compiler/compiler_config.h"
#include "script/compiler/field_markup.h"
#include "script/compiler/form_entries.h"
#include "script/compiler/symbol_table.h"
#include "script/runtime/app_hooks.h"
#include "script/runtime/direct_execution.h"
#include "script/runtime/script_host.h"
#include "script/runtime/script_messages.h"
#include "script/runtime/script_module.h"
#include "script/runtime/system_variables.h"
#include "tests/blanks/dialog_answer.h"
#include "tests/reports/table_row_text.h"
#include "tests/ui/dialog_fixtures.h"
#include "ui/grid_controls.h"
#include "ui/input_fields.h"
#include "ui/notices_dialog.h"
#include "ui/tab_page_list.h"
#include "ui/theme.h"

using namespace keyboard_test;
using menu_test::A;

namespace {

// Posted as a WM_COMMAND identifier to the main window. The rows below also use 14581 as the text
// number of a caption on the editor page; the two uses are separate, so changing one must not
// change the other.
constexpr uint16_t kCmSettings = 14581;
// Tabs of the settings dialog.
constexpr int kNumbersTab = 1, kEditorsTab = 2, kJournalTab = 3, kPeriodsTab = 6, kInterfaceTab = 7, kFontsTab = 8;

// The default year is the one Start sets as the working period, so a date written without a year
// falls inside the books.
DayNumber Day(int day, int month, int year = 2025) { return EncodeDayNumber(day, month, year); }

// GetTempPathA ends its result with a backslash, which is why the name is appended without a
// separator.
std::string TempPath(const char* name) {
  char folder[MAX_PATH] = {};
  GetTempPathA(MAX_PATH, folder);
  return std::string(folder) + name;
}

// The window's text without the blanks that pad it.
std::string ShownText(HWND window) {
  // At most 255 characters arrive in this buffer. Longer text, such as that of a memo with many
  // notices, is cut there, and a search in the result sees just that first part.
  char text[256] = {};
  GetWindowTextA(window, text, sizeof text);
  std::string shown = text;
  while (!shown.empty() && shown.back() == ' ') shown.pop_back();
  return shown;
}

// The messages waiting now, dispatched.
void Drain() {
  MSG message;
  // PM_REMOVE takes messages without waiting, so the loop ends as soon as the queue is empty.
  // Messages that a handler posts while it runs are taken by the same loop.
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
}

// Gives the whole file, or an empty text when it cannot be opened. Rows that measure a log before
// and after an action rely on this: a log that does not exist yet counts as size 0.
std::string FileText(const std::string& path) {
  std::string text;
  // The share flags let the file be read while another handle has it open for writing, as a log
  // may be.
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return text;
  char buffer[4096];
  DWORD read = 0;
  while (ReadFile(file, buffer, sizeof buffer, &read, nullptr) && read > 0) text.append(buffer, read);
  CloseHandle(file);
  return text;
}

// The cell of a row's texts joined by "|"; empty past the last.
std::string CellOf(const std::string& row, int column) {
  // With "a|b|c" and column 1 the loop leaves the position at 2, the character after the first
  // bar. Column 0 skips the loop and starts at the beginning of the row.
  size_t at = 0;
  for (int c = 0; c < column; ++c) {
    at = row.find('|', at);
    if (at == std::string::npos) return "";
    ++at;
  }
  // For "a|b|c" and position 2 the next bar is at 3, so one character, "b", is cut out. In the
  // last column no bar follows; the huge count that results is clamped by substr to the end of the
  // row.
  return row.substr(at, row.find('|', at) - at);
}

// A shown dialog with a font list (the dialog's first combo box): the
// font dialog.
BOOL CALLBACK FindFontDialog(HWND window, LPARAM found) {
  char name[16] = {};
  GetClassNameA(window, name, sizeof name);
  if (!IsWindowVisible(window) || std::string(name) != "#32770" || !GetDlgItem(window, 0x470)) return TRUE;
  *reinterpret_cast<HWND*>(found) = window;
  // FALSE ends the enumeration at the first match, so a later window cannot overwrite the handle
  // just stored.
  return FALSE;
}

// ---- the settings dialog as a person works it --------------------------------

TSettingsDialog* ShownSettings() {
  // Gives null whenever the thread's active window is not the settings dialog, including while the
  // font dialog is in front of it. The typing steps therefore use it as the test both for the
  // dialog having opened and for its having closed.
  return dynamic_cast<TSettingsDialog*>(WindowObjectFromHandle(GetActiveWindow()));
}

// The control of the shown page that shows the caption: a box or a radio
// button by its own text, a field or a list by the label beside it.
struct TCaptionSearch {
  std::string Wanted;
  // Stays null until a usable control is met, and MatchCaption also reads it to decide whether to
  // go on.
  HWND Found = nullptr;
};

// Called for the page's child windows in turn until one fits. A label with the wanted text leads
// to the control it describes, while a child that is not a label is taken itself unless its style
// marks a group box, so a frame with the same caption does not stand in for the control.
BOOL CALLBACK MatchCaption(HWND child, LPARAM data) {
  auto& s = *reinterpret_cast<TCaptionSearch*>(data);
  if (ShownText(child) != s.Wanted) return TRUE;
  if (auto* label = dynamic_cast<TControlLabel*>(WindowObjectFromHandle(child)))
    s.Found = label->LabelledControl ? label->LabelledControl->HWnd : nullptr;
  else if ((GetWindowLongA(child, GWL_STYLE) & BS_TYPEMASK) != BS_GROUPBOX)
    s.Found = child;
  // Going on while nothing is found matters for a label that has no control and for a group box:
  // both match the text but leave the result null, and the real control may come later.
  return s.Found == nullptr;
}

// Turns the caption's text number into a window by comparing what is displayed, so a row needs no
// control identifiers. EnumChildWindows also descends into nested children. The result is null
// when nothing on the page matches, which callers assert on.
HWND Captioned(TDialog& page, uint16_t caption) {
  TCaptionSearch search{ShownCaption(LoadResString(caption).Str().c_str())};
  EnumChildWindows(page.HWnd, &MatchCaption, reinterpret_cast<LPARAM>(&search));
  return search.Found;
}

// What a person does on the page.
using TPageAct = std::function<void(TDialog& page)>;

// Builds an action that runs later, once the page is up, so the caption is captured by value. If
// the box is missing, the assertion records a failure and leaves just this action; the dialog is
// still carried on to OK.
TPageAct Click(uint16_t caption) {
  return [caption](TDialog& page) {
    HWND box = Captioned(page, caption);
    ASSERT_NE(box, nullptr) << caption;
    // Posted rather than sent, so the action returns before the box handles the click. The OK
    // click is posted after it and so comes later in the queue.
    PostMessageA(box, BM_CLICK, 0, 0);
  };
}

// The field's text selected and typed over.
TPageAct TypeInto(uint16_t caption, const char* text) {
  // The pointer is captured, not the characters, so the text must outlive the action; the rows
  // pass string literals.
  return [caption, text](TDialog& page) {
    HWND field = Captioned(page, caption);
    ASSERT_NE(field, nullptr) << caption;
    // Focus, selection and characters all go through the queue, which keeps them in this order.
    // Mixing in a sent message would let it overtake the posted ones and type into the old text.
    PostMessageA(field, WM_SETFOCUS, 0, 0);
    // The range 0 to -1 selects the whole text, so the first typed character replaces the old
    // value instead of being added to it.
    PostMessageA(field, EM_SETSEL, 0, -1);
    // The cast through uint8_t keeps a character code above 127 from being sign-extended into a
    // wrong WPARAM.
    for (const char* c = text; *c; ++c) PostMessageA(field, WM_CHAR, WPARAM(uint8_t(*c)), 1);
  };
}

// The item of a drop-down list, picked by its text.
TPageAct Pick(uint16_t item) {
  // Takes the number of the item's text, not of the list's caption. The first combo box among the
  // page's direct children that holds exactly this item is the one used, so the item's text must
  // not occur in an earlier list of the page.
  return [item](TDialog& page) {
    const std::string wanted = LoadResString(item).Str();
    HWND found = nullptr;
    for (HWND child = GetWindow(page.HWnd, GW_CHILD); child && !found; child = GetWindow(child, GW_HWNDNEXT)) {
      char name[32] = {};
      GetClassNameA(child, name, sizeof name);
      if (_stricmp(name, "ComboBox") == 0 &&
          SendMessageA(child, CB_FINDSTRINGEXACT, WPARAM(-1), LPARAM(wanted.c_str())) != CB_ERR)
        found = child;
    }
    ASSERT_NE(found, nullptr) << item;
    // Searching from -1 covers the list from its first item. The search succeeded in the loop
    // above, so the index is valid here.
    const LRESULT at = SendMessageA(found, CB_FINDSTRINGEXACT, WPARAM(-1), LPARAM(wanted.c_str()));
    SendMessageA(found, CB_SETCURSEL, WPARAM(at), 0);
    // CB_SETCURSEL changes the selection without notifying the parent, so the notification that a
    // person's choice would cause is posted by hand. Without it the page would not be told of the
    // change.
    PostMessageA(page.HWnd, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(found), CBN_SELCHANGE), LPARAM(found));
  };
}

// A click on the tab of the page, as the mouse gives it.
void ClickTab(TSettingsDialog& dialog, int tab) {
  // The tab control reports the tab's rectangle in its own client coordinates, the same ones mouse
  // messages carry, so the middle can be used as it is. A tab spanning 40 to 100 is pressed at 70.
  RECT item{};
  SendMessageA(dialog.Pages->HWnd, TCM_GETITEMRECT, WPARAM(tab), LPARAM(&item));
  const LPARAM at = MAKELPARAM((item.left + item.right) / 2, (item.top + item.bottom) / 2);
  PostMessageA(dialog.Pages->HWnd, WM_LBUTTONDOWN, MK_LBUTTON, at);
  PostMessageA(dialog.Pages->HWnd, WM_LBUTTONUP, 0, at);
}

// Declared ahead because AllRows names it in the table, while its body stands after the class.
std::string PointTypedBeforeTheNumber();

// ---- one row of the table ---------------------------------------------------------

struct TBoxRow {
  // Goes into the trace of a failing row; the number at its start is the text number of the
  // caption the row works on.
  const char* Box;
  // Zero-based position of the tab: it is used to ask for the tab's rectangle and is compared with
  // the selected index.
  int Tab;
  // Run once per row, when the page of the tab is the current one.
  TPageAct Act;
  std::function<std::string()> Seen;  // the effect where the program shows it
  // Compared as exact text with what Seen returns before and after the dialog is stored.
  std::string Before, After;
  std::function<void()> Prepare = nullptr;  // other settings the box needs
  bool Restart = false;                     // the effect seen again after a restart
};

// Runs the program inside the test process on a copy of the default books. SetUp starts it and
// adds the accounts and postings the rows need; CheckRows then takes a row through preparing,
// looking, storing in the dialog and looking again. Settings live in the global ShellSettings and
// CompilerConfig, so rows share them and must put them back. What the hooks record is kept in
// static members, which lambdas without captures can reach.
class SettingsBoxes : public KeyboardProgram {
 protected:
  const char* FolderName() const override { return "lv_settings_boxes"; }

  // The order matters: message box, ini and log-in answers are in place before the program starts,
  // while the pane and message window hooks are taken over after it, so the saved values are those
  // of the started program.
  void SetUp() override {
    savedBox_ = BoxFunction;
    BoxFunction = &AnswerOk;
    menu_test::Boxes.clear();
    savedIni_ = AppIniNameQuery;
    ini_ = TempPath("lv_settings_boxes.ini");
    config_ = TempPath("lv_settings_boxes.cfg");
    // Files left by an interrupted run would bring their stored settings into this one, so both
    // are removed before the start.
    DeleteFileA(ini_.c_str());
    DeleteFileA(config_.c_str());
    // This hook captures nothing, so it builds the path again instead of using ini_. The two names
    // must stay identical, or TearDown would delete a file other than the one in use.
    AppIniNameQuery = [](ShortStr& name) { name = ShortStr(TempPath("lv_settings_boxes.ini")); };
    test_data::AnswerLogInsWithTheDefaultUser();
    // Copied once for the test and not again in Restart, so a restarted program finds the same
    // books with the added records.
    folder_ = test_data::CopyDefaultFolder(FolderName());
    Start();
    // A fatal assertion inside Start returns from Start alone. Without this check SetUp would go
    // on to add books to a program that is not there.
    if (HasFatalFailure()) return;
    AddBooks();
    char folder[MAX_PATH] = {};
    GetCurrentDirectoryA(MAX_PATH, folder);
    // The trace log is looked for in the directory that is current after the start, which is why
    // this is read here and not earlier.
    traceLog_ = std::string(folder) + "\\trace.log";
    findLog_ = TempPath("lv_settings_boxes_find.log");
    DeleteFileA(findLog_.c_str());
    // These static members outlive a test, so what an earlier one recorded is cleared before the
    // hooks begin to fill them.
    Pane.clear();
    SourcesShown = 0;
    savedPane_ = ScriptHost.OutputPaneWrite;
    ScriptHost.OutputPaneWrite = [](const char* text) { Pane.emplace_back(text); };
    // The earlier handler is kept and still called after counting, so the source is shown as usual
    // and the count is an extra.
    ShowSourceOfMessage = MessageWindowHooks.ShowSource;
    MessageWindowHooks.ShowSource = [](const TScriptMessage& message) {
      ++SourcesShown;
      if (ShowSourceOfMessage) ShowSourceOfMessage(message);
    };
    // The name is remembered because one row redirects the find log; TearDown puts it back through
    // the matching setter.
    if (ScriptHost.FindLogName) ScriptHost.FindLogName(savedFindLog_);
  }
  // The hooks are put back while the program still exists, and skipped when app_ is null. The base
  // teardown runs next, with the ini hook still naming the test's own file; after that the hook is
  // restored and the files are deleted.
  void TearDown() override {
    if (app_) {
      ScriptHost.OutputPaneWrite = savedPane_;
      MessageWindowHooks.ShowSource = ShowSourceOfMessage;
      if (ScriptHost.SetFindLogName) ScriptHost.SetFindLogName(savedFindLog_);
    }
    DeleteFileA(findLog_.c_str());
    KeyboardProgram::TearDown();
    AppIniNameQuery = savedIni_;
    DeleteFileA(ini_.c_str());
    DeleteFileA(config_.c_str());
  }

  void Start() {
    // Wipes the settings in memory to their defaults. After Restart, an effect that is still seen
    // must therefore come from what the program stored, not from values left over in the process.
    ShellSettings = TShellSettings{};
    // The configuration path and /NOBACKUP travel in one argument string. Both paths are the
    // test's own, so no other books or settings are touched.
    SetCommandArguments({"/DB:" + folder_, "/CFG:" + config_ + "/NOBACKUP"});
    StartOutcome outcome;
    app_ = TAccountingApp::Create(outcome);
    // The assertions leave just this method, so callers check HasFatalFailure before they use the
    // program.
    ASSERT_NE(app_, nullptr);
    ASSERT_FALSE(app_->StartFailed);
    SetForegroundWindow(MainWindowHandle());
    // The working period of the books: 2025.
    ShellSettings.JournalOptions.PeriodFirst = Day(1, 1);
    // The end of the period is the first day outside it, so 31 December 2025 still belongs to the
    // books.
    ShellSettings.JournalOptions.PeriodAfter = Day(1, 1, 2026);
    ShellSettings.WorkingDate = Day(16, 3);
  }
  // Closed as a person closes it (the settings saved), started again.
  void Restart() {
    // RequestClose comes before RunApplication, so the message loop finds the request and ends.
    // The pointer is then cleared, the log-in answer is prepared afresh, and Start creates a new
    // program on the same folder and configuration. AddBooks is not repeated, because the records
    // are already in the folder.
    app_->RequestClose(kCloseQuietly);
    RunApplication(app_, StartOutcome::Started);
    app_ = nullptr;
    test_data::AnswerLogInsWithTheDefaultUser();
    Start();
  }

  // The test data's accounts 50, 51 and 60 and its transaction of February
  // 2025, and: a group of goods kept in kilograms, an off-balance account,
  // an account without movements, a receipt of goods with a document and a
  // posting between the off-balance account and a typed one.
  void AddBooks() {
    // Writes straight into the program's tables, so they must be open. The fruit names are in the
    // opposite order to their codes: 41/1 is Яблоки and 41/2 is Апельсины, which lets the row that
    // sorts by name show a changed order.
    ASSERT_NE(PlScetTable, nullptr);
    Account("41", 1 | kAccountGroup, "Товары");
    Account("41/1", 1 | kAccountQuantities, "Яблоки");
    Account("41/2", 1 | kAccountQuantities, "Апельсины");
    Account("00", 0, "Бланки строгой отчётности");
    Account("90", 1, "Продажи");
    // The sum counts hundredths, so 1000 is 10.00. Divided by 1.23456 it gives a price of
    // 8.10005184, which the row on decimals finds as 8.100052 with the default setting and as 8.1
    // with two decimals.
    Post(Day(12, 3), "41/1", "60", 1000, 1.23456, "ТН-5");
    Post(Day(14, 3), "00", "51", 500, 0, "");
    // The records were added behind the back of the turnover totals, so cached totals must be
    // dropped or a statement could show the old ones.
    InvalidateTurnoverCache();
  }
  void Account(const char* code, uint16_t flags, const char* name) {
    TAccountRecord account(code, flags, A(name));
    // An account that keeps quantities is given a unit; the others keep the record's default.
    if (flags & kAccountQuantities) account.Unit = ShortStr(A("кг"));
    ASSERT_TRUE(AddAccountWithParents(*PlScetTable, account)) << code;
  }
  // Adds one transaction with a single posting. The sum is in hundredths, a quantity of 0 serves
  // postings without goods, and an empty document text leaves the transaction without a document.
  // The table changes at once, but open windows and cached totals do not follow until they are
  // reloaded or invalidated.
  void Post(DayNumber date, const char* debit, const char* credit, Money sum, double quantity, const char* document) {
    TTransactionRecord transaction(date);
    AddPosting(transaction, debit, credit, sum, quantity);
    transaction.Comment = A("Проводка ") + debit;
    if (*document) TransactionSetDocument(transaction, A(document));
    ASSERT_EQ(HozOpTable->AppendRecord(&transaction), kInsertOk);
  }

  // The settings dialog from its menu command; the tab, the action, OK.
  void StoreThroughTheDialog(int tab, const TPageAct& act) {
    // Posted, so nothing is handled until the steps below are all in place and Run starts working.
    // A sent command would enter the dialog here, before there was anyone to press its buttons.
    PostMessageA(MainWindowHandle(), WM_COMMAND, kCmSettings, 0);
    Typist typist;
    typist.Then("the settings dialog", [] { return ShownSettings() != nullptr; },
                [tab] { ClickTab(*ShownSettings(), tab); });
    // The tab click is itself posted, so the page may not have changed yet when this step is first
    // asked. Both the selected index and an existing page are required before the action receives
    // the page.
    typist.Then("its page",
                [tab] {
                  TSettingsDialog* d = ShownSettings();
                  return d && d->Pages->SelectedIndex() == tab && d->Pages->CurrentPage;
                },
                [act] { act(*ShownSettings()->Pages->CurrentPage); });
    // The button is found by its command and not by its caption. If the dialog is already gone,
    // the step does nothing.
    typist.Do("OK", [] {
      if (TSettingsDialog* d = ShownSettings())
        if (TDialogButton* ok = d->BarButtonWithCommand(IDOK)) PostMessageA(ok->HWnd, BM_CLICK, 0, 0);
    });
    // A closed dialog is the sign that OK was accepted; reading an effect earlier could still see
    // the old settings.
    typist.Then("the dialog closed", [] { return ShownSettings() == nullptr; });
    Run(typist);
    // Handles what the closing dialog has posted, so that the caller sees its consequences too.
    Drain();
  }

  // Takes the rows one after another in the same program. A mismatch is recorded without stopping,
  // so one failing box does not hide the others, but a failed restart ends the loop because there
  // is no program left to work with.
  void CheckRows(const std::vector<TBoxRow>& rows) {
    for (const TBoxRow& row : rows) {
      SCOPED_TRACE(row.Box);
      // Copied before Prepare runs, so restoring at the end also undoes what Prepare changed.
      const TShellSettings saved = ShellSettings;
      const TCompilerSettings savedCompiler = CompilerConfig.Settings;
      if (row.Prepare) row.Prepare();
      // Confirms the starting state first. Without it a box that changes nothing would pass
      // whenever the expected effect was there already.
      EXPECT_EQ(row.Seen(), row.Before);
      StoreThroughTheDialog(row.Tab, row.Act);
      EXPECT_EQ(row.Seen(), row.After);
      if (row.Restart) {
        Restart();
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_EQ(row.Seen(), row.After) << "after a restart";
      }
      // Puts back the values in memory, so the next row starts from the same settings. Prepare is
      // not run again for a restart, so a row with Restart set must show its effect without it.
      ShellSettings = saved;
      CompilerConfig.Settings = savedCompiler;
      // The date form is reset by its own call, in addition to the two settings copies.
      SetDateAsInWindows(false);
      CloseDocumentWindows();
    }
  }

  static void CloseDocumentWindows() {
    auto* main = static_cast<TMainWindow*>(Application->MainWindow);
    // Remembers the window that was last told to close. If the same one is still active
    // afterwards, it has refused, and the loop ends instead of asking it forever.
    HWND last = nullptr;
    for (HWND child = main->ClientWnd->ActiveChildHandle(); child && child != last;
         child = main->ClientWnd->ActiveChildHandle()) {
      // Sent, so the window has handled the request before the next active child is asked for.
      SendMessageA(child, WM_CLOSE, 0, 0);
      last = child;
    }
    Drain();
  }

  // ---- where the effects show --------------------------------------------------

  // A statement opened now below the code (at the top for ""), and closed
  // after the look.
  template <class Look>
  static auto Statement(const char* code, Look look) {
    // Totals cached by an earlier look may predate a posting or a changed setting, so they are
    // dropped before the statement computes its rows.
    InvalidateTurnoverCache();
    auto* window = dynamic_cast<TTableWindow*>(OpenTurnoverStatement(ShortStr(code), *code == 0));
    auto* view = window ? dynamic_cast<TStatementView*>(window->View) : nullptr;
    EXPECT_NE(view, nullptr) << code;
    // Without a view the result is a default value, such as an empty text, and the failure is
    // already recorded. The look must return a value, not void, and it must not hand out
    // references into the view, because the window is closed next.
    auto seen = view ? look(*view) : decltype(look(*view)){};
    if (window) SendMessageA(window->HWnd, WM_CLOSE, 0, 0);
    Drain();
    return seen;
  }
  static std::string Codes(const char* code) {
    return Statement(code, [](TStatementView& view) {
      std::string codes;
      // The comma is put before a code unless the list is still empty, giving texts such as
      // "41,50,51,60" in the order of the rows.
      for (const TAccountRow& row : view.AccountRows) codes += (codes.empty() ? "" : ",") + row.Code.Str();
      return codes;
    });
  }
  // A cell of the account's row in the statement at the top.
  static std::string StatementCell(const char* code, int column) {
    return Statement("", [&](TStatementView& view) {
      for (int r = 0; r < int(view.AccountRows.size()); ++r)
        if (view.AccountRows[size_t(r)].Code.Str() == code) {
          // The index in AccountRows is used as the grid's row number as well; the two must run in
          // parallel for the cell to belong to the account.
          return CellOf(Row(&view, r), column);
        }
      // A readable text instead of an empty one, so a missing account is not mistaken for an empty
      // cell.
      return std::string("no row");
    });
  }
  // The notices a walk over the journal shows (the sign and type checks).
  static std::string WalkNotices() {
    // Filled by the answering callback while the statement below opens, and left empty when no
    // notices dialog appears. The answer must be set up before the statement is opened, since the
    // dialog is shown in the course of that.
    std::string text;
    DialogAnswer answer(IDOK, [&](TDialog& dialog) {
      if (auto* notices = dynamic_cast<TNoticesDialog*>(&dialog)) text = ShownText(notices->Memo->HWnd);
    });
    // Opened just for the walk it causes; the 0 is returned because Statement stores what the look
    // gives back.
    Statement("", [](TStatementView&) { return 0; });
    return text;
  }

  template <class Look>
  static auto FundsMovement(const char* code, Look look) {
    // Covers the whole of 2025, so every posting of the test books for the account lies in the
    // range. Closing and the default result work as in Statement.
    auto* window = dynamic_cast<TTableWindow*>(
        OpenFundsMovementWindow(ShortStr(code), ShortStr(), ShortStr(), Day(1, 1), Day(31, 12), 0, 0));
    auto* view = window ? dynamic_cast<TFundsMovementView*>(window->View) : nullptr;
    EXPECT_NE(view, nullptr) << code;
    auto seen = view ? look(*view) : decltype(look(*view)){};
    if (window) SendMessageA(window->HWnd, WM_CLOSE, 0, 0);
    Drain();
    return seen;
  }

  template <class Look>
  static auto Journal(Look look) {
    // A journal left open could have been built with earlier settings, so all document windows go
    // first and the look gets a newly opened one.
    CloseDocumentWindows();
    auto* window = dynamic_cast<TJournalWindow*>(OpenJournalWindow());
    TJournalView* view = window ? window->JournalView() : nullptr;
    EXPECT_NE(view, nullptr);
    auto seen = view ? look(*window, *view) : decltype(look(*window, *view)){};
    // Closes whatever the look opened as well as the journal itself. The value has already been
    // computed, so it must not point into the window.
    CloseDocumentWindows();
    return seen;
  }
  // A cell of the journal's row (0 the February transaction).
  static std::string JournalCell(int row, int column) {
    return Journal([&](TJournalWindow&, TJournalView& view) { return CellOf(Row(&view, row), column); });
  }

  // The font dialog of the documents' row on the settings' fonts page, as a
  // person opens it there: whether its list offers proportional fonts.
  std::string DocumentFontChoice() {
    // Static, so the step lambdas can use it without capturing it. It keeps its value between
    // calls and is therefore cleared on the next line; an old handle would make the search step
    // succeed at once.
    static HWND shown;
    shown = nullptr;
    // Remains the answer if the steps end before the font list was read, which makes the failing
    // comparison say where it stopped.
    std::string seen = "no font dialog";
    PostMessageA(MainWindowHandle(), WM_COMMAND, kCmSettings, 0);
    Typist typist;
    typist.Then("the settings dialog", [] { return ShownSettings() != nullptr; },
                [] { ClickTab(*ShownSettings(), kFontsTab); });
    typist.Then("the fonts page",
                [] {
                  TSettingsDialog* d = ShownSettings();
                  return d && d->Pages->SelectedIndex() == kFontsTab && d->Pages->CurrentPage;
                },
                [] {
                  // the documents' row is the second
                  PostMessageA(ShownSettings()->Pages->CurrentPage->HWnd, WM_COMMAND, kCmFirstFontButton + 1, 0);
                });
    typist.Then("the font dialog",
                [] {
                  // Searches the thread's windows again each time the step is asked, since the
                  // dialog appears some time after the button's command was posted.
                  EnumThreadWindows(GetCurrentThreadId(), &FindFontDialog, LPARAM(&shown));
                  return shown != nullptr;
                },
                [&] {
                  const HWND list = GetDlgItem(shown, 0x470);
                  // One well-known proportional face is enough to tell that the list is not
                  // limited to fixed-pitch fonts. Several names are tried because not every system
                  // has the same ones installed.
                  bool proportional = false;
                  const int count = int(SendMessageA(list, CB_GETCOUNT, 0, 0));
                  for (int i = 0; i < count; ++i) {
                    char face[LF_FACESIZE + 1] = {};
                    // The length excludes the final zero, so a name of 31 characters still passes
                    // and fits the 33-byte buffer. Longer names are skipped, because reading them
                    // could write past its end.
                    if (SendMessageA(list, CB_GETLBTEXTLEN, WPARAM(i), 0) >= LF_FACESIZE) continue;
                    SendMessageA(list, CB_GETLBTEXT, WPARAM(i), LPARAM(face));
                    for (const char* known : {"Tahoma", "Liberation Sans", "DejaVu Sans", "Arial"})
                      proportional = proportional || std::string(face) == known;
                  }
                  // An empty list is reported apart; otherwise it would count as fixed-pitch fonts
                  // merely because no known face was found.
                  seen = count == 0 ? "no fonts" : proportional ? "every font" : "fixed-pitch fonts";
                  // Cancelled, so the look itself does not change the documents' font. The
                  // settings dialog is cancelled further down for the same reason.
                  PostMessageA(shown, WM_COMMAND, IDCANCEL, 0);
                });
    // Waits for the window to be destroyed, because the settings dialog is not the active window
    // until then and ShownSettings would give null.
    typist.Then("the font dialog closed", [] { return !IsWindow(shown); },
                [] {
                  if (TSettingsDialog* d = ShownSettings())
                    if (TDialogButton* cancel = d->BarButtonWithCommand(IDCANCEL))
                      PostMessageA(cancel->HWnd, BM_CLICK, 0, 0);
                });
    typist.Then("the settings dialog closed", [] { return ShownSettings() == nullptr; });
    Run(typist);
    Drain();
    return seen;
  }

  // What a person sees of a table's columns: how many there are, and which
  // of them widens when the window is made wider (its header's text).
  static std::string ColumnsAsShown(TTableView& view) {
    const HWND window = GetParent(view.HWnd);
    // A maximized window is restored first so that the two sizes set below take effect as ordinary
    // window sizes.
    ShowWindow(window, SW_RESTORE);
    auto widths = [&] {
      // Forces a repaint at the new size before the column arrays are read, so that they describe
      // what is shown now.
      RedrawWindow(view.HWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
      // Keyed by data column, not by place on the screen, so the same column is compared at both
      // sizes even when its position differs. Entries below zero stand for no data column and are
      // left out.
      std::map<int, int> shown;
      for (int i = 0; i < view.ShownColumns; ++i)
        if (view.ShownDataColumn[size_t(i)] >= 0) shown[view.ShownDataColumn[size_t(i)]] = view.ShownWidths[size_t(i)];
      return shown;
    };
    RECT frame{};
    GetWindowRect(window, &frame);
    // The height is kept and only the width changes, from 500 here to 700 below, so a difference
    // in column width can come from nothing else.
    SetWindowPos(window, nullptr, 0, 0, 500, frame.bottom - frame.top, SWP_NOMOVE | SWP_NOZORDER);
    const std::map<int, int> narrow = widths();
    SetWindowPos(window, nullptr, 0, 0, 700, frame.bottom - frame.top, SWP_NOMOVE | SWP_NOZORDER);
    const std::map<int, int> wide = widths();
    // If several columns grow, the last one in column order is named. A column that shows up only
    // at the wider size has no earlier width and does not count as growing.
    std::string widens = "none widens";
    const std::string header = Row(&view, -16);
    for (const auto& [column, width] : wide)
      if (narrow.count(column) && width > narrow.at(column)) widens = CellOf(header, column) + " widens";
    // Gives a text such as "8 columns, none widens", which the rows compare as a whole.
    return std::to_string(view.ColumnCount()) + " columns, " + widens;
  }

  // The script text run as a statement.
  static void RunScript(const char* text) { RunScriptText(nullptr, ShortStr(A(text)), false); }
  // A program of one statement run as programs run: its errors go to the
  // message window.
  static void RunProgram(std::initializer_list<const char*> statements) {
    // The module is built by hand from the section start keyword, the statements and the section
    // end keyword. The keywords come from the resources, so they match the language the compiler
    // reads.
    TScriptModule* module = CreateScriptModule(nullptr, "TEST", ModuleKindProgram, nullptr);
    ASSERT_NE(module, nullptr);
    module->AddLine(LoadResString(KeywordSectionStart).View());
    for (const char* statement : statements) module->AddLine(A(statement));
    module->AddLine(LoadResString(KeywordSectionEnd).View());
    RunModule(module);
    // Disposed of right after the run; the messages it caused are kept in the global list, where
    // the rows count them afterwards.
    DisposeObject(module);
  }
  static std::string SystemValue(const std::string& name) {
    ShortStr value;
    GetSystemVariable(nullptr, ShortStr(name), value);
    return value.Str();
  }

  // A program compiled as the program compiles a blank's: the blank's
  // field bound to Итог (its scope left to the settings) handed over first,
  // then the program's text, which reads Итог. What the compiled program
  // made of Итог: a global variable, which the blank's libraries share, or
  // a variable of the program's own.
  static std::string FormVariableCompiled() {
    // Static because the hook below captures nothing. It is reset on the next line, as the row
    // calls this method twice and the first call leaves its values behind.
    static TElementEntry field;
    field = TElementEntry{};
    field.Kind = ElementField;
    field.Type = TypeNumber;
    field.Text = NewHeapStr(A("Итог"));
    const auto savedPass = ScriptServices.CompileBlankCode;
    // Stands in for the compilation of a blank: it hands the compiler one field, which is what
    // ties Итог to a field before the program's own text is read.
    ScriptServices.CompileBlankCode = [](TScriptContext* module, int) {
      ValueBuffer value;
      ValueType type = TypeNone;
      TCompiler* compiler = AsCompiler(module);
      return compiler &&
             compiler->PutElementValue(ShortStr(A("Поле1")), reinterpret_cast<const std::uint8_t*>(&field), value, type);
    };
    std::string seen = "no compiler";
    if (TCompiler* compiler = CreateCompiler(nullptr)) {
      SetCompilerSourceMode(compiler, true);
      // Just names the module; the text itself comes from the lines added below. The .lvx file of
      // the same stem is deleted at the end.
      SetModuleSourceFile(compiler, TempPath("lv_field_scope.src"));
      // Reads Итог without ever assigning it, so the kind of its symbol is decided by the field
      // and the setting, not by this text.
      compiler->AddLine(A("x = Итог + 1"));
      compiler->AddLine(LoadResString(KeywordSectionEnd).View());
      seen = "not compiled";
      TSymbolEntry* symbol = nullptr;
      std::int32_t index = 0;
      // The symbol is looked up after a successful compilation only, so "not compiled" covers both
      // a failed run and a name that was not entered.
      if (compiler->Run() && FindSymbol(GetCompilerSymbols(compiler), A("Итог"), symbol, index))
        seen = symbol->Kind == SymbolGlobalVariable  ? "a global variable"
               : symbol->Kind == SymbolLocalVariable ? "the program's own variable"
                                                     : "another name";
      DisposeObject(compiler);
    }
    // The hook goes back as soon as the compiler is gone, and the heap text is released after
    // both, when neither the hook nor the compiler can use it any more.
    ScriptServices.CompileBlankCode = savedPass;
    DisposeHeapStr(field.Text);
    DeleteFileA(TempPath("lv_field_scope.lvx").c_str());
    return seen;
  }

  // The viewer's status bar over the input field of a blank: its comment,
  // and the details when the settings ask for them.
  std::string FieldDetails() {
    // Stores a small blank, opens it for filling and reads the first status pane while the field
    // has the focus. The early returns name the step that failed, so they show up in the
    // comparison of the row.
    ShortStr folder;
    if (!GetBlankPath(0, folder)) return "no blank folder";
    // The result is not looked at: when the folder exists already, the call fails and the existing
    // folder serves.
    CreateDirectoryA(folder.Str().c_str(), nullptr);
    const std::string path = folder.Str() + "\\LVDETAIL.BLW";
    TBlankModel model;
    model.Lines.assign(4, TTextLine(""));
    auto field = std::make_unique<TFieldElement>(&model, 10, 2, 12, 1);
    field->FieldKind = kFieldInput;
    field->IsInput = 1;
    field->EditorStop = 1;
    field->InputType = kInputNumber;
    FieldSetSource(*field, "Total");
    FieldSetIdent(*field, "Total", 0);
    FieldSetComment(*field, A("Сумма к оплате"));
    // Built from the field's own type name, so the expectation does not depend on how that name is
    // worded. It must be taken before the field is moved into the model, after which the pointer
    // is empty.
    details_ = "   " + field->TypeName().Str() + "  Total   ";
    model.Elements.push_back(std::move(field));
    TByteStream out;
    if (model.StoreBinary(out)) return "not stored";
    // The text is made from a range of bytes, not from a C string, so zero bytes in the binary
    // form are kept.
    WriteText(path, std::string(out.Bytes().begin(), out.Bytes().end()));
    TViewFrame* frame = OpenBlankForFilling(path);
    std::string pane = "no viewer";
    if (frame && frame->Viewer()) {
      Drain();
      // The field's cell editor receives the focus because the pane describes the field being
      // edited.
      for (const auto& element : frame->Viewer()->Document.Elements)
        if (auto* shown = AsFieldView(element.get()); shown && shown->CellEditor) SetFocus(shown->CellEditor->HWnd);
      Drain();
      // Read after the queue has been emptied, so an update that follows the change of focus has
      // been carried out.
      const std::vector<TStatusPane> panes = frame->StatusPanes();
      pane = panes.empty() ? "no panes" : panes[0].Text;
      // The element's type name and its identifier, told as one word.
      if (pane.size() >= details_.size() && pane.compare(pane.size() - details_.size(), details_.size(), details_) == 0)
        pane = pane.substr(0, pane.size() - details_.size()) + "details";
      SendMessageA(frame->HWnd, WM_CLOSE, 0, 0);
      Drain();
    }
    DeleteFileA(path.c_str());
    return pane;
  }

  // Every row: the number, editor, journal and period pages, and the
  // interface page's first box.
  std::vector<TBoxRow> AllRows() {
    // The separator is asked for at run time and put into the expected texts, because it can
    // differ from one system to another.
    const std::string g(1, GetDigitGroupChar());
    // Local copies for the lambdas to take by value. The rows are used after this method has
    // returned, so a lambda that referred to a local variable here would dangle.
    const std::string traceLog = traceLog_, findLog = findLog_;
    auto statementOf = [](TStatementView& view) { return ColumnsAsShown(view); };
    auto movementOf = [](TFundsMovementView& view) { return ColumnsAsShown(view); };
    auto nameColumns = [=, this] { return Statement("", statementOf) + "; " + FundsMovement("50", movementOf); };
    // the statement's name and the funds movement's comment: missing, widening
    // with the window, or of a width of their own
    const std::string noNames = "7 columns, none widens; 6 columns, none widens";
    // The counts are one higher than without names, 8 against 7 and 7 against 6: the name column
    // in the statement and the comment column in the funds movement.
    const std::string stretchingNames =
        "8 columns, " + A("Наименование") + " widens; 7 columns, " + A("Содержание операции") + " widens";
    const std::string fixedNames = "8 columns, none widens; 7 columns, none widens";
    auto lines = [](uint16_t style) {
      return std::string((style & tvsVertLines) ? "vertical" : "") + ((style & tvsHorzLines) ? "+horizontal" : "");
    };
    auto sumsCellWidth = [] {
      // A leading blank shows that the amount was padded to a fixed width, and the length of the
      // cell is then that width. With 10 typed as the number of digits the cell is 13 characters
      // long, three more than the digits.
      const std::string cell = JournalCell(0, 3);
      return cell.empty() || cell[0] != ' ' ? std::string("free") : "width " + std::to_string(cell.size());
    };
    // The journal's sums column shows the amounts of the width rows.
    auto sumsShown = [] { ShellSettings.PeriodOptions.Word0 |= kJournalSumsColumn; };

    return {
        // ---- numbers: amounts and numbers in the statements, the journal and scripts.
        {"14555 digit grouping", kNumbersTab, Click(14555), [] { return StatementCell("50", 1); },
         "1" + g + "000.00", "1000.00"},
        {"14556 grouping of script values", kNumbersTab, Click(14556),
         [this] {
           // The script stores its converted number in a system variable, which can still be read
           // after the script has ended.
           RunScript("УСТАНОВИТЬ_ПАРАМЕТР(\"&Итог\", В_СТРОКУ(1234567))");
           return SystemValue(A("&Итог"));
         },
         "1234567", "1" + g + "234" + g + "567"},
        {"14557 zero as a dash", kNumbersTab, Click(14557), [] { return StatementCell("51", 1); }, "-", "0.00"},
        {"14558 kopecks", kNumbersTab, Click(14558), [] { return StatementCell("50", 1); }, "1" + g + "000.00",
         "1" + g + "000"},
        {"14559 amounts at free width", kNumbersTab, Click(14559), sumsCellWidth, "free", "width 16", sumsShown},
        {"14551 amount digits", kNumbersTab, TypeInto(14551, "10"), sumsCellWidth, "width 16", "width 13",
         [=, this] {
           sumsShown();
           // Free width is switched off beforehand, as an unpadded cell would show nothing of the
           // number of digits.
           ShellSettings.NumberFormatOptions.Flags &= uint16_t(~kNumberFreeWidth);
         }},
        {"14553 quantity and price decimals", kNumbersTab, TypeInto(14553, "2"),
         [] {
           return Statement("41", [](TStatementView& view) {
             const std::string row = Row(&view, 0);
             // Finds the price by its first digits, which are the same at both precisions, and
             // cuts it at the next bar. If it is missing, the whole row is returned to show what
             // was there instead.
             const size_t at = row.find("8.1");
             return at == std::string::npos ? row : row.substr(at, row.find('|', at) - at);
           });
         },
         "8.100052", "8.1", [] { ShellSettings.ProgramOptions.ShellFlags |= kShellExtendedStatements; }},
        {"14990 the point jumps to the number's point", kNumbersTab, Click(14990), PointTypedBeforeTheNumber,
         "typed where the caret is", "jumps to the point"},
        {"14728 dates as Windows writes them", kNumbersTab, Click(14728),
         [] {
           // the journal's date while Windows writes dates year first
           char saved[80] = {};
           // The date format belongs to the user's Windows settings, not to this program, so it is
           // read first and written back before the result is returned. Nothing between the two
           // may leave the lambda early.
           GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SSHORTDATE, saved, sizeof saved);
           SetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SSHORTDATE, "yyyy-MM-dd");
           const std::string cell = JournalCell(1, 1);
           SetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SSHORTDATE, saved);
           // The cell also holds the document on a second line; cutting at the carriage return
           // leaves "2025-03-12" of "2025-03-12\rТН-5".
           return cell.substr(0, cell.find('\r'));
         },
         "12.03.2025", "2025-03-12"},
        // ---- editors: field names, the viewer, fonts, script messages and output.
        {"14580 a field name used twice", kEditorsTab, Click(14580),
         [] {
           // The marked document works on this module, so the inner braces end the document before
           // the module is disposed of.
           TScriptModule* module = CreateScriptModule(nullptr, "TEST", ModuleKindTextDocument, nullptr);
           bool parsed = false;
           {
             TMarkedDocument document(module, {"&A&& &A&&"});
             parsed = ParseFieldMarkup(document);
           }
           DisposeObject(module);
           return std::string(parsed ? "accepted" : "refused");
         },
         "accepted", "refused"},
        {"14581 details of the field in the viewer's status bar", kEditorsTab, Click(14581),
         [this] { return FieldDetails(); }, "   " + A("Сумма к оплате"), "   " + A("Сумма к оплате") + "details"},
        {"14582 fixed-pitch document fonts", kEditorsTab, Click(14582), [this] { return DocumentFontChoice(); },
         "fixed-pitch fonts", "every font"},
        {"14584 the source of the first error", kEditorsTab, Click(14584),
         [] {
           // Seen runs twice per row, so the count starts from zero again; otherwise a first
           // showing would be counted in the second look.
           SourcesShown = 0;
           RunProgram({"ВЫВОД(1 / 0)"});
           return std::string(SourcesShown ? "shown" : "not shown");
         },
         "not shown", "shown"},
        {"15378 earlier messages kept", kEditorsTab, Click(15378),
         [] {
           RunProgram({"ВЫВОД(1 / 0)"});
           // Counted after the first failing program. With one message per run, 1 and then 1 means
           // the list was emptied in between, and 1 and then 2 means the earlier message was kept.
           const size_t first = ScriptMessages().Messages.size();
           RunProgram({"ВЫВОД(2 / 0)"});
           return std::string(ScriptMessages().Messages.size() > first ? "kept" : "dropped");
         },
         "dropped", "kept"},
        {"15173 script output to the output pane", kEditorsTab, Click(15173),
         [] {
           Pane.clear();
           RunScript("ВЫВОД(\"проба пера\")");
           return Pane.empty() ? std::string("nothing") : Pane.back();
         },
         "nothing", A("проба пера")},
        {"15192 script output to the find tools' log", kEditorsTab, Click(15192),
         [=, this] {
           // The log may already hold text from the earlier look, so its size is noted and just
           // the added part is compared.
           const size_t before = FileText(findLog).size();
           RunScript("ВЫВОД(\"в журнал\")");
           return FileText(findLog).substr(before);
         },
         "", A("в журнал") + "\r\n", [=, this] { ScriptHost.SetFindLogName(ShortStr(findLog)); }},
        {"15260 trace", kEditorsTab, Click(15260),
         [=, this] {
           const size_t before = FileText(traceLog).size();
           RunScript("ВЫВОД(1)");
           return std::string(FileText(traceLog).size() > before ? "traced" : "quiet");
         },
         "quiet", "traced"},
        {"15261 SQL trace", kEditorsTab, Click(15261),
         [=, this] {
           const size_t before = FileText(traceLog).size();
           // The two commands make the journal work on its table, and the added part of the trace
           // is then searched for the table's name. Mere growth would not do here, because other
           // lines can be traced too.
           Journal([](TJournalWindow&, TJournalView& view) {
             for (uint16_t command : {136, 137}) SendMessageA(view.HWnd, WM_COMMAND, command, 0);
             return 0;
           });
           const std::string added = FileText(traceLog).substr(before);
           return std::string(added.find("HOZOP") != std::string::npos ? "statements traced" : "quiet");
         },
         "quiet", "statements traced"},
        // The compiler's code options start as the compiler's settings give
        // them (names and warnings on).
        {"22179 names with digits at the end are array elements", kEditorsTab, Click(22179),
         [] {
           // a program compiled as the program compiles them: a12 read as the
           // element 12 of the array a, or refused as an unknown name
           TCompiler* compiler = CreateCompiler(nullptr);
           if (!compiler) return std::string("no compiler");
           // Set up like the compiler in FormVariableCompiled. The program is compiled but not
           // run, so the answer rests on whether a12 is accepted as a name.
           SetCompilerSourceMode(compiler, true);
           SetModuleSourceFile(compiler, TempPath("lv_digits.src"));
           for (const char* line : {"a!12 = 5", "x = a12"}) compiler->AddLine(line);
           compiler->AddLine(LoadResString(KeywordSectionEnd).View());
           const bool compiled = compiler->Run();
           DisposeObject(compiler);
           DeleteFileA(TempPath("lv_digits.lvx").c_str());
           return std::string(compiled ? "a12 an element of a" : "a12 refused");
         },
         "a12 refused", "a12 an element of a", [] { CompilerConfig.Settings.CodeOptions = 7; }},
        {"22231 form variables global", kEditorsTab, Click(22231), FormVariableCompiled,
         "the program's own variable", "a global variable", [] { CompilerConfig.Settings.CodeOptions = 7; }},
        // ---- the journal page: statements, the funds movement, the walk's checks.
        {"14570 a stretching name column", kJournalTab, Click(14570), nameColumns, noNames, stretchingNames},
        {"14571 a name column of fixed width", kJournalTab, Click(14571), nameColumns, stretchingNames, fixedNames,
         [] { ShellSettings.JournalOptions.Flags |= 1; }},
        {"14569 no name column", kJournalTab, Click(14569), nameColumns, fixedNames, noNames,
         [] { ShellSettings.JournalOptions.Flags |= 2; }},
        {"14562 sub-accounts down to the level", kJournalTab, Click(14562), [] { return Codes(""); },
         "41,50,51,60", "41,41/1,50,51,60"},
        {"14572 the level of the sub-accounts", kJournalTab, TypeInto(14572, "1"), [] { return Codes(""); },
         "41,41/1,50,51,60", "41,50,51,60", [] { ShellSettings.JournalOptions.Flags |= kFirstSubAccountLevels; }},
        {"14563 no quantities", kJournalTab, Click(14563),
         [] {
           // Combines two windows in one text, so the row passes only if the box reaches both the
           // statement's header and the funds movement.
           return Statement("41", [](TStatementView& view) { return std::to_string(view.HeaderLineCount()); }) +
                  " header lines, " +
                  FundsMovement("41/1", [](TFundsMovementView& view) {
                    return std::string(view.ShowQuantities ? "quantities" : "no quantities");
                  });
         },
         "3 header lines, quantities", "2 header lines, no quantities"},
        {"14564 rows without values", kJournalTab, Click(14564), [] { return Codes(""); }, "41,50,51,60",
         "41,50,51,60,90"},
        {"14565 off-balance accounts", kJournalTab, Click(14565), [] { return Codes(""); }, "41,50,51,60",
         "00,41,50,51,60"},
        {"14566 sorted by name", kJournalTab, Click(14566), [] { return Codes("41"); }, "41/1,41/2", "41/2,41/1",
         [] { ShellSettings.JournalOptions.Flags |= kFirstKeepEmptyRows; }},
        {"15122 the analytic choice keeps the global filter's statements box", kJournalTab, Click(15122),
         [] {
           // A copy of the global filter, so the dialog works on the copy while the state of its
           // boxes is read and it is cancelled.
           TPostingFilter filter = ConfigObjects->PostingFilter;
           uint16_t boxes = 0;
           DialogAnswer answer(IDCANCEL, [&](TDialog& dialog) {
             // The cast is unchecked: it relies on the filter dialog being the one that opens
             // during this call.
             boxes = static_cast<TPostingFilterDialog&>(dialog).Options->GetData();
           });
           RunPostingFilterDialog(nullptr, filter, true);
           return std::string((boxes & 0x04) ? "ticked" : "clear");
         },
         "clear", "ticked", [] { ShellSettings.JournalOptions.Flags &= uint16_t(~kFirstPeriodReloads); }},
        {"15311 extended statement columns", kJournalTab, Click(15311),
         [] { return Statement("41", [](TStatementView& view) { return std::to_string(view.Columns().size()); }); },
         "9", "14"},
        {"14574 balance signs checked", kJournalTab, Click(14574),
         [] {
           // The expected notice is looked up by its text number, so the row follows the wording
           // in the resources. The next row does the same with another notice.
           const std::string notices = WalkNotices();
           return std::string(notices.find(LoadResString(14210).Str()) != std::string::npos ? "warned" : "quiet");
         },
         "quiet", "warned"},
        {"14575 account types checked", kJournalTab, Click(14575),
         [] {
           const std::string notices = WalkNotices();
           return std::string(notices.find(LoadResString(14213).Str()) != std::string::npos ? "warned" : "quiet");
         },
         "quiet", "warned"},
        {"14577 vertical lines of the funds movement", kJournalTab, Click(14577),
         [=, this] {
           return FundsMovement("50", [=, this](TFundsMovementView& view) { return lines(view.StyleWord); }) + "; " +
                  Statement("", [=, this](TStatementView& view) { return lines(view.StyleWord); });
         },
         "; vertical", "vertical; vertical"},
        {"14578 horizontal lines", kJournalTab, Click(14578),
         [=, this] {
           return FundsMovement("50", [=, this](TFundsMovementView& view) { return lines(view.StyleWord); }) + "; " +
                  Statement("", [=, this](TStatementView& view) { return lines(view.StyleWord); });
         },
         "; vertical", "+horizontal; vertical+horizontal"},
        // ---- the period page: the journal.
        {"14262 the postings pane", kPeriodsTab, Click(14262),
         [] {
           // The journal has no lower view when the pane is switched off, so the pointer itself is
           // the answer.
           return Journal([](TJournalWindow& window, TJournalView&) {
             return std::string(window.LowerView ? "pane" : "no pane");
           });
         },
         "pane", "no pane"},
        {"14263 the document under the date", kPeriodsTab, Click(14263), [] { return JournalCell(1, 1); },
         "12.03.2025\r" + A("ТН-5"), "12.03.2025"},
        {"14264 the work place under the number", kPeriodsTab, Click(14264),
         [] { return std::string(JournalCell(0, 0).find('\r') != std::string::npos ? "work place" : "number"); },
         "number", "work place"},
        {"14265 postings mode", kPeriodsTab, Click(14265),
         [] { return Journal([](TJournalWindow&, TJournalView& view) { return std::to_string(view.RowCount()); }); },
         "3", "4"},
        {"14969 the sums column", kPeriodsTab, Click(14969), [] { return JournalCell(0, 3); }, "", "10.00", nullptr,
         true},
        {"14970 both sums", kPeriodsTab, Click(14970), [] { return JournalCell(0, 3); }, "10.00", "10.00\r/ 30.00",
         [] { ShellSettings.PeriodOptions.Word0 |= kJournalSumsColumn; }},
        {"15305 rows of the postings pane", kPeriodsTab, TypeInto(15305, "6"),
         [] {
           // the rows the pane is as tall as, in a main window tall enough
           // for them
           ShowWindow(MainWindowHandle(), SW_MAXIMIZE);
           Drain();
           // Restores the main window when the lambda is left, on whichever return, so later rows
           // do not work in a maximized window.
           struct TRestored {
             ~TRestored() { ShowWindow(MainWindowHandle(), SW_RESTORE); }
           } restored;
           return Journal([](TJournalWindow& window, TJournalView&) {
             if (!window.LowerView || !window.LowerView->HWnd) return std::string("no pane");
             RECT pane{};
             GetWindowRect(window.LowerView->HWnd, &pane);
             // The pane's height need not equal a whole number of rows exactly, so 1 to 50 rows
             // are tried and the count whose computed height is nearest wins. On a tie the smaller
             // count stays, because only a strictly smaller difference replaces it.
             int rows = 0, nearest = INT_MAX;
             for (int r = 1; r <= 50; ++r) {
               const int off = std::abs(int(TableViewExtent(window.LowerView, r).cy) - int(pane.bottom - pane.top));
               if (off < nearest) nearest = off, rows = r;
             }
             return std::to_string(rows);
           });
         },
         "3", "6"},
        {"15306 the fewest postings lines of the transaction dialog", kPeriodsTab, TypeInto(15306, "8"),
         [] {
           return Journal([](TJournalWindow&, TJournalView& view) {
             int shown = 0;
             // Must be in place before the command is sent, since the dialog opens and is answered
             // within that call. It notes the number of lines and cancels, so the transaction
             // stays as it is.
             DialogAnswer answer(IDCANCEL, [&](TDialog& dialog) {
               if (auto* link = dynamic_cast<TTransactionDialogLink*>(&dialog)) shown = link->PostingLines;
             });
             // Makes the first transaction current, so both looks open the dialog on the same
             // record.
             TableViewGoTo(&view, 0, 0);
             SendMessageA(view.HWnd, WM_COMMAND, 130, 0);
             return std::to_string(shown);
           });
         },
         "5", "8"},
        {"14275 the month of the working date in the journal's status line", kPeriodsTab, Pick(14275),
         [] {
           return Journal([](TJournalWindow&, TJournalView& view) {
             std::string status;
             // The items are joined because the row asks only whether the text occurs somewhere in
             // the status line, not in which item.
             for (const std::string& item : view.StatusItems()) status += item + "|";
             return std::string(status.find(LoadResString(14255).Str()) != std::string::npos ? "named" : "not named");
           });
         },
         "not named", "named"},
        {"15181 records closed before the date", kPeriodsTab, Click(15181),
         [] { return std::string(CheckDateForChange(nullptr, Day(10, 2)) ? "open" : "closed"); }, "open", "closed",
         [] { ShellSettings.ClosedPeriodDate = Day(1, 1, 2026); }},
        {"14923 the frozen column always", kPeriodsTab, Pick(14923),
         [] {
           const std::string header = Journal([](TJournalWindow&, TJournalView& view) { return Row(&view, -16); });
           return std::string(header.find(LoadResString(14926).Str()) != std::string::npos ? "frozen column" : "none");
         },
         "none", "frozen column"},
        // ---- the interface page: in-place editing of the journal.
        {"14980 journal rows edited in their dialog", kInterfaceTab, Click(14980),
         [] {
           return Journal([](TJournalWindow&, TJournalView& view) {
             // Set from the answering callback when a transaction dialog appears. If it stays
             // false, the open cell editor decides between "in place" and "nothing".
             bool dialog = false;
             DialogAnswer answer(IDCANCEL, [&](TDialog& shown) {
               dialog = dynamic_cast<TTransactionDialogLink*>(&shown) != nullptr;
             });
             TableViewGoTo(&view, 0, 0);
             SetFocus(view.HWnd);
             Drain();
             SendMessageA(view.HWnd, WM_COMMAND, 134, 0);
             const bool inPlace = view.CellEditor && view.CellEditor->Editor;
             // An editor that was opened is ended here, before Journal closes the window it stands
             // in.
             if (inPlace) view.CellEditor->End();
             if (!view.CellEditor) return std::string("no cell editor");
             return std::string(dialog ? "dialog" : inPlace ? "in place" : "nothing");
           });
         },
         "in place", "dialog"},
        // Last: the rows add transactions to the books.
        // The transaction of 12 March current; after the filter changed, a
        // transaction of 1 March comes before it.
        {"15139 back to the transaction after a filter change", kPeriodsTab, Click(15139),
         [this] {
           return Journal([this](TJournalWindow&, TJournalView& view) {
             for (int r = 0; r < view.RowCount(); ++r)
               if (CellOf(Row(&view, r), 1).rfind("12.03.2025", 0) == 0) TableViewGoTo(&view, 0, r);
             // The filter command comes first, while the transaction of 12 March is still current,
             // so the view can remember it. The new record and the reload follow and move that
             // transaction down by one row.
             SendMessageA(view.HWnd, WM_COMMAND, 50007, 0);
             Post(Day(1, 3), "50", "51", 100, 0, "");
             // The record went straight into the table, so the view learns of it through this
             // reload.
             TableViewReload(&view);
             // Compares the start of the date cell, because the document may follow on a second
             // line. Going by date and not by row number also holds in the second look, when the
             // first one has already added a transaction.
             return std::string(CellOf(Row(&view, view.CurRow), 1).rfind("12.03.2025", 0) == 0 ? "the same transaction"
                                                                                              : "another transaction");
           });
         },
         "another transaction", "the same transaction"},
        {"14567 a new period reloads the statements", kJournalTab, Click(14567),
         [this] {
           return Statement("", [this](TStatementView& view) {
             // The turnover before the new posting is kept for comparison. Each look adds a
             // posting of its own and compares with its own starting value, so the second one is
             // not disturbed by the first.
             const Money before = view.Values["50"].DebitTurnover;
             Post(Day(20, 3), "50", "51", 100, 0, "");
             // Without this a reload could be served from cached totals and look as if nothing had
             // been reloaded.
             InvalidateTurnoverCache();
             SendMessageA(view.HWnd, WM_COMMAND, 50053, 0);
             return std::string(view.Values["50"].DebitTurnover != before ? "reloaded" : "kept");
           });
         },
         "reloaded", "kept"},
  
    };
  }
  std::vector<TBoxRow> RowsOf(std::initializer_list<int> tabs) {
    std::vector<TBoxRow> rows;
    // Builds the whole table and moves out the rows of the wanted tabs in table order. The order
    // has to be kept: the rows that add transactions stand last, and rows run after them would
    // find other counts and positions.
    for (TBoxRow& row : AllRows())
      if (std::find(tabs.begin(), tabs.end(), row.Tab) != tabs.end()) rows.push_back(std::move(row));
    return rows;
  }

  // What script runs wrote into the output pane, and how often the message
  // window was asked to show the source of a message.
  static inline std::vector<std::string> Pane;
  // Reset by the row that reads it as well as in SetUp, since it goes on counting through all
  // looks.
  static inline int SourcesShown = 0;
  // The handler found in SetUp, which the counting hook passes messages on to. It is static
  // because that hook captures nothing.
  static inline void (*ShowSourceOfMessage)(const TScriptMessage&) = nullptr;
  std::string traceLog_, findLog_;
  void (*savedPane_)(const char*) = nullptr;
  ShortStr savedFindLog_;
  // details_ holds the ending FieldDetails expects in the status pane; the other two are the paths
  // deleted before and after a test.
  std::string ini_, config_, details_;
  IniNameQuery savedIni_ = nullptr;
};

// How a free-decimals number field takes "." typed before its number.
std::string PointTypedBeforeTheNumber() {
  // Stays empty if the dialog ends before its last step, which then counts as the point not having
  // jumped.
  std::string text;
  auto* d = TDialog::CreateBuilt<ScriptedDialog>(nullptr, 30, 4, "number", bkBottom);
  auto* field = new TNumberField(d, 2, 1, 12, kFreeDecimals, -1e9L, 1e9L, false, false);
  d->AddControl(field, nullptr);
  d->AddStandardButtons(sbOk | sbCancel);
  // The steps are spread so that the posted keys are handled before the text is read: the first
  // one posts them, the empty one leaves a turn for them, and the last one reads the field and
  // ends the dialog.
  d->Steps = {[&](ScriptedDialog&) {
                SetWindowTextA(field->HWnd, "12.5");
                SetFocus(field->HWnd);
                // Puts the caret before the first digit, away from the number's own point, so the
                // two ways of taking "." lead to different texts.
                SendMessageA(field->HWnd, EM_SETSEL, 0, 0);
                PostMessageA(field->HWnd, WM_CHAR, '.', 1);
                PostMessageA(field->HWnd, WM_CHAR, '7', 1);
              },
              [](ScriptedDialog&) {},
              [&](ScriptedDialog& self) {
                text = ShownText(field->HWnd);
                self.EndModal(IDCANCEL);
              }};
  d->Execute();
  DisposeObject(d);
  // Starting from "12.5", a jump puts the caret behind the point and the 7 lands there, giving
  // "12.75". Any other text is reported as typed at the caret.
  return text == "12.75" ? "jumps to the point" : "typed where the caret is";
}

}  // namespace

// Each group of tabs is a test of its own, with a newly copied folder and a new start, so records
// or stored settings of one group do not reach the next.
TEST_F(SettingsBoxes, TheNumberPagesBoxesReachTheAmountsAndTheScriptsValues) { CheckRows(RowsOf({kNumbersTab})); }

TEST_F(SettingsBoxes, TheEditorPagesBoxesReachTheFieldsTheMessagesAndTheLogs) { CheckRows(RowsOf({kEditorsTab})); }

TEST_F(SettingsBoxes, TheJournalPagesBoxesReachTheStatementsAndTheFundsMovement) { CheckRows(RowsOf({kJournalTab})); }

// The interface row stands before the row that adds transactions of 1 March, so it still meets the
// journal as AddBooks left it.
TEST_F(SettingsBoxes, ThePeriodAndInterfacePagesBoxesReachTheJournal) {
  CheckRows(RowsOf({kPeriodsTab, kInterfaceTab}));
}

// Storing the dialog reaches the journal that is open: it reloads on the
// stored settings' notice and shows the period page's sums column, whose
// amounts follow the number page at once.
TEST_F(SettingsBoxes, AnOpenJournalShowsTheStoredSettingsAtOnce) {
  // Opened once and kept through both stores, unlike in the rows, which open a new journal for
  // each look and so would not notice a missing reload.
  auto* window = dynamic_cast<TJournalWindow*>(OpenJournalWindow());
  ASSERT_NE(window, nullptr);
  TJournalView* view = window->JournalView();
  EXPECT_EQ(CellOf(Row(view, 0), 3), "");
  StoreThroughTheDialog(kPeriodsTab, Click(14969));
  EXPECT_EQ(CellOf(Row(view, 0), 3), "10.00");
  // Builds on the step before: the sums column must already be shown for the amount to change from
  // 10.00 to 10.
  StoreThroughTheDialog(kNumbersTab, Click(14558));
  EXPECT_EQ(CellOf(Row(view, 0), 3), "10");
}

// The interface page's box against visual styles switches them off at once
// and again at every start.
TEST_F(SettingsBoxes, NoVisualStylesHoldsFromTheBoxAndAtEveryStart) {
  // The bit for themed controls is added to the current flags, so this value can switch the styles
  // on whatever state they were in.
  const DWORD themed = ThemeAppProperties() | kStapAllowControls;
  StoreThroughTheDialog(kInterfaceTab, Click(15215));
  EXPECT_EQ(ThemeAppProperties() & kStapAllowControls, 0u);
  // Styles are switched on again before the restart. The flags belong to the process and would
  // otherwise still be off from the box, so the last check would prove nothing about the start.
  ThemeSetAppProperties(themed);
  Restart();
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_EQ(ThemeAppProperties() & kStapAllowControls, 0u) << "applied as the program started";
  // Leaves the process with themed controls, so tests that run after this one are not affected.
  ThemeSetAppProperties(themed);
}
