/*
 * Backs up a program's data folder into zip archives, restores one of them and edits the backup
 * settings. Dispatch, called through bkDispatch, gets the data folder from the program's callback,
 * reads the settings kept in that folder and runs the operation asked for, or with kAskOnly just
 * tells whether there is anything to do. Failures pass through Fail, which adds a line to
 * ErrorLines; the caller collects the lines with bkLastError before the next bkDispatch clears
 * them. A restore only unpacks into a staging folder here and then starts a separate helper
 * process, which replaces the data after the program has ended.
 */
#include "outside/lvsafe8/lvsafe8.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "outside/lvsafe8/ansi_text.h"
#include "outside/lvsafe8/archive_files.h"
#include "outside/lvsafe8/restore_swap.h"
#include "outside/textpane3/dialog_template.h"

namespace {

// Set when the DLL is attached; the dialogs are created from it and ModuleFolder uses it to find
// the helper beside this module.
HMODULE ThisModule = nullptr;
std::vector<std::string> ErrorLines;

enum : uint32_t { kAskOnly = 0x04 };
enum : int { kDone = 0, kNothing = 1, kFailed = 2 };
enum : int { kOccasionDemand = 0, kOccasionPeriodic = 1, kOccasionStart = 2, kOccasionExit = 3 };
// Zip records around each member and at the end (stored_zip.cpp).
constexpr uintmax_t kMemberOverhead = 30 + 46;
constexpr uintmax_t kEndOverhead = 22;

// The environment variable can only lower the limit: zero, text without a leading number and
// values at or above kMaxArchiveBytes leave the built-in one in force.
uintmax_t ArchiveLimit() {
  char value[32] = {};
  // The call returns 0 when the variable is missing, and 0 - 1u wraps to a huge number, so the
  // test fails. A value too long for the buffer returns the needed size, 32 or more, and fails
  // too. Only lengths 1 to 31 pass.
  if (GetEnvironmentVariableA(kArchiveLimitVariable, value, sizeof value) - 1u < sizeof value - 1u) {
    const uintmax_t limit = std::strtoull(value, nullptr, 10);
    if (limit > 0 && limit < kMaxArchiveBytes) return limit;
  }
  return kMaxArchiveBytes;
}

// Rounds up, so a size just over the limit is not shown as equal to it: 1 byte gives 1 КБ, and
// 1048577 bytes give 2 МБ.
std::wstring SizeText(uintmax_t bytes) {
  if (bytes >= (1u << 20)) return std::to_wstring((bytes + (1u << 20) - 1) >> 20) + L" МБ";
  return std::to_wstring((bytes + 1023) >> 10) + L" КБ";
}

int Fail(const std::wstring& line) {
  ErrorLines.push_back(Ansi(line));
  return kFailed;
}

int Fail(const std::wstring& line, const std::string& detail) { return Fail(line + L": " + Wide(detail)); }

// The program's answer for a key; empty when it has none.
std::string Ask(BkValueCallback value, const char* key) {
  if (!value) return {};
  std::vector<char> buffer(MAX_PATH + 1, '\0');
  // The callback returns the length without the closing zero, or a negative number for no answer.
  // If the answer does not fit, it is asked again with a buffer of exactly the right size, and a
  // different length the second time counts as no answer.
  int length = value(key, buffer.data(), int(buffer.size()));
  if (length < 0) return {};
  if (size_t(length) >= buffer.size()) {
    buffer.assign(size_t(length) + 1, '\0');
    if (value(key, buffer.data(), int(buffer.size())) != length) return {};
  }
  return std::string(buffer.data(), size_t(length));
}

std::string ModuleFolder() {
  char path[MAX_PATH] = {};
  GetModuleFileNameA(ThisModule, path, MAX_PATH);
  std::string folder(path);
  return folder.substr(0, folder.find_last_of('\\'));
}

struct TSettings {
  bool AtStart = false, AtExit = false, Periodic = false;
  std::string Folder;
};

std::string SettingsPath(const std::string& dataFolder) { return dataFolder + "\\" + kBackupSettingsFile; }

TSettings ReadSettings(const std::string& dataFolder) {
  const std::string ini = SettingsPath(dataFolder);
  TSettings settings;
  // A missing file or key reads as 0, so without settings no automatic backup is made.
  settings.AtStart = GetPrivateProfileIntA("Backup", "AtStart", 0, ini.c_str()) != 0;
  settings.AtExit = GetPrivateProfileIntA("Backup", "AtExit", 0, ini.c_str()) != 0;
  settings.Periodic = GetPrivateProfileIntA("Backup", "Periodic", 0, ini.c_str()) != 0;
  char folder[MAX_PATH] = {};
  GetPrivateProfileStringA("Backup", "Folder", "", folder, MAX_PATH, ini.c_str());
  settings.Folder = folder[0] ? folder : dataFolder + "\\BACKUP";
  return settings;
}

bool WriteSettings(const std::string& dataFolder, const TSettings& settings) {
  const std::string ini = SettingsPath(dataFolder);
  // The chain stops at the first failed write, which leaves that call's error code for the
  // caller's message.
  return WritePrivateProfileStringA("Backup", "AtStart", settings.AtStart ? "1" : "0", ini.c_str()) &&
         WritePrivateProfileStringA("Backup", "AtExit", settings.AtExit ? "1" : "0", ini.c_str()) &&
         WritePrivateProfileStringA("Backup", "Periodic", settings.Periodic ? "1" : "0", ini.c_str()) &&
         WritePrivateProfileStringA("Backup", "Folder", settings.Folder.c_str(), ini.c_str());
}

bool FolderExists(const std::string& folder) {
  DWORD attributes = GetFileAttributesA(folder.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::string WinError() {
  char text[256] = {};
  // Taken before FormatMessageA can change it. A code without a system text is shown as its
  // number.
  DWORD code = GetLastError();
  FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, text, sizeof text,
                 nullptr);
  std::string line(text);
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n' || line.back() == ' ')) line.pop_back();
  return line.empty() ? "code " + std::to_string(code) : line;
}

// Files of a folder by mask, without folders, sorted by name.
std::vector<std::string> FilesOf(const std::string& folder, const char* mask) {
  std::vector<std::string> names;
  WIN32_FIND_DATAA found{};
  HANDLE search = FindFirstFileA((folder + "\\" + mask).c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.emplace_back(found.cFileName);
  } while (FindNextFileA(search, &found));
  FindClose(search);
  std::sort(names.begin(), names.end());
  return names;
}

// The time stamp runs from year to second, so sorting by name also sorts by age. A second copy
// within the same second gets "_2" before the extension, the next "_3".
std::string NewArchiveName(const std::string& folder) {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  char stamp[40];
  std::snprintf(stamp, sizeof stamp, "LV_%04u%02u%02u_%02u%02u%02u", now.wYear, now.wMonth, now.wDay, now.wHour,
                now.wMinute, now.wSecond);
  std::string path = folder + "\\" + stamp + ".zip";
  for (int n = 2; GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; ++n)
    path = folder + "\\" + stamp + "_" + std::to_string(n) + ".zip";
  return path;
}

// The module's own files and the engine's are no data.
bool IsDataFile(const std::string& name) {
  // Used in both directions: it picks what goes into a backup and which archive members a restore
  // takes. Names are compared without regard to case, as Windows file names are.
  for (const char* own : {kBackupSettingsFile, kRestoreOutcomeFile, kRestoreIntentFile, "LVSAFE8R.LOG"})
    if (_stricmp(name.c_str(), own) == 0) return false;
  return !IsEngineOwnFileName(name);
}

uintmax_t FileSize(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  // A file whose attributes cannot be read counts as 0 bytes, so the result serves as an estimate
  // and not as proof that the file exists.
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return 0;
  return uintmax_t(data.nFileSizeHigh) << 32 | data.nFileSizeLow;
}

int RefuseTooLarge(uintmax_t size) {
  return Fail(L"Копия не сделана: она заняла бы " + SizeText(size) + L", а восстановить можно копию не больше " +
              SizeText(ArchiveLimit()));
}

// The outcome of an archive's write or extraction as the module's line.
int FailArchive(const TArchiveFileOutcome& outcome, const std::wstring& writeLine) {
  // Puts the stored code back as the last error, because WinError reads it from there and other
  // system calls have run since the failure.
  SetLastError(outcome.Error);
  switch (outcome.Result) {
    case TArchiveFileOutcome::kReadFailed: return Fail(L"Не удалось прочитать файл " + Wide(outcome.File), WinError());
    case TArchiveFileOutcome::kWriteFailed: return Fail(writeLine + Wide(outcome.File), WinError());
    case TArchiveFileOutcome::kDamaged: return Fail(L"Копия " + Wide(outcome.File) + L" повреждена", outcome.Detail);
    // Reached for kTooLarge; callers deal with kDone before they come here.
    default: return RefuseTooLarge(outcome.Size);
  }
}

// The program holds its tables' write locks while this runs, so no work
// place changes a table between the reads of its files. The files go to
// the archive piece by piece: a copy near the limit needs no more memory
// than a small one.
int WriteBackup(const std::string& dataFolder, const TSettings& settings) {
  std::vector<std::string> names;
  uintmax_t expected = kEndOverhead;
  for (const std::string& name : FilesOf(dataFolder, "*")) {
    if (!IsDataFile(name)) continue;
    names.push_back(name);
    // The name counts twice because a zip holds it in the member's header and again in the central
    // directory. A file A.DBF of 1000 bytes adds 76 + 10 + 1000 = 1086 bytes.
    expected += kMemberOverhead + 2 * name.size() + FileSize(dataFolder + "\\" + name);
  }
  // Refused before anything is read or written: restore would not take it.
  if (expected > ArchiveLimit()) return RefuseTooLarge(expected);
  if (!FolderExists(settings.Folder) && !CreateDirectoryA(settings.Folder.c_str(), nullptr))
    return Fail(L"Не удалось создать папку копий " + Wide(settings.Folder), WinError());
  // The limit is passed on although the estimate has been checked, since a file may have counted
  // as 0 bytes above or have changed in size.
  const TArchiveFileOutcome outcome =
      WriteFolderArchive(dataFolder, names, NewArchiveName(settings.Folder), ArchiveLimit());
  if (outcome.Result != TArchiveFileOutcome::kDone) return FailArchive(outcome, L"Не удалось записать копию ");
  return kDone;
}

bool OccasionWanted(int occasion, const TSettings& settings) {
  switch (occasion) {
    // A backup on demand ignores the settings; the other occasions need their box ticked.
    case kOccasionDemand: return true;
    case kOccasionPeriodic: return settings.Periodic;
    case kOccasionStart: return settings.AtStart;
    case kOccasionExit: return settings.AtExit;
    default: return false;
  }
}

std::string HelperPath() { return ModuleFolder() + "\\" + kBackupHelperFile; }

bool StartHelper(const std::string& arguments) {
  // The program path is quoted because folders may contain spaces. CreateProcessA wants a writable
  // command line, hence the local string.
  std::string line = "\"" + HelperPath() + "\" " + arguments;
  STARTUPINFOA start{};
  start.cb = sizeof start;
  PROCESS_INFORMATION process{};
  if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &start, &process))
    return false;
  // Closing the handles does not end the helper; it runs on by itself and nothing here waits for
  // it.
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return true;
}

