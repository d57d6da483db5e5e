// The menu definition files: LVMENU.INI (the popups of the menu bar and the
// custom popups), the entry lists LVUSRMNU.INI, LVHLPMNU.INI, LVDEVMNU.INI
// and the custom menu files, and the favourite blanks of LVFAVOR.INI. The
// entry lists are read with the script lexer, numbered as window commands,
// found again by number and written back.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/short_str.h"

// Entry kinds; files and toolbar definitions name them by locale keywords.
enum : uint8_t {
  kMenuOpenBlank = 0,
  kMenuOpenArchive = 1,
  kMenuTypicalOperation = 2,
  kMenuSubmenu = 3,
  kMenuProgramByName = 4,
  kMenuSourceProgram = 5,
  kMenuCommandLine = 6,
  kMenuBlankEvent = 7,
  kMenuSeparator = 8,
  // A line that could not be read as an entry: kept as it stands so that
  // writing the file back loses nothing; never shown.
  kMenuUnreadLine = 0xFF,
};
uint16_t MenuKindKeywordId(uint8_t kind);

struct TUserMenuItem {
  std::string Caption;
  std::string Command;  // for kMenuUnreadLine the line itself
  uint8_t Kind = kMenuSeparator;
  uint16_t CommandId = 0;
  // A "]" too many behind it ended the reading of the file; written back so.
  bool EndsFile = false;
  std::vector<TUserMenuItem> Items;  // the entries of a submenu
};
using TUserMenu = std::vector<TUserMenuItem>;

struct TFavourite {
  std::string Caption;
  std::string File;  // upper case
  bool Archive = false;
};

// Command numbers.
inline constexpr uint16_t kFavouriteBase = 37100;     // 37101..37600
inline constexpr uint16_t kUserMenuBase = 37700;      // 37701..38200
inline constexpr uint16_t kCustomMenuBase = 39000;    // 39001..39950
inline constexpr uint16_t kToolbarCommandBase = 39951;
inline constexpr uint16_t kHelpMenuBase = 40100;      // 40101..40600
inline constexpr uint16_t kDeveloperMenuBase = 40600; // 40601..41100

// Reading and writing entry lists as lines (already in code page 1251).
// Problems receives one Russian message per line that was not understood.
uint16_t ParseUserMenuLines(const std::vector<std::string>& lines, const std::string& fileName, TUserMenu& list,
                            uint16_t base, std::vector<std::string>* problems);
std::vector<std::string> UserMenuLines(const TUserMenu& list);
void ParseFavouriteLines(const std::vector<std::string>& lines, const std::string& fileName,
                         std::vector<TFavourite>& list, std::vector<std::string>* problems);
std::vector<std::string> FavouriteLines(const std::vector<TFavourite>& list);

// The call text of a routine in a library and its two parts again.
std::string LibraryCallText(const std::string& library, const std::string& routine);
bool SplitLibraryCall(const std::string& text, std::string& library, std::string& routine);
// A text as a script string constant (double quotes, inner quotes doubled).
std::string ScriptStringConstant(const std::string& text);

// Files: in code page 866, or 1251 with [Options] MenuANSI of the main INI.
bool ReadMenuFileLines(const ShortStr& path, std::vector<std::string>& lines);
// Lines of a text file in code page 866 (or 1251 when ansi), each cut to 255
// characters and given in code page 1251.
bool ReadTextFileLines(const ShortStr& path, bool ansi, std::vector<std::string>& lines);
bool WriteMenuFileLines(const ShortStr& path, const std::vector<std::string>& lines);
uint16_t LoadUserMenuFile(const ShortStr& name, TUserMenu& list, uint16_t base);
bool SaveUserMenuFile(const ShortStr& name, const TUserMenu& list);

// The search by number: the last entry not above it, into submenus.
const TUserMenuItem* FindUserMenuItem(const TUserMenu& list, uint16_t number);

// ---- the menu layout of LVMENU.INI ----
inline constexpr int kMenuGroupCount = 29;
inline constexpr int kFirstCustomGroup = 9;
struct TMenuGroup {
  uint8_t Group = 0;
  bool Visible = true;
  std::string Caption;
  // Custom groups only.
  std::string Position;
  std::string File;
  std::string EditorCaption;
};
struct TMenuGroupInfo {
  const char* Section;
  uint16_t HintId;
  uint16_t Anchor;
};
TMenuGroupInfo MenuGroupInfo(int group);
std::string MenuGroupSection(int group);

struct TToolbarButtonDef;
class TViewingMachine;

struct TMenuLayout {
  std::vector<TMenuGroup> Groups;
  std::vector<TToolbarButtonDef>* Buttons = nullptr;  // see toolbar_defs.h
  void LoadGroups();
};
TMenuLayout& MenuLayout();
// Creates and reads the layout the first time.
void LoadMenuLayout();
// Reads LVMENU.INI and LVTBAR.INI again, as at a new start.
void ReloadMenuLayout();

struct TCustomMenu {
  int Number = 0;  // group - 9
  uint16_t FirstId = 0, LastId = 0;
  bool Loaded = false;
  TUserMenu Items;
  std::string File, Caption, EditorCaption;
};
struct TCustomMenuList {
  uint16_t NextId = kCustomMenuBase;
  std::vector<TCustomMenu> Menus;
  void LoadAll();
  void Clear();
  TCustomMenu* Find(int number);
};

// ---- the program-wide lists ----
struct TUserMenus {
  bool FavouritesLoaded = false, UserLoaded = false, HelpLoaded = false, DeveloperLoaded = false;
  std::vector<TFavourite> Favourites;
  TUserMenu User, Help, Developer;
  TCustomMenuList* Custom = nullptr;
};
TUserMenus& UserMenus();
void RegisterCustomMenu(int number, const std::string& caption, const std::string& editorCaption,
                        const std::string& file);
void DisposeCustomMenuList();
void LoadUserMenus();
void FreeUserMenus();
bool SaveUserMenus();

// Finds an entry of the user, help, developer or custom menus; inRange tells
// whether the number lies in one of those ranges.
const TUserMenuItem* FindUserMenuItemById(uint16_t id, bool& inRange);
// Entries and toolbar buttons that fire an event of the blank shown: the
// event a command names; whether the command is one; whether the viewing
// machine's blank has that event (the command is then enabled there).
bool BlankEventOfCommand(uint16_t id, std::string& event);
bool IsBlankEventCommand(uint16_t id);
bool BlankEventCommandEnabled(TViewingMachine* viewer, uint16_t id);
