/*
 * Shows and edits the program's menus and favourites, walking down from a fixed list of menus to
 * entries and nested submenus. TMenuSetupList is the centre: MenuLevel and Entries say what is on
 * screen, and the row, column, command and folder methods all branch on them. Editing opens a
 * dialog that gets a pointer straight into the live list, or null to add, and writes back in its
 * StoreRecord. Any change then goes through MarkChanged and a table reload, because rows of the
 * entry level are looked up through the index list Shown, which LoadData rebuilds.
 */
#include "app/settings_page_menus.h"

#include <windows.h>

#include <new>

#include "app/menu_command_field.h"
#include "app/settings_dialog.h"
#include "app/settings_page_base.h"
#include "core/list_nodes.h"
#include "core/message_box.h"
#include "core/res_text.h"
#include "core/text_ops.h"
#include "reports/dialog_link.h"
#include "ui/dialog_utils.h"
#include "ui/grid_controls.h"
#include "ui/input_fields.h"
#include "ui/list_fields.h"

namespace {

enum : uint16_t {
  kTextMenuColumn = 14859,
  kTextCaptionColumn = 14860,
  kTextModeColumn = 14861,
  kTextFileColumn = 14862,
  kTextKindColumn = 14863,
  kTextCommandColumn = 14864,
  kTextModeBlank = 14000,
  kTextModeArchive = 14001,
  kTextUserMenu = 14865,
  kTextFavourites = 14866,
  kTextHelpMenu = 15288,
  kTextDeveloperMenu = 15336,
  kTextEntryCount = 14872,
  kTextDropSubmenu = 14873,
  kTextDropSubmenuTail = 14874,
  kTextNewFavourite = 14876,
  kTextEditFavourite = 14877,
  kTextCaption = 14878,
  kTextBlankFile = 14879,
  kTextArchive = 14880,
  kTextNewEntry = 14881,
  kTextEditEntry = 14882,
  kTextCommand = 14884,
  kTextNoCaption = 14888,
  // The kind names, in kind order; the locale's own numbers name other things.
  kTextFirstKind = 9140,
};
// The built-in menus take rows 0 to 3 and custom menus follow, so row 5 is custom menu 1. The
// fixed texts in RowItems and the cases in EnterFolder must keep the same order.
constexpr int kFixedRows = 4;
constexpr int kCaptionLength = 30;
constexpr int kMenuListRows = 8;
constexpr int kFavouriteHelp = 4207;
constexpr int kEntryHelp = 4208;
// The text number is the base plus the kind, so kind 2 reads text 9142. A kind above
// kMenuSeparator has no name and gives an empty string.
std::string KindName(uint8_t kind) { return kind <= kMenuSeparator ? ResText(uint16_t(kTextFirstKind + kind)) : ""; }
std::string Cut(const std::string& text) { return text.substr(0, kCaptionLength); }

// Builds the column list from the last text to the first, because each new node takes the list so
// far as its tail. With no values every node gets 0; otherwise there must be one value for each
// text.
TStringValueNode* Row(const std::vector<std::string>& texts, const std::vector<int32_t>& values) {
  TListNode* list = nullptr;
  for (size_t i = texts.size(); i-- > 0;)
    if (TListNode* node = NewStringValueNode(ShortStr(texts[i]), values.empty() ? 0 : values[i], list)) list = node;
  return static_cast<TStringValueNode*>(list);
}

// The level's position keeps the list it showed.
class TMenuSetupPosition : public TTablePosition {
 public:
  // Copies the level and the list pointer at the moment of saving. The pointer stays good while a
  // deeper level is open, since edits there change only the list shown and not the outer one that
  // contains it.
  explicit TMenuSetupPosition(TMenuSetupList* view)
      : TTablePosition(view), Level(view->MenuLevel), Entries(view->Entries) {}
  uint8_t Level;
  TUserMenu* Entries;
  // The base restores its own part first, then the list gets back its level and entries. Without
  // these two fields, leaving a submenu would keep showing the submenu's entries.
  void RestoreTo(TTableView* view) const override {
    TTablePosition::RestoreTo(view);
    if (auto* list = dynamic_cast<TMenuSetupList*>(view)) {
      list->MenuLevel = Level;
      list->Entries = Entries;
    }
  }
};

}  // namespace