// ---- the restore chooser ----

enum : WORD { kArchiveList = 101, kSettingsAtStart = 201, kSettingsAtExit, kSettingsPeriodic, kSettingsFolder,
              kHelpButton = 9 };

struct TChooser {
  std::vector<std::string> Archives;  // newest first
  int Chosen = -1;
};

// The TChooser belongs to Restore, which stays in the modal call while the dialog is open. Its
// address arrives with WM_INITDIALOG and is kept in the dialog's user data for the later messages.
INT_PTR CALLBACK ChooserProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* chooser = reinterpret_cast<TChooser*>(GetWindowLongPtrW(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG:
      SetWindowLongPtrW(dialog, DWLP_USER, lParam);
      chooser = reinterpret_cast<TChooser*>(lParam);
      for (const std::string& name : chooser->Archives)
        SendDlgItemMessageW(dialog, kArchiveList, LB_ADDSTRING, 0, LPARAM(Wide(name).c_str()));
      SendDlgItemMessageW(dialog, kArchiveList, LB_SETCURSEL, 0, 0);
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK || (LOWORD(wParam) == kArchiveList && HIWORD(wParam) == LBN_DBLCLK)) {
        // Without a selection LB_GETCURSEL returns -1. The dialog then ends as cancelled, so
        // Restore never uses -1 as an index.
        chooser->Chosen = int(SendDlgItemMessageW(dialog, kArchiveList, LB_GETCURSEL, 0, 0));
        EndDialog(dialog, chooser->Chosen >= 0 ? IDOK : IDCANCEL);
      } else if (LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, IDCANCEL);
      }
      return TRUE;
  }
  return FALSE;
}

