// How long lvmain takes to start: from CreateProcess until its main window is
// visible and the program waits for input, against the same for a minimal
// program that creates one window. Both are started alternately a few times
// in one run under the same Wine; the best time of each is kept (the first
// start of any program also pays for loading Wine's own libraries). Prints
// both times and their ratio; the goal is at most 1.5. lvmain starts in a
// program folder of its own on the demo data, logged in, and writes its
// start-up trace: its start ends at its first idle step, and the trace of
// the last start is printed.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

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

// The steps of a start as the program's start-up trace gave them: the
// milliseconds from CreateProcess and the step's name.
using StartTrace = std::vector<std::pair<double, std::string>>;

// Reads a trace file; start is the performance counter at CreateProcess.
StartTrace ReadTrace(const std::string& path, long long start) {
    StartTrace trace;
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    std::FILE* file = std::fopen(path.c_str(), "r");
    if (!file) return trace;
    long long counter = 0;
    char step[128] = {};
    while (std::fscanf(file, "%lld %127[^\n]", &counter, step) == 2)
        trace.emplace_back(double(counter - start) * 1000.0 / double(frequency.QuadPart), step);
    std::fclose(file);
    return trace;
}

// Starts the program and answers the seconds until its window of the given
// class is visible and the program is idle; a negative value when it failed.
// The program starts in the current folder given (it finds its data folder
// from there). With a trace file the program writes its start-up trace
// there, and the start ends at its first idle step (a program that waits
// for messages in the middle of its start looks idle before it is done);
// trace gets it.
double TimeStart(const std::string& commandLine, const char* className, const std::string& tracePath = {},
                 StartTrace* trace = nullptr, const std::string& currentFolder = {}) {
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    std::string line = commandLine;
    if (!tracePath.empty()) {
        DeleteFileA(tracePath.c_str());
        SetEnvironmentVariableA("LV_STARTUP_TRACE", tracePath.c_str());
    }
    LARGE_INTEGER startCounter;
    QueryPerformanceCounter(&startCounter);
    double start = Seconds();
    const BOOL started =
        CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                       currentFolder.empty() ? nullptr : currentFolder.c_str(), &startup, &process);
    SetEnvironmentVariableA("LV_STARTUP_TRACE", nullptr);
    if (!started) {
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
        if (search.found && tracePath.empty()) {
            elapsed = Seconds() - start;
            break;
        }
        if (search.found) {
            StartTrace steps = ReadTrace(tracePath, startCounter.QuadPart);
            if (!steps.empty() && steps.back().second == "first idle") {
                elapsed = steps.back().first / 1000.0;
                if (trace) *trace = steps;
                break;
            }
        }
        Sleep(1);  // idle before its window shows: look again at once
    }
    if (search.found) PostMessageA(search.found, WM_CLOSE, 0, 0);
    if (WaitForSingleObject(process.hProcess, 20000) != WAIT_OBJECT_0) TerminateProcess(process.hProcess, 1);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    if (!tracePath.empty()) DeleteFileA(tracePath.c_str());
    if (elapsed < 0) std::printf("%s: no visible idle window of class %s\n", commandLine.c_str(), className);
    return elapsed;
}

std::string ProgramFolder() {
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string folder = path;
    return folder.substr(0, folder.find_last_of("\\/") + 1);
}

// Answers every dialog box the process shows with OK (or Yes).
BOOL CALLBACK AnswerProcessDialog(HWND window, LPARAM param) {
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    char name[16] = {};
    GetClassNameA(window, name, sizeof name);
    if (owner == DWORD(param) && lstrcmpA(name, "#32770") == 0) {
        PostMessageA(window, WM_COMMAND, IDOK, 0);
        PostMessageA(window, WM_COMMAND, IDYES, 0);
    }
    return TRUE;
}

