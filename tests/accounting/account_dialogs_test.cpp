// The account operations that ask the user (driven through their real
// dialogs under the window framework) and the price check and re-pricing
// of the postings of a fixed-price account.
#include <gtest/gtest.h>

#include <functional>

#include "accounting/account_dialogs.h"
#include "accounting/account_operations.h"
#include "accounting/journal_services.h"
#include "accounting/program_tables.h"
#include "accounting/opening_balances.h"
#include "accounting/posting_recalculation.h"
#include "core/res_text.h"
#include "core/text_ops.h"
#include "core/utf8_text_stream.h"
#include "reports/account_window_bindings.h"
#include "tests/accounting/formatted_text.h"
#include "tests/accounting/journal_fixture.h"
#include "tests/blanks/dialog_answer.h"
#include "ui/field_services.h"
#include "ui/grid_controls.h"
#include "ui/input_fields.h"
#include "ui/notice_queue.h"
#include "ui/notices_dialog.h"

using journal_test::ChartJournalTest;
using journal_test::JournalTest;

namespace {

// Each posting of the journal as "sum|quantity", in the table's order.
std::vector<std::string> SumsAndQuantities(THozOpTable& journal)
{
    std::vector<std::string> rows;
    journal.Postings->ScanRecords([&](TDbRecord& record) {
        const auto& posting = static_cast<TPostingRecord&>(record);
        rows.push_back(std::to_string(posting.Sum) + "|" + std::to_string(posting.Quantity));
        return false;
    });
    return rows;
}

// One step for every dialog shown, run from a timer inside its modal loop.
std::vector<std::function<void(TDialog&)>> g_steps;
std::size_t g_nextStep = 0;
TDialog* g_shown = nullptr;

void CALLBACK RunStep(HWND, UINT, UINT_PTR id, DWORD)
{
    KillTimer(nullptr, id);
    if (g_nextStep < g_steps.size()) {
        g_steps[g_nextStep++](*g_shown);
    } else {
        ADD_FAILURE() << "a dialog no step expected";
        PostMessageA(g_shown->HWnd, WM_COMMAND, IDCANCEL, 0);
    }
}

// The steps of the last script all ran (expectations inside a step that
// never ran would pass unseen).
void ExpectAllStepsRan()
{
    EXPECT_EQ(g_nextStep, g_steps.size()) << "scripted dialog steps never ran";
}

void DriveDialogs(std::vector<std::function<void(TDialog&)>> steps)
{
    ExpectAllStepsRan();
    g_steps = std::move(steps);
    g_nextStep = 0;
    AccountDialogShownHook = [](TDialog& dialog) {
        g_shown = &dialog;
        SetTimer(nullptr, 0, 20, &RunStep);
    };
}

bool ControlEnabled(TDialog& dialog, int id) { return IsWindowEnabled(GetDlgItem(dialog.HWnd, id)) != FALSE; }
void Click(TDialog& dialog, int id) { SendMessageA(GetDlgItem(dialog.HWnd, id), BM_CLICK, 0, 0); }
void Ok(TDialog& dialog) { Click(dialog, IDOK); }
std::string Shown(TDisplayField* field)
{
    char text[256] = {};
    GetWindowTextA(field->Inner ? field->Inner->HWnd : field->HWnd, text, sizeof text);
    return text;
}
// Shows the queued notices and answers their dialog with OK; the text shown,
// empty when no dialog came.
std::string ShowNoticesAnswered()
{
    std::string shown;
    DialogAnswer answer(IDOK, [&](TDialog& dialog) {
        if (auto* notices = dynamic_cast<TNoticesDialog*>(&dialog)) {
            char text[512] = {};
            GetWindowTextA(notices->Memo->HWnd, text, sizeof text);
            shown = text;
        }
    });
    ShowQueuedNotices();
    return shown;
}
class AccountDialogs : public ChartJournalTest {
 protected:
  void SetUp() override
  {
      ChartJournalTest::SetUp();
      ResetAccountDialogChoices();
  }
  void TearDown() override
  {
      ExpectAllStepsRan();
      AccountDialogShownHook = nullptr;
      EditDefaultAccountForm = nullptr;
      g_steps.clear();
      g_nextStep = 0;
      ChartJournalTest::TearDown();
  }
  void AddAccount(const char* code, std::uint16_t flags, double fixedPrice = -1)
  {
      TAccountRecord account(code, flags, code);
      if (fixedPrice >= 0) {
          account.Flags |= kAccountQuantities;
          account.PriceType = 1;
          account.FixPrice = fixedPrice;
      }
      ASSERT_TRUE(AddAccountWithParents(*chart, account));
  }
  std::vector<std::string> Sides() { return Rows("SELECT DEBIT, CREDIT FROM PROVOD ORDER BY PROVID"); }
  std::vector<std::string> Amounts(const char* code)
  {
      return Rows(std::string("SELECT MSUM, MVALUE FROM PROVOD WHERE DEBIT='") + code + "' OR CREDIT='" + code +
                  "' ORDER BY PROVID");
  }
};

}  // namespace

