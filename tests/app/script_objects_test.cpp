// The accounting objects of scripts over a seeded data set: transactions
// and postings built, read by position, changed and stored; accounts read,
// stored with their parents and balance; posting and account filters read
// from the program's filter and preset files, saved, applied; the dialogs
// of transactions, postings and accounts answered through their hooks.
#include "script_services_fixture.h"

#include "accounting/account_filter.h"
#include "accounting/transaction_exchange.h"
#include "core/date_text.h"
#include "reports/journal_actions.h"
#include "accounting/posting_filter.h"
#include "accounting/shp_format.h"
#include "accounting/transaction_records.h"
#include "app/posting_filter.h"
#include "reports/posting_dialog.h"
#include "ui/input_fields.h"
#include "script/builtins/control_builtins.h"
#include "script/compiler/compile_progress.h"
#include "script/builtins/filter_objects.h"
#include "script/builtins/object_host.h"
#include "script/builtins/transaction_objects.h"
#include "tests/accounting/edit_before_lock.h"
#include "tests/blanks/dialog_answer.h"
#include "blanks/dialogs/string_list_view.h"
#include "reports/choice_dialog.h"
#include "reports/table_window.h"
#include "ui/select_dialog.h"

namespace field_lookup_side {
void UseProgramAccountLookup(bool on);
}

