/*
 * Lets the user edit the code option bits of a compiler settings record through four check boxes.
 * EditCompilerSettings turns the bits into a box mask, runs the dialog on that mask and, once
 * confirmed, merges the mask back into the bits. The two conversion functions hold the whole
 * mapping and touch no dialog, so they must be changed together. BuildControls lists the box texts
 * in the order of the mask bits.
 */
#include "script/compiler/compiler_settings_dialog.h"

#include <initializer_list>
#include <string>

#include "core/list_nodes.h"
#include "core/res_text.h"
#include "ui/dialog_utils.h"
#include "ui/grid_controls.h"

namespace {

enum : std::uint16_t {
    TextTitle = 22175,
    TextOptionsCaption = 22176,
    TextKeepNames = 22177,
    TextWarnings = 22178,
    TextDigitSuffixArrays = 22179,
    TextGlobalFormVariables = 22231,
};
constexpr std::int16_t HelpContextCompilerSettings = 4001;
constexpr std::size_t BoxTextWidth = 42;

// One bit for each check box, in the order of the texts that BuildControls passes; moving a text
// there means moving its bit here.
enum : std::uint16_t {
    BoxNames = 1,
    BoxWarnings = 2,
    BoxDigitSuffix = 4,
    BoxFormVariables = 8,
};

TStringNode* PaddedTexts(std::initializer_list<std::uint16_t> ids)
{
    // Each new node is put in front of the list, so the list is built backwards and reversed at
    // the end. Shorter texts are padded to the common width; longer ones are not cut.
    TListNode* list = nullptr;
    for (std::uint16_t id : ids) {
        std::string text = LoadResString(id).Str();
        if (text.size() < BoxTextWidth)
            text.append(BoxTextWidth - text.size(), ' ');
        if (TStringNode* node = NewStringNode(ShortStr(text), list))
            list = node;
    }
    return static_cast<TStringNode*>(ListReverse(list));
}

}  // namespace

std::uint16_t CompilerSettingsBoxes(std::uint16_t codeOptions)
{
    std::uint16_t boxes = 0;
    // Either bit alone ticks the box. The default options 7 (1, 2 and 4) give boxes 1 and 2, a
    // mask of 3.
    if ((codeOptions & (CodeKeepNames | CodePositionRecords)) != 0)
        boxes |= BoxNames;
    if ((codeOptions & CodeWarnings) != 0)
        boxes |= BoxWarnings;
    if ((codeOptions & CodeDigitSuffixArrays) != 0)
        boxes |= BoxDigitSuffix;
    if ((codeOptions & CodeGlobalFormVariables) != 0)
        boxes |= BoxFormVariables;
    return boxes;
}

std::uint16_t CompilerSettingsFromBoxes(std::uint16_t codeOptions, std::uint16_t boxes)
{
    const std::uint16_t edited =
        CodeKeepNames | CodePositionRecords | CodeWarnings | CodeDigitSuffixArrays | CodeGlobalFormVariables;
    // The edited bits are cleared first so that an unticked box switches its option off, while
    // foreign bits survive: options 0x21 with mask 1 give 0x20 plus 3, that is 0x23.
    std::uint16_t result = std::uint16_t(codeOptions & ~edited);
    if ((boxes & BoxNames) != 0)
        result |= CodeKeepNames | CodePositionRecords;
    if ((boxes & BoxWarnings) != 0)
        result |= CodeWarnings;
    if ((boxes & BoxDigitSuffix) != 0)
        result |= CodeDigitSuffixArrays;
    if ((boxes & BoxFormVariables) != 0)
        result |= CodeGlobalFormVariables;
    return result;
}

TCompilerSettingsDialog* TCompilerSettingsDialog::Create(TWindowBase* parent)
{
    TCompilerSettingsDialog* dialog = TDialog::CreateBuilt<TCompilerSettingsDialog>(
        parent, int(BoxTextWidth) + 10, 8, LoadResString(TextTitle).Str().c_str(), bkBottom);
    if (dialog != nullptr)
        dialog->HelpContext = HelpContextCompilerSettings;
    return dialog;
}

bool TCompilerSettingsDialog::BuildControls()
{
    Options = CreateCheckBoxGroup(
        this, 2, 1, PaddedTexts({TextKeepNames, TextWarnings, TextDigitSuffixArrays, TextGlobalFormVariables}),
        LoadResString(TextOptionsCaption).Str().c_str(), false);
    return Options != nullptr && AddControl(Options, nullptr) && AddStandardButtons(sbOk | sbCancel);
}

bool EditCompilerSettings(TWindowBase* parent, TCompilerSettings& settings)
{
    TCompilerSettingsDialog* dialog = TCompilerSettingsDialog::Create(parent);
    // The mask carries the starting ticks into the dialog and the user's choice out of it.
    std::uint16_t boxes = CompilerSettingsBoxes(settings.CodeOptions);
    if (dialog == nullptr || !ExecDialogConfirmed(dialog, &boxes))
        return false;
    settings.CodeOptions = CompilerSettingsFromBoxes(settings.CodeOptions, boxes);
    return true;
}
