// The export option dialogs.
#include "blanks/dialogs/export_option_dialogs.h"

#include <algorithm>

#include "core/list_nodes.h"
#include "core/res_text.h"
#include "core/text_ops.h"
#include "ui/dialog_utils.h"
#include "ui/grid_controls.h"
#include "ui/input_fields.h"
#include "ui/list_fields.h"

namespace {

// Asks for the options of a blank export in two small modal dialogs and turns the control values
// into results. Each Ask function creates its dialog, hands it a record to edit and reads the
// record back. When no dialog can be created, the graphics question falls back to the given item
// and the picture question returns false.
enum : std::uint16_t {
    kTextConversionTitle = 10142,
    kTextPseudoGraphics = 10143,
    kTextReplace = 10144,
    kTextNone = 10145,
    kTextExportTitle = 10326,
    kTextPageRange = 10327,
    kTextResolution = 10328,
    kTextDepth = 10334,
    kTextMonochrome = 10335,
    kTextTrueColour = 10336,
};

std::string PageRangeCaption(std::int32_t count)
{
    // Create measures this text to size the dialog and BuildControls shows it as the page caption,
    // so both must take it from here.
    return FormatShort1(LoadResString(kTextPageRange), IntToShort(count)).Str();
}

}  // namespace

// ------------------------------------------------------- graphics conversion

TGraphicsConversionDialog* TGraphicsConversionDialog::Create(TWindowBase* parent)
{
    return TDialog::CreateBuilt<TGraphicsConversionDialog>(parent, 30, 7, ResText(kTextConversionTitle).c_str(), bkBottom);
}

bool TGraphicsConversionDialog::BuildControls()
{
    Items = CreateRadioGroup(this, 4, 2, ResTextList({kTextPseudoGraphics, kTextReplace, kTextNone}), nullptr, false);
    return Items && AddControl(Items, nullptr) && AddStandardButtons(sbOk | sbCancel);
}

int AskGraphicsConversion(TWindowBase* parent, int item, bool ask)
{
    // Without a dialog the given item is the answer. A negative item wraps, -1 to 65535, and so
    // ends in the default case.
    std::uint16_t chosen = static_cast<std::uint16_t>(item);
    if (ask)
        if (TGraphicsConversionDialog* dialog = TGraphicsConversionDialog::Create(parent))
            ExecDialogWithData(dialog, &chosen);
    // Item order and kind values differ: items 0, 1 and 2 become kinds 1, 2 and 0.
    switch (chosen) {
    case 0: return kGraphicsPseudo;
    case 1: return kGraphicsReplace;
    default: return kGraphicsNone;
    }
}

// -------------------------------------------------------- picture export

TBlankExportParamsDialog* TBlankExportParamsDialog::Create(TWindowBase* parent, const TBlankExportParams& params)
{
    // The page count is needed while the controls are built.
    const std::int32_t count = std::max(params.PageCount, 1);
    // A page count with more digits lengthens the caption and the dialog widens with it, from 24
    // columns up.
    const int width = std::max(int(PageRangeCaption(count).size()) + 4, 24);
    return TDialog::CreateBuilt<TBlankExportParamsDialog>(parent, width, 11, ResText(kTextExportTitle).c_str(), bkBottom,
                                                          count);
}

bool TBlankExportParamsDialog::BuildControls()
{
    const std::string caption = PageRangeCaption(PageCount);
    // The 32-bit width matches the four-byte Page in the record of AskBlankExportParams.
    Page = TNumberField::CreateRanged(this, 2, 2, 4, 1, PageCount, false, TNumberField::Width::Bits32);
    Depth = CreateRadioGroup(this, 2, 4, ResTextList({kTextMonochrome, kTextTrueColour}), ResText(kTextDepth).c_str(),
                             false);
    Resolution = TComboField::CreateDropDownList(this, 2, 8, ResTextList({10329, 10330, 10331, 10332, 10333}));
    return Page && Depth && Resolution && AddControl(Page, caption.c_str()) && AddControl(Depth, nullptr) &&
           AddControl(Resolution, ResText(kTextResolution).c_str()) && AddStandardButtons(sbOk | sbCancel);
}

bool AskBlankExportParams(TWindowBase* parent, TBlankExportParams& params)
{
    TBlankExportParamsDialog* dialog = TBlankExportParamsDialog::Create(parent, params);
    if (dialog == nullptr)
        return false;
    // The dialog's controls carry the page, depth and resolution only.
#pragma pack(push, 1)
    struct {
        // Packed to eight bytes, with the fields in the order BuildControls adds their controls.
        std::int32_t Page;
        std::uint16_t Depth, Resolution;
    } record{params.Page, params.Depth, params.Resolution};
#pragma pack(pop)
    if (!ExecDialogConfirmed(dialog, &record))
        return false;
    // Reached after OK alone, so a cancelled dialog leaves params as it was.
    params.Page = record.Page;
    params.Depth = record.Depth;
    params.Resolution = record.Resolution;
    return true;
}

int ExportResolutionDpi(int index)
{
    static constexpr int kDpi[] = {36, 72, 150, 300, 600};
    // Index 2 gives 150; -1 and 5 lie outside the table and give 36.
    return index >= 0 && index < int(std::size(kDpi)) ? kDpi[index] : kDpi[0];
}