namespace {

// Preset files keep code page 866.
std::string Oem(std::string text) {
  CharToOemBuffA(text.data(), text.data(), DWORD(text.size()));
  return text;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

class ScriptObjects : public ScriptAccounts {
 protected:
  void SetUp() override {
    ScriptAccounts::SetUp();
    for (const char* code : {"50", "51", "60"}) AddAccount(code, "Счет");
  }
  void TearDown() override {
    TransactionDialogShownHook = nullptr;
    PostingDialogShownHook = nullptr;
    ScriptAccounts::TearDown();
  }
  // The lines, then "out" items handed to the list in that order.
  std::vector<std::string> Out(std::vector<std::string> lines, const std::vector<std::string>& values) {
    lines.insert(lines.begin(), "ОБЪЕКТ(out, ТИП_СТРОКИ)");
    for (const std::string& value : values) lines.push_back("out.ДОБАВИТЬ(В_СТРОКУ(" + value + "))");
    lines.push_back("out.ОТДАТЬ_СПИСОК(\"&out\")");
    return Run(lines);
  }
  // Runs the lines expecting a failure whose message holds the text.
  void ExpectFailure(const std::vector<std::string>& lines, const std::string& text) {
    ClearScriptMessages();
    EXPECT_FALSE(RunMayFail(lines)) << lines.back();
    bool told = false;
    for (const TScriptMessage* message : ScriptMessages().Messages)
      told = told || std::string(message->Text).find(text) != std::string::npos;
    EXPECT_TRUE(told) << lines.back();
  }
};

// A transaction built by the script is stored with its postings in
// hundredths; read back by position it shows its head, comment lines and
// postings; a change stored again updates it, StoreAsNew adds another.
TEST_F(ScriptObjects, TransactionsAreBuiltStoredReadAndUpdated) {
  Run({"ОБЪЕКТ(t, ТИП_ОПЕРАЦИЯ)", "ОБЪЕКТ(p, ТИП_ПРОВОДКА)", "t.ДАТА_ЗАПИСИ = 01.03.2025", "t.ДОКУМЕНТ = \"D-7\"",
       "t.НАИМЕНОВАНИЕ = \"A\" + СИМВОЛ(13) + СИМВОЛ(10) + \"B\" + СИМВОЛ(13) + \"C\"",
       // "*" outside a scan by mask stands for nothing.
       "p.ДЕБЕТ = \"5*0\"", "p.КРЕДИТ = \"60\"", "p.СУММА = 0.1 + 0.2", "t.УСТАНОВИТЬ_ПРОВОДКУ(p)",
       "p.ДЕБЕТ = \"51\"", "p.СУММА = 12.34", "p.ОТМЕЧЕНА = ИСТИНА", "t.УСТАНОВИТЬ_ПРОВОДКУ(p)",
       "t.ЗАПИСАТЬ"});
  auto saved = Saved(EncodeDayNumber(1, 3, 2025));
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_EQ(saved[0].Document, "D-7");
  EXPECT_EQ(saved[0].Postings, (std::vector<TSavedPosting>{{"50", "60", 30}, {"51", "60", 1234}}));

  const std::string yes = Text(TextLogicalTrue), no = Text(TextLogicalFalse);
  EXPECT_EQ(Out({"ОБЪЕКТ(t, ТИП_ОПЕРАЦИЯ)", "ОБЪЕКТ(p, ТИП_ПРОВОДКА)", "t.ЧИТАТЬ(1)", "p = t.ПРОВОДКА(1.6)"},
                {"t.КОЛ_ПРОВОДОК", "t.СОДЕРЖАНИЕ1", "t.СОДЕРЖАНИЕ2", "t.СОДЕРЖАНИЕ3", "t.ДОКУМЕНТ", "t.МЕСТО",
                 "p.ДЕБЕТ", "p.СУММА", "p.ОТМЕЧЕНА", "t.ВСЕ_ОТМЕЧЕНЫ"}),
            (std::vector<std::string>{"2", "A", "B", "C", "D-7", "1", "51", "12.34", yes, no}));

  // The first posting goes, the second is changed through a copy put back.
  Run({"ОБЪЕКТ(t, ТИП_ОПЕРАЦИЯ)", "ОБЪЕКТ(p, ТИП_ПРОВОДКА)", "t.ЧИТАТЬ(1)", "p.ЧИТАТЬ(t, 2)", "p.СУММА = 1",
       "t.УСТАНОВИТЬ_ПРОВОДКУ(p, 2)", "t.УДАЛИТЬ(1)", "t.ЗАПИСАТЬ", "t.ДОБАВИТЬ"});
  saved = Saved(EncodeDayNumber(1, 3, 2025));
  ASSERT_EQ(saved.size(), 2u);
  EXPECT_EQ(saved[0].Postings, (std::vector<TSavedPosting>{{"51", "60", 100}}));
  EXPECT_EQ(saved[1].Postings, saved[0].Postings);
  EXPECT_TRUE(Boxes.empty()) << Boxes[0];
}

// A transaction read by the script is stored under its lock, and only over
// the transaction as the script read it: held by another work place it is
// not written (22157); changed there since the reading (here: just before
// the lock) it is not written over, and the script is told so (16035).
TEST_F(ScriptObjects, StoringAReadTransactionTakesItsLockAndKeepsAnotherWorkPlacesChange) {
  AddTransaction({{"50", "60"}});
  const DayNumber date = EncodeDayNumber(10, 2, 2025);
  std::vector<std::int32_t> numbers;
  ASSERT_TRUE(TransactionNumbersOfDate(*journal_, date, numbers));
  ASSERT_EQ(numbers.size(), 1u);
  const std::string id = std::to_string(numbers[0]);
  const std::vector<std::string> store = {"ОБЪЕКТ(t, ТИП_ОПЕРАЦИЯ)", "t.ЧИТАТЬ(1)", "t.НАИМЕНОВАНИЕ = \"script\"",
                                          "t.ЗАПИСАТЬ"};
  {
    db_test::Peer holder;
    ASSERT_EQ(holder.Start(folder_ + "\\DATA", "HOLDER", TempFolder("lv_script_store_holder")), "0 ready");
    ASSERT_EQ(holder.Ask("locktransaction " + id), "0 ");
    ExpectFailure(store, Text(22157));
    ASSERT_EQ(Saved(date).size(), 1u);
    EXPECT_EQ(Saved(date)[0].Comment, "");
  }
  db_test::Peer peer;
  ASSERT_EQ(peer.Start(folder_ + "\\DATA", "PEER", TempFolder("lv_script_store_peer")), "0 ready");
  {
    const edit_before_lock::TEditBeforeLock elsewhere(peer, "edit " + id + " elsewhere");
    ExpectFailure(store, Text(16035));
    EXPECT_EQ(elsewhere.Answer(), "0 asread");
  }
  ASSERT_EQ(Saved(date).size(), 1u);
  EXPECT_EQ(Saved(date)[0].Comment, "elsewhere");
  // Read again, it is stored.
  Run(store);
  EXPECT_EQ(Saved(date)[0].Comment, "script");
  EXPECT_EQ(Saved(date)[0].Postings, (std::vector<TSavedPosting>{{"50", "60", 1000}}));
}

// The dialog on a transaction the script read and changed locks it as the
// script read it: unchanged elsewhere, it opens with the script's change
// and no notice, OK stores it, a cancel leaves it the script's to store;
// changed by another work place since the reading, that is told (16034)
// and the dialog opens on the stored row, nothing of the script's stale
// copy written; the object takes the row.
TEST_F(ScriptObjects, TheDialogOnAReadTransactionKeepsTheScriptsChangeUnlessChangedElsewhere) {
  AddTransaction({{"50", "60"}});
  const DayNumber date = EncodeDayNumber(10, 2, 2025);
  std::vector<std::int32_t> numbers;
  ASSERT_TRUE(TransactionNumbersOfDate(*journal_, date, numbers));
  ASSERT_EQ(numbers.size(), 1u);
  std::string shownComment;
  bool okPressed = false, cancel = false;
  TransactionDialogShownHook = [&](TDialog& dialog) {
    shownComment = static_cast<TTransactionDialogLink&>(dialog).Transaction->Comment;
    if (cancel)
      PostMessageA(dialog.HWnd, WM_COMMAND, IDCANCEL, 0);
    else
      okPressed = PressOkThenCancel(dialog);
  };
  const std::vector<std::string> edit = {"ОБЪЕКТ(t, ТИП_ОПЕРАЦИЯ)", "t.ЧИТАТЬ(1)", "t.НАИМЕНОВАНИЕ = \"script\"",
                                         "ok = t.РЕДАКТИРОВАТЬ"};
  const std::string yes = Text(TextLogicalTrue);
  Boxes.clear();
  EXPECT_EQ(Out(edit, {"ok", "t.НАИМЕНОВАНИЕ"}), (std::vector<std::string>{yes, "script"}));
  EXPECT_TRUE(Boxes.empty()) << Boxes[0];
  EXPECT_TRUE(okPressed);
  EXPECT_EQ(shownComment, "script");
  ASSERT_EQ(Saved(date).size(), 1u);
  EXPECT_EQ(Saved(date)[0].Comment, "script");
  EXPECT_EQ(Saved(date)[0].Postings, (std::vector<TSavedPosting>{{"50", "60", 1000}}));

  // Cancelled, the change stays the script's own: stored after, it is no
  // change made elsewhere.
  cancel = true;
  EXPECT_EQ(Out({"ОБЪЕКТ(t, ТИП_ОПЕРАЦИЯ)", "t.ЧИТАТЬ(1)", "t.НАИМЕНОВАНИЕ = \"kept\"", "ok = t.РЕДАКТИРОВАТЬ",
                 "t.ЗАПИСАТЬ"},
                {"ok"}),
            std::vector<std::string>{Text(TextLogicalFalse)});
  EXPECT_TRUE(Boxes.empty()) << Boxes[0];
  EXPECT_EQ(shownComment, "kept");
  EXPECT_EQ(Saved(date)[0].Comment, "kept");
  cancel = false;

  db_test::Peer peer;
  ASSERT_EQ(peer.Start(folder_ + "\\DATA", "PEER", TempFolder("lv_script_edit_peer")), "0 ready");
  Boxes.clear();
  {
    const edit_before_lock::TEditBeforeLock elsewhere(peer, "edit " + std::to_string(numbers[0]) + " elsewhere");
    EXPECT_EQ(Out({"ОБЪЕКТ(t, ТИП_ОПЕРАЦИЯ)", "t.ЧИТАТЬ(1)", "t.НАИМЕНОВАНИЕ = \"stale\"", "ok = t.РЕДАКТИРОВАТЬ"},
                  {"ok", "t.НАИМЕНОВАНИЕ"}),
              (std::vector<std::string>{Text(TextLogicalFalse), "elsewhere"}));
    EXPECT_EQ(elsewhere.Answer(), "0 asread");
  }
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0], Text(16034));
  // Shown as stored, nothing changed: there is nothing for OK to write.
  EXPECT_FALSE(okPressed);
  EXPECT_EQ(shownComment, "elsewhere");
  ASSERT_EQ(Saved(date).size(), 1u);
  EXPECT_EQ(Saved(date)[0].Comment, "elsewhere");
  EXPECT_EQ(Saved(date)[0].Postings, (std::vector<TSavedPosting>{{"50", "60", 1000}}));
}

