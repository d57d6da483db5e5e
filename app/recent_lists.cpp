// Recent blanks and recent sources.
#include "app/recent_lists.h"

#include <algorithm>

#include "app/accounting_app.h"
#include "app/data_folders.h"
#include "app/env_plugin_files.h"
#include "app/script_programs.h"
#include "app/main_window.h"
#include "app/shell_services.h"
#include "app/menu_actions.h"
#include "app/menu_operations.h"
#include "core/app_ini.h"
#include "core/file_utils.h"
#include "core/message_box.h"
#include "core/process_utils.h"
#include "core/res_text.h"
#include "core/text_ops.h"
#include "core/path_names.h"
#include "editors/source_opening.h"
#include "editors/typical_ops_opening.h"

namespace {

// Keeps three most-recently-used lists in memory, mirrors them in an INI file and shows them as
// menu commands. Each list is one shared object: loading fills it from numbered keys and rebuilds
// its menu; adding a name changes the object first, then the menu, then the file, and skips the
// last two when Add answers false. A menu command is its list's base number plus the entry's
// index, so menus must be rebuilt whenever entries shift. Opening a command turns it back into
// that index and hands the entry to the matching editor or action.
constexpr uint16_t kFirstRecentTypicalOperation = 21500, kOperationsPopup = 12101;
constexpr uint16_t kFirstRecentBlank = 21600, kFirstRecentSource = 21620, kNoRecentSource = 21630;
constexpr uint16_t kTextNoRecentSources = 15283;
constexpr uint16_t kTextSourceTitle = 22027;

// The stored keys and the menu commands hold ten: a larger maximum from the
// INI file is taken as ten, so nothing kept in memory is lost on save.
int ClampMax(int max) { return std::min(max, kRecentKeys); }

// An empty name selects the application's private INI file; without an application object the
// result stays empty.
ShortStr IniOf(const ShortStr& given) {
  if (!given.Empty()) return given;
  ShortStr path;
  if (TAccountingApp* app = AccountingApp()) app->PrivateIniPath(path);
  return path;
}

// Cuts after the last backslash or colon, so both "C:\Forms\act.frm" and "C:act.frm" give
// "act.frm"; a name with neither comes back whole.
std::string NamePart(const std::string& file) {
  size_t at = file.find_last_of("\\:");
  return at == std::string::npos ? file : file.substr(at + 1);
}

// Where a list of names is kept: its section, the key of its maximum and
// the prefix of the numbered keys.
struct TNameKeys {
  const char* Section;
  const char* MaxKey;
  const char* Prefix;
};
// The entry number is appended to the prefix, giving keys "TipOp0" to "TipOp9".
constexpr TNameKeys kTypicalOperationKeys{"LastTipOpers", "TipOpMax", "TipOp"};
constexpr TNameKeys kSourceKeys{"RecentSources", "MaxCount", "File"};

void LoadNames(const ShortStr& ini, const TNameKeys& keys, TRecentNames& list) {
  list.Items.clear();
  // Max must be set before the first Add, which trims the list against it. ClampMax caps only from
  // above, so a negative maximum gets through; the loop then reads nothing and Add refuses every
  // name.
  list.Max = ClampMax(IniReadInt(ini, keys.Section, keys.MaxKey, kRecentKeys));
  for (int n = 0; n < list.Max; ++n) {
    ShortStr name = IniReadString(ini, keys.Section, ShortStr(keys.Prefix + std::to_string(n)), "");
    // The first empty key ends the list, which is why SaveNames leaves no gaps between entries.
    if (name.Empty()) break;
    // Without the move a repeated name keeps its first position, so the stored order is preserved.
    list.Add(name.Str(), false);
  }
}

void SaveNames(const ShortStr& ini, const TNameKeys& keys, const TRecentNames& list) {
  IniWriteInt(ini, keys.Section, keys.MaxKey, list.Max);
  // All ten keys are written whatever the list's length: with three entries, numbers 3 to 9 are
  // blanked, so names dropped from the list do not return at the next load.
  for (int n = 0; n < kRecentKeys; ++n)
    IniWriteString(ini, keys.Section, ShortStr(keys.Prefix + std::to_string(n)),
                   size_t(n) < list.Items.size() ? ShortStr(list.Items[n]) : ShortStr());
}

// A new maximum: the oldest entries beyond it go (and the menu is made
// again); the list is saved whenever the maximum changed.
template <class List>
bool ChangeMax(List& list, int max, void (*rebuild)(), void (*save)(const ShortStr&)) {
  max = ClampMax(max);
  if (max == list.Max) return false;
  list.Max = max;
  if (int(list.Items.size()) > std::max(max, 0)) {
    // Entries run from oldest to newest, so the front is cut: seven entries and a new maximum of 4
    // drop the first three. A negative maximum counts as 0 here and empties the list.
    list.Items.erase(list.Items.begin(), list.Items.end() - std::max(max, 0));
    rebuild();
  }
  // A default argument is not available through a function pointer, so the empty name is passed
  // outright; IniOf turns it into the private file.
  save(ShortStr());
  return true;
}

}  // namespace

