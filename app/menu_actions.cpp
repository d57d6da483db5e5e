// Menu actions. The viewing machines, the typical operations and the shell's
// script runs are not part of the program yet: their actions answer with the
// notice that the service is not available, and a command line starts as
// the file gives it.
#include "app/menu_actions.h"

#include "app/menu_files.h"
#include "core/process_utils.h"
#include "core/text_ops.h"
#include "ui/service_pending.h"

ShortStr BlankFileName(const ShortStr& name) {
  std::string_view view = name.View();
  size_t slash = view.find_last_of("\\/:");
  size_t dot = view.rfind('.');
  if (dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash)) return name;
  return name + ".BLW";
}

bool OpenBlankAction(const ShortStr&, bool, bool, bool) {
  ShowServicePending();
  return false;
}

bool RunTypicalOperationAction(const ShortStr&) {
  ShowServicePending();
  return false;
}

bool RunProgramByName(HWND, const ShortStr&) {
  ShowServicePending();
  return false;
}

bool RunSourceProgram(HWND, const ShortStr&, const ShortStr&) {
  ShowServicePending();
  return false;
}

bool FireBlankEvent(HWND, const ShortStr&) {
  ShowServicePending();
  return false;
}

bool RunMenuAction(HWND window, uint8_t kind, const std::string& command, const std::string& caption) {
  ShortStr text(command);
  switch (kind) {
    case kMenuOpenBlank: return OpenBlankAction(BlankFileName(text), false, false, true);
    case kMenuOpenArchive: return OpenBlankAction(BlankFileName(text), true, false, false);
    case kMenuTypicalOperation: return RunTypicalOperationAction(text);
    case kMenuProgramByName: return RunProgramByName(nullptr, text);
    case kMenuSourceProgram: return RunSourceProgram(window, text, ShortStr(caption));
    // The command line is the entry's own: it runs as the file gives it.
    case kMenuCommandLine: return RunCommandLine(text);
    case kMenuBlankEvent: return FireBlankEvent(window, text);
    default: return false;
  }
}
