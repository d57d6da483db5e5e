// Reading the extension-action tables and building their calls.
#include "app/ext_actions.h"

#include "app/menu_actions.h"
#include "app/menu_files.h"
#include "app/script_programs.h"
#include "app/user_menu_nodes.h"
#include "app/window_menu_sets.h"
#include "app/shell_services.h"
#include "core/app_ini.h"
#include "ui/application_base.h"

namespace {

// Indexed by kind, so the order has to agree with the kExt constants: place 5 is the source text,
// place 6 the log view.
constexpr const char* kSections[kExtActionKinds] = {"HozOpExtActions",      "PlanScExtActions",
                                                    "BlankListEditExtActions", "BlankViewExtActions",
                                                    "BlankEditExtActions",  "SourceTextExtActions",
                                                    "LogViewExtActions"};

// Three builders keep to this limit in different ways: the source-text call is cut, the log-view
// call shortens its text argument, and the report call is given up.
constexpr size_t kCallLimit = 255;

// One table per kind, with the kind as its index. Every load rebuilds the vector, so a pointer
// from ExtActionTable is good only until the next load.
std::vector<TExtActionTable>& Tables() {
  static std::vector<TExtActionTable> tables;
  return tables;
}

// The file of the last load, after the default was filled in; a reload reads the same file again.
ShortStr LastIni;

// A command number comes from the key's number, not from a running count: with MenuText1 and
// MenuText3 present and MenuText2 missing, kind 0 gets 47450 and 47452. The source text has a
// range of its own; the other kinds share one, so a command number means something only together
// with its kind. Either range has room for the keys 1 to 51.
TExtActionTable ReadTable(const ShortStr& ini, int kind) {
  TExtActionTable table;
  table.FirstId = kind == kExtSourceText ? 47501 : 47450;
  table.LastId = kind == kExtSourceText ? 47551 : 47500;
  ShortStr section(kSections[kind]);
  table.Count = IniReadInt(ini, section, "MaxCount", 3);
  // The keys 1 to MaxCount + 1 are read.
  for (int k = 1; k <= table.Count + 1 && k <= 0xFFFF; ++k) {
    std::string n = std::to_string(k);
    std::string text = IniReadString(ini, section, ShortStr("MenuText" + n), "").Str();
    if (text.empty()) continue;
    // Done after the test for a missing key, so that an empty MenuText in the table stands for a
    // separator. It keeps its Submenu and so stays within its group.
    if (text == "-") text.clear();
    TExtAction action;
    action.CommandId = uint16_t(table.FirstId + k - 1);
    action.Submenu = IniReadString(ini, section, ShortStr("SubMenu" + n), "").Str();
    if (!text.empty()) {
      action.Command = IniReadString(ini, section, ShortStr("Command" + n), "").Str();
      // An item without a macro is dropped, and its command number stays unused.
      if (action.Command.empty()) continue;
      action.MenuText = text;
      action.Accelerator = IniReadString(ini, section, ShortStr("Accel" + n), "").Str();
    }
    table.Actions.push_back(std::move(action));
  }
  for (const TExtAction& action : table.Actions) {
    TAccelKey entry;
    // An accelerator that cannot be parsed adds no key, but the item stays in the menu and still
    // shows the text.
    if (!action.Accelerator.empty() && ParseUserAccelerator(action.Accelerator, action.CommandId, entry))
      table.Accelerators.push_back(entry);
  }
  return table;
}

// Found by the number it was given, not by its place in the list: actions
// after a missing key keep their own commands.
const TExtAction* FindAction(int kind, uint16_t command) {
  const TExtActionTable* table = ExtActionTable(kind);
  if (!table || command < table->FirstId || command > table->LastId) return nullptr;
  for (const TExtAction& action : table->Actions)
    if (action.CommandId == command) return &action;
  return nullptr;
}

std::string Quoted(const std::string& text) { return ScriptStringConstant(text); }

}  // namespace

