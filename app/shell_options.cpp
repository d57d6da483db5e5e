// The start-up's and the stop's steps over the folders and the
// configuration files.
#include "app/shell_options.h"

#include <windows.h>

#include "app/config_file.h"
#include "app/config_objects.h"
#include "app/data_folders.h"
#include "app/edition_values.h"
#include "core/path_names.h"

TShellSettings ShellSettings;

namespace {

// Bound before any start-up step runs, so that whatever reads the words
// (also a test that never starts the program) reads the one copy.
[[maybe_unused]] const bool kOptionBlocksBound = [] {
  BindOptionBlocks({&ShellSettings.ProgramOptions, &ShellSettings.JournalOptions, &ShellSettings.PeriodOptions,
                    &ShellSettings.NumberFormatOptions});
  return true;
}();

}  // namespace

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
  // The file's version index even when the load failed (5 when no file or
  // no header was found): the journal-order forms and the charts go by it.
  level = uint8_t(version);
  return loaded;
}

TSaveResult SaveConfigFile() {
  ShortStr path;
  ConfigFilePath(path);
  return SaveConfiguration(path, true);
}

void ReadJournalOrderForms() { LoadJournalOrderForms(); }

TSaveResult SaveJournalOrderForms() { return SaveJournalOrderForms(ShortStr()); }
