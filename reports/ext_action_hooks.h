// The extension actions of the report windows (the journal's kind 0, the
// chart of accounts' kind 1, the blank chooser's kind 2): the actions live in the program's settings,
// which fills these at start-up; unset, the windows have none.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "reports/view_command_set.h"

inline constexpr std::uint16_t kFirstExtActionCommand = 47450, kLastExtActionCommand = 47500;
inline constexpr int kJournalExtActionKind = 0, kChartExtActionKind = 1, kBlankChooserExtActionKind = 2;

struct TReportExtActions {
  // Runs the macro of the kind's command with the argument text (already in
  // script form: numbers, or codes as string constants); false when the
  // command has no action.
  bool (*Run)(int kind, std::uint16_t command, const std::string& arguments) = nullptr;
  // Runs it over one code (the chart's current account): the shell makes the
  // code a script string constant, so it is never spliced into the call.
  bool (*RunOverCode)(int kind, std::uint16_t command, const std::string& code) = nullptr;
  // Runs it over texts (the blank chooser's file, section and title), each
  // made a script string constant by the shell.
  bool (*RunOverTexts)(int kind, std::uint16_t command, const std::vector<std::string>& texts) = nullptr;
  // Posts to the window the command whose accelerator is the key (with the
  // modifiers held now); false when none.
  bool (*Shortcut)(HWND window, int kind, std::uint16_t key) = nullptr;
  // The window menu command set of that number (the journal's, the
  // chart's, the message window's); nil when the main menu has no popup
  // for it.
  std::unique_ptr<TViewCommandSet> (*CreateMenuSet)(int set, HWND owner) = nullptr;
};
// The numbers of the report windows' menu command sets.
inline constexpr int kJournalMenuSet = 10, kChartMenuSet = 11, kMessageWindowMenuSet = 12;
extern TReportExtActions ReportExtActions;

inline bool IsExtActionCommand(std::uint16_t command)
{
    return command >= kFirstExtActionCommand && command <= kLastExtActionCommand;
}