const char* ExtActionSection(int kind) { return kind >= 0 && kind < kExtActionKinds ? kSections[kind] : ""; }

// The name is resolved before LastIni is set. Without an application object it stays empty.
void LoadExtActionTables(const ShortStr& iniFile) {
  ShortStr ini = iniFile;
  if (ini.Empty())
    if (TAccountingApp* app = AccountingApp()) app->PrivateIniPath(ini);
  LastIni = ini;
  Tables().clear();
  for (int kind = 0; kind < kExtActionKinds; ++kind) Tables().push_back(ReadTable(ini, kind));
}

void ReloadExtActionTables() { LoadExtActionTables(LastIni); }

// Also null before the first load, when there are no tables yet.
const TExtActionTable* ExtActionTable(int kind) {
  if (kind < 0 || size_t(kind) >= Tables().size()) return nullptr;
  return &Tables()[size_t(kind)];
}

// A separator has a command number too, but no text and no macro, so it answers false here.
bool ExtActionMacro(int kind, uint16_t command, std::string& macro) {
  const TExtAction* action = FindAction(kind, command);
  if (!action || action->MenuText.empty() || action->Command.empty()) return false;
  macro = action->Command;
  return true;
}

// When two actions share a key, the earlier one in the list wins.
uint16_t ExtActionForKey(int kind, uint16_t key, uint16_t modifiers) {
  const TExtActionTable* table = ExtActionTable(kind);
  if (!table) return 0;
  for (const TAccelKey& entry : table->Accelerators)
    if (entry.SameKey(TAccelKey::Of(modifiers, key, 0))) return entry.Command;
  return 0;
}

uint16_t ExtActionForPressedKey(int kind, uint16_t key) {
  uint16_t modifiers = 0;
  // A negative state means that the key is down.
  if (GetKeyState(VK_CONTROL) < 0) modifiers |= kKeyCtrl;
  if (GetKeyState(VK_SHIFT) < 0) modifiers |= kKeyShift;
  if (GetKeyState(VK_MENU) < 0) modifiers |= kKeyAlt;
  return ExtActionForKey(kind, key, modifiers);
}

bool ExecExtActionShortcut(HWND window, int kind, uint16_t key) {
  uint16_t command = ExtActionForPressedKey(kind, key);
  if (!command) return false;
  // Posted, not sent: the command is handled after the current key message, along the same way as
  // a menu choice.
  PostMessageA(window, WM_COMMAND, MAKEWPARAM(command, 0), 0);
  return true;
}

// The macro receives c before b: with b = 2 and c = 7 the call ends in ", 7, 2)".
std::string SourceTextExtActionCall(uint16_t command, const std::string& file, int b, int c) {
  std::string macro;
  if (!ExtActionMacro(kExtSourceText, command, macro)) return "";
  std::string call = macro + "(" + Quoted(file) + ", " + std::to_string(c) + ", " + std::to_string(b) + ")";
  if (call.size() > kCallLimit) call.resize(kCallLimit);
  return call;
}

std::string BlankEditorExtActionCall(int kind, uint16_t command, const std::string& fileName, const std::string& section,
                                     const std::string& title) {
  std::string macro;
  if (!ExtActionMacro(kind, command, macro)) return "";
  return macro + "(" + Quoted(fileName) + "," + Quoted(section) + "," + Quoted(title) + ")";
}

// The macro receives d before c, then the text as its last argument.
std::string LogViewExtActionCall(uint16_t command, const std::string& file, const std::string& text, int c, int d) {
  std::string macro;
  if (!ExtActionMacro(kExtLogView, command, macro)) return "";
  std::string head = macro + "(" + Quoted(file) + "," + std::to_string(d) + "," + std::to_string(c) + ",";
  // The line's text is cut so that the whole call fits, its quotes doubled.
  std::string quoted = Quoted(text);
  // One character is kept for the closing bracket: a head of 40 characters leaves 255 - 40 - 1 =
  // 214 for the quoted text.
  size_t room = head.size() + 1 < kCallLimit ? kCallLimit - head.size() - 1 : 0;
  if (quoted.size() > room) {
    // The raw text is shortened and quoted again at each step; cutting the quoted form could split
    // a doubled quote or lose the closing one.
    std::string cut = text;
    while (!cut.empty() && Quoted(cut).size() > room) cut.pop_back();
    quoted = Quoted(cut);
  }
  return head + quoted + ")";
}