const wchar_t kNotExclusiveText[] =
    L"Восстановить данные можно, только когда с базой данных не работает никто другой: завершите программу на "
    L"других рабочих местах и повторите восстановление";

int Restore(HWND parent, const std::string& dataFolder, const TSettings& settings, BkValueCallback value) {
  TChooser chooser;
  chooser.Archives = FilesOf(settings.Folder, "*.zip");
  // FilesOf sorts by name and archive names begin with their time, so the reversed list has the
  // newest copy at the top, where the dialog preselects it.
  std::reverse(chooser.Archives.begin(), chooser.Archives.end());
  if (chooser.Archives.empty()) return Fail(L"В папке " + Wide(settings.Folder) + L" нет копий");
  // The helper checks it again once the program has ended, and holds the
  // tables while it replaces them.
  if (Ask(value, "db_exclusive_acc") != "1") return Fail(kNotExclusiveText);
  TDialogTemplate form(kRestoreDialogTitle, 220, 130);
  form.Item(L"STATIC", L"Копия, из которой восстановить данные:", SS_LEFT, 7, 7, 206, 9, 0xFFFF);
  form.Item(L"LISTBOX", L"", WS_BORDER | WS_VSCROLL | WS_TABSTOP | LBS_NOTIFY, 7, 18, 206, 86, kArchiveList);
  form.Item(L"BUTTON", L"Восстановить", BS_DEFPUSHBUTTON | WS_TABSTOP, 106, 110, 52, 14, IDOK);
  form.Item(L"BUTTON", L"Отмена", BS_PUSHBUTTON | WS_TABSTOP, 161, 110, 52, 14, IDCANCEL);
  if (DialogBoxIndirectParamW(ThisModule, form.Get(), parent, ChooserProc, reinterpret_cast<LPARAM>(&chooser)) !=
      IDOK)
    return kNothing;
  const std::string archiveName = chooser.Archives[size_t(chooser.Chosen)];
  const std::string archive = settings.Folder + "\\" + archiveName;
  const std::wstring tooLarge =
      L"Копия " + Wide(archive) + L" больше " + SizeText(ArchiveLimit()) + L": такую копию не восстановить";
  // Checked before the staging folder is touched; ExtractArchive checks the size again on the
  // opened file.
  if (FileSize(archive) > ArchiveLimit()) return Fail(tooLarge);
  // The files are put in place by the helper once the program has ended
  // and let go of its tables.
  const std::string staging = dataFolder + "\\" + kRestoreStagingFolder;
  // Leftovers of an earlier restore go first, so that staging does not mix files of two copies.
  for (const std::string& name : FilesOf(staging, "*")) DeleteFileA((staging + "\\" + name).c_str());
  if (!FolderExists(staging) && !CreateDirectoryA(staging.c_str(), nullptr))
    return Fail(L"Не удалось создать папку " + Wide(staging), WinError());
  const TArchiveFileOutcome outcome = ExtractArchive(archive, ArchiveLimit(), staging, IsDataFile);
  if (outcome.Result == TArchiveFileOutcome::kTooLarge) return Fail(tooLarge);
  if (outcome.Result != TArchiveFileOutcome::kDone) return FailArchive(outcome, L"Не удалось записать файл ");
  // The helper gets this process's id, the staging and data folders and the archive's name.
  // Success here means only that the helper has started: the data is still unchanged when kDone is
  // returned.
  if (!StartHelper("/R " + std::to_string(GetCurrentProcessId()) + " \"" + staging + "\" \"" + dataFolder + "\" \"" +
                   archiveName + "\""))
    return Fail(L"Не удалось запустить " + Wide(HelperPath()), WinError());
  return kDone;
}