// Code mode: OK only with two different codes; a destination with
// sub-accounts asks 14828 and, declined, brings the dialog back; then the
// postings move.
TEST_F(AccountDialogs, MovingPostingsAsksBeforeAGroupDestination)
{
    AddAccount("01/05", 1);
    AddAccount("50", 1);
    AddAccount("51", 2);
    auto t = Make(day, {{"51", "50", 100}, {"50", "51", 200}, {"01/05", "50", 300}});
    ASSERT_EQ(journal->AppendRecord(t.get()), kInsertOk);

    DriveDialogs({
        [&](TDialog& d) {
            auto& pair = static_cast<TAccountPairDialog&>(d);
            EXPECT_FALSE(IsWindowEnabled(pair.Source->HWnd));  // fixed by the caller
            EXPECT_EQ(Shown(pair.SourceName), "51");
            EXPECT_FALSE(ControlEnabled(d, IDOK));  // no destination yet
            pair.Destination->SetText(ShortStr("51"));
            EXPECT_FALSE(ControlEnabled(d, IDOK));  // the same code
            pair.Destination->SetText(ShortStr("99"));
            EXPECT_EQ(Shown(pair.DestinationName), "???");
            pair.Destination->SetText(ShortStr("01"));
            EXPECT_TRUE(ControlEnabled(d, IDOK));
            EXPECT_EQ(Shown(pair.DestinationInfo), LoadResString(14404).Str());
            Ok(d);
        },
        [&](TDialog& d) {  // back after the question was declined
            auto& pair = static_cast<TAccountPairDialog&>(d);
            EXPECT_EQ(pair.Destination->GetText().Str(), "01");
            pair.Destination->SetText(ShortStr("50"));
            EXPECT_EQ(Shown(pair.DestinationInfo),
                      LoadResString(14007).Str() + ", " + LoadResString(14010).Str());
            Ok(d);
        },
    });
    std::string destination, source = "51";
    ASSERT_TRUE(MoveAccountPostings(nullptr, *chart, *journal, kMoveSourceFixed, destination, source));
    EXPECT_EQ(g_nextStep, 2u);
    ASSERT_EQ(db_test::Boxes.size(), 1u);
    EXPECT_EQ(db_test::Boxes[0].Text, Formatted(14828, "01") + " ?");
    EXPECT_EQ(destination, "50");
    EXPECT_EQ(Sides(), (std::vector<std::string>{"50|50", "50|50", "01/05|50"}));

    // Cancelled: nothing moves.
    DriveDialogs({[](TDialog& d) { PostMessageA(d.HWnd, WM_COMMAND, IDCANCEL, 0); }});
    source = "50";
    destination = "51";
    EXPECT_FALSE(MoveAccountPostings(nullptr, *chart, *journal, 0, destination, source));
    EXPECT_EQ(Sides(), (std::vector<std::string>{"50|50", "50|50", "01/05|50"}));
}

