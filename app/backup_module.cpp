#include "app/backup_module.h"

#include <cstring>
#include <fstream>
#include <string_view>
#include <vector>

#include "accounting/journal_table.h"
#include "accounting/program_tables.h"
#include "accounting/user_table.h"
#include "app/accounting_app.h"
#include "app/data_folders.h"
#include "app/edition_values.h"
#include "app/env_plugin.h"
#include "app/script_programs.h"
#include "app/shell_options.h"
#include "app/help_system.h"
#include "app/shell_services.h"
#include "app/temp_folders.h"
#include "core/message_box.h"
#include "core/path_names.h"
#include "core/process_utils.h"
#include "core/res_text.h"
#include "core/text_ops.h"
#include "db/database_services.h"
#include "db/tables/table_file_locks.h"
#include "db/tables/table_lock_hold.h"
#include "outside/lvsafe8/lvsafe8.h"
#include "script/runtime/compiled_program.h"
#include "ui/application_base.h"

BackupDispatchEntry BkDispatch = nullptr;
BackupLastErrorEntry BkLastError = nullptr;

namespace {

HMODULE BackupModule = nullptr;

constexpr uint16_t kTextBackupFailed = 15226;
constexpr uint16_t kTextBackupTableBusy = 15227;
constexpr uint16_t kTextRestoreNotFinished = 16043;
constexpr uint16_t kTextRestoreFinishFailed = 16047;
constexpr uint16_t kTextRestoreUnderWay = 16048;
// The helper's answers to its finish: done, or nothing moved (the folder
// holds the old set whole, a note says why); another work place's restore
// under way.
constexpr DWORD kFinishRestored = 0, kFinishNotMoved = 3, kFinishRunning = 6;
constexpr DWORD kRestoreFinishWaitMs = 120000;
// A restore's outcome note is a few lines; anything longer is cut.
constexpr std::streamsize kOutcomeNoteLimit = 4096;
constexpr uint16_t kCloseRestart = 7;
constexpr uint16_t kCloseForcedRestart = 23;

// The occasion goes to the top byte of the flags word.
enum : uint32_t { kOccasionDemand = 0, kOccasionPeriodic = 1, kOccasionStart = 2, kOccasionExit = 3 };
enum : uint32_t {
  kFlagInteractive = 0x01,
  kFlagOccasion = 0x02,
  kFlagAskOnly = 0x04,
  kFlagCloses = 0x08,
  kFlagSwitch = 0x10,
};

uint32_t OccasionFlags(uint32_t occasion, uint32_t low) { return occasion << 24 | low; }

// The program's floating-point mode for the life of the object, the
// plug-in's afterwards: the callbacks run inside the module's call.
struct TProgramFpuInside {
  TProgramFpuInside() { RestoreProgramFpuMode(); }
  ~TProgramFpuInside() { SetPluginFpuMode(); }
};

ShortStr CurrentFolderAnswer() { return ShortStr(CurrentFolder()); }

ShortStr FullFolder(const ShortStr& folder) {
  ShortStr full;
  FullFolderPath(folder, full);
  return full;
}

template <void (*Get)(ShortStr&)>
ShortStr FullOf() {
  ShortStr folder;
  Get(folder);
  return FullFolder(folder);
}

ShortStr FirstOf(bool (*get)(int, ShortStr&)) {
  ShortStr folder;
  get(0, folder);
  return FullFolder(folder);
}

struct TValueKey {
  std::string_view Key;
  ShortStr (*Answer)();
};

// Compared exactly, with case.
const TValueKey kValueKeys[] = {
    {"standalone", [] { return ShortStr("0"); }},
    {"batch", [] { return ShortStr("0"); }},
    {"network", [] { return ShortStr("1"); }},
    {"db_exclusive_acc", [] { return ShortStr(HozOpTable && HozOpTable->CanLockExclusive() ? "1" : "0"); }},
    {"workplace", [] { return ShortStr(std::to_string(ShellSettings.ProgramOptions.WorkPlace)); }},
    {"username", [] { return CurrentUserName(); }},
    {"ver_type", [] {
       ShortStr text;
       EditionType(text);
       return text;
     }},
    {"ver_family", [] {
       ShortStr text;
       EditionFamily(text);
       return text;
     }},
    {"exe_fname", [] {
       ShortStr path, name;
       ProgramFilePath(path);
       ExtractNamePart(path, name);
       return name;
     }},
    {"root_path", &CurrentFolderAnswer},
    {"common_path", [] {
       ShortStr folder;
       CommonOrStartFolder(folder);
       return folder;
     }},
    {"exe_path", &ProgramFolder},
    {"db_path", &FullOf<GetDatabasePath>},
    {"dbf_path", &FullOf<GetDbfPath>},
    {"top_path", &FullOf<GetTypicalOpsPath>},
    {"flt_path", &FullOf<GetFilterPath>},
    {"blw_path", [] { return FirstOf(&GetBlankPath); }},
    {"bar_path", [] { return FirstOf(&GetArchivePath); }},
    {"lvl_path", &FullOf<GetLibraryPath>},
    {"src_path", [] { return FullFolder(SourceFolder()); }},
    {"lvx_path", &FullOf<GetCompiledProgramFolder>},
    {"shp_dir_path", &CurrentFolderAnswer},
    {"rek_dir_path", &CurrentFolderAnswer},
    {"opr_dir_path", &CurrentFolderAnswer},
};

HWND MainWindow() { return MainWindowHandle(); }

// The module's operations that end in a close of the program run with the
// process's own TMP and TEMP, not the private temporary folder.
int DispatchWithOriginalTemp(int operation, uint32_t flags) {
  UseOriginalTempEnv();
  int result = BackupDispatch(operation, operation == 4 ? nullptr : MainWindow(), flags);
  UsePrivateTempEnv();
  return result;
}

void CloseProgram(uint16_t closeCode) {
  if (TAccountingApp* app = AccountingApp()) app->RequestClose(closeCode);
}

bool Available(int operation) { return BackupDispatch(operation, nullptr, kFlagAskOnly) == 0; }

// Operation 1 at an occasion: the module is asked first whether the
// occasion copies at all, and only then are the tables locked; a table
// another work place holds is told and nothing is copied.
int BackupUnderTableLocks(uint32_t flags) {
  if (BackupDispatch(1, nullptr, flags | kFlagAskOnly) != 0) return BackupDispatch(1, MainWindow(), flags);
  // The open data tables held by their write locks while the module copies
  // their files: no work place changes one meanwhile, so the copy never
  // holds a table torn by a write or a journal and its postings from
  // different moments.
  std::vector<TDbTable*> open;
  for (TRootObject* table : MainTables) open.push_back(dynamic_cast<TDbTable*>(table));
  if (HozOpTable) open.push_back(HozOpTable->Postings.get());
  std::erase_if(open, [](TDbTable* table) { return !table || (!table->IsServerTable() && !table->Cursor0()); });
  TTableLockHold hold(TTableLockHold::TKind::Write);
  ShortStr busy;
  if (TDbTable* refused = nullptr; !hold.Take(open, true, &refused)) refused->TableFileName(busy);
  // The module copies every file of the data folder: the tables this
  // program has not open (users, events, script tables, another program's)
  // are held as well.
  TTableFileLocks folderLocks;
  if (!busy.Empty() || !folderLocks.TakeFolder(FullOf<GetDatabasePath>(), busy)) {
    ShowErrorBox(nullptr, FormatShort1(LoadResString(kTextBackupTableBusy), busy).View());
    return 1;
  }
  return BackupDispatch(1, MainWindow(), flags);
}

}  // namespace

