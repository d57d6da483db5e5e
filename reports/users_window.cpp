// The users window, its view and the user dialog.
#include "reports/users_window.h"

#include <windows.h>

#include <algorithm>
#include <new>

#include "accounting/password_dialogs.h"
#include "accounting/user_password.h"
#include "core/list_nodes.h"
#include "core/message_box.h"
#include "core/res_text.h"
#include "core/text_ops.h"
#include "ui/dialog_utils.h"
#include "ui/grid_controls.h"
#include "ui/input_fields.h"

// Lists the users of a database in a three-column table and edits one of them at a time in a
// dialog. The window owns the table object and lends it to its view, the view keeps its own copies
// of the records, and the dialog works on a further copy. What is typed, a new password included,
// therefore reaches the database when StoreRecord posts that copy, not before. LoadData replaces
// the view's copies, so a pointer to a row must not be kept across a reload.
std::function<void(TDialog&)> UsersDialogShownHook;

namespace {

enum : std::uint16_t {
  kTextUserWorkPlace = 18500,
  kTextUserName = 18501,
  kTextFullName = 18502,
  kTextDefaultNotDeleted = 18504,
  kTextUserAskDelete = 18505,
  kTextUserTitle = 18506,
  kTextDeletedBefore = 18507,
  kTextDeletedAfter = 18508,
  kTextNewUser = 18509,
  kTextEditUser = 18510,
  kTextPassword = 18511,
  kTextSeeWorkPlaces = 18512,
  kTextEditWorkPlaces = 18513,
  kTextReadMask = 18514,
  kTextWriteMask = 18515,
  kTextRights = 18520,
  kTextDenyMode = 18521,
  kTextMasks = 18522,
  kTextRestrictions = 18532,
  kTextOption = 18533,
  kTextNameTaken = 18534,
  kTextUsersPage = 15017,
};
constexpr const char* kUsersSettings = "UsersTabl";
constexpr int kUsersHelpContext = 4007;
constexpr int kVisibleRows = 8;
// Rights shown as check boxes: USERFLAGS bits 0 to 4.
constexpr std::uint16_t kShownRights = 0x1F;

// Calling an empty std::function throws, so the hook is tested first.
void Shown(TDialog& dialog)
{
    if (UsersDialogShownHook)
        UsersDialogShownHook(dialog);
}

// Makes a record that the view can keep after the scan has moved on. Content, identity and table
// pointer are carried over in separate steps; TUserDialog::Show repeats the same three for the
// dialog's copy, so a change here belongs there too.
std::unique_ptr<TUserRecord> CopyOf(const TUserRecord& user)
{
    auto copy = std::make_unique<TUserRecord>();
    copy->CopyContentFrom(user);
    CopyRecordIdentity(*copy, user);
    copy->Table = user.Table;
    return copy;
}

// Runs the user dialog over the view's current row, or over a new user.
void RunUserDialog(TUsersView& view, TUserRecord* newUser)
{
    TWindowBase* parent = WindowObjectFromHandle(TableViewFrame(&view));
    // The adapter lives in this stack frame and the dialog gets its address, so the dialog must be
    // finished before the function returns.
    TTableRecordView rows(&view);
    const std::string title = ResText(newUser ? kTextNewUser : kTextEditUser);
    auto* dialog = TDialog::CreateBuilt<TUserDialog>(parent, 30, 5, title.c_str(), bkBottom,
                                                     newUser ? nullptr : static_cast<TRecordView*>(&rows),
                                                     false, &view, newUser);
    if (dialog)
        ExecDialogConfirmed(dialog, nullptr);
}

// The dialog that hosts the users window when no settings page does.
class TUsersHostDialog : public TDialog {
 public:
  TUsersHostDialog(TWindowBase* parent, const char* templateName, int width, int height, const char* title,
                   std::uint8_t barKind, hBdeDb database)
      : TDialog(parent, templateName, width, height, title, barKind), Database(database)
  {
      HelpContext = kUsersHelpContext;
  }
  // Kept from the constructor because the window that needs it is created later, in BuildControls.
  hBdeDb Database;
  TUsersWindow* Window = nullptr;