// The caption stands in quotes between the two texts. Both callers ask before they touch the item,
// so a refusal leaves it whole.
bool ConfirmDropSubmenu(TRootObject* owner, const TUserMenuItem& item) {
  return AskYesNo(owner, ResText(kTextDropSubmenu) + " \"" + item.Caption + "\" " + ResText(kTextDropSubmenuTail));
}

// ---- the list ----

TMenuSetupList::TMenuSetupList(TWindowBase* parent)
    : TListTableView(parent, tvsFolders | tvsRowCursor | 0x0020 | tvsVertLines) {
  ViewKind = 2;
}

const char* TMenuSetupList::SettingsSection() { return "MenuSetup"; }

bool TMenuSetupList::LoadData() {
  LoadUserMenus();
  // At the top level the state is put back to the menu list whatever was shown before. On deeper
  // levels MenuLevel and Entries are kept, as EnterFolder or a restored position has set them.
  if (TableViewLevel(this) == 0) {
    MenuLevel = kSetupMenus;
    Entries = nullptr;
  }
  Shown.clear();
  if (MenuLevel == kSetupEntries && Entries)
    for (size_t i = 0; i < Entries->size(); ++i)
      if ((*Entries)[i].Kind != kMenuUnreadLine) Shown.push_back(i);
  return true;
}

int TMenuSetupList::RowCount() {
  TUserMenus& menus = UserMenus();
  switch (MenuLevel) {
    // Custom may be null, which leaves just the fixed rows. Two custom menus give 4 + 2 = 6 rows.
    case kSetupMenus: return kFixedRows + (menus.Custom ? int(menus.Custom->Menus.size()) : 0);
    case kSetupEntries: return int(Shown.size());
    default: return int(menus.Favourites.size());
  }
}

int TMenuSetupList::ColumnCount() { return MenuLevel == kSetupMenus ? 1 : 3; }

// Turns a row into its entry through Shown, and gives null on other levels or for a row out of
// range. The second check covers an index that has fallen behind a shortened list. The pointer
// holds only until entries are added or removed.
TUserMenuItem* TMenuSetupList::EntryAt(int row) {
  if (MenuLevel != kSetupEntries || !Entries || row < 0 || row >= int(Shown.size())) return nullptr;
  return Shown[size_t(row)] < Entries->size() ? &(*Entries)[Shown[size_t(row)]] : nullptr;
}

// Favourites have no hidden lines, so the row is the index itself. As with EntryAt, adding or
// erasing favourites ends the life of the pointer.
TFavourite* TMenuSetupList::FavouriteAt(int row) {
  auto& favourites = UserMenus().Favourites;
  if (MenuLevel != kSetupFavourites || row < 0 || row >= int(favourites.size())) return nullptr;
  return &favourites[size_t(row)];
}

TStringValueNode* TMenuSetupList::RowItems(int row) {
  TUserMenus& menus = UserMenus();
  if (row == kHeaderRow) {
    switch (MenuLevel) {
      case kSetupMenus: return Row({ResText(kTextMenuColumn)}, {tcCentre | 63});
      case kSetupEntries:
        return Row({ResText(kTextCaptionColumn), ResText(kTextKindColumn), ResText(kTextCommandColumn)},
                   {tcCentre | 20, tcCentre | 11, tcCentre | 30});
      default:
        return Row({ResText(kTextCaptionColumn), ResText(kTextModeColumn), ResText(kTextFileColumn)},
                   {tcCentre | 35, tcCentre | 11, tcCentre | 15});
    }
  }
  // This check also protects the use of Custom below: RowCount exceeds kFixedRows only when Custom
  // is set, so a row past the fixed ones proves that the pointer is not null.
  if (row < 0 || row >= RowCount()) return nullptr;
  if (MenuLevel == kSetupMenus) {
    static constexpr uint16_t fixed[kFixedRows] = {kTextUserMenu, kTextFavourites, kTextHelpMenu, kTextDeveloperMenu};
    if (row < kFixedRows) return Row({ResText(fixed[row])}, {});
    return Row({menus.Custom->Menus[size_t(row - kFixedRows)].EditorCaption}, {});
  }
  if (MenuLevel == kSetupEntries) {
    const TUserMenuItem* item = EntryAt(row);
    if (!item) return nullptr;
    // A separator shows dashes instead of its caption, and a submenu leaves the command column
    // blank, since neither carries a command.
    if (item->Kind == kMenuSeparator) return Row({"---", KindName(item->Kind), ""}, {});
    return Row({item->Caption, KindName(item->Kind), item->Kind == kMenuSubmenu ? "" : item->Command}, {});
  }
  const TFavourite* favourite = FavouriteAt(row);
  if (!favourite) return nullptr;
  // The mode column answers whether the favourite opens the blank's archive.
  return Row({favourite->Caption, ResText(favourite->Archive ? kTextModeArchive : kTextModeBlank), favourite->File}, {});
}

