// Node lists of the menu files, user accelerators and the menu rebuild.
#include "app/user_menu_nodes.h"

#include <algorithm>

#include "app/accounting_app.h"
#include "app/ext_actions.h"
#include "app/main_window.h"
#include "app/shell_services.h"
#include "app/toolbar_defs.h"
#include "app/menu_actions.h"
#include "app/menu_operations.h"
#include "core/message_box.h"
#include "core/res_text.h"
#include "core/text_ops.h"

namespace {

struct TKeyName {
  const char* Name;
  uint16_t Key;
};
// Words are compared in upper case, as ParseUserAccelerator passes them. The plus key is spelled
// PLUS because '+' separates the words.
constexpr TKeyName kKeyNames[] = {
    {"INS", VK_INSERT}, {"DEL", VK_DELETE}, {"ESC", VK_ESCAPE}, {"ENTER", VK_RETURN}, {"TAB", VK_TAB},
    {"BKSP", VK_BACK},  {"PGDN", VK_NEXT},  {"PGUP", VK_PRIOR}, {"HOME", VK_HOME},    {"END", VK_END},
    {"LEFT", VK_LEFT},  {"RIGHT", VK_RIGHT}, {"UP", VK_UP},     {"DOWN", VK_DOWN},    {"PLUS", VK_ADD},
    {"MINUS", VK_SUBTRACT}, {"*", VK_MULTIPLY}, {"/", VK_DIVIDE}};

// Returns a virtual-key code, or 0 for an unknown word. Letters A to Z equal their own key codes;
// a lone "F" is the letter, so function keys need at least two characters.
uint16_t KeyOfWord(const std::string& word) {
  if (word.size() == 1 && word[0] >= 'A' && word[0] <= 'Z') return uint16_t(word[0]);
  if (word.size() >= 2 && word[0] == 'F') {
    int n = 0;
    for (size_t i = 1; i < word.size(); ++i) {
      // The test on n ends long digit runs before they overflow: in "F1234" n is 123 when the 4 is
      // reached, and the word is refused.
      if (word[i] < '0' || word[i] > '9' || n > 12) return 0;
      n = n * 10 + (word[i] - '0');
    }
    // "F5" gives VK_F1 + 4, while "F0" gives 0.
    return n >= 1 && n <= 12 ? uint16_t(VK_F1 + n - 1) : 0;
  }
  for (const TKeyName& name : kKeyNames)
    if (word == name.Name) return name.Key;
  return 0;
}

// An empty caption counts as a separator too.
bool IsSeparatorCaption(const std::string& caption) {
  return caption.find_first_not_of('-') == std::string::npos;
}

TMenuNode SeparatorNode() {
  TMenuNode node;
  node.HintId = 0xFFFF;
  return node;
}

constexpr uint16_t kTextMenuFilesNotSaved = 14885;

// Null while there is no application object; the key list is optional for the node builders.
std::vector<TAccelKey>* AppExtraKeys() {
  TAccountingApp* app = AccountingApp();
  return app ? &app->ExtraKeyList : nullptr;
}

}  // namespace

// Modifiers may come in any order and case, with blanks around them: "Ctrl + Shift + F5" sets
// Ctrl, Shift and VK_F5. An unknown word or a second key gives false, and entry may then be partly
// filled, so it is to be used only on true.
bool ParseUserAccelerator(const std::string& text, uint16_t command, TAccelKey& entry) {
  entry = TAccelKey{};
  entry.Command = command;
  size_t start = 0;
  bool haveKey = false;
  // With <= a trailing '+' yields one more, empty word, which KeyOfWord refuses: for "Ctrl+" start
  // reaches 5, the length of the text. An empty text fails the same way.
  while (start <= text.size()) {
    size_t end = text.find('+', start);
    if (end == std::string::npos) end = text.size();
    std::string word = UpperShort(TrimShort(ShortStr(text.substr(start, end - start)))).Str();
    start = end + 1;
    if (word == "CTRL") {
      entry.Ctrl = 1;
    } else if (word == "SHIFT") {
      entry.Shift = 1;
    } else if (word == "ALT") {
      entry.Alt = 1;
    } else {
      uint16_t key = KeyOfWord(word);
      if (key == 0 || haveKey) return false;
      entry.Key = key;
      haveKey = true;
    }
    if (end == text.size()) break;
  }
  return true;
}