TEST_F(ScriptObjects, TransactionObjectsRefuseBadPositionsAndWorkPlaces) {
  AddTransaction({{"50", "60"}});
  const std::vector<std::string> head = {"ОБЪЕКТ(t, ТИП_ОПЕРАЦИЯ)", "ОБЪЕКТ(p, ТИП_ПРОВОДКА)", "t.ЧИТАТЬ(1)"};
  const struct {
    const char* Line;
    std::uint16_t Text;
  } cases[] = {
      {"p = t.ПРОВОДКА(0)", TextNoPostingAtPosition},
      {"p = t.ПРОВОДКА(2)", TextNoPostingAtPosition},
      {"t.УСТАНОВИТЬ_ПРОВОДКУ(p, 2)", TextNoPostingAtPosition},
      {"t.УДАЛИТЬ(5)", TextNoPostingAtPosition},
      {"p.ЧИТАТЬ(t, 3)", TextNoPostingAtPosition},
      {"t.ЧИТАТЬ(2)", TextNoTransactionAtPosition},
      {"t.ЧИТАТЬ(0)", TextNoTransactionAtPosition},
      {"t.МЕСТО = 0\nt.ЗАПИСАТЬ", 14626},
      {"t.МЕСТО = 256\nt.ЗАПИСАТЬ", 14626},
  };
  for (const auto& c : cases) {
    std::vector<std::string> lines = head;
    std::string rest = c.Line;
    for (std::size_t at; (at = rest.find('\n')) != std::string::npos; rest = rest.substr(at + 1))
      lines.push_back(rest.substr(0, at));
    lines.push_back(rest);
    ExpectFailure(lines, Text(c.Text));
  }
  // Nothing was stored by the failed writes.
  EXPECT_EQ(Saved(EncodeDayNumber(10, 2, 2025)).size(), 1u);
  // A new object: no postings, today's date and the current work place.
  SetCurrentWorkPlace(3);
  const std::string no = Text(TextLogicalFalse);
  ShortStr today;
  DayNumberToDateText(Today(), today);
  EXPECT_EQ(Out({"ОБЪЕКТ(t, ТИП_ОПЕРАЦИЯ)"}, {"t.ВСЕ_ОТМЕЧЕНЫ", "t.КОЛ_ПРОВОДОК", "t.МЕСТО", "t.ДАТА_ЗАПИСИ"}),
            (std::vector<std::string>{no, "0", "3", today.Str()}));
}

// A group account or a code the chart lacks is chosen by the user: the
// choice goes into the posting; a cancel fails the store.
TEST_F(ScriptObjects, GroupAccountsOfPostingsAreChosenByTheUser) {
  TAccountRecord group("41", 1 | kAccountGroup, A("Товары"));
  ASSERT_EQ(chart_->AppendRecord(&group), kInsertOk);
  AddAccount("41/1", "Склад");
  static std::vector<std::string> asked;
  static std::string answer;
  asked.clear();
  BuiltinHost.SelectAccount = [](TRootObject*, const ShortStr& title, ShortStr& code, std::uint16_t, bool) {
    asked.push_back(title.Str() + ":" + code.Str());
    if (answer.empty()) return false;
    code = ShortStr(title.Str() == Text(14650) ? std::string("60") : answer);
    return true;
  };
  const std::vector<std::string> script = {"ОБЪЕКТ(t, ТИП_ОПЕРАЦИЯ)", "ОБЪЕКТ(p, ТИП_ПРОВОДКА)",
                                           "t.ДАТА_ЗАПИСИ = 02.03.2025", "p.ДЕБЕТ = \"41\"", "p.КРЕДИТ = \"99\"",
                                           "p.СУММА = 5", "t.УСТАНОВИТЬ_ПРОВОДКУ(p)", "t.ЗАПИСАТЬ"};
  answer.clear();
  EXPECT_FALSE(RunMayFail(script));
  EXPECT_EQ(asked, (std::vector<std::string>{Text(14649) + ":41"}));
  EXPECT_TRUE(Saved(EncodeDayNumber(2, 3, 2025)).empty());

  asked.clear();
  answer = "41/1";
  Run(script);
  EXPECT_EQ(asked, (std::vector<std::string>{Text(14649) + ":41", Text(14650) + ":99"}));
  const auto saved = Saved(EncodeDayNumber(2, 3, 2025));
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_EQ(saved[0].Postings, (std::vector<TSavedPosting>{{"41/1", "60", 500}}));
}

// The transaction dialog over an object's transaction: OK writes it and the
// object reads back what was written; the posting dialog changes only the
// posting object.
TEST_F(ScriptObjects, TransactionsAndPostingsAreEditedInTheirDialogs) {
  int shown = 0;
  TransactionDialogShownHook = [&](TDialog& dialog) {
    ++shown;
    PressOk(dialog);
  };
  const std::string yes = Text(TextLogicalTrue), no = Text(TextLogicalFalse);
  EXPECT_EQ(Out({"ОБЪЕКТ(t, ТИП_ОПЕРАЦИЯ)", "ОБЪЕКТ(p, ТИП_ПРОВОДКА)", "t.ДАТА_ЗАПИСИ = 03.03.2025",
                 "p.ДЕБЕТ = \"50\"", "p.КРЕДИТ = \"60\"", "p.СУММА = 7", "t.УСТАНОВИТЬ_ПРОВОДКУ(p)",
                 "ok = t.РЕДАКТИРОВАТЬ"},
                {"ok", "t.КОЛ_ПРОВОДОК"}),
            (std::vector<std::string>{yes, "1"}));
  EXPECT_EQ(shown, 1);
  auto saved = Saved(EncodeDayNumber(3, 3, 2025));
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_EQ(saved[0].Postings, (std::vector<TSavedPosting>{{"50", "60", 700}}));

  // Cancel: false, nothing written.
  TransactionDialogShownHook = [&](TDialog& dialog) { PostMessageA(dialog.HWnd, WM_COMMAND, IDCANCEL, 0); };
  EXPECT_EQ(Out({"ОБЪЕКТ(t, ТИП_ОПЕРАЦИЯ)", "t.ЧИТАТЬ(1)", "t.ДОКУМЕНТ = \"X\"", "ok = t.РЕДАКТИРОВАТЬ"}, {"ok"}),
            std::vector<std::string>{no});
  saved = Saved(EncodeDayNumber(3, 3, 2025));
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_EQ(saved[0].Document, "");

  // The posting dialog: its sum typed over, OK; its code fields look the
  // accounts up as the program binds them.
  field_lookup_side::UseProgramAccountLookup(true);
  PostingDialogShownHook = [](TDialog& dialog) {
    auto& link = static_cast<TPostingDialogLink&>(dialog);
    link.Sum->SetValue(9.5);
    PressOk(dialog);
  };
  EXPECT_EQ(Out({"ОБЪЕКТ(p, ТИП_ПРОВОДКА)", "p.ДЕБЕТ = \"51\"", "p.КРЕДИТ = \"60\"", "p.СУММА = 1",
                 "ok = p.РЕДАКТИРОВАТЬ"},
                {"ok", "p.ДЕБЕТ", "p.СУММА"}),
            (std::vector<std::string>{yes, "51", "9.5"}));
  field_lookup_side::UseProgramAccountLookup(false);
  EXPECT_EQ(Saved(EncodeDayNumber(3, 3, 2025)).size(), 1u);
}