  bool BuildControls() override
  {
      Window = TTableWindow::CreateEmbedded<TUsersWindow>(this, nullptr, Database);
      // The chain stops at the first failure, so a window that could not be created is not placed.
      return Window && PlaceRecordControl(*this, Window, 1, 1, kVisibleRows, nullptr) &&
             AddStandardButtons(sbOk);
  }
  void SetupControls() override
  {
      TDialog::SetupControls();
      // A window whose table could not be opened has no view, because MakeTableView returns nil
      // then.
      if (Window->View)
          SetFocus(Window->View->HWnd);
      Shown(*this);
  }
};

}  // namespace

// ---- the view ----

TUsersView::TUsersView(TWindowBase* parent, TUserTable& table)
    : TListTableView(parent, tvsVertLines | tvsHorzLines | tvsRowCursor), Table(table)
{
    ViewKind = 2;
}

const char* TUsersView::SettingsSection() { return kUsersSettings; }
int TUsersView::RowCount() { return int(Users.size()); }
int TUsersView::ColumnCount() { return 3; }

// The result points into Users and is valid until LoadData clears the vector. A CurRow outside 0
// to RowCount() - 1, as in an empty list, gives nil.
TUserRecord* TUsersView::CurrentUserRow()
{
    return CurRow >= 0 && CurRow < RowCount() ? Users[std::size_t(CurRow)].get() : nullptr;
}

bool TUsersView::LoadData()
{
    Users.clear();
    Table.ScanRecords([&](TDbRecord& record) {
        Users.push_back(CopyOf(static_cast<TUserRecord&>(record)));
        return false;
    });
    // A table without users is no failure: the list is then empty and the result still true.
    return true;
}

TStringValueNode* TUsersView::RowItems(int row)
{
    std::string texts[3];
    std::int32_t values[3] = {0, 0, 0};
    if (row == kHeaderRow) {
        texts[0] = ResText(kTextFullName);
        texts[1] = ResText(kTextUserName);
        texts[2] = ResText(kTextUserWorkPlace);
        values[0] = tcCentre | 40;
        values[1] = tcCentre | 15;
        values[2] = tcCentre | 15;
    } else {
        // A row outside the list gives nil instead of an index past the end of Users.
        if (row < 0 || row >= RowCount())
            return nullptr;
        const TUserRecord& user = *Users[std::size_t(row)];
        texts[0] = user.FullName.Str();
        texts[1] = user.Name.Str();
        texts[2] = std::to_string(user.WorkPlace).substr(0, 5);
    }
    TListNode* list = nullptr;
    // Each new node goes in front of the list so far, so the columns are added from the last to
    // the first: work place, name, then full name as the head. A node that could not be made is
    // left out.
    for (int i = 2; i >= 0; --i)
        if (TListNode* node = NewStringValueNode(ShortStr(texts[i]), values[i], list))
            list = node;
    return static_cast<TStringValueNode*>(list);
}

bool TUsersView::CommandEnabled(std::uint16_t command)
{
    // New and delete stay enabled without a current row, as DeleteUser returns quietly when there
    // is none. Opening needs a row to show.
    switch (command) {
    case cmEditRow:
    case cmNewRow:
    case cmDeleteSelection: return true;
    case cmOpenRow: return CurrentUserRow() != nullptr;
    default: return TListTableView::CommandEnabled(command);
    }
}

void TUsersView::DoCommand(std::uint16_t& command)
{
    switch (command) {
    case cmNewRow: AddUser(); break;
    case cmOpenRow: EditUser(); break;
    case cmDeleteSelection: DeleteUser(); break;
    // The early return leaves command as the base class set it; the zero below marks the commands
    // handled here.
    default: TListTableView::DoCommand(command); return;
    }
    command = 0;
}