// Every row of the top level can be entered. Among entries only submenus can, and on the
// favourites level EntryAt gives null, so nothing can.
bool TMenuSetupList::IsFolderRow(int row) {
  if (MenuLevel == kSetupMenus) return row >= 0 && row < RowCount();
  const TUserMenuItem* item = EntryAt(row);
  return item && item->Kind == kMenuSubmenu;
}

// Moves the list's state one level down and returns false, with nothing changed, when the row
// cannot be entered. It does not reload the rows itself.
bool TMenuSetupList::EnterFolder(int row) {
  TUserMenus& menus = UserMenus();
  if (MenuLevel == kSetupEntries) {
    TUserMenuItem* item = EntryAt(row);
    if (!item || item->Kind != kMenuSubmenu) return false;
    // A nested submenu stays on the entry level and only Entries moves, so MenuLevel does not tell
    // the depth. The way back is kept in the saved positions.
    Entries = &item->Items;
    return true;
  }
  if (MenuLevel != kSetupMenus || row < 0 || row >= RowCount()) return false;
  // Set for most rows in advance; the favourites case overrides it and clears Entries, because
  // favourites are a list of another type.
  MenuLevel = kSetupEntries;
  switch (row) {
    case 0: Entries = &menus.User; break;
    case 1: MenuLevel = kSetupFavourites; Entries = nullptr; break;
    case 2: Entries = &menus.Help; break;
    case 3: Entries = &menus.Developer; break;
    default: Entries = &menus.Custom->Menus[size_t(row - kFixedRows)].Items; break;
  }
  return true;
}

TTablePosition* TMenuSetupList::SaveLevelPosition() { return new (std::nothrow) TMenuSetupPosition(this); }

std::vector<std::string> TMenuSetupList::StatusItems() {
  std::vector<std::string> items;
  // The count is of rows, so unread lines are left out of it.
  if (MenuLevel == kSetupEntries) items.push_back(ResText(kTextEntryCount) + " " + std::to_string(RowCount()));
  for (std::string& item : TListTableView::StatusItems()) items.push_back(std::move(item));
  return items;
}

// The conditions here mirror the checks in DoCommand and have to change together with them.
bool TMenuSetupList::CommandEnabled(uint16_t command) {
  const bool current = CurRow >= 0 && CurRow < RowCount();
  switch (command) {
    case cmEditRow:
    case cmDeleteSelection: return MenuLevel != kSetupMenus && current;
    case cmNewRow: return MenuLevel != kSetupMenus;
    // Below the top level, opening is possible even without a current row, because DoCommand then
    // adds a new entry.
    case cmOpenRow: return MenuLevel != kSetupMenus || current;
    default: return TListTableView::CommandEnabled(command);
  }
}

// Handled commands are set to 0 at the end, even when a check refused to act. Other commands go to
// the base with their value intact, and the early return keeps whatever the base made of it.
void TMenuSetupList::DoCommand(uint16_t& command) {
  const bool current = CurRow >= 0 && CurRow < RowCount();
  switch (command) {
    case cmEditRow:
      if (MenuLevel != kSetupMenus && current) EditCurrent(false);
      break;
    case cmNewRow:
      if (MenuLevel != kSetupMenus) EditCurrent(true);
      break;
    case cmOpenRow:
      if (MenuLevel == kSetupMenus) {
        if (current) TableViewEnterLevel(this, CurRow);
      } else {
        // Opening edits the current row, and in an empty list it adds one. A submenu row is edited
        // here too, not entered; only the top level enters a row on this command.
        EditCurrent(!current);
      }
      break;
    case cmDeleteSelection:
      if (MenuLevel != kSetupMenus && current) DeleteCurrent();
      break;
    default: TListTableView::DoCommand(command); return;
  }
  command = 0;
}

