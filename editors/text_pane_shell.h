// What the outside editor windows ask of the shell: the main menu's command
// set of their kind (active while the control has the focus), the edit
// popup as the context menu, the environment plug-in's position commands,
// the log view's extension actions and the extension-action shortcuts.
// The shell fills the table at start-up; an empty entry leaves its part out.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>

#include "reports/view_command_set.h"

class TTextDocKind;

struct TTextPaneShell {
  // Set numbers of the main menu's command sets (4 text, 5 sources and
  // typical operations, 6 libraries, 7 logs, 9 formulae).
  // The set asks the window's kind whether its compile items are enabled.
  std::unique_ptr<TViewCommandSet> (*CreateMenuSet)(int set, HWND owner, TTextDocKind& kind) = nullptr;
  // The item of a command in the set and its direct submenus.
  void (*SetMenuItemText)(TViewCommandSet& set, uint16_t command, const std::string& text) = nullptr;
  // The main menu popup the set fills (nil while there is none).
  HMENU (*MenuSetPopup)(TViewCommandSet& set) = nullptr;
  // The plug-in's positions as the set's items 1051-1060.
  void (*RefreshPositions)(TViewCommandSet& set) = nullptr;
  bool (*ShowEditPopup)(HWND window, POINT screen) = nullptr;
  // Operations 1-8 of the plug-in's positions over a place (file nil: none;
  // column and line from 0).
  bool (*PositionOperation)(int operation, const std::string* file, int column, int line, int value) = nullptr;
  // A log view's extension action: the file, the caret line's text, the
  // caret's line and column (from 1).
  bool (*RunLogViewAction)(HWND window, uint16_t command, const std::string& file, const std::string& text, int line,
                           int column) = nullptr;
  // The extension action whose accelerator of a window kind is the key
  // (with the modifiers held now); false when none took it.
  bool (*RunShortcut)(HWND window, int kind, uint16_t key) = nullptr;
};
extern TTextPaneShell TextPaneShell;

// Extension-action kinds of the windows' shortcuts.
inline constexpr int kShortcutsBlankEditor = 4;
inline constexpr int kShortcutsSourceText = 5;
inline constexpr int kShortcutsLogView = 6;