// The menu's move of postings: the user names both accounts; Cancel moves
// nothing.
TEST_F(AccountDialogs, TheMenuMovesThePostingsOfAnAccountTheUserNames)
{
    AddAccount("50", 1);
    AddAccount("51", 2);
    ASSERT_EQ(journal->AppendRecord(Make(day, {{"51", "50", 100}, {"50", "51", 200}}).get()), kInsertOk);
    const TAccountingWindowHooks saved = AccountingWindowHooks;
    const FieldServices savedHelpers = FieldHelpers;
    BindAccountWindows();
    PlScetTable = chart.get();
    HozOpTable = journal.get();
    struct Case {
        bool ok;
        std::vector<std::string> sides;
    } cases[] = {{false, {"51|50", "50|51"}}, {true, {"50|50", "50|50"}}};
    for (const Case& c : cases) {
        DriveDialogs({[&](TDialog& d) {
            auto& pair = static_cast<TAccountPairDialog&>(d);
            EXPECT_TRUE(IsWindowEnabled(pair.Source->HWnd));
            EXPECT_EQ(pair.Source->GetText().Str() + "|" + pair.Destination->GetText().Str(), "|");
            pair.Source->SetText(ShortStr("51"));
            pair.Destination->SetText(ShortStr("50"));
            if (c.ok)
                Ok(d);
            else
                PostMessageA(d.HWnd, WM_COMMAND, IDCANCEL, 0);
        }});
        EXPECT_EQ(MoveTransactionsDialog(), c.ok);
        EXPECT_EQ(g_nextStep, 1u);
        EXPECT_EQ(Sides(), c.sides);
    }
    PlScetTable = nullptr;
    HozOpTable = nullptr;
    AccountingWindowHooks = saved;
    FieldHelpers = savedHelpers;
}

// Balance mode: Yes moves (a group destination asks 14854 first), No
// deletes, Cancel changes nothing and can be withheld.
TEST_F(AccountDialogs, ABalanceIsMovedDeletedOrLeft)
{
    AddAccount("60/1", 3);
    AddAccount("60/2", 3);
    AddAccount("70", 2);
    ASSERT_TRUE(SetAccountBalanceIn(*balances, *chart->FindAccount("60/1"), 10000, 0, false));
    ASSERT_TRUE(SetAccountBalanceIn(*balances, *chart->FindAccount("60/2"), -3000, 0, false));
    ASSERT_TRUE(SetAccountBalanceIn(*balances, *chart->FindAccount("70"), 500, 0, false));

    DriveDialogs({
        [&](TDialog& d) {
            auto& pair = static_cast<TAccountPairDialog&>(d);
            EXPECT_FALSE(IsWindowEnabled(pair.Source->HWnd));
            EXPECT_EQ(Shown(pair.SourceInfo), LoadResString(14009).Str() + ", " + LoadResString(14010).Str() +
                                                  ", " + FormatMoney(10000).Str());
            EXPECT_TRUE(ControlEnabled(d, IDYES));  // the offered destination differs
            EXPECT_TRUE(ControlEnabled(d, IDNO));
            Click(d, IDYES);
        },
        [&](TDialog& d) {
            auto& pair = static_cast<TAccountPairDialog&>(d);
            pair.Destination->SetText(ShortStr("60/1"));
            EXPECT_FALSE(ControlEnabled(d, IDYES));
            EXPECT_TRUE(ControlEnabled(d, IDNO));  // deleting needs no destination
            pair.Destination->SetText(ShortStr("60/2"));
            Click(d, IDYES);
        },
    });
    std::string destination = "60";
    ASSERT_TRUE(MoveAccountBalance(nullptr, *chart, *balances, 0, destination, *chart->FindAccount("60/1")));
    EXPECT_EQ(g_nextStep, 2u);
    ASSERT_EQ(db_test::Boxes.size(), 1u);
    EXPECT_EQ(db_test::Boxes[0].Text, Formatted(14854, "60") + " ?");
    EXPECT_EQ(destination, "60/2");
    EXPECT_EQ(FindBalanceRecord(*balances, "60/1"), nullptr);
    EXPECT_EQ(FindBalanceRecord(*balances, "60/2")->Sum, 7000);

    // Cancel leaves the balance; without cancel there is no such button.
    DriveDialogs({[](TDialog& d) { Click(d, IDCANCEL); }});
    EXPECT_FALSE(MoveAccountBalance(nullptr, *chart, *balances, 0, destination, *chart->FindAccount("70")));
    EXPECT_EQ(FindBalanceRecord(*balances, "70")->Sum, 500);
    DriveDialogs({[](TDialog& d) {
        EXPECT_EQ(GetDlgItem(d.HWnd, IDCANCEL), nullptr);
        Click(d, IDNO);
    }});
    EXPECT_TRUE(
        MoveAccountBalance(nullptr, *chart, *balances, kMoveNoCancel, destination, *chart->FindAccount("70")));
    EXPECT_EQ(FindBalanceRecord(*balances, "70"), nullptr);
    EXPECT_EQ(FindBalanceRecord(*balances, "60/2")->Sum, 7000);
}

