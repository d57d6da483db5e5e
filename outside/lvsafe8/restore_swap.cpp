#include "outside/lvsafe8/restore_swap.h"
#include "outside/bde/bde_api.h"
#include "outside/bde/dbase_table_file.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "outside/lvsafe8/ansi_text.h"
#include "outside/lvsafe8/lvsafe8.h"

RestoreStepHook RestoreStepAllowed = nullptr;

namespace {

// A file someone holds open for a moment (a viewer, a scanner) is tried
// again for a while.
constexpr int kMoveAttempts = 100;
constexpr DWORD kMoveRetryMs = 100;

std::wstring NameOf(const std::wstring& path) { return path.substr(path.find_last_of(L'\\') + 1); }

bool Move(const std::wstring& from, const std::wstring& to) {
  if (RestoreStepAllowed && !RestoreStepAllowed(Ansi(NameOf(from)))) {
    SetLastError(ERROR_WRITE_FAULT);
    return false;
  }
  for (int attempt = 0; attempt < kMoveAttempts; ++attempt) {
    if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED)) return true;
    const DWORD error = GetLastError();
    if (error != ERROR_SHARING_VIOLATION && error != ERROR_ACCESS_DENIED && error != ERROR_LOCK_VIOLATION) break;
    Sleep(kMoveRetryMs);
    SetLastError(error);
  }
  return false;
}

bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

bool EndsWithNoCase(const std::string& name, const char* tail) {
  const size_t length = strlen(tail);
  return name.size() > length && _stricmp(name.c_str() + name.size() - length, tail) == 0;
}

bool SameName(const std::wstring& a, const std::wstring& b) { return _wcsicmp(a.c_str(), b.c_str()) == 0; }

// A folder of its own beside the staged set for the old files: one an
// earlier restore left (with the data it could not put back) is never
// reused. Empty when none can be made.
std::wstring NewAsideFolder(const std::wstring& staged) {
  for (int n = 1; n < 1000; ++n) {
    const std::wstring aside = staged + L".OLD" + (n == 1 ? std::wstring() : std::to_wstring(n));
    if (CreateDirectoryW(aside.c_str(), nullptr)) return aside;
    if (GetLastError() != ERROR_ALREADY_EXISTS) return {};
  }
  return {};
}

std::vector<std::wstring> DataFilesIn(const std::wstring& folder) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW found{};
  HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && !IsEngineOwnFileName(Ansi(found.cFileName)))
      names.push_back(found.cFileName);
  } while (FindNextFileW(search, &found));
  FindClose(search);
  return names;
}

}  // namespace

bool IsLockFileName(const std::string& name) { return EndsWithNoCase(name, ".LCK"); }

bool IsTableFileName(const std::string& name) {
  const std::string file = EndsWithNoCase(name, "-journal") ? name.substr(0, name.size() - 8) : name;
  for (const char* extension : {".DB", ".DBF", ".DBT", ".TAG", ".MDX", ".PX"})
    if (EndsWithNoCase(file, extension)) return true;
  return false;
}

bool IsEngineOwnFileName(const std::string& name) {
  const size_t commitName = strlen(BDE_COMMIT_FILE_NAME);
  return IsLockFileName(name) || _strnicmp(name.c_str(), BDE_COMMIT_FILE_NAME, commitName) == 0;
}

namespace {

// ------------------------------------------------------------- intent ---
//
// The intent beside the data (kRestoreIntentFile), UTF-8 lines ending CR LF:
//   LVSAFE8R RESTORE 1
//   ARCHIVE <the copy's name, shown to the user>
//   ASIDE <n>        the aside folder: the staged folder's name with ".OLD",
//                    or ".OLD<n>" for n above 1
//   OLD <name>       a table file of the data folder the copy does not hold
//   NEW <name>       a file of the staged set
//   END
// Written whole beside and renamed in before the first move, held open
// (and so kept from every other run) while the moves go on, removed once
// they are done or taken back. Every name is a bare file name.

constexpr char kIntentHead[] = "LVSAFE8R RESTORE 1";
constexpr size_t kLongestIntent = 1 << 20;
constexpr int kMostAsideFolders = 999;

struct TRestorePlan {
  std::wstring Archive;
  int Aside = 0;
  std::vector<std::wstring> OldOnly, Staged;
};

std::string Utf8(const std::wstring& text) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), int(text.size()), nullptr, 0, nullptr, nullptr);
  std::string out(size_t(size > 0 ? size : 0), '\0');
  if (size > 0) WideCharToMultiByte(CP_UTF8, 0, text.c_str(), int(text.size()), out.data(), size, nullptr, nullptr);
  return out;
}

