// Element dialogs of the blank editor.
#include "blanks/dialogs/element_dialogs.h"

#include "blanks/model/blank_element.h"
#include "core/list_nodes.h"
#include "core/res_text.h"
#include "ui/dialog_utils.h"
#include "ui/grid_controls.h"
#include "ui/input_fields.h"
#include "ui/list_fields.h"

namespace {

// Builds the blank editor's small dialogs on a character grid and runs them over records that the
// caller owns. A Run function asks the class's Create for a dialog, which goes through Built to
// the shared construction code, and BuildControls then makes the controls and adds them in the
// order of the record's fields. The caller's record is passed to the execution call, and the
// result is true on confirmation. The new element dialog differs in that its record is a bare item
// number, which is translated to an element kind afterwards.
enum : std::uint16_t {
    kTextNewElement = 10019,
    kTextElementKind = 10020,
    kTextElementOptions = 10021,
    kTextSelectByCursor = 10022,
    kTextAutoSize = 10023,
    kTextAutoMove = 10024,
    kTextEditingOptions = 10025,
    kTextX = 10026,
    kTextY = 10027,
    kTextWidth = 10028,
    kTextHeight = 10029,
    kTextFrameParams = 10030,
    kTextFrameLineWidth = 10031,
    kTextEditingParams = 10032,
    kTextRenameFields = 10437,
};

constexpr std::int16_t kFrameParamsHelp = 2013;

// The element options and the frame parameters share these three boxes; just the group's caption
// differs. Their order follows the option bits 1, 2 and 4, so a reordered text would put a box's
// label on another bit.
TButtonGroup* EditingOptionsGroup(TDialog& dialog, std::uint16_t caption)
{
    return CreateCheckBoxGroup(&dialog, 3, 2, ResTextList({kTextSelectByCursor, kTextAutoSize, kTextAutoMove}),
                               ResText(caption).c_str(), false);
}

// Bits32 matches the std::int32_t members of the packed records that these fields edit.
TNumberField* WholeNumberField(TDialog& dialog, int column, int line, int length, std::int32_t minimum,
                               std::int32_t maximum)
{
    return TNumberField::CreateRanged(&dialog, column, line, length, minimum, maximum, false,
                                      TNumberField::Width::Bits32);
}

template <class Dialog>
Dialog* Built(TWindowBase* parent, int width, int height, std::uint16_t title)
{
    return TDialog::CreateBuilt<Dialog>(parent, width, height, ResText(title).c_str(), bkBottom);
}

}  // namespace

// A null control gives false here, so callers can create controls without testing them one by one
// and let the && chain stop at the first failure. The temporary caption text lives until
// AddControl returns, which is long enough for the call but no longer.
bool AddCaptioned(TDialog& dialog, TWindow* control, std::uint16_t caption)
{
    return control != nullptr && dialog.AddControl(control, caption ? ResText(caption).c_str() : nullptr);
}

// ---------------------------------------------------------------- new element

TNewElementDialog* TNewElementDialog::Create(TWindowBase* parent)
{
    return Built<TNewElementDialog>(parent, 30, 9, kTextNewElement);
}

bool TNewElementDialog::BuildControls()
{
    // The order of these texts is tied to the kinds array in NewElementKindOfItem; a new entry
    // must go to the same position in both.
    Kinds = TComboField::CreateListBox(this, 3, 2, 6, ResTextList({10134, 10135, 10136, 10138, 10418, 10421, 10139}));
    return AddCaptioned(*this, Kinds, kTextElementKind) && AddStandardButtons(sbOk | sbCancel);
}

int NewElementKindOfItem(int item)
{
    // Indexed by list position: item 0 gives kKindFrame, item 4 gives kKindButton, and item 7 is
    // past the end and gives -1.
    static constexpr int kinds[] = {kKindFrame, kKindField, kKindPageBreak, kKindImage,
                                    kKindButton, kKindCheckbox, kKindChart};
    return item >= 0 && item < int(std::size(kinds)) ? kinds[item] : -1;
}

int ChooseNewElementKind(TWindowBase* parent, bool cellEditorActive)
{
    if (cellEditorActive)
        return -1;
    // Sixteen bits wide because the dialog's record is a 16-bit item number. The initial 0 stands
    // for the first entry, the frame.
    std::uint16_t item = 0;
    TNewElementDialog* dialog = TNewElementDialog::Create(parent);
    if (dialog == nullptr || !ExecDialogConfirmed(dialog, &item))
        return -1;
    return NewElementKindOfItem(item);
}

// ------------------------------------------------------------ element options

TElementOptionsDialog* TElementOptionsDialog::Create(TWindowBase* parent)
{
    return Built<TElementOptionsDialog>(parent, 46, 6, kTextElementOptions);
}

