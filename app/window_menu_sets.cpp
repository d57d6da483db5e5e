// The menu command sets of the document windows.
#include "app/window_menu_sets.h"

#include <algorithm>
#include <utility>

#include "app/accounting_app.h"
#include "app/env_plugin.h"
#include "app/ext_actions.h"
#include "app/found_file_opening.h"
#include "app/main_window.h"
#include "app/menu_operations.h"
#include "app/shell_options.h"
#include "core/res_text.h"
#include "core/text_ops.h"
#include "ui/mdi_windows.h"

namespace {

constexpr uint16_t kCmFind = 170;
constexpr uint16_t kCmPaste = 24322;
constexpr uint16_t kCmDelete = 24323;
constexpr uint16_t kCmEdit = 130, kCmInsert = 131;
// 1050 is the greyed line shown while there are no remembered positions; 1051 to 1060 are the
// entries themselves.
constexpr uint16_t kPositionPlaceholder = 1050, kFirstPosition = 1051, kLastPosition = 1060;

// Locale texts may mark their mnemonic with "~", as the main menu's do.
std::string Text(uint16_t id) { return TildeToAmpersand(LoadResString(id)).Str(); }

// A format text with one string argument.
std::string Formatted(uint16_t id, const std::string& argument) {
  // Only the first "%s" is replaced. A text without one comes back unchanged and the argument is
  // dropped.
  std::string text = Text(id);
  size_t at = text.find("%s");
  if (at != std::string::npos) text.replace(at, 2, argument);
  return text;
}

std::string WithKeys(const std::string& text, const char* keys) { return text + "\t" + keys; }

void InsertInto(HMENU menu, int position, const std::string& text, uint16_t command, bool enabled) {
  // A negative position becomes 0xFFFFFFFF, which InsertMenu by position takes as "append at the
  // end". Callers can therefore pass on a failed search result unchecked.
  UINT at = position < 0 ? UINT(-1) : UINT(position);
  if (command == 0 && text.empty()) {
    InsertMenuA(menu, at, MF_BYPOSITION | MF_SEPARATOR, 0, nullptr);
    return;
  }
  InsertMenuA(menu, at, MF_BYPOSITION | MF_STRING | (enabled ? MF_ENABLED : MF_GRAYED), command, text.c_str());
}

}  // namespace

// ------------------------------------------------------------- the set --

TExtActionMenu::TExtActionMenu(HWND owner) : OwnerWindow(owner) {}

// Virtual calls in a base destructor reach only the base versions, so a derived class with its own
// RestorePopup must call Deactivate in its own destructor. This call then finds Active false and
// does nothing.
TExtActionMenu::~TExtActionMenu() { Deactivate(); }

bool TExtActionMenu::AttachToPopup() {
  PopupHandle = TopPopupAt(FindTopPopupHolding(BaseCommand(), BaseCommand()));
  return PopupHandle != nullptr;
}

// A negative result means the end of the popup; the place behind Find falls back to it when the
// popup has no Find item.
int TExtActionMenu::PointPosition(int point) const {
  if (point == kMenuPointTop) return 0;
  if (point == kMenuPointBehindFind) {
    int find = CommandPosition(PopupHandle, kCmFind);
    if (find >= 0) return find + 1;
  }
  return -1;
}

void TExtActionMenu::Activate() {
  // A second activation is ignored, since it would insert every item twice. PreparePopup must run
  // before InsertItems, because it fetches the state and options that decide which items are
  // inserted.
  if (Active || !IsMenu(PopupHandle)) return;
  Active = true;
  PreparePopup();
  InsertItems();
  Submenu = nullptr;
}