// A stored transaction the script hands to its dialog opens as the
// journal's dialog opens it: only for viewing when its work place is not
// one the user may edit or it lies before the closed period; nothing is
// written and the script's answer is false.
TEST_F(ScriptObjects, TheDialogOnAReadTransactionMakesTheJournalsChecks) {
  AddTransaction({{"50", "60"}});
  const DayNumber date = EncodeDayNumber(10, 2, 2025);
  static DayNumber closed;
  const auto savedHost = JournalHost;
  JournalHost.ClosedPeriodDate = [](DayNumber& day) {
    day = closed;
    return closed != 0;
  };
  const struct {
    const char* Name;
    int UserWorkPlace;  // the transaction's is 1
    DayNumber Closed;
  } cases[] = {
      {"another work place", 3, 0},
      {"before the closed period", 1, DayNumber(date + 1)},
  };
  const std::string no = Text(TextLogicalFalse);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    users_->CurrentUser->WorkPlace = c.UserWorkPlace;
    users_->CurrentUser->EditWorkPlaces = ShortStr(std::to_string(c.UserWorkPlace));
    closed = c.Closed;
    bool okPressed = true;
    TransactionDialogShownHook = [&](TDialog& dialog) {
      auto& d = static_cast<TTransactionDialogLink&>(dialog);
      SetWindowTextA(d.Content->HWnd, "script dialog");
      d.UpdateControls();
      okPressed = PressOkThenCancel(dialog);
    };
    Boxes.clear();
    EXPECT_EQ(Out({"ОБЪЕКТ(t, ТИП_ОПЕРАЦИЯ)", "t.ЧИТАТЬ(1)", "ok = t.РЕДАКТИРОВАТЬ"}, {"ok"}),
              std::vector<std::string>{no});
    EXPECT_FALSE(okPressed);
    EXPECT_TRUE(Boxes.empty()) << Boxes[0];
    ASSERT_EQ(Saved(date).size(), 1u);
    EXPECT_EQ(Saved(date)[0].Comment, "");
  }
  // Its own work place after the closed period: edited and written.
  users_->CurrentUser->WorkPlace = 1;
  users_->CurrentUser->EditWorkPlaces = ShortStr("1");
  closed = date;
  TransactionDialogShownHook = [&](TDialog& dialog) {
    auto& d = static_cast<TTransactionDialogLink&>(dialog);
    SetWindowTextA(d.Content->HWnd, "script dialog");
    d.UpdateControls();
    PressOk(dialog);
  };
  EXPECT_EQ(Out({"ОБЪЕКТ(t, ТИП_ОПЕРАЦИЯ)", "t.ЧИТАТЬ(1)", "ok = t.РЕДАКТИРОВАТЬ"}, {"ok"}),
            std::vector<std::string>{Text(TextLogicalTrue)});
  EXPECT_EQ(Saved(date)[0].Comment, "script dialog");
  JournalHost = savedHost;
}

// The account object: read by code (with "*"), stored with its missing
// parents and opening balance, its attributes as properties; a refused
// store fails only when asked to report.
TEST_F(ScriptObjects, AccountsAreReadAndStoredWithTheirBalances) {
  TAccountRecord goods("10", 1 | kAccountQuantities, A("Материалы"));
  goods.Unit = ShortStr(A("кг"));
  goods.PriceType = 1;
  goods.FixPrice = 7.5;
  ASSERT_EQ(chart_->AppendRecord(&goods), kInsertOk);
  ASSERT_TRUE(SetAccountBalanceIn(*balances_, *chart_->FindAccount("10"), 15000, 20, false));
  const std::string yes = Text(TextLogicalTrue), no = Text(TextLogicalFalse);
  EXPECT_EQ(Out({"ОБЪЕКТ(a, ТИП_СЧЕТ)", "a.ЧИТАТЬ(\"1*0\")"},
                {"a.КОД", "a.НАИМЕНОВАНИЕ", "a.САЛЬДО", "a.САЛЬДО_КОЛ", "a.ЦЕНА", "a.ЕДИНИЦА", "a.АКТИВНЫЙ",
                 "a.ПАССИВНЫЙ", "a.КОЛИЧЕСТВЕННЫЙ", "a.ФИКС_ЦЕНА", "a.СУЩЕСТВУЕТ", "a.ГРУППА", "a.УРОВНЕЙ"}),
            (std::vector<std::string>{"10", A("Материалы"), "150", "20", "7.5", A("кг"), yes, no, yes, yes, yes, no,
                                      "1"}));

  // A new sub-account with its parent; the fixed price type stays when
  // the switch is false.
  Run({"ОБЪЕКТ(a, ТИП_СЧЕТ)", "a.КОД = \"70/1\"", "a.НАИМЕНОВАНИЕ = \"Зарплата\"", "a.ПАССИВНЫЙ = ИСТИНА",
       "a.САЛЬДО = -1234.56", "a.ЗАПИСАТЬ", "ОБЪЕКТ(b, ТИП_СЧЕТ)", "b.ЧИТАТЬ(\"10\")", "b.ФИКС_ЦЕНА = ЛОЖЬ",
       "b.ЗАПИСАТЬ(ИСТИНА)"});
  ASSERT_TRUE(Has("70"));
  ASSERT_TRUE(Has("70/1"));
  EXPECT_EQ(BalanceOf("70/1"), -123456);
  EXPECT_EQ(chart_->FindAccount("70/1")->Flags & kAccountTypeBits, 2);
  EXPECT_EQ(chart_->FindAccount("10")->PriceType, 1);
  EXPECT_EQ(Out({"ОБЪЕКТ(a, ТИП_СЧЕТ)", "a.КОД = \"70\""}, {"a.ГРУППА", "a.УРОВНЕЙ"}),
            (std::vector<std::string>{yes, "1"}));
  EXPECT_EQ(Out({"ОБЪЕКТ(a, ТИП_СЧЕТ)", "a.КОД = \"99/1\""}, {"a.ГРУППА", "a.СУЩЕСТВУЕТ", "a.УРОВНЕЙ"}),
            (std::vector<std::string>{no, no, "2"}));

  // A code the chart cannot take (an empty level): silent unless asked to
  // report.
  Run({"ОБЪЕКТ(a, ТИП_СЧЕТ)", "a.КОД = \"1//2\"", "a.ЗАПИСАТЬ"});
  ExpectFailure({"ОБЪЕКТ(a, ТИП_СЧЕТ)", "a.КОД = \"1//2\"", "a.ЗАПИСАТЬ(ИСТИНА)"}, Text(22158));
  EXPECT_FALSE(Has("1"));
  ExpectFailure({"ОБЪЕКТ(a, ТИП_СЧЕТ)", "a.ЧИТАТЬ(\"99\")"}, FormatAccountCaption("99").Str());
}