// The two-way choices answer the chosen position and preset it next time;
// a cancel answers 0 and keeps the remembered one.
TEST_F(AccountDialogs, ChoicesAreRememberedForTheRun)
{
    auto choose = [](int expectedPreset, int pick, bool ok) {
        return [=](TDialog& d) {
            auto& choice = static_cast<TRadioChoiceDialog&>(d);
            EXPECT_EQ(choice.Group->GetData(), expectedPreset - 1);
            choice.Group->SetData(static_cast<uint16_t>(pick - 1));
            Click(d, ok ? IDOK : IDCANCEL);
        };
    };
    DriveDialogs({
        [&](TDialog& d) {
            char title[256] = {};
            GetWindowTextA(d.HWnd, title, sizeof title);
            EXPECT_EQ(std::string(title), Formatted(14832, "41"));
            choose(1, 2, true)(d);
        },
        choose(2, 1, false),
        choose(2, 1, true),
    });
    EXPECT_EQ(PostingsChoiceDialog(nullptr, "41"), 2);
    EXPECT_EQ(PostingsChoiceDialog(nullptr, "41"), 0);
    EXPECT_EQ(PostingsChoiceDialog(nullptr, "41"), 1);

    DriveDialogs({choose(2, 2, true), choose(2, 1, true), choose(1, 1, false)});
    EXPECT_EQ(TwoWayChoiceDialog(), 2);
    EXPECT_EQ(TwoWayChoiceDialog(), 1);
    EXPECT_EQ(TwoWayChoiceDialog(), 0);
}