// Removes the inserted items by count, not by id: each point loses as many items as it was given,
// taken from the same place. With a count of 3 at the end, the last three items go. Code that adds
// items of its own at one of these points while the set is active would have them deleted in place
// of the set's.
void TExtActionMenu::Deactivate() {
  if (!Active) return;
  Active = false;
  Submenu = nullptr;
  if (IsMenu(PopupHandle)) {
    for (int point = 0; point < 3; ++point) {
      for (; Counts[point] > 0; --Counts[point]) {
        int at = 0;
        if (point == kMenuPointEnd) at = GetMenuItemCount(PopupHandle) - 1;
        if (point == kMenuPointBehindFind) at = PointPosition(point);
        if (at < 0 || at >= GetMenuItemCount(PopupHandle)) break;
        // DeleteMenu also destroys the popup menu of a submenu item, so the menus made by
        // BeginSubmenu need no cleanup of their own.
        DeleteMenu(PopupHandle, UINT(at), MF_BYPOSITION);
      }
    }
  }
  Counts[0] = Counts[1] = Counts[2] = 0;
  // Runs after the set's items are gone, so that the standard items return to a popup in its
  // former layout.
  RestorePopup();
}

void TExtActionMenu::InsertSeparator(int point) { InsertItem(point, std::string(), 0); }

void TExtActionMenu::InsertItem(int point, const std::string& text, uint16_t command, bool enabled) {
  // Items in an open submenu are not counted, because they disappear with the submenu's single
  // entry. Counts must match exactly what stands directly in the popup, or Deactivate removes too
  // much or too little.
  if (Submenu) {
    InsertInto(Submenu, point == kMenuPointTop ? 0 : -1, text, command, enabled);
    return;
  }
  InsertInto(PopupHandle, PointPosition(point), text, command, enabled);
  ++Counts[point];
}

// The new submenu is hung into the popup itself, even while another one is open, so submenus are
// never nested. It counts as one item, and the items inserted next go into it.
void TExtActionMenu::BeginSubmenu(int point, const std::string& caption) {
  HMENU sub = CreatePopupMenu();
  int position = PointPosition(point);
  InsertMenuA(PopupHandle, position < 0 ? UINT(-1) : UINT(position), MF_BYPOSITION | MF_POPUP | MF_STRING,
              UINT_PTR(sub), caption.c_str());
  ++Counts[point];
  Submenu = sub;
}

// Looks in the popup and one level of submenus, which reaches all that a set inserts, since
// BeginSubmenu does not nest.
void TExtActionMenu::SetMenuItemTextDeep(uint16_t command, const std::string& text) {
  auto change = [&](HMENU menu) {
    ModifyMenuA(menu, command, MF_BYCOMMAND | MF_STRING, command, text.c_str());
  };
  if (CommandPosition(PopupHandle, command) >= 0) change(PopupHandle);
  for (int i = 0; i < GetMenuItemCount(PopupHandle); ++i)
    if (HMENU sub = GetSubMenu(PopupHandle, i); sub && CommandPosition(sub, command) >= 0) change(sub);
}

void TExtActionMenu::CheckMenuItemDeep(uint16_t command, bool checked) {
  UINT flags = MF_BYCOMMAND | (checked ? MF_CHECKED : MF_UNCHECKED);
  if (CommandPosition(PopupHandle, command) >= 0) CheckMenuItem(PopupHandle, command, flags);
  for (int i = 0; i < GetMenuItemCount(PopupHandle); ++i)
    if (HMENU sub = GetSubMenu(PopupHandle, i); sub && CommandPosition(sub, command) >= 0)
      CheckMenuItem(sub, command, flags);
}

int TExtActionMenu::PositionOf(uint16_t command) const { return CommandPosition(PopupHandle, command); }

void TExtActionMenu::DeleteCommand(uint16_t command) {
  int at = PositionOf(command);
  if (at >= 0) DeleteMenu(PopupHandle, UINT(at), MF_BYPOSITION);
}

void TExtActionMenu::DeleteBehind(uint16_t command, int count) {
  int at = PositionOf(command);
  if (at < 0) return;
  // The index stays at the item behind the command, because each deletion moves the next one up.
  // The loop ends early when the popup runs out of items.
  for (int i = 0; i < count && at + 1 < GetMenuItemCount(PopupHandle); ++i)
    DeleteMenu(PopupHandle, UINT(at + 1), MF_BYPOSITION);
}

// Unlike InsertItem, this and InsertItemAt leave Counts alone, so Deactivate does not remove what
// they insert. That is what putting standard items back needs.
void TExtActionMenu::InsertSeparatorAt(int position) { InsertInto(PopupHandle, position, std::string(), 0, true); }

