// The password prompt and the password change dialog.
#include "accounting/password_dialogs.h"

#include <windows.h>

#include <optional>

#include "accounting/user_password.h"
#include "core/message_box.h"
#include "core/res_text.h"
#include "ui/dialog.h"
#include "ui/dialog_utils.h"
#include "ui/input_fields.h"

// Two modal dialogs ask for a password and test it through a callback that the caller supplies.
// The prompt closes on a match or after its last failed try. The change dialog opens its new
// fields once the old password is known to match, and it remembers the last tested text so that an
// unchanged one is not tested again. Both dialogs hold references to the callback and do not copy
// it, so it must outlive the modal run. The exported functions build a dialog, run it and report
// whether it was confirmed.
std::function<void(TDialog&)> PasswordDialogShownHook;

namespace {

enum : std::uint16_t {
  kTextPrompt = 14771,
  kTextOldPasswordWrong = 14772,
  kTextOldPassword = 14773,
  kTextNewPassword = 14774,
  kTextRepeatPassword = 14775,
};
constexpr int kTries = 3;
constexpr int kPasswordFieldColumn = 2;

std::string Text(std::uint16_t id) { return LoadResString(id).Str(); }

// Reads a password field and wipes the copy it passes through.
std::string FieldText(TInputField* field)
{
    ShortStr text = field->GetText();
    std::string out = text.Str();
    text = ShortStr(std::string(std::size_t(text.Length()), ' '));
    return out;
}

// Calling an empty std::function throws, so the hook is tested before it is run.
void Shown(TDialog& dialog)
{
    if (PasswordDialogShownHook)
        PasswordDialogShownHook(dialog);
}

class TPasswordPromptDialog : public TDialog {
 public:
  TPasswordPromptDialog(TWindowBase* parent, const char* templateName, int width, int height, const char* title,
                        std::uint8_t barKind, const TPasswordCheck* check)
      : TDialog(parent, templateName, width, height, title, barKind), Check(*check)
  {
      EnterMovesFocus = false;
  }

  const TPasswordCheck& Check;
  TInputField* Field = nullptr;
  int TriesLeft = kTries;

  bool BuildControls() override
  {
      Field = TInputField::CreatePassword(this, kPasswordFieldColumn, 2, kDialogPasswordMax);
      return Field && AddControl(Field, Text(kTextPrompt).c_str()) && AddStandardButtons(sbOk | sbCancel);
  }
  void SetupControls() override
  {
      SetFocus(Field->HWnd);
      Shown(*this);
  }
  void Ok(TMessage&) override
  {
      if (Check(FieldText(Field))) {
          EndModal(IDOK);
          return;
      }
      BeepDefault();
      ShowErrorBox(this, Text(kTextOldPasswordWrong));
      // The count starts at 3 and drops after the message: the first two wrong texts leave 2 and 1
      // and return to the field, the third leaves 0 and cancels.
      if (--TriesLeft <= 0) {
          EndModal(IDCANCEL);
          return;
      }
      SetFocus(Field->HWnd);
      // Selects the whole wrong text, so the next typing replaces it.
      SendMessageA(Field->HWnd, EM_SETSEL, 0, -1);
  }
};

class TPasswordChangeDialog : public TDialog {
 public:
  TPasswordChangeDialog(TWindowBase* parent, const char* templateName, int width, int height, const char* title,
                        std::uint8_t barKind, const TPasswordCheck* check, std::string* result)
      : TDialog(parent, templateName, width, height, title, barKind), Check(*check), Result(*result)
  {
      EnterMovesFocus = false;
  }

  const TPasswordCheck& Check;
  // Refers to a local of PasswordChangeDialog and is written only just before the dialog closes
  // with IDOK.
  std::string& Result;
  TInputField *Old = nullptr, *New = nullptr, *Repeat = nullptr;
  // The old text last checked and whether it matched.
  std::optional<std::string> CheckedOld;
  // Has a meaning only while CheckedOld holds a value.
  bool OldMatched = false;