std::wstring FromUtf8(const std::string& text) {
  const int size = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.c_str(), int(text.size()), nullptr, 0);
  std::wstring out(size_t(size > 0 ? size : 0), L'\0');
  if (size > 0) MultiByteToWideChar(CP_UTF8, 0, text.c_str(), int(text.size()), out.data(), size);
  return out;
}

// A file of the folder itself: no path, no step up, no device.
bool IsBareFileName(const std::wstring& name) {
  return !name.empty() && name.size() < MAX_PATH && name != L"." && name != L".." &&
         name.find_first_of(L"\\/:*?\"<>|") == std::wstring::npos &&
         std::none_of(name.begin(), name.end(), [](wchar_t c) { return c < 0x20; });
}

std::wstring AsideFolderOf(const std::wstring& staged, int n) {
  return staged + L".OLD" + (n == 1 ? std::wstring() : std::to_wstring(n));
}

std::wstring IntentPath(const std::wstring& target) { return target + L"\\" + kRestoreIntentFileW; }

// The whole text written beside the file (".part") and renamed over it:
// a reader finds the old file or the new one, never half a file.
bool WriteBesideAndRenameIn(const std::wstring& path, const std::string& text) {
  const std::wstring partial = path + L".part";
  HANDLE file = CreateFileW(partial.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const bool ok = WriteFile(file, text.data(), DWORD(text.size()), &written, nullptr) && written == text.size() &&
                  FlushFileBuffers(file);
  CloseHandle(file);
  if (ok && MoveFileExW(partial.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return true;
  DeleteFileW(partial.c_str());
  return false;
}

// The intent written beside and renamed in, then held: a handle that keeps
// every other run from opening it while this one moves files.
HANDLE WriteIntent(const std::wstring& target, const TRestorePlan& plan) {
  std::string text = std::string(kIntentHead) + "\r\nARCHIVE " + Utf8(plan.Archive) + "\r\nASIDE " +
                     std::to_string(plan.Aside) + "\r\n";
  for (const std::wstring& name : plan.OldOnly) text += "OLD " + Utf8(name) + "\r\n";
  for (const std::wstring& name : plan.Staged) text += "NEW " + Utf8(name) + "\r\n";
  text += "END\r\n";
  const std::wstring path = IntentPath(target);
  if (!WriteBesideAndRenameIn(path, text)) return INVALID_HANDLE_VALUE;
  return CreateFileW(path.c_str(), GENERIC_READ | DELETE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                     0, nullptr);
}

// The moves' end: the intent goes (deleted while still held).
void RemoveIntent(HANDLE& held, const std::wstring& target) {
  DeleteFileW(IntentPath(target).c_str());
  if (held != INVALID_HANDLE_VALUE) CloseHandle(held);
  held = INVALID_HANDLE_VALUE;
}

// The intent read back, every line checked; false when it is not one.
bool ParseIntent(const std::string& text, TRestorePlan& plan) {
  size_t at = 0;
  bool headed = false, ended = false;
  while (at < text.size() && !ended) {
    const size_t end = text.find("\r\n", at);
    if (end == std::string::npos) return false;
    const std::string line = text.substr(at, end - at);
    at = end + 2;
    if (!headed) {
      if (line != kIntentHead) return false;
      headed = true;
      continue;
    }
    const size_t blank = line.find(' ');
    const std::string word = line.substr(0, blank);
    const std::wstring value = blank == std::string::npos ? std::wstring() : FromUtf8(line.substr(blank + 1));
    if (word == "END" && blank == std::string::npos) ended = true;
    else if (word == "ARCHIVE") plan.Archive = value;
    else if (word == "ASIDE") {
      const std::string number = line.substr(blank + 1);
      if (number.empty() || number.size() > 3 || number.find_first_not_of("0123456789") != std::string::npos)
        return false;
      plan.Aside = std::stoi(number);
      if (plan.Aside < 1 || plan.Aside > kMostAsideFolders) return false;
    } else if ((word == "OLD" || word == "NEW") && IsBareFileName(value))
      (word == "OLD" ? plan.OldOnly : plan.Staged).push_back(value);
    else
      return false;
  }
  return headed && ended && plan.Aside > 0 && at == text.size();
}

// The moves of the plan from wherever they got to: a file still staged is
// moved in (its old one aside first), one no longer there was moved in
// before. On a failure what was moved goes back.
TRestoreResult CarryOut(const TRestorePlan& plan, const std::wstring& staged, const std::wstring& target) {
  TRestoreResult result;
  const std::wstring aside = AsideFolderOf(staged, plan.Aside);
  std::vector<std::wstring> movedAside, movedIn;
  auto moveAside = [&](const std::wstring& name) {
    if (!Move(target + L"\\" + name, aside + L"\\" + name)) return false;
    movedAside.push_back(name);
    return true;
  };
  // Tables made since the copy (and journals left beside its tables) go
  // aside with the old set: the copy's tables must not come back beside
  // them, and a failure brings them back with the rest.
  for (const std::wstring& name : plan.OldOnly) {
    if (Exists(target + L"\\" + name)) {
      if (!moveAside(name)) {
        result.FailedFile = name;
        break;
      }
    } else if (Exists(aside + L"\\" + name)) {
      movedAside.push_back(name);
    }
  }
  for (size_t i = 0; result.FailedFile.empty() && i < plan.Staged.size(); ++i) {
    const std::wstring& name = plan.Staged[i];
    if (!Exists(staged + L"\\" + name)) {
      // moved in by the run that ended
      if (!Exists(target + L"\\" + name)) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        result.FailedFile = name;
        break;
      }
      movedIn.push_back(name);
      if (Exists(aside + L"\\" + name)) movedAside.push_back(name);
      continue;
    }
    if (Exists(target + L"\\" + name) ? !moveAside(name)
                                      : (Exists(aside + L"\\" + name) && (movedAside.push_back(name), false))) {
      result.FailedFile = name;
      break;
    }
    if (!Move(staged + L"\\" + name, target + L"\\" + name)) {
      result.FailedFile = name;
      break;
    }
    movedIn.push_back(name);
  }
  if (!result.FailedFile.empty()) {
    result.Error = GetLastError();
    // The new files go back to the staged set first: the old ones need
    // their places.
    for (const std::wstring& name : movedIn)
      result.OldSetWhole = Move(target + L"\\" + name, staged + L"\\" + name) && result.OldSetWhole;
    for (const std::wstring& name : movedAside)
      result.OldSetWhole = Move(aside + L"\\" + name, target + L"\\" + name) && result.OldSetWhole;
    if (result.OldSetWhole)
      RemoveDirectoryW(aside.c_str());
    else
      result.AsideFolder = aside;
    return result;
  }
  for (const std::wstring& name : movedAside) DeleteFileW((aside + L"\\" + name).c_str());
  RemoveDirectoryW(aside.c_str());
  // What the staged set still holds is no data (lock files of an archive).
  WIN32_FIND_DATAW found{};
  HANDLE search = FindFirstFileW((staged + L"\\*").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do
      if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) DeleteFileW((staged + L"\\" + found.cFileName).c_str());
    while (FindNextFileW(search, &found));
    FindClose(search);
  }
  RemoveDirectoryW(staged.c_str());
  result.Replaced = true;
  return result;
}

}  // namespace

