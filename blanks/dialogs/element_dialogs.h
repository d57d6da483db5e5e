// Element dialogs of the blank editor, built at run time on the character
// grid: the kind of a new element, the element options (editing options,
// position and size) of every kind without a dialog of its own, the frame
// parameters and the renaming of field variables. Each edits a record in
// its controls and hands it back on OK; Cancel leaves the record alone.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "ui/dialog.h"

class TButtonGroup;
class TStringNode;
class TComboField;
class TGridCheckBox;
class TInputField;
class TNumberField;
class TWindow;

// Adds the control to the dialog with the caption text (0: none); false when
// there is no control or the dialog refuses it.
bool AddCaptioned(TDialog& dialog, TWindow* control, std::uint16_t caption);

// Bits of the editing options word shared by the element and frame dialogs.
enum : std::uint16_t {
    kOptionEditorStop = 1,
    kOptionAutoExtend = 2,
    kOptionAutoMove = 4,
};

#pragma pack(push, 1)
struct TElementOptionsRecord {
    std::uint16_t Options = 0;
    std::int32_t X = 1, Y = 1, Width = 1, Height = 1;
};
static_assert(sizeof(TElementOptionsRecord) == 18);

struct TFrameParamsRecord {
    std::uint16_t Options = 0;
    std::int32_t LineWidth = 1;
};
static_assert(sizeof(TFrameParamsRecord) == 6);

// Scope: 0 the current field only, 1 its line, 2 its column. Index kind:
// 0 the value, 1 numbering upward from the value.
struct TRenameFieldsRecord {
    std::uint16_t Scope = 0;
    std::uint16_t ChangeName = 0;
    char NewName[256] = {};   // length byte and text
    std::uint16_t ChangeIndex = 0;
    std::uint16_t IndexKind = 0;
    std::int32_t IndexValue = 0;
};
static_assert(sizeof(TRenameFieldsRecord) == 268);
#pragma pack(pop)

// The new element dialog's record is the chosen item (16 bits, from 0).
class TNewElementDialog : public TDialog {
public:
    using TDialog::TDialog;
    static TNewElementDialog* Create(TWindowBase* parent);
    bool BuildControls() override;
    TComboField* Kinds = nullptr;
};

class TElementOptionsDialog : public TDialog {
public:
    using TDialog::TDialog;
    static TElementOptionsDialog* Create(TWindowBase* parent);
    bool BuildControls() override;
    TButtonGroup* Options = nullptr;
    TNumberField* X = nullptr;
    TNumberField* Y = nullptr;
    TNumberField* Width = nullptr;
    TNumberField* Height = nullptr;
};

class TFrameParamsDialog : public TDialog {
public:
    using TDialog::TDialog;
    static TFrameParamsDialog* Create(TWindowBase* parent);
    bool BuildControls() override;
    TButtonGroup* Options = nullptr;
    TNumberField* LineWidth = nullptr;
};

class TRenameFieldsDialog : public TDialog {
public:
    using TDialog::TDialog;
    static TRenameFieldsDialog* Create(TWindowBase* parent);
    bool BuildControls() override;
    // The new name only while its check box is on; the index kind and value
    // only while theirs is.
    void UpdateControls() override;
    TButtonGroup* Scope = nullptr;
    TGridCheckBox* ChangeName = nullptr;
    TInputField* NewName = nullptr;
    TGridCheckBox* ChangeIndex = nullptr;
    TComboField* IndexKind = nullptr;
    TNumberField* IndexValue = nullptr;
};

// The element kind for an item of the new element dialog (frame, field,
// page break, image, button, check box, chart); -1 outside the list.
int NewElementKindOfItem(int item);
// Runs the new element dialog: the chosen kind, or -1 on Cancel, when the
// dialog cannot be built or while a cell editor is active.
int ChooseNewElementKind(TWindowBase* parent, bool cellEditorActive);

// Each runs its dialog over the record; true for OK. A dialog that cannot
// be built counts as cancelled.
bool RunElementOptionsDialog(TWindowBase* parent, TElementOptionsRecord& record);
bool RunFrameParamsDialog(TWindowBase* parent, TFrameParamsRecord& record);
bool RunRenameFieldsDialog(TWindowBase* parent, TRenameFieldsRecord& record);
