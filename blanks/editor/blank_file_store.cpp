// Replacing a blank file by a complete new one.
#include "blanks/editor/blank_file_store.h"

#include <windows.h>

#include "core/file_swap.h"
#include "core/path_names.h"

namespace {

// How long a save waits for a reader to let the file go before it writes
// the contents in place.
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
    std::vector<std::uint8_t> old;
    const bool existed = GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
    if (existed && !ReadWholeFile(path, old))
        return false;
    if (existed && makeBackup && !WriteWholeFile(BlankBackupName(path), old))
        return false;
    const std::string fresh = NewFileNameBeside(path);
    if (!WriteWholeFile(fresh, bytes))
        return false;
    if (SwapInNewFile(fresh, path, kSwapWaitMs))
        return true;
    DeleteFileA(fresh.c_str());
    if (!existed)
        return false;
    if (OverwriteFileContents(path, bytes))
        return true;
    OverwriteFileContents(path, old);
    return false;
}
