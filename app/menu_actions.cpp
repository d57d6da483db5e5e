// Menu actions. A typical operation that does not run is reported with
// its name; a command line starts as the file gives it.
#include "app/menu_actions.h"

#include "accounting/journal_services.h"
#include "accounting/statement_services.h"
#include "app/accounting_app.h"
#include "app/main_window.h"
#include "app/menu_files.h"
#include "app/menu_operations.h"
#include "app/reporting_periods.h"
#include "app/script_programs.h"
#include "app/typical_operation_runs.h"
#include "blanks/chooser/blank_chooser.h"
#include "blanks/list/blank_opening.h"
#include "core/message_box.h"
#include "core/res_text.h"
#include "core/process_utils.h"
#include "core/text_ops.h"
#include "ui/service_pending.h"

namespace {
constexpr uint16_t kTextTypicalOperationFailed = 14886;
constexpr uint16_t kTextActionBlankNotOpened = 14849;
constexpr uint16_t kTextActionArchiveNotOpened = 14851;
}  // namespace

// Only a dot after the last "\", "/" or ":" counts as an extension, so a dotted folder name is not
// mistaken for one. "DIR.1\FORM" has its last slash at 5 and its last dot at 3, so it becomes
// "DIR.1\FORM.BLW". "FORM.OLD" stays as it is, and so does "FORM.", whose closing dot already
// counts.
ShortStr BlankFileName(const ShortStr& name) {
  std::string_view view = name.View();
  size_t slash = view.find_last_of("\\/:");
  size_t dot = view.rfind('.');
  if (dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash)) return name;
  return name + ".BLW";
}

bool OpenBlankAction(const ShortStr& name, bool archive, bool recalculate, bool remember) {
  const ShortStr file = BlankFileName(name);
  // Both flags start false, so an open that fails without setting found stays silent here. The
  // message appears only for a blank that was found, was not refused and still did not open.
  bool refused = false, found = false;
  if (OpenBlankFile(file.Str(), archive, recalculate, refused, remember, &found)) return true;
  // A missing file is the lookup's to report, a refusal the hook's.
  if (found && !refused)
    ShowErrorBox(nullptr, LoadResString(archive ? kTextActionArchiveNotOpened : kTextActionBlankNotOpened).Str() + " \"" +
                              file.Str() + "\"");
  return false;
}

bool RunTypicalOperationAction(const ShortStr& name) {
  if (RunTypicalOperationByName(nullptr, name.Str(), true)) return true;
  ShowErrorBox(nullptr, LoadResString(kTextTypicalOperationFailed).Str() + " \"" + name.Str() + "\"");
  return false;
}

bool FireBlankEvent(HWND window, const ShortStr& event) { return FireViewerEvent(window, event.Str()); }

// Turns a menu entry's kind into the matching action and passes on that action's result. The
// caption matters only for a source program. The given window is the target of a blank event and a
// fallback for a source program; the other kinds ignore it.
bool RunMenuAction(HWND window, uint8_t kind, const std::string& command, const std::string& caption) {
  ShortStr text(command);
  switch (kind) {
    // OpenBlankAction completes the name again. The second pass changes nothing, because the name
    // by then has a dot after its last separator. Blanks are opened with remember set, archives
    // without it.
    case kMenuOpenBlank: return OpenBlankAction(BlankFileName(text), false, false, true);
    case kMenuOpenArchive: return OpenBlankAction(BlankFileName(text), true, false, false);
    case kMenuTypicalOperation: return RunTypicalOperationAction(text);
    case kMenuProgramByName: return RunProgramByName(nullptr, text);
    case kMenuSourceProgram: {
      TAccountingApp* app = AccountingApp();
      // The program gets the main window's handle when there is a main window; the caller's window
      // is used only when the application or its frame does not exist.
      TMainWindow* main = app ? app->MainFrame() : nullptr;
      return RunSourceProgram(main ? main->HWnd : window, text, ShortStr(caption));
    }
    // The command line is the entry's own: it runs as the file gives it.
    case kMenuCommandLine: return RunCommandLine(text);
    case kMenuBlankEvent: return FireBlankEvent(window, text);
    default: return false;
  }
}

// ------------------------------------------------------ menu by its path --

namespace {

// The item text as a path part: without its first "&", its first "..."
// and anything from a tab on.
std::string PathPartOfItem(std::string text) {
  // Brings a live menu text to the form in which a path is written: "&Print...\tCtrl+P" becomes
  // "Print". Only one "&" goes, so a doubled one that stands for a literal ampersand leaves a
  // single "&" to be matched.
  if (size_t tab = text.find('\t'); tab != std::string::npos) text.erase(tab);
  if (size_t amp = text.find('&'); amp != std::string::npos) text.erase(amp, 1);
  if (size_t dots = text.find("..."); dots != std::string::npos) text.erase(dots, 3);
  return text;
}

// Splits at every ":" and trims each part, so "File: Print" gives "File" and "Print". Empty parts
// are kept: "File:" yields "File" and "", and an empty path yields one empty part. The result
// therefore has at least one element.
std::vector<std::string> PathParts(const std::string& path) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (true) {
    size_t end = path.find(':', start);
    parts.push_back(TrimShort(ShortStr(path.substr(start, end - start))).Str());
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return parts;
}

}  // namespace