// Builds the nodes in the order of the entries and calls itself for submenus, so accelerators of
// nested items land in the same key list. A null keys gathers none.
std::vector<TMenuNode> MenuItemNodes(const TUserMenu& entries, uint16_t hintId, int16_t helpId,
                                     std::vector<TAccelKey>* keys) {
  std::vector<TMenuNode> nodes;
  for (const TUserMenuItem& item : entries) {
    if (item.Kind == kMenuUnreadLine) continue;
    if (item.Kind == kMenuSubmenu) {
      TMenuNode popup;
      popup.Caption = item.Caption;
      popup.HintId = hintId;
      popup.HelpId = helpId;
      popup.Children = MenuItemNodes(item.Items, hintId, helpId, keys);
      if (popup.Caption.empty()) popup = SeparatorNode();
      nodes.push_back(std::move(popup));
      continue;
    }
    if (item.Kind == kMenuSeparator || IsSeparatorCaption(item.Caption)) {
      nodes.push_back(SeparatorNode());
      continue;
    }
    TMenuNode node;
    node.Command = item.CommandId;
    node.HintId = hintId;
    node.HelpId = helpId;
    if (item.Kind == kMenuBlankEvent) node.Flags = kNodeEnableRule;
    node.Caption = item.Caption;
    size_t bar = item.Caption.find('|');
    if (bar != std::string::npos) {
      // A menu shows the text behind a tab in its right-hand column: "Open|Ctrl+O" becomes "Open",
      // tab, "Ctrl+O". Text that does not parse is still shown but adds no accelerator.
      node.Caption[bar] = '\t';
      TAccelKey entry;
      if (keys && ParseUserAccelerator(item.Caption.substr(bar + 1), item.CommandId, entry)) keys->push_back(entry);
    }
    nodes.push_back(std::move(node));
  }
  return nodes;
}

// An empty list gives no nodes at all, so no lone separator is added to the menu.
std::vector<TMenuNode> FavouritesNodes() {
  std::vector<TMenuNode> nodes;
  const std::vector<TFavourite>& favourites = UserMenus().Favourites;
  if (favourites.empty()) return nodes;
  nodes.push_back(SeparatorNode());
  // Numbering starts at 1: the third favourite gets kFavouriteBase + 3, and RunUserMenuCommand
  // subtracts the base and 1 to get index 2. The limit of 500 matches the range tested there.
  for (size_t n = 1; n <= favourites.size() && n <= 500; ++n) {
    TMenuNode node;
    node.Caption = "&" + std::to_string(n) + ". " + favourites[n - 1].Caption;
    node.Command = uint16_t(kFavouriteBase + n);
    node.HintId = kFavouriteHint;
    node.HelpId = kFavouriteHelp;
    nodes.push_back(std::move(node));
  }
  return nodes;
}

// An unknown number gives an empty vector. With asPopup the result holds exactly one node wrapping
// the items, which ApplyMenuLayoutToNodes relies on when it takes popup[0].
std::vector<TMenuNode> CustomMenuNodes(int number, bool asPopup, std::vector<TAccelKey>* keys) {
  TCustomMenuList* list = UserMenus().Custom;
  TCustomMenu* menu = list ? list->Find(number) : nullptr;
  if (!menu) return {};
  std::vector<TMenuNode> items = MenuItemNodes(menu->Items, kUserItemHint, kUserItemHelp, keys);
  if (!asPopup) return items;
  TMenuNode popup;
  popup.Caption = menu->Caption;
  popup.HintId = kUserItemHint;
  popup.HelpId = kUserItemHelp;
  if (items.empty()) {
    // An empty popup still shows as one: a single item without command.
    TMenuNode dots;
    dots.Caption = "...";
    items.push_back(std::move(dots));
  }
  popup.Children = std::move(items);
  return {std::move(popup)};
}