// ---- the settings dialog ----

struct TSettingsForm {
  TSettings Settings;
  BkHelpCallback Help;
};

// Works on the copy in TSettingsForm, filled from it at the start and written back only on OK, so
// cancelling loses nothing but the edits.
INT_PTR CALLBACK SettingsProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* form = reinterpret_cast<TSettingsForm*>(GetWindowLongPtrW(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG:
      SetWindowLongPtrW(dialog, DWLP_USER, lParam);
      form = reinterpret_cast<TSettingsForm*>(lParam);
      CheckDlgButton(dialog, kSettingsAtStart, form->Settings.AtStart ? BST_CHECKED : BST_UNCHECKED);
      CheckDlgButton(dialog, kSettingsAtExit, form->Settings.AtExit ? BST_CHECKED : BST_UNCHECKED);
      CheckDlgButton(dialog, kSettingsPeriodic, form->Settings.Periodic ? BST_CHECKED : BST_UNCHECKED);
      SetDlgItemTextW(dialog, kSettingsFolder, Wide(form->Settings.Folder).c_str());
      return TRUE;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDOK: {
          form->Settings.AtStart = IsDlgButtonChecked(dialog, kSettingsAtStart) == BST_CHECKED;
          form->Settings.AtExit = IsDlgButtonChecked(dialog, kSettingsAtExit) == BST_CHECKED;
          form->Settings.Periodic = IsDlgButtonChecked(dialog, kSettingsPeriodic) == BST_CHECKED;
          wchar_t folder[MAX_PATH] = {};
          GetDlgItemTextW(dialog, kSettingsFolder, folder, MAX_PATH);
          form->Settings.Folder = Ansi(folder);
          EndDialog(dialog, IDOK);
          return TRUE;
        }
        case IDCANCEL: EndDialog(dialog, IDCANCEL); return TRUE;
        // Leaves the dialog open, and does nothing when the program supplied no help callback.
        case kHelpButton:
          if (form->Help) form->Help("settings");
          return TRUE;
      }
      return FALSE;
  }
  return FALSE;
}

