#include "outside/lvsafe8/restore_swap.h"
#include "outside/bde/bde_api.h"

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
  const size_t commitName = strlen(BDE_COMMIT_FILE_NAME), unitsName = strlen(BDE_UNITS_FILE_NAME);
  return IsLockFileName(name) || _strnicmp(name.c_str(), BDE_COMMIT_FILE_NAME, commitName) == 0 ||
         _strnicmp(name.c_str(), BDE_UNITS_FILE_NAME, unitsName) == 0;
}

TRestoreResult ReplaceDataFiles(const std::wstring& staged, const std::wstring& target) {
  TRestoreResult result;
  const std::wstring aside = NewAsideFolder(staged);
  if (aside.empty()) {
    result.Error = GetLastError();
    result.FailedFile = NameOf(staged) + L".OLD";
    return result;
  }
  const std::vector<std::wstring> stagedNames = DataFilesIn(staged);
  std::vector<std::wstring> movedAside, movedIn;
  auto moveAside = [&](const std::wstring& name) {
    if (!Move(target + L"\\" + name, aside + L"\\" + name)) return false;
    movedAside.push_back(name);
    return true;
  };
  // Tables made since the copy (and journals left beside its tables) go
  // aside with the old set: the copy's tables must not come back beside
  // them, and a failure brings them back with the rest.
  for (const std::wstring& name : DataFilesIn(target)) {
    const bool inCopy = std::any_of(stagedNames.begin(), stagedNames.end(),
                                    [&](const std::wstring& copied) { return SameName(copied, name); });
    if (!inCopy && IsTableFileName(Ansi(name)) && !moveAside(name)) {
      result.FailedFile = name;
      break;
    }
  }
  for (size_t i = 0; result.FailedFile.empty() && i < stagedNames.size(); ++i) {
    const std::wstring& name = stagedNames[i];
    if ((Exists(target + L"\\" + name) && !moveAside(name)) || !Move(staged + L"\\" + name, target + L"\\" + name)) {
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

bool WriteRestoreOutcome(const std::wstring& dataFolder, bool restored, const std::wstring& text) {
  const std::wstring name = dataFolder + L"\\" + kRestoreOutcomeFileW;
  const std::wstring partial = name + L".part";
  const std::string note = std::string(restored ? kRestoreOutcomeRestored : kRestoreOutcomeFailed) + "\r\n" + Ansi(text);
  HANDLE file = CreateFileW(partial.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const bool ok = WriteFile(file, note.data(), DWORD(note.size()), &written, nullptr) && written == note.size() &&
                  FlushFileBuffers(file);
  CloseHandle(file);
  if (ok && MoveFileExW(partial.c_str(), name.c_str(), MOVEFILE_REPLACE_EXISTING)) return true;
  DeleteFileW(partial.c_str());
  return false;
}