  bool BuildControls() override
  {
      Old = TInputField::CreatePassword(this, kPasswordFieldColumn, 2, kDialogPasswordMax);
      if (!Old || !AddControl(Old, Text(kTextOldPassword).c_str()))
          return false;
      New = TInputField::CreatePassword(this, kPasswordFieldColumn, 4, kDialogPasswordMax);
      if (!New || !AddControl(New, Text(kTextNewPassword).c_str()))
          return false;
      Repeat = TInputField::CreatePassword(this, kPasswordFieldColumn, 5, kDialogPasswordMax);
      if (!Repeat || !AddControl(Repeat, Text(kTextRepeatPassword).c_str()))
          return false;
      return AddStandardButtons(sbOk | sbCancel);
  }
  void SetupControls() override
  {
      // Tests the old field as it stands at opening: when there is no password the callback
      // accepts the empty text, and the new fields can open at once.
      CheckOld();
      SetFocus(Old->HWnd);
      Shown(*this);
  }
  // Whether the old text is the current password, checked once per text.
  bool CheckOld()
  {
      std::string typed = FieldText(Old);
      // No value means that nothing was tested yet, which is not the same as a tested empty text,
      // so the first call does run the callback.
      if (!CheckedOld || *CheckedOld != typed) {
          OldMatched = Check(typed);
          CheckedOld = std::move(typed);
      }
      return OldMatched;
  }
  // Answers from the remembered result and never runs the costly callback, so UpdateControls can
  // call it freely. A text edited since the last test counts as not matching.
  bool OldKnownToMatch()
  {
      return CheckedOld && OldMatched && *CheckedOld == FieldText(Old);
  }
  void UpdateControls() override
  {
      if (!Old || !New || !Repeat)
          return;
      const bool matches = OldKnownToMatch();
      EnableControl(New, matches);
      EnableControl(Repeat, matches);
      // A difference blocks OK only once Repeat has the focus or some text. With "abc" in New and
      // Repeat untouched, OK stays enabled, and pressing it leads to Repeat instead of closing.
      const bool repeatActive = GetFocus() == Repeat->HWnd || !Repeat->GetText().Empty();
      const bool differ = FieldText(New) != FieldText(Repeat);
      EnableBarButton(IDOK, matches && !(repeatActive && differ));
  }
  void OnCommand(TMessage& msg) override
  {
      TDialog::OnCommand(msg);
      const auto code = HIWORD(msg.WParam);
      // HWnd is looked at after the base handler has run, so no test starts once the window is
      // gone.
      if (Old && reinterpret_cast<HWND>(msg.LParam) == Old->HWnd && code == EN_KILLFOCUS && HWnd)
          CheckOld();
      if (code == EN_SETFOCUS || code == EN_KILLFOCUS)
          Relayout();
  }
  // Acts by the field that has the focus. From Old it only moves on to New, and only on a match;
  // from New it goes to Repeat even when both texts agree. From elsewhere it closes if the old
  // password matches and the new texts are equal.
  void Ok(TMessage&) override
  {
      const HWND focus = GetFocus();
      if (focus == Old->HWnd) {
          if (CheckOld()) {
              Relayout();
              SetFocus(New->HWnd);
          } else {
              BeepDefault();
          }
          return;
      }
      if (!CheckOld()) {
          Relayout();
          return;
      }
      const std::string typed = FieldText(New);
      if (focus == New->HWnd || typed != FieldText(Repeat)) {
          SetFocus(Repeat->HWnd);
          Relayout();
          return;
      }
      Result = typed.substr(0, kDialogPasswordMax);
      EndModal(IDOK);
  }
};

}  // namespace

bool PasswordPrompt(TWindowBase* owner, const char* title, bool required, const TPasswordCheck& check)
{
    if (!required)
        return true;
    auto* dialog = TDialog::CreateBuiltDefault<TPasswordPromptDialog>(owner, title, bkBottom, &check);
    return dialog && ExecDialogConfirmed(dialog, nullptr);
}

bool PasswordPrompt(TWindowBase* owner, const char* title, const ShortStr& storedHash)
{
    // The lambda becomes a temporary TPasswordCheck that lives until this whole expression ends,
    // so the dialog's reference to it holds for the modal run. An empty text is refused without
    // computing a hash.
    return PasswordPrompt(owner, title, !storedHash.Empty(), [&](std::string_view typed) {
        return !typed.empty() && VerifyPasswordHash(typed, storedHash.View());
    });
}

bool PasswordChangeDialog(TWindowBase* owner, const char* title, const TPasswordCheck& current,
                          std::string& newPassword)
{
    // The dialog writes into this local, so newPassword keeps its value on cancel or failure.
    std::string result;
    auto* dialog = TDialog::CreateBuiltDefault<TPasswordChangeDialog>(owner, title, bkBottom, &current, &result);
    if (!dialog || !ExecDialogConfirmed(dialog, nullptr))
        return false;
    newPassword = std::move(result);
    return true;
}
