// How long lvmain takes to start: from CreateProcess until its main window is
// visible and the program waits for input, against the same for a minimal
// program that creates one window. Both are started alternately a few times
// in one run under the same Wine; the best time of each is kept (the first
// start of any program also pays for loading Wine's own libraries). Prints
// both times and their ratio; the goal is at most 1.5.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

const int kRuns = 3;  // unless the first argument gives the number of starts
const DWORD kStartLimitMs = 120000;  // a start that takes longer has failed

double Seconds() {
    static LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return static_cast<double>(now.QuadPart) / static_cast<double>(frequency.QuadPart);
}

struct WindowSearch {
    DWORD processId;
    const char* className;
    HWND found;
};

BOOL CALLBACK MatchProcessWindow(HWND window, LPARAM param) {
    auto* search = reinterpret_cast<WindowSearch*>(param);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    char name[64] = {};
    GetClassNameA(window, name, sizeof name);
    if (owner == search->processId && IsWindowVisible(window) && lstrcmpA(name, search->className) == 0) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

// Starts the program and answers the seconds until its window of the given
// class is visible and the program is idle; a negative value when it failed.
double TimeStart(const std::string& commandLine, const char* className) {
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    std::string line = commandLine;
    double start = Seconds();
    if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
        std::printf("cannot start %s (error %lu)\n", commandLine.c_str(), GetLastError());
        return -1;
    }
    WindowSearch search = {process.dwProcessId, className, nullptr};
    double elapsed = -1;
    while (Seconds() - start < kStartLimitMs / 1000.0) {
        // Idle means the program reads an empty message queue: its start-up
        // work is done. Then its window must be there and visible.
        DWORD idle = WaitForInputIdle(process.hProcess, 200);
        if (idle == WAIT_FAILED) break;
        if (WaitForSingleObject(process.hProcess, 0) == WAIT_OBJECT_0) break;
        if (idle != 0) continue;
        EnumWindows(MatchProcessWindow, reinterpret_cast<LPARAM>(&search));
        if (search.found) {
            elapsed = Seconds() - start;
            break;
        }
        Sleep(1);  // idle before its window shows: look again at once
    }
    if (search.found) PostMessageA(search.found, WM_CLOSE, 0, 0);
    if (WaitForSingleObject(process.hProcess, 20000) != WAIT_OBJECT_0) TerminateProcess(process.hProcess, 1);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    if (elapsed < 0) std::printf("%s: no visible idle window of class %s\n", commandLine.c_str(), className);
    return elapsed;
}

std::string ProgramFolder() {
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string folder = path;
    return folder.substr(0, folder.find_last_of("\\/") + 1);
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 && std::atoi(argv[1]) > 0 ? std::atoi(argv[1]) : kRuns;
    std::string folder = ProgramFolder();
    // NODUPCHECK: a copy still ending from the previous run must not take
    // the start over; Q is not given, the window is closed by the bench.
    std::string program = "\"" + folder + "lvmain.exe\" NODUPCHECK";
    std::string reference = "\"" + folder + "startup_min_window.exe\"";
    double best = 1e9, bestReference = 1e9;
    for (int run = 0; run < runs; ++run) {
        double reference_seconds = TimeStart(reference, "LvStartupMinWindow");
        double program_seconds = TimeStart(program, "Ledvik8NetMain");
        if (reference_seconds < 0 || program_seconds < 0) return 1;
        std::printf("run %d: minimal window %.3f s, lvmain %.3f s\n", run + 1, reference_seconds, program_seconds);
        if (reference_seconds < bestReference) bestReference = reference_seconds;
        if (program_seconds < best) best = program_seconds;
    }
    double ratio = best / bestReference;
    std::printf("start-up to an idle main window: lvmain %.3f s, minimal window %.3f s, ratio %.2f (goal at most 1.5)\n",
                best, bestReference, ratio);
    return 0;
}