// Goes through the layout groups in order: standard ones are renamed or removed, custom ones
// inserted as popups. The steps depend on each other, since a custom menu can only be placed
// behind a standard popup that is still there.
void ApplyMenuLayoutToNodes(std::vector<TMenuNode>& top, std::vector<TAccelKey>* keys) {
  // Searches anew at each use, because inserting into or erasing from the vector invalidates
  // earlier iterators.
  auto findByHint = [&](uint16_t hint) {
    return std::find_if(top.begin(), top.end(),
                        [&](const TMenuNode& n) { return n.Command == 0 && n.HintId == hint; });
  };
  for (const TMenuGroup& group : MenuLayout().Groups) {
    if (group.Group < kFirstCustomGroup) {
      uint16_t hint = MenuGroupInfo(group.Group).HintId;
      if (hint == 0) continue;
      auto it = findByHint(hint);
      if (it == top.end()) continue;
      // Group 1 stays even when the layout hides it.
      if (group.Visible || group.Group == 1) {
        if (!group.Caption.empty()) it->Caption = group.Caption;
      } else {
        top.erase(it);
      }
      continue;
    }
    if (!group.Visible || group.Caption.empty()) continue;
    std::vector<TMenuNode> popup = CustomMenuNodes(group.Group - kFirstCustomGroup, true, keys);
    if (popup.empty()) continue;
    std::string pos = UpperShort(ShortStr(group.Position)).Str();
    // Each such group goes to the very front, so of two the later one ends up first.
    if (pos == "BEGIN") {
      top.insert(top.begin(), std::move(popup[0]));
      continue;
    }
    // The end is the place for a position that matches no section, or whose standard popup is no
    // longer among the nodes. Of two custom menus naming the same section, the later one lands
    // directly behind the standard popup and pushes the earlier one back.
    auto where = top.end();
    for (int standard = 0; standard < kFirstCustomGroup; ++standard) {
      TMenuGroupInfo info = MenuGroupInfo(standard);
      if (info.HintId == 0 || pos != UpperShort(ShortStr(info.Section)).Str()) continue;
      auto it = findByHint(info.HintId);
      if (it != top.end()) where = it + 1;
    }
    top.insert(where, std::move(popup[0]));
  }
}

// ------------------------------------------------------------- rebuild --