void TExtActionMenu::InsertItemAt(int position, const std::string& text, uint16_t command, bool enabled) {
  InsertInto(PopupHandle, position, text, command, enabled);
}

// ------------------------------------------------------ the thirteen sets --

namespace {

bool Bit(uint16_t options, uint16_t bit) { return (options & bit) != 0; }

// One class serves all set numbers: Set selects the items, while State and Options are refreshed
// by PreparePopup at each activation and read by the inserting methods after it. Taken keeps the
// removed standard items until RestorePopup puts them back.
class TWindowMenuSet : public TExtActionMenu {
 public:
  TWindowMenuSet(int set, HWND owner, TMenuSetStateSource source)
      : TExtActionMenu(owner), Set(set), StateSource(std::move(source)) {}
  // Restores the popup while this set's own operations still exist.
  ~TWindowMenuSet() override { Deactivate(); }
  bool Attach() { return AttachToPopup(); }

 protected:
  void InsertItems() override;
  void PreparePopup() override;
  void RestorePopup() override;

 private:
  struct TTakenItem {
    // 0 marks a separator, whose text stays empty.
    uint16_t Command = 0;
    std::string Text;
  };
  // Sets 4, 5, 6, 8 and 9 take out the separator and the items 130, 131,
  // 24323 behind Paste; set 7 only 130 and 131.
  bool TakesStandardItems() const { return Set >= kSetTextEditor && Set <= kSetFormulae; }
  void TakeOut(uint16_t command);
  void UndoItems();
  void UndoHistoryItem();
  void CompileItem(uint16_t textId, const char* keys, bool enabled);
  // The items that the option bits 4, 8 and 16 move into the submenu: at
  // the top level unless their bit is set, in the submenu when it is.
  void GroupItems(bool inSubmenu, bool with1013, bool with1027);
  // The submenu's common end: 1020, then the moved items around 1023.
  void SubmenuTail(bool with1013, bool with1027);
  void EditorGroup();
  void ShortEditorGroup();
  void FormulaeGroup();
  void PositionsSubmenu();

