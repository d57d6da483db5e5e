// In-place editing of accounts and opening balances in the chart window.
#include "reports/chart_cell_editors.h"

#include <windows.h>

#include <memory>
#include <new>
#include <string>
#include <string_view>

#include "accounting/account_dialog.h"
#include "accounting/balance_edit.h"
#include "accounting/balance_totals_cache.h"
#include "accounting/chart_of_accounts.h"
#include "accounting/code_hierarchy.h"
#include "accounting/money.h"
#include "accounting/opening_balances.h"
#include "accounting/program_tables.h"
#include "core/res_text.h"
#include "core/text_ops.h"
#include "reports/chart_of_accounts_view.h"
#include "ui/overlay_editors.h"

namespace {

constexpr std::uint16_t kTextChoiceKey = 15030;  // "~0".."~3": the choices' keys
constexpr std::uint16_t kTypeTexts = 14006;      // 14006 to 14009: types 0 to 3
constexpr std::uint16_t kTextEmptyCode = 14414;
// Indexed by the kind's choice number, which is why the text numbers do not ascend: choice 1 is
// quantities, choice 2 fixed price.
constexpr std::uint16_t kQuantityKindTexts[3] = {14010, 14013, 14012};  // none, quantities, fixed price
// Text items hold one character less than their size.
constexpr int kCodeItemSize = 51, kNameItemSize = 201, kUnitItemSize = 4;
constexpr double kSumLimit = 1e15;
constexpr std::string_view kCodeRefusedChars = "/\"'*\\|";
enum : int { kCodeColumn = 0, kNameColumn = 1, kTypeColumn = 2, kKindColumn = 3, kUnitColumn = 4 };

bool ProgramTablesOpen() { return PlScetTable && PlOstTable && HozOpTable; }
// Dereferences all three tables, so ProgramTablesOpen has to be tested first, as the pages do in
// both BuildItems and StoreData.
TAccountTables ProgramAccountTables() { return TAccountTables{*PlScetTable, *PlOstTable, *HozOpTable}; }

// The account of a stored row, read afresh from the chart.
std::unique_ptr<TAccountRecord> RowAccount(TChartOfAccountsView* view, int row)
{
    // Answers null for a row without an item, a closed chart or a code no longer found; callers
    // must test it.
    const TAccountRow* item = view->RowAt(row);
    if (!item || !PlScetTable)
        return nullptr;
    std::unique_ptr<TAccountRecord> account = FindAccountInTable(*PlScetTable, item->Code.View());
    if (account)
        account->Table = PlScetTable;
    return account;
}

// Common base of the two record pages behind the grid's cells. Loading and building controls
// merely succeed here, since the derived pages read their record and create their items in
// BuildItems.
class TChartPage : public TItemPage {
 public:
    TChartPage(TChartOfAccountsView* view, int row) : View(view), Row(row) {}
    TChartOfAccountsView* View;
    int Row;
    bool LoadData() override { return true; }
    bool BuildControls() override { return true; }
    ShortStr Title(bool) override { return ShortStr(); }

 protected:
    void Disable()
    {
        // Slots may be empty, such as the unit's when that column is hidden, hence the null test.
        for (TFieldItem* item : Items)
            if (item)
                item->Enabled = 0;
    }
};

// ---- accounts ---------------------------------------------------------------------

class TAccountCellPage : public TChartPage {
 public:
    // When adding, no row is read: Account stays null and Edit.Begin receives null in its place.
    TAccountCellPage(TChartOfAccountsView* view, int row, bool adding) : TChartPage(view, row), Adding(adding) {}
    bool Adding;
    std::unique_ptr<TAccountRecord> Account;
    TChartAccountEdit Edit;