TRestoreResult ReplaceDataFiles(const std::wstring& staged, const std::wstring& target, const std::wstring& archive) {
  TRestoreResult result;
  TRestorePlan plan;
  plan.Archive = archive;
  const std::wstring aside = NewAsideFolder(staged);
  if (aside.empty()) {
    result.Error = GetLastError();
    result.FailedFile = NameOf(staged) + L".OLD";
    return result;
  }
  for (int n = 1; n <= kMostAsideFolders && !plan.Aside; ++n)
    if (SameName(AsideFolderOf(staged, n), aside)) plan.Aside = n;
  plan.Staged = DataFilesIn(staged);
  for (const std::wstring& name : DataFilesIn(target)) {
    const bool inCopy = std::any_of(plan.Staged.begin(), plan.Staged.end(),
                                    [&](const std::wstring& copied) { return SameName(copied, name); });
    // a table the copy lacks goes aside: a dBASE table of a script may have
    // any name, and is known by its header
    if (!inCopy && (IsTableFileName(Ansi(name)) || bde::IsDbaseTableFile(target + L"\\" + name)))
      plan.OldOnly.push_back(name);
  }
  // What this run means to do, before its first move: a run that ends in
  // the middle is finished by the next (FinishInterruptedRestore).
  HANDLE intent = WriteIntent(target, plan);
  if (intent == INVALID_HANDLE_VALUE) {
    result.Error = GetLastError();
    result.FailedFile = kRestoreIntentFileW;
    RemoveDirectoryW(aside.c_str());
    return result;
  }
  result = CarryOut(plan, staged, target);
  RemoveIntent(intent, target);
  return result;
}

