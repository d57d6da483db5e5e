// Writing a complete new file and swapping it in.
#include "core/file_swap.h"

#include <algorithm>
#include <cstdio>

#include "core/message_box.h"
#include "core/res_text.h"

namespace {

class Handle {
public:
    explicit Handle(HANDLE h) : h_(h) {}
    ~Handle()
    {
        if (Valid())
            CloseHandle(h_);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    bool Valid() const { return h_ != INVALID_HANDLE_VALUE; }
    HANDLE Get() const { return h_; }
    bool Close()
    {
        const bool ok = CloseHandle(h_) != 0;
        h_ = INVALID_HANDLE_VALUE;
        return ok;
    }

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

// How long a save waits for readers of the old file to let it go.
constexpr DWORD kReplaceWaitMs = 2000;
// "Файл %s изменён на другом рабочем месте ..."
constexpr std::uint16_t kTextChangedElsewhere = 12149;

bool StepAllowed(const std::string& name) { return FileStepAllowed == nullptr || FileStepAllowed(name); }

// How long a save waits for another work place's save of the same file.
constexpr DWORD kSaveLockWaitMs = 3000;

// The lock of a file's save, held from its version check to its swap: a
// file beside it that only one holder can have open, gone when let go.
// INVALID_HANDLE_VALUE when it could not be had; busy then tells whether
// another holder kept it past the wait.
HANDLE TakeSaveLock(const std::string& name, bool& busy)
{
    busy = false;
    const std::string path = name + ".LCK";
    const DWORD start = GetTickCount();
    for (;;) {
        const HANDLE lock = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                                        FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        if (lock != INVALID_HANDLE_VALUE)
            return lock;
        // Held (sharing violation), or being let go (delete pending); a
        // read-only file or a folder of that name is nobody's save.
        const DWORD error = GetLastError();
        const DWORD attributes = GetFileAttributesA(path.c_str());
        const bool neverOpens = attributes != INVALID_FILE_ATTRIBUTES &&
                                (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) != 0;
        busy = error == ERROR_SHARING_VIOLATION || (error == ERROR_ACCESS_DENIED && !neverOpens);
        if (!busy || GetTickCount() - start >= kSaveLockWaitMs)
            return INVALID_HANDLE_VALUE;
        Sleep(5);
    }
}

}  // namespace

FileStepHook FileStepAllowed = nullptr;

std::string NewFileNameBeside(const std::string& name)
{
    // A name of this save's own: two work places (or two saves of one)
    // writing the same file at once never write into each other's.
    static std::uint32_t made = 0;
    char tail[40];
    snprintf(tail, sizeof tail, "~%lX-%lX-%X", GetCurrentProcessId(), GetTickCount(), ++made);
    return name + tail;
}

bool WriteWholeFile(const std::string& name, const std::vector<std::uint8_t>& bytes)
{
    if (!StepAllowed(name))
        return false;
    Handle file(CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.Valid())
        return false;
    if (!WriteAll(file.Get(), bytes) || !FlushFileBuffers(file.Get()) || !file.Close()) {
        DeleteFileA(name.c_str());
        return false;
    }
    return true;
}

bool ReadWholeFile(const std::string& name, std::vector<std::uint8_t>& bytes)
{
    bytes.clear();
    Handle file(CreateFileA(name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.Valid())
        return false;
    LARGE_INTEGER size{};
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

bool SwapInNewFile(const std::string& newName, const std::string& name, DWORD waitMs)
{
    if (!StepAllowed(name))
        return false;
    const DWORD start = GetTickCount();
    while (!MoveFileExA(newName.c_str(), name.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        const DWORD error = GetLastError();
        if ((error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION) || GetTickCount() - start >= waitMs)
            return false;
        Sleep(5);
    }
    return true;
}

bool ReplaceWholeFile(const std::string& name, const std::vector<std::uint8_t>& bytes, DWORD waitMs)
{
    const std::string newName = NewFileNameBeside(name);
    if (!WriteWholeFile(newName, bytes))
        return false;
    if (SwapInNewFile(newName, name, waitMs))
        return true;
    DeleteFileA(newName.c_str());
    return false;
}

TFileVersion FileVersionOf(const std::string& name)
{
    TFileVersion version;
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExA(name.c_str(), GetFileExInfoStandard, &data))
        return version;
    version.Exists = true;
    version.Written = data.ftLastWriteTime;
    version.Size = (std::uint64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    return version;
}

bool SameFileVersion(const TFileVersion& a, const TFileVersion& b)
{
    return a.Exists == b.Exists && (!a.Exists || (CompareFileTime(&a.Written, &b.Written) == 0 && a.Size == b.Size));
}

namespace {

// How many copies of one file's failed saves are kept side by side.
constexpr int kMostKeptCopies = 99;

// "<name>.NEW", or the first "<name>.NEWn" no other copy holds, claimed for
// this copy and written; empty when none could be. A folder of such a name
// is nobody's copy: no name after it is tried.
std::string KeepCopyUnder(const std::string& name, const std::vector<std::uint8_t>& bytes)
{
    for (int n = 1; n <= kMostKeptCopies; ++n) {
        const std::string copy = name + ".NEW" + (n == 1 ? std::string() : std::to_string(n));
        const DWORD attributes = GetFileAttributesA(copy.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES) {
            if (attributes & FILE_ATTRIBUTE_DIRECTORY)
                return {};
            continue;  // another save's copy, which its user was told about
        }
        const HANDLE claimed =
            CreateFileA(copy.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (claimed == INVALID_HANDLE_VALUE) {
            if (GetLastError() == ERROR_FILE_EXISTS || GetLastError() == ERROR_ALREADY_EXISTS)
                continue;  // claimed by another save just now
            return {};
        }
        CloseHandle(claimed);
        if (ReplaceWholeFile(copy, bytes, kReplaceWaitMs))
            return copy;
        DeleteFileA(copy.c_str());
        return {};
    }
    return {};
}

}  // namespace

std::string KeepUnsavedCopy(const std::string& name, const std::vector<std::uint8_t>& bytes)
{
    const std::string beside = KeepCopyUnder(name, bytes);
    if (!beside.empty())
        return beside;
    char temp[MAX_PATH + 1] = {};
    const DWORD length = GetTempPathA(MAX_PATH, temp);
    if (length == 0 || length > MAX_PATH)
        return {};
    const std::size_t slash = name.find_last_of("\\/:");
    return KeepCopyUnder(std::string(temp) + name.substr(slash == std::string::npos ? 0 : slash + 1), bytes);
}

bool ReplaceWholeFileLocked(const std::string& name, const std::vector<std::uint8_t>& bytes, DWORD waitMs)
{
    bool busy = false;
    const Handle lock(TakeSaveLock(name, busy));
    return lock.Valid() && ReplaceWholeFile(name, bytes, waitMs);
}

bool SaveUnlessChangedElsewhere(const std::string& name, const std::vector<std::uint8_t>& bytes,
                                TFileVersion& read, std::string* keptCopy)
{
    if (keptCopy)
        keptCopy->clear();
    // Another work place saving now holds the lock; when it lets go, the
    // file is its save, so a lock not had counts as a change elsewhere.
    bool busy = false;
    const Handle lock(TakeSaveLock(name, busy));
    const bool changedElsewhere = busy || !SameFileVersion(FileVersionOf(name), read);
    if (lock.Valid() && !changedElsewhere && ReplaceWholeFile(name, bytes, kReplaceWaitMs)) {
        read = FileVersionOf(name);
        return true;
    }
    const std::string copy = KeepUnsavedCopy(name, bytes);
    if (keptCopy)
        *keptCopy = copy;
    if (changedElsewhere && !copy.empty())
        ShowErrorBox(nullptr, ResTextWith(kTextChangedElsewhere, {name, copy}));
    return false;
}

bool CopyFileAsBackup(const std::string& name, const std::string& backup)
{
    if (!StepAllowed(backup))
        return false;
    if (CopyFileA(name.c_str(), backup.c_str(), FALSE))
        return true;
    DeleteFileA(backup.c_str());
    return false;
}