    bool BuildItems() override;
    bool StoreData() override;
};

bool TAccountCellPage::BuildItems()
{
    if (!ProgramTablesOpen())
        return false;
    bool group = false;
    if (!Adding) {
        Account = RowAccount(View, Row);
        if (!Account)
            return false;
        group = (Account->Flags & kAccountGroup) != 0;
    }
    // Accounts below a level carry its code in front: inside "41" the prefix is "41/", at the top
    // it is empty.
    const std::string prefix = View->AtTop || View->CurrentCode.Empty() ? std::string() : View->CurrentCode.Str() + "/";
    // Begin must come before the items are made, as it prepares the request whose data fills them.
    // StoreData later writes into the same request.
    const bool writable = Edit.Begin(View, ProgramAccountTables(), Account.get(), nullptr, prefix, View->TypeFilter);
    const TAccountDialogData& data = Edit.Request.Data;

    auto* code = new TTextItem(kCodeColumn, -1, kCodeItemSize);
    // With the prefix "41/" this is 3, the position just after the slash.
    code->TextStart = Edit.Request.LevelPrefix.Length();
    code->SetText(data.Code);
    code->EmptyMessage = kTextEmptyCode;
    auto* name = new TTextItem(kNameColumn, -1, kNameItemSize);
    name->SetText(data.Name);
    auto* type = new TChoiceItem(kTypeColumn, -1, 4);
    for (std::uint16_t i = 0; i < 4; ++i)
        type->AddOption(LoadResString(std::uint16_t(kTextChoiceKey + i)), LoadResString(std::uint16_t(kTypeTexts + i)));
    type->Selected = data.Type;
    auto* kind = new TChoiceItem(kKindColumn, -1, 3);
    for (std::uint16_t i = 0; i < 3; ++i)
        kind->AddOption(LoadResString(std::uint16_t(kTextChoiceKey + i)), LoadResString(kQuantityKindTexts[i]));
    // No quantities flag gives choice 0; with the flag, price type 1 gives choice 2 and any other
    // gives 1. StoreData reverses this.
    kind->Selected = !(data.Flags & kDialogQuantities) ? 0 : data.PriceType == 1 ? 2 : 1;
    // A group's kind is locked, and StoreData skips a disabled kind, so the group's flags and
    // price type stay as loaded.
    kind->Enabled = group ? 0 : 1;
    Items[0] = code;
    Items[1] = name;
    Items[2] = type;
    Items[3] = kind;
    // Without the unit column the slot stays empty, and StoreData then leaves the loaded unit
    // alone.
    if (View->ShowUnit) {
        auto* unit = new TTextItem(kUnitColumn, -1, kUnitItemSize);
        unit->SetText(data.Unit);
        unit->Enabled = group ? 0 : 1;
        Items[4] = unit;
    }
    // The items are still built for a record that cannot be written, so its values show but every
    // cell is disabled.
    if (!writable)
        Disable();
    return true;
}

bool TAccountCellPage::StoreData()
{
    TAccountStoreRequest& request = Edit.Request;
    // The tables are tested again because they are dereferenced anew here, some time after
    // BuildItems saw them open.
    if (request.ReadOnly || !ProgramTablesOpen())
        return false;
    // A reference into the request: what is written here is what StoreAccountDialog receives.
    TAccountDialogData& data = request.Data;
    data.Code = TrimShort(static_cast<TTextItem*>(Items[0])->Text);
    data.Name = static_cast<TTextItem*>(Items[1])->Text;
    data.Type = static_cast<TChoiceItem*>(Items[2])->Selected;
    const std::uint16_t kind = static_cast<TChoiceItem*>(Items[3])->Selected;
    // Choice 2 sets the quantities flag and price type 1, choice 1 the flag and type 0, choice 0
    // clears both.
    if (Items[3]->Enabled) {
        data.Flags = std::uint16_t(kind != 0 ? data.Flags | kDialogQuantities : data.Flags & ~kDialogQuantities);
        data.PriceType = kind == 2 ? 1 : 0;
    }
    if (Items[4])
        data.Unit = static_cast<TTextItem*>(Items[4])->Text;
    const TAccountStoreResult result = StoreAccountDialog(View, ProgramAccountTables(), request);
    // A refusal leaves the totals and the grid's rows as they were.
    if (result == TAccountStoreResult::Refused)
        return false;
    InvalidateBalanceTotals();  // codes may have moved
    TableViewReload(View);
    // The reload may change row numbers, so the stored account is found again by its code. Other
    // results that are not refusals reload without this search.
    if (result == TAccountStoreResult::Stored)
        AccountTreeFindRow(View, data.Code);
    return true;
}

// ---- opening balances -------------------------------------------------------------

// The balance record's cells: the sum stands in a balance column of the
// grid, the others are kept with it unseen; a two-sided account shown in
// both balance columns also gets the other side's cell.
enum : int {
  kCellCaption = 0,
  kCellSum = 1,
  kCellSide = 2,
  kCellUnit = 3,
  kCellPrice = 4,
  kCellQuantity = 5,
  kCellPriceKind = 6,
  kCellOtherSide = 7,
};
constexpr int kUnseen = -1;
constexpr int kCaptionItemSize = 251;
constexpr double kQuantityLimit = 99999999999999.0;

// Edits one account's opening balance. BuildItems keeps the balance as loaded, picks the column
// for the sum and fills the cells; StoreData nets the cells back into one record and compares its
// sum with the loaded one.
class TBalanceCellPage : public TChartPage {
 public:
    using TChartPage::TChartPage;
    std::unique_ptr<TAccountRecord> Account;
    TChartBalanceEdit Edit;
    TBalanceEditData Loaded;
    // The side (0 debit, 1 credit) of the sum's column and the other cell's.
    std::uint16_t SumSide = 0;

