// Menu command sets of document windows: while a window is the active
// document window, its set adds the window's own commands to the Edit popup
// of the main menu bar (the popup holding 24320), may take some standard
// items out first, and takes everything out again when the window is
// deactivated. Thirteen sets serve the program's window kinds.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "reports/view_command_set.h"

// Insertion points of a set.
inline constexpr int kMenuPointTop = 0;
inline constexpr int kMenuPointEnd = 1;
inline constexpr int kMenuPointBehindFind = 2;  // behind the item 170

class TExtActionMenu : public TViewCommandSet {
 public:
  ~TExtActionMenu() override;
  TExtActionMenu(const TExtActionMenu&) = delete;
  TExtActionMenu& operator=(const TExtActionMenu&) = delete;

  void Activate() override;
  void Deactivate() override;
  void SetActive(bool on) { on ? Activate() : Deactivate(); }
  bool IsActive() const { return Active; }
  HMENU Popup() const { return PopupHandle; }
  HMENU MenuPopup() const override { return PopupHandle; }
  HWND Owner() const { return OwnerWindow; }
  int Count(int point) const { return Counts[point]; }

  // Items at an insertion point (counted), or into the running submenu.
  void InsertSeparator(int point);
  void InsertItem(int point, const std::string& text, uint16_t command, bool enabled = true);
  // A new submenu at an insertion point (counted) that receives the items
  // until EndSubmenu.
  void BeginSubmenu(int point, const std::string& caption);
  void EndSubmenu() { Submenu = nullptr; }
  bool InSubmenu() const { return Submenu != nullptr; }

  // The item of a command in the popup and in its direct submenus.
  void SetMenuItemTextDeep(uint16_t command, const std::string& text) override;
  void CheckMenuItemDeep(uint16_t command, bool checked) override;
  // The popup itself.
  int PositionOf(uint16_t command) const;
  void DeleteCommand(uint16_t command);
  void DeleteBehind(uint16_t command, int count);
  void InsertSeparatorAt(int position);
  void InsertItemAt(int position, const std::string& text, uint16_t command, bool enabled);

 protected:
  explicit TExtActionMenu(HWND owner);
  // Finds the popup holding the base command; false when there is none.
  bool AttachToPopup();
  virtual void InsertItems() = 0;
  virtual uint16_t BaseCommand() const { return 24320; }
  virtual void PreparePopup() {}
  virtual void RestorePopup() {}

 private:
  int PointPosition(int point) const;
  HWND OwnerWindow;
  HMENU PopupHandle = nullptr;
  HMENU Submenu = nullptr;
  bool Active = false;
  int Counts[3] = {};
};

// The sets of the program by number (1 to 13).
enum : int {
  kSetBlankChooser = 1,
  kSetViewer = 2,
  kSetBlankEditor = 3,
  kSetTextEditor = 4,
  kSetSourceEditor = 5,
  kSetLibraryEditor = 6,
  kSetLogView = 7,
  kSetLibraryCompileEditor = 8,
  kSetFormulae = 9,
  kSetJournal = 10,
  kSetChartOfAccounts = 11,
  kSetErrorWindow = 12,
  kSetRecordList = 13,
};

// What a window tells its set: the undo items shown (sets 4 to 9), the
// compile items enabled (sets 8 and 9), the blank opened read-only and
// using the compiler (set 3), the user's edit right (set 2), and items 173
// and 174 shown (set 13).
struct TMenuSetState {
  bool UndoItems = false;
  bool CompileEnabled = false;
  bool ReadOnly = false;
  bool UsesCompiler = false;
  bool MayEdit = false;
  bool ShowItem173 = false;
  bool ShowItem174 = false;
};

// Nil when the main menu has no Edit popup; the window then runs without
// menu items of its own.
std::unique_ptr<TExtActionMenu> CreateWindowMenuSet(int set, HWND owner, const TMenuSetState& state = {});
// The same for a window whose state changes while it lives (a blank read
// again, another user logged in): the set asks for it whenever it turns on.
using TMenuSetStateSource = std::function<TMenuSetState()>;
std::unique_ptr<TExtActionMenu> CreateWindowMenuSet(int set, HWND owner, TMenuSetStateSource state);

// The plug-in's remembered positions shown in the positions submenu.
struct TRememberedPosition {
  std::string Text;
  bool Checked = false;
};
// Where the positions come from (the plug-in; tests put their own).
extern std::function<std::vector<TRememberedPosition>()> RememberedPositions;
void RefreshPositionList(TExtActionMenu& set);
// A place for the plug-in's position operations (column and line as the
// editor counts them).
struct TPositionRecord {
  std::string File;
  int32_t Column = 0, Line = 0;
};
// Operations 1-3 ask whether a position command can run, 4-8 run one (8
// over item value); the record is nil for 1 and 4. A place the plug-in
// goes to opens in the program's window for its file. False without the
// plug-in's entry.
bool RunPluginRpOperation(int operation, const TPositionRecord* record, int value = 0);
// Command 1040 to the active document window, when there is one.
void SendMarkToActiveChild();
