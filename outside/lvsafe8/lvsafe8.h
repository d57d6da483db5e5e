// lvsafe8.dll: our stand-in of the backup and restart module. The program
// asks it for operations; the module learns the installation through the
// program's value callback and keeps its own settings in LVSAFE8.INI of
// the data folder:
//   [Backup]  AtStart, AtExit, Periodic   1: copy at that occasion (0 default)
//             Folder                      where the archives go (default
//                                         the data folder's BACKUP)
// Operations: 1 writes a zip of the data folder's files (the program holds
// its tables' write locks meanwhile), 2 restores a chosen archive once the
// program has ended, only while no other work place uses the database, 3
// is the settings dialog, 4 restarts the program once it has ended. Flags: the occasion in the top
// byte (0 on demand, 1 periodic, 2 start, 3 exit), 0x04 asks only whether
// the operation can run (0 yes; for 1, whether the occasion copies). Results: 0 done, 1 cancelled or nothing to
// do, 2 failed with error lines.
#pragma once

#include <windows.h>

#include <cstdint>

using BkValueCallback = int(WINAPI*)(const char* key, char* buffer, int size);
using BkHelpCallback = void(WINAPI*)(const char* text);

extern "C" {
int WINAPI bkDispatch(int operation, HWND parent, uint32_t flags, BkValueCallback value, BkHelpCallback help);
int WINAPI bkLastError(int index, char* buffer, int size);
}

// Names shared with the helper program and the tests.
inline constexpr char kBackupSettingsFile[] = "LVSAFE8.INI";
inline constexpr char kBackupHelperFile[] = "lvsafe8r.exe";
inline constexpr char kRestoreStagingFolder[] = "~LVRESTORE";
inline constexpr wchar_t kRestoreStagingFolderW[] = L"~LVRESTORE";
// The intent of a restore's moves in the data folder (see restore_swap.h):
// there only while the helper moves files, or after it ended among them.
inline constexpr char kRestoreIntentFile[] = "LVSAFE8R.RUN";
inline constexpr wchar_t kRestoreIntentFileW[] = L"LVSAFE8R.RUN";
// The restore helper's outcome note in the data folder (see restore_swap.h),
// shown and removed by the next start of the program.
inline constexpr char kRestoreOutcomeFile[] = "LVSAFE8R.OUT";
inline constexpr wchar_t kRestoreOutcomeFileW[] = L"LVSAFE8R.OUT";
inline constexpr char kRestoreOutcomeRestored[] = "RESTORED";
inline constexpr char kRestoreOutcomeFailed[] = "FAILED";
// The largest archive a restore reads; a copy that would be larger is not
// written. The tests lower it through this environment variable (bytes).
inline constexpr unsigned long long kMaxArchiveBytes = 512ull << 20;
inline constexpr char kArchiveLimitVariable[] = "LVSAFE8_ARCHIVE_LIMIT";
inline constexpr wchar_t kRestoreDialogTitle[] = L"Восстановление данных из копии";
inline constexpr wchar_t kBackupSettingsTitle[] = L"Настройка резервного копирования";
