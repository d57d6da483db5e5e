// Replacing a blank file by a complete new one.
#include "blanks/editor/blank_file_store.h"

#include <windows.h>

#include "core/file_swap.h"
#include "core/path_names.h"

namespace {

// How long a save waits for a reader to let the file go; a reader that
// keeps it fails the save (the file stays as it was), never a rewrite in
// place, which a failure half way would leave torn.
constexpr DWORD kSwapWaitMs = 1000;

}  // namespace

std::string BlankBackupName(const std::string& path)
{
    ShortStr backup;
    ForceFileExt(ShortStr(path), ShortStr("bak"), backup);
    return backup.Str();
}

bool StoreBlankFileBytes(const std::string& path, const std::vector<std::uint8_t>& bytes, bool makeBackup)
{
    if (makeBackup && GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES) {
        std::vector<std::uint8_t> old;
        if (!ReadWholeFile(path, old) || !WriteWholeFile(BlankBackupName(path), old))
            return false;
    }
    return ReplaceWholeFile(path, bytes, kSwapWaitMs);
}