namespace {

HMENU TopPopupHolding(uint16_t command) { return TopPopupAt(FindTopPopupHolding(command, command)); }

// Windows gives no command id for a submenu item, so submenus are searched recursively. Both ends
// of the range count.
bool PopupHoldsRange(HMENU menu, uint16_t low, uint16_t high) {
  int n = GetMenuItemCount(menu);
  for (int i = 0; i < n; ++i) {
    HMENU sub = GetSubMenu(menu, i);
    UINT id = GetMenuItemID(menu, i);
    if (sub ? PopupHoldsRange(sub, low, high) : (id >= low && id <= high)) return true;
  }
  return false;
}

// Deletes from the end while the items are user-defined.
void TrimTail(HMENU menu, uint16_t from) {
  // Runs backwards so that a deletion does not shift the positions still to be visited. The first
  // built-in item met ends the scan and protects what stands before it.
  for (int i = GetMenuItemCount(menu) - 1; i >= 0; --i) {
    UINT id = GetMenuItemID(menu, i);
    // Any separator or submenu in the tail counts as user-defined, and so do the two fixed id
    // ranges, whatever from is. The built-in part of the menu therefore has to end with a plain
    // command.
    bool user = IsSeparatorItem(menu, i) || GetSubMenu(menu, i) || (id != UINT(-1) && id >= from) ||
                (id >= 21500 && id <= 21509) || (id >= 21600 && id <= 21609);
    if (!user) break;
    DeleteMenu(menu, UINT(i), MF_BYPOSITION);
  }
}

// Deletes the items of a block of commands with the separators around it
// that belong to it: leading separator with frontSeparator, else the ones
// behind.
void DeleteBlock(HMENU menu, uint16_t low, uint16_t high, bool frontSeparator) {
  // The block runs from the first to the last matching item, and whatever stands between them is
  // deleted too.
  int first = -1, last = -1, n = GetMenuItemCount(menu);
  for (int i = 0; i < n; ++i) {
    UINT id = GetMenuItemID(menu, i);
    HMENU sub = GetSubMenu(menu, i);
    // A submenu belongs to the block as a whole as soon as one command inside it is in the range.
    bool in = sub ? PopupHoldsRange(sub, low, high) : (id >= low && id <= high);
    if (in) {
      if (first < 0) first = i;
      last = i;
    }
  }
  if (first < 0) return;
  if (frontSeparator) {
    if (first > 0 && IsSeparatorItem(menu, first - 1)) --first;
  } else {
    while (last + 1 < n && IsSeparatorItem(menu, last + 1)) ++last;
  }
  // From the back, so the remaining positions stay valid: with items 3 and 4 in the block and a
  // separator at 2 taken along, 4, 3 and 2 are deleted in turn.
  for (int i = last; i >= first; --i) DeleteMenu(menu, UINT(i), MF_BYPOSITION);
}

// Builds the nodes in a temporary popup and copies its items across one by one. A negative
// position appends them; otherwise item i goes to position + i, which keeps their order.
void InsertNodes(TMainWindow& main, HMENU menu, int position, std::vector<TMenuNode>& nodes) {
  HMENU temp = CreatePopupMenu();
  BuildPopupItems(main, temp, nodes);
  int n = GetMenuItemCount(temp);
  for (int i = 0; i < n; ++i) {
    char text[256] = {};
    MENUITEMINFOA info{sizeof info, MIIM_FTYPE | MIIM_ID | MIIM_SUBMENU | MIIM_STRING};
    info.dwTypeData = text;
    // Leaves room for the closing zero; longer captions are cut.
    info.cch = sizeof text - 1;
    GetMenuItemInfoA(temp, UINT(i), TRUE, &info);
    info.dwTypeData = text;
    InsertMenuItemA(menu, position < 0 ? UINT(-1) : UINT(position + i), TRUE, &info);
  }
  // The popups now belong to the menu bar; the shell of items goes.
  while (GetMenuItemCount(temp) > 0) RemoveMenu(temp, 0, MF_BYPOSITION);
  // DestroyMenu also destroys attached submenus, so it may run only once the items are detached by
  // RemoveMenu, which leaves submenus alive.
  DestroyMenu(temp);
}

// A custom popup by its caption: as given (a full rebuild inserts it so) or
// as the start-up made it from the node (tilde turned into ampersand).
int CustomPopupPosition(const std::string& caption) {
  int at = FindTopPopupByCaption(caption);
  return at >= 0 ? at : FindTopPopupByCaption(TildeToAmpersand(ShortStr(caption)).Str());
}

// The position behind the top-level popup that holds a standard group's
// anchor; the scan stops at the first top-level item that is no popup.
int PositionBehindAnchor(HMENU bar, uint16_t anchor) {
  int n = GetMenuItemCount(bar);
  for (int i = 0; i < n; ++i) {
    HMENU popup = GetSubMenu(bar, i);
    if (!popup) break;
    if (CommandPosition(popup, anchor) >= 0) return i + 1;
  }
  return -1;
}

// The new popup is empty and belongs to the bar once inserted; RebuildUserMenus finds it again by
// its caption and fills it.
void AppendOrInsertPopup(HMENU bar, int position, const std::string& caption) {
  MENUITEMINFOA info{sizeof info, MIIM_FTYPE | MIIM_SUBMENU | MIIM_STRING};
  info.fType = MFT_STRING;
  info.hSubMenu = CreatePopupMenu();
  info.dwTypeData = const_cast<char*>(caption.c_str());
  InsertMenuItemA(bar, position < 0 ? UINT(-1) : UINT(position), TRUE, &info);
}

}  // namespace

// Works on the live menu bar and adds only empty popups for the custom menus. The custom list is
// read after LoadGroups because that call fills it.
void ApplyMenuLayoutToMenu(HMENU bar) {
  if (!bar) return;
  TMenuLayout& layout = MenuLayout();
  layout.LoadGroups();  // registers the custom menus anew
  TCustomMenuList* list = UserMenus().Custom;
  if (!list) return;
  for (const TCustomMenu& custom : list->Menus) {
    const TMenuGroup* group = nullptr;
    for (const TMenuGroup& g : layout.Groups)
      if (g.Group == custom.Number + kFirstCustomGroup) group = &g;
    std::string pos = group ? UpperShort(ShortStr(group->Position)).Str() : std::string();
    // Stays -1, which appends at the end, when the menu has no layout group or its position
    // matches no section.
    int at = -1;
    if (pos == "BEGIN") {
      at = 0;
    } else {
      for (int standard = 0; standard < kFirstCustomGroup; ++standard) {
        TMenuGroupInfo info = MenuGroupInfo(standard);
        if (info.Anchor != 0 && pos == UpperShort(ShortStr(info.Section)).Str())
          at = PositionBehindAnchor(bar, info.Anchor);
      }
    }
    AppendOrInsertPopup(bar, at, custom.Caption);
  }
}

