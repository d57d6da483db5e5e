// The restore helper's jobs on the data folder once the program has ended:
// replacing the data files by a staged set, all of them or none, also
// across the helper's own end in the middle (finished by the next run), and
// the outcome note that the program shows at its next start (the helper
// runs with nobody to tell). Lock files (.LCK) are the engine's live state
// of who uses a table, never data: they are neither copied nor replaced.
#pragma once

#include <windows.h>

#include <string>

// Asked before each move of a file with its name; false makes that move
// fail as a full disk or a file held open would. Nil: every move is tried.
using RestoreStepHook = bool (*)(const std::string& name);
extern RestoreStepHook RestoreStepAllowed;

struct TRestoreResult {
  bool Replaced = false;     // every staged file is in place
  bool OldSetWhole = true;   // after a failure: the data folder holds the old set
  std::wstring FailedFile;   // the file whose move failed
  DWORD Error = 0;           // and the system's reason
  std::wstring AsideFolder;  // where the old files stay when they could not go back
};

// Each data file the staged set replaces is moved aside first, into a
// folder made for this run (never one an earlier run left), and so is
// every table file of the target the staged set does not hold (a table
// made since the copy, a journal left beside a table); when any move
// fails, the files moved in go back to the staged folder (kept for another
// try) and the old ones come back. On success the staged and the aside
// folders are removed. Before the first move the run's intent is written
// beside the data (kRestoreIntentFile, the copy's name archive in it), and
// removed after the last: a run that ends in between leaves it.
TRestoreResult ReplaceDataFiles(const std::wstring& staged, const std::wstring& target,
                                const std::wstring& archive = {});

// What the next run found of a run that ended between its moves.
struct TInterruptedRestore {
  bool Found = false;    // an intent lay beside the data
  bool Running = false;  // its run still goes on (the intent held)
  bool Damaged = false;  // no intent of a restore: nothing was moved
  std::wstring Archive;  // the copy it restored from
  TRestoreResult Result; // the moves carried to their end, or taken back
};
// The interrupted run's moves finished from where they stopped (the staged
// set is the data folder's kRestoreStagingFolder, the aside folder the one
// the intent names); when a move fails, everything moved goes back as in
// ReplaceDataFiles. The intent is removed either way.
TInterruptedRestore FinishInterruptedRestore(const std::wstring& target);
// Whether a run is under way on the target now: its intent lies there,
// held by the run.
bool RestoreRunning(const std::wstring& target);

// True for the engine's lock files, which a copy of the data leaves out.
bool IsLockFileName(const std::string& name);
// The engine's own files beside the tables: lock files, its commit file and
// the commit's journals beside it. No data:
// neither copied nor restored.
bool IsEngineOwnFileName(const std::string& name);
// True for the files of a table: Paradox and dBASE tables, their indexes
// and memo files, and the engine's rollback journals beside them.
bool IsTableFileName(const std::string& name);

// The outcome note beside the data: a first line "RESTORED" or "FAILED",
// then the text for the user (Windows-1251). Written beside and renamed
// in, so the program never reads half a note.
bool WriteRestoreOutcome(const std::wstring& dataFolder, bool restored, const std::wstring& text);
