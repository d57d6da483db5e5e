// Link commands: each word ends in the action the menus and the command
// line use for the same thing.
#include "app/link_command.h"

#include <windows.h>

#include "app/accounting_app.h"
#include "app/found_file_opening.h"
#include "app/help_system.h"
#include "app/link_grammar.h"
#include "app/main_window.h"
#include "app/menu_actions.h"
#include "app/script_programs.h"
#include "core/message_box.h"
#include "core/path_names.h"
#include "reports/chart_window.h"
#include "ui/mdi_windows.h"

namespace {

// Sent to the active window before a file opens at a position, so that an
// editor there finishes what it is doing.
constexpr WPARAM kCmBeforeEditAt = 1040;

// Null while there is no application object or no main window yet.
HWND MainFrameHandle() {
  TAccountingApp* app = AccountingApp();
  TMainWindow* main = app ? app->MainFrame() : nullptr;
  return main ? main->HWnd : nullptr;
}

void OpenForEditing(const TLinkEditRequest& request) {
  if (!request.Positioned) {
    OpenFileByName(request.File, 0, nullptr, false);
    return;
  }
  TAccountingApp* app = AccountingApp();
  // SendMessageA returns only after the window has handled the command, so an editor there is
  // finished before the file opens.
  if (TMdiClientWindow* client = app ? app->MdiClient() : nullptr)
    if (HWND active = client->ActiveChildHandle()) SendMessageA(active, WM_COMMAND, kCmBeforeEditAt, 0);
  OpenFileByNameAt(request.File, request.CodePage, request.Position);
}

// Relies on ParseLinkCommand having accepted the command: the cases use the items without checking
// their number again.
void RunAction(const TLinkCommand& command) {
  const ShortStr& argument = command.Argument;
  switch (command.Word) {
    case TLinkWord::Menu: ChooseMenuPath(argument.Str()); break;
    case TLinkWord::BlankList: OpenBlankChooserWith(argument); break;
    case TLinkWord::OperList: OpenTypicalOperationsList(argument); break;
    // Both items exist, because the parser accepts this word only with exactly two.
    case TLinkWord::Account: OpenAccountWindowByName(command.Items[0], command.Items[1]); break;
    case TLinkWord::Chart:
      // A name that matches no chart opens nothing, yet the command still counts as run.
      if (auto chart = FindChartByLinkName(argument.View())) OpenChartWindow(chart);
      break;
    case TLinkWord::Function: {
      ShortStr call;
      // The parser built this call only to test it and dropped the text, so it is built again from
      // the same items.
      if (ScriptCallText(command.Items, call)) RunProgramByName(nullptr, call);
      break;
    }
    case TLinkWord::Start: {
      ShortStr program;
      DefaultFileExt(argument, "lvx", program);
      RunSourceProgram(MainFrameHandle(), program, ShortStr());
      break;
    }
    case TLinkWord::Blank: OpenBlankAction(BlankFileName(argument), false, false, true); break;
    case TLinkWord::Archive: OpenBlankAction(BlankFileName(argument), true, false, false); break;
    case TLinkWord::Operation: RunTypicalOperationAction(argument); break;
    case TLinkWord::Help: ShowHelpTopic(ShortStr(), argument, 0, 0); break;
    case TLinkWord::Edit: OpenForEditing(ParseEditItems(command.Items)); break;
  }
}

// An action that throws answers 0, just like a text that was not understood; the caller cannot
// tell the two apart.
int RunLinkCommandSafely(const ShortStr& text) {
  try {
    return RunLinkCommand(text) ? 1 : 0;
  } catch (...) {
    return 0;
  }
}

}  // namespace

int (*LinkCommandRunner)(const ShortStr& command) = &RunLinkCommandSafely;

bool RunLinkCommand(const ShortStr& text) {
  TLinkCommand command;
  // The whole text is checked before an action starts, so a malformed command has no partial
  // effect.
  if (!ParseLinkCommand(text, command)) return false;
  RunAction(command);
  return true;
}

bool RunLinkCommandOrReport(const ShortStr& text) {
  if (RunLinkCommand(text)) return true;
  ShowErrorBox(nullptr, text.View());
  return false;
}

bool RunPrefixedLinkCommand(const ShortStr& address) {
  ShortStr rest;
  // "lv:menu(x)" goes on as "menu(x)". Once the prefix is there the answer is true even if the
  // command fails, because the address has been dealt with.
  if (!StripLinkPrefix(address, rest)) return false;
  RunLinkCommandOrReport(rest);
  return true;
}