// Reads the menu files, builds the nodes, strips the old user items from the bar and then inserts
// the new ones. Without full, custom popups keep their place and only their items change; with
// full, they are deleted and placed again from the layout.
void RebuildUserMenus(bool full) {
  TAccountingApp* app = AccountingApp();
  TMainWindow* main = app ? app->MainFrame() : nullptr;
  if (!main || !main->MenuHandle) return;
  HMENU bar = main->MenuHandle;
  LoadUserMenus();
  std::vector<TAccelKey>* keys = AppExtraKeys();
  // MenuItemNodes only appends, so without this the old accelerators would pile up with each
  // rebuild.
  if (keys) keys->clear();
  TUserMenus& menus = UserMenus();
  std::vector<TMenuNode> user = MenuItemNodes(menus.User, kUserItemHint, kUserItemHelp, keys);
  // The leading separator belongs to the block: TrimTail removes it again at the next rebuild, as
  // DeleteBlock does for the help items.
  if (!user.empty()) user.insert(user.begin(), SeparatorNode());
  std::vector<TMenuNode> help = MenuItemNodes(menus.Help, kUserItemHint, kUserItemHelp, keys);
  if (!help.empty()) help.insert(help.begin(), SeparatorNode());
  std::vector<TMenuNode> favourites = FavouritesNodes();
  std::vector<TMenuNode> developer = MenuItemNodes(menus.Developer, kUserItemHint, kUserItemHelp, keys);

  HMENU operations = TopPopupHolding(12101), documents = TopPopupHolding(12302);
  HMENU helpMenu = TopPopupHolding(901), setup = TopPopupHolding(13501);
  // The old items must go before the new ones are inserted, as both use the same command ranges
  // and could not be told apart afterwards.
  if (operations) TrimTail(operations, kUserMenuBase);
  if (documents) TrimTail(documents, kFavouriteBase);
  if (helpMenu) DeleteBlock(helpMenu, kHelpMenuBase, kHelpMenuBase + 500, true);
  if (setup) DeleteBlock(setup, kDeveloperMenuBase, kDeveloperMenuBase + 500, false);
  if (menus.Custom) {
    for (const TCustomMenu& custom : menus.Custom->Menus) {
      int at = CustomPopupPosition(custom.Caption);
      HMENU popup = TopPopupAt(at);
      if (!popup) continue;
      if (full) {
        // The popup goes with its items; the layout brings it back.
        DeleteMenu(bar, UINT(at), MF_BYPOSITION);
        continue;
      }
      // Empties the popup but keeps it on the bar. The test for id 0 catches items without a
      // command, such as the "..." of an empty custom menu.
      for (int i = GetMenuItemCount(popup) - 1; i >= 0; --i) {
        UINT id = GetMenuItemID(popup, i);
        if (IsSeparatorItem(popup, i) || (id != UINT(-1) && id >= kCustomMenuBase) || GetSubMenu(popup, i) ||
            id == 0)
          DeleteMenu(popup, UINT(i), MF_BYPOSITION);
      }
    }
    if (full) DisposeCustomMenuList();
  }
  // Command numbers are used again after a rebuild, so a rule left from an old item would act on
  // whichever new item gets its number. The clearing comes before the insertions so that it cannot
  // touch rules of the new items.
  auto userRange = [](uint16_t c) {
    return (c >= kUserMenuBase && c <= kUserMenuBase + 500) || (c >= kHelpMenuBase && c <= kDeveloperMenuBase + 500) ||
           (c >= kCustomMenuBase && c <= 39950);
  };
  std::erase_if(main->EnableRules, [&](const TMainWindow::TEnableRule& r) { return userRange(r.Command); });
  std::erase_if(main->HintList, [](const TMainWindow::THint& h) {
    return h.HelpId == kUserItemHelp || h.HelpId == kFavouriteHelp;
  });

  if (full) {
    // Top-level popups have been deleted since the first lookup, so the handles are taken from the
    // bar again.
    operations = TopPopupHolding(12101), documents = TopPopupHolding(12302);
    helpMenu = TopPopupHolding(901), setup = TopPopupHolding(13501);
  }
  if (operations) InsertNodes(*main, operations, -1, user);
  if (documents) InsertNodes(*main, documents, -1, favourites);
  if (helpMenu) {
    // The help items go behind command 13608 or, if that is absent, behind 904; with neither in
    // the menu they are left out.
    int at = CommandPosition(helpMenu, 13608);
    if (at < 0) at = CommandPosition(helpMenu, 904);
    if (at >= 0) InsertNodes(*main, helpMenu, at + 1, help);
  }
  if (setup) {
    int at = CommandPosition(setup, 13501);
    // Two further on, so the item following command 13501 stays in front of the developer items.
    if (at >= 0) InsertNodes(*main, setup, at + 2, developer);
  }
  // Has to precede the filling of the custom menus below: it creates their popups and registers
  // the list that menus.Custom then refers to.
  if (full) ApplyMenuLayoutToMenu(bar);
  if (menus.Custom) {
    if (full) menus.Custom->LoadAll();
    for (int number = 0; number < 20; ++number) {
      TCustomMenu* custom = menus.Custom->Find(number);
      if (!custom) continue;
      // A custom menu without a popup on the bar is skipped, and its accelerators are not added
      // either.
      HMENU popup = TopPopupAt(CustomPopupPosition(custom->Caption));
      if (!popup) continue;
      std::vector<TMenuNode> items = MenuItemNodes(custom->Items, kUserItemHint, kUserItemHelp, keys);
      InsertNodes(*main, popup, -1, items);
    }
  }
  RebuildRecentMenus();
  // Sorted after the insertions and the recent menus, so any hints they add fall into command
  // order as well.
  std::sort(main->HintList.begin(), main->HintList.end(),
            [](const TMainWindow::THint& a, const TMainWindow::THint& b) { return a.Command < b.Command; });
  if (full && main->HWnd) {
    // The layout may have moved the window popup.
    main->AttachWindowMenu();
    DrawMenuBar(main->HWnd);
  }
}