// Entries are matched by file name without folder, case included. A match is replaced by a new
// entry carrying the title now given, either at the end or in its old place.
bool TRecentBlanks::Add(const std::string& title, const std::string& file, bool move) {
  if (Max <= 0) return false;
  std::string name = NamePart(file);
  for (size_t i = 0; i < Items.size(); ++i) {
    if (Items[i].File != name) continue;
    // An entry that is already last has nowhere to move, so the answer is false and the caller
    // skips its menu and file work.
    bool moved = move && i + 1 != Items.size();
    TRecentBlank entry{title, name};
    Items.erase(Items.begin() + long(i));
    if (moved)
      Items.push_back(entry);
    else
      Items.insert(Items.begin() + long(i), entry);
    return moved;
  }
  while (!Items.empty() && int(Items.size()) > Max - 1) Items.erase(Items.begin());
  // The loop above has left at most Max - 1 entries, so this one fits: with Max 10 and ten
  // entries, the oldest goes first.
  Items.push_back({title, name});
  return true;
}

bool TRecentNames::Add(const std::string& name, bool move) {
  if (Max <= 0) return false;
  // Upper case serves the comparison only; the list keeps each name as it was first written.
  auto key = [this](const std::string& text) { return IgnoreCase ? UpperShort(ShortStr(text)).Str() : text; };
  std::string wanted = key(name);
  for (size_t i = 0; i < Items.size(); ++i) {
    if (key(Items[i]) != wanted) continue;
    if (!move || i + 1 == Items.size()) return false;
    // Copied before the erase, which destroys the element. Moving A in A, B, C gives B, C, A.
    std::string entry = Items[i];
    Items.erase(Items.begin() + long(i));
    Items.push_back(entry);
    return true;
  }
  while (!Items.empty() && int(Items.size()) >= Max) Items.erase(Items.begin());
  Items.push_back(name);
  return true;
}

TRecentTypicalOperations& RecentTypicalOperations() {
  static TRecentTypicalOperations list;
  return list;
}

TRecentBlanks& RecentBlanks() {
  static TRecentBlanks list;
  return list;
}

TRecentSources& RecentSources() {
  // The second value sets IgnoreCase, so two spellings of one source that differ only in case
  // share an entry.
  static TRecentSources list{kRecentKeys, true, {}};
  return list;
}

void LoadRecentTypicalOperations(const ShortStr& iniFile) {
  LoadNames(IniOf(iniFile), kTypicalOperationKeys, RecentTypicalOperations());
  RebuildRecentTypicalOperationsMenu();
}

void SaveRecentTypicalOperations(const ShortStr& iniFile) {
  SaveNames(IniOf(iniFile), kTypicalOperationKeys, RecentTypicalOperations());
}

void FreeRecentTypicalOperations() { RecentTypicalOperations().Items.clear(); }

bool AddRecentTypicalOperation(const std::string& file) {
  if (!RecentTypicalOperations().Add(file, true)) return false;
  RebuildRecentTypicalOperationsMenu();
  SaveRecentTypicalOperations();
  return true;
}

bool SetRecentTypicalOperationsMax(int max) {
  return ChangeMax(RecentTypicalOperations(), max, &RebuildRecentTypicalOperationsMenu, &SaveRecentTypicalOperations);
}

int RecentTypicalOperationsMax() { return RecentTypicalOperations().Max; }