// Called after each change to the lists, by DeleteCurrent and by both dialogs' StoreRecord. A new
// way of editing must call it as well.
void TMenuSetupList::MarkChanged() {
  Changed = true;
  UserMenusChanged = true;
}

// Picks the dialog by level and passes null for a new record, which the dialog takes as its sign
// to add. On the top level, or when creation fails, dialog stays null and nothing happens. The
// result of the dialog is not needed, as StoreRecord has already changed the list and reloaded the
// table.
void TMenuSetupList::EditCurrent(bool add) {
  TWindowBase* parent = WindowObjectFromHandle(TableViewFrame(this));
  TDialog* dialog = nullptr;
  if (MenuLevel == kSetupEntries && Entries) {
    dialog = TDialog::CreateBuilt<TMenuEntryDialog>(parent, 30, 5, ResText(add ? kTextNewEntry : kTextEditEntry).c_str(),
                                                   bkBottom, this, add ? nullptr : EntryAt(CurRow));
  } else if (MenuLevel == kSetupFavourites) {
    dialog = TDialog::CreateBuilt<TFavouriteDialog>(parent, 30, 5,
                                                   ResText(add ? kTextNewFavourite : kTextEditFavourite).c_str(),
                                                   bkBottom, this, add ? nullptr : FavouriteAt(CurRow));
  }
  if (dialog) ExecDialogConfirmed(dialog, nullptr);
}

void TMenuSetupList::DeleteCurrent() {
  if (MenuLevel == kSetupEntries) {
    TUserMenuItem* item = EntryAt(CurRow);
    // Only a submenu asks first, since its entries go with it. Other entries and favourites are
    // deleted at once.
    if (!item || (item->Kind == kMenuSubmenu && !ConfirmDropSubmenu(this, *item))) return;
    // The row has to go through Shown: erasing by row number would hit the wrong entry as soon as
    // an unread line stands above it.
    Entries->erase(Entries->begin() + std::ptrdiff_t(Shown[size_t(CurRow)]));
  } else if (MenuLevel == kSetupFavourites) {
    auto& favourites = UserMenus().Favourites;
    if (CurRow < 0 || CurRow >= int(favourites.size())) return;
    favourites.erase(favourites.begin() + CurRow);
  } else {
    return;
  }
  MarkChanged();
  TableViewReload(this);
  // Deleting the last row leaves the cursor past the end. With 5 rows and the cursor on row 4, 4
  // rows remain and it moves to row 3. An emptied list has no row to go to.
  if (CurRow >= RowCount() && RowCount() > 0) TableViewGoTo(this, CurColumn, RowCount() - 1);
}

// ---- the window ----

TMenuSetupWindow::TMenuSetupWindow(TWindowBase* parent, uint8_t kind, const char* title)
    : TTableWindow(parent, kind, title) {}

TTableView* TMenuSetupWindow::MakeTableView(void*) { return new (std::nothrow) TMenuSetupList(this); }

// ---- the entry dialog ----

TMenuEntryDialog::TMenuEntryDialog(TWindowBase* parent, const char* templateName, int width, int height,
                                   const char* title, uint8_t barKind, TMenuSetupList* list, TUserMenuItem* item)
    : TRecordDialog(parent, templateName, width, height, title, barKind, nullptr, false), Setup(list), Item(item) {
  HelpContext = kEntryHelp;
  NewMode = item == nullptr;
}

