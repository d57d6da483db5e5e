// The menu setup: the user menu, favourites, help and developer menus and
// the custom menus in one list window with three levels (the menus, the
// entries of a menu or submenu, the favourites), the dialogs that edit one
// entry or favourite, and the settings page that holds the window. The
// window edits the program-wide lists in place; its changed flag tells the
// settings dialog to write the menu files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/menu_files.h"
#include "reports/list_table_view.h"
#include "reports/table_window.h"
#include "ui/record_dialog.h"

class TInputField;
class TComboField;
class TGridCheckBox;

enum : uint8_t { kSetupMenus = 0, kSetupEntries = 1, kSetupFavourites = 2 };

class TMenuSetupList : public TListTableView {
 public:
  explicit TMenuSetupList(TWindowBase* parent);

  bool Changed = false;
  uint8_t MenuLevel = kSetupMenus;
  TUserMenu* Entries = nullptr;  // level 1: the menu or submenu shown

  const char* SettingsSection() override;
  int RowCount() override;
  int ColumnCount() override;
  TStringValueNode* RowItems(int row) override;
  bool LoadData() override;
  bool IsFolderRow(int row) override;
  bool EnterFolder(int row) override;
  TTablePosition* SaveLevelPosition() override;
  std::vector<std::string> StatusItems() override;
  bool CommandEnabled(uint16_t command) override;
  void DoCommand(uint16_t& command) override;

  // The entry or favourite of a row (unread lines are never shown).
  TUserMenuItem* EntryAt(int row);
  TFavourite* FavouriteAt(int row);
  void EditCurrent(bool add);
  void DeleteCurrent();
  void MarkChanged();

 private:
  std::vector<size_t> Shown;  // level 1: row to entry index
};

// The custom menu list window embedded on the menu page.
class TMenuSetupWindow : public TTableWindow {
 public:
  TMenuSetupWindow(TWindowBase* parent, uint8_t kind, const char* title);
  TMenuSetupList* List() { return static_cast<TMenuSetupList*>(View); }
  TTableView* MakeTableView(void* owner) override;
};

// Asks before a submenu loses its entries; true to go on.
bool ConfirmDropSubmenu(TRootObject* owner, const TUserMenuItem& item);

// One entry of a menu; item nil adds to the list.
class TMenuEntryDialog : public TRecordDialog {
 public:
  TMenuEntryDialog(TWindowBase* parent, const char* templateName, int width, int height, const char* title,
                   uint8_t barKind, TMenuSetupList* list, TUserMenuItem* item);

  TMenuSetupList* Setup;
  TUserMenuItem* Item;
  TInputField *Caption = nullptr, *Command = nullptr;
  TComboField* Kind = nullptr;
  int ShownKind = -1;

  bool BuildControls() override;
  bool LoadRecord() override;
  bool NewRecord() override;
  bool StoreRecord() override;
  bool HasRecords() override { return true; }
  void UpdateControls() override;
  int SelectedKind();
};

// One favourite blank; favourite nil adds one.
class TFavouriteDialog : public TRecordDialog {
 public:
  TFavouriteDialog(TWindowBase* parent, const char* templateName, int width, int height, const char* title,
                   uint8_t barKind, TMenuSetupList* list, TFavourite* favourite);

  TMenuSetupList* Setup;
  TFavourite* Favourite;
  TInputField *Caption = nullptr, *File = nullptr;
  TGridCheckBox* Archive = nullptr;

  bool BuildControls() override;
  bool LoadRecord() override;
  bool NewRecord() override;
  bool StoreRecord() override;
  bool HasRecords() override { return true; }
};

// The settings page of the user menus.
class TUserMenusPage : public TDialog {
 public:
  using TDialog::TDialog;
  TMenuSetupWindow* Window = nullptr;
  bool BuildControls() override;
  bool Dispatch(TMessage& msg) override;
};