void LoadBackupModule() {
  if (BackupModule || (GetVersion() & 0x80000000u)) return;
  TPluginFpuBracket bracket;
  BackupModule = LoadLibraryQuiet(ShortStr("lvsafe8.dll"));
  if (!BackupModule) return;
  BkDispatch = reinterpret_cast<BackupDispatchEntry>(reinterpret_cast<void*>(GetProcAddress(BackupModule, "bkDispatch")));
  BkLastError =
      reinterpret_cast<BackupLastErrorEntry>(reinterpret_cast<void*>(GetProcAddress(BackupModule, "bkLastError")));
}

void UnloadBackupModule() {
  if (BackupModule) {
    TPluginFpuBracket bracket;
    FreeLibrary(BackupModule);
  }
  BackupModule = nullptr;
  BkDispatch = nullptr;
  BkLastError = nullptr;
}

int BackupDispatch(int operation, HWND window, uint32_t flags) {
  if (!BkDispatch) return -1;
  TPluginFpuBracket bracket;
  return BkDispatch(operation, window, flags, reinterpret_cast<void*>(&BackupValueCallback),
                    reinterpret_cast<void*>(&BackupHelpCallback));
}

int WINAPI BackupValueCallback(const char* key, char* buffer, int size) {
  TProgramFpuInside mode;
  if (!key) return -1;
  const ShortStr wanted(key);
  for (const TValueKey& entry : kValueKeys) {
    if (entry.Key != wanted.View()) continue;
    const ShortStr answer = entry.Answer();
    if (buffer && size > answer.Length()) {
      std::memcpy(buffer, answer.Text(), size_t(answer.Length()));
      buffer[answer.Length()] = '\0';
    }
    return answer.Length();
  }
  return -1;
}

