// Binding of the backup and restart module lvsafe8.dll: it is asked to run
// an operation at fixed occasions (start-up, exit, every ten minutes, the
// user's commands, a switch of the data folder, a restart) and answers the
// module's questions about the installation through a value callback.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "core/short_str.h"

using BackupDispatchEntry = int(WINAPI*)(int operation, HWND window, uint32_t flags, void* valueCallback,
                                         void* helpCallback);
using BackupLastErrorEntry = int(WINAPI*)(int index, char* buffer, int size);
// The module's entries; nil while the module is not loaded.
extern BackupDispatchEntry BkDispatch;
extern BackupLastErrorEntry BkLastError;

// On the Windows NT family only; once by the start-up, after the plug-in.
void LoadBackupModule();
void UnloadBackupModule();

// -1 when the module is not bound, else the module's answer.
int BackupDispatch(int operation, HWND window, uint32_t flags);
// True only for 0; 2 shows the module's error lines, other failures but
// the cancel (1) and the missing module (-1) a general error.
bool BackupReportResult(int result);
// The module's error lines, two CRs between lines; false when none.
bool BackupLastErrorText(std::string& out);

// The value callback's answer for a key: its length, -1 for an unknown
// key; copied into the buffer only when it fits with its nul.
int WINAPI BackupValueCallback(const char* key, char* buffer, int size);
void WINAPI BackupHelpCallback(const char* text);

// Commands 181, 182 (after every document window closed), 183.
void BackupOnDemand();
void RestoreFromBackup();
void BackupOperation3();
bool BackupOnDemandAvailable();
bool RestoreAvailable();
bool BackupOperation3Available();
bool RestartAvailable();
// Around a switch of the data folder: the exit occasion before it, the
// start occasion after it, both marked as a switch.
void BackupAtStart(bool databaseSwitch);
void BackupAtExit(bool databaseSwitch);
void BackupPeriodic();
// A restore whose helper ended between its file moves left its intent in
// the data folder: the module's helper finishes it (or puts the old data
// back) before the tables are opened; its note says how. The start calls
// it before it opens the database. False, the user told, when the folder
// may be left half swapped (the helper failed or did not end in time, or
// another work place's restore is under way): the database stays closed.
bool FinishInterruptedRestore();
// The outcome of a restore the module's helper finished after the last
// run, from its note in the data folder: shown once, the note removed.
void ShowRestoreOutcome();
// Asks the module to start the program again once it has ended; on
// success the program closes (close code 23 when forced, else 7).
bool RestartByBackupModule(bool forced);

// The program file's full name, its folder, and the common folder or else
// the start folder.
void ProgramFilePath(ShortStr& out);
void CommonOrStartFolder(ShortStr& out);