std::string ReportExtActionCall(int kind, uint16_t command, const std::string& arguments) {
  std::string macro;
  if (!ExtActionMacro(kind, command, macro)) return "";
  std::string call = macro + "(" + arguments + ")";
  // A call that is too long is dropped as a whole, since a cut could fall inside an argument. The
  // caller then sees the same answer as for a missing action.
  return call.size() <= kCallLimit ? call : "";
}

bool RunReportExtAction(int kind, uint16_t command, const std::string& arguments) {
  const std::string call = ReportExtActionCall(kind, command, arguments);
  if (call.empty()) return false;
  HWND before = GetFocus(), main = MainWindowHandle();
  if (main) SetFocus(main);
  RunProgramByName(main, ShortStr(call));
  // The program may have closed the window that had the focus, so the handle is tested before it
  // is used again.
  if (before && IsWindow(before)) SetFocus(before);
  // True says that a call was made; the result of RunProgramByName is not passed on.
  return true;
}

bool RunReportExtActionOverCode(int kind, uint16_t command, const std::string& code) {
  return RunReportExtAction(kind, command, Quoted(code));
}

// The texts 41/1 and 50 become Macro("41/1","50"); an empty list gives a call without arguments.
bool RunReportExtActionOverTexts(int kind, uint16_t command, const std::vector<std::string>& texts) {
  std::string arguments;
  for (const std::string& text : texts) arguments += (arguments.empty() ? "" : ",") + Quoted(text);
  return RunReportExtAction(kind, command, arguments);
}

bool RunSourceTextExtAction(HWND window, uint16_t command, const std::string& file, int b, int c) {
  std::string call = SourceTextExtActionCall(command, file, b, c);
  return !call.empty() && RunProgramByName(window, ShortStr(call));
}

bool RunLogViewExtAction(HWND window, uint16_t command, const std::string& file, const std::string& text, int c,
                         int d) {
  std::string call = LogViewExtActionCall(command, file, text, c, d);
  return !call.empty() && RunProgramByName(window, ShortStr(call));
}

// The start-up step.
void BuildExtensionActionMenus() { LoadExtActionTables(); }

void InsertExtActions(TExtActionMenu& set, bool atEnd, int kind) {
  const TExtActionTable* table = ExtActionTable(kind);
  if (!table || table->Actions.empty()) return;
  const int point = atEnd ? kMenuPointEnd : kMenuPointTop;
  // Goes in before the actions in both cases. At the end they follow it; at the top they are put
  // in front of it, which leaves it between them and the window's own items.
  set.InsertSeparator(point);
  // At the top each goes in front of the one before: walk backwards so that
  // they read in list order in both cases.
  const size_t count = table->Actions.size();
  const std::string* previous = nullptr;
  for (size_t n = 0; n < count; ++n) {
    const TExtAction& action = table->Actions[atEnd ? n : count - 1 - n];
    // A submenu is opened when the name differs from that of the neighbour just handled, so
    // actions share one only when they stand next to each other in the list.
    if (!previous || *previous != action.Submenu) {
      set.EndSubmenu();
      if (!action.Submenu.empty()) set.BeginSubmenu(point, action.Submenu);
    }
    previous = &action.Submenu;
    if (action.MenuText.empty()) {
      set.InsertSeparator(point);
      continue;
    }
    std::string text = action.MenuText;
    // Windows menus show what follows the tab in a column of its own.
    if (!action.Accelerator.empty()) text += "\t" + action.Accelerator;
    set.InsertItem(point, text, action.CommandId);
  }
  set.EndSubmenu();
}