void WINAPI BackupHelpCallback(const char* text) {
  TProgramFpuInside mode;
  GuideHelpByName(text ? text : "", "h8.bk.overview");
}

bool BackupLastErrorText(std::string& out) {
  out.clear();
  if (!BkLastError) return false;
  TPluginFpuBracket bracket;
  const int count = BkLastError(-1, nullptr, 0);
  for (int index = 0; index < count; ++index) {
    char line[256] = {};
    if (BkLastError(index, line, 255) <= 0) continue;
    if (!out.empty()) out += "\r\r";
    out += std::string_view(line, strnlen(line, 255));
  }
  return !out.empty();
}

bool BackupReportResult(int result) {
  if (result == 0) return true;
  if (result == 1 || result == -1) return false;
  std::string lines;
  if (result == 2 && BackupLastErrorText(lines))
    ShowErrorBox(nullptr, lines);
  else
    ShowErrorBox(nullptr, LoadResString(kTextBackupFailed).View());
  return false;
}

void BackupOnDemand() { BackupReportResult(BackupUnderTableLocks(OccasionFlags(kOccasionDemand, kFlagInteractive))); }

void RestoreFromBackup() {
  if (BackupReportResult(DispatchWithOriginalTemp(2, OccasionFlags(kOccasionDemand, kFlagInteractive | kFlagCloses))))
    CloseProgram(kCloseRestart);
}

void BackupOperation3() {
  BackupReportResult(BackupDispatch(3, MainWindow(), OccasionFlags(kOccasionDemand, kFlagInteractive)));
}

bool BackupOnDemandAvailable() { return Available(1); }
bool RestoreAvailable() { return Available(2); }
bool BackupOperation3Available() { return Available(3); }
bool RestartAvailable() { return Available(4); }

void BackupAtStart(bool databaseSwitch) {
  BackupReportResult(
      BackupUnderTableLocks(OccasionFlags(kOccasionStart, kFlagOccasion | (databaseSwitch ? kFlagSwitch : 0))));
}

void BackupAtExit(bool databaseSwitch) {
  BackupReportResult(BackupUnderTableLocks(
      OccasionFlags(kOccasionExit, databaseSwitch ? kFlagOccasion | kFlagSwitch : kFlagOccasion | kFlagCloses)));
}

