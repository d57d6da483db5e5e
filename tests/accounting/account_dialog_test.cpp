// The account property dialog driven as the user does: titles, enabling,
// editing and adding through the store, a refused OK that keeps the dialog,
// the records-only form, and the question for a pasted account that exists.
#include <gtest/gtest.h>

#include "accounting/account_dialog.h"
#include "accounting/opening_balances.h"
#include "accounting/unit_list.h"
#include "core/res_text.h"
#include "core/text_ops.h"
#include "tests/accounting/journal_fixture.h"
#include "tests/blanks/dialog_answer.h"
#include "tests/ui/window_picture.h"
#include "ui/grid_controls.h"
#include "ui/input_fields.h"
#include "ui/list_fields.h"

using journal_test::ChartJournalTest;

namespace {

// Opens the account dialogs on the fixture's chart and checks the controls, the message boxes and
// the rows that end up in PLSCET. Each test creates a DialogAnswer before the call that shows the
// dialog; its callback inspects and edits the controls, and its button value is the answer given
// to the dialog. The callback runs inside that call, so the stored rows and returned records are
// checked after it. The unit list is shared between tests and is therefore reset around each one.
std::string Title(TDialog& dialog)
{
    char title[256] = {};
    GetWindowTextA(dialog.HWnd, title, sizeof title);
    return title;
}
bool ItemEnabled(TButtonGroup* group, int index) { return IsWindowEnabled(group->ItemHandle(index)) != FALSE; }
bool Enabled(TWindowBase* control) { return IsWindowEnabled(control->HWnd) != FALSE; }

class AccountDialogWindow : public ChartJournalTest {
 protected:
  void SetUp() override
  {
      ChartJournalTest::SetUp();
      // UnitList() is reached without any object of the test, so units entered in one test could
      // otherwise show up in the next.
      ResetUnitList();
  }
  void TearDown() override
  {
      // Undone in the reverse order of SetUp, while the chart that the list was requested with
      // still belongs to a live fixture.
      ResetUnitList();
      ChartJournalTest::TearDown();
  }
  TAccountTables Tables() { return {*chart, *balances, *journal}; }
  // The code also serves as the account's name. Missing parents are created too, so "10/1" brings
  // "10" with it. A failed ASSERT leaves only this helper, not the test that called it.
  void Add(const char* code, std::uint16_t flags)
  {
      TAccountRecord account(code, flags, code);
      ASSERT_TRUE(AddAccountWithParents(*chart, account));
  }
};

}  // namespace

TEST_F(AccountDialogWindow, EditingAGroupRenamesItWithItsSubAccounts)
{
    Add("10/1", 1);
    auto group = chart->FindAccount("10");
    // The answer must exist before EditChartAccount is called, because that call returns only once
    // the dialog has closed.
    DialogAnswer answer(IDOK, [&](TDialog& d) {
        // The cast is valid because the call below opens a TAccountDialog; the callback itself
        // only gets the base type.
        auto& dialog = static_cast<TAccountDialog&>(d);
        EXPECT_EQ(Title(d), LoadResString(14398).Str());
        EXPECT_EQ(d.HelpContext, 421);
        EXPECT_FALSE(dialog.Request.ReadOnly);
        // A group of type 1: no netting; quantities it lacks cannot be set.
        EXPECT_FALSE(ItemEnabled(dialog.Flags, 1));
        EXPECT_FALSE(ItemEnabled(dialog.Flags, 0));
        EXPECT_FALSE(Enabled(dialog.PriceType));
        EXPECT_TRUE(ItemEnabled(dialog.Type, 0));
        SaveDialogPictureIfAsked(d.HWnd, "account_dialog.bmp");
        // Only the group's own code is edited. The row check below then expects "10/1" to have
        // become "11/1" as well.
        dialog.Code->SetText(ShortStr("11"));
    });
    EXPECT_TRUE(EditChartAccount(nullptr, Tables(), group.get(), nullptr, "", 3, true));
    // Without this check a callback that never ran would skip all its expectations unnoticed.
    EXPECT_TRUE(answer.Seen);
    EXPECT_EQ(Rows("SELECT MCOD FROM PLSCET ORDER BY MCOD"), (std::vector<std::string>{"11", "11/1"}));
}

TEST_F(AccountDialogWindow, AddingBelowALevelTakesTheParentsType)
{
    Add("60", 2);
    DialogAnswer answer(IDOK, [&](TDialog& d) {
        auto& dialog = static_cast<TAccountDialog&>(d);
        EXPECT_EQ(Title(d), LoadResString(14399).Str());
        EXPECT_FALSE(ItemEnabled(dialog.Type, 0));  // the parent is passive
        EXPECT_TRUE(ItemEnabled(dialog.Type, 1));
        EXPECT_EQ(dialog.Type->GetData(), 2);
        // Only the last level is entered; with the "60/" passed to EditChartAccount it makes the
        // stored code "60/7".
        dialog.Code->SetText(ShortStr("7"));
        dialog.Name->SetText(ShortStr("Поставщик"));
    });
    EXPECT_TRUE(EditChartAccount(nullptr, Tables(), nullptr, nullptr, "60/", 2, false));
    // Once it has a sub-account, "60" is expected to carry 18, its original 2 with 16 added, while
    // the new account has the plain 2 taken from its parent.
    EXPECT_EQ(Rows("SELECT MCOD, MFLAGS FROM PLSCET ORDER BY MCOD"),
              (std::vector<std::string>{"60|18", "60/7|2"}));
}

