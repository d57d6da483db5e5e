// Message box, pause, program start and the plug-in's command runner.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "core/short_str.h"

// The process id of the last program the program start or the command
// runner started; 0 before each attempt and after a failed one.
extern std::uint32_t LastChildProcessId;

// The message box style of the buttons and icon words ("YES, NO, 2").
UINT MessageBoxStyleOf(const ShortStr& buttons, const ShortStr& icon);
// "OK", "CANCEL", ... of a dialog result; empty for others.
const char* ButtonWord(int result);
// Milliseconds of a pause: rounded to the nearest, halves to even; 0 for
// none.
std::uint32_t PauseMilliseconds(long double seconds);

struct TRunOptions {
    bool Wait = false;
    bool Admin = false;
    bool NoFsRedirection = false;
    int ShowMode = SW_SHOWDEFAULT;  // 5: as the program likes
    std::string ConsoleTitle;
    std::string ConsoleAttribute;
};
TRunOptions RunOptionsOf(const ShortStr& words);
// Starts the command line as written (no interpreter, nothing added);
// the exit code when waiting (signed), 0 when not, -1 on failure.
std::int32_t RunProgram(const char* commandLine, const ShortStr& folder, const TRunOptions& options);