// The analytic item box: usable only when the item exists (or the code is
// in the analytic root); positions 5 and 6 only with it; position 0 gives
// way to 1 for a root code; the form button for positions 1 to 4.
TEST_F(AccountDialogs, AccountListChoiceFollowsTheAnalyticItemBox)
{
    AddAccount("41/1/Item", 0x41);
    AddAccount("0/Item", 0x41);
    std::vector<std::pair<int, std::string>> forms;
    auto list = [](TDialog& d) -> TAccountListChoiceDialog& { return static_cast<TAccountListChoiceDialog&>(d); };
    auto formButton = [](TDialog& d) { return d.BarButtonWithCommand(kCmEditAccountForm)->HWnd; };

    DriveDialogs({
        [&](TDialog& d) {
            auto& dialog = list(d);
            EXPECT_EQ(dialog.Group->ItemCount(), 7);
            EXPECT_TRUE(IsWindowEnabled(dialog.ItemBox->HWnd));
            EXPECT_EQ(dialog.Group->EnabledMask(), 0x1F);
            EXPECT_FALSE(IsWindowEnabled(formButton(d)));  // position 0
            SendMessageA(dialog.ItemBox->HWnd, BM_CLICK, 0, 0);
            EXPECT_EQ(dialog.Group->EnabledMask(), 0x7F);
            dialog.Group->SetData(5);
            SendMessageA(dialog.ItemBox->HWnd, BM_CLICK, 0, 0);  // cleared: 5 is gone
            EXPECT_EQ(dialog.Group->GetData(), 0);
            SendMessageA(dialog.ItemBox->HWnd, BM_CLICK, 0, 0);
            dialog.Group->SetData(6);
            Ok(d);
        },
    });
    std::string code, source;
    EXPECT_EQ(AccountListChoiceDialog(nullptr, *chart, "41/1/Item", true, code, source), 6);
    EXPECT_EQ(code, "0/Item");
    EXPECT_EQ(source, "41/1/Item");

    // A code in the analytic root: with the box set position 0 is off and
    // the choice moves to 1; the form button opens kind 0 for the code.
    EditDefaultAccountForm = [&](TWindowBase*, int kind, std::string_view accounts) {
        forms.emplace_back(kind, std::string(accounts));
        return true;
    };
    DriveDialogs({
        [&](TDialog& d) {
            auto& dialog = list(d);
            EXPECT_EQ(dialog.Group->GetData(), 6);  // remembered, with its box
            EXPECT_EQ(dialog.ItemBox->GetCheck(), BST_CHECKED);
            SendMessageA(dialog.ItemBox->HWnd, BM_CLICK, 0, 0);
            EXPECT_EQ(dialog.Group->GetData(), 0);
            EXPECT_EQ(dialog.Group->EnabledMask(), 0x1F);
            SendMessageA(dialog.ItemBox->HWnd, BM_CLICK, 0, 0);
            EXPECT_EQ(dialog.Group->GetData(), 1);
            EXPECT_EQ(dialog.Group->EnabledMask() & 1, 0);
            EXPECT_TRUE(IsWindowEnabled(formButton(d)));
            SendMessageA(formButton(d), BM_CLICK, 0, 0);
            Ok(d);
        },
    });
    EXPECT_EQ(AccountListChoiceDialog(nullptr, *chart, "0/Item", true, code, source), 1);
    EXPECT_EQ(forms, (std::vector<std::pair<int, std::string>>{{0, "0/Item"}}));
    EXPECT_EQ(code, "");
    EXPECT_EQ(source, "0/Item");

    // Without the item the box stays off; the form button tells the user
    // the forms are not there yet while nothing fills the hook.
    EditDefaultAccountForm = nullptr;
    AddAccount("41/2/Other", 0x41);
    DriveDialogs({
        [&](TDialog& d) {
            auto& dialog = list(d);
            EXPECT_FALSE(IsWindowEnabled(dialog.ItemBox->HWnd));
            dialog.Group->SetData(3);
            SendMessageA(formButton(d), BM_CLICK, 0, 0);
            PostMessageA(d.HWnd, WM_COMMAND, IDCANCEL, 0);
        },
    });
    EXPECT_EQ(AccountListChoiceDialog(nullptr, *chart, "41/2/Other", true, code, source), 7);
    ASSERT_EQ(db_test::Boxes.size(), 1u);
    EXPECT_EQ(db_test::Boxes[0].Text, LoadResString(9805).Str());

    // A plain account: five positions, no box; its own code goes to the form.
    EditDefaultAccountForm = [&](TWindowBase*, int kind, std::string_view accounts) {
        forms.emplace_back(kind, std::string(accounts));
        return true;
    };
    DriveDialogs({
        [&](TDialog& d) {
            auto& dialog = list(d);
            EXPECT_EQ(dialog.Group->ItemCount(), 5);
            EXPECT_EQ(dialog.ItemBox, nullptr);
            SendMessageA(dialog.Group->ItemHandle(4), BM_CLICK, 0, 0);
            SendMessageA(formButton(d), BM_CLICK, 0, 0);
            Ok(d);
        },
    });
    EXPECT_EQ(AccountListChoiceDialog(nullptr, *chart, "50", false, code, source), 4);
    EXPECT_EQ(forms.back(), (std::pair<int, std::string>{3, "50"}));
    EXPECT_EQ(code, "50");
}

// Each choice is named as the window it opens is titled: position 0 the
// funds movement, 1 to 4 the record windows of kinds 0 to 3 (kind 2, rows
// by period with balances, is the general ledger; kind 3, accounts against
// accounts, the chessboard), 5 and 6 the turnover and balance statements.
TEST_F(AccountDialogs, AccountListChoiceNamesTheWindowsItOpens)
{
    AddAccount("41/1/Item", 0x41);
    AddAccount("0/Item", 0x41);
    const char* const expected[] = {"Движение средств", "Журнал-ордер",        "Ведомость",          "Главная книга",
                                    "Шахматка",         "Оборотная ведомость", "Сальдовая ведомость"};
    const std::uint16_t windowTitles[] = {14479, 14531, 14532, 14535, 14536, 14474, 14477};
    std::vector<std::string> items;
    DriveDialogs({
        [&](TDialog& d) {
            auto& dialog = static_cast<TAccountListChoiceDialog&>(d);
            for (int i = 0; i < dialog.Group->ItemCount(); ++i) {
                char text[128] = {};
                GetWindowTextA(dialog.Group->ItemHandle(i), text, sizeof text);
                items.push_back(text);
            }
            PostMessageA(d.HWnd, WM_COMMAND, IDCANCEL, 0);
        },
    });
    std::string code, source;
    EXPECT_EQ(AccountListChoiceDialog(nullptr, *chart, "41/1/Item", true, code, source), 7);
    ASSERT_EQ(items.size(), std::size(expected));
    for (std::size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(items[i], Utf8ToAnsi(expected[i])) << i;
        EXPECT_EQ(items[i], LoadResString(windowTitles[i]).Str()) << i;
    }
}

