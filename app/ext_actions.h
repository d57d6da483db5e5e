// Extension actions: commands an installation adds to seven kinds of
// windows, read from the private settings INI file. Each runs a script
// routine with arguments describing the window's current document.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/accounting_app.h"
#include "core/short_str.h"

class TExtActionMenu;

inline constexpr int kExtActionKinds = 7;
inline constexpr int kExtBlankEditor = 4;
inline constexpr int kExtChartOfAccounts = 1;
inline constexpr int kExtSourceText = 5;
inline constexpr int kExtLogView = 6;

struct TExtAction {
  uint16_t CommandId = 0;
  std::string MenuText;  // empty: a separator
  std::string Command;   // the macro
  std::string Accelerator;
  std::string Submenu;
};

struct TExtActionTable {
  int Count = 3;
  int FirstId = 0, LastId = 0;
  std::vector<TExtAction> Actions;
  std::vector<TAccelKey> Accelerators;
};

const char* ExtActionSection(int kind);
// Reads the tables from the INI file (the private settings file when none
// is given).
void LoadExtActionTables(const ShortStr& iniFile = ShortStr());
void ReloadExtActionTables();
const TExtActionTable* ExtActionTable(int kind);
// The macro of a command of that kind; false when there is none.
bool ExtActionMacro(int kind, uint16_t command, std::string& macro);
// The command of an accelerator of the kind for the key with the current
// modifier states; 0 when none.
uint16_t ExtActionForKey(int kind, uint16_t key, uint16_t modifiers);
// The same with the modifier keys held down now.
uint16_t ExtActionForPressedKey(int kind, uint16_t key);
bool ExecExtActionShortcut(HWND window, int kind, uint16_t key);
// Call texts of the source-text and log-view actions; empty when the
// command has no action.
std::string SourceTextExtActionCall(uint16_t command, const std::string& file, int b, int c);
std::string LogViewExtActionCall(uint16_t command, const std::string& file, const std::string& text, int c, int d);
// The call of the blank editor's (kind 4) or the blank view's (kind 3)
// action: the blank file's name part, its section and its title, each a
// quoted script text.
std::string BlankEditorExtActionCall(int kind, uint16_t command, const std::string& fileName, const std::string& section,
                                     const std::string& title);
// The call of a report window's action (journal, chart of accounts): the
// macro with the arguments as given; empty when the command has none.
std::string ReportExtActionCall(int kind, uint16_t command, const std::string& arguments);
// Runs it with the main window focused, the focus given back afterwards.
bool RunReportExtAction(int kind, uint16_t command, const std::string& arguments);
// The same over one code, given as a script string constant:
// "Macro(\"41/1\")".
bool RunReportExtActionOverCode(int kind, uint16_t command, const std::string& code);
// The texts as script string constants, separated by commas.
bool RunReportExtActionOverTexts(int kind, uint16_t command, const std::vector<std::string>& texts);
bool RunSourceTextExtAction(HWND window, uint16_t command, const std::string& file, int b, int c);
bool RunLogViewExtAction(HWND window, uint16_t command, const std::string& file, const std::string& text, int c,
                         int d);
// Puts the actions of a kind into a window's menu set, at the end of its
// popup or at its top, behind a separator of their own.
void InsertExtActions(TExtActionMenu& set, bool atEnd, int kind);