  int Set;
  TMenuSetState State;
  TMenuSetStateSource StateSource;  // asked at every activation
  uint16_t Options = 0;  // the text editor's option word at activation
  std::vector<TTakenItem> Taken;
};

// An item the popup lacks is not recorded, so none is invented on restoring. The text is read
// before the deletion, after which the position belongs to another item.
void TWindowMenuSet::TakeOut(uint16_t command) {
  int at = PositionOf(command);
  if (at < 0) return;
  Taken.push_back({command, MenuItemText(Popup(), at)});
  DeleteMenu(Popup(), UINT(at), MF_BYPOSITION);
}

void TWindowMenuSet::PreparePopup() {
  Options = ShellSettings.ProgramOptions.EditorOptions;
  State = StateSource ? StateSource() : TMenuSetState{};
  Taken.clear();
  if (!TakesStandardItems()) return;
  if (Set != kSetLogView) {
    int paste = PositionOf(kCmPaste);
    if (paste >= 0 && paste + 1 < GetMenuItemCount(Popup())) {
      // The separator is handled first, while it still stands directly behind Paste, and is
      // recorded first so that it also returns there first.
      if (IsSeparatorItem(Popup(), paste + 1)) {
        DeleteMenu(Popup(), UINT(paste + 1), MF_BYPOSITION);
        Taken.push_back({0, std::string()});
      }
    }
    for (uint16_t command : {kCmEdit, kCmInsert, kCmDelete}) TakeOut(command);
  } else {
    for (uint16_t command : {kCmEdit, kCmInsert}) TakeOut(command);
  }
}

void TWindowMenuSet::RestorePopup() {
  if (Taken.empty()) return;
  int at;
  // The log view's set left 24323 in place, so its two items go in front of that command; the
  // other sets put theirs behind Paste.
  if (Set == kSetLogView) {
    at = PositionOf(kCmDelete);
  } else {
    at = PositionOf(kCmPaste);
    if (at >= 0) ++at;
  }
  // Moving the position on after each item keeps the recorded order: with Paste at 4, the
  // separator goes to 5, 130 to 6, 131 to 7 and 24323 to 8. Without an anchor the position stays
  // negative and the items are appended in the same order. The commands come back greyed, since
  // only id and text were kept.
  for (const TTakenItem& item : Taken) {
    if (item.Command == 0)
      InsertSeparatorAt(at);
    else
      InsertItemAt(at, item.Text, item.Command, false);
    if (at >= 0) ++at;
  }
  Taken.clear();
}

void TWindowMenuSet::UndoItems() {
  if (!State.UndoItems) return;
  // At the top, in reverse, so that they read in order.
  InsertSeparator(kMenuPointTop);
  InsertItem(kMenuPointTop, WithKeys(Text(15141), "Ctrl+Shift+Z"), 171);
  InsertItem(kMenuPointTop, WithKeys(Text(15140), "Ctrl+Z"), 24325);
}

void TWindowMenuSet::UndoHistoryItem() {
  // The callers open the submenu first, so this item and its separator stand at the head of the
  // submenu, not in the popup.
  if (!State.UndoItems) return;
  InsertItem(kMenuPointEnd, Text(15142), 3543);
  InsertSeparator(kMenuPointEnd);
}

void TWindowMenuSet::CompileItem(uint16_t textId, const char* keys, bool enabled) {
  // For text 10363 the tab goes into the text's own "%s" and keys is ignored; the other texts get
  // a tab and keys appended.
  std::string text = textId == 10363 ? Formatted(10363, "\t") : WithKeys(Text(textId), keys);
  InsertItem(kMenuPointEnd, text, 1012, enabled);
}

void TWindowMenuSet::GroupItems(bool inSubmenu, bool with1013, bool with1027) {
  // Run once for the top level and once for the submenu, this puts each item with an option bit in
  // exactly one of them. With Options 8 and both flags true, the first call inserts 1013, 1019 and
  // 1027, the second 1016 and 1023. 1023 has no bit and appears only in the submenu.
  auto shown = [&](uint16_t bit) { return Bit(Options, bit) == inSubmenu; };
  if (with1013 && shown(4)) InsertItem(kMenuPointEnd, WithKeys(Text(10365), "Ctrl+I"), 1013);
  if (shown(8)) InsertItem(kMenuPointEnd, WithKeys(Formatted(15174, ""), "Ctrl+O"), 1016);
  if (inSubmenu) InsertItem(kMenuPointEnd, WithKeys(Formatted(15324, ""), "Ctrl+E"), 1023);
  if (shown(16)) {
    InsertItem(kMenuPointEnd, WithKeys(Formatted(15263, ""), "Ctrl+D"), 1019);
    if (with1027) InsertItem(kMenuPointEnd, WithKeys(Formatted(15381, ""), "Ctrl+Shift+D"), 1027);
  }
}

void TWindowMenuSet::SubmenuTail(bool with1013, bool with1027) {
  InsertSeparator(kMenuPointEnd);
  InsertItem(kMenuPointEnd, WithKeys(Text(15267), "Ctrl+Shift+E"), 1020);
  InsertSeparator(kMenuPointEnd);
  GroupItems(true, with1013, with1027);
  // The submenu has to be closed before the positions follow, or their leading separator would
  // land inside it.
  EndSubmenu();
  PositionsSubmenu();
}

void TWindowMenuSet::EditorGroup() {
  const bool library = Set == kSetLibraryEditor;
  // Shared by both places the compile items can stand: in the popup while option bit 2 is clear,
  // in the submenu when it is set.
  auto compileItems = [&] {
    CompileItem(library ? 15335 : 10363, "Ctrl+F9", true);
    if (!library) InsertItem(kMenuPointEnd, Text(15198), 1017);
  };
  const uint16_t o = Options;
  if (!Bit(o, 2)) {
    InsertSeparator(kMenuPointEnd);
    compileItems();
  }
  // 0x1C joins bits 4, 8 and 16. With all three set, GroupItems(false) inserts nothing and this
  // separator would meet the next one directly. With 0x0C, 1019 and 1027 still follow, so it is
  // needed.
  if ((o & 0x1C) != 0x1C) InsertSeparator(kMenuPointEnd);
  GroupItems(false, true, true);
  InsertSeparator(kMenuPointEnd);
  BeginSubmenu(kMenuPointEnd, Text(15380));
  UndoHistoryItem();
  if (library) InsertItem(kMenuPointEnd, Text(15340), 1025);
  if (Bit(o, 2)) {
    if (library) InsertSeparator(kMenuPointEnd);
    compileItems();
  }
  if (!library) InsertItem(kMenuPointEnd, Text(15319), 1022);
  SubmenuTail(true, true);
}

void TWindowMenuSet::ShortEditorGroup() {
  const uint16_t o = Options;
  // Only bits 8 and 16 count here, because 1013 is not offered in this group; testing bit 4 as
  // well could leave two separators together.
  if ((o & 0x18) != 0x18) InsertSeparator(kMenuPointEnd);
  GroupItems(false, false, false);
  InsertSeparator(kMenuPointEnd);
  BeginSubmenu(kMenuPointEnd, Text(15380));
  UndoHistoryItem();
  // No separator is inserted before this item, since UndoHistoryItem already ends with one
  // whenever it adds anything.
  InsertItem(kMenuPointEnd, WithKeys(Text(15267), "Ctrl+Shift+E"), 1020);
  InsertSeparator(kMenuPointEnd);
  GroupItems(true, false, false);
  EndSubmenu();
  PositionsSubmenu();
}

void TWindowMenuSet::FormulaeGroup() {
  const uint16_t o = Options;
  // The compile item stands here or, with bit 2 set, behind 1009 in the submenu. In both places
  // State.CompileEnabled decides whether it is greyed.
  if (!Bit(o, 2)) {
    InsertSeparator(kMenuPointEnd);
    CompileItem(10363, "", State.CompileEnabled);
  }
  if ((o & 0x18) != 0x18) InsertSeparator(kMenuPointEnd);
  GroupItems(false, false, true);
  InsertSeparator(kMenuPointEnd);
  BeginSubmenu(kMenuPointEnd, Text(15380));
  UndoHistoryItem();
  if (Set == kSetLibraryCompileEditor) {
    InsertItem(kMenuPointEnd, Text(15340), 1025);
    InsertSeparator(kMenuPointEnd);
  }
  InsertItem(kMenuPointEnd, Text(10362) + "...", 1009);
  if (Bit(o, 2)) CompileItem(10363, "", State.CompileEnabled);
  InsertItem(kMenuPointEnd, Text(15319), 1022, State.CompileEnabled);
  SubmenuTail(false, true);
}

void TWindowMenuSet::PositionsSubmenu() {
  // With bit 1 set the whole submenu is left out. Otherwise its greyed 1050 line marks the spot
  // that RefreshPositionList later fills, so it must be inserted even though it runs nothing.
  if (Bit(Options, 1)) return;
  InsertSeparator(kMenuPointEnd);
  BeginSubmenu(kMenuPointEnd, Text(15390));
  InsertItem(kMenuPointEnd, Text(15391), kPositionPlaceholder, false);
  InsertSeparator(kMenuPointEnd);
  InsertItem(kMenuPointEnd, WithKeys(Text(15392), "Ctrl+*"), 1042);
  InsertItem(kMenuPointEnd, WithKeys(Text(15393), "Ctrl+Shift*"), 1043);
  InsertSeparator(kMenuPointEnd);
  InsertItem(kMenuPointEnd, WithKeys(Text(15394), "Ctrl+Shift+Alt+*"), 1040);
  InsertSeparator(kMenuPointEnd);
  InsertItem(kMenuPointEnd, Text(15395), 1041);
  EndSubmenu();
}

void TWindowMenuSet::InsertItems() {
  // Used by the blank editor's case alone. Items that a read-only window may not use are greyed,
  // not left out, so the layout stays the same.
  const bool editable = !State.ReadOnly;
  switch (Set) {
    case kSetBlankChooser:
      InsertSeparator(kMenuPointEnd);
      InsertItem(kMenuPointEnd, Text(10458), 1026);
      InsertSeparator(kMenuPointEnd);
      InsertItem(kMenuPointEnd, Text(10366), 1014);
      InsertItem(kMenuPointEnd, Text(10424), 1021);
      InsertItem(kMenuPointEnd, Text(10392), 1015);
      InsertExtActions(*this, true, 2);
      break;
    case kSetViewer:
      InsertItem(kMenuPointEnd, Text(10364), 1011, State.MayEdit);
      InsertExtActions(*this, true, 3);
      break;
    case kSetBlankEditor:
      InsertSeparator(kMenuPointEnd);
      InsertItem(kMenuPointEnd, WithKeys(Text(10373), "Ctrl+F5"), 1001, editable);
      InsertItem(kMenuPointEnd, WithKeys(Text(10082), "F5"), 1005);
      InsertItem(kMenuPointEnd, Text(10083), 45008, editable);
      InsertItem(kMenuPointEnd, Text(10383), 14614, editable);
      InsertItem(kMenuPointEnd, Text(10407), 1018, editable);
      InsertItem(kMenuPointEnd, WithKeys(Text(15325), "F6"), 1024);
      InsertSeparator(kMenuPointEnd);
      InsertItem(kMenuPointEnd, Text(10362) + "...", 1009, editable);
      // These two depend on State.UsesCompiler and not on editable, so a read-only window does not
      // grey them.
      CompileItem(10363, "", State.UsesCompiler);
      InsertItem(kMenuPointEnd, Text(15319), 1022, State.UsesCompiler);
      InsertSeparator(kMenuPointEnd);
      InsertItem(kMenuPointEnd, WithKeys(Text(15267), "Ctrl+Shift+E"), 1020);
      InsertExtActions(*this, true, 4);
      break;
    case kSetTextEditor: UndoItems(); break;
    case kSetSourceEditor:
    case kSetLibraryEditor:
      UndoItems();
      EditorGroup();
      InsertExtActions(*this, true, kExtSourceText);
      break;
    case kSetLogView:
      UndoItems();
      ShortEditorGroup();
      InsertExtActions(*this, true, kExtLogView);
      break;
    case kSetLibraryCompileEditor:
      UndoItems();
      FormulaeGroup();
      InsertExtActions(*this, true, kExtSourceText);
      break;
    case kSetFormulae:
      UndoItems();
      FormulaeGroup();
      // This set gets two groups of extension actions: the one the blank editor uses and the one
      // of the source editors.
      InsertExtActions(*this, true, 4);
      InsertExtActions(*this, true, kExtSourceText);
      break;
    case kSetJournal: InsertExtActions(*this, true, 0); break;
    case kSetChartOfAccounts:
      InsertSeparator(kMenuPointEnd);
      InsertItem(kMenuPointEnd, Text(15182), 13504);
      InsertExtActions(*this, true, 1);
      break;
    case kSetErrorWindow:
      InsertSeparator(kMenuPointEnd);
      InsertItem(kMenuPointEnd, Text(15377), 13615);
      InsertSeparator(kMenuPointEnd);
      InsertItem(kMenuPointEnd, Text(15284), 13616);
      break;
    case kSetRecordList:
      // Each goes directly behind Find: in reverse.
      if (State.ShowItem174) {
        // With both flags set, the inserts behind Find end up as Find, 173, separator, 174.
        InsertItem(kMenuPointBehindFind, Text(15367), 174);
        InsertSeparator(kMenuPointBehindFind);
      }
      if (State.ShowItem173) InsertItem(kMenuPointBehindFind, Text(15366), 173);
      break;
    default: break;
  }
}

}  // namespace