// Filters: a cleared object shows a new filter's settings; the settings go
// through preset files and back, bounds of 0 standing for none; a preset
// line that does not read stops the load with 14759; Apply makes the
// settings the program's.
TEST_F(ScriptObjects, FilterObjectsGoThroughPresetsAndBecomeTheProgramsFilters) {
  data_set_side::UsePostingFilter(1);
  const std::string yes = Text(TextLogicalTrue), no = Text(TextLogicalFalse);
  const std::string preset = folder_ + "\\SCRIPT";
  EXPECT_EQ(Out({"ОБЪЕКТ(f, ТИП_ФИЛЬТР_ПРОВОДОК)", "ОБЪЕКТ(g, ТИП_ФИЛЬТР_ПРОВОДОК)", "f.ДЕБЕТ = \"50*\"",
                 "f.С_НОМЕРА = 0", "f.ПО_НОМЕР = 40", "f.РЕЖИМ = 6", "f.ИНВЕРСИЯ = ИСТИНА",
                 "f.ЗАПИСАТЬ(\"" + preset + "\")", "g.ЧИТАТЬ(\"" + preset + "\")"},
                {"g.ДЕБЕТ", "g.КРЕДИТ", "g.С_НОМЕРА", "g.ПО_НОМЕР", "g.СУММА_ОТ", "g.СУММА_ДО", "g.РЕЖИМ",
                 "g.ИНВЕРСИЯ", "g.РЕГИСТР"}),
            (std::vector<std::string>{"50*", "*", "0", "40", "0", "0", "0", yes, yes}));
  EXPECT_NE(ReadFile(preset + ".FLT").find(Oem(Text(17155)) + "=\"50*\""), std::string::npos);

  // Sums, a preset that names only some settings, a logical 2.
  Run({"ОБЪЕКТ(f, ТИП_ФИЛЬТР_ПРОВОДОК)", "f.СУММА_ОТ = 10.5", "f.СУММА_ДО = 0",
       "f.ЗАПИСАТЬ(\"" + preset + "\")"});
  EXPECT_EQ(Out({"ОБЪЕКТ(g, ТИП_ФИЛЬТР_ПРОВОДОК)", "g.ЧИТАТЬ(\"" + preset + "\")"}, {"g.СУММА_ОТ", "g.СУММА_ДО"}),
            (std::vector<std::string>{"10.5", "0"}));
  WriteText(preset + ".FLT", Oem(Text(17155)) + "=\"62\"\r\n");
  EXPECT_EQ(Out({"ОБЪЕКТ(g, ТИП_ФИЛЬТР_ПРОВОДОК)", "g.КРЕДИТ = \"x\"", "g.ЧИТАТЬ(\"" + preset + "\")"},
                {"g.ДЕБЕТ", "g.КРЕДИТ"}),
            (std::vector<std::string>{"62", "*"}));
  WriteText(preset + ".FLT", Oem(Text(17178)) + "=2\r\n");
  ExpectFailure({"ОБЪЕКТ(g, ТИП_ФИЛЬТР_ПРОВОДОК)", "g.ЧИТАТЬ(\"" + preset + "\")"}, Text(TextPresetNotRead));
  // A new (or cleared) object shows a new filter's period: from 1 January of
  // the year of the reporting period's start or the working date, whichever
  // is earlier, to the later of next 1 January and the period's end. A
  // preset's date that is no date reads as today, a number is rounded.
  ShellSettings.WorkingDate = EncodeDayNumber(15, 6, 2025);
  ShellSettings.JournalOptions.PeriodFirst = EncodeDayNumber(1, 12, 2024);
  ShellSettings.JournalOptions.PeriodAfter = EncodeDayNumber(1, 3, 2026);
  const auto dateText = [](DayNumber day) {
    ShortStr text;
    DayNumberToDateText(day, text);
    return text.Str();
  };
  EXPECT_EQ(Out({"ОБЪЕКТ(g, ТИП_ФИЛЬТР_ПРОВОДОК)"}, {"g.С_ДАТЫ", "g.ПО_ДАТУ"}),
            (std::vector<std::string>{dateText(EncodeDayNumber(1, 1, 2024)), dateText(EncodeDayNumber(28, 2, 2026))}));
  WriteText(preset + ".FLT", Oem(Text(17171)) + "=31.02.2025\r\n" + Oem(Text(17173)) + "=2.6\r\n");
  EXPECT_EQ(Out({"ОБЪЕКТ(g, ТИП_ФИЛЬТР_ПРОВОДОК)", "g.ЧИТАТЬ(\"" + preset + "\")"}, {"g.С_ДАТЫ", "g.С_НОМЕРА"}),
            (std::vector<std::string>{dateText(Today()), "3"}));
  // What was read before the value that does not read stays; nothing after.
  WriteText(preset + ".FLT", Oem(Text(17155)) + "=\"62\"\r\n" + Oem(Text(17178)) + "=2\r\n" + Oem(Text(17155)) +
                                 "=\"70\"\r\n");
  TPostingFilter partly;
  EXPECT_FALSE(AccountingObjectHost.LoadPostingPreset(partly, ShortStr(preset + ".FLT")));
  EXPECT_EQ(partly.DebitMask.Str(), "62");
  TPostingFilter untouched;
  EXPECT_FALSE(LoadFilterPreset(untouched, ShortStr(preset + ".FLT"))) << "the dialogs' reading";
  EXPECT_EQ(untouched.DebitMask.Str(), "*") << "takes nothing of a file that does not read";

  // Apply: the program's filter takes the settings, keeps its on switch,
  // and the journal is shown again.
  const std::int32_t rebuilds = journal_->Rebuilds;
  Run({"ОБЪЕКТ(f, ТИП_ФИЛЬТР_ПРОВОДОК)", "f.ЧИТАТЬ", "f.КРЕДИТ = \"6*\"", "f.ПРИМЕНИТЬ"});
  TPostingFilter* global = AccountingObjectHost.GlobalPostingFilter();
  ASSERT_NE(global, nullptr);
  EXPECT_EQ(global->CreditMask.Str(), "6*");
  EXPECT_TRUE(global->IsSwitchedOn());
  EXPECT_GT(journal_->Rebuilds, rebuilds);
  data_set_side::RestoreConfigObjects();

  // The account filter: conditions read back as "+", "-" or "*".
  const TAccountFilter kept = GetAccountFilter();
  EXPECT_EQ(Out({"ОБЪЕКТ(f, ТИП_ФИЛЬТР_СЧЕТОВ)", "ОБЪЕКТ(g, ТИП_ФИЛЬТР_СЧЕТОВ)", "f.КОД = \"6*\"",
                 "f.АКТИВНЫЙ = \"+\"", "f.ПАССИВНЫЙ = \"x\"", "f.САЛЬДО_ОТ = 1", "f.САЛЬДО_ДО = 2.5",
                 "f.ГРУППЫ = ИСТИНА", "f.ЗАПИСАТЬ(\"" + preset + "\")", "g.ЧИТАТЬ(\"" + preset + "\")",
                 "g.ПРИМЕНИТЬ"},
                {"g.КОД", "g.АКТИВНЫЙ", "g.ПАССИВНЫЙ", "g.САЛЬДО_ОТ", "g.САЛЬДО_ДО", "g.КОЛ_ОТ", "g.ГРУППЫ"}),
            (std::vector<std::string>{"6*", "+", "*", "1", "2.5", "0", yes}));
  const TAccountFilter& applied = GetAccountFilter();
  EXPECT_EQ(applied.CodeMask.Str(), "6*");
  EXPECT_EQ(applied.Active, kTriPresent);
  EXPECT_EQ(applied.SumFrom, 100);
  EXPECT_EQ(applied.SumTo, 250);
  EXPECT_EQ(applied.QuantityFrom, kAccountRangeFromDefault);
  EXPECT_EQ(applied.TestGroups, 1);
  GetAccountFilter() = kept;
  ExpectFailure({"ОБЪЕКТ(g, ТИП_ФИЛЬТР_СЧЕТОВ)", "g.ЧИТАТЬ(\"" + folder_ + "\\NONE\")"}, Text(TextPresetNotRead));
  // An account preset whose last value does not read keeps the code read
  // before it.
  TAccountFilter coded;
  coded.CodeMask = ShortStr("6*");
  std::string text = AccountFilterPresetText(coded);
  const std::size_t lastLine = text.rfind('=', text.size() - 3);
  ASSERT_NE(lastLine, std::string::npos);
  text = text.substr(0, lastLine + 1) + "x\r\n";
  TAccountFilter read;
  EXPECT_FALSE(ReadAccountFilterText(text, read, true));
  EXPECT_EQ(read.CodeMask.Str(), "6*");
  TAccountFilter none;
  EXPECT_FALSE(ReadAccountFilterText(text, none));
  EXPECT_EQ(none.CodeMask.Str(), TAccountFilter{}.CodeMask.Str());
}