TEST_F(AccountDialogs, PostingPricesAreCheckedAgainstTheFixedPrice)
{
    AddAccount("41", 1, 10);
    AddAccount("43", 1, 7);
    AddAccount("60", 2);
    auto t = Make(day, {{"41", "60", 10000}, {"41", "60", 5000}, {"41", "43", 0}, {"60", "50", 1}});
    t->Postings[0]->Quantity = 10;
    t->Postings[2]->Quantity = 3;
    ASSERT_EQ(journal->AppendRecord(t.get()), kInsertOk);

    bool sumsOnly = true, quantitiesOnly = true, differ = true;
    // An account without a fixed price passes at once.
    EXPECT_TRUE(CheckAccountPostingPrices(*chart, *journal, *chart->FindAccount("60"), sumsOnly, quantitiesOnly,
                                          differ));
    EXPECT_FALSE(sumsOnly || quantitiesOnly || differ);

    ASSERT_TRUE(CheckAccountPostingPrices(*chart, *journal, *chart->FindAccount("41"), sumsOnly, quantitiesOnly,
                                          differ));
    EXPECT_TRUE(sumsOnly);
    EXPECT_TRUE(quantitiesOnly);
    EXPECT_TRUE(differ);
    // One notice (two lines) for the posting against 43 and its price 7.
    ASSERT_EQ(QueuedNotices().size(), 2u);
    EXPECT_NE(QueuedNotices()[1].find("43"), std::string::npos);
    EXPECT_NE(QueuedNotices()[1].find(" 7"), std::string::npos);
    const std::string shown = ShowNoticesAnswered();  // the notice, shown
    EXPECT_NE(shown.find(" 7"), std::string::npos);
    EXPECT_TRUE(QueuedNotices().empty());

    // 43 at a new price 0: its one posting agrees with it (sum 0); the
    // other side 41 has a price of its own.
    auto repriced = chart->FindAccount("43");
    repriced->FixPrice = 0;
    ASSERT_TRUE(CheckAccountPostingPrices(*chart, *journal, *repriced, sumsOnly, quantitiesOnly, differ));
    EXPECT_FALSE(sumsOnly);
    EXPECT_TRUE(quantitiesOnly);  // quantity 3, sum 0
    EXPECT_FALSE(differ);
    ASSERT_EQ(QueuedNotices().size(), 2u);
    EXPECT_NE(QueuedNotices()[1].find(" 10"), std::string::npos);
    EXPECT_FALSE(ShowNoticesAnswered().empty());
}

