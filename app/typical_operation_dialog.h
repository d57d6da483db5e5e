// The input dialog of a typical operation: the layout's fixed texts and the
// controls of its fields on the character grid, scrolling when the layout
// is taller than the screen, with OK, Cancel and (when the operation names
// help) Help. It is modeless: the running script waits for it in the
// binder's modal loop, and it stays on screen until the run closes it.
#pragma once

#include <string>

#include "script/runtime/script_module.h"
#include "ui/scrolling_dialog.h"

class TScriptContext;

// Set when the input dialog of the last run was confirmed.
extern bool TypicalDialogAccepted;

// Rows shown at once for a work area height (0 when it cannot be read).
int TypicalDialogVisibleRows(int workAreaHeight, int rowHeight);
// The grid's row height of dialogs over the parent.
int TypicalDialogRowHeight(TWindowBase* parent);
// The desktop's work area height; nil: asked of Windows.
extern int (*TypicalDialogWorkAreaHeight)();

class TTypicalOperationDialog : public TScrollingDialog, public TRunHelpOwner {
 public:
  // Nil when the module has no binder or a control cannot be made.
  static TTypicalOperationDialog* Create(TWindowBase* parent, const std::string& helpText,
                                         const std::string& sourcePath, TScriptContext* module);
  using TScrollingDialog::TScrollingDialog;

  TScriptContext* Module = nullptr;
  bool Closing = false;  // set by the run when it destroys the dialog
  std::string HelpText;  // empty: the dialog's default help
  std::string SourcePath;

  bool Dispatch(TMessage& msg) override;
  bool CanClose() override;
  void OnCommand(TMessage& msg) override;
  bool CanCancel() override;
  void OnHelpCommand() override;
  // The dialogs the operation's script opens offer the operation's help
  // first: taken when it has a help text that could be shown.
  bool ShowRunHelp(std::int16_t context) override;

 private:
  bool BuildFromForm();
  // The help text's topic; false without one or when it cannot be shown.
  bool ShowOwnHelp();
};
