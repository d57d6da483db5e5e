// Folder settings, their base rules and "deploy.ini".
#include "app/data_folders.h"

#include <windows.h>

#include "app/config_objects.h"
#include "app/env_string_lists.h"
#include "app/shell_options.h"
#include "core/app_ini.h"
#include "core/file_utils.h"
#include "core/path_names.h"
#include "core/process_utils.h"
#include "core/text_ops.h"
#include "script/compiler/compiler_config.h"
#include "ui/file_dialogs.h"

// Keeps the folder settings as they were entered and turns them into paths against a base chosen
// by the option flags in ShellSettings. Single folders are resolved at each request, so they
// follow a changed flag or database at once. The blank and archive lists are resolved when set and
// kept, so ApplyFolderLists has to run again after such a change. InitStartFolder comes before
// InitDataFolderDefaults, which carries over what it read and resets the other settings.
TFolderSettings Folders;

namespace {

// Program notifications of changed folders.
constexpr uint32_t kNotifyBlankFolders = 50057;
constexpr uint32_t kNotifyDbfFolder = 50058;
constexpr uint32_t kNotifyTypicalOpsFolder = 50060;
constexpr uint32_t kNotifyLibraryFolder = 50061;

// Absolute: holds ":" or starts with "\\".
bool IsAbsoluteSetting(const ShortStr& setting) {
  // A colon anywhere is enough, so "D:FORMS" counts as absolute too and is never joined to a base.
  std::string_view v = setting.View();
  return v.find(':') != std::string_view::npos || v.substr(0, 2) == "\\\\";
}

ShortStr DatabaseFolder() {
  ShortStr folder;
  GetDatabasePath(folder);
  return folder;
}

// The base folder of a kind: the database folder, or the common folder
// while one is set, or none.
ShortStr BaseFolder(uint16_t databaseBit, uint16_t commonBit) {
  // The database bit wins when both bits are set. An empty result means that no base applies, and
  // the caller then falls back to the current folder or creates nothing.
  const TProgramOptions& options = ShellSettings.ProgramOptions;
  if (options.OptionFlags & databaseBit) return DatabaseFolder();
  if ((options.CommonFolderFlags & commonBit) && !Folders.CommonFolder.Empty()) return Folders.CommonFolder;
  return ShortStr();
}

ShortStr JoinFolder(const ShortStr& base, const ShortStr& name) {
  ShortStr result = base;
  // No separator is added after a colon: "C:" and "DATA" give "C:DATA", while "C:\BASE" and "DATA"
  // give "C:\BASE\DATA". An empty base returns the name alone.
  if (!result.Empty() && result[result.Length() - 1] != '\\' && result[result.Length() - 1] != ':') result += '\\';
  result += name.View();
  return result;
}

void ResolveSingle(const ShortStr& setting, uint16_t databaseBit, uint16_t commonBit, ShortStr& out) {
  ShortStr result = setting;
  if (!IsAbsoluteSetting(setting)) {
    ShortStr base = BaseFolder(databaseBit, commonBit);
    if (!base.Empty()) result = JoinFolder(base, setting);
  }
  ExpandPath(result, out);
}

// The resolved folders are the plug-in's string list of that number too,
// where its own functions and the scripts' string lists read them.
void ShowInPluginList(DWORD_PTR number, const std::vector<std::string>& folders) {
  // Emptied first, so that setting the folders again replaces the entries instead of adding to
  // them.
  EnvSLClear(number);
  for (const std::string& folder : folders) EnvSLAppendItem(number, ShortStr(folder));
}

// Splits the text at ";", trims each entry and joins the relative ones to the base. With the base
// "C:\DB", the text "BLANKS; D:\FORMS;;" gives "C:\DB\BLANKS" and "D:\FORMS"; the empty entry is
// dropped.
void FillList(const ShortStr& text, uint16_t databaseBit, uint16_t commonBit, std::vector<std::string>& list) {
  list.clear();
  ShortStr base = BaseFolder(databaseBit, commonBit);
  if (base.Empty()) base = ShortStr(CurrentFolder());
  std::string_view rest = text.View();
  while (!rest.empty()) {
    size_t cut = rest.find(';');
    ShortStr entry = TrimShort(ShortStr(rest.substr(0, cut)));
    rest = cut == std::string_view::npos ? std::string_view() : rest.substr(cut + 1);
    if (entry.Empty()) continue;
    list.push_back((IsAbsoluteSetting(entry) ? entry : JoinFolder(base, entry)).Str());
  }
  // A text without entries stands for the base folder itself, so the list holds at least one path.
  if (list.empty()) list.push_back(base.Str());
}

bool ListEntry(const std::vector<std::string>& list, int index, ShortStr& out) {
  if (index < 0 || size_t(index) >= list.size()) {
    out = ShortStr();
    return false;
  }
  out = ShortStr(list[size_t(index)]);
  return true;
}

// Creates the folders of a relative setting under the database folder (when
// onDatabase) or else under the common folder (when onCommon and one is set).
void EnsureUnder(const ShortStr& setting, bool onDatabase, bool onCommon, const ShortStr& databaseFolder,
                 bool isList) {
  ShortStr base;
  if (onDatabase)
    base = databaseFolder;
  else if (onCommon && !Folders.CommonFolder.Empty())
    base = Folders.CommonFolder;
  // Without a base nothing is created: settings relative to the current folder are left alone. A
  // set database flag with an empty databaseFolder ends here too and does not fall back to the
  // common folder.
  if (base.Empty()) return;
  std::string_view rest = setting.View();
  while (!rest.empty()) {
    // A single folder is taken whole, so a ";" in it belongs to the name; only lists are split.
    size_t cut = isList ? rest.find(';') : std::string_view::npos;
    ShortStr entry = TrimShort(ShortStr(rest.substr(0, cut)));
    rest = cut == std::string_view::npos ? std::string_view() : rest.substr(cut + 1);
    if (!entry.Empty() && !IsAbsoluteSetting(entry)) CreateFolderPath(entry, base);
  }
}

void EnsureUnder(const ShortStr& setting, uint16_t databaseBit, uint16_t commonBit, const ShortStr& databaseFolder,
                 bool isList) {
  const TProgramOptions& options = ShellSettings.ProgramOptions;
  EnsureUnder(setting, (options.OptionFlags & databaseBit) != 0, (options.CommonFolderFlags & commonBit) != 0,
              databaseFolder, isList);
}

}  // namespace