// Procedures of the compiled program called by reference, in the order
// given; a routine that fails stops the call.
// The constructors hand out loaded objects: a transaction by position, an
// account by code, the program's posting filter or a preset; one that
// cannot load fails with its object's message.
TEST_F(ScriptObjects, ConstructorsHandOutLoadedObjects) {
  data_set_side::UsePostingFilter(1);
  Run({"ОБЪЕКТ(t, ТИП_ОПЕРАЦИЯ)", "ОБЪЕКТ(p, ТИП_ПРОВОДКА)", "t.ДАТА_ЗАПИСИ = 01.03.2025", "t.ДОКУМЕНТ = \"D-9\"",
       "p.ДЕБЕТ = \"50\"", "p.КРЕДИТ = \"60\"", "p.СУММА = 1.25", "t.УСТАНОВИТЬ_ПРОВОДКУ(p)", "t.ЗАПИСАТЬ"});
  AccountingObjectHost.GlobalPostingFilter()->CreditMask = ShortStr("6*");
  EXPECT_EQ(Out({"ОБЪЕКТ(u, ТИП_ОПЕРАЦИЯ)", "ОБЪЕКТ(q, ТИП_ПРОВОДКА)", "u = НОВАЯ_ОПЕРАЦИЯ(1)", "q = u.ПРОВОДКА(1)",
                 "ОБЪЕКТ(a, ТИП_СЧЕТ)", "a = НОВЫЙ_СЧЕТ(\"51\")", "ОБЪЕКТ(f, ТИП_ФИЛЬТР_ПРОВОДОК)",
                 "f = НОВЫЙ_ФИЛЬТР_ПРОВОДОК"},
                {"u.ДОКУМЕНТ", "q.СУММА", "a.КОД", "f.КРЕДИТ"}),
            (std::vector<std::string>{"D-9", "1.25", "51", "6*"}));
  data_set_side::RestoreConfigObjects();
  ExpectFailure({"ОБЪЕКТ(u, ТИП_ОПЕРАЦИЯ)", "u = НОВАЯ_ОПЕРАЦИЯ(2)"}, Text(TextNoTransactionAtPosition));
  ExpectFailure({"ОБЪЕКТ(a, ТИП_СЧЕТ)", "a = НОВЫЙ_СЧЕТ(\"99\")"}, FormatAccountCaption("99").Str());
}

// The small value built-ins compiled: times, replacing, fractions, plain
// number texts, type names; the byte range of time parts and a "#" name
// without a record window are run-time errors.
TEST_F(ScriptObjects, ValueBuiltinsRunCompiled) {
  EXPECT_EQ(Out({"t = ВРЕМЯ_ИЗ(25, 0, 7)", "d = 01.02.2024", "n = ИМЯ_ТИПА(d)", "h = ЧАСЫ(t)", "s = СЕКУНДЫ(t)",
                 "r = ЗАМЕНИТЬ(\"a\", \"banana\", \"aa\")", "f = ДРОБНАЯ_ЧАСТЬ(-2.75)",
                 "c = ЧИСЛО_В_СТРОКУ(0.1234567)"},
                {"n", "h", "s", "r", "f", "c"}),
            (std::vector<std::string>{Text(23531), "1", "7", "baanaanaa", "-0.75", "0.123457"}));
  ExpectFailure({"t = ВРЕМЯ_ИЗ(1, 300)"}, Text(22139));
  ExpectFailure({"x = ЗНАЧЕНИЕ(\"#sum\")"}, Text(15372));
}

TEST_F(ScriptObjects, ProceduresAreCalledByReference) {
  std::string library;
  for (const char* line : {"ПЕРЕМЕННАЯ n = 0", "ПРОЦЕДУРА Раз", "  n = n * 10 + 1", "КОНЕЦ_ПРОЦЕДУРЫ",
                           "ПРОЦЕДУРА Два", "  n = n * 10 + 2", "КОНЕЦ_ПРОЦЕДУРЫ", "ПРОЦЕДУРА Плохая",
                           "  x = НАИМЕНОВАНИЕ_СЧЕТА(\"99\")", "КОНЕЦ_ПРОЦЕДУРЫ"})
    library += Oem(A(line)) + "\r\n";
  WriteText(folder_ + "\\CALLS.LVL", library);
  const std::string import = "ИМПОРТ (\"" + folder_ + "\\CALLS\")";
  EXPECT_EQ(Run({import, "ОБЪЕКТ(out, ТИП_СТРОКИ)", "ВЫЗВАТЬ_ПРОЦЕДУРЫ(Раз, Два, Раз)",
                 "out.ДОБАВИТЬ(В_СТРОКУ(n))", "out.ОТДАТЬ_СПИСОК(\"&out\")"}),
            std::vector<std::string>{"121"});
  Boxes.clear();
  EXPECT_FALSE(RunMayFail({import, "ВЫЗВАТЬ_ПРОЦЕДУРЫ(Раз, Плохая, Два)", "y = 1"}));
  ASSERT_FALSE(Boxes.empty());
  // The missing account is the run's error, told at its place in the library.
  const std::string caption = FormatShort1(LoadResString(14306), ShortStr("99")).Str();
  EXPECT_EQ(Boxes[0].substr(0, caption.size() + 1), caption + "\n");
  EXPECT_NE(Boxes[0].find("CALLS.LVL"), std::string::npos) << Boxes[0];
}

