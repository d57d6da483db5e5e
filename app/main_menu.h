// The built-in description of the main menu, the menu bar made from it with
// the program's key list, hint list, enable rules and toolbar buttons, the
// toolbar control and the status bar of the main window.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "ui/status_bar.h"

class TMainWindow;
struct TAccelKey;

// Node flag bits: the key in bits 0-15, modifiers in 16-23.
inline constexpr uint32_t kNodeMainEnables = 1u << 29;
inline constexpr uint32_t kNodeEllipsis = 1u << 30;
inline constexpr uint32_t kNodeEnableRule = 1u << 31;

struct TMenuNode {
  uint16_t Command = 0;  // 0: a popup (with caption) or a separator
  uint16_t TextId = 0;
  uint16_t HintId = 0;
  int16_t HelpId = 0;
  uint32_t Flags = 0;
  std::string ShortcutText;
  std::string Caption;  // a caption given as text instead of an id
  std::vector<TMenuNode> Children;
};

std::vector<TMenuNode> MainMenuBuild();
// Makes the menu bar; keys (or nil) receives the key entries.
HMENU BuildMenuHandle(TMainWindow& main, std::vector<TMenuNode>& nodes, std::vector<TAccelKey>* keys);

// Adds items for nodes to a menu of the live menu bar (no keys, no buttons).
void BuildPopupItems(TMainWindow& main, HMENU menu, std::vector<TMenuNode>& nodes);

// Toolbar pictures and hints of the general table.
std::string GeneralToolbarBitmap(uint16_t command);
uint16_t GeneralToolbarHint(uint16_t command);

// The toolbar control of the main window.
inline constexpr int kToolbarControlId = 13257;
inline constexpr uint16_t kToolbarFlat = 0x04;
inline constexpr uint16_t kToolbarTextLabels = 0x08;

class TToolbar {
 public:
  TToolbar(HWND parent, uint16_t style);
  ~TToolbar();
  void AddButton(uint16_t command, const std::string& bitmap, uint16_t hintId, const std::string& text);
  // A button with a picture of its own (taken over) and a tooltip text.
  void AddBitmapButton(uint16_t command, HBITMAP picture, const std::string& tooltip, const std::string& text);
  void AddSeparator();
  std::string HintText(uint16_t command) const;
  // Creates the control with the buttons gathered so far.
  bool Create();
  void EnableButton(uint16_t command, bool on);
  int Height();
  // The tooltip text request; true when answered.
  bool OnNotify(NMHDR* header);
  HWND Handle() const { return Window; }
  int ButtonCount() const;

 private:
  struct Item {
    uint16_t Command = 0;  // 0: separator
    std::string Bitmap;
    uint16_t HintId = 0;
    std::string Text;
    HBITMAP Picture = nullptr;
  };
  std::map<uint16_t, std::string> Tooltips;
  HWND Parent;
  HWND Window = nullptr;
  uint16_t Style;
  std::vector<Item> Items;
  HIMAGELIST Images = nullptr;
  HIMAGELIST DisabledImages = nullptr;
  HWND MainOf() const { return Parent; }
};

// The main window's status panes: the hint of the selected menu command on
// the left, the application's lines on the right.
std::vector<TStatusPane> MainStatusPanes();
