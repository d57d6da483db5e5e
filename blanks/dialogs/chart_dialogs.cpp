// The chart element's parameters and titles dialogs.
#include "blanks/dialogs/chart_dialogs.h"

#include <algorithm>
#include <cstring>

#include "blanks/dialogs/element_dialogs.h"
#include "core/list_nodes.h"
#include "core/res_text.h"
#include "ui/dialog_utils.h"
#include "ui/grid_controls.h"
#include "ui/input_fields.h"
#include "ui/list_fields.h"

namespace {

// Builds the chart's two dialogs and lets ExecDialogConfirmed move a packed record through their
// controls. There is no code here that copies field by field, so the order in which controls are
// added has to follow the order of the record's members. The parameters dialog has a control for
// the main title only; its titles button gathers that text and the three titles kept in Record,
// runs the second dialog on them and spreads the result again.
enum : std::uint16_t {
    kTextParams = 10253,
    kTextVariable = 10254,
    kTextMainTitle = 10255,
    kTextTitlesButton = 10256,
    kTextGallery = 10257,
    kTextPointType = 10267,
    kTextGrid = 10275,
    kTextDecimals = 10278,
    kTextStyles = 10279,
    kTextTitles = 10290,
    kTextBottomTitle = 10291,
    kTextLeftTitle = 10292,
    kTextRightTitle = 10293,
    kTextDeclare = 10450,
};

constexpr std::int16_t kParamsHelp = 4103;
constexpr std::uint16_t kTextLimit = 0x00FF;

}  // namespace

// Translates a check box position into a chart style bit: box 1 gives 0x4000. A position outside 0
// to 7 gives 0, which sets no style when it is combined with others.
std::uint32_t ChartStyleBitOfBox(int box)
{
    static constexpr std::uint32_t bits[kChartStyleBoxes] = {0x100, 0x4000, 0x8000, 0x20000,
                                                             0x200000, 0x200, 0x2000, 0x1000};
    return box >= 0 && box < kChartStyleBoxes ? bits[box] : 0;
}

// ------------------------------------------------------------------- titles

TChartTitlesDialog* TChartTitlesDialog::Create(TWindowBase* parent)
{
    return TDialog::CreateBuilt<TChartTitlesDialog>(parent, 34, 10, ResText(kTextTitles).c_str(), bkBottom);
}

bool TChartTitlesDialog::BuildControls()
{
    static constexpr std::uint16_t captions[4] = {kTextMainTitle, kTextBottomTitle, kTextLeftTitle, kTextRightTitle};
    for (int i = 0; i < 4; ++i) {
        Titles[i] = new (std::nothrow) TInputField(this, 2, 2 + 2 * i, 30, 1, kTextLimit);
        if (!AddCaptioned(*this, Titles[i], captions[i]))
            return false;
    }
    return AddStandardButtons(sbOk | sbCancel);
}

bool RunChartTitlesDialog(TWindowBase* parent, TChartTitlesRecord& record)
{
    TChartTitlesDialog* dialog = TChartTitlesDialog::Create(parent);
    return dialog != nullptr && ExecDialogConfirmed(dialog, &record);
}

// --------------------------------------------------------------- parameters

TChartParamsDialog* TChartParamsDialog::Create(TWindowBase* parent, TChartParamsRecord& record)
{
    auto* dialog = TDialog::CreateBuilt<TChartParamsDialog>(parent, 50, 17, ResText(kTextParams).c_str(), bkBottom);
    if (dialog == nullptr)
        return nullptr;
    dialog->HelpContext = kParamsHelp;
    // Keeps a pointer and no copy, so the record must outlive the dialog. It is set only after the
    // controls are built, and OnBarButton tests it for null.
    dialog->Record = &record;
    return dialog;
}

