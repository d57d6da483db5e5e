// The log-in dialog: the database's name and folder, the user's name and
// password; OK logs in through LogInAccept and stays open on a refusal.
#pragma once

#include <functional>

#include "accounting/login.h"
#include "ui/dialog.h"

class TInputField;

class TLogInDialog : public TDialog {
 public:
  TLogInDialog(TWindowBase* parent, const char* templateName, int width, int height, const char* title,
               uint8_t barKind, TUserTable* table, const TLogInRequest& request);

  bool BuildControls() override;
  void SetupControls() override;
  void Ok(TMessage& msg) override;

  TUserTable* Table = nullptr;
  TLogInRequest Request;
  TInputField* BaseNameField = nullptr;
  TInputField* FolderField = nullptr;
  TInputField* NameField = nullptr;
  TInputField* PasswordField = nullptr;
};

// Told when the dialog is shown (tests type into it from here).
extern std::function<void(TLogInDialog&)> LogInDialogShownHook;