bool TMenuEntryDialog::BuildControls() {
  TStringNode* kinds = nullptr;
  // Built from the last kind down to 0, each name put in front, so the position in the combo box
  // equals the kind's value. SelectedKind, LoadRecord and StoreRecord rely on that.
  for (int kind = kMenuSeparator; kind >= 0; --kind) kinds = NewStringNode(KindName(uint8_t(kind)).c_str(), kinds);
  Caption = new (std::nothrow) TInputField(this, 2, 2, kCaptionLength, 1, kCaptionLength);
  Kind = TComboField::CreateDropDownList(this, 37, 2, kinds);
  // The caption field must exist by now, as the command field is given its pointer. The kind is
  // passed as a function, so the field reads the current choice whenever it asks.
  Command = new (std::nothrow) TMenuCommandField(this, 2, 5, 60, Caption, [this] { return SelectedKind(); });
  return Caption && AddControl(Caption, ResText(kTextCaption).c_str()) && Kind &&
         AddControl(Kind, ResText(kTextKindColumn).c_str()) && Command &&
         AddControl(Command, ResText(kTextCommand).c_str()) && TRecordDialog::BuildControls() &&
         AddStandardButtons(sbOk | sbCancel);
}

// Gives -1 before the combo box has a window, and also when nothing is selected, because
// CB_GETCURSEL then returns CB_ERR, which is -1.
int TMenuEntryDialog::SelectedKind() {
  return Kind && Kind->HWnd ? int(SendMessageA(Kind->HWnd, CB_GETCURSEL, 0, 0)) : -1;
}

bool TMenuEntryDialog::NewRecord() {
  Caption->SetText("");
  Command->SetText("");
  if (Kind->HWnd) SendMessageA(Kind->HWnd, CB_SETCURSEL, 0, 0);
  // Matches the kind just selected, so that UpdateControls does not take it for a change made by
  // the user.
  ShownKind = 0;
  UpdateControls();
  return true;
}

bool TMenuEntryDialog::LoadRecord() {
  if (!Item) return NewRecord();
  const bool separator = Item->Kind == kMenuSeparator;
  const bool noCommand = separator || Item->Kind == kMenuSubmenu;
  Caption->SetText(ShortStr(separator ? std::string() : Cut(Item->Caption)));
  Command->SetText(ShortStr(noCommand ? std::string() : Item->Command));
  // A kind beyond the list shows as kind 0.
  if (Kind->HWnd) SendMessageA(Kind->HWnd, CB_SETCURSEL, Item->Kind <= kMenuSeparator ? Item->Kind : 0, 0);
  // Taken after the selection is set. With an old value, UpdateControls would see a new kind and
  // could clear the texts just loaded.
  ShownKind = SelectedKind();
  UpdateControls();
  return true;
}

void TMenuEntryDialog::UpdateControls() {
  if (HWnd && Caption && Command && Kind) {
    const int kind = SelectedKind();
    const bool separator = kind == kMenuSeparator;
    const bool noCommand = separator || kind == kMenuSubmenu;
    // Texts are cleared only when the kind changes, not on every update. The clearing is final:
    // going from a command to a separator and back leaves both fields empty. ShownKind is set
    // first, so a nested call would find no change.
    if (kind != ShownKind) {
      ShownKind = kind;
      if (noCommand && !Command->GetText().Empty()) Command->SetText("");
      if (separator && !Caption->GetText().Empty()) Caption->SetText("");
    }
    EnableControl(Command, !noCommand);
    EnableControl(Caption, !separator);
    // The button only where the kind has something to browse.
    if (Command->Button && Command->Button->HWnd)
      ShowWindow(Command->Button->HWnd, !noCommand && MenuKindBrowses(kind) ? SW_SHOWNA : SW_HIDE);
  }
  TRecordDialog::UpdateControls();
}

bool TMenuEntryDialog::StoreRecord() {
  const int selected = SelectedKind();
  // No selection, -1, is stored as kind 0.
  const uint8_t kind = uint8_t(selected >= 0 && selected <= kMenuSeparator ? selected : 0);
  const bool separator = kind == kMenuSeparator;
  const std::string caption = separator ? std::string() : Caption->GetText().Str();
  const std::string command = separator || kind == kMenuSubmenu ? std::string() : Command->GetText().Str();
  // Trimming serves only this test: a caption of blanks is refused, while one with a leading space
  // is stored as typed. Separators need no caption.
  if (!separator && TrimShort(ShortStr(caption)).Empty()) {
    ShowErrorBox(this, ResText(kTextNoCaption));
    return false;
  }
  bool changed = false;
  if (!Item) {
    TUserMenuItem entry;
    entry.Kind = kind;
    entry.Caption = caption;
    entry.Command = command;
    Setup->Entries->push_back(std::move(entry));
    changed = true;
  } else {
    if (Item->Kind == kMenuSubmenu && kind != kMenuSubmenu) {
      // Refusing ends the store with the item untouched, and still returns true.
      if (!ConfirmDropSubmenu(this, *Item)) return true;
      Item->Items.clear();
      changed = true;
    }
    // An entry that becomes a submenu starts empty, with no command and no items left over.
    if (Item->Kind != kMenuSubmenu && kind == kMenuSubmenu) {
      Item->Command.clear();
      Item->Items.clear();
      changed = true;
    } else if (Item->Command != command) {
      Item->Command = command;
      changed = true;
    }
    // The kind is written last, because the two tests above compare the old kind with the new one.
    if (Item->Caption != caption || Item->Kind != kind) {
      Item->Caption = caption;
      Item->Kind = kind;
      changed = true;
    }
  }
  // Confirming without a change sets no flag and skips the reload.
  if (changed) {
    Setup->MarkChanged();
    TableViewReload(Setup);
  }
  return true;
}

