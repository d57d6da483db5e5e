// The start-up's and the stop's steps over the folders and the
// configuration files.
#include "app/shell_options.h"

#include <windows.h>

#include "app/config_file.h"
#include "app/config_objects.h"
#include "app/data_folders.h"
#include "app/edition_values.h"
#include "accounting/turnover_data.h"
#include "core/path_names.h"

TShellSettings ShellSettings;

DayNumber NewYearDay(int year) { return EncodeDayNumber(1, 1, year); }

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
  if (Folders.StartFolder.Empty()) InitStartFolder();
  if (!InitDataFolderDefaults()) return false;
  ShellSettings.ExchangePassword = DefaultExchangePassword();
  return true;
}

void DeriveFolderPaths() { ApplyFolderLists(); }

bool ReadConfigFile(uint8_t& level) {
  int version = 0;
  bool loaded = LoadConfigFile(version);
  level = loaded ? uint8_t(version) : 0;
  return loaded;
}

TSaveResult SaveConfigFile() {
  ShortStr path;
  ConfigFilePath(path);
  return SaveConfiguration(path, true);
}

void ReadJournalOrderForms() { LoadJournalOrderForms(); }

TSaveResult SaveJournalOrderForms() { return SaveJournalOrderForms(ShortStr()); }

uint16_t FirstProgramOptionsWord() {
  const uint8_t* word = ShellSettings.ProgramOptions.Kept0;
  return uint16_t(word[0] | word[1] << 8);
}

void ApplyTurnoverOptions() {
  const uint8_t* word = ShellSettings.ProgramOptions.Kept0;
  TurnoverSettings.CheckBalanceSigns = (word[0] & 0x80) != 0;
  TurnoverSettings.CheckTypeMix = (word[1] & 0x01) != 0;
}
