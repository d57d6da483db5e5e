// Defaults of the shell's settings and the least forms of the folder and
// configuration-file steps.
#include "app/shell_options.h"

#include <windows.h>

#include "core/file_utils.h"
#include "core/path_names.h"

TShellSettings ShellSettings;

namespace {

// The edition's configuration file names, in the order they are searched.
constexpr const char* kConfigNames[] = {"DERE8.CFG", "LVWN.CFG", "LVWN32.CFG", "LVW8.CFG",
                                        "LVW32.CFG", "LVW.CFG",  "LV.CFG"};

}  // namespace

ShortStr ProgramFolder() {
  char path[MAX_PATH + 1] = {};
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  ShortStr folder;
  ExtractDirPart(ShortStr(path), folder);
  ShortStr trimmed;
  StripTrailingBackslash(folder, trimmed);
  return trimmed;
}

bool SetupDataFolders() {
  if (ShellSettings.DatabaseOptionsFile.Empty())
    ShellSettings.DatabaseOptionsFile = ProgramFolder() + "\\LVW.DCF";
  return true;
}

void DeriveFolderPaths() {}

bool ReadConfigFile(uint8_t& level) {
  level = 0;
  if (!ShellSettings.ConfigFile.Empty()) return false;
  // The name is kept for the private INI file even though its contents are
  // not read yet: the option blocks keep their defaults.
  for (const char* name : kConfigNames) {
    ShortStr path = ProgramFolder() + "\\" + name;
    if (FileExistsShort(path)) {
      ShellSettings.ConfigFile = path;
      return false;
    }
  }
  ShellSettings.ConfigFile = ProgramFolder() + "\\LVW8.CFG";
  return false;
}

void SaveConfigFile() {}
void ReadJournalOrderForms() {}
void SaveJournalOrderForms() {}
ShortStr PeriodCaption() { return ShortStr(); }
