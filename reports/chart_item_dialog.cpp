// The series dialog.
#include "reports/chart_item_dialog.h"

#include <algorithm>
#include <new>
#include <string>

#include "core/list_nodes.h"
#include "core/res_text.h"
#include "reports/account_chooser.h"
#include "ui/dialog.h"
#include "ui/dialog_utils.h"
#include "ui/grid_controls.h"
#include "ui/input_fields.h"
#include "ui/list_fields.h"

// The button handler calls this for every account it needs. An empty function counts as a
// cancelled choice there, so nothing is appended.
std::function<bool(TWindowBase *, ShortStr &)> ChartSeriesAccountPicker = [](TWindowBase *parent, ShortStr &code) {
    return SelectAccountDialog(parent, LoadResString(14422), code, 0);
};
std::function<void(TDialog &)> ChartItemDialogShownHook;

namespace {

// The three kind texts must keep consecutive ids in the order of the kind values 0 to 2, since
// BuildControls reaches them by adding 1 and 2 to the first.
enum : std::uint16_t {
    kTextName = 14405,
    kTextFirstKind = 14696, // always, switched off, when not zero
    kTextKind = 14699,
    kTextExpression = 14700,
    kTextNewSeries = 14701,
    kTextEditSeries = 14702,
    kTextFunctions = 10157,
    kTextOperators = 14592,
    kTextAccount = 14372,
};
constexpr int kNameMax = 20, kExpressionMax = 127, kAccountCodeMax = 51;

// The function buttons: the script function's name and whether it takes an
// account, by command - 5000.
constexpr struct {
    // The loaded text is both the button's caption and the name written into the expression.
    std::uint16_t Text;
    // True makes the button ask for an account and close the parenthesis; false leaves the call
    // open after "(" for the user to go on.
    bool Account;
} kFunctions[] = {
    {17002, true},  {17004, true},  {17000, true},  {17008, true},  {17010, true},  {17006, true},
    {17003, true},  {17005, true},  {17001, true},  {17009, true},  {17011, true},  {17007, true},
    {17018, false}, {17041, false}, {17039, false}, {17040, false}, {17038, false}, {17037, false},
};
constexpr const char *kOperators[] = {"+", "-", "*", "/", "%", ",", "(", ")"};

// Works on the item by reference and writes to it in EndModal on OK only, so a cancelled dialog
// leaves it as it was.
class TChartItemDialog : public TDialog {
public:
    TChartItemDialog(TWindowBase *parent, const char *templateName, int width, int height, const char *title,
                     std::uint8_t barKind, TChartItem &item)
        : TDialog(parent, templateName, width, height, title, barKind), Item(item)
    {
        HelpContext = 2008;
    }

    // Must outlive the dialog; RunChartItemDialog passes a local copy that lives until the dialog
    // has ended.
    TChartItem &Item; // what the dialog shows, then what OK took
    TInputField *Name = nullptr, *Expression = nullptr;
    TComboField *Kind = nullptr;