TEST_F(AccountDialogWindow, ARefusedStoreKeepsTheDialogOpen)
{
    Add("20", 1);
    auto account = chart->FindAccount("20");
    bool stillOpen = false;
    DialogAnswer answer(IDOK, [&](TDialog& d) {
        static_cast<TAccountDialog&>(d).Code->SetText(ShortStr(""));
        // The OK below is refused (14414); the helper then cancels.
        PostMessageA(d.HWnd, WM_NULL, 0, 0);
        stillOpen = true;
    });
    EXPECT_FALSE(EditChartAccount(nullptr, Tables(), account.get(), nullptr, "", 3, false));
    EXPECT_TRUE(stillOpen);
    // An ASSERT, because the next line indexes the first box.
    ASSERT_EQ(db_test::Boxes.size(), 1u);
    EXPECT_EQ(db_test::Boxes[0].Text, LoadResString(14414).Str());
    // The original code is still stored, so the refused edit left no trace in the table.
    EXPECT_EQ(Rows("SELECT MCOD FROM PLSCET"), (std::vector<std::string>{"20"}));
}

// Leaving the code field for another field checks the level at once: an
// empty one is 14414, one the rules refuse 15208 with the code; a good one
// says nothing.
TEST_F(AccountDialogWindow, LeavingTheCodeFieldChecksItsLevel)
{
    Add("60/1", 2);
    struct Case {
      const char* text;
      // The text of the expected message box; empty means that no box may appear.
      std::string box;
    } const cases[] = {
        {"", LoadResString(14414).Str()},
        {" 5", FormatShort1(LoadResString(15208), ShortStr("60/ 5")).Str()},
        {"7", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Boxes collects across dialogs, so each case starts from an empty list for its count to
        // hold.
        db_test::Boxes.clear();
        // Answering with Cancel keeps the check made by OK out of the result, so a recorded box
        // comes from leaving the field.
        DialogAnswer answer(IDCANCEL, [&](TDialog& d) {
            auto& dialog = static_cast<TAccountDialog&>(d);
            // The code field must hold the focus first, or moving to the name field would not
            // count as leaving it.
            SetFocus(dialog.Code->HWnd);
            SetWindowTextA(dialog.Code->HWnd, c.text);
            SetFocus(dialog.Name->HWnd);
        });
        EXPECT_FALSE(EditChartAccount(nullptr, Tables(), nullptr, nullptr, "60/", 2, false));
        EXPECT_TRUE(answer.Seen);
        if (c.box.empty()) {
            EXPECT_TRUE(db_test::Boxes.empty());
        } else {
            ASSERT_EQ(db_test::Boxes.size(), 1u);
            EXPECT_EQ(db_test::Boxes[0].Text, c.box);
        }
    }
    db_test::Boxes.clear();
    // Both rows come from Add at the start; none of the cancelled dialogs stored anything, not
    // even the valid "7".
    EXPECT_EQ(Rows("SELECT MCOD FROM PLSCET ORDER BY MCOD"), (std::vector<std::string>{"60", "60/1"}));
}

TEST_F(AccountDialogWindow, TheRecordsOnlyFormWritesTheEditedValuesBack)
{
    TAccountRecord account("41", 1, "Товары");
    TBalanceRecord balance;
    // Requests the list for this chart first; the later UnitList() call without an argument reads
    // the list that the dialog has updated.
    ASSERT_NE(UnitList(chart.get()), nullptr);
    DialogAnswer answer(IDOK, [&](TDialog& d) {
        auto& dialog = static_cast<TAccountDialog&>(d);
        EXPECT_EQ(Title(d), LoadResString(14372).Str());
        dialog.Flags->SetData(kDialogQuantities);
        // Called after the flag is set from code, so that the unit field is enabled before a unit
        // is put into it.
        dialog.UpdateControls();
        EXPECT_TRUE(Enabled(dialog.Unit));
        SetWindowTextA(dialog.Unit->HWnd, "kg");
        dialog.PriceType->SetData(1);
    });
    EXPECT_TRUE(EditAccountDialog(nullptr, account, &balance));
    // The quantities flag is added while the account's original type, 1, is kept.
    EXPECT_EQ(account.Flags, kAccountQuantities | 1);
    EXPECT_EQ(account.Unit.View(), "kg");
    EXPECT_EQ(account.PriceType, 1);
    // Nothing set this on the record directly; it follows from the quantities flag chosen in the
    // dialog.
    EXPECT_EQ(balance.Kind, kBalanceQuantity);
    // A unit that was typed in joins the list and is remembered as the last one used.
    EXPECT_EQ(UnitNames(), (std::vector<std::string>{"kg"}));
    EXPECT_EQ(UnitList()->LastUnit, "kg");
    // This form changes only the records passed in, so the chart's table stays empty.
    EXPECT_TRUE(Rows("SELECT MCOD FROM PLSCET").empty());
}

TEST_F(AccountDialogWindow, APastedAccountThatExistsIsReplacedSkippedOrEdited)
{
    Add("41", 1);
    // Each choice is used both as the button that closes the dialog and as the result the function
    // must return.
    for (int choice : {kExistingReplace, kExistingSkip, kExistingEdit}) {
        DialogAnswer answer(choice, [&](TDialog& d) {
            EXPECT_EQ(Title(d), LoadResString(12000).Str());
            if (choice == kExistingEdit)
                SaveDialogPictureIfAsked(d.HWnd, "existing_account.bmp");
        });
        EXPECT_EQ(AskExistingAccountDialog(nullptr, *chart->FindAccount("41")), choice);
    }
    // Cancelling gives 0, apart from the three choices. There is nothing to inspect in the dialog,
    // so no callback is passed.
    DialogAnswer cancel(IDCANCEL, nullptr);
    EXPECT_EQ(AskExistingAccountDialog(nullptr, *chart->FindAccount("41")), 0);
}