bool OpenRecentTypicalOperation(uint16_t command) {
  // The lower bound keeps the subtraction from wrapping. The upper one admits 21510, but its index
  // 10 lies beyond a list of ten and is refused by the size check.
  if (command < kFirstRecentTypicalOperation || command > kFirstRecentTypicalOperation + 10) return false;
  size_t index = command - kFirstRecentTypicalOperation;
  const std::vector<std::string>& items = RecentTypicalOperations().Items;
  if (index >= items.size()) return false;
  RunTypicalOperationAction(ShortStr(items[index]));
  return true;
}

void RebuildRecentTypicalOperationsMenu() {
  DeleteMenuRange(kOperationsPopup, kFirstRecentTypicalOperation, kFirstRecentTypicalOperation + 9);
  const std::vector<std::string>& items = RecentTypicalOperations().Items;
  // Leaving here keeps the command 0 item off a popup with no entries to follow it.
  if (items.empty()) return;
  AppendToPopup(kOperationsPopup, 0, "");
  for (size_t i = 0; i < items.size(); ++i)
    AppendToPopup(kOperationsPopup, uint16_t(kFirstRecentTypicalOperation + i), items[i]);
}

void LoadRecentBlanks(const ShortStr& iniFile) {
  ShortStr ini = IniOf(iniFile);
  TRecentBlanks& list = RecentBlanks();
  list.Items.clear();
  list.Max = ClampMax(IniReadInt(ini, "LastBlanks", "BlankMax", kRecentKeys));
  for (int n = 0; n < list.Max; ++n) {
    std::string number = std::to_string(n);
    ShortStr title = IniReadString(ini, "LastBlanks", ShortStr("Blank" + number), "");
    ShortStr file = IniReadString(ini, "LastBlanks", ShortStr("BlankPath" + number), "");
    // Title and path belong together, so an entry missing either one ends the list.
    if (title.Empty() || file.Empty()) break;
    list.Add(title.Str(), file.Str(), false);
  }
  RebuildRecentBlanksMenu();
}

void SaveRecentBlanks(const ShortStr& iniFile) {
  ShortStr ini = IniOf(iniFile);
  TRecentBlanks& list = RecentBlanks();
  IniWriteInt(ini, "LastBlanks", "BlankMax", list.Max);
  for (int n = 0; n < kRecentKeys; ++n) {
    std::string number = std::to_string(n);
    bool have = size_t(n) < list.Items.size();
    IniWriteString(ini, "LastBlanks", ShortStr("Blank" + number), have ? ShortStr(list.Items[n].Title) : ShortStr());
    IniWriteString(ini, "LastBlanks", ShortStr("BlankPath" + number), have ? ShortStr(list.Items[n].File) : ShortStr());
  }
}

void LoadRecentSources(const ShortStr& iniFile) {
  LoadNames(IniOf(iniFile), kSourceKeys, RecentSources());
  RebuildRecentSourcesMenu();
}

void SaveRecentSources(const ShortStr& iniFile) { SaveNames(IniOf(iniFile), kSourceKeys, RecentSources()); }

bool AddRecentBlank(const std::string& title, const std::string& file) {
  if (!RecentBlanks().Add(title, file, true)) return false;
  RebuildRecentBlanksMenu();
  SaveRecentBlanks();
  return true;
}

namespace {

// The folder a source's name is kept relative to, by its kind: typical
// operations, script sources, else libraries; made absolute.
ShortStr SourceKindFolder(const ShortStr& file) {
  ShortStr extension, folder;
  GetFileExt(file, extension);
  extension = UpperShort(extension);
  if (extension == ShortStr("TOP"))
    GetTypicalOpsPath(folder);
  else if (extension == ShortStr("SRC"))
    folder = SourceFolder();
  else
    GetLibraryPath(folder);
  ShortStr absolute;
  ExpandPath(folder, absolute);
  return absolute;
}

}  // namespace

void AddRecentSource(const std::string& file) {
  // Kept relative to its kind's folder, so that the list follows a moved
  // installation; as given when the plug-in cannot make it so.
  ShortStr name(file), relative;
  if (PluginGetRelPath(SourceKindFolder(name), name, relative) && !relative.Empty()) name = relative;
  if (!RecentSources().Add(name.Str(), true)) return;
  RebuildRecentSourcesMenu();
  SaveRecentSources();
}

bool SetRecentBlanksMax(int max) {
  return ChangeMax(RecentBlanks(), max, &RebuildRecentBlanksMenu, &SaveRecentBlanks);
}

int RecentBlanksMax() { return RecentBlanks().Max; }

