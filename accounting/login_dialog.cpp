// The log-in dialog on the character grid.
#include "accounting/login_dialog.h"

#include "accounting/user_table.h"
#include "core/res_text.h"
#include "ui/input_fields.h"

// Shows the log-in dialog and passes what the user types to LogInAccept. BuildControls must
// succeed before SetupControls runs, because the latter uses all four fields without checking
// them. SetupControls fills them from Request and may press OK by itself; Ok then closes the
// dialog only when the log-in is accepted.
std::function<void(TLogInDialog&)> LogInDialogShownHook;

namespace {

enum : std::uint16_t {
  kTextBaseName = 18529,
  kTextFolder = 18530,
  kTextUserName = 18523,
  kTextPassword = 18511,
};
constexpr int kHelpContext = 4011;
constexpr int kDisplayWidth = 35;
constexpr int kFieldColumn = 16;

}  // namespace

TLogInDialog::TLogInDialog(TWindowBase* parent, const char* templateName, int width, int height, const char* title,
                           uint8_t barKind, TUserTable* table, const TLogInRequest& request)
    : TDialog(parent, templateName, width, height, title, barKind), Table(table), Request(request)
{
    HelpContext = kHelpContext;
}

bool TLogInDialog::BuildControls()
{
    // A field that could not be created gives false here, so it ends the build just as a failed
    // add does.
    auto add = [&](TInputField* field, std::uint16_t caption) {
        return field && AddControlEx(field, LoadResString(caption).Str().c_str(), true, kFieldColumn - 2, true);
    };
    BaseNameField = TInputField::CreatePlain(this, kFieldColumn, 1, kDisplayWidth | ifReadOnly);
    if (!add(BaseNameField, kTextBaseName))
        return false;
    FolderField = TInputField::CreatePlain(this, kFieldColumn, 2, kDisplayWidth | ifReadOnly);
    if (!add(FolderField, kTextFolder))
        return false;
    NameField = TInputField::CreatePlain(this, kFieldColumn, 3, kUserNameMax);
    if (!add(NameField, kTextUserName))
        return false;
    PasswordField = TInputField::CreatePassword(this, kFieldColumn, 4, kUserNameMax);
    if (!add(PasswordField, kTextPassword))
        return false;
    return AddStandardButtons(sbOk | sbCancel);
}

void TLogInDialog::SetupControls()
{
    BaseNameField->SetText(CutWithDots(Request.DatabaseName.View(), kDisplayWidth));
    FolderField->SetText(ShortenPathMiddle(Request.DatabaseFolder.View(), kDisplayWidth));
    NameField->SetText(InitialLogInName(Request));
    if (Request.Auto)
        PasswordField->SetText(Request.CommandLinePassword);
    SetFocus(NameField->HWnd);
    // Posted, not sent: OK is handled from the message queue after this setup has returned, not in
    // the middle of it.
    if (LogInConfirmsItself(Request))
        PostMessageA(HWnd, WM_COMMAND, IDOK, 0);
    if (LogInDialogShownHook)
        LogInDialogShownHook(*this);
}

void TLogInDialog::Ok(TMessage&)
{
    // Without a table there is nothing to check against, and the dialog stays open.
    if (!Table)
        return;
    if (LogInAccept(*Table, NameField->GetText().View(), PasswordField->GetText().View(), this)) {
        EndModal(IDOK);
        return;
    }
    // The name stays as typed; the whole password is selected, so the next key replaces it.
    SetFocus(PasswordField->HWnd);
    SendMessageA(PasswordField->HWnd, EM_SETSEL, 0, -1);
}