void BackupPeriodic() { BackupReportResult(BackupUnderTableLocks(OccasionFlags(kOccasionPeriodic, kFlagOccasion))); }

bool FinishInterruptedRestore() {
  const std::string data = FullOf<GetDatabasePath>().Str();
  const std::string intent = data + "\\" + kRestoreIntentFile;
  if (GetFileAttributesA(intent.c_str()) == INVALID_FILE_ATTRIBUTES) return true;
  // The helper beside the module that wrote the intent.
  char module[MAX_PATH + 1] = {};
  std::string helper = kBackupHelperFile;
  if (BackupModule && GetModuleFileNameA(BackupModule, module, MAX_PATH) > 0) {
    helper = module;
    helper = helper.substr(0, helper.find_last_of("\\/") + 1) + kBackupHelperFile;
  }
  std::string line = "\"" + helper + "\" /F 0 \"" + data + "\"";
  STARTUPINFOA start{};
  start.cb = sizeof start;
  PROCESS_INFORMATION process{};
  if (!BackupModule || !CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &start,
                                       &process)) {
    ShowErrorBox(nullptr, ResTextWith(kTextRestoreNotFinished, {helper, data}));
    return false;
  }
  // Its moves are renames within the folder: done in moments, waited for
  // at most as long as a restore's helper waits for the program's end.
  DWORD code = STILL_ACTIVE;
  if (WaitForSingleObject(process.hProcess, kRestoreFinishWaitMs) != WAIT_OBJECT_0 ||
      !GetExitCodeProcess(process.hProcess, &code))
    code = STILL_ACTIVE;
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  // A folder left half swapped is not opened: the opening would make the
  // tables moved aside anew, empty, and a later finish would move those
  // over the old ones.
  if (code == kFinishRestored || code == kFinishNotMoved) return true;
  ShowRestoreOutcome();
  ShowErrorBox(nullptr, ResTextWith(code == kFinishRunning ? kTextRestoreUnderWay : kTextRestoreFinishFailed, {data}));
  return false;
}

void ShowRestoreOutcome() {
  const std::string note = FullOf<GetDatabasePath>().Str() + "\\" + kRestoreOutcomeFile;
  std::string bytes(size_t(kOutcomeNoteLimit), '\0');
  {
    std::ifstream in(note, std::ios::binary);
    if (!in) return;
    in.read(bytes.data(), kOutcomeNoteLimit);
    bytes.resize(size_t(in.gcount()));
  }
  // Shown once: gone before the box, whatever the user does with it.
  DeleteFileA(note.c_str());
  const size_t lineEnd = bytes.find("\r\n");
  const std::string kind = bytes.substr(0, lineEnd);
  std::string text;
  if (lineEnd != std::string::npos)
    for (char ch : bytes.substr(lineEnd + 2))
      if (uint8_t(ch) >= 0x20 || ch == '\r' || ch == '\n' || ch == '\t') text += ch;
  if (kind == kRestoreOutcomeRestored && !text.empty())
    ShowInfoBox(nullptr, text);
  else if (kind == kRestoreOutcomeFailed && !text.empty())
    ShowErrorBox(nullptr, text);
  else
    ShowErrorBox(nullptr, LoadResString(kTextBackupFailed).View());
}

bool RestartByBackupModule(bool forced) {
  if (!BackupReportResult(DispatchWithOriginalTemp(4, kFlagCloses))) return false;
  CloseProgram(forced ? kCloseForcedRestart : kCloseRestart);
  return true;
}

void ProgramFilePath(ShortStr& out) {
  char path[MAX_PATH + 1] = {};
  DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
  out = ShortStr(std::string_view(path, length));
}

void CommonOrStartFolder(ShortStr& out) {
  out = Folders.CommonFolder.Empty() ? Folders.StartFolder : Folders.CommonFolder;
}
