// Write times of test files set to the second or the millisecond, for the
// checks that compare a compiled file with its sources.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <string>

// A fixed day (2 March 2026, 10:00 local time) plus seconds and milliseconds.
inline void SetTestFileTime(const std::string& path, int seconds, int milliseconds = 0)
{
    SYSTEMTIME s = {2026, 3, 0, 2, 10, 0, 0, 0};
    FILETIME local, utc;
    SystemTimeToFileTime(&s, &local);
    ULARGE_INTEGER t;
    t.LowPart = local.dwLowDateTime;
    t.HighPart = local.dwHighDateTime;
    t.QuadPart += (std::uint64_t(seconds) * 1000 + milliseconds) * 10000;
    local.dwLowDateTime = t.LowPart;
    local.dwHighDateTime = t.HighPart;
    LocalFileTimeToFileTime(&local, &utc);
    HANDLE h = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE) << path;
    SetFileTime(h, nullptr, nullptr, &utc);
    CloseHandle(h);
}