void TUsersView::AddUser()
{
    TUserRecord user("");
    // Show copies this pointer into the dialog's own record along with the proposed work place.
    // The record itself stays in this frame while the dialog runs.
    user.Table = &Table;
    user.WorkPlace = ProposedWorkPlace(Table);
    RunUserDialog(*this, &user);
}

void TUsersView::EditUser()
{
    // Passing no record makes the dialog fetch the current row itself, through CurrentUserRow.
    if (CurrentUserRow())
        RunUserDialog(*this, nullptr);
}

void TUsersView::DeleteUser()
{
    TUserRecord* user = CurrentUserRow();
    if (!user)
        return;
    if (IsDefaultUserName(user->Name.View())) {
        ShowInfoBox(this, ResText(kTextDefaultNotDeleted));
        return;
    }
    // The name is copied because it is shown again after the record has been deleted.
    const std::string name = user->Name.Str();
    if (!AskYesNo(this, ResText(kTextUserAskDelete) + name, BoxWarning | BoxDefaultSecond))
        return;
    if (Table.DeleteRecord(*user, true))
        ShowInfoBox(this, ResText(kTextDeletedBefore) + name + ResText(kTextDeletedAfter));
    // The reload runs whether or not the deletion succeeded. It frees the row copies, so user must
    // not be used below this line.
    TableViewReload(this);
    // Deleting the last of five rows leaves CurRow at 4 with four rows, so the cursor goes to row
    // 3. In an empty list there is no row to go to.
    if (CurRow >= RowCount() && RowCount() > 0)
        TableViewGoTo(this, CurColumn, RowCount() - 1);
}

// ---- the window ----

TUsersWindow::TUsersWindow(TWindowBase* parent, std::uint8_t kind, const char* title, hBdeDb database)
    : TTableWindow(parent, kind, title)
{
    auto table = std::make_unique<TUserTable>(database, kTableCreateIfMissing);
    // Table stays nil without a database or when Construct fails, and MakeTableView then makes no
    // view.
    if (database && table->Construct())
        Table = std::move(table);
}

TTableView* TUsersWindow::MakeTableView(void*)
{
    if (!Table)
        return nullptr;
    // The view holds a reference to the table, so Table must not be replaced while the view
    // exists.
    return new (std::nothrow) TUsersView(this, *Table);
}

// ---- the user dialog ----

TUserDialog::TUserDialog(TWindowBase* parent, const char* templateName, int width, int height, const char* title,
                         std::uint8_t barKind, TRecordView* view, bool single, TUsersView* users,
                         TUserRecord* record)
    : TRecordDialog(parent, templateName, width, height, title, barKind, view, single), UsersView(users),
      NewUser(record)
{
    HelpContext = kUsersHelpContext;
    // The record decides the mode: with one the dialog adds a user, without one it edits the
    // view's current row.
    NewMode = record != nullptr;
}