// Saving has to come before FreeUserMenus, because the rebuild loads the menus again. A failed
// save is reported, but the rebuild still goes ahead.
void StoreAndRebuildUserMenus(bool store) {
  if (store && !SaveUserMenus()) ShowErrorBox(nullptr, LoadResString(kTextMenuFilesNotSaved).View());
  FreeUserMenus();
  RebuildUserMenus(false);
}

// The full rebuild also applies the menu layout again, so moved custom menus change their place on
// the bar.
void ReloadMenusOnRequest() {
  FreeUserMenus();
  RebuildUserMenus(true);
  ReloadExtActionTables();
}

// Tries favourites, then user menu items, then the toolbar commands. True for the first two means
// the number belongs to their range, even if nothing stands behind it.
bool RunUserMenuCommand(HWND window, uint16_t command) {
  TUserMenus& menus = UserMenus();
  // Favourites are served only without a window. The base number itself is excluded, as numbering
  // starts at 1.
  if (!window && command > kFavouriteBase && command <= kFavouriteBase + 500) {
    size_t index = size_t(command - kFavouriteBase - 1);
    if (index < menus.Favourites.size()) {
      const TFavourite& favourite = menus.Favourites[index];
      OpenBlankAction(ShortStr(favourite.File), favourite.Archive, false, true);
    }
    return true;
  }
  bool inRange = false;
  const TUserMenuItem* item = FindUserMenuItemById(command, inRange);
  // A number in the range without an item is used up here and does not reach the toolbar commands.
  if (inRange) {
    if (item) RunMenuAction(window, item->Kind, item->Command, item->Caption);
    return true;
  }
  return RunToolbarCommand(window, command);
}

// The null window is what lets favourites through in RunUserMenuCommand.
bool HandleUserMenuCommand(uint16_t command) { return RunUserMenuCommand(nullptr, command); }