std::unique_ptr<TExtActionMenu> CreateWindowMenuSet(int set, HWND owner, const TMenuSetState& state) {
  // The state is copied into the source, so every activation sees the values of this moment. A
  // window whose state changes needs the overload that takes a source.
  return CreateWindowMenuSet(set, owner, [state] { return state; });
}

std::unique_ptr<TExtActionMenu> CreateWindowMenuSet(int set, HWND owner, TMenuSetStateSource state) {
  if (set < kSetBlankChooser || set > kSetRecordList) return nullptr;
  auto menu = std::make_unique<TWindowMenuSet>(set, owner, std::move(state));
  // Null also means that no top-level popup holds the base command, so callers must test the
  // result. A returned set has changed nothing yet; the items appear with Activate.
  if (!menu->Attach()) return nullptr;
  return menu;
}

// ------------------------------------------------------------ positions --

// The plug-in's list.
std::function<std::vector<TRememberedPosition>()> RememberedPositions = [] {
  std::vector<TRememberedPosition> positions;
  const int count = PluginRpCount();
  for (int i = 0; i < count; ++i) {
    ShortStr text;
    bool marked = false;
    // An index for which the plug-in gives no entry is skipped, so the list can be shorter than
    // the count.
    if (PluginRpGet(i, text, marked)) positions.push_back({text.Str(), marked});
  }
  return positions;
};

