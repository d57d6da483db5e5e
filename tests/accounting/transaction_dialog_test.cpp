// The transaction and posting dialogs driven as the user does, from the
// journal window and its postings pane: new transactions with postings,
// date moves and the closed period, the frozen box, the posting amounts
// kept consistent, units that differ, and the funds movement window's
// commands. Every dialog is answered from inside its modal loop.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "accounting/journal_cells.h"
#include "accounting/journal_services.h"
#include "accounting/program_tables.h"
#include "accounting/transaction_records.h"
#include "core/list_nodes.h"
#include "core/res_text.h"
#include "core/text_ops.h"
#include "reports/account_chooser.h"
#include "reports/journal_actions.h"
#include "reports/journal_view.h"
#include "reports/journal_window.h"
#include "reports/posting_dialog.h"
#include "reports/postings_view.h"
#include "reports/transaction_dialog.h"
#include "reports/view_cell_editor.h"
#include "core/app_ini.h"
#include "script/compiler/builtin_descriptors.h"
#include "script/compiler/constants.h"
#include "script/compiler/lexer.h"
#include "script/runtime/app_hooks.h"
#include "script/runtime/direct_execution.h"
#include "tests/accounting/edit_before_lock.h"
#include "tests/accounting/journal_fixture.h"
#include "tests/blanks/dialog_answer.h"
#include "tests/ui/window_picture.h"
#include "ui/field_services.h"
#include "ui/grid_controls.h"
#include "ui/input_fields.h"

