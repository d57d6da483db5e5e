// What the benchmark programs over the engine share: the clock, the program
// folder, a scratch folder's removal, record IDs from a counter in the
// process (a server that answers at once), boxes printed instead of shown,
// the end of a run that cannot go on, and a date as the engine stores it.
#pragma once

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/day_number.h"
#include "core/message_box.h"
#include "core/short_str.h"
#include "db/engine/bde_engine.h"
#include "db/engine/bde_session.h"
#include "db/tables/event_ids.h"
#include "outside/bde/bde_loader.h"

namespace bench {

inline double Now()
{
    static LARGE_INTEGER freq = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return static_cast<double>(t.QuadPart) / static_cast<double>(freq.QuadPart);
}

inline std::string ProgramFolder()
{
    char path[MAX_PATH];
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string p = path;
    return p.substr(0, p.find_last_of('\\'));
}

inline void RemoveTree(const std::string& dir)
{
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA((dir + "\\*").c_str(), &fd);
    if (h != INVALID_HANDLE_VALUE) {
        do {
            const std::string n = fd.cFileName;
            if (n == "." || n == "..")
                continue;
            const std::string p = dir + "\\" + n;
            if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                RemoveTree(p);
            else
                DeleteFileA(p.c_str());
        } while (FindNextFileA(h, &fd));
        FindClose(h);
    }
    RemoveDirectoryA(dir.c_str());
}

inline int32_t g_nextId = 1;
inline int32_t CountIds(const ShortStr&, int32_t count)
{
    const int32_t id = g_nextId;
    g_nextId += count;
    return id;
}
inline bool KeepResult(const ShortStr&, int32_t, uint16_t) { return true; }

inline int WINAPI PrintBox(HWND, LPCSTR text, LPCSTR, UINT)
{
    std::printf("box: %s\n", text ? text : "");
    return IDOK;
}

[[noreturn]] inline void Fail(const char* what)
{
    std::printf("FAILED: %s\n", what);
    std::exit(1);
}

// "YYYY-MM-DD", the engine's stored form of a date.
inline std::string DateText(DayNumber date)
{
    int day = 0, month = 0, year = 0;
    DecodeDayNumber(date, day, month, year);
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", year, month, day);
    return text;
}

// The count of postings of a run: the argument, else LV_BENCH_COUNT, else
// the default; even and at least the least.
inline int PostingCount(int argc, char** argv, int least)
{
    int postings = 1000000;
    if (argc > 1)
        postings = std::atoi(argv[1]);
    else if (const char* count = std::getenv("LV_BENCH_COUNT"))
        postings = std::atoi(count);
    return postings < least ? least : postings & ~1;
}

// A run over the engine: lines reach a log as they come, boxes are printed,
// the engine is registered from the program folder, a fresh scratch folder
// named by the prefix is also the process's temporary folder, record IDs
// come from the counter and the engine session runs under the user BENCH.
// Answers the scratch folder.
inline std::string StartEngineRun(const char* prefix)
{
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    BoxFunction = &PrintBox;
    bde::WriteEngineFolderToRegistry(ProgramFolder());
    char tmp[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, tmp);
    const std::string root = std::string(tmp) + prefix + std::to_string(GetCurrentProcessId());
    RemoveTree(root);
    CreateDirectoryA(root.c_str(), nullptr);
    SetEnvironmentVariableA("TMP", root.c_str());
    SetEnvironmentVariableA("TEMP", root.c_str());
    TableIdServices = TTableIdServices{};
    TableIdServices.AllocateEventId = &CountIds;
    TableIdServices.SaveEventResult = &KeepResult;
    if (!InitDatabaseSession())
        Fail("engine session");
    Bde().BdeSetNetUserName("BENCH");
    return root;
}

}  // namespace bench