bool OpenRecentBlank(uint16_t command) {
  if (command < kFirstRecentBlank || command > kFirstRecentBlank + 10) return false;
  size_t index = command - kFirstRecentBlank;
  const std::vector<TRecentBlank>& items = RecentBlanks().Items;
  if (index >= items.size()) return false;
  // The list holds the file name without its folder, so BlankFileName supplies the name to open.
  return OpenBlankAction(BlankFileName(ShortStr(items[index].File)), false, false, true);
}

bool OpenRecentSource(uint16_t command) {
  if (command < kFirstRecentSource || command > kNoRecentSource) return false;
  size_t index = command - kFirstRecentSource;
  const std::vector<std::string>& items = RecentSources().Items;
  if (index >= items.size()) return false;
  // Copied out of the list because AddRecentSource below can reorder the entries.
  ShortStr name(items[index]), absolute;
  if (PluginGetAbsPath(SourceKindFolder(name), name, absolute) && !absolute.Empty()) name = absolute;
  // A missing file is reported and its entry stays in the list, unmoved.
  if (!FileExistsShort(name)) {
    ShowErrorBox(nullptr, (LoadResString(kTextFileNotFound) + " " + name.View()).View());
    return false;
  }
  // Used again: it moves to the end of the list.
  AddRecentSource(name.Str());
  // Typical-operations files open in their own editor, sources as library
  // sources titled for compiling.
  ShortStr extension;
  GetFileExt(name, extension);
  extension = UpperShort(extension);
  if (extension == ShortStr("TOP")) return OpenTypicalOpsWindow(name.Str(), nullptr);
  if (extension == ShortStr("SRC"))
    return OpenLibrarySource(name.Str(), LoadResString(kTextSourceTitle).Str(), nullptr);
  return OpenSourceFile(name.Str(), nullptr);
}

void RebuildRecentBlanksMenu() {
  constexpr uint16_t kDocumentsPopup = 12302;
  DeleteMenuRange(kDocumentsPopup, kFirstRecentBlank, kFirstRecentBlank + 9);
  const std::vector<TRecentBlank>& items = RecentBlanks().Items;
  if (items.empty()) return;
  AppendToPopup(kDocumentsPopup, 0, "");
  for (size_t i = 0; i < items.size(); ++i)
    AppendToPopup(kDocumentsPopup, uint16_t(kFirstRecentBlank + i), items[i].Title);
}

void RebuildRecentSourcesMenu() {
  // The popup is looked up by the commands 21620 to 21630. The greyed item added for an empty list
  // has number 21630, so the popup still holds a command of that range at the next rebuild.
  HMENU popup = FindPopupHolding(kFirstRecentSource, kNoRecentSource);
  if (!popup) return;
  ClearPopup(popup);
  const std::vector<std::string>& items = RecentSources().Items;
  if (items.empty()) {
    AppendMenuA(popup, MF_STRING | MF_GRAYED, kNoRecentSource, LoadResString(kTextNoRecentSources).Str().c_str());
    return;
  }
  // Added from newest to oldest, unlike the other two menus, while the command still follows the
  // index: three entries appear as 21622, 21621, 21620.
  for (size_t i = items.size(); i-- > 0;)
    AppendMenuA(popup, MF_STRING, kFirstRecentSource + i, items[i].c_str());
}

void RebuildRecentMenus() {
  RebuildRecentTypicalOperationsMenu();
  RebuildRecentBlanksMenu();
  RebuildRecentSourcesMenu();
}

// The shell's start, stop and command steps for these lists.
void LoadRecentLists() {
  LoadRecentTypicalOperations();
  LoadRecentBlanks();
  LoadRecentSources();
}

// Only the entries go; the maxima, the menus and the INI file stay as they are, so changes must
// have been saved before.
void FreeRecentLists() {
  FreeRecentTypicalOperations();
  RecentBlanks().Items.clear();
  RecentSources().Items.clear();
}

// The number counts from 0: 2 becomes command 21502. One outside the list is refused by the checks
// in the function called, and the result is dropped.
void ReopenRecentTypicalOperation(int number) {
  OpenRecentTypicalOperation(uint16_t(kFirstRecentTypicalOperation + number));
}
void ReopenRecentBlank(int number) { OpenRecentBlank(uint16_t(21600 + number)); }
void ReopenRecentSource(int number) { OpenRecentSource(uint16_t(21620 + number)); }
