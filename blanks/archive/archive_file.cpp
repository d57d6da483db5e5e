#include "blanks/archive/archive_file.h"

#include "core/file_swap.h"

namespace {

// How long a replace waits for readers of the old file to let it go.
constexpr DWORD kReplaceWaitMs = 10000;

} // namespace

TArchiveLock::TArchiveLock(const std::string& archiveName, std::uint32_t waitMs)
{
    if (archiveName.empty())
        return;
    const std::string lockName = archiveName + ".LCK";
    const DWORD start = GetTickCount();
    for (;;) {
        handle_ = CreateFileA(lockName.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        if (handle_ != INVALID_HANDLE_VALUE)
            return;
        const DWORD error = GetLastError();
        // Held by another work place, or just being deleted by it.
        if (error != ERROR_SHARING_VIOLATION && error != ERROR_ACCESS_DENIED)
            return;
        if (GetTickCount() - start >= waitMs)
            return;
        Sleep(5);
    }
}

TArchiveLock::~TArchiveLock()
{
    if (handle_ != INVALID_HANDLE_VALUE)
        CloseHandle(handle_);
}

bool ReadArchiveFile(const std::string& name, bool create, std::vector<std::uint8_t>& bytes)
{
    bytes.clear();
    if (create) {
        HANDLE made = CreateFileA(name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (made == INVALID_HANDLE_VALUE)
            return false;
        CloseHandle(made);
    }
    return ReadWholeFile(name, bytes);
}

bool ArchiveFileWritable(const std::string& name)
{
    // The attribute first: an administrator may open a read-only file all
    // the same.
    const DWORD attributes = GetFileAttributesA(name.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
        return false;
    // Every work place keeps the file open only for the moment of a read or
    // a swap, so the file is shared for every access.
    HANDLE file = CreateFileA(name.c_str(), GENERIC_READ | GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    CloseHandle(file);
    return true;
}

bool ReplaceArchiveFile(const std::string& name, const std::vector<std::uint8_t>& bytes,
                        bool (*beforeReplace)(const std::string&))
{
    const std::string newName = NewFileNameBeside(name);
    if (!WriteWholeFile(newName, bytes))
        return false;
    if (beforeReplace != nullptr && !beforeReplace(newName))
        return false;
    // Another work place may be reading the archive (it opens it without the
    // lock to look at the records); the file cannot be replaced while it is
    // open, so wait a moment for that read to finish.
    if (!SwapInNewFile(newName, name, kReplaceWaitMs)) {
        DeleteFileA(newName.c_str());
        return false;
    }
    return true;
}