    bool BuildItems() override;
    bool StoreData() override;
    // Copies the data record into the cells, and the cells back into one.
    void TransferToCells(const TBalanceEditData& data);
    TBalanceEditData TransferFromCells();

 private:
    // These accessors cast without a check, so the slot has to hold the item type BuildItems put
    // there. The other side's slot may be empty and must be tested first.
    Money& Currency(int slot) { return static_cast<TCurrencyItem*>(Items[size_t(slot)])->Value; }
    double& Real(int slot) { return static_cast<TRealItem*>(Items[size_t(slot)])->Value; }
    std::uint16_t& Word(int slot) { return static_cast<TWordItem*>(Items[size_t(slot)])->Value; }
};

bool TBalanceCellPage::BuildItems()
{
    if (!ProgramTablesOpen())
        return false;
    Account = RowAccount(View, Row);
    // A group's balance is the sum of its accounts'.
    if (!Account || (Account->Flags & kAccountGroup))
        return false;
    // Begin has to run first, because the next step reads the balance through Edit.Balance.
    const bool writable = Edit.Begin(View, ProgramAccountTables(), *Account);
    FillBalanceEditData(*Account, *Edit.Balance, Loaded);
    const bool debitShown = View->ShowsDebit(), creditShown = View->ShowsCredit();
    if (!debitShown && !creditShown)
        return false;
    // The view places the sum columns (after a quantity column when shown).
    const int debitColumn = View->DebitColumn();
    const int creditColumn = View->CreditColumn();
    // Both columns shown: an active account, and a two-sided one whose
    // balance is not on the credit, in the debit; one shown: that one.
    const int type = AccountType(*Account);
    const bool onDebit =
        debitShown && (!creditShown || type == 1 || ((type == 0 || type == 3) && Loaded.Side == 0));
    // With both columns shown, type 2 always lands on the credit, while types 0 and 3 follow the
    // loaded side. With only the debit shown the sum goes there even for type 2.
    SumSide = onDebit ? 0 : 1;
    Items[kCellCaption] = new TTextItem(kUnseen, kUnseen, kCaptionItemSize);
    const auto decimals = static_cast<std::uint8_t>(MoneyDecimals());
    Items[kCellSum] = new TCurrencyItem(onDebit ? debitColumn : creditColumn, kUnseen, 23, decimals, -kSumLimit,
                                        kSumLimit, 0, true);
    Items[kCellSide] = new TWordItem(kUnseen, kUnseen);
    Items[kCellUnit] = new TTextItem(kUnseen, kUnseen, kUnitItemSize);
    Items[kCellPrice] = new TRealItem(kUnseen, kUnseen, 23, decimals, -kSumLimit, kSumLimit, 0, true);
    Items[kCellQuantity] = new TRealItem(kUnseen, kUnseen, 23, 255, -kQuantityLimit, kQuantityLimit, 0, true);
    Items[kCellPriceKind] = new TWordItem(kUnseen, kUnseen);
    // This slot stays empty in every other case, and both transfer methods take its presence as
    // the sign that two cells are in use.
    if (debitShown && creditShown && AccountIsTwoSided(*Account))
        Items[kCellOtherSide] = new TCurrencyItem(onDebit ? creditColumn : debitColumn, kUnseen, 23, decimals,
                                                  -kSumLimit, kSumLimit, 0, true);
    // Must follow the choice of SumSide and the creation of the other side's cell, since the
    // transfer depends on both.
    TransferToCells(Loaded);
    if (!writable)
        Disable();
    return true;
}

void TBalanceCellPage::TransferToCells(const TBalanceEditData& data)
{
    // With a single cell, a sum of 500 on side 1 shown in the debit column appears as -500.
    static_cast<TTextItem*>(Items[kCellCaption])->SetText(data.Caption);
    // The sum as its column's side counts it; the other side's cell empty.
    Currency(kCellSum) = data.Side == SumSide ? data.Sum : -data.Sum;
    // With two cells neither needs a minus sign to show the side: for SumSide 1, a credit of 300
    // puts 300 in the sum's cell and 0 in the other.
    if (Items[kCellOtherSide]) {
        Currency(kCellSum) = data.Side == SumSide ? data.Sum : 0;
        Currency(kCellOtherSide) = data.Side == SumSide ? 0 : data.Sum;
    }
    Word(kCellSide) = data.Side;
    static_cast<TTextItem*>(Items[kCellUnit])->SetText(data.Unit);
    Real(kCellPrice) = data.Price;
    Real(kCellQuantity) = data.Quantity;
    Word(kCellPriceKind) = data.PriceKind;
}

TBalanceEditData TBalanceCellPage::TransferFromCells()
{
    TBalanceEditData data;
    data.Caption = static_cast<TTextItem*>(Items[kCellCaption])->Text;
    // The cells net to one side: the debit counts up, the credit down.
    Money debit = SumSide == 0 ? Currency(kCellSum) : -Currency(kCellSum);
    // The other cell counts against the sum's: 500 in the debit and 200 in the credit leave 300,
    // whichever of the two is the sum's cell.
    if (Items[kCellOtherSide])
        debit += SumSide == 0 ? -Currency(kCellOtherSide) : Currency(kCellOtherSide);
    // The sign of the net picks the side and the sum is kept positive: -300 becomes 300 on side 1.
    // A net of zero goes to side 0.
    if (AccountIsTwoSided(*Account) || Items[kCellOtherSide]) {
        data.Side = debit < 0 ? 1 : 0;
        data.Sum = debit < 0 ? -debit : debit;
    } else {
        // A one-sided account keeps its side; a sum typed against it is
        // negative there.
        data.Side = Word(kCellSide);
        // For an account on side 1, 50 typed into the debit column gives a sum of -50, the reverse
        // of how TransferToCells shows it.
        data.Sum = data.Side == 0 ? debit : -debit;
    }
    data.Unit = static_cast<TTextItem*>(Items[kCellUnit])->Text;
    data.Price = Real(kCellPrice);
    data.Quantity = Real(kCellQuantity);
    data.PriceKind = Word(kCellPriceKind);
    return data;
}

bool TBalanceCellPage::StoreData()
{
    if (Edit.Save.ReadOnly || !ProgramTablesOpen())
        return false;
    TBalanceEditData data = TransferFromCells();
    // Price and quantity are unseen here, so a newly typed sum may no longer agree with them. The
    // checks run only for an account with quantities, and all three amounts are copied back from
    // them before saving.
    if (data.Sum != Loaded.Sum && (Account->Flags & kAccountQuantities)) {
        TAmountFields fields;
        fields.Sum = data.Sum;
        fields.Quantity = data.Quantity;
        fields.Price = data.Price;
        fields.SumChanged = true;
        fields.FixedPrice = data.PriceKind == 1;
        bool sumTyped = true;
        RunAmountChecks(fields, sumTyped);
        data.Sum = fields.Sum;
        data.Quantity = fields.Quantity;
        data.Price = fields.Price;
    }
    const TBalanceSaveResult result = SaveBalanceEdit(View, ProgramAccountTables(), Edit.Save, data);
    if (result == TBalanceSaveResult::Refused)
        return false;
    // Only a real save drops the totals and reloads. Any other answer except a refusal still
    // returns true but leaves the grid alone.
    if (result == TBalanceSaveResult::Saved) {
        InvalidateBalanceTotals();  // the grid shows the sum just written
        TableViewReload(View);
    }
    return true;
}

class TBalanceCellEditor : public TViewCellEditor {
 public:
    explicit TBalanceCellEditor(TChartOfAccountsView* view) : TViewCellEditor(view), Chart(view) {}
    TChartOfAccountsView* Chart;
    void BuildRecordEdit() override
    {
        // The old page is disposed of before the pointer is replaced. An appended row has no
        // account yet and therefore no balance page.
        DisposeObject(RecordEdit);
        RecordEdit = Appending ? nullptr : AttachBalancePage(Chart, Row);
    }
};

}  // namespace