bool TChartParamsDialog::BuildControls()
{
    Variable = new (std::nothrow) TInputField(this, 2, 2, 30, 1, kTextLimit);
    Declare = TComboField::CreateDropDownList(this, 36, 2, ResTextList({10451, 10452, 10453}));
    Title = new (std::nothrow) TInputField(this, 2, 4, 47, 1, kTextLimit);
    Gallery = TComboField::CreateDropDownList(this, 2, 8, ResTextList({10258, 10259, 10260, 10261, 10262, 10263}));
    PointType =
        TComboField::CreateDropDownList(this, 2, 10, ResTextList({10268, 10269, 10270, 10271, 10272, 10273, 10274}));
    // The 32-bit width matches the Decimals member of the packed record; a narrower value would
    // shift Styles and Grid behind it.
    Decimals = TNumberField::CreateRanged(this, 2, 12, 10, 0, 10, false, TNumberField::Width::Bits32);
    Styles = CreateCheckBoxGroup(this, 24, 6,
                                 ResTextList({10280, 10281, 10282, 10283, 10284, 10285, 10286, 10287}),
                                 ResText(kTextStyles).c_str(), false);
    Grid = CreateCheckBoxGroup(this, 2, 14, ResTextList({10276, 10277}), ResText(kTextGrid).c_str(), false);
    // Added in the order of TChartParamsRecord, from Variable to Grid, and not in the order of the
    // screen. The frame caption of the two check box groups was given at creation, so they pass 0
    // here.
    return AddCaptioned(*this, Variable, kTextVariable) && AddCaptioned(*this, Declare, kTextDeclare) &&
           AddCaptioned(*this, Title, kTextMainTitle) && AddCaptioned(*this, Gallery, kTextGallery) &&
           AddCaptioned(*this, PointType, kTextPointType) && AddCaptioned(*this, Decimals, kTextDecimals) &&
           AddCaptioned(*this, Styles, 0) && AddCaptioned(*this, Grid, 0) && AddStandardButtons(sbOk | sbCancel) &&
           AddGridButton(2, 6, 14, 1, ResText(kTextTitlesButton).c_str(), kCmTitles) != nullptr;
}

void TChartParamsDialog::OnBarButton(std::uint16_t& command)
{
    if (command != kCmTitles)
        return TDialog::OnBarButton(command);
    command = 0;
    if (Record == nullptr || Title == nullptr)
        return;
    TChartTitlesRecord titles;
    // The main title is read from its field, because text typed since the dialog opened is not in
    // Record yet.
    const ShortStr main = Title->GetText();
    // Writes the length-prefixed form: "Sales" becomes the byte 5 and five characters. A ShortStr
    // has at most 255 characters, so the text fits behind the length byte.
    titles.Main[0] = static_cast<char>(main.Length());
    std::memcpy(titles.Main + 1, main.View().data(), main.Length());
    std::memcpy(titles.Bottom, Record->Bottom, sizeof titles.Bottom);
    std::memcpy(titles.Left, Record->Left, sizeof titles.Left);
    std::memcpy(titles.Right, Record->Right, sizeof titles.Right);
    if (!RunChartTitlesDialog(this, titles))
        return;
    // The length goes through an unsigned byte because char may be signed: a title of 200
    // characters would otherwise read as -56 and turn into a huge view length.
    Title->SetText(ShortStr(std::string_view(titles.Main + 1, static_cast<std::uint8_t>(titles.Main[0]))));
    Title->NotifyChanged();
    // These three have no control in this dialog, so Record holds them between two uses of the
    // button.
    std::memcpy(Record->Bottom, titles.Bottom, sizeof titles.Bottom);
    std::memcpy(Record->Left, titles.Left, sizeof titles.Left);
    std::memcpy(Record->Right, titles.Right, sizeof titles.Right);
}

bool RunChartParamsDialog(TWindowBase* parent, TChartParamsRecord& record)
{
    TChartParamsDialog* dialog = TChartParamsDialog::Create(parent, record);
    return dialog != nullptr && ExecDialogConfirmed(dialog, &record);
}