void InitStartFolder() {
  // The start folder has to be recorded first, because ReadDeployIni looks for its file there.
  Folders.StartFolder = ShortStr(CurrentFolder());
  FileDialogStartFolder = Folders.StartFolder;
  ReadDeployIni();
}

void ReadDeployIni() {
  ShortStr file = JoinFolder(Folders.StartFolder, ShortStr("deploy.ini"));
  // Without the file the folders and mode bits keep their present values.
  if (!FileExistsShort(file)) return;
  ShortStr common = TrimShort(IniReadString(file, "Folders", "Common", ""));
  if (common.Empty())
    Folders.CommonFolder = ShortStr();
  else
    ExpandPath(common, Folders.CommonFolder);
  struct UiFolder {
    const char* key;
    ShortStr* value;
    uint8_t bit;
  } ui[] = {{"UIConfig", &Folders.UiConfig, kDeployUiConfig},
            {"UIImages", &Folders.UiImages, kDeployUiImages},
            {"BlankImages", &Folders.BlankImages, kDeployBlankImages}};
  for (const UiFolder& folder : ui) {
    *folder.value = TrimShort(IniReadString(file, "Folders", folder.key, ""));
    // A missing key reads as "Current". Any value other than "Common", in whatever case, clears
    // the bit, so reading the file again also takes back an earlier "Common".
    ShortStr mode = TrimShort(IniReadString(file, "Relative", folder.key, "Current"));
    if (CompareShortNoCase(mode, ShortStr("Common")) == 0)
      Folders.DeployModes |= folder.bit;
    else
      Folders.DeployModes &= uint8_t(~folder.bit);
  }
}

// Starts from a fresh settings record but carries over the start folder, the values of
// "deploy.ini" and the configuration switch, which are set apart from these defaults. The resolved
// lists are empty afterwards until SetBlankFolders and SetArchiveFolders fill them.
bool InitDataFolderDefaults() {
  TFolderSettings fresh;
  fresh.StartFolder = Folders.StartFolder;
  fresh.CommonFolder = Folders.CommonFolder;
  fresh.UiConfig = Folders.UiConfig;
  fresh.UiImages = Folders.UiImages;
  fresh.BlankImages = Folders.BlankImages;
  fresh.DeployModes = Folders.DeployModes;
  fresh.ConfigSwitch = Folders.ConfigSwitch;
  Folders = fresh;
  ConfigObjects.reset(new (std::nothrow) TConfigObjects());
  if (!ConfigObjects) return false;
  for (int kind = 0; kind < kZOFormWindowKinds; ++kind) {
    std::unique_ptr<TZOForm> form = TZOForm::CreateNew(uint8_t(kind));
    if (!form) return false;
    ConfigObjects->Forms[kind] = *form;
  }
  // GetDatabasePath takes the folder of this file, so the default database folder is "DATA\LV"
  // under the current folder.
  ShellSettings.DatabaseOptionsFile = JoinFolder(ShortStr(CurrentFolder()), ShortStr("DATA\\LV\\LVW.DCF"));
  ShellSettings.WorkingDate = ShellSettings.DayCheckDate = Today();
  ShellSettings.ExchangeDefaultName = FirstFreeNoName(ShortStr(CurrentFolder()), "");
  ResetPostingFilter(ConfigObjects->PostingFilter);
  // Set after the reset, so that the name stands whatever the reset writes to the filter.
  ConfigObjects->PostingFilter.PresetFile = FreeFilterPresetName();
  return true;
}