// Runs a program in a folder until it ends; false when it cannot start or
// does not end within the limit (it is then ended).
bool RunToEnd(const std::string& commandLine, const std::string& folder, bool closeMainWindow) {
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    std::string line = commandLine;
    if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(), &startup,
                        &process))
        return false;
    bool ended = false;
    for (DWORD waited = 0; waited < kStartLimitMs && !ended; waited += 200) {
        ended = WaitForSingleObject(process.hProcess, 200) == WAIT_OBJECT_0;
        if (ended || !closeMainWindow) continue;
        EnumWindows(AnswerProcessDialog, LPARAM(process.dwProcessId));
        WindowSearch search{process.dwProcessId, "Ledvik8NetMain", nullptr};
        EnumWindows(MatchProcessWindow, reinterpret_cast<LPARAM>(&search));
        if (search.found && WaitForInputIdle(process.hProcess, 0) == 0) PostMessageA(search.found, WM_CLOSE, 0, 0);
    }
    if (!ended) TerminateProcess(process.hProcess, 1);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return ended;
}

// A program folder as a work place has it, so that the start goes all the
// way to the idle main window on open data: the program and its libraries,
// the demo data in DATA\LV with the forms and chart files beside the
// program (written by lvdemodata), and the configuration the program saves
// when a first start ends. Answers the folder, empty when it failed.
std::string PrepareProgramFolder(const std::string& built, const std::string& login) {
    char temp[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, temp);
    const std::string folder = std::string(temp) + "lvstartup_bench_" + std::to_string(GetCurrentProcessId()) + "\\";
    CreateDirectoryA(folder.c_str(), nullptr);
    bool copied = CopyFileA((built + "lvmain.exe").c_str(), (folder + "lvmain.exe").c_str(), FALSE);
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((built + "*.dll").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do
            copied = CopyFileA((built + found.cFileName).c_str(), (folder + found.cFileName).c_str(), FALSE) && copied;
        while (FindNextFileA(search, &found));
        FindClose(search);
    }
    if (!copied || !RunToEnd("\"" + built + "lvdemodata.exe\" DATA\\LV LV.ZOF LVW.GRF", folder, false) ||
        !RunToEnd("\"" + folder + "lvmain.exe\" NODUPCHECK " + login, folder, true)) {
        std::printf("the program folder %s could not be prepared\n", folder.c_str());
        return std::string();
    }
    return folder;
}

// The time of each step of a start, from CreateProcess and since the step
// before.
void PrintTrace(const StartTrace& trace) {
    std::printf("start-up trace of the last start (ms from CreateProcess, ms of the step before):\n");
    double before = 0;
    for (const auto& [ms, step] : trace) {
        std::printf("  %8.1f  %7.1f  %s\n", ms, ms - before, step.c_str());
        before = ms;
    }
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 && std::atoi(argv[1]) > 0 ? std::atoi(argv[1]) : kRuns;
    std::string folder = ProgramFolder();
    // the demo data's default user ("Администратор" in code page 1251), no password
    const std::string login = "/LOGIN:\xC0\xE4\xEC\xE8\xED\xE8\xF1\xF2\xF0\xE0\xF2\xEE\xF0 /PSWD:";
    const std::string programFolder = PrepareProgramFolder(folder, login);
    if (programFolder.empty()) return 1;
    // NODUPCHECK: a copy still ending from the previous run must not take
    // the start over; Q is not given, the window is closed by the bench.
    std::string program = "\"" + programFolder + "lvmain.exe\" NODUPCHECK " + login;
    std::string reference = "\"" + folder + "startup_min_window.exe\"";
    char temp[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, temp);
    const std::string tracePath =
        std::string(temp) + "lv_startup_trace_" + std::to_string(GetCurrentProcessId()) + ".txt";
    double best = 1e9, bestReference = 1e9;
    StartTrace trace;
    for (int run = 0; run < runs; ++run) {
        double reference_seconds = TimeStart(reference, "LvStartupMinWindow");
        double program_seconds = TimeStart(program, "Ledvik8NetMain", tracePath, &trace, programFolder);
        if (reference_seconds < 0 || program_seconds < 0) return 1;
        std::printf("run %d: minimal window %.3f s, lvmain %.3f s\n", run + 1, reference_seconds, program_seconds);
        if (reference_seconds < bestReference) bestReference = reference_seconds;
        if (program_seconds < best) best = program_seconds;
    }
    double ratio = best / bestReference;
    std::printf("start-up to an idle main window: lvmain %.3f s, minimal window %.3f s, ratio %.2f (goal at most 1.5)\n",
                best, bestReference, ratio);
    PrintTrace(trace);
    RunToEnd("cmd /c rmdir /s /q \"" + programFolder + "\"", folder, false);
    return 0;
}