// Walks down from the menu bar one part per level. For "File:Print" the first pass finds "File" on
// the bar and enters its popup, and the second finds "Print" there and returns its command. Every
// part but the last must name a popup and the last must name a plain item; anything else gives 0.
uint16_t FindMenuCommandByPath(const std::string& path) {
  std::vector<std::string> parts = PathParts(path);
  HMENU menu = MainMenuHandle();
  // A path needs at least two parts, so an item standing directly on the menu bar cannot be
  // reached by its name alone.
  if (parts.size() < 2 || !menu) return 0;
  for (size_t p = 0; p < parts.size(); ++p) {
    const bool last = p + 1 == parts.size();
    int found = -1;
    // The search stops at the first item whose text equals the part exactly, case included. Of two
    // items with the same text on one level, only the upper one can be chosen.
    for (int i = 0; i < GetMenuItemCount(menu) && found < 0; ++i)
      if (!IsSeparatorItem(menu, i) && PathPartOfItem(MenuItemText(menu, i)) == parts[p]) found = i;
    if (found < 0) return 0;
    if (HMENU sub = GetSubMenu(menu, found)) {
      if (last) return 0;
      menu = sub;
      continue;
    }
    if (!last) return 0;
    UINT id = GetMenuItemID(menu, found);
    UINT state = GetMenuState(menu, UINT(found), MF_BYPOSITION);
    // GetMenuItemID answers UINT(-1) when the item has no command id, which must be caught before
    // the cast to 16 bits would turn it into 65535. Grayed and disabled items count as not found,
    // so a path cannot start what the menu itself does not offer.
    if (id == UINT(-1) || id < 1 || (state & (MF_GRAYED | MF_DISABLED))) return 0;
    return uint16_t(id);
  }
  return 0;
}

bool ChooseMenuPath(const std::string& path) {
  uint16_t command = FindMenuCommandByPath(path);
  TAccountingApp* app = AccountingApp();
  TMainWindow* main = app ? app->MainFrame() : nullptr;
  if (command == 0 || !main || !main->HWnd) return false;
  // The command is posted, not sent, so the caller returns before it runs. The result true
  // therefore says nothing about how the command ended. A zero high word and a zero lParam make it
  // look like an ordinary menu choice.
  PostMessageA(main->HWnd, WM_COMMAND, command, 0);
  return true;
}

bool OpenBlankChooserWith(const ShortStr& text) { return OpenBlankChooserAt(text.Str()); }

bool OpenTypicalOperationsList(const ShortStr& name) {
  OpenTypicalOperationsListWindow(name);
  return true;
}

bool OpenAccountWindowByName(const ShortStr& windowName, const ShortStr& account) {
  // Both sides are trimmed and put in upper case, so neither letter case nor outer blanks in the
  // given name matter.
  std::string wanted = UpperShort(TrimShort(windowName)).Str();
  auto is = [&](uint16_t id) {
    std::string text = UpperShort(TrimShort(LoadResString(id))).Str();
    // An empty resource text never matches. Otherwise an empty window name would open the first
    // window whose title text is missing.
    return !text.empty() && text == wanted;
  };
  TWindowBase* window = nullptr;
  // Each window by the name it is titled with.
  if (is(14014))
    window = OpenChartOfAccountsWindow(ShortStr(), false, false);
  else if (is(14373))
    window = OpenOpeningBalancesWindow(ShortStr(), false, false);
  else if (is(14474))
    window = OpenTurnoverStatement(ShortStr(), 1);
  else if (is(14477))
    window = OpenBalanceStatement(ShortStr(), 1);
  else if (is(14479)) {
    // The period comes back as its first day and the day after its last, while the window takes
    // the last day itself, hence after - 1. With a period of January, after is 1 February and the
    // window gets 31 January. The account goes in at opening, so this branch returns without the
    // later AccountWindowGoTo.
    DayNumber first = 0, after = 0;
    GetWorkPeriod(first, after);
    return OpenFundsMovementWindow(account, ShortStr(), ShortStr(), first, after - 1, 0, 0) != nullptr;
  } else {
    return false;
  }
  // The openers above are called without the account, so a window must exist before it can be
  // moved there.
  if (!window) return false;
  AccountWindowGoTo(window, account);
  return true;
}