// Variables shared under the names given are seen by evaluated texts, also
// when shared again; a shared library's routines and variables reach them;
// a local shared inside a procedure is gone when it returns.
TEST_F(ScriptObjects, SharedNamesReachEvaluatedTexts) {
  std::string library;
  for (const char* line : {"ПЕРЕМЕННАЯ Счет = 7", "ПРОЦЕДУРА ЧИСЛО: Удвоить(ЧИСЛО: а)", "  Удвоить = а * 2",
                           "КОНЕЦ_ПРОЦЕДУРЫ"})
    library += Oem(A(line)) + "\r\n";
  WriteText(folder_ + "\\SHARED.LVL", library);
  EXPECT_EQ(Run({"ОБЪЕКТ(out, ТИП_СТРОКИ)", "x = 5", "ОБЩИЕ_ИМЕНА(\"икс\", x)", "ОБЩИЕ_ИМЕНА(\"икс\", x)",
                 "r = 0",
                 "ok = ВЫЧИСЛИТЬ(\"икс + 1\", r)", "out.ДОБАВИТЬ(В_СТРОКУ(x))", "out.ДОБАВИТЬ(В_СТРОКУ(r))",
                 "ОБЩИЕ_ИМЕНА(\"" + folder_ + "\\SHARED\")", "ok = ВЫЧИСЛИТЬ(\"Удвоить(Счет)\", r)",
                 "out.ДОБАВИТЬ(В_СТРОКУ(r))", "out.ОТДАТЬ_СПИСОК(\"&out\")"}),
            (std::vector<std::string>{"5", "6", "14"}));
  library.clear();
  for (const char* line : {"ПРОЦЕДУРА Внутри(ЧИСЛО: к; ПЕРЕМЕННАЯ ЧИСЛО: р)", "  ОБЩИЕ_ИМЕНА(\"кк\", к)",
                           "  ок = ВЫЧИСЛИТЬ(\"кк * 3\", р)", "КОНЕЦ_ПРОЦЕДУРЫ"})
    library += Oem(A(line)) + "\r\n";
  WriteText(folder_ + "\\INSIDE.LVL", library);
  EXPECT_EQ(Run({"ИМПОРТ (\"" + folder_ + "\\INSIDE\")", "ОБЪЕКТ(out, ТИП_СТРОКИ)", "r = 0", "Внутри(4, r)",
                 "out.ДОБАВИТЬ(В_СТРОКУ(r))", "seen = 0", "ЕСЛИ ВЫЧИСЛИТЬ(\"кк\", r) ТО seen = 1 КОНЕЦ_ЕСЛИ",
                 "out.ДОБАВИТЬ(В_СТРОКУ(seen))", "out.ОТДАТЬ_СПИСОК(\"&out\")"}),
            (std::vector<std::string>{"12", "0"}));
}

// The value of an evaluated text goes into the result variable by the
// store rule of assignments: a variable the call declares takes its type, an
// object variable takes a copy of the shared object the text names; a number
// variable refuses a text, and a plain variable refuses an object (the
// evaluation's copy of it is gone after the call): the call fails.
TEST_F(ScriptObjects, AnEvaluatedValueIsStoredByTheAssignmentRule) {
  EXPECT_EQ(Out({"ОБЪЕКТ(t, ТИП_СТРОКИ)", "t.ДОБАВИТЬ(\"a\")", "t.ДОБАВИТЬ(\"b\")", "ОБЩИЕ_ИМЕНА(\"тт\", t)",
                 "ok = ВЫЧИСЛИТЬ(\"\"\"x\"\" + \"\"y\"\"\", новое)", "ОБЪЕКТ(копия, ТИП_СТРОКИ)",
                 "ok2 = ВЫЧИСЛИТЬ(\"тт\", копия)", "t.ДОБАВИТЬ(\"c\")"},
                {"ok", "новое", "ok2", "копия.ВСЕГО", "t.ВСЕГО"}),
            (std::vector<std::string>{Text(TextLogicalTrue), "xy", Text(TextLogicalTrue), "2", "3"}));
  const std::string failed = FormatShort1(LoadResString(22310), ShortStr(A("ВЫЧИСЛИТЬ"))).Str();
  ExpectFailure({"r = 0", "ok = ВЫЧИСЛИТЬ(\"\"\"x\"\"\", r)"}, failed);
  ExpectFailure({"ОБЪЕКТ(t, ТИП_СТРОКИ)", "ОБЩИЕ_ИМЕНА(\"тт\", t)", "ok = ВЫЧИСЛИТЬ(\"тт\", r)", "x = r"}, failed);
  // A text file is one stream: it is never copied into another object, so
  // an evaluation cannot take a shared one in (14809, then 22145).
  const std::vector<std::string> sharedFile = {"ОБЪЕКТ(ф, ТИП_ФАЙЛ)", "ОБЩИЕ_ИМЕНА(\"фф\", ф)",
                                               "ok = ВЫЧИСЛИТЬ(\"1 + 1\")"};
  ExpectFailure(sharedFile, Text(14809));
  ExpectFailure(sharedFile, Text(22145));
}

// A text argument whose type only the run knows (an array's element)
// compiles; its value decides when it runs.
TEST_F(ScriptObjects, TextArgumentsOfOpenTypeAreTakenByTheirValue) {
  Boxes.clear();
  EXPECT_EQ(Out({"т!1 = \"Проверка\"", "ответ = ОКНО_СООБЩЕНИЯ(т!1, \"T\", \"YES, NO\", \"\")"}, {"ответ"}),
            (std::vector<std::string>{"YES"}));
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0], A("Проверка"));
  ClearScriptMessages();
  EXPECT_FALSE(RunMayFail({"т!1 = 5", "ответ = ОКНО_СООБЩЕНИЯ(т!1, \"T\", \"OK\", \"\")"}));
  EXPECT_FALSE(ScriptMessages().Messages.empty());
}

