// lvplug8.dll: the log writers. Each call opens the file for appending,
// writes and closes it again, so another process (or a viewer) may read the
// log between lines.
#include "outside/lvplug8/lvplug8.h"

#include <cstring>
#include <string>

namespace {

// Appends the bytes at the end of the file; a busy file is retried briefly
// because a second work place may hold it for a moment.
bool AppendBytes(const char* file, const char* data, DWORD size)
{
    if (file == nullptr || file[0] == 0)
        return false;
    HANDLE h = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < 20; ++attempt) {
        h = CreateFileA(file, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                        FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h != INVALID_HANDLE_VALUE || GetLastError() != ERROR_SHARING_VIOLATION)
            break;
        Sleep(10);
    }
    if (h == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    const bool ok = size == 0 || (WriteFile(h, data, size, &written, nullptr) && written == size);
    CloseHandle(h);
    return ok;
}

// A mutex name of the file's full upper-cased path (backslashes are not
// allowed in mutex names).
std::string MutexNameFor(const char* file)
{
    char full[MAX_PATH * 2] = {};
    if (GetFullPathNameA(file, sizeof full, full, nullptr) == 0)
        std::strncpy(full, file, sizeof full - 1);
    CharUpperA(full);
    std::string name = "lvplug8.log.";
    for (const char* p = full; *p; ++p)
        name += (*p == '\\') ? '/' : *p;
    return name;
}

}  // namespace

extern "C" {

BOOL WINAPI envWriteToLog(const char* file, const char* text)
{
    std::string line = text ? text : "";
    line += "\r\n";
    return AppendBytes(file, line.data(), static_cast<DWORD>(line.size()));
}

BOOL WINAPI envWriteToLogMP(const char* file, const char* text)
{
    if (file == nullptr)
        return FALSE;
    HANDLE mutex = CreateMutexA(nullptr, FALSE, MutexNameFor(file).c_str());
    if (mutex != nullptr)
        WaitForSingleObject(mutex, 5000);
    const BOOL ok = AppendBytes(file, text ? text : "", text ? static_cast<DWORD>(std::strlen(text)) : 0);
    if (mutex != nullptr) {
        ReleaseMutex(mutex);
        CloseHandle(mutex);
    }
    return ok;
}

}  // extern "C"