// The statement and the record-by-record form give the same rows; mode 1
// with price 0 sets every quantity to 0.
TEST_F(AccountDialogs, RepricingByStatementAndByRecordsAgree)
{
    AddAccount("41", 1, 4);
    AddAccount("42", 1, 4);
    auto t = Make(day, {{"41", "60", 1000}, {"60", "41", 333}, {"42", "60", 1000}, {"60", "42", 333}});
    t->Postings[0]->Quantity = 1;
    t->Postings[1]->Quantity = 2.5;
    t->Postings[2]->Quantity = 1;
    t->Postings[3]->Quantity = 2.5;
    ASSERT_EQ(journal->AppendRecord(t.get()), kInsertOk);
    auto a = chart->FindAccount("41");
    auto b = chart->FindAccount("42");

    ASSERT_TRUE(RepriceAccountPostingsSql(*journal, *a, 1));
    ASSERT_TRUE(RepriceAccountPostingsByRecords(*journal, *b, 1));
    EXPECT_EQ(Amounts("41"), Amounts("42"));
    EXPECT_EQ(journal->FindTransaction(t->Id)->Postings[1]->Quantity, 0.8325);

    ASSERT_TRUE(RepriceAccountPostingsSql(*journal, *a, 2));
    ASSERT_TRUE(RepriceAccountPostingsByRecords(*journal, *b, 2));
    EXPECT_EQ(Amounts("41"), Amounts("42"));
    EXPECT_EQ(journal->FindTransaction(t->Id)->Postings[1]->Sum, 333);

    // A product with more than two decimals is stored as whole hundredths.
    ASSERT_EQ(Sql("UPDATE PROVOD SET MVALUE=0.33335 WHERE DEBIT='41' OR DEBIT='42'"), BDE_OK);
    ASSERT_TRUE(RepriceAccountPostingsSql(*journal, *a, 2));
    ASSERT_TRUE(RepriceAccountPostingsByRecords(*journal, *b, 2));
    EXPECT_EQ(Amounts("41"), Amounts("42"));
    EXPECT_EQ(journal->FindTransaction(t->Id)->Postings[0]->Sum, 133);

    // Products that end in a half kopeck (as decimals) round alike both ways,
    // by the one rule of money: the product as held, an exact half to even.
    const struct {
        const char* Quantity;
        double Price;
        Money Sum;
    } ties[] = {
        {"1", 1.005, 100}, {"3", 0.335, 101}, {"1", 0.125, 12}, {"2.5", 0.05, 12},
        {"0.001", 5, 1},   {"7", 0.0015, 1},  {"3", 0.375, 112}, {"0.5", 2.01, 100},
        {"1", 0.0049996, 0},  // the statement takes the price whole, not cut to six decimals
    };
    for (const auto& c : ties) {
        SCOPED_TRACE(std::string(c.Quantity) + " x " + std::to_string(c.Price));
        a->FixPrice = c.Price;
        b->FixPrice = c.Price;
        ASSERT_EQ(Sql(std::string("UPDATE PROVOD SET MVALUE=") + c.Quantity + " WHERE DEBIT='41' OR DEBIT='42'"), BDE_OK);
        ASSERT_TRUE(RepriceAccountPostingsSql(*journal, *a, 2));
        ASSERT_TRUE(RepriceAccountPostingsByRecords(*journal, *b, 2));
        EXPECT_EQ(Amounts("41"), Amounts("42"));
        EXPECT_EQ(journal->FindTransaction(t->Id)->Postings[0]->Sum, c.Sum);
        EXPECT_EQ(journal->FindTransaction(t->Id)->Postings[2]->Sum, c.Sum);
    }

    a->FixPrice = 0;
    ASSERT_TRUE(RepriceAccountPostingsSql(*journal, *a, 1));
    for (const auto& posting : journal->FindTransaction(t->Id)->Postings)
        if (posting->Debit.View() == "41" || posting->Credit.View() == "41")
            EXPECT_EQ(posting->Quantity, 0);
    EXPECT_TRUE(db_test::Boxes.empty()) << db_test::Boxes[0].Text;
}

TEST_F(AccountDialogs, AQuoteCharacterIsPickedOrTheCodeRefused)
{
    EXPECT_EQ(PickQuoteCharOrWarn("41/1"), '"');
    EXPECT_EQ(PickQuoteCharOrWarn("41\"x"), '\'');
    EXPECT_TRUE(db_test::Boxes.empty());
    EXPECT_EQ(PickQuoteCharOrWarn("4'1\"x"), 0);
    ASSERT_EQ(db_test::Boxes.size(), 1u);
    EXPECT_EQ(db_test::Boxes[0].Text, Formatted(16044, "4'1\"x"));
}

// The deferred notices keep at most thirty, without the invisible
// separators, and are shown once, in the notices dialog.
TEST_F(AccountDialogs, DeferredNoticesKeepThirty)
{
    for (int i = 0; i < 31; ++i)
        EXPECT_EQ(QueueNotice("n\x03" + std::to_string(i)), i < 30);
    ASSERT_EQ(QueuedNotices().size(), 30u);
    EXPECT_EQ(QueuedNotices()[29], "n29");
    EXPECT_EQ(ShowNoticesAnswered().substr(0, 8), "n0\r\nn1\r\n");
    EXPECT_EQ(ShowNoticesAnswered(), "");
    EXPECT_TRUE(db_test::Boxes.empty());
}

