// Reading LVTBAR.INI and running the buttons it defines.
#include "app/toolbar_defs.h"

#include "app/data_folders.h"
#include "app/main_menu.h"
#include "app/main_window.h"
#include "app/menu_actions.h"
#include "app/menu_files.h"
#include "core/app_ini.h"
#include "core/res_text.h"
#include "core/text_ops.h"
#include "ui/window_base.h"

namespace {

// Turns the button sections of LVTBAR.INI into toolbar buttons and runs the action behind a
// pressed one. LoadToolbarDefinitions reads the sections into plain records, AddUserToolbarButtons
// gets a command id for each usable one from RegisterToolbarCommand, and RunToolbarCommand later
// finds the action by that id. The single command list, made on first use, links registering and
// running. Ids are handed out in rising order and begin again at the base once FreeToolbarCommands
// has run.
struct TToolbarCommandList {
  uint16_t NextId = kToolbarCommandBase;
  std::vector<TToolbarCommand> Commands;
};
TToolbarCommandList& CommandList() {
  static TToolbarCommandList list;
  return list;
}

// The type compared with the keyword texts unchanged, itself in upper case.
int KindOfType(const std::string& type) {
  std::string upper = UpperShort(ShortStr(type)).Str();
  if (upper.empty()) return -2;
  for (uint8_t kind = 0; kind <= kMenuSeparator; ++kind) {
    // The submenu keyword is refused like an unknown one. The loop ends with the separator, so a
    // kind numbered after it would not be recognized.
    if (kind == kMenuSubmenu) continue;
    if (upper == LoadResString(MenuKindKeywordId(kind)).Str()) return kind;
  }
  return -2;
}

HBITMAP LoadToolbarBitmapFile(const std::string& name) {
  HBITMAP bitmap = nullptr;
  if (!name.empty()) {
    ShortStr path;
    UiImageFilePath(ShortStr(name), path);
    bitmap = static_cast<HBITMAP>(LoadImageA(nullptr, path.Str().c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
  }
  // The built-in picture serves for an empty name as well as for a file that does not load.
  if (!bitmap) bitmap = static_cast<HBITMAP>(LoadImageA(ProgramInstance(), "TBDEF", IMAGE_BITMAP, 0, 0, 0));
  return bitmap;
}

}  // namespace

void LoadToolbarDefinitions(std::vector<TToolbarButtonDef>& defs) {
  defs.clear();
  ShortStr path;
  UiConfigFilePath("LVTBAR.INI", path);
  const TIniFileReader file(path);
  for (int n = 0; n < kToolbarDefinitionCount; ++n) {
    ShortStr section("Button");
    section.Append(std::to_string(n));
    TToolbarButtonDef def;
    // A missing section still yields an entry, visible but with an empty Type, which
    // RegisterToolbarCommand later refuses with 0.
    def.Visible = file.ReadBool(section, "Visible", true);
    def.Type = file.ReadString(section, "Type", "").Str();
    def.Command = file.ReadString(section, "Command", "").Str();
    def.BitmapFile = file.ReadString(section, "BmpFile", "").Str();
    def.ShortText = file.ReadString(section, "ShortText", "").Str();
    def.Tooltip = file.ReadString(section, "Tooltip", "").Str();
    defs.push_back(std::move(def));
  }
}

int RegisterToolbarCommand(TMainWindow* main, const std::string& type, const std::string& command) {
  int kind = KindOfType(type);
  if (kind < 0) return 0;
  if (kind == kMenuSeparator) return -1;
  TToolbarCommandList& list = CommandList();
  // Only a real command uses up an id: a separator or an unknown type has already returned above.
  TToolbarCommand record{list.NextId++, uint8_t(kind), command};
  if (kind == kMenuBlankEvent && main) main->EnableRules.push_back({record.CommandId, TMainWindow::kRuleToolbar});
  list.Commands.push_back(record);
  return record.CommandId;
}

void AddUserToolbarButtons(TMainWindow& main, TToolbar& toolbar) {
  std::vector<TToolbarButtonDef>* defs = MenuLayout().Buttons;
  if (!defs) return;
  for (const TToolbarButtonDef& def : *defs) {
    if (!def.Visible) continue;
    int id = RegisterToolbarCommand(&main, def.Type, def.Command);
    if (id == 0) continue;
    if (id < 0) {
      toolbar.AddSeparator();
      continue;
    }
    toolbar.AddBitmapButton(uint16_t(id), LoadToolbarBitmapFile(def.BitmapFile), def.Tooltip, def.ShortText);
  }
}

const std::vector<TToolbarCommand>& ToolbarCommands() { return CommandList().Commands; }

void FreeToolbarCommands() { CommandList() = TToolbarCommandList{}; }

// The pointer aims into the vector, so registering or freeing commands can invalidate it.
const TToolbarCommand* FindToolbarCommand(uint16_t command) {
  for (const TToolbarCommand& record : CommandList().Commands)
    if (record.CommandId == command) return &record;
  return nullptr;
}

bool IsToolbarBlankEventCommand(uint16_t command) {
  const TToolbarCommand* record = FindToolbarCommand(command);
  return record && record->Kind == kMenuBlankEvent;
}

bool RunToolbarCommand(HWND window, uint16_t command) {
  const TToolbarCommand* record = FindToolbarCommand(command);
  if (!record) return false;
  RunMenuAction(window, record->Kind, record->Command, "");
  // True tells that the id belongs to a registered toolbar command, not that its action succeeded.
  return true;
}
