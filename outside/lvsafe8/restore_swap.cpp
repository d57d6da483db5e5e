#include "outside/lvsafe8/restore_swap.h"
#include "outside/bde/bde_api.h"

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

bool IsLockFileName(const std::string& name) {
  return name.size() >= 4 && _stricmp(name.c_str() + name.size() - 4, ".LCK") == 0;
}

bool IsEngineOwnFileName(const std::string& name) {
  const size_t commitName = strlen(BDE_COMMIT_FILE_NAME);
  return IsLockFileName(name) || _strnicmp(name.c_str(), BDE_COMMIT_FILE_NAME, commitName) == 0;
}

TRestoreResult ReplaceDataFiles(const std::wstring& staged, const std::wstring& target) {
  TRestoreResult result;
  const std::wstring aside = staged + L".OLD";
  CreateDirectoryW(aside.c_str(), nullptr);
  std::vector<std::wstring> movedAside, movedIn;
  for (const std::wstring& name : DataFilesIn(staged)) {
    const std::wstring data = target + L"\\" + name;
    if (Exists(data)) {
      if (!Move(data, aside + L"\\" + name)) {
        result.FailedFile = name;
        break;
      }
      movedAside.push_back(name);
    }
    if (!Move(staged + L"\\" + name, data)) {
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
