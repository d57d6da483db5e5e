// The exchange file options dialog.
#include "accounting/export_options_dialog.h"

#include <string>

#include "accounting/password_dialogs.h"
#include "core/password_transform.h"
#include "core/list_nodes.h"
#include "core/res_text.h"
#include "core/text_ops.h"
#include "ui/dialog.h"
#include "ui/dialog_utils.h"
#include "ui/grid_controls.h"

// Shows the exchange file's name and lets the user choose between Windows and DOS texts and change
// the password. Changes gather in Edited, a copy of the caller's options, and reach the caller
// only through Ok, so cancelling drops them, a password change included. The password is kept in
// its transformed form, with HasPassword beside it for the state line. The hook, when set, is
// called with the dialog once its controls hold their first values.
std::function<void(TDialog&)> ExportOptionsShownHook;

namespace {

enum : std::uint16_t {
  kTextNoPassword = 14314,
  kTextPasswordSet = 14317,
  kTextFileName = 14349,
  kTextPasswordCaption = 14765,
  kTextPasswordButton = 14766,
  kTextTitle = 14776,
  kTextWindowsTexts = 14777,
  kTextDosTexts = 14778,
  kTextTextsCaption = 14779,
  kTextPasswordTitle = 14780,
};
constexpr std::uint16_t kCmPassword = 3545;

std::string Text(std::uint16_t id) { return LoadResString(id).Str(); }

class TExportOptionsDialog : public TDialog {
 public:
  TExportOptionsDialog(TWindowBase* parent, const char* templateName, int width, int height, const char* title,
                       std::uint8_t barKind, TExportOptions* options, const ShortStr* fileName)
      : TDialog(parent, templateName, width, height, title, barKind), Options(*options), Edited(*options),
        FileName(*fileName)
  {
  }

  // A reference to the caller's options, as FileName is to its text; both must outlive the dialog.
  TExportOptions& Options;
  TExportOptions Edited;
  const ShortStr& FileName;
  TButtonGroup* Texts = nullptr;
  TDisplayField* PasswordState = nullptr;

  bool BuildControls() override
  {
      auto* name = TDisplayField::Create(this, FileName.Str().c_str(), 2, 2, 50);
      if (!name || !AddControl(name, Text(kTextFileName).c_str()))
          return false;
      Texts = CreateRadioGroup(this, 2, 4, ResTextList({kTextWindowsTexts, kTextDosTexts}),
                               Text(kTextTextsCaption).c_str(), false);
      if (!Texts || !AddControl(Texts, nullptr))
          return false;
      PasswordState = TDisplayField::Create(this, "", 2, 8, 20);
      return PasswordState && AddControl(PasswordState, Text(kTextPasswordCaption).c_str()) &&
             AddBarButton(TildeToAmpersand(LoadResString(kTextPasswordButton)).Str().c_str(), kCmPassword, 0) &&
             AddStandardButtons(sbOk | sbCancel);
  }
  // Reads Edited, so it is called again after each password change to show the pending state.
  void ShowPasswordState()
  {
      PasswordState->SetText(Text(Edited.HasPassword ? kTextPasswordSet : kTextNoPassword).c_str());
  }
  void SetupControls() override
  {
      Texts->SetData(Edited.TextKind ? 1 : 0);
      ShowPasswordState();
      if (ExportOptionsShownHook)
          ExportOptionsShownHook(*this);
  }
  void OnBarButton(std::uint16_t& command) override
  {
      if (command != kCmPassword)
          return;
      // Cleared because the command is dealt with here; other commands are passed back unchanged.
      command = 0;
      const std::string stored = Edited.Password.Str();
      std::string typed;
      const auto current = [&](std::string_view old) {
          // With no password stored, only an empty old password is accepted; otherwise the typed
          // one is compared through the transformation.
          return stored.empty() ? old.empty() : TransformedPasswordMatches(old, stored, kExchangePasswordMax);
      };
      if (!PasswordChangeDialog(this, Text(kTextPasswordTitle).c_str(), current, typed))
          return;
      // Cut to the same limit that the comparison above uses, and before the transformation, so
      // that a longer password still matches later.
      typed.resize(std::min(typed.size(), kExchangePasswordMax));
      ShortStr transformed(typed);
      PasswordTransform(transformed, kExchangePasswordMax);
      Edited.Password = transformed;
      // Leaving the new password empty removes the password.
      Edited.HasPassword = !typed.empty();
      std::fill(typed.begin(), typed.end(), ' ');
      ShowPasswordState();
  }
  void Ok(TMessage& message) override
  {
      Edited.TextKind = static_cast<std::uint8_t>(Texts->GetData() == 1 ? 1 : 0);
      // Copied before the base handles OK, so the caller's options are complete when the dialog
      // ends.
      Options = Edited;
      TDialog::Ok(message);
  }
};

}  // namespace

bool ExportOptionsDialog(TWindowBase* owner, TExportOptions& options, const ShortStr& fileName)
{
    const std::string title = Text(kTextTitle);
    auto* dialog =
        TDialog::CreateBuiltDefault<TExportOptionsDialog>(owner, title.c_str(), bkBottom, &options, &fileName);
    // False also when the dialog could not be built; the options are then untouched.
    return dialog && ExecDialogConfirmed(dialog, nullptr);
}