bool RestoreRunning(const std::wstring& target) {
  // The run holds its intent with the right to delete it: an opening that
  // does not share deletion is refused while it does.
  HANDLE probe =
      CreateFileW(IntentPath(target).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (probe == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_SHARING_VIOLATION;
  CloseHandle(probe);
  return false;
}

TInterruptedRestore FinishInterruptedRestore(const std::wstring& target) {
  TInterruptedRestore found;
  const std::wstring path = IntentPath(target);
  if (!Exists(path)) return found;
  found.Found = true;
  found.Running = RestoreRunning(target);
  HANDLE intent = found.Running ? INVALID_HANDLE_VALUE
                                : CreateFileW(path.c_str(), GENERIC_READ | DELETE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                              nullptr, OPEN_EXISTING, 0, nullptr);
  if (intent == INVALID_HANDLE_VALUE) {
    // held by the run that writes it: not ended
    found.Running = found.Running || GetLastError() == ERROR_SHARING_VIOLATION;
    found.Result.Error = found.Running ? ERROR_SHARING_VIOLATION : GetLastError();
    found.Result.FailedFile = kRestoreIntentFileW;
    return found;
  }
  std::string text;
  LARGE_INTEGER size{};
  bool read = GetFileSizeEx(intent, &size) && size.QuadPart > 0 && size.QuadPart <= LONGLONG(kLongestIntent);
  if (read) {
    text.resize(size_t(size.QuadPart));
    DWORD got = 0;
    read = ReadFile(intent, text.data(), DWORD(text.size()), &got, nullptr) && got == text.size();
  }
  TRestorePlan plan;
  if (!read || !ParseIntent(text, plan)) {
    // No intent of a restore: nothing of it is trusted or moved.
    found.Damaged = true;
    RemoveIntent(intent, target);
    return found;
  }
  found.Archive = plan.Archive;
  found.Result = CarryOut(plan, target + L"\\" + kRestoreStagingFolderW, target);
  RemoveIntent(intent, target);
  return found;
}

bool WriteRestoreOutcome(const std::wstring& dataFolder, bool restored, const std::wstring& text) {
  const std::string note = std::string(restored ? kRestoreOutcomeRestored : kRestoreOutcomeFailed) + "\r\n" + Ansi(text);
  return WriteBesideAndRenameIn(dataFolder + L"\\" + kRestoreOutcomeFileW, note);
}