bool TUserDialog::BuildControls()
{
    // Both helpers answer false for a nil control, so the allocations below need no checks of
    // their own and a failed one ends BuildControls with false.
    auto beside = [&](TWindow* control, std::uint16_t caption, int columns) {
        return control && AddControlEx(control, ResText(caption).c_str(), true, columns, true);
    };
    auto above = [&](TWindow* control, std::uint16_t caption) {
        return control && AddControl(control, ResText(caption).c_str());
    };
    Name = new (std::nothrow) TInputField(this, 13, 2, kUserNameMax, 1, kUserNameMax);
    // StoreRecord clamps to the same range, 0 to 99; the two have to change together.
    WorkPlace = TNumberField::CreateRanged(this, 45, 2, 2, 0, 99, false);
    FullName = new (std::nothrow) TInputField(this, 13, 3, 48, 1, kUserFullNameMax);
    SeeWorkPlaces = new (std::nothrow) TInputField(this, 2, 5, 21, 1, kUserWorkPlacesMax);
    EditWorkPlaces = new (std::nothrow) TInputField(this, 29, 5, 21, 1, kUserWorkPlacesMax);
    ReadMask = new (std::nothrow) TInputField(this, 2, 7, 60, 1, kUserMaskMax);
    WriteMask = new (std::nothrow) TInputField(this, 2, 9, 60, 1, kUserMaskMax);
    // Five boxes for the five bits of kShownRights. A sixth box would need the mask widened too,
    // or its bit would be masked out on showing and on storing.
    Rights = CreateCheckBoxGroup(this, 2, 11, ResTextList({18516, 18517, 18518, 18519, 18531}),
                                 ResText(kTextRights).c_str(), false);
    DenyMode = CreateCheckBoxGroup(this, 35, 11, ResTextList({kTextDenyMode}), ResText(kTextMasks).c_str(), false);
    Option = CreateCheckBoxGroup(this, 35, 13, ResTextList({kTextOption}), ResText(kTextRestrictions).c_str(), false);
    // The captions of the name and the full name start at column 2, as the
    // fields below do: ten columns cut them in a large dialog font.
    if (!beside(Name, kTextUserName, 11) || !beside(WorkPlace, kTextUserWorkPlace, 10) ||
        !beside(FullName, kTextFullName, 11) || !above(SeeWorkPlaces, kTextSeeWorkPlaces) ||
        !above(EditWorkPlaces, kTextEditWorkPlaces) || !above(ReadMask, kTextReadMask) ||
        !above(WriteMask, kTextWriteMask) || !Rights || !AddControl(Rights, nullptr) || !DenyMode ||
        !AddControl(DenyMode, nullptr) || !Option || !AddControl(Option, nullptr))
        return false;
    return TRecordDialog::BuildControls() && AddStandardButtons(sbOk | sbCancel) &&
           AddBarButton(ResText(kTextPassword).c_str(), kCmUserPassword, 0) != nullptr;
}

void TUserDialog::SetupControls()
{
    TRecordDialog::SetupControls();
    // The hook comes after the base class's set-up, so that it meets a dialog that is ready to be
    // driven.
    Shown(*this);
}

void TUserDialog::Show(const TUserRecord& user)
{
    Editing.CopyContentFrom(user);
    CopyRecordIdentity(Editing, user);
    Editing.Table = user.Table;
    // Transfer keeps the complete bit words, while the check boxes get the shown bits alone.
    // StoreRecord takes the hidden bits from here.
    Transfer = UserToTransfer(user);
    // Taken from the record's name, and used by UpdateControls to disable the fields and by
    // StoreRecord to hold on to the name.
    IsDefault = IsDefaultUserName(user.Name.View());
    Name->SetText(Transfer.Name);
    WorkPlace->SetValue(Transfer.WorkPlace);
    FullName->SetText(Transfer.FullName);
    SeeWorkPlaces->SetText(Transfer.SeeWorkPlaces);
    EditWorkPlaces->SetText(Transfer.EditWorkPlaces);
    ReadMask->SetText(Transfer.ReadMask);
    WriteMask->SetText(Transfer.WriteMask);
    Rights->SetData(std::uint16_t(Transfer.Rights & kShownRights));
    DenyMode->SetData(std::uint16_t(Transfer.DenyMode & 1));
    Option->SetData(std::uint16_t(Transfer.Option & 1));
    Relayout();
}

bool TUserDialog::NewRecord()
{
    if (!NewUser)
        return false;
    // Shows the caller's record afresh, so whatever was typed before is replaced.
    Show(*NewUser);
    return true;
}

bool TUserDialog::LoadRecord()
{
    // An added user comes first: the view's current row is some other user and must not be loaded
    // in its place.
    if (NewUser)
        return NewRecord();
    TUserRecord* user = UsersView ? UsersView->CurrentUserRow() : nullptr;
    if (!user)
        return false;
    Show(*user);
    return true;
}

