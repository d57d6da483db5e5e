// Writing a complete new file and swapping it in.
#include "core/file_swap.h"

#include <algorithm>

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

}  // namespace

FileStepHook FileStepAllowed = nullptr;

std::string NewFileNameBeside(const std::string& name) { return name + "~"; }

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

bool SaveUnlessChangedElsewhere(const std::string& name, const std::vector<std::uint8_t>& bytes,
                                TFileVersion& read)
{
    if (!SameFileVersion(FileVersionOf(name), read)) {
        const std::string beside = name + ".NEW";
        if (ReplaceWholeFile(beside, bytes, kReplaceWaitMs)) {
            // The paths may be long: put in whole rather than through a short text.
            std::string text = LoadResString(kTextChangedElsewhere).Str();
            for (const std::string* path : {&name, &beside})
                if (const std::size_t at = text.find("%s"); at != std::string::npos)
                    text.replace(at, 2, *path);
            ShowErrorBox(nullptr, text);
        }
        return false;
    }
    if (!ReplaceWholeFile(name, bytes, kReplaceWaitMs))
        return false;
    read = FileVersionOf(name);
    return true;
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

bool OverwriteFileContents(const std::string& name, const std::vector<std::uint8_t>& bytes)
{
    if (!StepAllowed(name))
        return false;
    Handle file(CreateFileA(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.Valid())
        return false;
    return WriteAll(file.Get(), bytes) && SetEndOfFile(file.Get()) && FlushFileBuffers(file.Get()) && file.Close();
}