TAccountCellEditor::TAccountCellEditor(TChartOfAccountsView* view) : TViewCellEditor(view), Chart(view)
{
    Options = ceMoveOnAfterEnter | ceStoreOnLeave | ceStoreBeforeRowKeys;
    Options2 = 0;
}

void TAccountCellEditor::AfterControlCreated()
{
    // The code stands out, and what would break a code path or a script
    // string cannot be typed into it.
    auto* text = Column == kCodeColumn ? dynamic_cast<TTextOverlayEditor*>(Editor) : nullptr;
    // Null for the other columns, and also when the code cell's overlay is not a text editor.
    if (!text)
        return;
    text->SetBackColor(GetSysColor(COLOR_BTNFACE));
    // The false makes this a list of characters to refuse. A typed "/" would read as a level
    // separator, the same one BuildItems puts after the current code.
    text->SetAllowedChars(kCodeRefusedChars, false);
}

void TAccountCellEditor::BuildRecordEdit()
{
    DisposeObject(RecordEdit);
    // Appending becomes the page's Adding flag, which keeps BuildItems from looking for an account
    // on a row that has none.
    RecordEdit = TItemPage::Create<TAccountCellPage>(0, nullptr, Chart, Row, Appending);
}

TDialogLink* AttachBalancePage(TChartOfAccountsView* view, int row)
{
    return TItemPage::Create<TBalanceCellPage>(0, nullptr, view, row);
}

TViewCellEditor* CreateBalanceCellEditor(TChartOfAccountsView* view)
{
    return new (std::nothrow) TBalanceCellEditor(view);
}

TViewCellEditor* CreateChartCellEditor(TChartOfAccountsView* view)
{
    // Null means the view gets no in-place editor: editing is switched off, the mode is neither of
    // the two below, or the allocation failed.
    if (!view->InPlaceEditing())
        return nullptr;
    if (view->Mode == kChartMode)
        return new (std::nothrow) TAccountCellEditor(view);
    if (view->Mode == kOpeningBalancesMode)
        return CreateBalanceCellEditor(view);
    return nullptr;
}

void EditChartCell(TChartOfAccountsView* view, int column)
{
    // A view without an editor ignores the request.
    if (!view->CellEditor)
        return;
    // Rows count from zero, so with 12 rows a current row of 12 is already past the last. There a
    // new account is begun, in the code column whatever column was asked for.
    if (view->CurRow >= view->RowCount()) {
        view->CellEditor->Edit(kCodeColumn, -1, false, false, true, true);
        return;
    }
    view->CellEditor->BeginAt(column, -1, false, false);
}