ShortStr FirstFreeNoName(const ShortStr& folder, std::string_view extension) {
  for (int n = 0; n <= 99; ++n) {
    std::string stem = "NONAME" + std::to_string(n);
    ShortStr pattern;
    ResolveInFolder(folder, ShortStr(std::string_view(stem + ".*")), pattern);
    WIN32_FIND_DATAA found{};
    HANDLE search = FindFirstFileA(pattern.Str().c_str(), &found);
    // A failed search counts as a free name, also when the folder itself does not exist. With
    // "NONAME0.TXT" present and nothing named "NONAME1", the extension "SHP" gives "NONAME1.SHP".
    if (search == INVALID_HANDLE_VALUE) {
      if (!extension.empty()) stem += "." + std::string(extension);
      return ShortStr(std::string_view(stem));
    }
    FindClose(search);
  }
  // With all 100 names taken the result names an existing file, so a caller must not take it as
  // proof that the name is free.
  return ShortStr(extension.empty() ? "NONAME0" : std::string_view("NONAME0." + std::string(extension)));
}

// The database folder has no setting of its own: it is the folder part of the options file, so
// "C:\APP\DATA\LV\LVW.DCF" gives "C:\APP\DATA\LV".
void GetDatabasePath(ShortStr& out) {
  ShortStr folder;
  ExtractDirPart(ShellSettings.DatabaseOptionsFile, folder);
  StripTrailingBackslash(folder, out);
}

// Follows the same choice of base as ResolveSingle but does not pass the result through
// ExpandPath; an absolute setting comes back exactly as entered.
void GetDbfPath(ShortStr& out) {
  const ShortStr& setting = Folders.DbfFolder;
  if (IsAbsoluteSetting(setting)) {
    out = setting;
    return;
  }
  ShortStr base = BaseFolder(kOptionDbfOnDatabase, kCommonDbf);
  if (base.Empty()) base = ShortStr(CurrentFolder());
  out = JoinFolder(base, setting);
}

void GetLibraryPath(ShortStr& out) {
  ResolveSingle(Folders.LibraryFolder, kOptionLibrariesOnDatabase, kCommonLibraries, out);
}

void GetFilterPath(ShortStr& out) { ResolveSingle(Folders.FilterFolder, kOptionFiltersOnDatabase, kCommonFilters, out); }

void GetTypicalOpsPath(ShortStr& out) {
  ResolveSingle(Folders.TypicalOpsFolder, kOptionTypicalOpsOnDatabase, kCommonTypicalOps, out);
}

// Returns the text as entered, with its ";" and relative names; GetBlankPath gives the resolved
// entries.
void GetBlankFolders(ShortStr& out) { out = Folders.BlankFolders; }
void GetArchiveFolders(ShortStr& out) { out = Folders.ArchiveFolders; }

// Keeps the entered text beside the resolved paths, so that the paths can be worked out again when
// the base changes. The plug-in's list is refreshed in the same step to stay equal to BlankPaths.
void SetBlankFolders(const ShortStr& text) {
  Folders.BlankFolders = text;
  FillList(text, kOptionBlanksOnDatabase, kCommonBlanks, Folders.BlankPaths);
  ShowInPluginList(kBlankFoldersList, Folders.BlankPaths);
}

void SetArchiveFolders(const ShortStr& text) {
  Folders.ArchiveFolders = text;
  FillList(text, kOptionArchivesOnDatabase, kCommonArchives, Folders.ArchivePaths);
  ShowInPluginList(kArchiveFoldersList, Folders.ArchivePaths);
}

int BlankPathCount() { return int(Folders.BlankPaths.size()); }
bool GetBlankPath(int index, ShortStr& out) { return ListEntry(Folders.BlankPaths, index, out); }
int ArchivePathCount() { return int(Folders.ArchivePaths.size()); }
bool GetArchivePath(int index, ShortStr& out) { return ListEntry(Folders.ArchivePaths, index, out); }