namespace {

// The accounts that can hold goods add kAccountQuantities to this bit; 50 and 51 carry it alone
// and so have no unit or quantity.
constexpr uint16_t kFlagsActive = 1;

// The fixture sets up a chart of five accounts and a visible host window; a test appends its
// transactions first and then calls Open for a journal window inside that host. Only host is
// disposed at the end, since window is made as its child and is not freed separately.
class TransactionDialogTest : public journal_test::ChartTest {
 protected:
  void SetUp() override
  {
      ChartTest::SetUp();
      // The account lookup is a global function pointer that the input fields share, so it is set
      // before a dialog can open and cleared again in TearDown.
      FieldHelpers.FindAccount = FindAccountForField;
      Add("50", kFlagsActive);
      Add("51", kFlagsActive);
      Add("41", kFlagsActive | kAccountQuantities, "kg");
      // The fixed price lets the posting dialog derive a quantity from a sum alone: 50.00 at 10.00
      // gives 5 kg.
      Add("43", kFlagsActive | kAccountQuantities, "kg", 10.0);
      // Its unit differs from that of 41 and 43, so a posting between 41 and 10 has two units and
      // brings up the dialog's question.
      Add("10", kFlagsActive | kAccountQuantities, "m");
      host = new TWindow(nullptr, "host");
      host->Style = WS_OVERLAPPEDWINDOW | WS_VISIBLE;
      host->X = 10;
      host->Y = 10;
      host->W = 800;
      host->H = 400;
      ASSERT_TRUE(host->CreateHandle());
      SetForegroundWindow(host->HWnd);
  }
  void TearDown() override
  {
      // The windows go first, while the chart, the journal and the lookup they may still use
      // exist. JournalHost is then put back to its defaults, so that a closed period set by one
      // test does not reach the next.
      DisposeObject(host);
      JournalHost = TJournalHost{};
      FieldHelpers.FindAccount = nullptr;
      ChartTest::TearDown();
  }
  // An account is added under its code, with missing parents added too. A fixedPrice of 0 means no
  // fixed price and leaves PriceType at its default. The assertion ends only this helper, so a
  // failure is reported but SetUp goes on.
  void Add(const char* code, uint16_t flags, const char* unit = "", double fixedPrice = 0)
  {
      TAccountRecord account(code, flags, code);
      account.Unit = unit;
      if (fixedPrice != 0) {
          account.PriceType = 1;
          account.FixPrice = fixedPrice;
      }
      ASSERT_TRUE(AddAccountWithParents(*chart, account)) << code;
  }
  // Creates the journal window, stretches it over the host's client area, loads the rows and
  // paints at once, so commands run on a view that is already laid out. It must be called before
  // Pane, which reads the window stored here. The check is an EXPECT because ASSERT cannot be used
  // in a function that returns a value.
  TJournalView* Open()
  {
      window = TTableWindow::Create<TJournalWindow>(host, twSplit, nullptr, "journal", 3);
      EXPECT_TRUE(window && window->CreateHandle());
      RECT client{};
      GetClientRect(host->HWnd, &client);
      MoveWindow(window->HWnd, 0, 0, client.right, client.bottom, TRUE);
      ShowWindow(window->HWnd, SW_SHOW);
      TJournalView* view = window->JournalView();
      TableViewReload(view);
      // RDW_UPDATENOW paints before the call returns, so no test depends on a paint message that
      // is still waiting.
      RedrawWindow(window->HWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
      return view;
  }
  // Valid only after Open. The cast relies on the lower half of the split journal window being the
  // postings view.
  TPostingsView* Pane() { return static_cast<TPostingsView*>(window->LowerView); }
  // Read back through the journal table: "FIRSTSUM ALLSUM" of each
  // transaction in journal order, in hundredths, then each posting's
  // "DEBIT CREDIT MSUM MVALUE".
  std::vector<std::string> Stored()
  {
      std::vector<std::string> out;
      // The query gives only the numbers and their order; each transaction is then read through
      // the journal, so the result shows what the program itself reads back and not just raw
      // columns. A number the journal cannot find is left out, which shows up as a list that is
      // too short.
      for (const std::string& number : Rows("SELECT OPER_NUMB FROM HOZOP ORDER BY MDATE, NUMINDATE")) {
          std::unique_ptr<TTransactionRecord> t = journal->FindTransaction(std::stoi(number));
          if (!t)
              continue;
          // FirstSum is the first posting's sum and AllSum the total: postings of 12.34 and 5.00
          // give "1234 1734".
          out.push_back(std::to_string(t->FirstSum) + " " + std::to_string(t->AllSum));
          for (const auto& p : t->Postings) {
              char quantity[32];
              // %g drops trailing zeros, so 4 kg reads "4" and a posting without a quantity reads
              // "0".
              std::snprintf(quantity, sizeof quantity, "%g", p->Quantity);
              out.push_back(p->Debit.Str() + " " + p->Credit.Str() + " " + std::to_string(p->Sum) + " " + quantity);
          }
      }
      return out;
  }
  TWindow* host = nullptr;
  TJournalWindow* window = nullptr;
};

std::string Title(TDialog& dialog)
{
    char title[256] = {};
    GetWindowTextA(dialog.HWnd, title, sizeof title);
    return title;
}

// False covers both a disabled button and a bar with no OK button. A test that expects true
// therefore proves that the button exists as well.
bool OkEnabled(TDialog& dialog)
{
    TDialogButton* ok = dialog.BarButtonWithCommand(IDOK);
    return ok && IsWindowEnabled(ok->HWnd);
}

// What a posting dialog step types; empty texts are left alone.
struct PostingInput {
  // The empty defaults let a step name only the leading fields it needs: {"", "", "", "3"} types
  // the quantity and leaves the sum as the dialog has it.
  const char* Debit = "";
  const char* Credit = "";
  const char* Price = "";
  const char* Quantity = "";
  const char* Sum = "";
};

// Types the fields in order, each followed by the control update the
// field's change notice brings.
void Type(TPostingDialogLink& d, const PostingInput& input)
{
    // The order matters, because each update recalculates the other amounts. The accounts come
    // first since they decide the unit, and the sum comes last, so a typed sum has the final say
    // over price and quantity.
    const std::pair<TInputField*, const char*> fields[] = {
        {d.Debit, input.Debit}, {d.Credit, input.Credit}, {d.Price, input.Price},
        {d.Quantity, input.Quantity}, {d.Sum, input.Sum}};
    for (const auto& [field, text] : fields) {
        if (!*text)
            continue;
        field->SetText(ShortStr(text));
        d.UpdateControls();
    }
}

std::string FieldText(TWindowBase* field)
{
    char text[256] = {};
    GetWindowTextA(field->HWnd, text, sizeof text);
    return text;
}

// Opens the posting dialog of the postings view (130) and types the input.
void AddPostingInDialog(TPostingsView* view, const PostingInput& input)
{
    // The answer has to exist before the command runs, because ExecuteCommand returns only once
    // the modal dialog has closed. The step runs inside that dialog, and IDOK is then given for
    // it.
    DialogAnswer answer(IDOK, [&](TDialog& d) {
        auto& posting = static_cast<TPostingDialogLink&>(d);
        // The price and the sum offer the calculator.
        EXPECT_TRUE(posting.Price->HasButton());
        EXPECT_TRUE(posting.Sum->HasButton());
        Type(posting, input);
    });
    // The row just past the last one stands for a new posting; on an existing row the same command
    // would edit that posting.
    TableViewGoTo(view, 0, view->RowCount());
    ExecuteCommand(view, cmJournalEditDialog, true);
    EXPECT_TRUE(answer.Seen);
}

}  // namespace

// Covers the whole path of a new transaction: the command opens the dialog, two posting dialogs
// are answered inside it, and the outer OK writes everything together. The first posting dialog is
// spelled out by hand to capture its title and help context; the second goes through
// AddPostingInDialog.
TEST_F(TransactionDialogTest, F7AndThePostingDialogAddATransactionWithTwoPostings)
{
    // One transaction dated today already exists, so the new one should be offered number 2 and
    // take place 1 within the date, counted from 0.
    ASSERT_EQ(journal->AppendRecord(Make(Today(), {{"50", "51", 100}}, "before").get()), kInsertOk);
    TJournalView* view = Open();
    std::string postingTitle;
    int postingHelp = 0;
    // Both start at the opposite of what is expected, so the checks fail if the dialog step never
    // runs.
    bool okBeforePostings = true, okAfterPostings = false;
    DialogAnswer answer(IDOK, [&](TDialog& d) {
        auto& dialog = static_cast<TTransactionDialogLink&>(d);
        EXPECT_EQ(FieldText(dialog.Number->Inner), "2");
        okBeforePostings = OkEnabled(d);
        dialog.Document->SetText(ShortStr("N-5"));
        SetWindowTextA(dialog.Content->HWnd, "two postings");
        {
            // The inner answer lives in a block of its own, so it is gone before the next posting
            // dialog gets its own answer. Title and help context are copied here because the
            // dialog's window exists only during its modal loop.
            DialogAnswer first(IDOK, [&](TDialog& p) {
                postingTitle = Title(p);
                postingHelp = p.HelpContext;
                Type(static_cast<TPostingDialogLink&>(p), {"50", "51", "", "", "12.34"});
                SaveDialogPictureIfAsked(p.HWnd, "posting_dialog.bmp");
            });
            // The pane is still empty, so row 0 is already the place past the last row and the
            // command opens a new posting.
            TableViewGoTo(dialog.Postings, 0, 0);
            ExecuteCommand(dialog.Postings, cmJournalEditDialog, true);
            EXPECT_TRUE(first.Seen);
        }
        AddPostingInDialog(dialog.Postings, {"51", "50", "", "", "5.00"});
        // Nothing is written before the transaction's OK.
        EXPECT_EQ(Rows("SELECT COUNT(*) FROM PROVOD"), std::vector<std::string>{"1"});
        EXPECT_EQ(dialog.Postings->RowCount(), 2);
        // The OK button's state is worked out again here, now that the pane holds postings;
        // okBeforePostings was taken while it was empty.
        dialog.UpdateControls();
        okAfterPostings = OkEnabled(d);
        SaveDialogPictureIfAsked(d.HWnd, "transaction_dialog.bmp");
    });
    ExecuteCommand(view, cmJournalNew, true);
    ASSERT_TRUE(answer.Seen);
    EXPECT_EQ(answer.Title, LoadResString(14251).Str());
    EXPECT_EQ(answer.HelpContext, kTransactionDialogHelp);
    EXPECT_EQ(postingTitle, LoadResString(14253).Str());
    EXPECT_EQ(postingHelp, kPostingDialogHelp);
    EXPECT_FALSE(okBeforePostings);
    EXPECT_TRUE(okAfterPostings);
    EXPECT_EQ(Rows("SELECT MCOMMENT, DOCUMENT, NUMINDATE FROM HOZOP ORDER BY NUMINDATE"),
              (std::vector<std::string>{"before||0", "two postings|N-5|1"}));
    EXPECT_EQ(Rows("SELECT DEBIT, CREDIT, NUMINHOZ FROM PROVOD WHERE NUMINDATE = 1 ORDER BY NUMINHOZ"),
              (std::vector<std::string>{"50|51|0", "51|50|1"}));
    // The older transaction keeps its single posting of 100. The new one shows 1234 as its first
    // sum and 1234 + 500 = 1734 as its total.
    EXPECT_EQ(Stored(), (std::vector<std::string>{"100 100", "50 51 100 0", "1234 1734", "50 51 1234 0",
                                                  "51 50 500 0"}));
    EXPECT_EQ(view->RowCount(), 2);
}

// Three edits run over the same two transactions while the closed date moves forward: an allowed
// date move, a move into the closed period, and an edit of a transaction that lies in it.
TEST_F(TransactionDialogTest, ADateMoveGoesToTheEndOfTheNewDateAndTheClosedPeriodRefuses)
{
    // Each transaction is alone on its date and so has place 0. After the move both share day + 3,
    // and the moved one must come second with place 1.
    ASSERT_EQ(journal->AppendRecord(Make(day, {{"50", "51", 100}}, "moving").get()), kInsertOk);
    ASSERT_EQ(journal->AppendRecord(Make(day + 3, {{"50", "51", 100}}, "there").get()), kInsertOk);
    TJournalView* view = Open();
    // The hook's lambda captures nothing, so the date it gives out is kept in a static. The
    // assignment is separate from the declaration because a static is initialised only once, while
    // every run of the test must start from day.
    static DayNumber closed;
    // The closed date itself is still open: the first run edits a transaction dated day while
    // closed is also day.
    closed = day;
    JournalHost.ClosedPeriodDate = [](DayNumber& date) {
        date = closed;
        return true;
    };
    const std::string order = "SELECT MCOMMENT, NUMINDATE FROM HOZOP ORDER BY MDATE, NUMINDATE";
    // Selects a row, opens its transaction for editing, applies the step and answers OK. The title
    // check tells an edit (14250) from a new transaction (14251). Rows follow the journal's order,
    // so after the first run row 0 is "there" and row 1 is "changed".
    auto run = [&](int row, std::function<void(TTransactionDialogLink&)> step) {
        TableViewGoTo(view, 1, row);
        DialogAnswer answer(IDOK, [&](TDialog& d) { step(static_cast<TTransactionDialogLink&>(d)); });
        ExecuteCommand(view, cmJournalEditDialog, true);
        EXPECT_TRUE(answer.Seen);
        EXPECT_EQ(answer.Title, LoadResString(14250).Str());
    };
    run(0, [&](TTransactionDialogLink& d) {
        d.Date->SetDate(day + 3);
        SetWindowTextA(d.Content->HWnd, "changed");
        d.UpdateControls();
        EXPECT_TRUE(OkEnabled(d));
    });
    EXPECT_EQ(Rows(order), (std::vector<std::string>{"there|0", "changed|1"}));

    // Into the closed period: refused (15177/15179), the dialog stays open
    // (and is cancelled), nothing written. A transaction already in the
    // closed period opens read-only, so its own move (15178) is never tried.
    closed = day + 2;
    // Row 1 is dated day + 3, after the closed date, so the dialog opens for editing and only its
    // new date, day, falls into the closed period.
    run(1, [&](TTransactionDialogLink& d) {
        d.Date->SetDate(day);
        d.UpdateControls();
    });
    // Exactly one box in all also shows that the first, allowed move asked nothing. The text is
    // searched for and not compared whole, so the box may say more than 15179.
    ASSERT_EQ(db_test::Boxes.size(), 1u);
    EXPECT_NE(db_test::Boxes[0].Text.find(LoadResString(15179).Str()), std::string::npos) << db_test::Boxes[0].Text;
    EXPECT_EQ(Rows(order), (std::vector<std::string>{"there|0", "changed|1"}));

    // Dated before the closed date: read-only, OK stays disabled.
    closed = day + 5;
    // Both begin as true so that a step that never ran would fail the checks below.
    bool okEnabled = true, contentEnabled = true;
    run(0, [&](TTransactionDialogLink& d) {
        // Windows sets the text of a disabled control too, so "never" does reach the field; only
        // the refused OK keeps it out of the table.
        SetWindowTextA(d.Content->HWnd, "never");
        d.UpdateControls();
        okEnabled = OkEnabled(d);
        contentEnabled = IsWindowEnabled(d.Content->HWnd);
    });
    EXPECT_FALSE(okEnabled);
    EXPECT_FALSE(contentEnabled);
    EXPECT_EQ(Rows("SELECT MCOMMENT FROM HOZOP ORDER BY MDATE, NUMINDATE"),
              (std::vector<std::string>{"there", "changed"}));
}

// Another work place saves the transaction between its read and its lock
// (where the dialog's edit hook runs): the dialog shows what was saved there,
// says so, and writes the edit made here over that, not over the older copy.
TEST_F(TransactionDialogTest, TheDialogShowsTheTransactionAsSavedElsewhereBeforeItsLock)
{
    // The record is kept in a variable because its Id is needed for the peer's command and for
    // reading the result back.
    auto mine = Make(day, {{"50", "51", 100}}, "mine");
    ASSERT_EQ(journal->AppendRecord(mine.get()), kInsertOk);
    TJournalView* view = Open();
    db_test::Peer peer;
    ASSERT_EQ(peer.Start(folder, "PEER", db_test::FreshFolder("dialog_edit_peer_tmp")), "0 ready");
    std::string shown;
    {
        // This object has to live until the command has returned, since the other work place saves
        // while the dialog is being opened. The block ends its effect before the results are
        // checked.
        const edit_before_lock::TEditBeforeLock elsewhere(peer, "edit " + std::to_string(mine->Id) + " elsewhere");
        TableViewGoTo(view, 1, 0);
        DialogAnswer answer(IDOK, [&](TDialog& dialog) {
            auto& d = static_cast<TTransactionDialogLink&>(dialog);
            char text[256] = {};
            GetWindowTextA(d.Content->HWnd, text, sizeof text);
            shown = text;
            // Only the date is edited here. The content is left alone, so the "elsewhere" found at
            // the end can only come from what the peer saved.
            d.Date->SetDate(day + 1);
            d.UpdateControls();
        });
        ExecuteCommand(view, cmJournalEditDialog, true);
        EXPECT_TRUE(answer.Seen);
        // The peer's reply is read after the dialog has closed and confirms that its save went
        // through.
        EXPECT_EQ(elsewhere.Answer(), "0 asread");
    }
    EXPECT_EQ(shown, "elsewhere");
    ASSERT_EQ(db_test::Boxes.size(), 1u);
    EXPECT_EQ(db_test::Boxes[0].Text, LoadResString(16034).Str());
    EXPECT_EQ(Rows("SELECT MCOMMENT FROM HOZOP"), std::vector<std::string>{"elsewhere"});
    const std::unique_ptr<TTransactionRecord> stored = journal->FindTransaction(mine->Id);
    ASSERT_TRUE(stored);
    // Together with the content check this shows both changes in one record: the text saved by the
    // peer and the date typed here.
    EXPECT_EQ(stored->Date, day + 1);
}

// The same for the postings pane's posting dialog: the pane's transaction
// was read before the dialog's lock, so the posting edited there is written
// onto the transaction as saved elsewhere, which the pane then shows.
TEST_F(TransactionDialogTest, ThePanesPostingDialogEditsTheTransactionAsSavedElsewhereBeforeItsLock)
{
    // Two postings are used so that editing the second also shows the first one unharmed.
    auto mine = Make(day, {{"50", "51", 100}, {"51", "50", 200}}, "mine");
    ASSERT_EQ(journal->AppendRecord(mine.get()), kInsertOk);
    Open();
    TPostingsView* pane = Pane();
    ASSERT_EQ(pane->RowCount(), 2);
    db_test::Peer peer;
    ASSERT_EQ(peer.Start(folder, "PEER", db_test::FreshFolder("pane_posting_peer_tmp")), "0 ready");
    {
        const edit_before_lock::TEditBeforeLock elsewhere(peer, "edit " + std::to_string(mine->Id) + " elsewhere");
        // Only the sum is typed; the four empty texts leave the accounts, price and quantity as
        // the dialog loaded them.
        DialogAnswer answer(IDOK, [&](TDialog& d) { Type(static_cast<TPostingDialogLink&>(d), {"", "", "", "", "2.50"}); });
        TableViewGoTo(pane, 0, 1);
        ExecuteCommand(pane, cmJournalEditDialog, true);
        EXPECT_TRUE(answer.Seen);
        EXPECT_EQ(elsewhere.Answer(), "0 asread");
    }
    ASSERT_EQ(db_test::Boxes.size(), 1u);
    EXPECT_EQ(db_test::Boxes[0].Text, LoadResString(16034).Str());
    EXPECT_EQ(Rows("SELECT MCOMMENT FROM HOZOP"), std::vector<std::string>{"elsewhere"});
    // The second posting goes from 200 to 250, so the total becomes 100 + 250 = 350 while the
    // first sum stays 100.
    EXPECT_EQ(Stored(), (std::vector<std::string>{"100 350", "50 51 100 0", "51 50 250 0"}));
    ASSERT_TRUE(pane->Transaction);
    EXPECT_EQ(pane->Transaction->Comment, "elsewhere");
}

// OK on an untouched dialog must write nothing, while text alone, without a posting, is enough for
// a record. That text is made longer than its column to show that it is cut and not refused.
TEST_F(TransactionDialogTest, ANewTransactionIsWrittenOnlyWithTextOrPostingsAndItsContentIsCut)
{
    ASSERT_EQ(journal->AppendRecord(Make(Today(), {{"50", "51", 100}}, "old").get()), kInsertOk);
    TJournalView* view = Open();
    {
        // With no step given, the dialog is answered OK just as it opened.
        DialogAnswer empty(IDOK, nullptr);
        ExecuteCommand(view, cmJournalNew, true);
        EXPECT_TRUE(empty.Seen);
    }
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM HOZOP"), std::vector<std::string>{"1"});

    // The width is asked of the journal and not written as a number, so the test follows the
    // table's definition. The text is 20 characters longer, and the stored length must equal the
    // width exactly.
    const int width = journal->CommentColumnWidth();
    const std::string longText(size_t(width) + 20, 'x');
    DialogAnswer typed(IDOK, [&](TDialog& d) {
        auto& dialog = static_cast<TTransactionDialogLink&>(d);
        dialog.Document->SetText(ShortStr("D-7"));
        SetWindowTextA(dialog.Content->HWnd, longText.c_str());
        dialog.UpdateControls();
    });
    // 130 past the rows opens the dialog for a new transaction too.
    TableViewGoTo(view, 0, view->RowCount());
    ExecuteCommand(view, cmJournalEditDialog, true);
    EXPECT_EQ(typed.Title, LoadResString(14251).Str());
    // "old" has no document and a length of 3. The new record follows it on the same date and
    // carries the cut text.
    EXPECT_EQ(Rows("SELECT DOCUMENT, LENGTH(MCOMMENT), NUMINDATE FROM HOZOP ORDER BY NUMINDATE"),
              (std::vector<std::string>{"|3|0", "D-7|" + std::to_string(width) + "|1"}));
}

// The date's button (F2) opens the calendar titled with the transaction's
// date; Cancel there keeps the date.
TEST_F(TransactionDialogTest, TheDatesButtonOpensTheCalendar)
{
    TJournalView* view = Open();
    std::string calendar;
    std::string before, after;
    // The transaction dialog is cancelled as well, so this test leaves no record behind.
    DialogAnswer dialog(IDCANCEL, [&](TDialog& d) {
        auto& transaction = static_cast<TTransactionDialogLink&>(d);
        before = transaction.Date->GetText().Str();
        DialogAnswer dates(IDCANCEL, nullptr);
        // SendMessage returns only after the key has been handled, and so after the calendar's
        // modal loop has ended. That is why dates can be read on the next line.
        SendMessageA(transaction.Date->HWnd, WM_KEYDOWN, VK_F2, 0);
        // The word "none" makes a failure readable when no calendar came up.
        calendar = dates.Seen ? dates.Title : "none";
        after = transaction.Date->GetText().Str();
    });
    ExecuteCommand(view, cmJournalNew, true);
    ASSERT_TRUE(dialog.Seen);
    EXPECT_EQ(calendar, LoadResString(14242).Str());
    EXPECT_EQ(after, before);
}

// Ticking the box freezes all postings of a transaction. The question comes only when some are
// frozen and others are not; the cases run in order on the same data, each starting from the flags
// the one before it left.
TEST_F(TransactionDialogTest, TheFrozenBoxAsksOnlyWhenSomePostingsAreFrozen)
{
    auto mixed = Make(day, {{"50", "51", 100}, {"50", "51", 200}}, "mixed");
    // Freezing only the first of two postings gives the mixed state that brings up the question.
    mixed->Postings.front()->Flags |= kPostingFrozen;
    ASSERT_EQ(journal->AppendRecord(mixed.get()), kInsertOk);
    ASSERT_EQ(journal->AppendRecord(Make(day, {{"50", "51", 300}}, "free").get()), kInsertOk);
    TJournalView* view = Open();
    // The mask keeps just the frozen bit. The list runs over both transactions: two values for
    // "mixed", then one for "free".
    const std::string flags = "SELECT PROVFLAGS & 1 FROM PROVOD ORDER BY MDATE, NUMINDATE, NUMINHOZ";
    struct Case {
      int Row;
      int Answer;  // 0: no question expected
      uint16_t Box;
      std::vector<std::string> Flags;
    } cases[] = {
        {0, IDNO, 0, {"1", "0", "0"}},   // No: the box goes back, nothing changes
        {0, IDYES, 1, {"1", "1", "0"}},  // Yes: all of them
        {1, 0, 1, {"1", "1", "1"}},      // none frozen: no question
    };
    for (const Case& c : cases) {
        // Boxes collects over the whole test, so it is emptied for each case to count that case's
        // questions alone.
        db_test::Boxes.clear();
        if (c.Answer)
            db_test::BoxAnswers = {c.Answer};
        // 9 is neither ticked nor cleared, so a box that was never read cannot pass for either.
        uint16_t box = 9;
        TableViewGoTo(view, 1, c.Row);
        DialogAnswer answer(IDOK, [&](TDialog& d) {
            auto& dialog = static_cast<TTransactionDialogLink&>(d);
            // The tick alone asks nothing; the question comes in UpdateControls, which also clears
            // the box again after a No. The box is therefore read after that call.
            SetCheckDataWord(dialog.Frozen, 1);
            dialog.UpdateControls();
            GetCheckDataWord(dialog.Frozen, box);
        });
        ExecuteCommand(view, cmJournalEditDialog, true);
        EXPECT_TRUE(answer.Seen) << c.Row;
        ASSERT_EQ(db_test::Boxes.size(), c.Answer ? 1u : 0u) << c.Row;
        if (c.Answer)
            EXPECT_EQ(db_test::Boxes[0].Text, LoadResString(14929).Str());
        EXPECT_EQ(box, c.Box) << c.Row;
        EXPECT_EQ(Rows(flags), c.Flags) << c.Row;
    }
}

// Each case adds a posting to the same transaction and compares the four shown fields after each
// step, so a wrong intermediate value is caught even when the final one is right.
TEST_F(TransactionDialogTest, ThePostingDialogKeepsSumQuantityAndPriceConsistent)
{
    ASSERT_EQ(journal->AppendRecord(Make(day, {{"50", "51", 100}}, "goods").get()), kInsertOk);
    Open();
    TPostingsView* pane = Pane();
    ASSERT_EQ(pane->RowCount(), 1);
    struct Step {
      PostingInput Input;
      const char* Unit;
      const char* Price;
      const char* Quantity;
      const char* Sum;
    };
    // With the price fixed at 10.00, a sum of 50.00 gives 5 kg. For 41, 3 kg at 2.50 gives 7.50; a
    // sum of 9.00 typed afterwards keeps the 3 kg and changes the price to 9.00 / 3 = 3. With no
    // unit, price and quantity stay blank and the stored quantity is 0.
    struct Case {
      const char* Name;
      std::vector<Step> Steps;
      const char* Stored;  // the new posting as read back
    } cases[] = {
        {"fixed price 10.00, sum 50.00", {{{"43", "50", "", "", "50.00"}, "kg", "10", "5", "50.00"}}, "43 50 5000 5"},
        {"quantity 3 at 2.50, then sum 9.00",
         {{{"41", "50", "2.5", "3"}, "kg", "2.5", "3", "7.50"}, {{"", "", "", "", "9.00"}, "kg", "3", "3", "9.00"}},
         "41 50 900 3"},
        {"no unit: no quantity", {{{"50", "51", "", "", "4.00"}, "-", "", "", "4.00"}}, "50 51 400 0"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> seen;
        DialogAnswer answer(IDOK, [&](TDialog& d) {
            auto& dialog = static_cast<TPostingDialogLink&>(d);
            for (const Step& step : c.Steps) {
                Type(dialog, step.Input);
                seen.push_back(FieldText(dialog.Unit->Inner) + " " + FieldText(dialog.Price) + " " +
                               FieldText(dialog.Quantity) + " " + FieldText(dialog.Sum));
                EXPECT_EQ(seen.back(), std::string(step.Unit) + " " + step.Price + " " + step.Quantity + " " +
                                           step.Sum)
                    << c.Name;
            }
        });
        // The row count is read anew for each case, because the posting added by the case before
        // has moved the place for a new one.
        TableViewGoTo(pane, 0, pane->RowCount());
        ExecuteCommand(pane, cmJournalEditDialog, true);
        ASSERT_TRUE(answer.Seen) << c.Name;
        // There is only one transaction, so the last line read back is the posting just added.
        EXPECT_EQ(Stored().back(), c.Stored) << c.Name;
    }
    // The first sum is untouched and the total is 100 + 5000 + 900 + 400 = 6400.
    EXPECT_EQ(Stored().front(), "100 6400");
    EXPECT_TRUE(db_test::Boxes.empty());
}

// A posting between 41 (kg) and 10 (m) cannot have one common unit, so OK asks first. The same
// posting is tried twice, with Cancel and then with OK on the question.
TEST_F(TransactionDialogTest, TwoUnitsAskAndCancelKeepsTheDialogOpen)
{
    ASSERT_EQ(journal->AppendRecord(Make(day, {{"50", "51", 100}}, "goods").get()), kInsertOk);
    Open();
    TPostingsView* pane = Pane();
    db_test::BoxAnswers = {IDCANCEL};
    // In spite of its name, this is set only by the second dialog, where it records that the unit
    // shown is kg, that of the debit account.
    bool stillOpen = false;
    {
        DialogAnswer answer(IDOK, [&](TDialog& d) {
            Type(static_cast<TPostingDialogLink&>(d), {"41", "10", "", "", "3"});
        });
        TableViewGoTo(pane, 0, pane->RowCount());
        ExecuteCommand(pane, cmJournalEditDialog, true);
        ASSERT_TRUE(answer.Seen);
    }
    ASSERT_EQ(db_test::Boxes.size(), 1u);
    EXPECT_EQ(db_test::Boxes[0].Text, FormatShort2(LoadResString(14258), "kg", "m").Str());
    // The one posting is the original, so the cancelled question kept the new one from being
    // written.
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM PROVOD"), std::vector<std::string>{"1"});

    // OK on the question stores the posting with the first unit's reading.
    db_test::Boxes.clear();
    db_test::BoxAnswers = {IDOK};
    {
        DialogAnswer answer(IDOK, [&](TDialog& d) {
            auto& dialog = static_cast<TPostingDialogLink&>(d);
            Type(dialog, {"41", "10", "", "2", "3"});
            stillOpen = FieldText(dialog.Unit->Inner) == "kg";
        });
        // The cursor still stands past the single row, as the first try added nothing, so the
        // command opens a new posting again.
        ExecuteCommand(pane, cmJournalEditDialog, true);
    }
    EXPECT_TRUE(stillOpen);
    ASSERT_EQ(db_test::Boxes.size(), 1u);
    // The 3.00 brings the total to 100 + 300 = 400, and the quantity 2 is stored beside it.
    EXPECT_EQ(Stored(), (std::vector<std::string>{"100 400", "50 51 100 0", "41 10 300 2"}));
}

TEST_F(TransactionDialogTest, EditingAPostingInThePaneWritesAtOnceAndThePriceButtonUsesTheBalanceBefore)
{
    // 41 holds 4 kg worth 10.00 before the transaction (2.50 a kg).
    auto earlier = Make(day - 1, {});
    AddPosting(*earlier, "41", "50", 1000, 4);
    ASSERT_EQ(journal->AppendRecord(earlier.get()), kInsertOk);
    auto goods = Make(day, {});
    AddPosting(*goods, "50", "41", 500, 2);
    ASSERT_EQ(journal->AppendRecord(goods.get()), kInsertOk);
    TJournalView* view = Open();
    // Row 1 is the later transaction; selecting it makes the pane show its posting.
    TableViewGoTo(view, 1, 1);
    TPostingsView* pane = Pane();
    ASSERT_EQ(pane->RowCount(), 1);
    std::string title, price, sum;
    DialogAnswer answer(IDOK, [&](TDialog& d) {
        auto& dialog = static_cast<TPostingDialogLink&>(d);
        title = Title(d);
        EXPECT_EQ(FieldText(dialog.Sum), "5.00");
        // 3 kg at the balance price.
        Type(dialog, {"", "", "", "3"});
        dialog.PriceFromBalance();
        price = FieldText(dialog.Price);
        sum = FieldText(dialog.Sum);
    });
    TableViewGoTo(pane, 0, 0);
    ExecuteCommand(pane, cmJournalEditDialog, true);
    ASSERT_TRUE(answer.Seen);
    EXPECT_EQ(title, LoadResString(14252).Str());
    EXPECT_EQ(price, "2.5");
    EXPECT_EQ(sum, "7.50");
    // No transaction dialog was involved, so the 750 was written by the posting dialog's own OK.
    // The earlier transaction keeps its 1000 and 4 kg.
    EXPECT_EQ(Stored(), (std::vector<std::string>{"1000 1000", "41 50 1000 4", "750 750", "50 41 750 3"}));
}

// Postings mode: a row per posting; the transaction's number, date and
// content on its first posting only while the rows keep the journal's
// order, on every row once sorted by another column; F4 on any posting row
// edits its transaction.
TEST_F(TransactionDialogTest, PostingsModeShowsARowPerPostingAndEditsItsTransaction)
{
    ASSERT_EQ(journal->AppendRecord(Make(day, {{"50", "51", 700}, {"51", "50", 200}}, "pair").get()), kInsertOk);
    // Account 99 is not in the fixture's chart, which makes it the unknown account for the colour
    // check below.
    ASSERT_EQ(journal->AppendRecord(Make(day + 1, {{"50", "99", 500}}, "single").get()), kInsertOk);
    // The display options are global, so the old value is kept and put back at the end. The mode
    // has to be set before Open, because the view is created with it.
    const std::uint16_t savedOptions = JournalDisplayOptions();
    JournalDisplayOptions() = std::uint16_t(JournalDisplayOptions() | kJournalPostingsMode);
    TJournalView* view = Open();
    ASSERT_TRUE(view->PostingsMode);
    ASSERT_EQ(view->RowCount(), 3);
    // Joins the six shown cells of a row with bars. A further posting of a transaction thus begins
    // with three empty cells, "|||51|50|".
    auto row = [&](int r) {
        std::string cells;
        for (int column = 0; column < 6; ++column)
            cells += (column ? "|" : "") + TableViewShownCellText(view, column, r).Str();
        return cells;
    };
    EXPECT_EQ(row(0).substr(0, 2), "1|");
    EXPECT_NE(row(0).find("|pair|50|51|"), std::string::npos) << row(0);
    EXPECT_EQ(row(1).substr(0, 9), "|||51|50|") << row(1);
    EXPECT_NE(row(2).find("|single|50|99|"), std::string::npos) << row(2);
    // An unknown account shows red.
    TStringValueNode* cells = view->RowItems(2);
    ASSERT_TRUE(cells);
    TListNode* node = cells;
    // Four steps from the head lead to the fifth cell, the credit account, which holds 99 in this
    // row.
    for (int i = 0; i < 4 && node; ++i)
        node = node->Next;
    ASSERT_TRUE(node);
    EXPECT_TRUE(static_cast<TStringValueNode*>(node)->Value & tcRed);
    // The list that RowItems returned is freed by the caller. The pointers into it, node included,
    // must not be used after this.
    TListNode* all = cells;
    ListFreeAll(all);
    EXPECT_TRUE(view->CommandEnabled(cmSortAscending));
    EXPECT_FALSE(view->CommandEnabled(cmJournalInsert));
    // Pictures are taken only when the variable names a folder; an ordinary run skips the block.
    if (const char* folder = std::getenv("LV_SCREENSHOT_DIR"); folder && *folder) {
        // The cursor follows the first paint's move to the last row by message.
        MSG msg;
        for (int i = 0; i < 3; ++i) {
            while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
                DispatchMessageA(&msg);
            RedrawWindow(host->HWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        }
        SaveWindowPicture(host->HWnd, std::string(folder) + "\\journal_postings_mode.bmp");
    }

    // Sorted by the sum, largest first: every row names its transaction.
    view->SortColumn = 5;
    view->SortDescending = true;
    TableViewReload(view);
    EXPECT_NE(row(0).find("|pair|50|51|"), std::string::npos) << row(0);
    EXPECT_NE(row(1).find("|single|"), std::string::npos) << row(1);
    EXPECT_NE(row(2).find("|pair|51|50|"), std::string::npos) << row(2);

    DialogAnswer answer(IDOK, [](TDialog& d) {
        auto& dialog = static_cast<TTransactionDialogLink&>(d);
        EXPECT_EQ(dialog.Postings->RowCount(), 2);
        SetWindowTextA(dialog.Content->HWnd, "pair edited");
        dialog.UpdateControls();
    });
    // Row 2 is now the 200 posting, the second of "pair". The dialog must still open the whole
    // transaction, which is why the step expects two postings.
    TableViewGoTo(view, 3, 2);
    ExecuteCommand(view, cmJournalOpen, true);  // Enter on a further posting of a transaction: the dialog
    EXPECT_EQ(answer.Title, LoadResString(14250).Str());
    EXPECT_EQ(Rows("SELECT MCOMMENT FROM HOZOP ORDER BY MDATE"), (std::vector<std::string>{"pair edited", "single"}));
    EXPECT_EQ(view->RowCount(), 3);
    {
        // Enter on a transaction's first posting edits it in the grid.
        DialogAnswer none(IDCANCEL, [](TDialog&) {});
        TableViewGoTo(view, 3, 0);
        ExecuteCommand(view, cmJournalOpen, true);
        EXPECT_FALSE(none.Seen);
        EXPECT_TRUE(view->CellEditor->Editor);
        // The cell editor is closed here so that it is not left open when the window is taken
        // down.
        view->CellEditor->End();
    }
    JournalDisplayOptions() = savedOptions;
}

namespace {

std::string g_hookIni;
// This stands in for the program's own query for the settings file name. It is a plain function,
// so the path it gives out is kept in a global.
void HookIni(ShortStr& name) { name = ShortStr(g_hookIni); }
// The test built-ins, the chooser and the last test's dialog step add to this one list, so it
// shows the order of calls across them.
std::vector<std::string> g_calls;

bool ParseRow(TScriptContext* module, void* block)
{
    // The row is read as an extended number and kept as its 10 bytes, which must match the
    // BlockSize registered for form 9. This relies on a compiler whose long double is the 80-bit
    // x87 type, stored with padding after those bytes.
    long double x = 0;
    if (!ExpectParenNumber(module, x))
        return false;
    std::memcpy(block, &x, 10);
    return true;
}
int RowOf(void* block)
{
    // Starting from zero clears the padding that the 10 copied bytes do not reach.
    long double x = 0;
    std::memcpy(&x, block, 10);
    return int(x);
}
// EditOperDlg: the script handles the first row itself.
bool HandleFirst(TScriptContext*, void* block, ValueBuffer& value, ValueType& type)
{
    g_calls.push_back("edit " + std::to_string(RowOf(block)));
    // The hook's answer goes into value, true for row 1 and false for the rest. The function's own
    // return is true in both cases.
    value.SetLogical(RowOf(block) == 1);
    type = TypeLogical;
    return true;
}
// One body serves several built-ins, and the template argument tells them apart in the log. The
// name has to be an array with static storage, because a string literal cannot be a template
// argument.
template <const char* Name>
bool Record(TScriptContext*, void* block, ValueBuffer& value, ValueType& type)
{
    g_calls.push_back(std::string(Name) + " " + std::to_string(RowOf(block)));
    value.SetLogical(true);
    type = TypeLogical;
    return true;
}
constexpr char kAdded[] = "added", kChanged[] = "changed";

// AddOperDlg: takes no argument ("()") and answers as the case asks.
bool ParseNoArgument(TScriptContext* module, void*) { return ExpectChar(module, '(') && ExpectChar(module, ')'); }
bool g_addHandled = false;
bool AddDialogHook(TScriptContext*, void*, ValueBuffer& value, ValueType& type)
{
    g_calls.push_back("hook");
    value.SetLogical(g_addHandled);
    type = TypeLogical;
    return true;
}

// AppFunctions hooks bound to test built-ins through a private settings
// file of their own; everything is given back at the end.
class ScriptHooks {
public:
    // The settings file name is redirected before the hook table is first loaded, so the program's
    // own settings are not read. Any file left by an earlier run is deleted first, so no old
    // binding comes back.
    ScriptHooks()
    {
        char temp[MAX_PATH] = {};
        GetTempPathA(MAX_PATH, temp);
        g_hookIni = std::string(temp) + "lv_dialog_hooks.ini";
        DeleteFileA(g_hookIni.c_str());
        savedQuery_ = AppPrivateIniNameQuery;
        AppPrivateIniNameQuery = HookIni;
        InstallScriptRunServices();
        TArgumentForm row;
        row.ParseConstants = ParseRow;
        row.BlockSize = 10;
        EXPECT_TRUE(RegisterArgumentForm(9, row));
        TArgumentForm none;
        none.ParseConstants = ParseNoArgument;
        // The form takes no argument and its parser writes nothing, yet it is given a block of one
        // byte.
        none.BlockSize = 1;
        EXPECT_TRUE(RegisterArgumentForm(10, none));
        BuiltinFunctions = table_;
        LoadAppHookTable();  // the hooks' keys
    }
    ~ScriptHooks()
    {
        // The hooks are unloaded while the built-ins they are bound to still exist. The global
        // pointer is cleared before the table is freed, and the file is deleted only after the
        // program's own name query is back in place.
        UnloadAppHooks();
        BuiltinFunctions = nullptr;
        DisposeObject(table_);
        FreeArgumentForms();
        AppPrivateIniNameQuery = savedQuery_;
        DeleteFileA(g_hookIni.c_str());
    }
    // A logical built-in taking the row number (form 9) or nothing (10).
    void AddFunction(const char* name, FunctionBody body, int form)
    {
        // The form must be one that the constructor registered, 9 or 10. Each built-in takes the
        // next number, so no two in the table share one.
        table_->AddItem(TBuiltinDescriptor::Create(name, nullptr, body, FormById(form), TypeLogical, nextId_++, 0));
    }
    void Bind(int hook, const char* routine)
    {
        // The routine's name is written under the hook's own key, and the table is loaded again so
        // that the binding takes effect at once. The tests add the built-in before they bind its
        // name.
        IniWriteString(ShortStr(g_hookIni), "AppFunctions", FindAppHook(hook)->Key, ShortStr(routine));
        LoadAppHookTable();
    }

private:
    // Owned by this object. The constructor also makes it the global BuiltinFunctions, so only one
    // ScriptHooks can be in use at a time.
    TBuiltinList* table_ = new TBuiltinList;
    decltype(AppPrivateIniNameQuery) savedQuery_ = nullptr;
    int nextId_ = 90;
};

}  // namespace

// The hooks around the dialog: EditOperDlg answering true keeps the dialog
// shut; a changed transaction is told to ModOper, a new one to AddOper,
// each with its row number.
TEST_F(TransactionDialogTest, TheDialogCallsTheHooksWithTheRowNumber)
{
    for (const char* text : {"a", "b"})
        ASSERT_EQ(journal->AppendRecord(Make(day, {{"50", "51", 100}}, text).get()), kInsertOk);
    ScriptHooks hooks;
    hooks.AddFunction("HANDLEFIRST", HandleFirst, 9);
    hooks.AddFunction("ADDED", Record<kAdded>, 9);
    hooks.AddFunction("CHANGED", Record<kChanged>, 9);
    for (auto [hook, routine] :
         {std::pair{HookEditOperDlg, "HANDLEFIRST"}, std::pair{HookAddOper, "ADDED"}, std::pair{HookModOper, "CHANGED"}})
        hooks.Bind(hook, routine);
    // The list is global and may hold calls from an earlier test, so it is emptied before the
    // first command.
    g_calls.clear();

    TJournalView* view = Open();
    // A negative row asks for a new transaction, any other row for an edit of that row. The result
    // tells whether a dialog appeared at all.
    auto edit = [&](int row, const char* content) {
        DialogAnswer answer(IDOK, [&](TDialog& d) {
            auto& dialog = static_cast<TTransactionDialogLink&>(d);
            SetWindowTextA(dialog.Content->HWnd, content);
            dialog.UpdateControls();
        });
        TableViewGoTo(view, 1, row);
        ExecuteCommand(view, row < 0 ? cmJournalNew : cmJournalEditDialog, true);
        return answer.Seen;
    };
    // Views count rows from 0 and the hooks from 1. Row 0 is told as 1 and handled by the script,
    // so no dialog opens and "never" is not written. Row 1 is told as 2, opens, and is reported as
    // changed.
    EXPECT_FALSE(edit(0, "never"));
    EXPECT_TRUE(edit(1, "b2"));
    EXPECT_TRUE(edit(-1, "c"));
    // The new transaction has no "edit" entry: EditOperDlg is asked only for an existing one, and
    // AddOper gets number 3 after the save.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"edit 1", "edit 2", "changed 2", "added 3"}));
    EXPECT_EQ(Rows("SELECT MCOMMENT FROM HOZOP ORDER BY NUMINDATE"), (std::vector<std::string>{"a", "b2", "c"}));
}

namespace {

// The typical-operation chooser of a case: it ran one, was cancelled, or
// led on (its No, or no typical operations loaded).
enum class Chooser { Absent, Ran, Cancelled, LedOn };
Chooser g_chooser = Chooser::Absent;
bool ChooseTypicalOperation(TWindowBase*, bool& cancelled)
{
    g_calls.push_back("chooser");
    // The two results make three outcomes: true for Ran, cancelled set for Cancelled, and neither
    // for LedOn, which lets the command go on to the dialog. Absent does not get here, since the
    // test then leaves the hook null.
    cancelled = g_chooser == Chooser::Cancelled;
    return g_chooser == Chooser::Ran;
}

}  // namespace

// A new transaction (131): the AddOperDlg hook first, and its true ends
// the command; then the typical-operation chooser, whose choice or Cancel
// ends it; only then the dialog on a new transaction.
TEST_F(TransactionDialogTest, ANewTransactionAsksTheHookThenTheChooserThenTheDialog)
{
    ScriptHooks hooks;
    hooks.AddFunction("ADDDLG", AddDialogHook, 10);
    hooks.Bind(HookAddOperDlg, "ADDDLG");
    // This hook is global as well, so the value found here is restored after the last case.
    const auto savedChooser = AccountingWindowHooks.AddTransactionByTypicalOperation;
    TJournalView* view = Open();
    using Calls = std::vector<std::string>;
    // Each row lists the calls in the order they must come. The first sets the chooser to Ran
    // although it is not expected to be asked, which shows that the hook's true ends the command
    // before it.
    const struct {
        bool hookHandles;
        Chooser chooser;
        Calls calls;
    } cases[] = {
        {true, Chooser::Ran, {"hook"}},
        {false, Chooser::Ran, {"hook", "chooser"}},
        {false, Chooser::Cancelled, {"hook", "chooser"}},
        {false, Chooser::LedOn, {"hook", "chooser", "dialog"}},
        {false, Chooser::Absent, {"hook", "dialog"}},
    };
    for (const auto& c : cases) {
        g_addHandled = c.hookHandles;
        g_chooser = c.chooser;
        AccountingWindowHooks.AddTransactionByTypicalOperation =
            c.chooser == Chooser::Absent ? nullptr : ChooseTypicalOperation;
        g_calls.clear();
        // The step logs that the dialog opened, and the answer is Cancel. No case therefore writes
        // a record, as the count of 0 at the end confirms.
        DialogAnswer answer(IDCANCEL, [](TDialog&) { g_calls.push_back("dialog"); });
        ExecuteCommand(view, cmJournalNew, true);
        EXPECT_EQ(g_calls, c.calls) << int(c.chooser) << c.hookHandles;
    }
    AccountingWindowHooks.AddTransactionByTypicalOperation = savedChooser;
    EXPECT_TRUE(db_test::Boxes.empty());
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM HOZOP"), std::vector<std::string>{"0"});
}
