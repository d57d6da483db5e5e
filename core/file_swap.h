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

// The name the new contents of a file are written under before the swap.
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
// it was read (read): then they go beside it as "<name>.NEW", the file
// stays theirs, and the user is told which file holds this one's
// changes. True only when name now holds bytes; read becomes what was
// written.
bool SaveUnlessChangedElsewhere(const std::string& name, const std::vector<std::uint8_t>& bytes,
                                TFileVersion& read);
// A copy of name as backup, replacing an older one; a copy cut short is
// removed.
bool CopyFileAsBackup(const std::string& name, const std::string& backup);
// Rewrites the contents of an existing file in place through a handle that
// lets readers keep theirs (they must share writing), and cuts it to the new
// length. For a file that a reader holds open against renames.
bool OverwriteFileContents(const std::string& name, const std::vector<std::uint8_t>& bytes);