void ApplyFolderLists() {
  // The setters assign to the very field read here, so each is handed a copy instead of a
  // reference to its own target.
  SetBlankFolders(ShortStr(Folders.BlankFolders));
  SetArchiveFolders(ShortStr(Folders.ArchiveFolders));
}

void ResolveDeployFolder(const ShortStr& value, uint8_t modeBit, ShortStr& out) {
  bool common = (Folders.DeployModes & modeBit) && !Folders.CommonFolder.Empty();
  if (!value.Empty()) {
    ShortStr path = value;
    if (!IsAbsoluteSetting(value) && common) path = JoinFolder(Folders.CommonFolder, value);
    ExpandPath(path, out);
  } else if (common) {
    ExpandPath(Folders.CommonFolder, out);
  } else {
    out = ShortStr(CurrentFolder());
  }
}

void GetUiConfigFolder(ShortStr& out) { ResolveDeployFolder(Folders.UiConfig, kDeployUiConfig, out); }
void GetUiImagesFolder(ShortStr& out) { ResolveDeployFolder(Folders.UiImages, kDeployUiImages, out); }
void GetBlankImagesFolder(ShortStr& out) { ResolveDeployFolder(Folders.BlankImages, kDeployBlankImages, out); }

// An absolute name ignores the base, and a name joined to a base is not expanded further; only a
// relative name without a base goes through ExpandPath.
void ResolveInFolder(const ShortStr& base, const ShortStr& name, ShortStr& out) {
  if (IsAbsoluteSetting(name))
    out = name;
  else if (!base.Empty())
    out = JoinFolder(base, name);
  else
    ExpandPath(name, out);
}

void UiConfigFilePath(const ShortStr& name, ShortStr& out) {
  ShortStr folder;
  GetUiConfigFolder(folder);
  ResolveInFolder(folder, name, out);
}

void UiImageFilePath(const ShortStr& name, ShortStr& out) {
  ShortStr folder;
  GetUiImagesFolder(folder);
  ResolveInFolder(folder, name, out);
}

void BlankImageFilePath(const ShortStr& name, ShortStr& out) {
  ShortStr folder;
  GetBlankImagesFolder(folder);
  ResolveInFolder(folder, name, out);
}

// The database folder is a parameter and is not taken from ShellSettings, so the folders can be
// made for a database other than the one set there.
void EnsureDataFolders(const ShortStr& databaseFolder) {
  EnsureUnder(Folders.DbfFolder, kOptionDbfOnDatabase, kCommonDbf, databaseFolder, false);
  EnsureUnder(Folders.BlankFolders, kOptionBlanksOnDatabase, kCommonBlanks, databaseFolder, true);
  EnsureUnder(Folders.ArchiveFolders, kOptionArchivesOnDatabase, kCommonArchives, databaseFolder, true);
  EnsureUnder(Folders.LibraryFolder, kOptionLibrariesOnDatabase, kCommonLibraries, databaseFolder, false);
  EnsureUnder(Folders.FilterFolder, kOptionFiltersOnDatabase, kCommonFilters, databaseFolder, false);
  EnsureUnder(Folders.TypicalOpsFolder, kOptionTypicalOpsOnDatabase, kCommonTypicalOps, databaseFolder, false);
  // The script compiler's folders follow its own folder flags.
  uint16_t compiler = CompilerConfig.FolderFlags;
  // The comparison with 0 makes the arguments bool and so picks the overload with ready flags. A
  // bare masked value would convert equally well to both overloads and not compile.
  EnsureUnder(ShortStr(CompilerConfig.SourceFolder), (compiler & SourceFolderUnderData) != 0,
              (compiler & SourceFolderUnderCommon) != 0, databaseFolder, false);
  EnsureUnder(ShortStr(CompilerConfig.ProgramFolder), (compiler & ProgramFolderUnderData) != 0,
              (compiler & ProgramFolderUnderCommon) != 0, databaseFolder, false);
}

void NotifyFoldersChanged() {
  uint16_t flags = ShellSettings.ProgramOptions.OptionFlags;
  // Only folders based on the database are announced; those under the common or current folder do
  // not move with it. One command serves both the blank and the archive folders.
  if (flags & (kOptionBlanksOnDatabase | kOptionArchivesOnDatabase)) PostAppCommand(kNotifyBlankFolders);
  if (flags & kOptionDbfOnDatabase) PostAppCommand(kNotifyDbfFolder);
  if (flags & kOptionTypicalOpsOnDatabase) PostAppCommand(kNotifyTypicalOpsFolder);
  if (flags & kOptionLibrariesOnDatabase) PostAppCommand(kNotifyLibraryFolder);
}
