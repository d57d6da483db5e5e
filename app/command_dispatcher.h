// The table of the main command dispatcher: which command runs which
// operation of which subsystem. TAccountingApp::HandleCommand looks a
// command up here; a command the table does not hold is offered to the
// user menus.
#pragma once

#include <cstdint>
#include <vector>

class TAccountingApp;

// Rows that run only when every document window closed, or after every
// document window was minimised.
enum class CommandGuard : uint8_t { None, AllClosed, AllMinimised };

using CommandAction = void (*)(TAccountingApp& app, uint16_t command);

struct TCommandRow {
  uint16_t First = 0;
  uint16_t Last = 0;
  CommandGuard Guard = CommandGuard::None;
  CommandAction Action = nullptr;
};

// The table, in the order rows are searched; tests may replace an action.
std::vector<TCommandRow>& CommandTable();
TCommandRow* FindCommandRow(uint16_t command);

// The program notifications the dispatcher acts on.
inline constexpr uint16_t kNotifyAccountsChanged = 50001;
inline constexpr uint16_t kNotifyDataRepaired = 50003;
inline constexpr uint16_t kNotifyJournalChanged = 50004;
inline constexpr uint16_t kNotifyJournalChangedAgain = 50006;
inline constexpr uint16_t kNotifyRequisitesChanged = 50009;
inline constexpr uint16_t kNotifyFollowUp = 50010;
inline constexpr uint16_t kNotifyPeriodChanged = 50053;
inline constexpr uint16_t kNotifyBlankFoldersChanged = 50057;
inline constexpr uint16_t kNotifyDbfFolderChanged = 50058;
inline constexpr uint16_t kNotifyTypicalOpsFolderChanged = 50060;
inline constexpr uint16_t kNotifyLibraryFoldersChanged = 50061;
// Sends command 24333 to the document windows that enable it.
inline constexpr uint16_t kCommandToAllChildren = 65314;
inline constexpr uint16_t kCommandForEveryChild = 24333;

// The user menus' handler of commands the table does not hold; tests may
// point it elsewhere. True when taken.
extern bool (*UserMenuCommandHandler)(uint16_t command);
