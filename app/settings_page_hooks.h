// The application hooks page of the settings dialog: the hooks in a table
// (description, library, routine) and the dialog that binds a routine to
// one hook. The entries are edited in place; the settings dialog saves
// them and reads the table again afterwards.
#pragma once

#include <cstdint>

#include "reports/list_table_view.h"
#include "reports/table_window.h"
#include "ui/dialog.h"

class TAppHookEntry;
class TInputField;
class TLibFuncEdit;

class TAppHooksList : public TListTableView {
 public:
  explicit TAppHooksList(TWindowBase* parent);

  bool Changed = false;

  const char* SettingsSection() override;
  bool LoadData() override;
  int RowCount() override;
  int ColumnCount() override;
  TStringValueNode* RowItems(int row) override;
  bool CommandEnabled(uint16_t command) override;
  void DoCommand(uint16_t& command) override;

  TAppHookEntry* EntryAt(int row);
  void EditCurrent();
  void MarkChanged();
};

class TAppHooksWindow : public TTableWindow {
 public:
  TAppHooksWindow(TWindowBase* parent, uint8_t kind, const char* title);
  TAppHooksList* List() { return static_cast<TAppHooksList*>(View); }
  TTableView* MakeTableView(void* owner) override;
};

class TAppHookDialog : public TDialog {
 public:
  TAppHookDialog(TWindowBase* parent, const char* templateName, int width, int height, const char* title,
                 uint8_t barKind, TAppHooksList* list, TAppHookEntry* entry);

  TAppHooksList* Hooks;
  TAppHookEntry* Entry;
  TInputField *Description = nullptr, *Library = nullptr;
  TLibFuncEdit* Routine = nullptr;

  bool BuildControls() override;
  void SetupControls() override;
  void UpdateControls() override;
  // Getting the data (OK) stores a changed library or routine.
  void TransferAll(int direction) override;
};

class TAppHooksPage : public TDialog {
 public:
  using TDialog::TDialog;
  TAppHooksWindow* Window = nullptr;
  bool BuildControls() override;
  bool Dispatch(TMessage& msg) override;
};