// ---- the favourite dialog ----

TFavouriteDialog::TFavouriteDialog(TWindowBase* parent, const char* templateName, int width, int height,
                                   const char* title, uint8_t barKind, TMenuSetupList* list, TFavourite* favourite)
    : TRecordDialog(parent, templateName, width, height, title, barKind, nullptr, false), Setup(list),
      Favourite(favourite) {
  HelpContext = kFavouriteHelp;
  NewMode = favourite == nullptr;
}

bool TFavouriteDialog::BuildControls() {
  Caption = new (std::nothrow) TInputField(this, 2, 2, kCaptionLength, 1, kCaptionLength);
  Archive = TGridCheckBox::Create(this, ResText(kTextArchive).c_str(), 35, 2);
  // A favourite is a blank.
  File = new (std::nothrow) TMenuCommandField(this, 2, 5, 60, Caption, [] { return int(kMenuOpenBlank); });
  return Caption && AddControl(Caption, ResText(kTextCaption).c_str()) && Archive && AddControl(Archive, nullptr) &&
         File && AddControl(File, ResText(kTextBlankFile).c_str()) && TRecordDialog::BuildControls() &&
         AddStandardButtons(sbOk | sbCancel);
}

bool TFavouriteDialog::NewRecord() {
  Caption->SetText("");
  File->SetText("");
  SetCheckDataWord(Archive, 0);
  return true;
}

bool TFavouriteDialog::LoadRecord() {
  if (!Favourite) return NewRecord();
  Caption->SetText(ShortStr(Cut(Favourite->Caption)));
  File->SetText(ShortStr(Favourite->File));
  SetCheckDataWord(Archive, Favourite->Archive ? 1 : 0);
  return true;
}

// Collects the fields into a new favourite first and compares it with the old one, so that an
// unchanged record returns early without being marked. The file name is upper-cased before
// comparing, so a stored lower-case name counts as changed.
bool TFavouriteDialog::StoreRecord() {
  TFavourite typed;
  typed.Caption = Caption->GetText().Str();
  typed.File = UpperShort(File->GetText()).Str();
  // Without a window for the check box the answer is false.
  typed.Archive = Archive->HWnd && SendMessageA(Archive->HWnd, BM_GETCHECK, 0, 0) == BST_CHECKED;
  if (!Favourite) {
    UserMenus().Favourites.push_back(std::move(typed));
  } else if (Favourite->Caption != typed.Caption || Favourite->File != typed.File ||
             Favourite->Archive != typed.Archive) {
    *Favourite = std::move(typed);
  } else {
    return true;
  }
  Setup->MarkChanged();
  TableViewReload(Setup);
  return true;
}

// ---- the page ----

bool TUserMenusPage::BuildControls() {
  Window = TTableWindow::CreateEmbedded<TMenuSetupWindow>(this, nullptr);
  return Window && PlaceRecordControl(*this, Window, 1, 1, kMenuListRows, nullptr);
}

bool TUserMenusPage::Dispatch(TMessage& msg) {
  // The table follows the page's size, with no columns held back; the message still goes on to the
  // base.
  if (msg.Message == WM_SIZE) FitTableToPage(*this, Window, 0, LOWORD(msg.LParam), HIWORD(msg.LParam));
  return TDialog::Dispatch(msg);
}