    bool BuildControls() override
    {
        Name = new (std::nothrow) TInputField(this, 2, 2, kNameMax, 1, kNameMax);
        Kind = TComboField::CreateDropDownList(this, 26, 2, ResTextList({kTextFirstKind, kTextFirstKind + 1,
                                                                         kTextFirstKind + 2}));
        Expression = new (std::nothrow) TInputField(this, 2, 5, 65, 1, kExpressionMax);
        auto *functions = TGroupFrame::Create(this, ResText(kTextFunctions).c_str(), 2, 7, 52, 8);
        // Wide enough for its caption, with the buttons in its middle.
        auto *operators = TGroupFrame::Create(this, ResText(kTextOperators).c_str(), 55, 7, 15, 8);
        // The allocations above do not throw, so all the pointers are tested here before the first
        // control is added.
        if (!Name || !Kind || !Expression || !functions || !operators || !AddControl(Name, ResText(kTextName).c_str()) ||
            !AddControl(Kind, ResText(kTextKind).c_str()) || !AddControl(Expression, ResText(kTextExpression).c_str()) ||
            !AddControl(functions, nullptr) || !AddControl(operators, nullptr))
            return false;
        // The index in kFunctions gives both the place and the command, in columns of six. Entry
        // 13 stands in the third column, x = 3 + 2 * 17 = 37, second row, y = 9, and sends command
        // 5013.
        for (int i = 0; i < int(std::size(kFunctions)); ++i) {
            std::string caption = ResText(kFunctions[i].Text);
            // Short names are padded to six characters; longer ones stay whole.
            caption.resize(std::max<std::size_t>(caption.size(), 6), ' ');
            if (!AddGridButton(3 + (i / 6) * 17, 8 + i % 6, 16, 1, caption.c_str(),
                               std::uint16_t(kCmSeriesFunction + i)))
                return false;
        }
        // Two columns of four: entry 5, the comma, comes at x = 63, y = 9 with command 5105.
        for (int i = 0; i < int(std::size(kOperators)); ++i)
            if (!AddGridButton(57 + (i / 4) * 6, 8 + i % 4, 5, 1, kOperators[i], std::uint16_t(kCmSeriesOperator + i)))
                return false;
        return AddGridButton(57, 13, 11, 1, (ResText(kTextAccount) + "...").c_str(), kCmSeriesAccount) &&
               AddStandardButtons(sbOk | sbCancel);
    }
    void SetupControls() override
    {
        TDialog::SetupControls();
        Name->SetText(ShortStr(Item.Name));
        // The list has three entries, so a greater stored kind is shown as the last one.
        std::uint16_t kind = std::min<std::uint16_t>(Item.Kind, 2);
        Kind->TransferData(&kind, tdSetData);
        Expression->SetText(ShortStr(Item.Expression));
        if (ChartItemDialogShownHook)
            ChartItemDialogShownHook(*this);
    }
    // Turns a command into the text to append. The dialog's own commands end with command set to
    // 0, even when the account choice was cancelled; others go to the base class untouched.
    void OnBarButton(std::uint16_t &command) override
    {
        std::string text;
        if (command >= kCmSeriesFunction && command < kCmSeriesFunction + std::size(kFunctions)) {
            const auto &function = kFunctions[command - kCmSeriesFunction];
            // A function F with account 50 becomes F("50"). If the choice is cancelled the text is
            // cleared, so no half-written call gets into the expression.
            text = ResText(function.Text) + "(";
            if (function.Account) {
                ShortStr code;
                if (!ChartSeriesAccountPicker || !ChartSeriesAccountPicker(this, code))
                    text.clear();
                else
                    text += "\"" + code.Str() + "\")";
            }
        } else if (command >= kCmSeriesOperator && command < kCmSeriesOperator + std::size(kOperators)) {
            text = kOperators[command - kCmSeriesOperator];
        } else if (command == kCmSeriesAccount) {
            ShortStr code;
            if (ChartSeriesAccountPicker && ChartSeriesAccountPicker(this, code))
                text = "\"" + code.Str().substr(0, kAccountCodeMax) + "\"";
        } else {
            TDialog::OnBarButton(command);
            return;
        }
        command = 0;
        if (!text.empty())
            Append(text);
    }
    // Appends at the end of the expression and leaves the caret there.
    void Append(const std::string &text)
    {
        std::string expression = Expression->GetText().Str() + text;
        // What goes past the limit is dropped from the end: 125 characters and a text of four keep
        // only the first two of the four.
        expression.resize(std::min<std::size_t>(expression.size(), kExpressionMax));
        Expression->SetText(ShortStr(expression));
        // SetFocus with a null handle would take the keyboard focus from every window, so a field
        // without a window is passed over.
        if (Expression->HWnd)
            SetFocus(Expression->HWnd);
        Expression->SetCaret(int(expression.size()));
    }
    void EndModal(int result) override
    {
        // The fields are read before the base class ends the dialog, and only when OK closes a
        // dialog that has its window.
        if (HWnd && result == IDOK) {
            Item.Name = Name->GetText().Str();
            Item.Expression = Expression->GetText().Str();
            std::uint16_t kind = 0;
            Kind->TransferData(&kind, tdGetData);
            Item.Kind = std::uint8_t(kind);
        }
        TDialog::EndModal(result);
    }
};

} // namespace

bool RunChartItemDialog(TWindowBase *parent, TChartDefinition &definition, TChartItem *item)
{
    // The dialog edits this copy. A new series starts with the kind kWhenNotZero and joins the
    // definition only after OK.
    TChartItem edited;
    if (item)
        edited = *item;
    else
        edited.Kind = TChartItem::kWhenNotZero;
    auto *dialog = TDialog::CreateBuilt<TChartItemDialog>(
        parent, 30, 5, ResText(item ? kTextEditSeries : kTextNewSeries).c_str(), bkBottom, edited);
    if (!dialog || !ExecDialogConfirmed(dialog, nullptr))
        return false;
    if (!item) {
        definition.Items.push_back(std::move(edited));
        return true;
    }
    // OK without a change returns false like Cancel, so the caller does not take the chart for
    // changed.
    if (item->Name == edited.Name && item->Expression == edited.Expression && item->Kind == edited.Kind)
        return false;
    *item = std::move(edited);
    return true;
}