namespace {
// A remembered place opens in the program's window for its file.
void WINAPI OpenRememberedPlace(const char* file, int column, int line) {
  if (file == nullptr || *file == 0) return;
  const TTextPosition position{column + 1, line + 1, 0};
  OpenFileByNameAt(ShortStr(file), 0, position);
}
}  // namespace

bool RunPluginRpOperation(int operation, const TPositionRecord* record, int value) {
  // Without a record the plug-in gets no file and -1 for column and line. Either way it receives
  // the callback through which it can have a place opened in the program's own windows.
  if (record == nullptr) return PluginRpDispatch(operation, nullptr, -1, -1, &OpenRememberedPlace, value);
  return PluginRpDispatch(operation, record->File.c_str(), record->Column, record->Line, &OpenRememberedPlace, value);
}

// Finds the first item with an id from 1050 to 1060 in the popup or one level below, deletes the
// unbroken run that starts there and inserts the current list at the same spot. At least one line
// is always put back, the greyed 1050 if need be, because the next refresh finds the place only by
// these ids.
void RefreshPositionList(TExtActionMenu& set) {
  auto isPosition = [](UINT id) { return id >= kPositionPlaceholder && id <= kLastPosition; };
  auto firstPosition = [&](HMENU menu) {
    for (int i = 0; i < GetMenuItemCount(menu); ++i)
      if (!GetSubMenu(menu, i) && isPosition(GetMenuItemID(menu, i))) return i;
    return -1;
  };
  HMENU menu = set.Popup();
  int at = menu ? firstPosition(menu) : -1;
  for (int i = 0; menu && at < 0 && i < GetMenuItemCount(set.Popup()); ++i)
    if (HMENU sub = GetSubMenu(set.Popup(), i)) {
      at = firstPosition(sub);
      if (at >= 0) menu = sub;
    }
  if (at < 0) return;
  // The index does not move, since each deletion brings up the next item. The separator behind the
  // list has id 0 and ends the run.
  while (at < GetMenuItemCount(menu) && !GetSubMenu(menu, at) && isPosition(GetMenuItemID(menu, at)))
    DeleteMenu(menu, UINT(at), MF_BYPOSITION);
  std::vector<TRememberedPosition> positions = RememberedPositions ? RememberedPositions() : std::vector<TRememberedPosition>{};
  if (positions.empty()) {
    InsertInto(menu, at, Text(15391), kPositionPlaceholder, false);
    return;
  }
  // Ten commands are kept for them.
  size_t count = std::min<size_t>(positions.size(), kLastPosition - kFirstPosition + 1);
  // Positions beyond the tenth are dropped: twelve of them still give only 1051 to 1060. Index i
  // in the list always becomes command 1051 + i.
  for (size_t i = 0; i < count; ++i) {
    std::string text = positions[i].Text.substr(0, 255);
    uint16_t command = uint16_t(kFirstPosition + i);
    InsertInto(menu, at + int(i), text, command, true);
    if (positions[i].Checked) CheckMenuItem(menu, command, MF_BYCOMMAND | MF_CHECKED);
  }
}

void SendMarkToActiveChild() {
  TAccountingApp* app = AccountingApp();
  TMainWindow* main = app ? app->MainFrame() : nullptr;
  HWND active = main && main->ClientWnd ? main->ClientWnd->ActiveChildHandle() : nullptr;
  // 1040 is also an item of the positions submenu, so the child handles this like a menu choice.
  // SendMessage returns only after the child has dealt with it; without an active child nothing
  // happens.
  if (active) SendMessageA(active, WM_COMMAND, 1040, 0);
}
