/*
 * Asks for a section name in a one-field dialog: the caller's string is copied into a short
 * string, the field edits that record while the dialog runs, and the result goes back after OK, so
 * Cancel or a dialog that could not be made leaves the string as it was.
 */
#include "blanks/dialogs/section_name_dialog.h"

#include <new>

#include "core/res_text.h"
#include "core/short_str.h"
#include "ui/dialog.h"
#include "ui/dialog_utils.h"
#include "ui/input_fields.h"

namespace {

enum : std::uint16_t { kTextTitle = 10036, kTextCaption = 10037 };

class TSectionNameDialog : public TDialog {
public:
    using TDialog::TDialog;
    bool BuildControls() override
    {
        auto* name = new (std::nothrow) TInputField(this, 2, 2, 50, 1, 0x00FF);
        return name != nullptr && AddControl(name, LoadResString(kTextCaption).Str().c_str()) &&
               AddStandardButtons(sbOk | sbCancel);
    }
};

}  // namespace

bool SectionNameDialog(TWindowBase* owner, std::string& section)
{
    ShortStr record(section);
    auto* dialog =
        TDialog::CreateBuiltDefault<TSectionNameDialog>(owner, LoadResString(kTextTitle).Str().c_str(), bkBottom);
    if (dialog == nullptr || !ExecDialogConfirmed(dialog, &record))
        return false;
    section = record.Str();
    return true;
}
