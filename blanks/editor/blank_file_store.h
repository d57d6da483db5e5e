// Writing a blank file so that it is never left damaged: the new contents
// go to a complete file beside it, the old file is kept as ".bak", and the
// new file is renamed over the old one.
//
// Another work place may hold the blank open for reading (the program's
// readers share reading and writing, not deleting), which makes the rename
// fail. The save waits a moment for it; when the reader keeps the file,
// the save fails and the file stays as it was: never written in place,
// where a failure half way would leave it torn.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The path with the extension replaced by "bak" (added when there is none).
std::string BlankBackupName(const std::string& path);
// False when the file could not be replaced; it is then as it was.
bool StoreBlankFileBytes(const std::string& path, const std::vector<std::uint8_t>& bytes, bool makeBackup);
