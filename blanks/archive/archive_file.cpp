#include "blanks/archive/archive_file.h"

namespace {

class FileHandle {
public:
    explicit FileHandle(HANDLE h) : h_(h) {}
    ~FileHandle() { if (h_ != INVALID_HANDLE_VALUE) CloseHandle(h_); }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    HANDLE Get() const { return h_; }
    bool Valid() const { return h_ != INVALID_HANDLE_VALUE; }
    bool Close() { const bool ok = CloseHandle(h_) != 0; h_ = INVALID_HANDLE_VALUE; return ok; }

private:
    HANDLE h_;
};

bool WriteAll(HANDLE h, const std::vector<std::uint8_t>& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1 << 20));
        DWORD written = 0;
        if (!WriteFile(h, bytes.data() + done, chunk, &written, nullptr) || written == 0)
            return false;
        done += written;
    }
    return true;
}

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
    FileHandle file(CreateFileA(name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, create ? OPEN_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.Valid())
        return false;
    LARGE_INTEGER size {};
    if (!GetFileSizeEx(file.Get(), &size) || size.QuadPart > 0x7FFFFFF0)
        return false;
    bytes.resize(static_cast<std::size_t>(size.QuadPart));
    std::size_t done = 0;
    while (done < bytes.size()) {
        DWORD got = 0;
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1 << 20));
        if (!ReadFile(file.Get(), bytes.data() + done, chunk, &got, nullptr) || got == 0)
            return false;
        done += got;
    }
    return true;
}

bool ReplaceArchiveFile(const std::string& name, const std::vector<std::uint8_t>& bytes,
                        bool (*beforeReplace)(const std::string&))
{
    const std::string newName = name + "~";
    {
        FileHandle file(CreateFileA(newName.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file.Valid())
            return false;
        if (!WriteAll(file.Get(), bytes) || !FlushFileBuffers(file.Get()) || !file.Close()) {
            DeleteFileA(newName.c_str());
            return false;
        }
    }
    if (beforeReplace != nullptr && !beforeReplace(newName))
        return false;
    // Another work place may be reading the archive (it opens it without the
    // lock to look at the records); the file cannot be replaced while it is
    // open, so wait a moment for that read to finish.
    const DWORD start = GetTickCount();
    while (!MoveFileExA(newName.c_str(), name.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        const DWORD error = GetLastError();
        if ((error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION) ||
            GetTickCount() - start >= kReplaceWaitMs) {
            DeleteFileA(newName.c_str());
            return false;
        }
        Sleep(5);
    }
    return true;
}