bool TElementOptionsDialog::BuildControls()
{
    Options = EditingOptionsGroup(*this, kTextEditingOptions);
    // Positions run from 1 to 1000 and sizes from 1 to 100, so the record's defaults of 1 lie
    // within both ranges.
    X = WholeNumberField(*this, 28, 2, 4, 1, 1000);
    Y = WholeNumberField(*this, 28, 4, 4, 1, 1000);
    Width = WholeNumberField(*this, 38, 2, 4, 1, 100);
    Height = WholeNumberField(*this, 38, 4, 4, 1, 100);
    return AddCaptioned(*this, Options, 0) && AddCaptioned(*this, X, kTextX) && AddCaptioned(*this, Y, kTextY) &&
           AddCaptioned(*this, Width, kTextWidth) && AddCaptioned(*this, Height, kTextHeight) &&
           AddStandardButtons(sbOk | sbCancel);
}

bool RunElementOptionsDialog(TWindowBase* parent, TElementOptionsRecord& record)
{
    TElementOptionsDialog* dialog = TElementOptionsDialog::Create(parent);
    return dialog != nullptr && ExecDialogConfirmed(dialog, &record);
}

// ----------------------------------------------------------- frame parameters

TFrameParamsDialog* TFrameParamsDialog::Create(TWindowBase* parent)
{
    TFrameParamsDialog* dialog = Built<TFrameParamsDialog>(parent, 32, 9, kTextFrameParams);
    // Set after construction, so the pointer must be tested first; a null dialog is passed on and
    // RunFrameParamsDialog reports it as not confirmed.
    if (dialog != nullptr)
        dialog->HelpContext = kFrameParamsHelp;
    return dialog;
}

bool TFrameParamsDialog::BuildControls()
{
    Options = EditingOptionsGroup(*this, kTextEditingParams);
    LineWidth = WholeNumberField(*this, 3, 7, 4, 1, 3);
    return AddCaptioned(*this, Options, 0) && AddCaptioned(*this, LineWidth, kTextFrameLineWidth) &&
           AddStandardButtons(sbOk | sbCancel);
}

bool RunFrameParamsDialog(TWindowBase* parent, TFrameParamsRecord& record)
{
    TFrameParamsDialog* dialog = TFrameParamsDialog::Create(parent);
    return dialog != nullptr && ExecDialogConfirmed(dialog, &record);
}

// --------------------------------------------------------------- rename fields

TRenameFieldsDialog* TRenameFieldsDialog::Create(TWindowBase* parent)
{
    return Built<TRenameFieldsDialog>(parent, 66, 8, kTextRenameFields);
}

bool TRenameFieldsDialog::BuildControls()
{
    Scope = CreateRadioGroup(this, 2, 2, ResTextList({10438, 10439, 10440}), nullptr, false);
    ChangeName = TGridCheckBox::Create(this, ResText(10441).c_str(), 20, 2);
    NewName = new (std::nothrow) TInputField(this, 24, 3, 42, 1, 0x00FF);
    ChangeIndex = TGridCheckBox::Create(this, ResText(10442).c_str(), 20, 5);
    IndexKind = TComboField::CreateDropDownList(this, 24, 6, ResTextList({10443, 10444}));
    IndexValue = WholeNumberField(*this, 56, 6, 7, -100000000, 100000000);
    // The order of adding mirrors TRenameFieldsRecord from Scope to IndexValue. Keep the two in
    // step when a control is added or moved.
    return AddCaptioned(*this, Scope, 0) && AddCaptioned(*this, ChangeName, 0) &&
           AddCaptioned(*this, NewName, 0) && AddCaptioned(*this, ChangeIndex, 0) &&
           AddCaptioned(*this, IndexKind, 0) && AddCaptioned(*this, IndexValue, 0) &&
           AddStandardButtons(sbOk | sbCancel);
}

void TRenameFieldsDialog::UpdateControls()
{
    // Without a dialog window there are no check states to read, so nothing is enabled or disabled
    // yet.
    if (HWnd == nullptr)
        return;
    // The handle is tested before the message is sent, so a box without a window counts as
    // unchecked. With the name box off and the index box on, NewName is disabled while IndexKind
    // and IndexValue are enabled.
    const bool name = ChangeName->HWnd && SendMessageA(ChangeName->HWnd, BM_GETCHECK, 0, 0) == BST_CHECKED;
    const bool index = ChangeIndex->HWnd && SendMessageA(ChangeIndex->HWnd, BM_GETCHECK, 0, 0) == BST_CHECKED;
    EnableControl(NewName, name);
    EnableControl(IndexKind, index);
    EnableControl(IndexValue, index);
}

bool RunRenameFieldsDialog(TWindowBase* parent, TRenameFieldsRecord& record)
{
    TRenameFieldsDialog* dialog = TRenameFieldsDialog::Create(parent);
    return dialog != nullptr && ExecDialogConfirmed(dialog, &record);
}