int EditSettings(HWND parent, const std::string& dataFolder, BkHelpCallback help) {
  TSettingsForm form{ReadSettings(dataFolder), help};
  TDialogTemplate dialog(kBackupSettingsTitle, 240, 110);
  dialog.Item(L"BUTTON", L"Копировать данные при запуске", BS_AUTOCHECKBOX | WS_TABSTOP, 7, 7, 226, 10,
              kSettingsAtStart);
  dialog.Item(L"BUTTON", L"Копировать данные при выходе", BS_AUTOCHECKBOX | WS_TABSTOP, 7, 20, 226, 10,
              kSettingsAtExit);
  dialog.Item(L"BUTTON", L"Копировать данные каждые десять минут", BS_AUTOCHECKBOX | WS_TABSTOP, 7, 33, 226, 10,
              kSettingsPeriodic);
  dialog.Item(L"STATIC", L"Папка копий:", SS_LEFT, 7, 50, 226, 9, 0xFFFF);
  dialog.Item(L"EDIT", L"", WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 7, 61, 226, 13, kSettingsFolder);
  dialog.Item(L"BUTTON", L"OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 71, 88, 50, 14, IDOK);
  dialog.Item(L"BUTTON", L"Отмена", BS_PUSHBUTTON | WS_TABSTOP, 127, 88, 50, 14, IDCANCEL);
  dialog.Item(L"BUTTON", L"Справка", BS_PUSHBUTTON | WS_TABSTOP, 183, 88, 50, 14, kHelpButton);
  if (DialogBoxIndirectParamW(ThisModule, dialog.Get(), parent, SettingsProc, reinterpret_cast<LPARAM>(&form)) !=
      IDOK)
    return kNothing;
  // Clearing the folder field means going back to the default folder, the same one ReadSettings
  // falls back to.
  if (form.Settings.Folder.empty()) form.Settings.Folder = dataFolder + "\\BACKUP";
  if (!WriteSettings(dataFolder, form.Settings))
    return Fail(L"Не удалось записать настройки в " + Wide(SettingsPath(dataFolder)), WinError());
  return kDone;
}

int Dispatch(int operation, HWND parent, uint32_t flags, BkValueCallback value, BkHelpCallback help) {
  const bool askOnly = flags & kAskOnly;
  // Handled before the data folder is looked up, since the relaunch does not need one.
  if (operation == 4) {
    const bool helper = GetFileAttributesA(HelperPath().c_str()) != INVALID_FILE_ATTRIBUTES;
    if (askOnly) return helper ? kDone : kNothing;
    if (!helper) return Fail(L"Нет программы перезапуска " + Wide(HelperPath()));
    std::string line = GetCommandLineA();
    // Hands the helper this process's id and its complete command line as the text to start the
    // program again with.
    if (!StartHelper("/S " + std::to_string(GetCurrentProcessId()) + " " + line))
      return Fail(L"Не удалось запустить " + Wide(HelperPath()), WinError());
    return kDone;
  }
  if (operation < 1 || operation > 3) return Fail(L"Неизвестная операция " + std::to_wstring(operation));
  const std::string dataFolder = Ask(value, "db_path");
  if (dataFolder.empty() || !FolderExists(dataFolder)) {
    // A mere question gets "nothing to do" and leaves no error line; a real request without a data
    // folder fails with one.
    if (askOnly) return kNothing;
    return Fail(L"Папка данных не задана или не существует");
  }
  const TSettings settings = ReadSettings(dataFolder);
  if (askOnly) {
    // The top byte of the flags carries the occasion. Flags 0x03000004 mean occasion 3, program
    // exit, with the ask-only bit 0x04 set.
    if (operation == 1) return OccasionWanted(int(flags >> 24), settings) ? kDone : kNothing;
    // A restore is worth offering only when at least one zip lies in the backup folder; the
    // settings can be edited at any time.
    return operation == 2 && FilesOf(settings.Folder, "*.zip").empty() ? kNothing : kDone;
  }
  switch (operation) {
    case 1: return OccasionWanted(int(flags >> 24), settings) ? WriteBackup(dataFolder, settings) : kNothing;
    case 2: return Restore(parent, dataFolder, settings, value);
    default: return EditSettings(parent, dataFolder, help);
  }
}

}  // namespace

extern "C" int WINAPI bkDispatch(int operation, HWND parent, uint32_t flags, BkValueCallback value,
                                 BkHelpCallback help) {
  ErrorLines.clear();
  try {
    return Dispatch(operation, parent, flags, value, help);
  } catch (const std::exception& failure) {
    return Fail(L"Сбой модуля копирования", failure.what());
  }
}

// A negative index asks for the number of lines. Otherwise the line is copied, cut to fit and
// closed with a zero, and the result counts that zero: a line of 10 characters in a buffer of 5
// gives 4 characters and returns 5. An empty line thus returns 1, while 0 means no such line or no
// usable buffer.
extern "C" int WINAPI bkLastError(int index, char* buffer, int size) {
  if (index < 0) return int(ErrorLines.size());
  if (size_t(index) >= ErrorLines.size() || !buffer || size <= 0) return 0;
  const std::string& line = ErrorLines[size_t(index)];
  const size_t length = std::min(line.size(), size_t(size) - 1);
  std::copy_n(line.data(), length, buffer);
  buffer[length] = '\0';
  return int(length) + 1;
}

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) ThisModule = instance;
  return TRUE;
}