// Recomputing the quantities of a fixed price of 0 asks 14394 first; no
// brings the choice back, and cancel there changes nothing.
TEST_F(AccountDialogs, AZeroFixedPriceAsksBeforeQuantitiesAreRecomputed)
{
    AddAccount("41", 1, 0);
    AddAccount("60", 2);
    auto t = Make(day, {{"41", "60", 1000}});
    t->Postings[0]->Quantity = 5;
    ASSERT_EQ(journal->AppendRecord(t.get()), kInsertOk);
    auto quantities = [&] { return SumsAndQuantities(*journal); };
    auto pick = [](int item, int button) {
        return [=](TDialog& d) {
            static_cast<TRadioChoiceDialog&>(d).Group->SetData(static_cast<uint16_t>(item));
            Click(d, button);
        };
    };
    const auto before = quantities();
    auto account = chart->FindAccount("41");
    DriveDialogs({pick(1, IDOK), pick(1, IDCANCEL)});
    db_test::BoxAnswers = {IDNO};
    EXPECT_FALSE(OfferPostingRecalculation(nullptr, *chart, *journal, *account));
    ASSERT_EQ(db_test::Boxes.size(), 1u);
    EXPECT_EQ(db_test::Boxes[0].Text, LoadResString(14394).Str() + " ?");
    EXPECT_EQ(quantities(), before);

    DriveDialogs({pick(1, IDOK)});
    db_test::BoxAnswers = {IDYES};
    EXPECT_TRUE(OfferPostingRecalculation(nullptr, *chart, *journal, *account));
    EXPECT_EQ(db_test::Boxes.size(), 2u);
    EXPECT_EQ(quantities(), (std::vector<std::string>{"1000|" + std::to_string(0.0)}));

    // Sums from the quantities at 2.50: quantity 3 gives 7.50; the sum
    // without a quantity goes to 0 after 14396 and the stock question.
    account->FixPrice = 2.5;
    auto second = Make(day, {{"41", "60", 100}});
    second->Postings[0]->Quantity = 3;
    ASSERT_EQ(journal->AppendRecord(second.get()), kInsertOk);
    DriveDialogs({pick(0, IDOK)});
    db_test::BoxAnswers = {IDYES, IDYES};
    EXPECT_TRUE(OfferPostingRecalculation(nullptr, *chart, *journal, *account));
    ASSERT_EQ(db_test::Boxes.size(), 4u);
    EXPECT_EQ(db_test::Boxes[2].Text, LoadResString(14396).Str() + " ?");
    EXPECT_EQ(quantities(), (std::vector<std::string>{"0|" + std::to_string(0.0), "750|" + std::to_string(3.0)}));
}

// An account replaced through the chart's addition: the same fixed price
// replaces it unasked; another price asks how its postings follow, and a
// cancel there keeps the stored account and its postings.
TEST_F(AccountDialogs, ReplacingAnAccountFollowsOrRefusesANewFixedPrice)
{
    AddAccount("41", 1, 2.0);
    AddAccount("60", 2);
    auto t = Make(day, {{"41", "60", 1000}});
    t->Postings[0]->Quantity = 5;
    ASSERT_EQ(journal->AppendRecord(t.get()), kInsertOk);
    HozOpTable = journal.get();
    auto amounts = [&] { return SumsAndQuantities(*journal); };
    auto replacement = [](double price, const char* name) {
        auto account = std::make_unique<TAccountRecord>("41", 1 | kAccountQuantities, name);
        account->PriceType = 1;
        account->FixPrice = price;
        return account;
    };
    const auto same = replacement(2.0, "renamed");
    ASSERT_TRUE(AddAccountWithParents(*chart, *same));
    EXPECT_EQ(chart->FindAccount("41")->Name.Str(), "renamed");

    auto pick = [](int item, int button) {
        return [=](TDialog& d) {
            static_cast<TRadioChoiceDialog&>(d).Group->SetData(static_cast<uint16_t>(item));
            Click(d, button);
        };
    };
    DriveDialogs({pick(0, IDCANCEL)});
    const auto dearerRecord = replacement(2.5, "dearer");
    TAccountRecord& dearer = *dearerRecord;
    EXPECT_FALSE(AddAccountWithParents(*chart, dearer));
    EXPECT_EQ(chart->FindAccount("41")->FixPrice, 2.0);
    EXPECT_EQ(amounts(), (std::vector<std::string>{"1000|" + std::to_string(5.0)}));

    DriveDialogs({pick(0, IDOK)});
    ASSERT_TRUE(AddAccountWithParents(*chart, dearer));
    EXPECT_EQ(chart->FindAccount("41")->FixPrice, 2.5);
    EXPECT_EQ(amounts(), (std::vector<std::string>{"1250|" + std::to_string(5.0)})) << "sums from the quantities";
    EXPECT_TRUE(db_test::Boxes.empty());
    HozOpTable = nullptr;
}