// The choice from a list as a script meets it: its first three logicals
// open the list's modify, add and delete commands; the help text option is
// what the dialog's help shows; the chosen line answers by its number.
TEST_F(ScriptObjects, AChoiceFromAListTakesItsLogicalsAndHelpText) {
  static std::vector<std::string> helpShown;
  helpShown.clear();
  const auto savedHelp = ShowHelpReference;
  ShowHelpReference = [](const std::string& reference, int16_t) { helpShown.push_back(reference); };
  // The answer is for the list's dialog: the compile before it runs without
  // a progress window, which an earlier test may have bound.
  const TCompileProgressServices savedProgress = CompileProgressServices;
  CompileProgressServices = {};
  struct Case {
    const char* logicals;
    bool edit, add, remove;
  };
  const Case cases[] = {
      {"", false, false, false},
      {", ИСТИНА, ЛОЖЬ, ИСТИНА", true, false, true},
      {", ЛОЖЬ, ИСТИНА, ЛОЖЬ", false, true, false},
  };
  for (const Case& c : cases) {
    bool edit = false, add = false, remove = false;
    DialogAnswer answer(IDOK, [&](TDialog& dialog) {
      auto* window = dynamic_cast<TTableWindow*>(static_cast<TSelectDialog&>(dialog).List);
      auto* view = window != nullptr ? dynamic_cast<TStringListView*>(window->View) : nullptr;
      ASSERT_NE(view, nullptr);
      edit = view->MayEdit;
      add = view->MayAdd;
      remove = view->MayDelete;
      SendMessageA(dialog.HWnd, WM_COMMAND, kCmDialogHelp, 0);
    });
    EXPECT_EQ(Out({"ОБЪЕКТ(t, ТИП_СТРОКИ)", "t.ДОБАВИТЬ(\"a\")", "t.ДОБАВИТЬ(\"b\")",
                   std::string("n = ВЫБОР_ИЗ_СПИСКА(t, \"T\", \"\", 0, 2") + c.logicals + "; СПРАВКА = \"LV.HLP>Выбор\")"},
                  {"n"}),
              (std::vector<std::string>{"2"}))
        << c.logicals;
    EXPECT_TRUE(answer.Seen);
    EXPECT_EQ(edit, c.edit) << c.logicals;
    EXPECT_EQ(add, c.add) << c.logicals;
    EXPECT_EQ(remove, c.remove) << c.logicals;
  }
  EXPECT_EQ(helpShown, std::vector<std::string>(3, A("LV.HLP>Выбор")));
  ShowHelpReference = savedHelp;
  CompileProgressServices = savedProgress;
}

// A compiled program's shared variable that an evaluated program stores
// into is seen changed after the call.
TEST_F(ScriptObjects, SharedVariableChangedByAnEvaluatedProgram) {
  EXPECT_EQ(Run({"ОБЪЕКТ(out, ТИП_СТРОКИ)", "ОБЪЕКТ(t, ТИП_СТРОКИ)", "x = 5", "ОБЩИЕ_ИМЕНА(\"икс\", x)",
                 "t.ДОБАВИТЬ(\"ВЫЧИСЛИТЬ(\"\"7 * 2\"\", икс)\")", "ok = ВЫЧИСЛИТЬ(t)",
                 "out.ДОБАВИТЬ(В_СТРОКУ(x))", "out.ДОБАВИТЬ(В_СТРОКУ(ok))", "out.ОТДАТЬ_СПИСОК(\"&out\")"}),
            (std::vector<std::string>{"14", A("ИСТИНА")}));
}

TEST_F(ScriptObjects, SharedNamesMustBeIdentifiers) {
  const struct {
    const char* name;
    std::string message;
  } cases[] = {
      {"1x", FormatShort1(LoadResString(TextBadSharedNameStart), ShortStr("1")).Str()},
      {"x-1", FormatShort1(LoadResString(TextBadSharedNameChar), ShortStr("-")).Str()},
      {"", Text(TextEmptySharedName)},
  };
  for (const auto& c : cases) {
    Boxes.clear();
    EXPECT_FALSE(RunMayFail({"x = 1", std::string("ОБЩИЕ_ИМЕНА(\"") + c.name + "\", x)", "y = 1"})) << c.name;
    ASSERT_FALSE(Boxes.empty()) << c.name;
    EXPECT_EQ(Boxes[0].substr(0, c.message.size()), c.message) << c.name;  // the place follows
  }
}

// The data built-ins with a name that is neither a DBF table (given with the
// logical) nor requisites or definitions: the whole data as an exchange
// file of version 8.5, read back by the load built-in as it was.
TEST_F(ScriptObjects, DataBuiltinsWriteAndReadExchangeFilesOfOlderVersions) {
  AddTransaction({{"50", "51"}, {"60", "50"}});
  AddTransaction({{"51", "60"}});
  auto state = [&] {
    std::string out;
    chart_->ScanRecords([&](TDbRecord& record) {
      auto& account = static_cast<TAccountRecord&>(record);
      out += account.Code.Str() + "/" + std::to_string(account.Flags) + ";";
      return false;
    });
    for (int32_t row = 0; row < journal_->RowCount(); ++row) {
      std::unique_ptr<TDbRecord> record(journal_->GetRecordAt(row, 0));
      auto* transaction = static_cast<TTransactionRecord*>(record.get());
      if (!transaction) continue;
      out += std::to_string(transaction->Date) + ":";
      for (const auto& posting : transaction->Postings)
        out += posting->Debit.Str() + ">" + posting->Credit.Str() + "=" + std::to_string(posting->Sum) + ",";
    }
    return out;
  };
  const std::string before = state();
  const std::string file = folder_ + "\\SAVED.SHP";
  Run({"СОХРАНИТЬ_ДАННЫЕ(\"" + file + "\")"});
  const std::string bytes = ReadFile(file);
  TShpFile parsed;
  ASSERT_EQ(ParseShpFile(bytes, true, parsed), TShpReadResult::Ok);
  EXPECT_EQ(parsed.Version, TShpVersion::V85);
  EXPECT_EQ(parsed.Accounts.size(), 3u);
  EXPECT_EQ(parsed.Transactions.size(), 2u);
  EXPECT_EQ(parsed.FileFlags & kShpPassword, 0u);
  // A changed data set is replaced by the file without a question, but
  // only for a user who may empty the journal (a script asks no less).
  AddAccount("70", "Счет");
  AddTransaction({{"70", "50"}});
  const std::string changed = state();
  ASSERT_NE(changed, before);
  Run({"ЗАГРУЗИТЬ_ДАННЫЕ(\"" + file + "\")"});
  EXPECT_EQ(state(), changed);
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_NE(Boxes[0].find(A("правом очищать журнал")), std::string::npos) << Boxes[0];
  Boxes.clear();
  users_->CurrentUser->UserFlags |= 0x4;
  Run({"ЗАГРУЗИТЬ_ДАННЫЕ(\"" + file + "\")"});
  EXPECT_EQ(state(), before);
  EXPECT_TRUE(Boxes.empty()) << Boxes[0];
}
