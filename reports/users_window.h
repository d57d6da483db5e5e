// The users window: the users of the database in a table (full name, name,
// work place) embedded in a dialog page, with the user dialog that edits
// one user, its rights and its password. The default user keeps its fixed
// values (only its password changes) and is never deleted.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "accounting/user_editing.h"
#include "reports/dialog_link.h"
#include "reports/list_table_view.h"
#include "reports/table_window.h"
#include "ui/record_dialog.h"

class TButtonGroup;
class TInputField;
class TNumberField;

// The user dialog's password button.
inline constexpr std::uint16_t kCmUserPassword = 13013;

class TUsersView : public TListTableView {
 public:
  TUsersView(TWindowBase* parent, TUserTable& table);

  TUserTable& Table;
  std::vector<std::unique_ptr<TUserRecord>> Users;  // the rows, in table order

  const char* SettingsSection() override;
  int RowCount() override;
  int ColumnCount() override;
  TStringValueNode* RowItems(int row) override;
  bool LoadData() override;
  bool CommandEnabled(std::uint16_t command) override;
  void DoCommand(std::uint16_t& command) override;

  TUserRecord* CurrentUserRow();
  void AddUser();
  void EditUser();
  void DeleteUser();
};

// Opens its own users table on the database (made when missing) for as
// long as it lives.
class TUsersWindow : public TTableWindow {
 public:
  TUsersWindow(TWindowBase* parent, std::uint8_t kind, const char* title, hBdeDb database);

  std::unique_ptr<TUserTable> Table;
  TUsersView* Users() { return static_cast<TUsersView*>(View); }

  TTableView* MakeTableView(void* owner) override;
};

class TUserDialog : public TRecordDialog {
 public:
  // view nil: a new user (record) alone; otherwise the current row.
  TUserDialog(TWindowBase* parent, const char* templateName, int width, int height, const char* title,
              std::uint8_t barKind, TRecordView* view, bool single, TUsersView* users, TUserRecord* record);

  TUsersView* UsersView;
  TUserRecord* NewUser;  // the record of an added user, else nil
  TUserRecord Editing;   // the record shown (a copy)
  TUserTransfer Transfer;
  bool IsDefault = false;

  TInputField *Name = nullptr, *FullName = nullptr, *SeeWorkPlaces = nullptr, *EditWorkPlaces = nullptr,
              *ReadMask = nullptr, *WriteMask = nullptr;
  TNumberField* WorkPlace = nullptr;
  TButtonGroup *Rights = nullptr, *DenyMode = nullptr, *Option = nullptr;

  bool BuildControls() override;
  bool LoadRecord() override;
  bool StoreRecord() override;
  bool NewRecord() override;
  // An added user is a record without a view.
  bool HasRecords() override { return true; }
  void UpdateControls() override;
  void OnBarButton(std::uint16_t& command) override;
  void SetupControls() override;

  void Show(const TUserRecord& user);
  void ChangePassword();
};

// Runs once the users' dialogs are shown (tests drive them there).
extern std::function<void(TDialog&)> UsersDialogShownHook;

// The users window in a dialog of its own, on the database.
bool RunUsersDialog(TWindowBase* parent, hBdeDb database);
