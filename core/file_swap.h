// Replacing a stored file without ever leaving it half written: the new
// contents go to a complete file beside the old one, which is then swapped
// in by a rename. Readers of the old file (other work places) may hold it
// open; a rename over it waits a moment for them, and the caller decides
// what to do when they do not let go.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

// Test seam: asked with the file's name before every write, swap and copy
// below; false makes that step fail as a full disk or a file held by another
// work place would.
using FileStepHook = bool (*)(const std::string& name);
extern FileStepHook FileStepAllowed;

// The name the new contents of a file are written under before the swap:
// one of this save's own (two saves at once never share it).
std::string NewFileNameBeside(const std::string& name);
// Writes, flushes and closes the whole file; a failed write removes it.
bool WriteWholeFile(const std::string& name, const std::vector<std::uint8_t>& bytes);
// The whole file, read while others may read and write it too.
bool ReadWholeFile(const std::string& name, std::vector<std::uint8_t>& bytes);
// Renames newName over name, retrying while the old file is held open
// (sharing violation, access denied) for at most waitMs. newName stays
// when the rename did not happen.
bool SwapInNewFile(const std::string& newName, const std::string& name, DWORD waitMs);
// The whole new contents written beside name, then swapped in (waiting for
// readers at most waitMs); false when either step failed, name then as it
// was and nothing left beside it.
bool ReplaceWholeFile(const std::string& name, const std::vector<std::uint8_t>& bytes, DWORD waitMs);
// What a file was when it was read: a save checks that no other work place
// replaced it since.
struct TFileVersion {
    bool Exists = false;
    FILETIME Written{};
    std::uint64_t Size = 0;
};
TFileVersion FileVersionOf(const std::string& name);
bool SameFileVersion(const TFileVersion& a, const TFileVersion& b);
// Saves bytes over name unless another work place changed the file since
// it was read (read) or is saving it now: then they go beside it as
// "<name>.NEW", the file stays theirs, and the user is told which file
// holds this one's changes. The check and the swap are one step: a lock
// beside the file ("<name>.LCK") keeps other saves out between them. A
// save that fails otherwise also keeps its bytes as a copy. True only when
// name now holds bytes; read becomes what was written. keptCopy, when
// given, gets the copy's name after a failure (empty when none was made).
bool SaveUnlessChangedElsewhere(const std::string& name, const std::vector<std::uint8_t>& bytes,
                                TFileVersion& read, std::string* keptCopy = nullptr);
// Contents that could not be saved under name, kept as "<name>.NEW" beside
// it, else under that name in the system's temporary folder; when a copy of
// an earlier failure (of this work place or another) holds that name, as
// "<name>.NEW2" and on, so that no copy a user was told about is ever
// overwritten. Answers the copy's name, empty when none could be written.
std::string KeepUnsavedCopy(const std::string& name, const std::vector<std::uint8_t>& bytes);
// ReplaceWholeFile under the file's save lock (the one of
// SaveUnlessChangedElsewhere), held from the new file's write to its swap:
// another work place's save of the file waits meanwhile. False also when
// the lock could not be had.
bool ReplaceWholeFileLocked(const std::string& name, const std::vector<std::uint8_t>& bytes, DWORD waitMs);
// A copy of name as backup, replacing an older one; a copy cut short is
// removed.
bool CopyFileAsBackup(const std::string& name, const std::string& backup);
