// Replacing a blank file by a complete new one.
#include "blanks/editor/blank_file_store.h"

#include <windows.h>

#include "core/file_swap.h"

namespace {

// How long a save waits for a reader to let the file go before it writes
// the contents in place.
constexpr DWORD kSwapWaitMs = 1000;

}  // namespace

std::string BlankBackupName(const std::string& path)
{
    const std::size_t slash = path.find_last_of("\\/:");
    const std::size_t dot = path.find_last_of('.');
    const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    return (hasExtension ? path.substr(0, dot) : path) + ".bak";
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