// Collects the controls into a copy of Transfer, checks the name, and only then changes Editing
// and posts it. False keeps the view unreloaded: the name is blank or taken, or the write failed.
bool TUserDialog::StoreRecord()
{
    TUserTransfer typed = Transfer;
    typed.Name = Name->GetText();
    long double place = 0;
    // When the field gives no number, the work place from Transfer stays. The clamp comes before
    // the cast, since a value outside the range of the 8-bit type could not be converted properly.
    if (WorkPlace->GetValue(place))
        typed.WorkPlace = std::uint8_t(std::clamp<long double>(place, 0, 99));
    typed.FullName = FullName->GetText();
    typed.SeeWorkPlaces = SeeWorkPlaces->GetText();
    typed.EditWorkPlaces = EditWorkPlaces->GetText();
    typed.ReadMask = ReadMask->GetText();
    typed.WriteMask = WriteMask->GetText();
    // Bits the dialog does not show are kept.
    typed.Rights = std::uint16_t((typed.Rights & ~kShownRights) | (Rights->GetData() & kShownRights));
    // Just bit 0 comes from the box: a stored 6 with the box checked becomes 7, and a stored 7
    // with it cleared becomes 6.
    typed.DenyMode = std::uint16_t((typed.DenyMode & ~1u) | (DenyMode->GetData() & 1u));
    typed.Option = std::uint16_t((typed.Option & ~1u) | (Option->GetData() & 1u));
    if (IsDefault)
        typed.Name = Editing.Name;
    if (TrimShort(typed.Name).Empty()) {
        BeepDefault();
        return false;
    }
    // A second user of one name could never log in.
    if (auto other = UsersView->Table.FindUser(typed.Name.View()); other && other->Id != Editing.Id) {
        ShowErrorBox(this, ResText(kTextNameTaken));
        return false;
    }
    // Editing takes the values after the name checks, so a refused name leaves it as it was.
    TransferToUser(typed, Editing);
    Editing.Table = &UsersView->Table;
    if (!UsersView->Table.PostRecord(&Editing))
        return false;
    // The caller's record takes over the identity Editing has after the write; its content is not
    // updated.
    if (NewUser)
        CopyRecordIdentity(*NewUser, Editing);
    // Editing is a copy of its own and survives the reload, which replaces the view's rows.
    TableViewReload(UsersView);
    return true;
}

void TUserDialog::UpdateControls()
{
    // The password button is not in this list, so the default user's password can still be
    // changed. A control that is nil is skipped.
    for (TWindowBase* control : std::initializer_list<TWindowBase*>{
             Name, WorkPlace, FullName, SeeWorkPlaces, EditWorkPlaces, ReadMask, WriteMask, Rights, DenyMode, Option})
        if (control)
            EnableControl(control, !IsDefault);
    TRecordDialog::UpdateControls();
}

void TUserDialog::OnBarButton(std::uint16_t& command)
{
    if (command != kCmUserPassword) {
        TRecordDialog::OnBarButton(command);
        return;
    }
    // Cleared to mark the button as handled here; the base class does not get to see it.
    command = 0;
    ChangePassword();
}

void TUserDialog::ChangePassword()
{
    std::string password;
    const TUserRecord& current = Editing;
    // The old password is checked against Editing, not against the table. After one change in this
    // dialog, a second one has to be started with the new password.
    if (!PasswordChangeDialog(this, ResText(kTextPassword).c_str(),
                              [&](std::string_view typed) { return current.PasswordMatches(typed); }, password))
        return;
    // This changes the dialog's copy; the table gets the password when StoreRecord posts it.
    Editing.SetPassword(password);
    // Blanks replace the typed characters before the string gives up its memory.
    std::fill(password.begin(), password.end(), ' ');
}

bool RunUsersDialog(TWindowBase* parent, hBdeDb database)
{
    auto* dialog =
        TDialog::CreateBuilt<TUsersHostDialog>(parent, 30, 5, ResText(kTextUsersPage).c_str(), bkBottom, database);
    // False covers both a dialog that could not be built and one that was not confirmed.
    return dialog && ExecDialogConfirmed(dialog, nullptr);
}
